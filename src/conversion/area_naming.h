// The names of the areas a run writes, and what each block carries over
// from the old control file: an area whose tag has a block there, in the
// same division, keeps that block's name, so that the host's users keep
// their tagged areas and last-read marks; the others take the next number
// free in their division. The block's hand-written statements come along,
// and each difference is noted for the report of changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/group_definitions.h"
#include "conversion/old_control_file.h"
#include "text/bounded_string.h"

namespace tarvolin {

/// The most areas that a line of the report names; the others are
/// counted ("and 12 more"), so that the report takes no more memory for a
/// configuration of a million new areas than for one of a hundred.
inline constexpr size_t MaxNamedChanges = 20;

/// The areas of one kind of change: how many, and the first
/// MaxNamedChanges of them.
struct Changes {
  uint64_t count = 0;
  std::vector<std::string> named;
};

/// What a run changed against the old control file, area by area: each
/// entry "TAG NAME" (added), "TAG (was NAME)" (removed), "TAG OLD -> NEW"
/// (moved), "TAG (Desc, ACS)" (changed).
struct ChangeReport {
  Changes added;
  Changes removed;
  Changes moved;
  Changes changed;
};

/// The naming of a run's areas, division by division.
struct AreaNaming {
  /// The old control file; none, or one without blocks, names every area
  /// by its place in its division.
  OldControlFile* old = nullptr;
  /// --renumber: every area named by its place, whatever the old file says.
  bool renumber = false;
  ChangeReport report;
  /// The old file's division of the letter of the division being written
  /// (none when it has no such division), the division's areas so far, and
  /// the highest number of a name used in it, old or new.
  const OldDivision* oldDivision = nullptr;
  int64_t written = 0;
  int64_t highest = 0;
  /// The place in the old file of the block after the one an area took
  /// last: a run over an unchanged configuration meets the old blocks in
  /// their order, so that block is tried first.
  size_t nextOld = 0;
};

/// Starts the division of `entry`.
void beginDivision(AreaNaming& naming, const GroupEntry& entry);

/// The values of one area block as written, for the report of changes.
struct BlockValues {
  std::string_view value[BlockValueCount];
  /// Whether the block has an Origin line.
  bool hasOrigin = true;
};

/// The name of the next area of the division, whose block gets `values`;
/// `handLines` gets the hand-written statements of the old block it
/// continues (none for a new area).
BoundedString nameNextArea(AreaNaming& naming, const GroupEntry& entry,
                           const BlockValues& values, const std::vector<std::string>*& handLines);

/// After the last division: the old blocks that no area took are removed.
void finishNaming(AreaNaming& naming);

/// The report's lines, one per kind of change with any ("3 areas added:
/// RU.DEBIAN A17, ...", and "and 12 more" after MaxNamedChanges), each
/// ended by `lineEnd`; empty when nothing changed.
std::string reportText(const ChangeReport& report, std::string_view lineEnd);

}  // namespace tarvolin
