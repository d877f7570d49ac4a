// A COLMAP model folder: binary files when both are there (as COLMAP itself prefers), else
// the text files.
#include "standalone/cameras/colmap_model.h"

#include <filesystem>

namespace standalone {
namespace {

// True only when both names are regular files, so a folder with one file of a pair does not count.
// The error_code overloads make a missing or unreadable path read as false where the plain ones
// could throw.
bool BothExist(const std::filesystem::path& folder, const char* cameras, const char* images) {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / cameras, ec) && std::filesystem::is_regular_file(folder / images, ec);
}

}  // namespace

bool IsColmapModelFolder(const std::string& folder) {
  return BothExist(folder, "cameras.bin", "images.bin") || BothExist(folder, "cameras.txt", "images.txt");
}

bool ReadColmapModel(const std::string& folder, std::vector<PhotoCameraSpec>* cameras, std::string* error) {
  const std::filesystem::path f(folder);
  // The form is chosen by presence alone: a damaged binary pair fails the read and never falls
  // back to the text files.
  if (BothExist(f, "cameras.bin", "images.bin"))
    return ReadColmapBinary((f / "cameras.bin").string(), (f / "images.bin").string(), cameras, error);
  if (BothExist(f, "cameras.txt", "images.txt"))
    return ReadColmapText((f / "cameras.txt").string(), (f / "images.txt").string(), cameras, error);
  *error = folder + ": not a COLMAP model: expected cameras.bin and images.bin, or cameras.txt and images.txt";
  return false;
}

}  // namespace standalone
