// The size check's entry: maps the file read-only and hands its bytes to the check of its
// format, chosen by extension (GLB also by its magic number).
#include "standalone/import/size_claims.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>

namespace standalone {
namespace {

enum class ClaimFormat { None, Ply, Stl, Gltf, Dae };

ClaimFormat FormatOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".ply") return ClaimFormat::Ply;
  if (ext == ".stl") return ClaimFormat::Stl;
  if (ext == ".gltf" || ext == ".glb" || ext == ".vrm") return ClaimFormat::Gltf;
  if (ext == ".dae") return ClaimFormat::Dae;
  return ClaimFormat::None;
}

// The file's bytes for the life of the object (empty when it cannot be mapped).
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* data = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        data_ = static_cast<const char*>(data);
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    close(fd);
  }
  ~MappedFile() {
    if (data_) munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const { return {data_ ? data_ : "", size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

std::string SizeClaimProblem(const std::string& path) {
  ClaimFormat format = FormatOf(path);
  MappedFile file(path);
  const std::string_view bytes = file.bytes();
  if (bytes.substr(0, 4) == "glTF") format = ClaimFormat::Gltf;
  switch (format) {
    case ClaimFormat::Ply:
      return PlyClaimProblem(bytes);
    case ClaimFormat::Stl:
      return StlClaimProblem(bytes);
    case ClaimFormat::Gltf:
      return GltfClaimProblem(bytes, std::filesystem::path(path).parent_path().string());
    case ClaimFormat::Dae:
      return DaeClaimProblem(bytes);
    case ClaimFormat::None:
      break;
  }
  return "";
}

}  // namespace standalone
