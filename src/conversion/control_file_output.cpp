// Control file output: writes divisions and area blocks, one configuration
// pass per group, holding no list of areas.
#include "conversion/control_file_output.h"

#include <charconv>
#include <cstring>

#include "conversion/area_definitions.h"
#include "conversion/run_sequence.h"
#include "text/line_file.h"

int16_t CurrentGroup = 1;
int32_t AreaNumber = 1;
BoundedString AreaName = boundedString(5);
BoundedString AreaLine = boundedString(95);

namespace {

// Each attribute's value begins in column 25.
constexpr std::string_view AcsPrefix = "        ACS             ";
constexpr std::string_view DescPrefix = "        Desc            ";
constexpr std::string_view PathPrefix = "        Path            ";
constexpr std::string_view OriginPrefix = "        Origin          ";
constexpr std::string_view TagPrefix = "        Tag             ";
constexpr std::string_view EchoStyle = "        Style           Squish Pub Echo ";
constexpr std::string_view LocalStyle = "        Style           Squish Pub ";

// One line of the control file. A failure is placed at the caller's line.
void writeLine(std::string_view first, std::string_view second = {},
               const Where& where = Where::current()) {
  write(ControlFile, first, where);
  write(ControlFile, second, where);
  writeLineEnd(ControlFile, where);
}

const GroupEntry& currentEntry() { return Groups.entries[CurrentGroup - 1]; }

// The current group's letter followed by the decimal digits of `number` (a
// minus sign first if it were negative, no leading zeros), cut to the five
// characters of AreaName.
BoundedString areaNameFor(int32_t number) {
  char name[1 + 11];
  const BoundedString& letter = currentEntry().letter;
  std::memcpy(name, letter.chars, static_cast<size_t>(letter.len));
  const std::to_chars_result digits = std::to_chars(name + letter.len, name + sizeof name, number);
  BoundedString result = boundedString(5);
  assign(result, std::string_view(name, static_cast<size_t>(digits.ptr - name)));
  return result;
}

}  // namespace

void resetControlFileOutput() {
  CurrentGroup = 1;
  AreaNumber = 1;
  AreaName = boundedString(5);
  AreaLine = boundedString(95);
}

void writeControlFile() {
  writeLine(";  Created by Tarvolin 0.3");
  writeLineEnd(ControlFile);
  // The first division line stands even when there is no group at all.
  writeDivisionBegin(Groups.entries[0]);
  bind(ConfigFile, text(InputPath));
  const int passes = Groups.count;
  for (int i = 0; i < passes; ++i) runAreaPass();
}

void runAreaPass() {
  openForReading(ConfigFile);
  // Every area line gets the name of the group's next area; it changes
  // only when an area is written, so it is made only then.
  BoundedString name = areaNameFor(AreaNumber);
  while (!atEnd(ConfigFile)) {
    readLine(ConfigFile, AreaLine);
    std::string_view areaText;
    if (!parseAreaLineExceptPath(AreaLine, areaText)) continue;
    assignPart(AreaName, name, text(name));
    if (!equals(text(Area.group), text(currentEntry().letter))) continue;
    // Only the area block reads the path, right here: an area line of
    // another group may leave it as it was.
    takeAreaPath(AreaLine, areaText);
    decodeFlags();
    AreaNumber += 1;
    writeAreaBlock();
    name = areaNameFor(AreaNumber);
  }
  CurrentGroup += 1;
  writeLine("MsgDivisionEnd");
  writeLineEnd(ControlFile);
  AreaNumber = 1;
  // A slot with an empty letter gets no division line of its own.
  if (CurrentGroup <= MaxGroups && length(currentEntry().letter) > 0) {
    writeDivisionBegin(currentEntry());
  }
}

void writeDivisionBegin(const GroupEntry& entry) {
  write(ControlFile, "MsgDivisionBegin ");
  write(ControlFile, text(entry.letter));
  writeLine(" ", text(entry.division));
  writeLineEnd(ControlFile);
}

void writeAreaBlock() {
  writeLine("MsgArea ", text(AreaName));
  writeLine(AcsPrefix, text(AccessLevel));
  writeLine(DescPrefix, text(Area.description));
  writeLine(PathPrefix, text(Area.path));
  writeLine(OriginPrefix, text(currentEntry().origin));
  writeLine(TagPrefix, text(Area.tag));
  writeLine(IsLocal ? LocalStyle : EchoStyle, text(StyleExtra));
  writeLine("End MsgArea");
  writeLineEnd(ControlFile);
}
