// Cutting a finding line into its parts.
#include "support/finding_line.h"

#include <charconv>

#include "conversion/finding_kinds.h"

std::optional<FindingLine> parseFindingLine(std::string_view text,
                                            const std::vector<std::string>& files) {
  if (text.find('\r') != std::string_view::npos) return std::nullopt;
  for (const std::string& file : files) {
    if (!text.starts_with(file + ":")) continue;
    const std::string_view rest = text.substr(file.size() + 1);
    uint64_t number = 0;
    const std::from_chars_result digits =
        std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (digits.ec != std::errc() || number == 0) return std::nullopt;
    const std::string_view after(digits.ptr,
                                 static_cast<size_t>(rest.data() + rest.size() - digits.ptr));
    const size_t open = text.rfind(" [");
    if (!after.starts_with(": warning: ") || open == std::string_view::npos || text.back() != ']' ||
        !tarvolin::findingKindNamed(text.substr(open + 2, text.size() - open - 3))) {
      return std::nullopt;
    }
    return FindingLine{file, number};
  }
  return std::nullopt;
}
