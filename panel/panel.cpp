// Opening and closing the utility panel: the rollup page, filling its controls from the
// settings, reading them back, and the redraw that setting changes ask for.
#include "host/controls.h"
#include "panel/layout_utility.h"
#include "panel/panel_controls.h"
#include "panel/panel_proc.h"
#include "panel/utility_extension.h"
#include "plugin/module_state.h"
#include "plugin/resources.h"

void LayoutUtility::BeginEdit(Interface* ip, IUtil*) {
  hostInterface = ip;
  // The dialog is created inside this call: InitPanel runs before panelWindow is set.
  panelWindow = ip->AddRollupPage(hInstance, IDD_PANEL, PanelProc, LoadResourceString(IDS_CLASS_NAME), 0, 0,
                                  ROLLUP_CAT_STANDARD);
  if (extension) extension->OpenPages(ip);
}

void LayoutUtility::EndEdit(Interface* ip, IUtil*) {
  Interface* core = ip ? ip : hostInterface;
  // The pick mode's exit releases the Pick Object button, so it must run while the button's
  // interface still exists, before the page goes.
  if (core) core->ClearPickMode();
  hostInterface = nullptr;
  if (core && panelWindow) core->DeleteRollupPage(panelWindow);
  panelWindow = nullptr;
  if (extension) extension->ClosePages(core);
}

void LayoutUtility::InitPanel(HWND window) {
  pickButton = GetICustButton(GetDlgItem(window, kPickObjectButton));
  pickButton->SetType(CBT_CHECK);
  pickButton->SetHighlightColor(GetColorManager()->GetColor(COLOR_HIGHLIGHT_ID));

  widthSpinner = SetupIntSpinner(window, kWidthSpinner, kWidthEdit, 0, 99999999, 640);
  heightSpinner = SetupIntSpinner(window, kHeightSpinner, kHeightEdit, 0, 99999999, 480);
  matIdSpinner = SetupIntSpinner(window, kMatIdSpinner, kMatIdEdit, 0, 10000, 0);
  channelSpinner = SetupIntSpinner(window, kChannelSpinner, kChannelEdit, 0, 99, 1);

  backgroundSwatch = GetIColorSwatch(GetDlgItem(window, kBackgroundSwatch), 0xFFFFFF, "Background Color");
  lineSwatch = GetIColorSwatch(GetDlgItem(window, kLineSwatch), 0x000000, "Line Color");
  tickSwatch = GetIColorSwatch(GetDlgItem(window, kTickSwatch), 0x000080, "Tick Color");
  openEdgeSwatch = GetIColorSwatch(GetDlgItem(window, kOpenEdgeSwatch), 0x00C800, "Open Edge Color");

  // The stored values, without notifications: filling the panel must not redraw.
  backgroundSwatch->SetColor(PackColor(settings.backgroundColor), FALSE);
  lineSwatch->SetColor(PackColor(settings.lineColor), FALSE);
  tickSwatch->SetColor(PackColor(settings.tickColor), FALSE);
  openEdgeSwatch->SetColor(PackColor(settings.openEdgeColor), FALSE);
  widthSpinner->SetValue(settings.width, FALSE);
  heightSpinner->SetValue(settings.height, FALSE);
  matIdSpinner->SetValue(settings.matId, FALSE);
  channelSpinner->SetValue(settings.mapChannel, FALSE);

  CheckDlgButton(window, kUseMatIdBox, CheckState(settings.useMatId));
  CheckDlgButton(window, kDrawAllEdgesBox, CheckState(settings.drawAllEdges));
  CheckDlgButton(window, kMarkOpenEdgesBox, CheckState(settings.markOpenEdges));
  CheckDlgButton(window, kUseTickMarksBox, CheckState(settings.useTickMarks));
  CheckDlgButton(window, kOverlayWireframeBox, CheckState(settings.overlayWireframe));

  // Texture map triangles are drawn per material ID, so Use Mat ID is forced on with them,
  // and the two options of the texture pass only mean something while it runs.
  if (settings.textureMapTriangles) {
    CheckDlgButton(window, kTextureMapTrianglesBox, BST_CHECKED);
    CheckDlgButton(window, kUseMatIdBox, BST_CHECKED);
    EnableWindow(GetDlgItem(window, kUseMatIdBox), FALSE);
    EnableWindow(GetDlgItem(window, kOverlayWireframeBox), TRUE);
    EnableWindow(GetDlgItem(window, kSplineBlendingBox), TRUE);
    CheckDlgButton(window, kSplineBlendingBox, CheckState(settings.splineBlending));
  } else {
    CheckDlgButton(window, kUseMatIdBox, CheckState(settings.useMatId));
    EnableWindow(GetDlgItem(window, kUseMatIdBox), TRUE);
    EnableWindow(GetDlgItem(window, kOverlayWireframeBox), FALSE);
    EnableWindow(GetDlgItem(window, kSplineBlendingBox), FALSE);
  }

  if (pickedNode && !NodeInScene(pickedNode)) pickedNode = nullptr;
  if (pickedNode) pickButton->SetText(pickedNode->GetName());
}

void LayoutUtility::DestroyPanel() {
  if (backgroundSwatch) settings.backgroundColor = Color(backgroundSwatch->GetColor());
  if (lineSwatch) settings.lineColor = Color(lineSwatch->GetColor());
  if (tickSwatch) settings.tickColor = Color(tickSwatch->GetColor());
  if (openEdgeSwatch) settings.openEdgeColor = Color(openEdgeSwatch->GetColor());
  if (widthSpinner) settings.width = widthSpinner->GetIVal();
  if (heightSpinner) settings.height = heightSpinner->GetIVal();
  if (matIdSpinner) settings.matId = matIdSpinner->GetIVal();
  if (channelSpinner) settings.mapChannel = channelSpinner->GetIVal();
  // The other three switches are stored by every click on them.
  if (panelWindow) {
    settings.useMatId = Ticked(panelWindow, kUseMatIdBox) ? 1 : 0;
    settings.drawAllEdges = Ticked(panelWindow, kDrawAllEdgesBox) ? 1 : 0;
    settings.markOpenEdges = Ticked(panelWindow, kMarkOpenEdgesBox) ? 1 : 0;
    settings.useTickMarks = Ticked(panelWindow, kUseTickMarksBox) ? 1 : 0;
  }

  // Every control interface goes back to the host; none may be used while the panel is
  // closed, so no pointer to a released one is kept.
  ReleaseISpinner(widthSpinner);
  ReleaseISpinner(heightSpinner);
  ReleaseISpinner(matIdSpinner);
  ReleaseISpinner(channelSpinner);
  ReleaseICustButton(pickButton);
  ReleaseIColorSwatch(backgroundSwatch);
  ReleaseIColorSwatch(lineSwatch);
  ReleaseIColorSwatch(tickSwatch);
  ReleaseIColorSwatch(openEdgeSwatch);
  widthSpinner = heightSpinner = matIdSpinner = channelSpinner = nullptr;
  pickButton = nullptr;
  backgroundSwatch = lineSwatch = tickSwatch = openEdgeSwatch = nullptr;
}

void LayoutUtility::RedrawIfShown() {
  if (outputBitmap && outputBitmap->GetWindow()) RenderLayout();
}
