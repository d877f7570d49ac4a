// The layout renderer's test scene (layout/test_scene.h) with the Extras as the utility's
// extension, for the tests and benchmarks that set the Extras' settings.
#pragma once

#include "extras/extras_extension.h"
#include "layout/test_scene.h"

namespace layout_test {

class ExtrasScene : public LayoutScene {
 public:
  ExtrasScene(int width, int height) : LayoutScene(width, height) { u.extension = &extras; }
  ExtrasExtension extras;
};

}  // namespace layout_test
