// Cutting a line into its parts by 1-based positions, on views of the line:
// the group and area parsers drop characters from the front of what is left
// as erasing them from the value would, without copying the rest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvolin {

/// The eight bytes at `data` as one word, the first in the lowest bits on
/// the processors the program is built for: for looking at text a word at
/// a time.
inline uint64_t eightBytesAt(const char* data) {
  uint64_t word = 0;
  std::memcpy(&word, data, 8);
  return word;
}

/// `s` without its first `count` characters; unchanged for a count below 1,
/// empty when the count reaches past the end.
inline std::string_view dropFront(std::string_view s, int count) {
  if (count < 1) return s;
  return s.substr(std::min(static_cast<size_t>(count), s.size()));
}

/// The first `count` characters of `s`, all of them when it is shorter;
/// empty for a count below 1.
inline std::string_view front(std::string_view s, int count) {
  if (count < 1) return s.substr(0, 0);
  return s.substr(0, static_cast<size_t>(count));
}

/// The 1-based position of the first `c` in `s`, or 0 when there is none.
inline int positionOf(char c, std::string_view s) {
  const size_t at = s.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

/// `c` with A to Z made small; every other byte as it is.
inline char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// `c` with a to z made capital; every other byte as it is.
inline char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/// Whether `c` is one of the letters A to Z or a to z.
inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// Whether `a` and `b` hold the same bytes when A to Z count as a to z.
inline bool sameIgnoringCapitals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return lowerCase(x) == lowerCase(y); });
}

/// The pieces joined into one string, as a message is made from its parts.
/// (Made with operator+ on temporaries, such a message draws a false warning
/// of overlapping copies from GCC 12 when it optimises: its bug 105651.)
inline std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string whole;
  for (const std::string_view piece : pieces) whole += piece;
  return whole;
}

}  // namespace tarvolin
