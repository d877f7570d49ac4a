// How well a layout image made from photos matches the true texture: over the layout texels
// that some face of the target node covers, which of them some camera sees (its surface
// point inside the photo and not hidden, by that camera's depth map), how many of those the
// image filled, and the PSNR of the filled ones against the texture on the 8-bit scale.
#pragma once

#include <vector>

#include "standalone/cameras/camera_spec.h"
#include "standalone/cameras/render/photo_raster.h"
#include "standalone/imageio/image_file.h"

namespace standalone {

struct LayoutComparison {
  long long covered = 0;  // texels some target face covers
  long long seen = 0;     // of those, seen by some camera
  long long filled = 0;   // of those, filled in the image (alpha non-zero)
  double mse = 0;         // mean squared error over the filled seen texels, 8-bit scale, r g b
  double psnr = 0;        // 10·log10(255² / mse); 99 when mse is 0
  // The same after the one scale factor that best fits the image to the texture (least
  // squares over r, g and b): photos of unknown exposure fix every colour only up to such a
  // factor, which this leaves out.
  double exposure = 1;
  double psnrExposureFitted = 0;
  // With a label image (the camera that won each texel): over neighbouring seen texels (right
  // and below) won by different cameras, the mean colour step of the texture itself and of
  // the image, 8-bit scale, mean over r, g, b.
  long long seamPairs = 0;
  double seamStepTexture = 0, seamStepImage = 0;
  // With the photos: the baseline of projecting each seen texel from the one camera that sees
  // its surface point most squarely (bilinear in that photo, no levelling, no merge): its
  // PSNR against the texture, and its colour step across the same seams.
  double psnrBestAngle = 0, seamStepBestAngle = 0;
};

// Texel (i, j) of the W × H layout has its centre at u = (i + 0.5) / W, v = 1 − (j + 0.5) / H.
// depths[k] is camera k's depth map (RenderPhoto's). A point is seen by camera k when it
// projects inside the photo onto a pixel whose depth is at least the point's less 1 %.
// `labels` may be null, else of the layout's size (alpha 0: no camera won the texel).
// `photos` may be null, else one per camera, of its size.
LayoutComparison CompareLayout(const RenderScene& scene, const std::vector<PhotoCameraSpec>& cameras,
                               const std::vector<RenderedPhoto>& depths, const ImageData& layout,
                               const ImageData* labels = nullptr, const std::vector<ImageData>* photos = nullptr);

}  // namespace standalone
