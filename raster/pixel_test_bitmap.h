// For rasteriser tests: a bitmap that only has pixels. Tests derive from it to record or
// count what a rasteriser writes; the image-window and file-output operations do nothing.
#pragma once

#include "host/bitmap.h"

class PixelTestBitmap : public Bitmap {
 public:
  int Fill(int, int, int, int) override { return 1; }
  int Display(const char*, int, BOOL, BOOL, CropCallback*, Bitmap*) override { return 0; }
  HWND GetWindow() override { return nullptr; }
  void RefreshWindow(RECT*) override {}
  int UnDisplay() override { return 0; }
  int OpenOutput(BitmapInfo*) override { return 0; }
  int Write(BitmapInfo*, int) override { return 0; }
  int Close(BitmapInfo*, int) override { return 0; }
  void DeleteThis() override {}
};

// A bitmap that hides the storage of another: every pixel goes through GetPixels and
// PutPixels, so a rasteriser takes its path for hosts without storage access.
class CallsOnlyBitmap final : public PixelTestBitmap {
 public:
  explicit CallsOnlyBitmap(Bitmap* inner) : inner_(inner) {}
  int Width() override { return inner_->Width(); }
  int Height() override { return inner_->Height(); }
  int GetPixels(int x, int y, int count, BMM_Color_64* buffer) override {
    return inner_->GetPixels(x, y, count, buffer);
  }
  int PutPixels(int x, int y, int count, const BMM_Color_64* pixels) override {
    return inner_->PutPixels(x, y, count, pixels);
  }

 private:
  Bitmap* inner_;
};
