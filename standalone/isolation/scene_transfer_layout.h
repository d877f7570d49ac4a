// The load result's byte layout shared by its writer (the import child) and its reader: the
// marks and tags both ends agree on. See scene_transfer_write.cpp for the whole layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standalone::scene_transfer {

constexpr std::uint64_t kMagic = 0x31544C5341504D4Cull;  // "LMPASLT1"
constexpr std::uint64_t kEnd = 0x444E45544C534552ull;
constexpr int kMaxDepth = 10000;

enum : std::uint8_t { kNoObject = 0, kGeometric = 1, kPlain = 2 };
enum : std::uint8_t { kBitmapTexture = 0, kOtherTexture = 1 };
enum : std::uint8_t { kStandard = 0, kMulti = 1, kOtherMaterial = 2 };
enum : std::uint8_t { kArrayBytes = 0, kArrayInPlace = 1 };

// Arrays smaller than this are written out even when arrays stay in place.
constexpr std::size_t kInPlaceMinBytes = 1 << 16;

}  // namespace standalone::scene_transfer
