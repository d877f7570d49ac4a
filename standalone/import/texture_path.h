// Finding the image file a model or scene file names for a texture, as such files write
// them: Windows separators, ".\x.jpg", "..\dir\x.jpg", absolute paths from another machine,
// "//x.tga" (relative to the file), and letter case that differs from the disk.
#pragma once

#include <filesystem>
#include <string>

namespace standalone {

// The existing regular file that `named` means, looked up from `folder` (the folder of the
// file that names it); empty when there is none. In order:
// 1. the path itself with '\' read as '/' and a leading "//" dropped, relative to folder
//    unless absolute (an absolute path is tried as it is);
// 2. the same, each component matched without regard to letter case;
// 3. its file name alone in folder, letter case ignored.
// The path is only looked up, never opened or run.
std::filesystem::path ResolveTexturePath(const std::string& named, const std::filesystem::path& folder);

}  // namespace standalone
