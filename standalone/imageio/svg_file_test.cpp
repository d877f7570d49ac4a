// SVG output's strokes: pixel centres, the colour's high bytes, and a wrapped stroke drawn
// again where its pixels re-enter the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"

namespace fs = std::filesystem;

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SvgFile, StrokesAtPixelCentresAndWrappedCopies) {
  const fs::path path = fs::temp_directory_path() / ("maploom_svg_" + std::to_string(getpid()) + ".svg");
  const std::vector<BMM_Color_64> pixels(10 * 8);
  auto stroke = [](int x0, int y0, int x1, int y1, BOOL wrap) {
    LineStroke s;
    s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
    s.r = 0xFF00, s.g = 0x8000, s.b = 0x0100;
    s.wrap = wrap;
    return s;
  };
  struct Case {
    const char* name;
    LineStroke s;
    int lines;
    const char* first;
  };
  const Case cases[] = {
      {"inside", stroke(1, 2, 5, 2, TRUE), 1, "x1=\"1.5\" y1=\"2.5\" x2=\"5.5\" y2=\"2.5\" stroke=\"#ff8001\""},
      {"past the right edge, wrapped", stroke(8, 5, 11, 5, TRUE), 2, "x1=\"-1.5\" y1=\"5.5\" x2=\"1.5\""},
      {"past the right edge, clipped", stroke(8, 5, 11, 5, FALSE), 1, "x1=\"8.5\""},
      {"above the top and left of the image", stroke(-1, -1, 2, 2, TRUE), 4, "x1=\"-0.5\" y1=\"7.5\""},
  };
  for (const Case& c : cases) {
    const std::vector<LineStroke> strokes = {c.s};
    standalone::WriteOptions options;
    options.strokes = &strokes;
    std::string error;
    ASSERT_TRUE(standalone::WriteImageFile(path.string(), "svg", pixels.data(), 10, 8, options, &error)) << error;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(Count(text, "<line "), c.lines) << c.name;
    EXPECT_NE(text.find(c.first), std::string::npos) << c.name << "\n" << text.substr(text.find("<g"));
  }
  fs::remove(path);
}

}  // namespace
