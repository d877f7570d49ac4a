// The class descriptor through which the host lists and creates the one utility.
#pragma once

#include "host/core.h"

constexpr Class_ID LAYOUT_UTILITY_CLASS_ID{0x4c2b5a6c, 0};

class LayoutUtilityClassDesc final : public ClassDesc {
 public:
  int IsPublic() override { return 1; }
  void* Create(BOOL loading = FALSE) override;
  const char* ClassName() override;
  SClass_ID SuperClassID() override { return UTILITY_CLASS_ID; }
  Class_ID ClassID() override { return LAYOUT_UTILITY_CLASS_ID; }
  const char* Category() override { return ""; }
};

extern LayoutUtilityClassDesc theClassDesc;
