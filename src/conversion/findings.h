// Findings: what the conversion of a configuration leaves out, cuts, or
// writes in a form that the host reads otherwise, told line by line in the
// manner of a compiler's warnings. One more read of the configuration, cut
// by the parsing functions of the passes, so that a finding can never
// disagree with what was written.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "conversion/group_definitions.h"
#include "text/line_reader.h"

namespace tarvolin {

/// Receives one finding: the number (from 1) of the line it is about, as the
/// line reader counts lines, and its text.
using FindingSink = std::function<void(uint64_t lineNumber, std::string_view text)>;

/// Reads the open `config` again from its first line to its end and hands
/// each finding to `sink` as soon as it is found, in line order. `groups` is
/// the table that the group pass filled from the same file. Keeps nothing
/// that grows with the file, and leaves `config` open. A failing file
/// operation throws IoFailure, as does a file changed since it was opened.
void findProblems(LineReader& config, const GroupTable& groups, const FindingSink& sink);

}  // namespace tarvolin
