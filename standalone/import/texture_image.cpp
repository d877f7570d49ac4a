// Texture images: files through the standalone host's image readers, embedded images
// through a temporary file, raw texels converted to 16 bits.
#include "standalone/import/texture_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "standalone/imageio/image_file.h"
#include "standalone/imageio/replace_file.h"

namespace standalone {

namespace {

// Copies the decoded pixels into the bitmap a band at a time, giving the pages of each
// copied band back to the system at once: the image and its copy are never both resident
// whole, so a 16384 x 16384 texture peaks near its 2 GB rather than twice that. The decoded
// pixels are read no more after their band (they are zero afterwards) and are freed by the
// caller.
void MoveIntoBitmap(ImageData& image, std::size_t count, BMM_Color_64* out) {
  constexpr std::size_t kBand = std::size_t{1} << 20;  // pixels: 8 MB
  const long page = sysconf(_SC_PAGESIZE);
  const auto base = reinterpret_cast<std::uintptr_t>(image.pixels.data());
  std::uintptr_t released = base;
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kBand, count - done);
    std::copy_n(image.pixels.data() + done, n, out + done);
    done += n;
    if (page <= 0 || count < 2 * kBand) continue;  // small images: not worth a system call
    const std::uintptr_t start = (released + page - 1) / page * page;
    const std::uintptr_t end = (base + done * sizeof(BMM_Color_64)) / page * page;
    if (end > start && madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0) released = end;
  }
}

MemoryBitmap* FromImageData(ImageData& image, const std::string& name, std::string* error) {
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() < count) {
    if (error) *error = name + ": image has no pixels";
    return nullptr;
  }
  MemoryBitmap* bitmap = MemoryBitmap::Create(image.width, image.height);
  if (!bitmap) {
    if (error) *error = name + ": not enough memory for a " + std::to_string(image.width) + " x " +
                        std::to_string(image.height) + " image";
    return nullptr;
  }
  MoveIntoBitmap(image, count, bitmap->pixels());
  return bitmap;
}

}  // namespace

MemoryBitmap* LoadTextureImage(const std::string& path, std::string* error) {
  ImageData image;
  std::string message;
  if (!ReadImageFile(path, &image, &message)) {
    if (error) *error = message.empty() ? path + ": cannot be read" : message;
    return nullptr;
  }
  return FromImageData(image, path, error);
}

MemoryBitmap* DecodeTextureImage(const std::uint8_t* data, std::size_t size, const std::string& name,
                                 std::string* error) {
  if (!data || size == 0) {
    if (error) *error = name + ": embedded image is empty";
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string pattern = (dir / "maploom-embedded-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    if (error) *error = name + ": cannot make a temporary file for the embedded image";
    return nullptr;
  }
  const std::string tempPath(buffer.data());
  RegisterTemporary(tempPath);  // an interrupt removes it too
  bool written = true;
  for (std::size_t done = 0; done < size && written;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) written = false;
    else done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  MemoryBitmap* bitmap = nullptr;
  if (!written) {
    if (error) *error = name + ": cannot write the embedded image to a temporary file";
  } else {
    ImageData image;
    std::string message;
    if (ReadImageFile(tempPath, &image, &message)) bitmap = FromImageData(image, name, error);
    else if (error) *error = name + ": embedded image cannot be decoded";
  }
  std::remove(tempPath.c_str());
  UnregisterTemporary(tempPath);
  return bitmap;
}

MemoryBitmap* BitmapFromBytes(const std::uint8_t* texels, int width, int height, int r, int g, int b, int a) {
  if (!texels || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<long long>(width) * height > kMaxImagePixels)
    return nullptr;
  MemoryBitmap* bitmap = MemoryBitmap::Create(width, height);
  if (!bitmap) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  BMM_Color_64* out = bitmap->pixels();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* t = texels + 4 * i;
    out[i] = BMM_Color_64{static_cast<WORD>(t[r] * 257), static_cast<WORD>(t[g] * 257),
                          static_cast<WORD>(t[b] * 257), static_cast<WORD>(t[a] * 257)};
  }
  return bitmap;
}

}  // namespace standalone
