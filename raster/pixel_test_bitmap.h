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
