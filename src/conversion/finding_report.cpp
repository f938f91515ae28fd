// The lines of the findings and of their summary.
#include "conversion/finding_report.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "text/visible_text.h"

namespace tarvolin {

namespace {

// Turns findings into the lines a user sees. takeFinding is called for each finding in turn: it
// updates the tallies in the FindingReport and gives back the line to print. summaryOf comes after
// the last finding, reads the same tallies and changes nothing. File names pass through
// visibleText before they are put in a line.
std::string counted(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "line 12", or "line 12 of other.cfg" for a file that the configuration
// includes.
std::string placeText(const FindingReport& report, const FindingPlace& place) {
  std::string s = "line " + std::to_string(place.line);
  if (place.file != report.config) s += " of " + visibleText(place.file);
  return s;
}

}  // namespace

std::string takeFinding(FindingReport& report, const Finding& finding) {
  if ((report.silenced & kindBit(finding.kind)) != 0) return {};
  const Severity severity = severityOf(finding.kind);
  const bool note = severity == Severity::Note;
  (note ? report.notes : report.warnings) += 1;
  const uint64_t number = findingsCounted(report);
  KindTally& tally = report.kinds[static_cast<size_t>(finding.kind)];
  const FindingPlace place{std::string(finding.file), finding.line};
  if (tally.count == 0) {
    tally.first = place;
    tally.firstNumber = number;
  }
  tally.last = place;
  tally.count += 1;
  if (number > report.shownAtMost) {
    (note ? report.notesNotShown : report.warningsNotShown) += 1;
    return {};
  }
  return visibleText(finding.file) + ":" + std::to_string(finding.line) + ": " +
         std::string(nameOf(severity)) + ": " + std::string(finding.text) + " [" +
         std::string(nameOf(finding.kind)) + "]" + std::string(report.lineEnd);
}

std::string summaryOf(const FindingReport& report, const ConversionTotals& totals, bool wouldBe) {
  const std::string note = visibleText(report.config) + ": note: ";
  std::string s;
  if (report.warningsNotShown + report.notesNotShown > 0) {
    std::string more;
    if (report.warningsNotShown > 0) {
      more = std::to_string(report.warningsNotShown) + " more warnings";
    }
    if (report.notesNotShown > 0) {
      if (!more.empty()) more += " and ";
      more += std::to_string(report.notesNotShown) + " more notes";
    }
    s += note + more + " are not shown; tarvolin --check " + report.checkOptions +
         visibleText(report.config) + " lists them all" + std::string(report.lineEnd);
  }
  std::array<size_t, FindingKindCount> order{};
  std::iota(order.begin(), order.end(), size_t{0});
  // The most frequent first; of as frequent ones, the one found first.
  std::sort(order.begin(), order.end(), [&report](size_t a, size_t b) {
    const KindTally& x = report.kinds[a];
    const KindTally& y = report.kinds[b];
    return x.count != y.count ? x.count > y.count : x.firstNumber < y.firstNumber;
  });
  for (const size_t k : order) {
    const KindTally& tally = report.kinds[k];
    if (tally.count == 0) break;
    const bool notes = FindingKinds[k].severity == Severity::Note;
    s += note +
         (notes ? counted(tally.count, "note", "notes")
                : counted(tally.count, "warning", "warnings")) +
         " [" + std::string(FindingKinds[k].name) + "], ";
    if (tally.count == 1) {
      s += placeText(report, tally.first);
    } else {
      s += "from " + placeText(report, tally.first) + " to " + placeText(report, tally.last);
    }
    s += report.lineEnd;
  }
  s += note + counted(totals.areas, "area", "areas") + (wouldBe ? " would be" : "") +
       " written in " + counted(totals.divisions, "division", "divisions") + "; " +
       std::to_string(totals.leftOut) + " left out" + std::string(report.lineEnd);
  return s;
}

std::string countLineOf(const FindingReport& report) {
  const std::string config = visibleText(report.config);
  std::string counts = report.warnings == 0 && report.notes == 0
                           ? "No warnings"
                           : counted(report.warnings, "warning", "warnings");
  if (report.notes > 0) counts += ", " + counted(report.notes, "note", "notes");
  return counts + " in " + config + std::string(report.lineEnd);
}

}  // namespace tarvolin
