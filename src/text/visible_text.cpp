// Visible escapes for what a terminal would act on.
#include "text/visible_text.h"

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

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++i;
    } else if (byte == '\t') {
      out += "\\t";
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

}  // namespace tarvolin
