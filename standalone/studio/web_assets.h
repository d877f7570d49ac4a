// The page's files (web/), built into the program.
#pragma once

#include <cstddef>
#include <string>

namespace standalone {

struct WebAsset {
  const char* name;  // "index.html", "app.js", ...
  const char* type;  // the Content-Type it is served with
  const unsigned char* data;
  std::size_t size;
};

// The asset of that file name, or null.
const WebAsset* FindWebAsset(const std::string& name);

}  // namespace standalone
