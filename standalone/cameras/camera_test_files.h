// Helpers for the camera tests: a scratch folder per test, text and image files written into
// it, and COLMAP binary files built from a few records.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"

namespace standalone::testing {

class CameraFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              ("maploom-cameras-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path p = folder_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  // A w × h image whose pixel (x, y) is (x·1000 + seed, y·1000, 7·257, alpha); the format by
  // extension (.png keeps 16 bits, .tga stores 8).
  std::string WriteImage(const std::string& name, int w, int h, WORD seed = 0, WORD alpha = 0xFFFF) const {
    const std::filesystem::path p = folder_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::vector<BMM_Color_64> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels.push_back({static_cast<WORD>(x * 1000 + seed), static_cast<WORD>(y * 1000), 7 * 257, alpha});
    std::string error;
    EXPECT_TRUE(WriteImageFile(p.string(), FormatFromExtension(p.string()), pixels.data(), w, h, WriteOptions{}, &error))
        << error;
    return p.string();
  }

  std::filesystem::path folder_;
};

// Little-endian records, as COLMAP's binary files hold them.
class Bytes {
 public:
  template <typename T>
  Bytes& Put(T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    data_.append(b, sizeof v);
    return *this;
  }
  Bytes& Name(const std::string& s) {
    data_ += s;
    data_ += '\0';
    return *this;
  }
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

}  // namespace standalone::testing
