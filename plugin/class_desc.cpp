#include "plugin/class_desc.h"

#include "panel/layout_utility.h"
#include "plugin/module_state.h"

// Every call answers the same static object; nothing is allocated.
void* LayoutUtilityClassDesc::Create(BOOL) { return &theLayoutUtility; }

const char* LayoutUtilityClassDesc::ClassName() { return LoadResourceString(30619); }
