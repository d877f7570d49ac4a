// The Extras as an extension of the utility: the Extras page beside the main page, its
// settings (which outlive the page, as the main page's do), its strings and dialog template,
// and an ExtrasRender as the hooks of every render.
#pragma once

#include "extras/extras_page.h"
#include "extras/extras_settings.h"
#include "panel/utility_extension.h"

class ExtrasExtension final : public UtilityExtension {
 public:
  void OpenPages(Interface* ip) override { page.Open(ip); }
  void ClosePages(Interface* ip) override { page.Close(ip); }
  const ModuleResources& Resources() const override;
  void Render(ILineSink* sink, const std::function<void(RenderHooks&)>& draw) override;

  // The Extras page's settings; their defaults leave the render as written.
  ExtrasSettings settings;
  // The page, open while the main page is.
  ExtrasPage page;
};

// The module's one Extras extension (see extras/extras_module.cpp), built on first use and
// kept until the module unloads.
ExtrasExtension& TheExtras();
