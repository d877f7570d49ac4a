// The string loader with its one shared buffer: nothing before the module handle is known,
// nothing for a missing string, long texts cut to the buffer.
#include "plugin/module_state.h"

#include <gtest/gtest.h>

#include <string>

#include "host/resources.h"
#include "standalone/runtime/core.h"

namespace {

TEST(LoadResourceStringTest, NeedsTheHandleAndCutsLongTexts) {
  const std::string longText(300, 'x');
  const StringResource strings[] = {{1, "short"}, {2, longText.c_str()}};
  const ModuleResources table{strings, 2, nullptr, 0};
  char handleStorage = 0;
  auto* fakeModule = reinterpret_cast<HINSTANCE>(&handleStorage);
  standalone::RegisterModuleResources(fakeModule, &table);

  // Before the entry function has stored the handle (the static objects' construction).
  hInstance = nullptr;
  EXPECT_EQ(LoadResourceString(1), nullptr);

  hInstance = fakeModule;
  const char* first = LoadResourceString(1);
  ASSERT_TRUE(first);
  EXPECT_STREQ(first, "short");
  EXPECT_EQ(LoadResourceString(3), nullptr);
  const char* cut = LoadResourceString(2);
  ASSERT_TRUE(cut);
  EXPECT_EQ(std::string(cut), std::string(255, 'x'));
  // One buffer for every call: the earlier answer now shows the later text.
  EXPECT_EQ(first, cut);

  hInstance = nullptr;
  standalone::UnregisterModuleResources(fakeModule);
}

}  // namespace
