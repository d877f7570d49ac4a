// The plug-in's one utility object: every setting, the panel's controls while the panel is
// open, the picked node, its UV edge table, and the output image with its description.
#pragma once

#include "host/bitmap.h"
#include "host/controls.h"
#include "host/core.h"
#include "layout/render_hooks.h"
#include "layout/texture_source.h"
#include "layout/uv_edge_table.h"

class UtilityExtension;

// What outlives the panel, with the defaults of a fresh module. Colours are r, g, b in 0..1;
// switches are 0 or nonzero.
struct LayoutSettings {
  Color backgroundColor{0, 0, 0};
  Color lineColor{1, 1, 1};
  Color tickColor{1, 0, 0};
  Color openEdgeColor{0, 1, 0};
  int width = 640;
  int height = 480;
  int matId = 1;
  int mapChannel = 1;
  int useMatId = 0;
  int drawAllEdges = 0;
  int markOpenEdges = 1;
  int useTickMarks = 0;
  int textureMapTriangles = 1;
  int overlayWireframe = 0;
  int splineBlending = 0;
};

class LayoutUtility : public UtilityObj {
 public:
  // extension: what the module adds to the plug-in as written (pages, render hooks); null
  // for none. It outlives the utility.
  explicit LayoutUtility(UtilityExtension* extension = nullptr);
  ~LayoutUtility() override;
  LayoutUtility(const LayoutUtility&) = delete;
  LayoutUtility& operator=(const LayoutUtility&) = delete;

  // The host opens and closes the utility panel.
  void BeginEdit(Interface* ip, IUtil* iu) override;
  void EndEdit(Interface* ip, IUtil* iu) override;
  // The object is static and lives until the module unloads: nothing to delete.
  void DeleteThis() override {}

  // The panel.
  void InitPanel(HWND window);
  void DestroyPanel();
  void RedrawIfShown();

  // Picking, the image window and saving.
  void SetPickedNode(INode* node);
  void DisplayImage();
  void ResizeImage();
  void SaveImage();

  // Refills edgeTable from pickedNode for the channel spinner's value.
  void RebuildEdgeTable();
  // Draws the whole layout image (background, bake pass, wireframe, tick marks), through the
  // extension's render hooks when there is one.
  void RenderLayout();
  // The same with these hooks.
  void RenderLayout(RenderHooks& hooks);

  // Long work: show the wait cursor, then put back the one it replaced.
  void ShowWaitCursor();
  void RestoreCursor();

  // The render's texture-source search: fills table (seven slots) and textureSourceCount;
  // answers false when the render must end.
  bool FindTextureSources(INode* node, Mesh* mesh, TextureSource* table);
  // The bake pass into outputBitmap; answers false when the render must end.
  // layoutVertCount is the number of layout map vertices: corners beyond it are not read.
  // hook: what a render hook adds to each face drawn (null: the pass as written).
  bool BakeTextures(Mesh* mesh, const Matrix3& nodeTransform, const TVFace* layoutFaces,
                    const Point3* layoutVerts, const TextureSource* table, int layoutVertCount,
                    const BakeFaceHook* hook = nullptr);

  // Fields, in declaration order; control pointers are valid while the panel is open.
  ISpinnerControl* channelSpinner = nullptr;
  UVEdgeTable edgeTable;
  Interface* hostInterface = nullptr;
  HWND panelWindow = nullptr;
  ICustButton* pickButton = nullptr;
  ISpinnerControl* widthSpinner = nullptr;
  ISpinnerControl* heightSpinner = nullptr;
  ISpinnerControl* matIdSpinner = nullptr;
  IColorSwatch* backgroundSwatch = nullptr;
  IColorSwatch* lineSwatch = nullptr;
  IColorSwatch* tickSwatch = nullptr;
  IColorSwatch* openEdgeSwatch = nullptr;
  LayoutSettings settings;
  BitmapInfo outputInfo;  // 640 x 480, has-alpha flag set
  int textureSourceCount = 0;
  HCURSOR waitCursor = nullptr;  // the system wait cursor
  HCURSOR savedCursor = nullptr;
  INode* pickedNode = nullptr;
  Bitmap* outputBitmap = nullptr;  // owned
  // Pages and render hooks beyond the plug-in as written; null for none.
  UtilityExtension* extension = nullptr;
};

// Whether node is still reachable from the scene root (the root itself is not).
int NodeInScene(INode* node);
// Depth first: whether node lies below parent.
int IsDescendant(INode* parent, INode* node);

// Set once the user has accepted the Spline Blending time warning; never reset while the
// module stays loaded.
extern int splineWarningShown;

// The module's one utility object (built at load, see the plug-in shell).
extern LayoutUtility theLayoutUtility;
