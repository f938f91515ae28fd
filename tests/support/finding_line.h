// The form of a finding line as a run and --check write it, for the fuzz
// targets: FILE:LINE: warning: TEXT [KIND], or note: for a kind whose
// severity is a note; and of the last line of the findings' summary, which
// gives the totals of the conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FindingLine {
  std::string_view file;
  uint64_t line = 0;
  bool note = false;
};

/// `text`, one line without its line end, cut as a finding line of one of
/// `files`, with a line number, a kind that exists and the word of that
/// kind's severity; nothing when it has not that form.
std::optional<FindingLine> parseFindingLine(std::string_view text,
                                            const std::vector<std::string>& files);

/// The totals that the last line of a summary gives: CONFIG: note: N areas
/// [would be ]written in M divisions; L left out ("area" and "division" for
/// one).
struct SummaryTotals {
  uint64_t areas = 0;
  uint64_t divisions = 0;
  uint64_t leftOut = 0;
  bool wouldBe = false;
};

/// `text`, one line without its line end, cut as the totals line of the
/// summary for the configuration `config`; nothing when it has not that
/// form, the singular and plural words included.
std::optional<SummaryTotals> parseSummaryTotals(std::string_view text, std::string_view config);
