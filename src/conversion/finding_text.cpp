// The pieces of findings' texts.
#include "conversion/finding_text.h"

#include "text/text_view.h"
#include "text/visible_text.h"

namespace tarvolin {

// Builds the small pieces of text that findings are put together from, each as a new string with
// no state shared between calls.
std::string quoted(std::string_view s) { return joined({"'", visibleText(s), "'"}); }

std::string bytes(int n) { return std::to_string(n) + " bytes"; }

std::string ordinal(int n) {
  const int tens = n % 100;
  const char* suffix = "th";
  // Numbers ending in 11 to 13 keep "th": 111 gives "111th", but 121 leaves 21 here and gives
  // "121st".
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::string lineName(uint64_t line, std::string_view otherFile) {
  std::string name = joined({"line ", std::to_string(line)});
  if (!otherFile.empty()) name += joined({" of ", otherFile});
  return name;
}

std::string longLineText(int capacity) {
  return joined({"line is longer than ", bytes(capacity), "; the rest is not read"});
}

}  // namespace tarvolin
