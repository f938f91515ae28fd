// The form of a finding line as a run and --check write it, for the fuzz
// targets: FILE:LINE: warning: TEXT [KIND].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FindingLine {
  std::string_view file;
  uint64_t line = 0;
};

/// `text`, one line without its line end, cut as a finding line of one of
/// `files`, with a line number and a kind that exists; nothing when it has
/// not that form.
std::optional<FindingLine> parseFindingLine(std::string_view text,
                                            const std::vector<std::string>& files);
