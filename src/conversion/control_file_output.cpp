// Control file output: the header, division lines and area blocks, as the
// readings hand them over.
#include "conversion/control_file_output.h"

#include <charconv>
#include <cstring>

#include "conversion/configuration_line.h"
#include "conversion/finding_text.h"
#include "conversion/version.h"

namespace tarvolin {

namespace {

// One line of the control file. A failure is placed at the caller's line.
void writeLine(LineWriter& control, std::string_view first, std::string_view second = {},
               std::string_view third = {}, const Where& where = Where::current()) {
  writeText(control, first, where);
  writeText(control, second, where);
  writeText(control, third, where);
  writeLineEnd(control, where);
}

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

uint64_t firstRepeatedName(int letterLength) {
  uint64_t first = 1;
  for (int i = letterLength; i < AreaNameCapacity; ++i) first *= 10;
  return first;
}

std::string repeatedNameText(const GroupEntry& entry, uint64_t number) {
  const std::string name(text(areaNameFor(entry, static_cast<int32_t>(number))));
  return "area " + std::to_string(number) + " of division " + quoted(text(entry.letter)) +
         " is named " + quoted(name) + ", as area " + std::to_string(number / 10) +
         " is, and every area after it repeats a name too: an area name holds " +
         std::to_string(AreaNameCapacity) + " characters, and the host takes two areas of one "
         "name for one";
}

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
  if (length(state.originAddress) > 0) {
    // The division's second word and text follow; "." leaves the second
    // address to the host when the division gives none.
    const std::string_view rest = originAfterFirstWord(text(entry.origin));
    writeText(control, OriginPrefix);
    writeLine(control, text(state.originAddress), " ", rest.empty() ? "." : rest);
  } else if (!originSaysNothing(text(entry.origin))) {
    writeLine(control, OriginPrefix, text(entry.origin));
  }
  // The host keeps a Tag value with the blanks after it, and compares the
  // tag so kept with its toss log's lines: the blank that ended the tag on
  // its ;EchoSpec line is no part of it.
  std::string_view tag = text(state.area.tag);
  if (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
  writeLine(control, TagPrefix, tag);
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
