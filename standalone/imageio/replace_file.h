// Replacing a file all at once: the new content is written to a temporary file in the
// target's folder and renamed over the target only when it is complete.
#pragma once

#include <functional>
#include <string>

namespace standalone {

// Creates an empty temporary file beside `target` (same folder, a name no other writer
// uses), runs `write` on its path and, when `write` answers true, renames it over `target`.
// - On any failure the temporary is removed and `target` is left as it was.
// - Answers false with *error set: a message naming `target`, from `write` or from
//   creating / renaming the file ("\"out/x.png\": cannot create file: No such file or
//   directory").
bool ReplaceFileAtomically(
    const std::string& target,
    const std::function<bool(const std::string& temporary, std::string* error)>& write,
    std::string* error);

}  // namespace standalone
