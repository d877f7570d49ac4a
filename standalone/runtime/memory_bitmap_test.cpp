// The standalone bitmap: the read and write refusal rules the plug-in relies on, creation
// that fails softly, and the image-window model.
#include "standalone/runtime/memory_bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace standalone {
namespace {

constexpr BMM_Color_64 kMarker{1, 2, 3, 4};
constexpr BMM_Color_64 kInk{0xFFFF, 0x8000, 0x0001, 0xFFFF};

struct BitmapDeleter {
  void operator()(MemoryBitmap* b) const { b->DeleteThis(); }
};
using BitmapPtr = std::unique_ptr<MemoryBitmap, BitmapDeleter>;

BitmapPtr MakeBitmap(int w, int h) { return BitmapPtr(MemoryBitmap::Create(w, h)); }

TEST(MemoryBitmap, NewBitmapIsTransparentBlackOfItsSize) {
  BitmapPtr b = MakeBitmap(5, 3);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Width(), 5);
  EXPECT_EQ(b->Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b->At(x, y), BMM_Color_64{});
}

TEST(MemoryBitmap, ReadsOutsideTheImageLeaveTheBufferUnchanged) {
  BitmapPtr b = MakeBitmap(4, 4);
  b->Fill(9, 9, 9, 9);
  struct Case {
    int x, y, count, copied;
  };
  // A start outside the image reads nothing; a run past the right edge reads what is inside.
  const Case cases[] = {{-1, 0, 1, 0}, {4, 0, 1, 0}, {0, -1, 1, 0}, {0, 4, 1, 0},
                        {0, 0, 0, 0},  {3, 3, 1, 1}, {2, 1, 4, 2}, {0, 0, 4, 4}};
  for (const Case& c : cases) {
    BMM_Color_64 buffer[4] = {kMarker, kMarker, kMarker, kMarker};
    EXPECT_EQ(b->GetPixels(c.x, c.y, c.count, buffer), c.copied) << c.x << "," << c.y << " x" << c.count;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(buffer[i], (i < c.copied ? BMM_Color_64{9, 9, 9, 9} : kMarker)) << c.x << "," << c.y << " [" << i << "]";
  }
}

TEST(MemoryBitmap, WritesStoreOnlyThePixelsInside) {
  BitmapPtr b = MakeBitmap(3, 2);
  const BMM_Color_64 run[4] = {kInk, kInk, kInk, kInk};
  EXPECT_EQ(b->PutPixels(-1, 0, 2, run), 1);  // (-1, 0) ignored, (0, 0) stored
  EXPECT_EQ(b->PutPixels(2, 1, 4, run), 1);   // only (2, 1) lies inside
  EXPECT_EQ(b->PutPixels(0, 2, 1, run), 0);
  EXPECT_EQ(b->PutPixels(3, 0, 1, run), 0);
  EXPECT_EQ(b->PutPixels(0, -1, 1, run), 0);
  // A run starting at the most negative column: the pixels to skip cannot be counted in int.
  EXPECT_EQ(b->PutPixels(INT_MIN, 1, 4, run), 0);
  EXPECT_EQ(b->At(0, 0), kInk);
  EXPECT_EQ(b->At(2, 1), kInk);
  EXPECT_EQ(b->At(1, 0), BMM_Color_64{});
  EXPECT_EQ(b->At(0, 1), BMM_Color_64{});
  EXPECT_EQ(b->At(1, 1), BMM_Color_64{});
  EXPECT_EQ(b->At(2, 0), BMM_Color_64{});
}

TEST(MemoryBitmap, FillStoresTheLow16BitsOfEachChannel) {
  BitmapPtr b = MakeBitmap(2, 2);
  b->Fill(0x1FF00, 0x8000, 0, 0);
  EXPECT_EQ(b->At(1, 1), (BMM_Color_64{0xFF00, 0x8000, 0, 0}));
}

// A fill with transparent black gives transparent black everywhere, whatever wrote to the
// image before it and by whichever way (a fresh image's fill has nothing left to do, but
// only until a pixel may have been written).
TEST(MemoryBitmap, FillWithZeroClearsWhateverWasWritten) {
  const BMM_Color_64 run[2] = {kInk, kInk};
  struct Case {
    const char* name;
    void (*write)(MemoryBitmap&, const BMM_Color_64* run);
  };
  const Case cases[] = {
      {"nothing", [](MemoryBitmap&, const BMM_Color_64*) {}},
      {"one pixel", [](MemoryBitmap& b, const BMM_Color_64* r) { b.PutPixels(2, 1, 1, r); }},
      {"a run", [](MemoryBitmap& b, const BMM_Color_64* r) { b.PutPixels(0, 2, 2, r); }},
      {"through the storage", [](MemoryBitmap& b, const BMM_Color_64*) { b.GetStorage()[5] = kInk; }},
      {"storage asked for before a zero fill, written after it",
       [](MemoryBitmap& b, const BMM_Color_64*) {
         BMM_Color_64* storage = b.GetStorage();
         b.Fill(0, 0, 0, 0);
         storage[7] = kInk;
       }},
      {"through the host's access", [](MemoryBitmap& b, const BMM_Color_64*) { b.pixels()[3] = kInk; }},
      {"a fill", [](MemoryBitmap& b, const BMM_Color_64*) { b.Fill(1, 2, 3, 4); }},
      {"a zero fill, then a pixel",
       [](MemoryBitmap& b, const BMM_Color_64* r) {
         b.Fill(0, 0, 0, 0);
         b.PutPixels(1, 1, 1, r);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapPtr b = MakeBitmap(4, 3);
    c.write(*b, run);
    b->Fill(0x10000, 0, 0, 0);  // the low 16 bits: transparent black
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(b->At(x, y), BMM_Color_64{}) << x << "," << y;
  }
}

// A large image is filled on several threads: every pixel, the first and the last of each
// thread's part included, whatever the thread count (2049 x 1031 splits unevenly).
TEST(MemoryBitmap, LargeFillReachesEveryPixelOnAnyThreadCount) {
  BitmapPtr b = MakeBitmap(2049, 1031);
  const char* old = std::getenv("MAPLOOM_THREADS");
  const std::string saved = old ? old : "";
  for (int threads : {1, 2, 3, 7, 64}) {
    setenv("MAPLOOM_THREADS", std::to_string(threads).c_str(), 1);
    const WORD v = static_cast<WORD>(threads);
    b->Fill(v, v + 1, v + 2, v + 3);
    const BMM_Color_64 expected{v, static_cast<WORD>(v + 1), static_cast<WORD>(v + 2), static_cast<WORD>(v + 3)};
    const BMM_Color_64* p = b->pixels();
    const std::size_t count = std::size_t{2049} * 1031;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < count; ++i) wrong += !(p[i] == expected);
    EXPECT_EQ(wrong, 0u) << threads << " threads";
  }
  if (old) setenv("MAPLOOM_THREADS", saved.c_str(), 1);
  else unsetenv("MAPLOOM_THREADS");
}

TEST(MemoryBitmap, StorageThatCannotBeHadGivesNull) {
  // 65535 x 65535 x 8 bytes is 32 GiB: more than any machine here will hand out.
  BitmapInfo info;
  info.SetWidth(65535);
  info.SetHeight(65535);
  EXPECT_EQ(Bitmaps().Create(&info), nullptr);
  EXPECT_EQ(TheManager->Create(&info), nullptr);
}

// Without storage a bitmap reports 0 x 0, whichever size was 0, and holds nothing to read
// or write.
TEST(MemoryBitmap, ZeroSizedBitmapHasNoStorage) {
  struct Size {
    WORD width, height;
  };
  for (const Size& size : {Size{0, 0}, Size{0, 480}, Size{640, 0}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    BitmapInfo info;
    info.SetWidth(size.width);
    info.SetHeight(size.height);
    Bitmap* b = TheManager->Create(&info);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Width(), 0);
    EXPECT_EQ(b->Height(), 0);
    BMM_Color_64 px = kMarker;
    EXPECT_EQ(b->GetPixels(0, 0, 1, &px), 0);
    EXPECT_EQ(px, kMarker);
    EXPECT_EQ(b->PutPixels(0, 0, 1, &px), 0);
    b->Fill(1, 1, 1, 1);
    b->DeleteThis();
  }
}

TEST(MemoryBitmap, ManagerCanBeToldToFail) {
  BitmapInfo info;
  Bitmaps().FailNextCreations(1);
  EXPECT_EQ(TheManager->Create(&info), nullptr);
  Bitmap* b = TheManager->Create(&info);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 640);
  EXPECT_EQ(b->Height(), 480);
  b->DeleteThis();
}

TEST(MemoryBitmap, ImageWindowShowsClosesAndRefreshes) {
  BitmapPtr b = MakeBitmap(2, 2);
  EXPECT_EQ(b->GetWindow(), nullptr);
  b->RefreshWindow();
  EXPECT_EQ(b->refreshCount(), 0);  // nothing to refresh while hidden

  b->Display(nullptr, 5, 0, 1, nullptr, nullptr);
  ASSERT_NE(b->GetWindow(), nullptr);
  b->RefreshWindow();
  EXPECT_EQ(b->refreshCount(), 1);

  b->CloseWindowByUser();  // the bitmap stays valid
  EXPECT_EQ(b->GetWindow(), nullptr);
  b->Display(nullptr, 5, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(b->WindowShown());
  b->UnDisplay();
  EXPECT_FALSE(b->WindowShown());
  EXPECT_EQ(b->displayCount(), 2);
}

}  // namespace
}  // namespace standalone
