// Bounded text values: a string of at most a fixed number of bytes that
// silently cuts every assignment to that number.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

/// The largest capacity a bounded value can have.
inline constexpr int MaxCapacity = 255;

/// A text of at most `capacity` bytes. Characters are bytes (0 to 255, byte 0
/// included); positions are 1-based. A new value is empty.
struct BoundedString {
  int capacity = MaxCapacity;
  int len = 0;
  char chars[MaxCapacity];
};

/// An empty value that holds at most `capacity` (1 to 255) characters.
BoundedString boundedString(int capacity) noexcept;

/// The value's characters, as a view that lives as long as the value.
inline std::string_view text(const BoundedString& s) {
  return std::string_view(s.chars, static_cast<size_t>(s.len));
}

inline int length(const BoundedString& s) { return s.len; }

/// The character at position `i`, 1 <= i <= length.
inline char charAt(const BoundedString& s, int i) { return s.chars[i - 1]; }

/// Stores `source` in `dest`, cut to the capacity of `dest`. The source may
/// be a view of `dest` itself. Inline, since the passes call it for every
/// field of every area line.
inline void assign(BoundedString& dest, std::string_view source) {
  const size_t n = source.size() < static_cast<size_t>(dest.capacity) ? source.size()
                                                                       : static_cast<size_t>(dest.capacity);
  // An empty view may carry no pointer at all.
  if (n > 0) std::memmove(dest.chars, source.data(), n);
  dest.len = static_cast<int>(n);
}

/// assign for a `piece` that is a view of the characters of `from`, another
/// value. Short pieces are copied as a fixed number of characters read
/// within the storage of `from`, without a call to a library copy; what
/// lands past the piece's length is no part of the value.
inline void assignPart(BoundedString& dest, const BoundedString& from, std::string_view piece) {
  const size_t n = piece.size() < static_cast<size_t>(dest.capacity) ? piece.size()
                                                                      : static_cast<size_t>(dest.capacity);
  const size_t offset = static_cast<size_t>(piece.data() - from.chars);
  if (n <= 32 && offset + 32 <= sizeof from.chars) {
    std::memcpy(dest.chars, piece.data(), 32);
  } else if (n <= 96 && offset + 96 <= sizeof from.chars) {
    std::memcpy(dest.chars, piece.data(), 96);
  } else {
    std::memmove(dest.chars, piece.data(), n);
  }
  dest.len = static_cast<int>(n);
}

/// `a` followed by `b`, cut to 255 characters.
BoundedString concat(std::string_view a, std::string_view b);

/// Up to `count` characters from `start` on. A start below 1 counts as 1
/// (the count is not reduced); a count below 1 or a start past the end gives
/// an empty value.
BoundedString slice(const BoundedString& s, int16_t start, int16_t count);

/// Removes up to `count` characters from `start` on. A start below 1 or past
/// the end, or a count below 1, leaves `s` unchanged.
void erase(BoundedString& s, int16_t start, int16_t count);

/// Position of the leftmost occurrence of `pattern` in `s`, or 0 when the
/// pattern is empty or does not occur.
int find(std::string_view pattern, const BoundedString& s);

/// Decimal digits of `n`, with a leading minus sign when negative, no leading
/// zeros and no blanks. Area numbers past the 16-bit range use it too.
BoundedString toDecimal(int32_t n);

/// Same length and the same byte at every position; capacities play no part.
inline bool equals(std::string_view a, std::string_view b) { return a == b; }

/// Whether the first characters of `s` are exactly `keyword`.
inline bool startsWith(std::string_view s, std::string_view keyword) {
  return s.size() >= keyword.size() && s.substr(0, keyword.size()) == keyword;
}
