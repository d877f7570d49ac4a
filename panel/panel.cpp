// Placeholder: the utility panel (opening, closing and the dialog procedure).
#include "panel/layout_utility.h"

void LayoutUtility::BeginEdit(Interface* ip, IUtil*) { hostInterface = ip; }
void LayoutUtility::EndEdit(Interface*, IUtil*) { hostInterface = nullptr; }
