// Group definitions: reads the ";Group" lines into the group table.
#include "conversion/group_definitions.h"

GroupTable Groups;

void resetGroupDefinitions() { Groups = GroupTable{}; }

void readGroups(LineFile& config) {
  BoundedString line = boundedString(95);
  while (!atEnd(config)) {
    readLine(config, line);
    if (!startsWith(text(line), GroupKeyword)) continue;
    if (Groups.count == MaxGroups) {
      Groups.tooMany = true;
      continue;
    }
    Groups.entries[Groups.count] = parseGroupLine(line);
    Groups.count += 1;
  }
  close(config);
}

// The layout, after the keyword: one skipped character, one more skipped,
// the letter, one skipped, the division up to the first double quote, one
// skipped, and the origin to the end of the line. Without a double quote the
// division is empty and the first character after the letter's follower is
// dropped as well.
void parseGroupLine(BoundedString line, GroupEntry& entry) {
  erase(line, 1, 7);
  assign(entry.letter, text(slice(line, 2, 1)));
  erase(line, 1, 3);
  const int quote = find("\"", line);
  assign(entry.division, text(slice(line, 1, static_cast<int16_t>(quote - 1))));
  erase(line, 1, static_cast<int16_t>(quote + 1));
  assign(entry.origin, text(line));
}

GroupEntry parseGroupLine(const BoundedString& line) {
  GroupEntry entry;
  parseGroupLine(line, entry);
  return entry;
}
