// The pick mode and its filter, and what a pick does: size the image from the spinners,
// rebuild the edge table, render and show.
#include "panel/node_picking.h"

#include "panel/layout_utility.h"

BOOL GeomNodeFilter::Filter(INode* node) {
  // The filter runs only while the panel is open, when hostInterface is set.
  TimeValue t = theLayoutUtility.hostInterface->GetTime();
  ObjectState state = node->EvalWorldState(t, TRUE);
  // The second test is whether the object renders: the edge-table rebuild and the render
  // ask every accepted node for its render mesh.
  BOOL accept = state.obj && state.obj->SuperClassID() == GEOMOBJECT_CLASS_ID && state.obj->IsRenderable();
  return accept ? TRUE : FALSE;
}

BOOL NodePickMode::HitTest(Interface* ip, HWND hwnd, ViewExp*, IPoint2 m, int) {
  return ip->PickNode(hwnd, m, &theGeomNodeFilter) ? TRUE : FALSE;
}

BOOL NodePickMode::Pick(Interface*, ViewExp* vpt) {
  INode* node = vpt->GetClosestHit();
  if (!node) return FALSE;
  theLayoutUtility.SetPickedNode(node);
  return TRUE;
}

void NodePickMode::EnterMode(Interface*) {
  if (theLayoutUtility.pickButton) theLayoutUtility.pickButton->SetCheck(TRUE);
}

void NodePickMode::ExitMode(Interface*) {
  if (theLayoutUtility.pickButton) theLayoutUtility.pickButton->SetCheck(FALSE);
}

PickNodeCallback* NodePickMode::GetFilter() { return &theGeomNodeFilter; }

void LayoutUtility::SetPickedNode(INode* node) {
  pickedNode = node;
  // The description holds 16-bit sizes: larger spinner values wrap modulo 65536.
  outputInfo.SetWidth(static_cast<WORD>(widthSpinner->GetIVal()));
  outputInfo.SetHeight(static_cast<WORD>(heightSpinner->GetIVal()));
  outputInfo.SetType(BMM_TRUE_64);
  outputInfo.SetFlags(MAP_HAS_ALPHA);
  // An image left from a node that has since gone keeps the size it was made with; the
  // pick draws at the spinners' size, so such an image is dropped first.
  if (outputBitmap &&
      (outputBitmap->Width() != outputInfo.Width() || outputBitmap->Height() != outputInfo.Height())) {
    outputBitmap->UnDisplay();
    outputBitmap->DeleteThis();
    outputBitmap = nullptr;
  }
  pickButton->SetText(node->GetName());
  RebuildEdgeTable();
  RenderLayout();
  if (outputBitmap) DisplayImage();
}
