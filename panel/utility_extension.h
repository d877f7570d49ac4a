// What an extension of the plug-in plugs into the utility: rollup pages of its own beside the
// main page, its strings and dialog templates, and the render hooks of every render. The
// module is built with at most one (plugin/module_extension.h says which); without one the
// utility is the plug-in as written.
#pragma once

#include <functional>

#include "host/core.h"
#include "host/line_sink.h"
#include "host/resources.h"
#include "layout/render_hooks.h"

class UtilityExtension {
 public:
  virtual ~UtilityExtension() = default;

  // Its pages: added to the host's command panel after the main page, removed with it.
  virtual void OpenPages(Interface* ip) = 0;
  virtual void ClosePages(Interface* ip) = 0;

  // Its strings and dialog templates, served by the module beside its own.
  virtual const ModuleResources& Resources() const = 0;

  // One render: calls draw with the hooks of this render (built for it, gone after it). sink
  // is the host's line sink, null when it has none.
  virtual void Render(ILineSink* sink, const std::function<void(RenderHooks&)>& draw) = 0;
};
