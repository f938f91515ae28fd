// Group definitions: the ";Group" comment lines of the configuration, one
// message division each, gathered by one pass over the file.
#pragma once

#include <cstdint>
#include <utility>

#include "conversion/configuration_line.h"
#include "text/bounded_string.h"
#include "text/line_reader.h"

namespace tarvolin {

/// The most characters kept of a division's text.
inline constexpr int DivisionCapacity = 80;

/// One division: its letter, the text of its division line and the origin
/// text of its areas.
struct GroupEntry {
  BoundedString letter = boundedString(1);
  BoundedString division = boundedString(DivisionCapacity);
  BoundedString origin = boundedString(LineCapacity);
};

/// The most divisions a control file can hold.
inline constexpr int MaxGroups = 20;

struct GroupTable {
  /// Slot k (from 0) holds the entry of the (k+1)-th ";Group" line; slots
  /// past `count` hold empty fields.
  GroupEntry entries[MaxGroups];
  int count = 0;
  /// Set when the configuration holds more ";Group" lines than there are
  /// slots; the extra lines are not stored.
  bool tooMany = false;
};

/// Takes one line of the group pass into `groups`: a ";Group" line fills
/// the next slot, or, with every slot filled, sets `tooMany`.
void takeGroupLine(GroupTable& groups, const BoundedString& line);

/// Whether the line is a group line: it starts with ";Group".
inline bool isGroupLine(std::string_view line) { return startsWith(line, GroupKeyword); }

/// Cuts a group line into its letter, division and origin.
GroupEntry parseGroupLine(const BoundedString& line);

/// parseGroupLine into `entry`, each field cut to the capacity that `entry`
/// gives it.
void parseGroupLine(const BoundedString& line, GroupEntry& entry);

/// Reads `config`, open at its first line, to its end and gathers the groups
/// of its ";Group" lines. `alsoTake(line, lineNumber)` is handed every line
/// as well: what else rides on the group pass. The file stays open for the
/// passes that follow.
template <typename AlsoTake>
GroupTable readGroups(LineReader& config, AlsoTake&& alsoTake) {
  GroupTable groups;
  BoundedString line = configurationLine();
  forEachLine(config, line.chars, static_cast<size_t>(line.capacity),
              [&](std::string_view read, uint64_t lineNumber, bool /*cut*/) {
                assign(line, read);
                takeGroupLine(groups, line);
                alsoTake(std::as_const(line), lineNumber);
              });
  return groups;
}

}  // namespace tarvolin
