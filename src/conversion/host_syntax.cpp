// The host's reading rules.
#include "conversion/host_syntax.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

#include "text/text_view.h"

namespace tarvolin {

namespace {

// An empty part does not count as a number, so "1:/5" and "1:2/" are refused as addresses.
bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

namespace {

// The access flags by letter: every area line of every pass asks for its
// flags' classes. Index 0 means none; otherwise the flag's place plus one.
struct AccessFlagIndex {
  uint8_t byLetter[256] = {};
  constexpr AccessFlagIndex() {
    for (size_t i = std::size(AccessFlags); i > 0; --i) {
      byLetter[static_cast<unsigned char>(AccessFlags[i - 1].letter)] = static_cast<uint8_t>(i);
    }
  }
};

constexpr AccessFlagIndex AccessFlagsByLetter;

}  // namespace

std::optional<std::string_view> accessClassOf(char letter) {
  const uint8_t at = AccessFlagsByLetter.byLetter[static_cast<unsigned char>(letter)];
  if (at == 0) return std::nullopt;
  return AccessFlags[at - 1].accessClass;
}

bool isFlagLetter(char letter) {
  return letter == LocalFlag || letter == ReadOnlyFlag || accessClassOf(letter).has_value();
}

std::string flagLetterList() {
  // The braces build the string from four single characters, "o, r"; the loop then adds each class
  // letter with its comma in front.
  std::string list{LocalFlag, ',', ' ', ReadOnlyFlag};
  for (const AccessFlag& flag : AccessFlags) {
    list += ", ";
    list += flag.letter;
  }
  return list;
}

bool isDotOrAddress(std::string_view w) {
  if (w == ".") return true;
  const size_t colon = w.find(':');
  const size_t slash = w.find('/');
  // A slash before the colon must be refused here, since the length slash - colon - 1 used below
  // would wrap around.
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return false;
  }
  std::string_view node = w.substr(slash + 1);
  const size_t dot = node.find('.');
  if (dot != std::string_view::npos) {
    // For "2:50/10.7" the point "7" is checked here and node becomes "10"; a dot with nothing
    // after it is refused.
    if (!isDigits(node.substr(dot + 1))) return false;
    node = node.substr(0, dot);
  }
  return isDigits(w.substr(0, colon)) && isDigits(w.substr(colon + 1, slash - colon - 1)) &&
         isDigits(node);
}

namespace {

// The place of the first blank or tab at or after `at` in `s`, or its end:
// eight bytes at a time while eight are left, as the findings pass cuts
// every area line into its words.
size_t wordEndFrom(std::string_view s, size_t at) {
  constexpr uint64_t Ones = 0x0101010101010101u;
  constexpr uint64_t EightBlanks = Ones * ' ';
  constexpr uint64_t EightTabs = Ones * '\t';
  const size_t wordsEnd = std::endian::native == std::endian::little ? s.size() : 0;
  for (; at + 8 <= wordsEnd; at += 8) {
    const uint64_t chunk = eightBytesAt(s.data() + at);
    const uint64_t blanks = chunk ^ EightBlanks;
    const uint64_t tabs = chunk ^ EightTabs;
    // The high bit of each byte that was a blank or a tab, and of none in
    // front of the first.
    const uint64_t found = (((blanks - Ones) & ~blanks) | ((tabs - Ones) & ~tabs)) & (0x80 * Ones);
    if (found != 0) return at + static_cast<size_t>(std::countr_zero(found)) / 8;
  }
  while (at < s.size() && !isWordSeparator(s[at])) ++at;
  return at;
}

}  // namespace

Words firstWords(std::string_view s, int count) {
  Words w;
  size_t at = 0;
  while (w.count <= count) {
    while (at < s.size() && isWordSeparator(s[at])) ++at;
    if (at == s.size()) break;
    const size_t start = at;
    at = wordEndFrom(s, at);
    if (w.count < count) w.word[w.count] = s.substr(start, at - start);
    ++w.count;
  }
  return w;
}

bool originSaysNothing(std::string_view origin) {
  // Word by word, as far as the first that is no ".": every area block
  // asks this of its division's origin, which mostly has text.
  int dots = 0;
  for (size_t at = 0;; ++at) {
    while (at < origin.size() && isWordSeparator(origin[at])) ++at;
    if (at == origin.size()) return dots != 1;
    if (dots == 2 || origin[at] != '.') return false;
    if (at + 1 < origin.size() && !isWordSeparator(origin[at + 1])) return false;
    ++dots;
  }
}

bool originHasNoText(std::string_view origin) {
  return firstWords(origin, 2).count == 2 && !originSaysNothing(origin);
}

std::string_view originAfterFirstWord(std::string_view origin) {
  const Words words = firstWords(origin, 2);
  if (words.count < 2) return {};
  return origin.substr(static_cast<size_t>(words.word[1].data() - origin.data()));
}

bool isAccessClass(std::string_view word) {
  return std::any_of(std::begin(AccessFlags), std::end(AccessFlags),
                     [word](const AccessFlag& f) { return sameIgnoringCapitals(f.accessClass, word); });
}

bool addressNumberTooLarge(std::string_view address) {
  uint64_t number = 0;
  for (const char c : address) {
    if (c < '0' || c > '9') {
      // Any other character ends a number, so each part is measured alone.
      number = 0;
      continue;
    }
    // `number` is at most 65535 before this step, so the product cannot overflow however long the
    // digits run.
    number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(c - '0'), MaxAddressNumber + 1);
    if (number > MaxAddressNumber) return true;
  }
  return false;
}

}  // namespace tarvolin
