// Findings as a run and --check show them: one line each, in the manner of
// a compiler's warnings and notes with the kind at its end, kinds that the
// user silenced left out, and a summary by kind that closes them. Warnings
// and notes are counted apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/finding_kinds.h"
#include "conversion/findings.h"

namespace tarvolin {

/// Where a finding stands: the file as given and the line.
struct FindingPlace {
  std::string file;
  uint64_t line = 0;
};

/// How many findings of one kind there were, and where the first and the
/// last stood.
struct KindTally {
  uint64_t count = 0;
  /// The number of the first finding of this kind among all counted.
  uint64_t firstNumber = 0;
  FindingPlace first;
  FindingPlace last;
};

/// The findings of one run or one --check so far.
struct FindingReport {
  /// The configuration's path as given: it begins the summary's lines.
  std::string config;
  /// The line end of every line of the report.
  std::string_view lineEnd = "\n";
  /// The kinds that are neither shown nor counted, one kindBit each.
  uint64_t silenced = 0;
  /// The options that --check needs to give the same findings, each
  /// followed by a blank: "--native " and the like.
  std::string checkOptions;
  /// The most finding lines shown; the rest are counted only.
  uint64_t shownAtMost = UINT64_MAX;
  KindTally kinds[FindingKindCount]{};
  /// Findings counted, every one not silenced: of each severity, and how
  /// many of them were past the most shown.
  uint64_t warnings = 0;
  uint64_t notes = 0;
  uint64_t warningsNotShown = 0;
  uint64_t notesNotShown = 0;
};

/// Counts `finding` unless its kind is silenced. Gives its line to show,
/// FILE:LINE: warning: TEXT [KIND] or FILE:LINE: note: TEXT [KIND] by the
/// kind's severity, ending in the report's line end, or nothing when it is
/// silenced or past the most shown. File names and texts are shown with
/// visible escapes.
std::string takeFinding(FindingReport& report, const Finding& finding);

/// Every finding counted, warnings and notes.
inline uint64_t findingsCounted(const FindingReport& report) {
  return report.warnings + report.notes;
}

/// The lines that close the findings: how many were not shown, if any; one
/// line per kind found, the most frequent first, with its count and the
/// first and last line where it stands; and the totals of the conversion,
/// which "would be" written when `wouldBe` is set.
std::string summaryOf(const FindingReport& report, const ConversionTotals& totals, bool wouldBe);

/// The line that ends --check: "No warnings in CONFIG", "3 warnings in
/// CONFIG", or with notes "3 warnings, 2 notes in CONFIG".
std::string countLineOf(const FindingReport& report);

}  // namespace tarvolin
