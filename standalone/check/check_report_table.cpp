// The table of one scene file's check, for a person: problems first on every line.
#include <algorithm>
#include <cstdio>

#include "standalone/check/check_report.h"

namespace check {
namespace {

// Builds the text table for one file. ReportTable ranks the nodes, then writes a row for each from
// two parts: Problems lists the nonzero counts and Facts the measurements. Problems serves twice,
// for the ranking and for the row's status, so a new kind of problem added there changes both.
// Skipped nodes follow after the rows.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Problems(const NodeCheck& node) {
  const NodeReport& r = node.report;
  std::string out;
  auto add = [&](long long n, const char* what) {
    // Zero counts leave no trace, so an empty result means no problems; ReportTable relies on that
    // for its ranking and for "ok".
    if (n > 0) out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  };
  add(r.flipped, "flipped");
  add(r.overlapping, "overlapping");
  add(r.outside, "outside");
  add(r.udimBorder, "across a UDIM border");
  add(r.zeroArea, "zero-area");
  add(r.unplaced, "unplaced");
  add(static_cast<long long>(r.closePairs.size()), "island pairs under the padding");
  add(static_cast<long long>(r.densityOutliers.size()), "islands outside the density range");
  return out;
}

std::string Facts(const NodeCheck& node) {
  const NodeReport& r = node.report;
  std::string out = std::to_string(r.faces) + " faces, " + std::to_string(r.islands.size()) +
                    (r.islands.size() == 1 ? " island" : " islands") + ", coverage " + Format("%.1f%%", 100 * r.coverage);
  // max and cv are read on the strength of min alone, so whatever fills the report must set the
  // three together.
  if (r.density.min)
    out += ", density " + Format("%.4g", *r.density.min) + "-" + Format("%.4g", *r.density.max) + " (cv " +
           Format("%.2f", *r.density.cv) + ")";
  if (r.minGap)
    out += ", min gap " + Format("%.2f", r.minGap->texels) + " texels (islands " + std::to_string(r.minGap->a) +
           ", " + std::to_string(r.minGap->b) + ")";
  // Tests presence, so mip 0 is printed too.
  if (r.firstBleedingMip) out += ", bleeds at mip " + std::to_string(*r.firstBleedingMip);
  return out;
}

}  // namespace

std::string ReportTable(const FileCheck& check) {
  std::string out = check.file + " (" + std::to_string(check.settings.width) + " x " +
                    std::to_string(check.settings.height) + ")\n";
  std::vector<const NodeCheck*> order;
  // Sorting pointers leaves check.nodes in its own order and copies no reports.
  for (const NodeCheck& n : check.nodes) order.push_back(&n);
  auto rank = [](const NodeCheck* n) { return !n->failing.empty() ? 0 : !Problems(*n).empty() ? 1 : 2; };
  // A stable sort keeps nodes of equal rank in the order of check.nodes.
  std::stable_sort(order.begin(), order.end(), [&](const NodeCheck* a, const NodeCheck* b) { return rank(a) < rank(b); });
  std::size_t nameWidth = 4;
  for (const NodeCheck* n : order) nameWidth = std::max(nameWidth, n->name.size());
  for (const NodeCheck* n : order) {
    std::string status = n->failing.empty() ? "" : "FAIL ";
    const std::string problems = Problems(*n);
    status += problems.empty() ? "ok" : problems;
    // nameWidth is at least the length of any name here, so the unsigned subtraction cannot wrap.
    // "Box" beside "Empty" gets 2 spaces of padding, then the 2 that separate the columns.
    out += "  " + n->name + std::string(nameWidth - n->name.size(), ' ') + "  " + status + " | " + Facts(*n) + "\n";
  }
  for (const SkippedNode& s : check.skipped) out += "  " + s.name + ": not checked: " + s.reason + "\n";
  return out;
}

}  // namespace check
