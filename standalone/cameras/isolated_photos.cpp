// The cameras' photos decoded in a child process. The memory file holds, in order:
//   "MLPHOTO1", u64 status (0: photos follow; 1: a message follows), then either
//   u64 length and the message (padded), or u64 count and per camera its photo and its mask, each as
//   u64 present, u64 width, u64 height, u64 eight-bit, then the pixels (4 or 8 bytes each),
//   every block starting at a multiple of 8 bytes.
// The parent checks every size against the camera it asked for and against the file before
// it points a bitmap at it: a child that went wrong cannot make it read past the mapping.
#include "standalone/cameras/isolated_photos.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "standalone/cameras/photo_files.h"
#include "standalone/isolation/child_process.h"

namespace standalone {
namespace {

constexpr char kMagic[8] = {'M', 'L', 'P', 'H', 'O', 'T', 'O', '1'};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteWord(int fd, std::uint64_t v) { return WriteAll(fd, &v, sizeof v); }

bool WriteBitmap(int fd, PhotoBitmap* b) {
  if (!b) return WriteWord(fd, 0);
  const std::size_t bytes = b->bytes();
  static const char zeros[8] = {};
  return WriteWord(fd, 1) && WriteWord(fd, static_cast<std::uint64_t>(b->Width())) &&
         WriteWord(fd, static_cast<std::uint64_t>(b->Height())) && WriteWord(fd, b->eightBit() ? 1 : 0) &&
         WriteAll(fd, b->data(), bytes) && WriteAll(fd, zeros, (8 - bytes % 8) % 8);
}

// In the child: decode, then write the photos (or the message) into memory file fd.
int DecodeInChild(const std::vector<PhotoCameraSpec>& specs, const std::vector<std::string>& folders, int fd) {
  PhotoCameraSet set;
  std::string message;
  bool ok = false;
  try {
    ok = LoadPhotos(specs, folders, &set, &message);
  } catch (const std::bad_alloc&) {
    message = "photos: not enough memory to decode them";
  }
  if (!WriteAll(fd, kMagic, sizeof kMagic) || !WriteWord(fd, ok ? 0 : 1)) return 4;
  static const char zeros[8] = {};
  if (!ok)
    return WriteWord(fd, message.size()) && WriteAll(fd, message.data(), message.size()) &&
                   WriteAll(fd, zeros, (8 - message.size() % 8) % 8)
               ? 0
               : 4;
  if (!WriteWord(fd, static_cast<std::uint64_t>(set.Count()))) return 4;
  for (int i = 0; i < set.Count(); ++i)
    if (!WriteBitmap(fd, set.camera(i).photo()) || !WriteBitmap(fd, set.camera(i).mask()))
      return 4;
  return 0;
}

// A read-only mapping of the memory file, released with the last bitmap that points into it.
struct Mapping {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  ~Mapping() {
    if (data) munmap(const_cast<std::uint8_t*>(data), size);
  }
};

class Reader {
 public:
  explicit Reader(std::shared_ptr<Mapping> m) : m_(std::move(m)) {}
  bool Word(std::uint64_t* v) {
    if (m_->size - at_ < 8) return false;
    std::memcpy(v, m_->data + at_, 8);
    at_ += 8;
    return true;
  }
  // The next `bytes` bytes (padded to 8), or null past the end.
  const std::uint8_t* Block(std::uint64_t bytes) {
    const std::uint64_t padded = bytes + (8 - bytes % 8) % 8;
    if (bytes > m_->size || padded > m_->size - at_) return nullptr;
    const std::uint8_t* p = m_->data + at_;
    at_ += padded;
    return p;
  }
  const std::shared_ptr<Mapping>& mapping() const { return m_; }

 private:
  std::shared_ptr<Mapping> m_;
  std::size_t at_ = 0;
};

// One bitmap as the child wrote it, of the camera's size (a mask may be absent).
bool ReadBitmap(Reader& r, const CameraIntrinsics& k, bool mayBeAbsent, std::unique_ptr<PhotoBitmap>* out) {
  std::uint64_t present = 0, w = 0, h = 0, eight = 0;
  if (!r.Word(&present)) return false;
  if (present == 0) return mayBeAbsent;
  if (present != 1 || !r.Word(&w) || !r.Word(&h) || !r.Word(&eight) || eight > 1) return false;
  if (w != static_cast<std::uint64_t>(k.width) || h != static_cast<std::uint64_t>(k.height)) return false;
  const std::uint8_t* pixels = r.Block(w * h * (eight ? 4 : 8));
  if (!pixels) return false;
  *out = PhotoBitmap::FromMemory(static_cast<int>(w), static_cast<int>(h), eight == 1, pixels, r.mapping());
  return *out != nullptr;
}

std::string Problem(const ChildOutcome& o, const ImportLimits& limits) {
  switch (o.kind) {
    case ChildOutcome::Kind::NotStarted: return "photos: cannot start the decoding process: " + o.error;
    case ChildOutcome::Kind::Crashed: return "photos: crashed while decoding (signal " + std::to_string(o.signal) + ")";
    case ChildOutcome::Kind::TimedOut: return "photos: gave up decoding after " + FormatSeconds(limits.seconds) + " s";
    case ChildOutcome::Kind::OutOfMemory: return "photos: decoding needed more than " + FormatMemorySize(limits.memoryBytes);
    case ChildOutcome::Kind::Exited: break;
  }
  if (o.code != 0) return "photos: the decoding process failed (exit code " + std::to_string(o.code) + ")";
  return "";
}

}  // namespace

bool LoadPhotosIsolated(const std::vector<PhotoCameraSpec>& specs, const std::vector<std::string>& folders,
                        ImportLimits limits, PhotoCameraSet* set, std::string* error) {
  // A caller with other threads (the studio's server) decodes in its own process: a fork of
  // it could hang on a lock one of them held.
  if (OtherThreadsRunning()) return LoadPhotos(specs, folders, set, error);
  const ImportLimits defaults = DefaultImportLimits();
  if (limits.memoryBytes == 0) limits.memoryBytes = defaults.memoryBytes;
  if (!(limits.seconds > 0)) limits.seconds = kImportSeconds;
  const int fd = memfd_create("maploom-photos", MFD_CLOEXEC);
  if (fd < 0) {
    *error = std::string("photos: cannot start the decoding process: ") + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  std::string temporary = std::filesystem::temp_directory_path(ec).string();
  if (ec) temporary = "/tmp";
  const ChildOutcome outcome =
      RunInChild(limits, temporary, [&](int) { return DecodeInChild(specs, folders, fd); });
  if (const std::string problem = Problem(outcome, limits); !problem.empty()) {
    close(fd);
    *error = problem;
    return false;
  }
  struct stat st;
  auto mapping = std::make_shared<Mapping>();
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    void* data = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (data != MAP_FAILED) {
      mapping->data = static_cast<const std::uint8_t*>(data);
      mapping->size = static_cast<std::size_t>(st.st_size);
    }
  }
  close(fd);  // the mapping keeps the memory
  Reader r(mapping);
  const auto damaged = [&] {
    *error = "photos: the decoding process handed back damaged data";
    return false;
  };
  std::uint64_t status = 0, count = 0;
  if (!mapping->data || mapping->size < 16 || std::memcmp(mapping->data, kMagic, 8) != 0) return damaged();
  r.Block(8);
  if (!r.Word(&status) || status > 1) return damaged();
  if (status == 1) {
    std::uint64_t length = 0;
    const std::uint8_t* text = r.Word(&length) ? r.Block(length) : nullptr;
    if (!text) return damaged();
    *error = std::string(reinterpret_cast<const char*>(text), length);
    return false;
  }
  std::vector<const PhotoCameraSpec*> withPhotos;
  for (const PhotoCameraSpec& s : specs)
    if (!s.image.empty()) withPhotos.push_back(&s);
  if (!r.Word(&count) || count != withPhotos.size()) return damaged();
  std::vector<std::unique_ptr<PhotoCamera>> cameras;
  for (const PhotoCameraSpec* info : withPhotos) {
    std::unique_ptr<PhotoBitmap> photo, mask;
    if (!ReadBitmap(r, info->intrinsics, false, &photo) || !ReadBitmap(r, info->intrinsics, true, &mask))
      return damaged();
    if (!info->mask.empty() && !mask) return damaged();
    cameras.push_back(std::make_unique<PhotoCamera>(*info, std::move(photo), std::move(mask)));
  }
  for (auto& c : cameras) set->Add(std::move(c));
  return true;
}

}  // namespace standalone
