// Visible escapes for what a terminal would act on.
#include "text/visible_text.h"

#include <algorithm>
#include <iterator>

namespace tarvolin {

namespace {

void appendEscape(std::string& out, unsigned char byte) {
  constexpr char Hex[] = "0123456789abcdef";
  out += "\\x";
  out += Hex[byte >> 4];
  out += Hex[byte & 0xF];
}

// The length of the valid UTF-8 sequence of two or more bytes at the start
// of `s`, or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
size_t sequenceLength(std::string_view s) {
  const auto at = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto follows = [&](size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return i < s.size() && at(i) >= low && at(i) <= high;
  };
  const unsigned char lead = at(0);
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
  if (lead == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
  if (lead == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
  if (lead >= 0xE1 && lead <= 0xEF) return follows(1) && follows(2) ? 3 : 0;
  if (lead == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
  if (lead == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
  return 0;
}

// The code point of the valid UTF-8 sequence of `n` (2 to 4) bytes at the
// start of `s`.
char32_t codePointOf(std::string_view s, size_t n) {
  const auto at = [&s](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  if (n == 2) return ((at(0) & 0x1F) << 6) | (at(1) & 0x3F);
  if (n == 3) return ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
  return ((at(0) & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) | (at(3) & 0x3F);
}

// Whether `c` is a format character (Unicode's general category Cf: the
// bidirectional overrides and isolates, the left-to-right and right-to-left
// marks, zero-width characters, the byte-order mark, tag characters...) or
// the line or paragraph separator: each changes how the text around it is
// shown without showing itself.
struct CodeRange {
  char32_t first;
  char32_t last;
};

bool isFormatCharacter(char32_t c) {
  static constexpr CodeRange Ranges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  return std::any_of(std::begin(Ranges), std::end(Ranges),
                     [c](const CodeRange& range) { return c >= range.first && c <= range.last; });
}

void appendCodePointEscape(std::string& out, char32_t c) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = c; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), Hex[rest & 0xF]);
  }
  out += "\\u{";
  out += digits;
  out += '}';
}

// visibleText, with a tab kept as it is when `keepTabs` is set.
std::string escaped(std::string_view text, bool keepTabs) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++i;
    } else if (byte == '\t') {
      out += keepTabs ? "\t" : "\\t";
      ++i;
    } else if (byte == '\n') {
      out += "\\n";
      ++i;
    } else if (byte == '\r') {
      out += "\\r";
      ++i;
    } else if (const size_t n = byte >= 0x80 ? sequenceLength(text.substr(i)) : 0; n > 0) {
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F: some
      // terminals act on them as on ESC sequences.
      if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
        appendEscape(out, byte);
        appendEscape(out, static_cast<unsigned char>(text[i + 1]));
      } else if (const char32_t c = codePointOf(text.substr(i), n); isFormatCharacter(c)) {
        appendCodePointEscape(out, c);
      } else {
        out.append(text.substr(i, n));
      }
      i += n;
    } else {
      appendEscape(out, byte);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string visibleText(std::string_view text) { return escaped(text, false); }

std::string dialogueText(std::string_view text) { return escaped(text, true); }

}  // namespace tarvolin
