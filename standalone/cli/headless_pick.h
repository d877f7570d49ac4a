// The pick of a command-line render, drawn as cheaply as the saved image allows. Pick Object
// makes the plug-in draw the layout for its image window, and Save Image draws it again
// from scratch before writing; headless, nobody sees the first picture. So for the pick the
// panel is set to draw next to nothing — Texture Map Triangles unticked (no texture search,
// no bake, no spline, no projection, none of the Extras' bake passes), and the wireframe,
// ticks and face fill filtered to a material ID no face has — and afterwards the image
// window is closed, as its user would close it, so that putting every control back draws
// nothing, and every control is put back as it was. The studio shows the pick's picture
// and does not use this.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/win.h"

namespace standalone {

class HeadlessPick {
 public:
  // Before Pick Object is clicked: the panel set to draw next to nothing. Controls the
  // panel lacks are left alone (the pick then draws what they would have it draw).
  void Before(HWND panel);
  // After the pick, before Save Image: the image window closed (closeImageWindow, the front
  // end's, as its user would) and every control the panel had before Before() put back.
  // False with *error when a control could not be.
  bool After(HWND panel, const std::function<void()>& closeImageWindow, std::string* error);

 private:
  struct ControlState {
    int id;
    bool checked, enabled;
    int value;
    std::string text;
    bool operator==(const ControlState&) const = default;
  };
  static std::vector<ControlState> Snapshot(HWND panel);

  std::vector<ControlState> before_;
  bool textureUnticked_ = false, useMatIdTicked_ = false, matIdChanged_ = false;
  int matIdBefore_ = 0;
};

}  // namespace standalone
