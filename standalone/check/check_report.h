// A scene file's check report: the JSON object of --json (its schema is
// docs/check-report.schema.json) and the short table a person reads.
#pragma once

#include <string>
#include <vector>

#include "standalone/check/layout_check.h"

namespace check {

constexpr int kReportSchema = 1;  // the "schema" field; raised when a field changes meaning

struct NodeCheck {
  std::string name;
  int channel = 1;
  NodeReport report;
  std::vector<std::string> failing;  // the --fail-on checks that found something
};

struct SkippedNode {
  std::string name, reason;
};

struct FileCheck {
  std::string file;
  CheckSettings settings;
  std::vector<NodeCheck> nodes;
  std::vector<SkippedNode> skipped;  // geometric nodes that could not be checked
};

// The report as one line of JSON (no line break inside).
std::string ReportJson(const FileCheck& check);

// The table: the file, then one line per node, nodes with failing checks first, then those
// with problems found, then the rest; each line starts with what is wrong.
std::string ReportTable(const FileCheck& check);

}  // namespace check
