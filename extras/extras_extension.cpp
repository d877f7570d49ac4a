// The Extras extension's renders: one ExtrasRender of the current settings per render.
#include "extras/extras_extension.h"

#include "extras/extras_render.h"

void ExtrasExtension::Render(ILineSink* sink, const std::function<void(RenderHooks&)>& draw) {
  ExtrasRender hooks(settings, sink);
  draw(hooks);
}
