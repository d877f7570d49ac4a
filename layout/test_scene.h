// Fixtures for the layout renderer's tests and benchmarks: a scene with mesh nodes, a
// LayoutUtility wired to a headless panel whose controls the render reads, mesh builders,
// and text pictures of the output image for exact comparison.
#pragma once

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/controls.h"
#include "panel/layout_utility.h"
#include "panel/panel_controls.h"
#include "plugin/resources.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/memory_bitmap.h"
#include "standalone/runtime/scene.h"
#include "standalone/runtime/window.h"

namespace layout_test {

using standalone::GeomObject;
using standalone::MemoryBitmap;
using standalone::SceneNode;

using Tri = std::array<DWORD, 3>;

// Panel controls, by the short names the tests use (the numbers are panel/panel_controls.h's).
constexpr int kUseMatId = kUseMatIdBox, kDrawAllEdges = kDrawAllEdgesBox, kMarkOpenEdges = kMarkOpenEdgesBox,
              kUseTickMarks = kUseTickMarksBox, kTextureMapTriangles = kTextureMapTrianglesBox,
              kOverlayWireframe = kOverlayWireframeBox, kSplineBlending = kSplineBlendingBox;

inline const DialogControl kPanelControls[] = {
    {ControlKind::CustEdit, kWidthEdit, nullptr, 0, 0, 1, 1},
    {ControlKind::SpinnerControl, kWidthSpinner, nullptr, 0, 0, 1, 1},
    {ControlKind::CustEdit, kHeightEdit, nullptr, 0, 0, 1, 1},
    {ControlKind::SpinnerControl, kHeightSpinner, nullptr, 0, 0, 1, 1},
    {ControlKind::CustEdit, kMatIdEdit, nullptr, 0, 0, 1, 1},
    {ControlKind::SpinnerControl, kMatIdSpinner, nullptr, 0, 0, 1, 1},
    {ControlKind::CustEdit, kChannelEdit, nullptr, 0, 0, 1, 1},
    {ControlKind::SpinnerControl, kChannelSpinner, nullptr, 0, 0, 1, 1},
    {ControlKind::ColorSwatch, kBackgroundSwatch, nullptr, 0, 0, 1, 1},
    {ControlKind::ColorSwatch, kLineSwatch, nullptr, 0, 0, 1, 1},
    {ControlKind::ColorSwatch, kTickSwatch, nullptr, 0, 0, 1, 1},
    {ControlKind::ColorSwatch, kOpenEdgeSwatch, nullptr, 0, 0, 1, 1},
    {ControlKind::CheckBox, kUseMatId, "Use Mat ID", 0, 0, 1, 1},
    {ControlKind::CheckBox, kDrawAllEdges, "Draw all edges", 0, 0, 1, 1},
    {ControlKind::CheckBox, kMarkOpenEdges, "Mark open edges", 0, 0, 1, 1},
    {ControlKind::CheckBox, kUseTickMarks, "Use Tick Marks", 0, 0, 1, 1},
    {ControlKind::CheckBox, kTextureMapTriangles, "Texture Map Triangles", 0, 0, 1, 1},
    {ControlKind::CheckBox, kOverlayWireframe, "Overlay Wireframe", 0, 0, 1, 1},
    {ControlKind::CheckBox, kSplineBlending, "Spline Blending", 0, 0, 1, 1},
};
inline const DialogTemplate kPanelTemplate{IDD_PANEL, 109, 464, "MS Sans Serif", 8, kPanelControls,
                                           static_cast<int>(std::size(kPanelControls))};

// Drawing colours of the default swatches, as the render writes them.
constexpr BMM_Color_64 kBackground{0, 0, 0, 0};
constexpr BMM_Color_64 kLine{0xFF00, 0xFF00, 0xFF00, 0xFFFF};
constexpr BMM_Color_64 kTick{0xFF00, 0, 0, 0xFFFF};
constexpr BMM_Color_64 kOpenEdge{0, 0xFF00, 0, 0xFFFF};

// A mesh of the given vertices and faces (all sides visible, material ID 0).
inline Mesh MakeMesh(const std::vector<Point3>& verts, const std::vector<Tri>& faces) {
  Mesh mesh;
  mesh.setNumVerts(static_cast<int>(verts.size()));
  for (std::size_t i = 0; i < verts.size(); ++i) mesh.setVert(static_cast<int>(i), verts[i]);
  mesh.setNumFaces(static_cast<int>(faces.size()));
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (int k = 0; k < 3; ++k) mesh.faces()[f].v[k] = faces[f][static_cast<std::size_t>(k)];
  return mesh;
}

// Gives the mesh map channel ch with these map vertices and one map face per face.
inline void SetChannel(Mesh& mesh, int ch, const std::vector<Point3>& verts,
                       const std::vector<Tri>& faces) {
  mesh.setMapSupport(ch, true);
  mesh.setNumMapVerts(ch, static_cast<int>(verts.size()));
  for (std::size_t i = 0; i < verts.size(); ++i) mesh.mapVerts(ch)[i] = verts[i];
  for (std::size_t f = 0; f < faces.size() && mesh.mapFaces(ch); ++f)
    for (int k = 0; k < 3; ++k) mesh.mapFaces(ch)[f].t[k] = faces[f][static_cast<std::size_t>(k)];
}

// A solid texture image of w x h pixels, or one colour per pixel (row 0 first).
inline MemoryBitmap* MakeImage(int w, int h, const std::vector<BMM_Color_64>& pixels) {
  MemoryBitmap* image = MemoryBitmap::Create(w, h);
  for (int i = 0; i < w * h; ++i)
    image->pixels()[i] = pixels.size() == 1 ? pixels[0] : pixels[static_cast<std::size_t>(i)];
  return image;
}

inline std::shared_ptr<standalone::BitmapTexture> MakeTexture(int channel, MemoryBitmap* image,
                                                              int uvwSource = 0) {
  auto texture = std::make_shared<standalone::BitmapTexture>();
  texture->SetMapChannel(channel);
  texture->SetUVWSource(uvwSource);
  texture->SetBitmap(image);
  return texture;
}

inline std::shared_ptr<standalone::StdMaterial> MakeStd(std::shared_ptr<standalone::Texture> t) {
  auto material = std::make_shared<standalone::StdMaterial>();
  material->diffuse = std::move(t);
  return material;
}

// A scene, a panel with every control the render reads, and a utility wired to both, as the
// panel would wire it. The output image is width x height.
class LayoutScene {
 public:
  LayoutScene(int width, int height) {
    standalone::ResetHostState();
    standalone::SetCore(&core);
    panel = standalone::CreateDialogFromTemplate(kPanelTemplate, nullptr, 0);
    u.panelWindow = panel;
    u.hostInterface = &core;
    u.widthSpinner = SetupIntSpinner(panel, kWidthSpinner, kWidthEdit, 1, 10000, width);
    u.heightSpinner = SetupIntSpinner(panel, kHeightSpinner, kHeightEdit, 1, 10000, height);
    u.matIdSpinner = SetupIntSpinner(panel, kMatIdSpinner, kMatIdEdit, 0, 65535, 1);
    u.channelSpinner = SetupIntSpinner(panel, kChannelSpinner, kChannelEdit, 0, 99, 1);
    u.backgroundSwatch = GetIColorSwatch(GetDlgItem(panel, kBackgroundSwatch), 0x000000, "Background Color");
    u.lineSwatch = GetIColorSwatch(GetDlgItem(panel, kLineSwatch), 0xFFFFFF, "Line Color");
    u.tickSwatch = GetIColorSwatch(GetDlgItem(panel, kTickSwatch), 0x0000FF, "Tick Color");
    u.openEdgeSwatch = GetIColorSwatch(GetDlgItem(panel, kOpenEdgeSwatch), 0x00FF00, "Open Edge Color");
    Check(kMarkOpenEdges, true);
    u.outputInfo.SetWidth(static_cast<WORD>(width));
    u.outputInfo.SetHeight(static_cast<WORD>(height));
    u.settings.textureMapTriangles = 0;
  }
  ~LayoutScene() {
    ReleaseISpinner(u.widthSpinner);
    ReleaseISpinner(u.heightSpinner);
    ReleaseISpinner(u.matIdSpinner);
    ReleaseISpinner(u.channelSpinner);
    ReleaseIColorSwatch(u.backgroundSwatch);
    ReleaseIColorSwatch(u.lineSwatch);
    ReleaseIColorSwatch(u.tickSwatch);
    ReleaseIColorSwatch(u.openEdgeSwatch);
    standalone::DestroyDialog(panel);
    standalone::SetCore(nullptr);
  }
  LayoutScene(const LayoutScene&) = delete;
  LayoutScene& operator=(const LayoutScene&) = delete;

  // A mesh node under the root whose render mesh is a fresh copy the caller must delete.
  SceneNode* AddNode(Mesh mesh, const std::string& name = "object") {
    SceneNode* node = standalone::AddMeshNode(core.root(), name, std::move(mesh));
    Geom(node)->SetRenderMeshMode(GeomObject::RenderMeshMode::Copy);
    return node;
  }
  static GeomObject* Geom(SceneNode* node) { return static_cast<GeomObject*>(node->object()); }

  void Check(int box, bool on) { CheckDlgButton(panel, box, on ? BST_CHECKED : BST_UNCHECKED); }
  void SetMatId(int m) { u.matIdSpinner->SetValue(m, FALSE); }
  void SetChannel(int ch) { u.channelSpinner->SetValue(ch, FALSE); }

  // What a pick does before it shows the image: rebuild the edge table, render.
  void Pick(SceneNode* node) {
    u.pickedNode = node;
    u.RebuildEdgeTable();
    u.RenderLayout();
  }
  // The output image, shown in its window (so that refreshes are counted).
  MemoryBitmap* Shown() {
    if (!u.outputBitmap) u.outputBitmap = MemoryBitmap::Create(u.outputInfo.Width(), u.outputInfo.Height());
    if (!u.outputBitmap->GetWindow()) u.outputBitmap->Display(nullptr, 5, 0, 1, nullptr, nullptr);
    return Image();
  }
  MemoryBitmap* Image() { return static_cast<MemoryBitmap*>(u.outputBitmap); }

  standalone::Core core;
  LayoutUtility u;
  HWND panel = nullptr;
};

// The image as text, one string per row: each pixel by its legend letter, '?' when unknown.
using Legend = std::vector<std::pair<BMM_Color_64, char>>;
inline const Legend kDefaultLegend{{kBackground, '.'}, {kLine, 'W'}, {kTick, 'R'}, {kOpenEdge, 'G'}};

inline std::vector<std::string> Picture(MemoryBitmap* image, const Legend& legend = kDefaultLegend) {
  std::vector<std::string> rows;
  for (int y = 0; y < image->Height(); ++y) {
    std::string row;
    for (int x = 0; x < image->Width(); ++x) {
      char c = '?';
      for (const auto& [colour, letter] : legend)
        if (image->At(x, y) == colour) c = letter;
      row += c;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace layout_test

inline std::ostream& operator<<(std::ostream& os, const BMM_Color_64& c) {
  return os << "{" << std::hex << c.r << ", " << c.g << ", " << c.b << ", " << c.a << std::dec << "}";
}
