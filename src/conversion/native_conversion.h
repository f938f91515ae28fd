// The native conversion (--native): the divisions found in the mail tool's
// own statements, then one pass over the configuration per division that
// writes its areas in configuration order, and the findings of this mode.
#pragma once

#include <memory>
#include <string_view>

#include "conversion/group_definitions.h"
#include "conversion/native_areas.h"
#include "seams/file_system.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace tarvolin {

/// The group letters, A to Z: one division each at most.
inline constexpr int GroupLetterCount = 26;

/// The division of one group letter.
struct NativeDivision {
  /// The letter's first ";Group" line, or the text that a division without
  /// one gets.
  GroupEntry entry;
  bool defined = false;
  NativePlace groupLine;
  /// Whether an area is written in it, and where the first one stands.
  bool used = false;
  NativePlace firstArea;
};

/// A native run: its reader, and its divisions once they are found.
struct NativeRun {
  std::unique_ptr<NativeReader> reader;
  /// By letter: [0] is A.
  NativeDivision divisions[GroupLetterCount];
  /// The letters (0 for A) of the ";Group" lines taken, in their order.
  int definedOrder[GroupLetterCount] = {};
  int definedCount = 0;
  /// The letters of the divisions written, in the order they are written.
  int order[GroupLetterCount] = {};
  int count = 0;
};

/// A native run over the open `config`, given as `path`; included files are
/// opened through `files`. `defaultGroup`, a letter A-Z, takes the areas
/// that get no group otherwise.
std::unique_ptr<NativeRun> startNativeRun(LineReader& config, std::string_view path,
                                          FileSystem& files, char defaultGroup);

/// The first pass: opens the included files, notes the first statement of
/// each tag and finds the divisions and their order. False when an included
/// file cannot be opened: `run.reader->failure` says which, and where.
bool discoverNativeDivisions(NativeRun& run);

/// Writes the whole control file: the header, then each division with its
/// areas, one pass over the configuration per division.
void writeNativeControlFile(NativeRun& run, LineWriter& control);

/// The totals of the conversion: the areas written and their divisions,
/// and the area statements left out (pass-through areas, repeated tags,
/// statements without a path).
ConversionTotals nativeTotals(const NativeRun& run);

/// Reads the configuration once more and hands each finding of this mode to
/// `sink`, in the order of the lines.
void findNativeProblems(NativeRun& run, const FindingSink& sink);

}  // namespace tarvolin
