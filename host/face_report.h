// A face report: what a host may offer to receive, as data, what the check fill found wrong
// with each face of a layout, so that a report and the picture come from one analysis.
#pragma once

// The bits of one face's findings.
enum FaceReportBits : unsigned char {
  kFaceReportFlipped = 1,      // the layout triangle is clockwise (v up)
  kFaceReportOverlapping = 2,  // its interior and another placed face's interior share a point
  kFaceReportOutside = 4,      // a corner has u or v outside 0..1
  kFaceReportPlaced = 8,       // the fill placed the face; without it the other bits are 0
};

class IFaceReport {
 public:
  // The check fill of a render into a width x height image analysed the layout's faceCount
  // faces: findings[f] holds face f's FaceReportBits. The array is borrowed for the call.
  virtual void TakeFaceFindings(int width, int height, const unsigned char* findings, int faceCount) = 0;

 protected:
  virtual ~IFaceReport() = default;
};
