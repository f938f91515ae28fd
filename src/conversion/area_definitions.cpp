// Area definitions: cuts ";EchoSpec" and "Echoarea" lines into the area
// values.
#include "conversion/area_definitions.h"

#include <bit>
#include <cstdint>

#include "conversion/host_syntax.h"
#include "text/text_view.h"
#include "text/vector_instructions.h"

namespace tarvolin {

// ";EchoSpec", one skipped character, the tag up to and with its ending
// blank, the group letter, two skipped characters, the description up to a
// double quote, and after one more skipped character the flags.
std::string_view echoSpecGroup(std::string_view line) {
  std::string_view rest = dropFront(line, beforeValues(EchoSpecKeyword));
  // The blank after the tag, looked for sixteen bytes at once where the
  // line has them, else eight at a time while eight are left: a tag is a
  // few characters, too few for a library search to pay, and every pass
  // asks this of every ;EchoSpec line.
#if defined(__SSE2__)
  if (rest.size() >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data()));
    const auto blanks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    if (blanks != 0) return front(dropFront(rest, std::countr_zero(blanks) + 1), 1);
  }
#endif
  constexpr uint64_t Ones = 0x0101010101010101u;
  size_t blank = 0;
  const size_t wordsEnd = std::endian::native == std::endian::little ? rest.size() : 0;
  for (; blank + 8 <= wordsEnd; blank += 8) {
    const uint64_t blanks = eightBytesAt(rest.data() + blank) ^ (uint64_t{' '} * Ones);
    // The high bit of each byte that was a blank, and of none before it.
    const uint64_t found = (blanks - Ones) & ~blanks & (0x80 * Ones);
    if (found != 0) {
      blank += static_cast<size_t>(std::countr_zero(found)) / 8;
      rest.remove_prefix(blank + 1);
      return front(rest, 1);
    }
  }
  while (blank < rest.size() && rest[blank] != ' ') ++blank;
  if (blank < rest.size()) rest.remove_prefix(blank + 1);
  return front(rest, 1);
}

EchoSpecParts echoSpecParts(std::string_view line) {
  EchoSpecParts parts;
  std::string_view rest = dropFront(line, beforeValues(EchoSpecKeyword));
  const int blank = positionOf(' ', rest);
  parts.tag = front(rest, blank);
  rest = dropFront(rest, blank);
  parts.group = front(rest, 1);
  rest = dropFront(rest, 3);
  const int quote = positionOf('"', rest);
  parts.description = front(rest, quote - 1);
  rest = dropFront(rest, quote);
  parts.flags = dropFront(rest, 1);
  parts.afterDescription = rest;
  return parts;
}

std::string_view takeEchoSpecLine(const BoundedString& line, AreaSpec& area) {
  const EchoSpecParts parts = echoSpecParts(text(line));
  assignPart(area.tag, line, parts.tag);
  assignPart(area.group, line, parts.group);
  assignPart(area.description, line, parts.description);
  assignPart(area.flags, line, parts.flags);
  return parts.afterDescription;
}

bool parseAreaLineExceptPath(const BoundedString& line, AreaSpec& area,
                             std::string_view& areaText) {
  std::string_view rest = text(line);
  // What follows the description of an ";EchoSpec" line is an area line
  // when it begins with the keyword.
  if (startsWith(rest, EchoSpecKeyword)) rest = takeEchoSpecLine(line, area);
  if (!startsWith(rest, AreaKeyword)) return false;
  areaText = rest;
  return true;
}

std::string_view areaPathIn(std::string_view areaText) {
  std::string_view rest = dropFront(areaText, beforeValues(AreaKeyword));
  rest = dropFront(rest, positionOf(' ', rest));
  return front(rest, positionOf(' ', rest));
}

void takeAreaPath(const BoundedString& line, std::string_view areaText, AreaSpec& area) {
  assignPart(area.path, line, areaPathIn(areaText));
}

DecodedFlags decodeFlags(std::string_view flags) {
  DecodedFlags d;
  for (int i = 0; i < FlagsRead; ++i) {
    const std::string_view flag = dropFront(flags, i * FlagWidth);
    if (flag.size() < 2) continue;
    const char letter = flag[1];
    d.letters[i] = letter;
    if (letter == LocalFlag) {
      d.local = true;
    } else if (letter == ReadOnlyFlag) {
      d.readOnly = true;
    } else if (const std::optional<std::string_view> named = accessClassOf(letter)) {
      d.accessClass = named;
    }
  }
  d.rest = dropFront(flags, FlagsRead * FlagWidth);
  return d;
}

bool isNodeAddress(std::string_view word) {
  word = word.substr(0, word.find('@'));
  bool digits = false;
  // The parts in their order: zone and ':', net and '/', node, '.' and
  // point; each separator at most once and after the ones before it.
  std::string_view separators = ":/.";
  for (const char c : word) {
    if (c >= '0' && c <= '9') {
      digits = true;
      continue;
    }
    const size_t at = separators.find(c);
    if (at == std::string_view::npos) return false;
    separators.remove_prefix(at + 1);
  }
  return digits;
}

}  // namespace tarvolin
