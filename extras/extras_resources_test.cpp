// The Extras page's dialog template as the module serves it: every numbered control once (a
// fill mode or option given a number already taken would be found by the wrong lookups), and
// one box per fill mode, with its label, in the fill group from the top.
#include <gtest/gtest.h>

#include <set>

#include "extras/extras_controls.h"
#include "extras/extras_extension.h"

namespace {

const DialogTemplate& ExtrasTemplate() {
  static ExtrasExtension extras;
  const ModuleResources& resources = extras.Resources();
  for (int i = 0; i < resources.dialogCount; ++i)
    if (resources.dialogs[i].id == IDD_EXTRAS) return resources.dialogs[i];
  ADD_FAILURE() << "no template " << IDD_EXTRAS;
  return resources.dialogs[0];
}

TEST(ExtrasTemplate, EveryControlNumberOnce) {
  const DialogTemplate& page = ExtrasTemplate();
  std::set<int> seen;
  for (int i = 0; i < page.controlCount; ++i) {
    const int id = page.controls[i].id;
    if (id == -1) continue;
    EXPECT_TRUE(seen.insert(id).second) << "control " << id << " twice";
  }
}

TEST(ExtrasTemplate, OneBoxPerFillModeInTheirOrder) {
  const DialogTemplate& page = ExtrasTemplate();
  int lastY = -1;
  for (const FillModeChoice& choice : kFillModeChoices) {
    SCOPED_TRACE(choice.name);
    const DialogControl* box = nullptr;
    for (int i = 0; i < page.controlCount; ++i)
      if (page.controls[i].id == choice.box) box = &page.controls[i];
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, ControlKind::CheckBox);
    EXPECT_STREQ(box->text, choice.label);
    EXPECT_GT(box->y, lastY);
    lastY = box->y;
  }
}

}  // namespace
