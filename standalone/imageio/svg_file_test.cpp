// SVG output's strokes: pixel centres, the colour's high bytes, and a wrapped stroke drawn
// again where its pixels re-enter the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"

namespace fs = std::filesystem;

namespace {

// Overlapping matches count too, because each search resumes one character past the last hit.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SvgFile, StrokesAtPixelCentresAndWrappedCopies) {
  const fs::path path = fs::temp_directory_path() / ("maploom_svg_" + std::to_string(getpid()) + ".svg");
  // The image is 10 wide and 8 high, so wrapped copies move by 10 in x and by 8 in y.
  const std::vector<BMM_Color_64> pixels(10 * 8);
  auto stroke = [](int x0, int y0, int x1, int y1, BOOL wrap) {
    LineStroke s;
    s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
    // Only the high byte of each channel reaches the file: 0xFF00, 0x8000 and 0x0100 give #ff8001.
    s.r = 0xFF00, s.g = 0x8000, s.b = 0x0100;
    s.wrap = wrap;
    return s;
  };
  struct Case {
    const char* name;
    LineStroke s;
    int lines;
    // Text that must occur somewhere in the file, not necessarily in its first line element. For
    // the stroke from x 8 to 11 it is the second copy: shifted by -10 it runs from -2 to 1, with
    // centres -1.5 and 1.5.
    const char* first;
  };
  // The line count is the product of the shifts on both axes. The stroke from (-1, -1) to (2, 2)
  // has shifts 0 and +10 in x, 0 and +8 in y, hence 4 lines; the text looked for is the copy moved
  // only in y, where -1 + 8 gives 7.5.
  const Case cases[] = {
      {"inside", stroke(1, 2, 5, 2, TRUE), 1, "x1=\"1.5\" y1=\"2.5\" x2=\"5.5\" y2=\"2.5\" stroke=\"#ff8001\""},
      {"past the right edge, wrapped", stroke(8, 5, 11, 5, TRUE), 2, "x1=\"-1.5\" y1=\"5.5\" x2=\"1.5\""},
      {"past the right edge, clipped", stroke(8, 5, 11, 5, FALSE), 1, "x1=\"8.5\""},
      {"above the top and left of the image", stroke(-1, -1, 2, 2, TRUE), 4, "x1=\"-0.5\" y1=\"7.5\""},
      // At the edges exactly: the last column or row stays inside, one past it is repeated.
      {"to the last column", stroke(7, 3, 9, 3, TRUE), 1, "x1=\"7.5\" y1=\"3.5\" x2=\"9.5\""},
      {"to one past the last column", stroke(7, 3, 10, 3, TRUE), 2, "x1=\"-2.5\" y1=\"3.5\" x2=\"0.5\""},
      {"to one past the last row", stroke(2, 6, 2, 8, TRUE), 2, "x1=\"2.5\" y1=\"-1.5\" x2=\"2.5\" y2=\"0.5\""},
  };
  for (const Case& c : cases) {
    const std::vector<LineStroke> strokes = {c.s};
    standalone::WriteOptions options;
    // The options hold a pointer, so the vector must outlive the write.
    options.strokes = &strokes;
    std::string error;
    ASSERT_TRUE(standalone::WriteImageFile(path.string(), "svg", pixels.data(), 10, 8, options, &error)) << error;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Base64 has no '<', so the embedded image cannot add to this count.
    EXPECT_EQ(Count(text, "<line "), c.lines) << c.name;
    EXPECT_NE(text.find(c.first), std::string::npos) << c.name << "\n" << text.substr(text.find("<g"));
  }
  fs::remove(path);
}

// The element as printf formats it: the reference for the writer's own number formatting.
std::string ReferenceLine(const LineStroke& s, int dx, int dy) {
  // Takes long long because a coordinate near the limits of int plus a shift can pass them. Adding
  // 0.5 is exact in a double at this size, so one decimal loses nothing: -2 gives "-1.5".
  auto centre = [](long long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v) + 0.5);
    return std::string(text);
  };
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", (s.r >> 8) & 0xFF, (s.g >> 8) & 0xFF, (s.b >> 8) & 0xFF);
  const char* kind = s.kind == StrokeKind::OpenEdge ? "open-edge" : s.kind == StrokeKind::Tick ? "tick" : "edge";
  return std::string("<line class=\"") + kind + "\" x1=\"" + centre(0LL + s.x0 + dx) + "\" y1=\"" +
         centre(0LL + s.y0 + dy) + "\" x2=\"" + centre(0LL + s.x1 + dx) + "\" y2=\"" + centre(0LL + s.y1 + dy) +
         "\" stroke=\"" + colour + "\" stroke-width=\"" + std::to_string(s.width) + "\"" +
         (s.antialias ? "" : " shape-rendering=\"crispEdges\"") + "/>\n";
}

// Many strokes of every kind, far and near the image, wrapped or not: the same text, in the
// same order, whatever the number of threads formatting them.
TEST(SvgFile, ManyStrokesInOrderOnAnyNumberOfThreads) {
  const int w = 64, h = 48;
  const fs::path path = fs::temp_directory_path() / ("maploom_svg_many_" + std::to_string(getpid()) + ".svg");
  const std::vector<BMM_Color_64> pixels(w * h);
  // The fixed seed gives the same strokes on each run.
  std::mt19937 random(7);
  // One pick in eight lies below the image, one at or past its far edge and one anywhere in int;
  // the other five fall in 0..size-1.
  auto coordinate = [&](int size) {
    const int pick = static_cast<int>(random() % 8);
    if (pick == 0) return -static_cast<int>(random() % 100000) - 1;
    if (pick == 1) return size + static_cast<int>(random() % 100000);
    if (pick == 2) return static_cast<int>(static_cast<std::int64_t>(random()) - (std::int64_t{1} << 31));  // any int
    return static_cast<int>(random() % static_cast<unsigned>(size));
  };
  // The writer formats 16384 strokes a block, so this makes 7 blocks, the last with only 1699. Two
  // workers share 4 slots, so slots are reused.
  std::vector<LineStroke> strokes(100003);
  for (LineStroke& s : strokes) {
    s.x0 = coordinate(w), s.y0 = coordinate(h), s.x1 = coordinate(w), s.y1 = coordinate(h);
    s.r = static_cast<int>(random() % 65536), s.g = static_cast<int>(random() % 65536);
    s.b = static_cast<int>(random() % 65536);
    s.width = 1 + static_cast<int>(random() % 16);
    s.antialias = random() % 2 ? TRUE : FALSE;
    s.wrap = random() % 2 ? TRUE : FALSE;
    s.kind = static_cast<StrokeKind>(random() % 3);
  }
  std::string expected;
  for (const LineStroke& s : strokes) {
    // The order 0, -size, +size matters, as the text is compared whole. A stroke past both sides
    // of both axes gives nine lines.
    auto shifts = [](int a, int b, int size) {
      std::vector<int> out = {0};
      if (std::max(a, b) >= size) out.push_back(-size);
      if (std::min(a, b) < 0) out.push_back(size);
      return out;
    };
    if (!s.wrap) {
      expected += ReferenceLine(s, 0, 0);
      continue;
    }
    for (int dx : shifts(s.x0, s.x1, w))
      for (int dy : shifts(s.y0, s.y1, h)) expected += ReferenceLine(s, dx, dy);
  }
  const char* before = std::getenv("MAPLOOM_THREADS");
  // Copied before the first setenv, which may invalidate the pointer from getenv; later that
  // pointer is only tested for null.
  const std::string saved = before ? before : "";
  for (const char* threads : {"1", "2", "3", "7", "64"}) {
    setenv("MAPLOOM_THREADS", threads, 1);
    standalone::WriteOptions options;
    options.strokes = &strokes;
    std::string error;
    ASSERT_TRUE(standalone::WriteImageFile(path.string(), "svg", pixels.data(), w, h, options, &error)) << error;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Cuts out just the stroke elements, leaving the header and embedded image out of the
    // comparison.
    const std::size_t begin = text.find("<line "), end = text.find("</g>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // Compared as a bool, so a mismatch does not print both texts, each over 100000 lines long.
    EXPECT_TRUE(text.substr(begin, end - begin) == expected) << threads << " threads";
    EXPECT_EQ(text.substr(end), "</g>\n</svg>\n");
  }
  // A variable that was unset is removed again, not left as an empty string.
  if (before)
    setenv("MAPLOOM_THREADS", saved.c_str(), 1);
  else
    unsetenv("MAPLOOM_THREADS");
  fs::remove(path);
}

}  // namespace
