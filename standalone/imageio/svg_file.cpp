// SVG files: the raster part of a render as a PNG image element (16 bits per channel, straight
// alpha, so nothing of the bitmap is lost), and the wireframe and tick strokes over it as
// <line> elements with their colours and widths.
//
// Coordinates are the image's own: x to the right, y down, row 0 at the top, so layout v
// points up as in the bitmap. A stroke between end pixels (x0, y0) and (x1, y1) runs between
// the pixels' centres. A stroke in wrap mode that leaves the image is drawn again shifted by
// the image's width and height, where its pixels re-enter; the SVG's own box clips the rest.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "standalone/imageio/image_formats.h"

namespace standalone {
namespace {

std::string Base64(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    const unsigned v = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The plug-in's colours are bytes times 256: the high byte is the colour picked.
std::string Hex(const LineStroke& s) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", (s.r >> 8) & 0xFF, (s.g >> 8) & 0xFF, (s.b >> 8) & 0xFF);
  return text;
}

const char* KindName(StrokeKind kind) {
  switch (kind) {
    case StrokeKind::OpenEdge: return "open-edge";
    case StrokeKind::Tick: return "tick";
    case StrokeKind::Edge: break;
  }
  return "edge";
}

// The shifts by which a wrapped stroke is drawn again: 0, and -size or +size where it leaves
// 0..size-1 on that axis.
std::vector<int> Shifts(int a, int b, int size) {
  std::vector<int> shifts = {0};
  if (std::max(a, b) >= size) shifts.push_back(-size);
  if (std::min(a, b) < 0) shifts.push_back(size);
  return shifts;
}

// The centre of pixel column or row v.
std::string Centre(long long v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v) + 0.5);
  return text;
}

void WriteLine(std::ostream& out, const LineStroke& s, int dx, int dy) {
  out << "<line class=\"" << KindName(s.kind) << "\" x1=\"" << Centre(0LL + s.x0 + dx) << "\" y1=\""
      << Centre(0LL + s.y0 + dy) << "\" x2=\"" << Centre(0LL + s.x1 + dx) << "\" y2=\"" << Centre(0LL + s.y1 + dy)
      << "\" stroke=\"" << Hex(s)
      << "\" stroke-width=\"" << s.width << "\"" << (s.antialias ? "" : " shape-rendering=\"crispEdges\"")
      << "/>\n";
}

}  // namespace

bool WriteSvgFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error) {
  // The PNG first, into the file itself; then the file is rewritten as the SVG holding it.
  if (!WritePngFile(file, target, image, options, error)) return false;
  std::vector<unsigned char> png;
  {
    std::ifstream in(file, std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.eof() && in.fail()) return Fail(error, target, "cannot read back the embedded image");
  }

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return Fail(error, target, std::string("cannot write: ") + std::strerror(errno));
  const int w = image.width, h = image.height;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" << w
      << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << " " << h << "\">\n"
      << "<image x=\"0\" y=\"0\" width=\"" << w << "\" height=\"" << h
      << "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,"
      << Base64(png) << "\"/>\n";
  if (options.strokes && !options.strokes->empty()) {
    out << "<g fill=\"none\" stroke-linecap=\"square\">\n";
    for (const LineStroke& s : *options.strokes) {
      if (!s.wrap) {
        WriteLine(out, s, 0, 0);
        continue;
      }
      for (int dx : Shifts(s.x0, s.x1, w))
        for (int dy : Shifts(s.y0, s.y1, h)) WriteLine(out, s, dx, dy);
    }
    out << "</g>\n";
  }
  out << "</svg>\n";
  out.close();
  if (!out) return Fail(error, target, std::string("cannot write: ") + std::strerror(errno));
  return true;
}

}  // namespace standalone
