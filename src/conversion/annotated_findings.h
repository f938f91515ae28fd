// The findings of the annotated reading: two more reads of the
// configuration, cut by the parsing functions of the passes, so that a
// finding can never disagree with what was written.
#pragma once

#include <string_view>

#include "conversion/findings.h"
#include "conversion/group_definitions.h"
#include "text/line_reader.h"

namespace tarvolin {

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
