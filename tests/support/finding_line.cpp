// Cutting a finding line into its parts.
#include "support/finding_line.h"

#include <charconv>
#include <string>

#include "conversion/finding_kinds.h"

std::optional<FindingLine> parseFindingLine(std::string_view text,
                                            const std::vector<std::string>& files) {
  if (text.find('\r') != std::string_view::npos) return std::nullopt;
  for (const std::string& file : files) {
    if (!text.starts_with(file + ":")) continue;
    const std::string_view rest = text.substr(file.size() + 1);
    uint64_t number = 0;
    const std::from_chars_result digits =
        std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (digits.ec != std::errc() || number == 0) return std::nullopt;
    const std::string_view after(digits.ptr,
                                 static_cast<size_t>(rest.data() + rest.size() - digits.ptr));
    const size_t open = text.rfind(" [");
    if (open == std::string_view::npos || text.back() != ']') return std::nullopt;
    const std::optional<tarvolin::FindingKind> kind =
        tarvolin::findingKindNamed(text.substr(open + 2, text.size() - open - 3));
    if (!kind) return std::nullopt;
    const tarvolin::Severity severity = tarvolin::severityOf(*kind);
    if (!after.starts_with(": " + std::string(tarvolin::nameOf(severity)) + ": ")) {
      return std::nullopt;
    }
    return FindingLine{file, number, severity == tarvolin::Severity::Note};
  }
  return std::nullopt;
}

namespace {

// Takes a decimal number from the front of `text`.
bool takeNumber(std::string_view& text, uint64_t& number) {
  const std::from_chars_result digits =
      std::from_chars(text.data(), text.data() + text.size(), number);
  if (digits.ec != std::errc() || digits.ptr == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(digits.ptr - text.data()));
  return true;
}

// Takes `word` from the front of `text`.
bool take(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

}  // namespace

std::optional<SummaryTotals> parseSummaryTotals(std::string_view text, std::string_view config) {
  SummaryTotals totals;
  if (!take(text, config) || !take(text, ": note: ") || !takeNumber(text, totals.areas) ||
      !take(text, totals.areas == 1 ? " area " : " areas ")) {
    return std::nullopt;
  }
  // This phrase is optional: when it is absent, take leaves the text untouched and parsing goes on
  // from the same place.
  totals.wouldBe = take(text, "would be ");
  // The noun must agree with its number, so "1 divisions; " is refused, and nothing may follow "
  // left out".
  if (!take(text, "written in ") || !takeNumber(text, totals.divisions) ||
      !take(text, totals.divisions == 1 ? " division; " : " divisions; ") ||
      !takeNumber(text, totals.leftOut) || text != " left out") {
    return std::nullopt;
  }
  return totals;
}
