// The findings of the annotated reading: a survey that rides on the group
// pass and one more read of the configuration, cut by the parsing functions
// of the passes, so that a finding can never disagree with what was
// written.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "conversion/area_definitions.h"
#include "conversion/configuration_line.h"
#include "conversion/findings.h"
#include "conversion/group_definitions.h"
#include "conversion/tag_registry.h"
#include "text/line_reader.h"

namespace tarvolin {

/// The access class an area gets and the line of the area whose flag gave
/// it; no class before any area with an access flag is written.
struct AccessFrom {
  std::string_view accessClass;
  uint64_t line = 0;
};

/// One entry for each group letter byte, and one for an empty letter, which
/// a ";Group" line without a letter gives.
inline constexpr size_t LetterCount = 257;

/// What the passes know of the area lines they read: the area values and
/// the flags left for the next area line, as the passes keep them.
struct FlagsInPass {
  AreaSpec area;
  BoundedString flagsLeft = boundedString(FlagsCapacity);
  /// Whether the latest line taken was an area line, written or not, and
  /// whether it had an ";EchoSpec" line of its own.
  bool isArea = false;
  bool ownEchoSpec = false;
  /// Whether an ";EchoSpec" line was met, and an area line has taken the
  /// latest one already.
  bool echoSpecSeen = false;
  bool echoSpecTaken = false;
};

/// What the findings learn of the configuration in the group pass, which
/// they ride on: its lines are read once for both. Since the group table is
/// complete only at the end of that pass, the areas are counted by group
/// letter; which letters a slot has decides afterwards which areas are
/// written. A few bytes per area (for repeated tags) and nothing else that
/// grows with the file.
struct AreaSurvey {
  FlagsInPass lines;
  /// Per group letter: the area lines after the first ";EchoSpec" line,
  /// and the latest access class that their flags give, as a pass that
  /// writes them takes it.
  std::array<uint64_t, LetterCount> areasOf{};
  std::array<AccessFrom, LetterCount> latestAccessOf{};
  /// The tags of the area lines with an ";EchoSpec" line of their own.
  RepeatedTags tags;
  /// Whether the configuration holds an ";EchoSpec" line at all, and the
  /// line of the last one.
  bool echoSpecLines = false;
  uint64_t lastEchoSpecLine = 0;
  /// The last ";EchoSpec" line itself: every area pass ends with its
  /// values.
  BoundedString lastEchoSpec = configurationLine();
  /// All area lines, and those before the first ";EchoSpec" line.
  uint64_t areaLines = 0;
  uint64_t earlyLines = 0;
};

/// Takes one line of the group pass, numbered `lineNumber`, into `survey`.
void surveyLine(AreaSurvey& survey, const BoundedString& line, uint64_t lineNumber);

/// The group pass with the survey riding on it: reads `config`, open at its
/// first line, to its end, and gathers the groups of its ";Group" lines.
GroupTable readGroupsAndSurvey(LineReader& config, AreaSurvey& survey);

/// Reads the open `config`, the file at `path`, again from its first line
/// to its end and hands each finding to `sink` as soon as it is found, in
/// line order. `groups` is the table that the group pass filled from the
/// same file, and `survey` what it learnt beside it. Keeps nothing that
/// grows with the file but a few bytes per area (for repeated tags), and
/// leaves `config` open. May be called more than once. A failing file
/// operation throws IoFailure, as does a file changed since it was opened.
/// Gives the totals of the conversion of the same file.
ConversionTotals findProblems(LineReader& config, std::string_view path, const GroupTable& groups,
                              AreaSurvey& survey, const FindingSink& sink);

}  // namespace tarvolin
