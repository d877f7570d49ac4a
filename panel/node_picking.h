// Picking the node whose layout is drawn: the pick mode the host drives while the user
// clicks in a viewport, and the filter that admits only geometric objects.
#pragma once

#include "host/core.h"

class GeomNodeFilter final : public PickNodeCallback {
 public:
  BOOL Filter(INode* node) override;
};

class NodePickMode final : public PickModeCallback {
 public:
  BOOL RightClick(Interface*, ViewExp*) override { return FALSE; }
  BOOL HitTest(Interface* ip, HWND hwnd, ViewExp* vpt, IPoint2 m, int flags) override;
  BOOL Pick(Interface* ip, ViewExp* vpt) override;
  BOOL PickAnimatable(Interface*) override { return TRUE; }
  BOOL AllowsSubPick(Interface*, int) override { return TRUE; }
  void EnterMode(Interface* ip) override;
  void ExitMode(Interface* ip) override;
  HCURSOR GetDefCursor(Interface*) override { return nullptr; }
  HCURSOR GetHitCursor(Interface*) override { return nullptr; }
  PickNodeCallback* GetFilter() override;
  BOOL AllowMultiSelect() override { return FALSE; }
};

extern GeomNodeFilter theGeomNodeFilter;
extern NodePickMode theNodePickMode;
