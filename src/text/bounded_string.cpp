// Bounded text values: every store cuts to the variable's capacity, no
// operation fails.
#include "text/bounded_string.h"

#include <algorithm>
#include <cstring>

BoundedString boundedString(int capacity) noexcept {
  BoundedString s;
  s.capacity = std::clamp(capacity, 1, MaxCapacity);
  return s;
}

BoundedString concat(std::string_view a, std::string_view b) {
  BoundedString r;
  assign(r, a);
  const size_t room = static_cast<size_t>(MaxCapacity - r.len);
  const size_t n = std::min(b.size(), room);
  if (n > 0) std::memcpy(r.chars + r.len, b.data(), n);
  r.len += static_cast<int>(n);
  return r;
}

BoundedString slice(const BoundedString& s, int16_t start, int16_t count) {
  BoundedString r;
  if (count < 1) return r;
  const int from = std::max<int>(start, 1);
  if (from > s.len) return r;
  const int n = std::min<int>(count, s.len - from + 1);
  std::memcpy(r.chars, s.chars + from - 1, static_cast<size_t>(n));
  r.len = n;
  return r;
}

void erase(BoundedString& s, int16_t start, int16_t count) {
  if (start < 1 || start > s.len || count < 1) return;
  const int n = std::min<int>(count, s.len - start + 1);
  std::memmove(s.chars + start - 1, s.chars + start - 1 + n,
               static_cast<size_t>(s.len - (start - 1) - n));
  s.len -= n;
}

int find(std::string_view pattern, const BoundedString& s) {
  if (pattern.empty()) return 0;
  const size_t at = text(s).find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

BoundedString toDecimal(int32_t n) {
  char digits[16];
  int i = sizeof digits;
  // Work in a wider type so that the most negative value has an absolute value.
  int64_t v = n < 0 ? -static_cast<int64_t>(n) : n;
  do {
    digits[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  if (n < 0) digits[--i] = '-';
  BoundedString r;
  assign(r, std::string_view(digits + i, sizeof digits - static_cast<size_t>(i)));
  return r;
}
