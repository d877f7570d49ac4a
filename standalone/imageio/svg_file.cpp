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
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "host/thread_count.h"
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
void AppendHex(std::string& out, const LineStroke& s) {
  static const char kHex[] = "0123456789abcdef";
  out += '#';
  for (int channel : {s.r, s.g, s.b}) {
    const int byte = (channel >> 8) & 0xFF;
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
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
int Shifts(int a, int b, int size, int shifts[3]) {
  int n = 0;
  shifts[n++] = 0;
  if (std::max(a, b) >= size) shifts[n++] = -size;
  if (std::min(a, b) < 0) shifts[n++] = size;
  return n;
}

void AppendInteger(std::string& out, long long v) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  out.append(text, end);
}

// The centre of pixel column or row v, v + 0.5, with one decimal: "2.5", "-0.5", "-1.5".
void AppendCentre(std::string& out, long long v) {
  if (v < 0) {
    out += '-';
    v = -(v + 1);
  }
  AppendInteger(out, v);
  out += ".5";
}

void AppendLine(std::string& out, const LineStroke& s, int dx, int dy) {
  out += "<line class=\"";
  out += KindName(s.kind);
  out += "\" x1=\"";
  AppendCentre(out, 0LL + s.x0 + dx);
  out += "\" y1=\"";
  AppendCentre(out, 0LL + s.y0 + dy);
  out += "\" x2=\"";
  AppendCentre(out, 0LL + s.x1 + dx);
  out += "\" y2=\"";
  AppendCentre(out, 0LL + s.y1 + dy);
  out += "\" stroke=\"";
  AppendHex(out, s);
  out += "\" stroke-width=\"";
  AppendInteger(out, s.width);
  out += s.antialias ? "\"/>\n" : "\" shape-rendering=\"crispEdges\"/>\n";
}

// The <line> elements of strokes [begin, end), in order.
void AppendLines(std::string& out, const std::vector<LineStroke>& strokes, std::size_t begin, std::size_t end,
                 int w, int h) {
  for (std::size_t i = begin; i < end; ++i) {
    const LineStroke& s = strokes[i];
    if (!s.wrap) {
      AppendLine(out, s, 0, 0);
      continue;
    }
    int xs[3], ys[3];
    const int nx = Shifts(s.x0, s.x1, w, xs), ny = Shifts(s.y0, s.y1, h, ys);
    for (int ix = 0; ix < nx; ++ix)
      for (int iy = 0; iy < ny; ++iy) AppendLine(out, s, xs[ix], ys[iy]);
  }
}

// Writes the strokes' elements to `out` in order, formatted in blocks on the image writers'
// threads (a block is written as soon as it and every block before it are done).
bool WriteLines(std::FILE* out, const std::vector<LineStroke>& strokes, int w, int h) {
  constexpr std::size_t kBlock = 1 << 14;
  const std::size_t blocks = (strokes.size() + kBlock - 1) / kBlock;
  const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(PassThreadCount()), blocks);
  auto format = [&](std::size_t block, std::string& text) {
    text.clear();
    AppendLines(text, strokes, block * kBlock, std::min(strokes.size(), (block + 1) * kBlock), w, h);
  };
  auto write = [&](const std::string& text) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); };
  if (threads <= 1) {
    std::string text;
    for (std::size_t b = 0; b < blocks; ++b) {
      format(b, text);
      if (!write(text)) return false;
    }
    return true;
  }
  // Block b is formatted by worker b % threads into slot b % (2 * threads); the caller writes
  // the slots in order, so at most two rounds of blocks are held at once.
  const std::size_t slots = 2 * threads;
  std::vector<std::string> text(slots);
  std::vector<char> ready(slots, 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t written = 0;  // blocks written so far
  bool stop = false;
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (std::size_t b = t; b < blocks; b += threads) {
        {
          std::unique_lock<std::mutex> lock(mutex);
          changed.wait(lock, [&] { return stop || b < written + slots; });
          if (stop) return;
        }
        std::string& slot = text[b % slots];
        bool formatted = true;
        try {
          format(b, slot);
        } catch (...) {  // out of memory: the caller stops at this block
          formatted = false;
        }
        std::lock_guard<std::mutex> lock(mutex);
        ready[b % slots] = formatted ? 1 : 2;
        changed.notify_all();
      }
    });
  bool ok = true;
  for (std::size_t b = 0; b < blocks && ok; ++b) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return ready[b % slots] != 0; });
    }
    ok = ready[b % slots] == 1 && write(text[b % slots]);
    std::lock_guard<std::mutex> lock(mutex);
    ready[b % slots] = 0;
    written = b + 1;
    if (!ok) stop = true;
    changed.notify_all();
  }
  for (std::thread& worker : workers) worker.join();
  return ok;
}

}  // namespace

bool WriteSvgFile(const std::string& file, const std::string& target, const PixelView& image,
                  const WriteOptions& options, std::string* error) {
  // The PNG first, into the file itself; then the file is rewritten as the SVG holding it.
  if (!WritePngFile(file, target, image, options, error)) return false;
  std::vector<unsigned char> png;
  {
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size > 0) {
      png.resize(static_cast<std::size_t>(size));
      in.read(reinterpret_cast<char*>(png.data()), size);
    }
    if (size <= 0 || !in) return Fail(error, target, "cannot read back the embedded image");
  }

  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return Fail(error, target, std::string("cannot write: ") + std::strerror(errno));
  const int w = image.width, h = image.height;
  const std::string wide = std::to_string(w), high = std::to_string(h);
  const std::string dimensions = "width=\"" + wide + "\" height=\"" + high + "\"";
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
                     dimensions + " viewBox=\"0 0 " + wide + " " + high + "\">\n<image x=\"0\" y=\"0\" " + dimensions +
                     " preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,";
  head += Base64(png);
  head += "\"/>\n";
  const bool strokes = options.strokes && !options.strokes->empty();
  if (strokes) head += "<g fill=\"none\" stroke-linecap=\"square\">\n";
  bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
  if (ok && strokes) ok = WriteLines(out, *options.strokes, w, h) && std::fputs("</g>\n", out) >= 0;
  if (ok) ok = std::fputs("</svg>\n", out) >= 0;
  if (std::fclose(out) != 0) ok = false;
  if (!ok) return Fail(error, target, std::string("cannot write: ") + std::strerror(errno));
  return true;
}

}  // namespace standalone
