// Bounded text values: a string of at most a fixed number of bytes that
// silently cuts every assignment to that number.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarvolin {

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

/// Appends `tail` to `dest`, cut to the capacity of `dest`.
inline void append(BoundedString& dest, std::string_view tail) {
  const size_t room = static_cast<size_t>(dest.capacity - dest.len);
  const size_t n = tail.size() < room ? tail.size() : room;
  if (n > 0) std::memcpy(dest.chars + dest.len, tail.data(), n);
  dest.len += static_cast<int>(n);
}

/// Whether the first characters of `s` are exactly `keyword`.
inline bool startsWith(std::string_view s, std::string_view keyword) {
  // The first character tells most lines apart without a compare of all.
  return s.size() >= keyword.size() && (keyword.empty() || s[0] == keyword[0]) &&
         s.substr(0, keyword.size()) == keyword;
}

}  // namespace tarvolin
