// Where Save Image may write: the name the person typed in the page's file dialog, inside
// the folder the studio was started in, or (with --allow-any-path) an absolute name.
#pragma once

#include <string>

namespace standalone {

struct SaveTarget {
  std::string path;    // absolute, symbolic links resolved
  std::string format;  // from the extension ("png", "tif", ...)
};

// Resolves `name`:
// - a relative name is taken in `startFolder` and must stay inside it once ".." and
//   symbolic links are resolved; an absolute name is accepted only with allowAnyPath;
// - the folder it names must exist, and the extension must name a format the host writes.
// Answers false with a message for the page otherwise.
bool ResolveSavePath(const std::string& name, const std::string& startFolder, bool allowAnyPath,
                     SaveTarget* target, std::string* error);

}  // namespace standalone
