// Control file output: the header, division lines and area blocks, as the
// readings hand them over.
#include "conversion/control_file_output.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "conversion/configuration_line.h"
#include "conversion/finding_text.h"
#include "conversion/version.h"

namespace tarvolin {

namespace {

// One line of the control file. A failure is placed at the caller's line.
// Inline at every line of a block: most of its pieces are words of the host
// of a known length, whose copies then need no call of the library.
[[gnu::always_inline]] inline void writeLine(LineWriter& control, std::string_view first,
                                             std::string_view second = {},
                                             std::string_view third = {},
                                             const Where& where = Where::current()) {
  writeText(control, first, where);
  writeText(control, second, where);
  writeText(control, third, where);
  writeLineEnd(control, where);
}

// The most characters of an Origin line's value: an address of the area's
// own, a blank, and the division's origin after its first word.
constexpr size_t OriginCapacity = AddressCapacity + 1 + LineCapacity;

// The value of the Origin line of an area in the division of `entry`: an
// address of the area's own, then the division's second word and text (".",
// which leaves the second address to the host, when the division gives
// none), put together in `buffer`; else the division's origin, unless it
// says nothing; none when the block gets no Origin line.
std::optional<std::string_view> originValue(const GroupEntry& entry, const AreaState& state,
                                            char (&buffer)[OriginCapacity]) {
  if (length(state.originAddress) == 0) {
    if (originSaysNothing(text(entry.origin))) return std::nullopt;
    return text(entry.origin);
  }
  std::string_view rest = originAfterFirstWord(text(entry.origin));
  if (rest.empty()) rest = ".";
  size_t used = 0;
  for (const std::string_view part : {text(state.originAddress), std::string_view(" "), rest}) {
    part.copy(buffer + used, part.size());
    used += part.size();
  }
  return std::string_view(buffer, used);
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

void writeAreaBlock(LineWriter& control, AreaNaming& naming, const GroupEntry& entry,
                    const AreaState& state, MessageBase base) {
  BlockValues values;
  auto& value = values.value;
  value[static_cast<int>(BlockValue::Acs)] = text(state.accessLevel);
  value[static_cast<int>(BlockValue::Desc)] = text(state.area.description);
  value[static_cast<int>(BlockValue::Path)] = text(state.area.path);
  // The host keeps a Tag value with the blanks after it, and compares the
  // tag so kept with its toss log's lines: the blank that ended the tag on
  // its ;EchoSpec line is no part of it.
  std::string_view tag = text(state.area.tag);
  if (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
  value[static_cast<int>(BlockValue::Tag)] = tag;
  char originText[OriginCapacity];
  const std::optional<std::string_view> origin = originValue(entry, state, originText);
  values.hasOrigin = origin.has_value();
  value[static_cast<int>(BlockValue::Origin)] = origin.value_or(std::string_view());
  // The Style line: the base, the words of an echo or a local area, and
  // the read-only word.
  char style[64];
  size_t styleLength = 0;
  const std::string_view words = state.isLocal ? LocalStyleWords : EchoStyleWords;
  for (const std::string_view part :
       {base == MessageBase::Squish ? SquishBase : MsgBase, words,
        std::string_view(state.isLocal && state.isReadOnly ? " " : ""),
        state.isReadOnly ? ReadOnlyWord : std::string_view()}) {
    part.copy(style + styleLength, part.size());
    styleLength += part.size();
  }
  value[static_cast<int>(BlockValue::Style)] = std::string_view(style, styleLength);

  const std::vector<std::string>* handLines = nullptr;
  const BoundedString name = nameNextArea(naming, entry, values, handLines);
  writeLine(control, AreaBeginWord, text(name));
  writeLine(control, AcsPrefix, value[static_cast<int>(BlockValue::Acs)]);
  writeLine(control, DescPrefix, value[static_cast<int>(BlockValue::Desc)]);
  writeLine(control, PathPrefix, value[static_cast<int>(BlockValue::Path)]);
  if (values.hasOrigin) writeLine(control, OriginPrefix, value[static_cast<int>(BlockValue::Origin)]);
  writeLine(control, TagPrefix, tag);
  writeLine(control, StylePrefix, value[static_cast<int>(BlockValue::Style)]);
  // Statements a sysop added to the old block by hand follow its Style line.
  if (handLines != nullptr) {
    for (const std::string& line : *handLines) writeLine(control, line);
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
