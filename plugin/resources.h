// The module's resources: the string table and the dialog templates of the panel and of the
// Extras page.
#pragma once

#include "host/resources.h"

constexpr int IDS_CLASS_NAME = 30619;
constexpr int IDD_PANEL = 103;

extern const ModuleResources theModuleResources;
