// The table of image formats and the lists made from it.
#include "standalone/imageio/image_format_table.h"

#include <algorithm>

namespace standalone {
namespace {

using namespace std::string_view_literals;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "a, b or c".
std::string Listed(const std::vector<std::string>& words) {
  std::string list;
  // The first-word test comes before the last-word test, so a single word gets no separator: {a}
  // gives "a", {a, b} gives "a or b", and no words give "".
  for (std::size_t i = 0; i < words.size(); ++i)
    list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return list;
}

}  // namespace

const std::vector<ImageFormat>& ImageFormats() {
  // Built once, on the first call, and const afterwards, so the pointers FindImageFormat hands out
  // stay valid between calls.
  static const std::vector<ImageFormat> formats = [] {
    const WriteOptions defaults;
    const std::string pngNote = "libpng; zlib level `--png-level`, default " +
                                std::to_string(defaults.pngCompressionLevel) + " with the SUB filter: fast";
    const std::string jpegNote = "quality `--jpeg-quality`, default " + std::to_string(defaults.jpegQuality);
    // The sv suffix keeps the zero bytes inside the TIFF signatures: as a plain C string
    // "MM\0\x2a" would end after "MM" and match any file starting with those two letters. A row
    // with a null reader must list no signatures, because ReadImageFile calls whatever ReaderFor
    // returns without a null check.
    return std::vector<ImageFormat>{
        {"png", {".png"}, {"\x89PNG\r\n\x1a\n"sv}, ReadPngFile, WritePngFile, "16-bit RGBA", pngNote},
        {"tif", {".tif", ".tiff"}, {"II\x2a\0"sv, "MM\0\x2a"sv, "II\x2b\0"sv, "MM\0\x2b"sv}, ReadTiffFile,
         WriteTiffFile, "16-bit RGBA, unassociated alpha", "libtiff"},
        {"exr", {".exr"}, {"\x76\x2f\x31\x01"sv}, ReadExrFile, WriteExrFile, "half RGBA, alpha straight", "OpenEXR"},
        {"tga", {".tga"}, {}, ReadStbFile, WriteTgaFile, "8-bit RGBA", ""},
        {"jpg", {".jpg", ".jpeg"}, {}, ReadStbFile, WriteJpegFile, "8-bit RGB, no alpha", jpegNote},
        {"bmp", {".bmp"}, {}, ReadStbFile, WriteBmpFile, "8-bit RGBA", ""},
        {"svg", {".svg"}, {}, nullptr, WriteSvgFile,
         "the wireframe and tick strokes as `<line>` elements over the rest of the image, embedded as a 16-bit PNG "
         "(below)",
         ""},
    };
  }();
  return formats;
}

// Only the argument is lowercased, so names and extensions in the table must be lower case to be
// found. "TIFF" becomes "tiff", misses the name "tif" and matches ".tiff"; ".png" is compared as
// "..png" and gives null.
const ImageFormat* FindImageFormat(const std::string& nameOrExtension) {
  const std::string word = Lower(nameOrExtension);
  for (const ImageFormat& format : ImageFormats()) {
    if (word == format.name) return &format;
    for (const std::string& extension : format.extensions)
      if ("." + word == extension) return &format;
  }
  return nullptr;
}

std::string ImageFormatNames() {
  std::vector<std::string> names;
  for (const ImageFormat& format : ImageFormats()) names.push_back(format.name);
  return Listed(names);
}

std::vector<std::string> ImageExtensions() {
  std::vector<std::string> extensions;
  for (const ImageFormat& format : ImageFormats())
    extensions.insert(extensions.end(), format.extensions.begin(), format.extensions.end());
  return extensions;
}

std::string ImageFormatExtensions() { return Listed(ImageExtensions()); }

std::vector<std::string> ImageFormatReadmeTable() {
  std::vector<std::string> lines = {"| extension | written as |", "|---|---|"};
  for (const ImageFormat& format : ImageFormats()) {
    std::string extensions;
    // Each extension gets its own backticks, so the tif row starts "| `.tif`, `.tiff` |".
    for (const std::string& e : format.extensions) extensions += (extensions.empty() ? "`" : ", `") + e + "`";
    lines.push_back("| " + extensions + " | " + format.stored + (format.note.empty() ? "" : " (" + format.note + ")") +
                    " |");
  }
  return lines;
}

}  // namespace standalone
