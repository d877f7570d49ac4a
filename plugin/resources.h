// The module's resources: the string table and the dialog template of the panel, and those of
// the module's extension.
#pragma once

#include "host/resources.h"

constexpr int IDS_CLASS_NAME = 30619;
constexpr int IDD_PANEL = 103;

// The module's strings and dialog templates: its own, then its extension's.
const ModuleResources& TheModuleResources();
