// Findings: what the conversion of a configuration leaves out, cuts, or
// writes in a form that the host reads otherwise, told line by line in the
// manner of a compiler's warnings. Both readings feed the same checks here
// with the values they give the control file, so that a value gets the
// same findings in either.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "conversion/finding_kinds.h"
#include "conversion/group_definitions.h"
#include "conversion/host_syntax.h"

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

/// Where the findings about one line go.
struct FindingsAt {
  const FindingSink& sink;
  std::string_view file;
  uint64_t line = 0;
};

/// Hands one finding about the line of `place` to its sink.
void reportAt(const FindingsAt& place, FindingKind kind, const std::string& text);

/// Where the first sign of `signs` stands in `value`, at which the host ends
/// the value; the value's length when none does.
size_t hostCutAt(std::string_view value, std::string_view signs = CutSigns);

/// A sign of `signs` in `value`, the value called `what` as the control
/// file gets it: the host ends the value there.
void checkHostCut(const FindingsAt& place, std::string_view value, std::string_view what,
                  std::string_view signs = CutSigns);

/// The checks of a ";Group" line's division text and origin: `entry` is the
/// line cut with a division as wide as the line, so that a division text
/// longer than a division keeps shows as such.
void checkDivisionAndOrigin(const FindingsAt& place, const GroupEntry& entry);

/// The division text of `entry` as a division keeps it.
std::string_view keptDivision(const GroupEntry& entry);

}  // namespace tarvolin
