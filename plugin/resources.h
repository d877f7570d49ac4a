// The module's resources: the string table and the panel's dialog template.
#pragma once

#include "host/resources.h"

constexpr int IDS_CLASS_NAME = 30619;
constexpr int IDD_PANEL = 103;

extern const ModuleResources theModuleResources;
