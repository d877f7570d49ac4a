// The image formats of the standalone host, in one table: the --format word and device
// name, the file extensions, the reader and the writer, what is stored and a note. The
// command line's --format, its help and messages, the studio's save dialog and its page's
// hint all come from this table; a new format is one row here and its writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "standalone/imageio/image_formats.h"

namespace standalone {

struct ImageFormat {
  std::string name;                     // "png": --format's word, the output device's name
  std::vector<std::string> extensions;  // ".png"; the first is the one a new file gets
  // The file's first bytes that tell this format when reading; empty: the fallback reader
  // (stb_image) tells it itself.
  std::vector<std::string_view> signatures;
  ImageReader reader;  // null: never read (SVG)
  ImageWriter writer;
  std::string stored;  // what a written file holds: "16-bit RGBA"
  std::string note;    // what else to know when writing it (the library, the options)
};

// Every format, in the order the help lists them.
const std::vector<ImageFormat>& ImageFormats();

// The format named by a word or an extension without its dot ("TIFF", "jpeg", "png"),
// case-insensitive; null when unknown.
const ImageFormat* FindImageFormat(const std::string& nameOrExtension);

// For help and messages: "png, tif, exr, tga, jpg, bmp or svg".
std::string ImageFormatNames();
// Every extension a format is told by, in table order: ".png", ".tif", ".tiff", ...
std::vector<std::string> ImageExtensions();
// The same for help and messages: ".png, .tif, .tiff, .exr, .tga, .jpg, .jpeg, .bmp or .svg".
std::string ImageFormatExtensions();

// The README's table of the output formats, its header lines and one line per format.
std::vector<std::string> ImageFormatReadmeTable();

}  // namespace standalone
