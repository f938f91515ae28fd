// Group definitions: reads the ";Group" lines into the group table.
#include "conversion/group_definitions.h"

#include "text/text_view.h"

namespace tarvolin {

void takeGroupLine(GroupTable& groups, const BoundedString& line) {
  if (!isGroupLine(text(line))) return;
  if (groups.count == MaxGroups) {
    groups.tooMany = true;
    return;
  }
  parseGroupLine(line, groups.entries[groups.count]);
  groups.count += 1;
}

// The layout, after the keyword: one skipped character, one more skipped,
// the letter, one skipped, the division up to the first double quote, one
// skipped, and the origin to the end of the line. Without a double quote the
// division is empty and the first character after the letter's follower is
// dropped as well.
void parseGroupLine(const BoundedString& line, GroupEntry& entry) {
  const std::string_view fromLetter = dropFront(text(line), GroupLetterPosition - 1);
  assignPart(entry.letter, line, front(fromLetter, 1));
  std::string_view rest = dropFront(fromLetter, 2);
  const int quote = positionOf('"', rest);
  assignPart(entry.division, line, front(rest, quote - 1));
  rest = dropFront(rest, quote + 1);
  assignPart(entry.origin, line, rest);
}

GroupEntry parseGroupLine(const BoundedString& line) {
  GroupEntry entry;
  parseGroupLine(line, entry);
  return entry;
}

}  // namespace tarvolin
