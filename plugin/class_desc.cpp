// The class descriptor's two answers that need more than a constant: the one utility
// object, and the class name from the module's string table.
#include "plugin/class_desc.h"

#include "panel/layout_utility.h"
#include "plugin/module_state.h"
#include "plugin/resources.h"

// Every call answers the same static object; nothing is allocated.
void* LayoutUtilityClassDesc::Create(BOOL) { return &theLayoutUtility; }

const char* LayoutUtilityClassDesc::ClassName() { return LoadResourceString(IDS_CLASS_NAME); }
