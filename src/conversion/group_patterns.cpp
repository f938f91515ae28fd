// The patterns of --group: their option words, and tags matched against
// them.
#include "conversion/group_patterns.h"

#include "text/text_view.h"

namespace tarvolin {

bool parseGroupPattern(std::string_view value, GroupPattern& taken) {
  const size_t sign = value.rfind('=');
  if (sign == std::string_view::npos || sign == 0 || value.size() - sign != 2) return false;
  const char letter = value[sign + 1];
  if (!isLetter(letter)) return false;
  taken.pattern = value.substr(0, sign);
  taken.letter = upperCase(letter);
  return true;
}

bool matchesPattern(std::string_view pattern, std::string_view tag) {
  // The tag is matched from left to right; at a mismatch after a '*', that
  // '*' takes one more character and the match goes on from there. Each
  // '*' only ever moves on, so the work is at most the product of the two
  // lengths.
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t starTag = 0;
  while (t < tag.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starTag = t;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || lowerCase(pattern[p]) == lowerCase(tag[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++starTag;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int firstMatchingPattern(const std::vector<GroupPattern>& patterns, std::string_view tag) {
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (matchesPattern(patterns[i].pattern, tag)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace tarvolin
