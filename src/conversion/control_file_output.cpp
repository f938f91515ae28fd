// Control file output: writes divisions and area blocks, one configuration
// pass per group, holding no list of areas.
#include "conversion/control_file_output.h"

#include <charconv>
#include <cstring>

#include "conversion/configuration_line.h"
#include "conversion/version.h"

namespace tarvolin {

namespace {

/// The longest area name: a letter and up to four digits.
constexpr int AreaNameCapacity = 5;

// One line of the control file. A failure is placed at the caller's line.
void writeLine(LineWriter& control, std::string_view first, std::string_view second = {},
               std::string_view third = {}, const Where& where = Where::current()) {
  writeText(control, first, where);
  writeText(control, second, where);
  writeText(control, third, where);
  writeLineEnd(control, where);
}

// One area pass for the group in slot `slot` (from 0): its areas, the end
// of its division and, when the next slot calls for it, the next division
// line.
void runAreaPass(LineReader& config, LineWriter& control, const GroupTable& groups, int slot,
                 AreaState& state);

}  // namespace

// The digits have no sign and no leading zeros.
BoundedString areaNameFor(const GroupEntry& entry, int32_t number) {
  char name[1 + 11];
  std::memcpy(name, entry.letter.chars, static_cast<size_t>(entry.letter.len));
  const std::to_chars_result digits =
      std::to_chars(name + entry.letter.len, name + sizeof name, number);
  BoundedString result = boundedString(AreaNameCapacity);
  assign(result, std::string_view(name, static_cast<size_t>(digits.ptr - name)));
  return result;
}

void takeFlags(AreaState& state) {
  const DecodedFlags flags = decodeFlags(text(state.area.flags));
  state.isLocal = flags.local;
  state.isReadOnly = flags.readOnly;
  if (flags.accessClass) assign(state.accessLevel, *flags.accessClass);
  // The rest is a view of the flags themselves, which assign allows.
  assign(state.area.flags, flags.rest);
}

void writeControlFile(LineReader& config, LineWriter& control, const GroupTable& groups,
                      AreaState& state) {
  writeHeader(control);
  // The first division line stands even when there is no group at all.
  writeDivisionBegin(control, groups.entries[0]);
  for (int slot = 0; slot < groups.count; ++slot) runAreaPass(config, control, groups, slot, state);
}

namespace {

void runAreaPass(LineReader& config, LineWriter& control, const GroupTable& groups, int slot,
                 AreaState& state) {
  const GroupEntry& entry = groups.entries[slot];
  readAgain(config);
  BoundedString line = configurationLine();
  // Numbering goes on past 32767 areas in one group.
  int32_t areaNumber = 1;
  // The name of the group's next area; it changes only when an area is
  // written, so it is made only then.
  BoundedString name = areaNameFor(entry, areaNumber);
  while (!atEnd(config)) {
    readLine(config, line);
    std::string_view areaText;
    if (!parseAreaLineExceptPath(line, state.area, areaText)) continue;
    if (text(state.area.group) != text(entry.letter)) continue;
    // Only the area block reads the path, right here: an area line of
    // another group may leave it as it was.
    takeAreaPath(line, areaText, state.area);
    takeFlags(state);
    areaNumber += 1;
    writeAreaBlock(control, text(name), entry, state);
    name = areaNameFor(entry, areaNumber);
  }
  writeDivisionEnd(control);
  // A slot with an empty letter gets no division line of its own.
  const int next = slot + 1;
  if (next < MaxGroups && length(groups.entries[next].letter) > 0) {
    writeDivisionBegin(control, groups.entries[next]);
  }
}

}  // namespace

void writeDivisionBegin(LineWriter& control, const GroupEntry& entry) {
  writeText(control, DivisionBeginWord);
  writeText(control, text(entry.letter));
  writeLine(control, " ", text(entry.division));
  writeLineEnd(control);
}

void writeAreaBlock(LineWriter& control, std::string_view areaName, const GroupEntry& entry,
                    const AreaState& state, MessageBase base) {
  writeLine(control, AreaBeginWord, areaName);
  writeLine(control, AcsPrefix, text(state.accessLevel));
  writeLine(control, DescPrefix, text(state.area.description));
  writeLine(control, PathPrefix, text(state.area.path));
  writeLine(control, OriginPrefix, text(entry.origin));
  writeLine(control, TagPrefix, text(state.area.tag));
  writeText(control, StylePrefix);
  writeText(control, base == MessageBase::Squish ? SquishBase : MsgBase);
  if (state.isLocal) {
    writeLine(control, LocalStyleWords, state.isReadOnly ? " " : "",
              state.isReadOnly ? ReadOnlyWord : "");
  } else {
    writeLine(control, EchoStyleWords, state.isReadOnly ? ReadOnlyWord : "");
  }
  writeLine(control, AreaEndLine);
  writeLineEnd(control);
}

void writeHeader(LineWriter& control) {
  writeLine(control, HeaderComment);
  writeLineEnd(control);
}

void writeDivisionEnd(LineWriter& control) {
  writeLine(control, DivisionEndLine);
  writeLineEnd(control);
}

}  // namespace tarvolin
