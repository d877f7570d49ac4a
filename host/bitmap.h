// The host's bitmap services: 64-bit RGBA pixels, image descriptions, bitmaps with pixel
// access, the image window and file output, and the bitmap manager that creates them.
//
// Row 0 is the top row. Pixel requests outside an image are refused: a read copies only
// the pixels that lie inside (nothing when the start lies outside) and leaves the rest of
// the buffer unchanged; a write stores only the pixels that lie inside.
#pragma once

#include <string>

#include "host/win.h"

struct BMM_Color_64 {
  WORD r = 0;
  WORD g = 0;
  WORD b = 0;
  WORD a = 0;
  bool operator==(const BMM_Color_64&) const = default;
};

constexpr int BMM_TRUE_64 = 7;      // pixel type: 64-bit RGBA, 16 bits per channel
constexpr DWORD MAP_HAS_ALPHA = 2;  // flag: the image has alpha
constexpr int BMM_SINGLEFRAME = -2000000;

// An image description owned by whoever made it: size, pixel type, flags, and the output
// file and format chosen in the file dialog.
class BitmapInfo {
 public:
  WORD Width() const { return width_; }
  WORD Height() const { return height_; }
  void SetWidth(WORD w) { width_ = w; }
  void SetHeight(WORD h) { height_ = h; }
  int Type() const { return type_; }
  void SetType(int t) { type_ = t; }
  DWORD Flags() const { return flags_; }
  void SetFlags(DWORD f) { flags_ |= f; }
  void ResetFlags(DWORD f) { flags_ &= ~f; }
  const char* Name() const { return name_.c_str(); }
  void SetName(const char* n) { name_ = n ? n : ""; }
  // Output format, a lower-case file extension such as "png" or "tif".
  const char* Device() const { return device_.c_str(); }
  void SetDevice(const char* d) { device_ = d ? d : ""; }

 private:
  WORD width_ = 640;
  WORD height_ = 480;
  int type_ = BMM_TRUE_64;
  DWORD flags_ = MAP_HAS_ALPHA;
  std::string name_;
  std::string device_;
};

class CropCallback;
struct RECT {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class Bitmap {
 public:
  // Size of the pixel storage (0 x 0 for a bitmap without storage), as 16-bit numbers.
  virtual int Width() = 0;
  virtual int Height() = 0;

  // Answers the number of pixels copied or stored.
  virtual int GetPixels(int x, int y, int count, BMM_Color_64* buffer) = 0;
  virtual int PutPixels(int x, int y, int count, const BMM_Color_64* pixels) = 0;
  virtual int Fill(int r, int g, int b, int a) = 0;

  // The pixel storage itself, for hosts that keep a bitmap's pixels in memory: Width() ×
  // Height() pixels row after row, row 0 (the top) first, no gaps. Null when the host offers
  // no such access; the plug-in then reads and writes through GetPixels and PutPixels. A
  // write through the pointer is a PutPixels of that pixel and nothing more.
  virtual BMM_Color_64* GetStorage() { return nullptr; }
  // The storage of a bitmap the host keeps in 8 bits per channel: r, g, b, a bytes per pixel
  // in the same order, value v standing for the 16-bit v × 257 that GetPixels hands out.
  // Read-only, and unchanged while the bitmap lives; null when the host keeps no such storage.
  virtual const unsigned char* GetStorage8() { return nullptr; }

  // Image window.
  virtual int Display(const char* title, int position, BOOL autonomous, BOOL apply, CropCallback* crop,
                      Bitmap* cloneMyMap) = 0;
  virtual HWND GetWindow() = 0;  // null while not shown or after the user closed it
  virtual void RefreshWindow(RECT* rect = nullptr) = 0;
  virtual int UnDisplay() = 0;

  // File output to the file and format recorded in the description.
  virtual int OpenOutput(BitmapInfo* info) = 0;
  virtual int Write(BitmapInfo* info, int frame) = 0;
  virtual int Close(BitmapInfo* info, int flag) = 0;

  // Releases the bitmap.
  virtual void DeleteThis() = 0;

 protected:
  virtual ~Bitmap() = default;
};

class BitmapManager {
 public:
  // A new bitmap of the description's size and type, or null when its storage cannot be had.
  virtual Bitmap* Create(BitmapInfo* info) = 0;
  // Runs the output-file dialog; records the choice in info and answers nonzero, or 0 when
  // the user cancelled.
  virtual BOOL SelectFileOutput(BitmapInfo* info, HWND owner, const char* title, int flag) = 0;

 protected:
  virtual ~BitmapManager() = default;
};

extern BitmapManager* TheManager;
