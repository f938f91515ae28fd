// Findings: what the conversion of a configuration leaves out, cuts, or
// writes in a form that the host reads otherwise, told line by line in the
// manner of a compiler's warnings. Two more reads of the configuration, cut
// by the parsing functions of the passes, so that a finding can never
// disagree with what was written.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "conversion/finding_kinds.h"
#include "conversion/group_definitions.h"
#include "text/line_reader.h"

namespace tarvolin {

/// One finding: the file that holds the line it is about, the number (from
/// 1) of that line as the line reader counts lines, its kind and its text.
struct Finding {
  std::string_view file;
  uint64_t line = 0;
  FindingKind kind = FindingKind::Cut;
  std::string_view text;
};

/// Receives one finding.
using FindingSink = std::function<void(const Finding& finding)>;

/// What the conversion of a configuration writes: its areas and divisions,
/// and the areas it leaves out.
struct ConversionTotals {
  uint64_t areas = 0;
  uint64_t divisions = 0;
  uint64_t leftOut = 0;
};

/// Reads the open `config`, the file at `path`, again from its first line
/// to its end and hands each finding to `sink` as soon as it is found, in
/// line order. `groups` is the table that the group pass filled from the
/// same file. Keeps nothing that grows with the file but a few bytes per
/// area (for repeated tags), and leaves `config` open. A failing file
/// operation throws IoFailure, as does a file changed since it was opened.
/// Gives the totals of the conversion of the same file.
ConversionTotals findProblems(LineReader& config, std::string_view path, const GroupTable& groups,
                              const FindingSink& sink);

}  // namespace tarvolin
