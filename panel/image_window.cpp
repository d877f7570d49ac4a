// The output image in the host's image window: showing it, rebuilding it at a new size,
// and saving it to the file the user chooses in the host's file dialog.
#include "host/win.h"
#include "panel/layout_utility.h"

void LayoutUtility::DisplayImage() {
  // Shown whether or not a window is open, so a window the user closed comes back.
  if (outputBitmap) outputBitmap->Display(nullptr, 5, FALSE, TRUE, nullptr, nullptr);
}

void LayoutUtility::ResizeImage() {
  if (pickedNode && !NodeInScene(pickedNode)) pickedNode = nullptr;
  if (!pickedNode) return;

  // The spinners hold 32-bit values, the description 16-bit ones: a width above 65535 never
  // compares equal and so rebuilds every time.
  const int w = widthSpinner->GetIVal();
  const int h = heightSpinner->GetIVal();
  if (w == outputInfo.Width() && h == outputInfo.Height()) return;
  outputInfo.SetWidth(static_cast<WORD>(w));
  outputInfo.SetHeight(static_cast<WORD>(h));

  if (outputBitmap) {
    outputBitmap->UnDisplay();
    outputBitmap->DeleteThis();
    outputBitmap = nullptr;
  }
  RenderLayout();  // makes a new image of the new size
  if (outputBitmap) DisplayImage();
}

void LayoutUtility::SaveImage() {
  // Rendered first, so the file shows the panel's current state even with no window open.
  RenderLayout();
  // An image exists only after a render that found a node, so an image without a node means
  // the picked node has left the scene: nothing current can be written. The user is told
  // why, and not asked for a file that would stay unwritten.
  if (outputBitmap && !pickedNode) {
    MessageBoxA(nullptr,
                "The picked object is no longer in the scene, so there is no image to save.\n"
                "Pick an object, then save again.\n",
                "Save Image", MB_OK);
    return;
  }
  if (!TheManager->SelectFileOutput(&outputInfo, panelWindow, "Select File", 0)) return;
  if (!outputBitmap || !pickedNode) return;
  outputBitmap->OpenOutput(&outputInfo);
  outputBitmap->Write(&outputInfo, BMM_SINGLEFRAME);
  outputBitmap->Close(&outputInfo, 0);
}
