// The utility object's life, the node-in-scene test, the wait cursor and the edge-table
// rebuild.
#include "panel/layout_utility.h"

#include "layout/render_mesh_view.h"

int splineWarningShown = 0;

LayoutUtility::LayoutUtility(UtilityExtension* ext) : extension(ext) {
  // Built before the module handle is known, so this is always the system wait cursor.
  waitCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_WAIT_ID));
  outputInfo.SetWidth(640);
  outputInfo.SetHeight(480);
  outputInfo.SetFlags(MAP_HAS_ALPHA);
}

LayoutUtility::~LayoutUtility() {
  if (outputBitmap) outputBitmap->DeleteThis();
  outputBitmap = nullptr;
  edgeTable.Clear();
}

int IsDescendant(INode* parent, INode* node) {
  // The child count is asked again before every step: the scene may change under us.
  for (int i = 0; i < parent->NumberOfChildren(); ++i) {
    INode* child = parent->GetChildNode(i);
    if (child == node || IsDescendant(child, node)) return 1;
  }
  return 0;
}

int NodeInScene(INode* node) {
  Interface* core = GetCOREInterface();
  if (!core || !node) return 0;
  INode* root = core->GetRootNode();
  return root ? IsDescendant(root, node) : 0;
}

void LayoutUtility::ShowWaitCursor() {
  if (waitCursor) savedCursor = SetCursor(waitCursor);
}

void LayoutUtility::RestoreCursor() {
  if (savedCursor) {
    SetCursor(savedCursor);
    savedCursor = nullptr;
  }
}

void LayoutUtility::RebuildEdgeTable() {
  if (pickedNode && !NodeInScene(pickedNode)) pickedNode = nullptr;
  if (!pickedNode) return;

  TimeValue t = GetCOREInterface()->GetTime();
  ObjectState state = pickedNode->EvalWorldState(t, TRUE);
  if (!state.obj || state.obj->SuperClassID() != GEOMOBJECT_CLASS_ID) {
    assert1(__LINE__, "asciiout");
    return;
  }

  RenderMeshView view;
  BOOL needDelete = FALSE;
  Mesh* mesh = state.obj->GetRenderMesh(t, pickedNode, view, needDelete);
  if (mesh) {
    edgeTable.BuildFromMesh(*mesh, channelSpinner->GetIVal());
    if (needDelete) mesh->DeleteThis();
  }
}
