// The --json report of one scene file.
#include <nlohmann/json.hpp>

#include "standalone/check/check_report.h"

namespace check {
namespace {

using nlohmann::json;

// Turns a FileCheck into one JSON object. ReportJson calls NodeJson for the checked nodes, passing
// the file's shared settings, then adds the skipped nodes and the file-level fields. A value that
// could not be measured is written as null under its usual key, whereas the fields of the padding
// and density-range checks are left out when those checks are off. A reader must therefore tell
// null, a missing key and 0 apart.
json Optional(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

json PairJson(int a, int b) { return json::array({a, b}); }

json NodeJson(const NodeCheck& node, const CheckSettings& s) {
  const NodeReport& r = node.report;
  json islands = json::array();
  for (const IslandFacts& i : r.islands)
    islands.push_back({{"faces", i.faces},
                       {"uv_bbox", json::array({i.uvMin[0], i.uvMin[1], i.uvMax[0], i.uvMax[1]})},
                       {"uv_area", i.uvArea},
                       {"world_area", i.worldArea},
                       {"texel_density", Optional(i.texelDensity)}});
  // nlohmann::json sorts object keys, so the order here does not reach the output. The optional
  // fields are tested for presence, not value: a first bleeding mip of 0 is written as 0, not
  // null. udim_border is null without UDIM tiles, as a 0 would claim that the check had run.
  json out = {{"name", node.name},
              {"channel", node.channel},
              {"size", json::array({s.width, s.height})},
              {"faces", r.faces},
              {"zero_area", r.zeroArea},
              {"flipped", r.flipped},
              {"overlapping", r.overlapping},
              {"outside", r.outside},
              {"udim_border", s.udimTiles ? json(r.udimBorder) : json(nullptr)},
              {"unplaced", r.unplaced},
              {"island_count", r.islands.size()},
              {"coverage", r.coverage},
              {"islands", islands},
              {"density",
               {{"min", Optional(r.density.min)},
                {"max", Optional(r.density.max)},
                {"mean", Optional(r.density.mean)},
                {"cv", Optional(r.density.cv)}}},
              {"min_gap", r.minGap ? json{{"texels", r.minGap->texels}, {"islands", PairJson(r.minGap->a, r.minGap->b)}}
                                   : json(nullptr)},
              {"first_bleeding_mip", r.firstBleedingMip ? json(*r.firstBleedingMip) : json(nullptr)},
              {"bleeding_islands", r.bleedingIslands ? PairJson(r.bleedingIslands->first, r.bleedingIslands->second)
                                                     : json(nullptr)},
              {"failed", node.failing}};
  // With a padding set and no pair under it, close_pairs is still written, as an empty array.
  if (s.minPadding > 0) {
    json pairs = json::array();
    for (const IslandPair& p : r.closePairs) pairs.push_back({{"islands", PairJson(p.a, p.b)}, {"texels", p.texels}});
    out["min_padding"] = s.minPadding;
    out["close_pairs"] = pairs;
  }
  if (s.density) {
    out["density_range"] = json::array({s.density->first, s.density->second});
    out["density_outliers"] = r.densityOutliers;
  }
  return out;
}

}  // namespace

std::string ReportJson(const FileCheck& check) {
  json nodes = json::array();
  for (const NodeCheck& node : check.nodes) nodes.push_back(NodeJson(node, check.settings));
  json skipped = json::array();
  for (const SkippedNode& s : check.skipped) skipped.push_back({{"name", s.name}, {"reason", s.reason}});
  json out = {{"schema", kReportSchema},
              {"file", check.file},
              {"tiles", check.settings.udimTiles ? "udim" : "unit"},
              {"nodes", nodes},
              {"skipped", skipped}};
  // An indent of -1 puts everything on one line. With `replace`, a name that is not valid UTF-8
  // gets replacement characters; the default handler would throw and lose the whole report.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace check
