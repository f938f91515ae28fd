// Choosing the control file's line end from the file it replaces.
#include "conversion/line_end_choice.h"

#include <vector>

namespace tarvolin {

LineEnd lineEndOf(std::string_view firstBytes, LineEnd system) {
  const size_t lf = firstBytes.find('\n');
  if (lf == std::string_view::npos) return system;
  // The test of lf > 0 comes first because a line feed at the very start has no byte before it to
  // look at.
  return lf > 0 && firstBytes[lf - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

LineEnd systemLineEnd(std::string_view textLineEnd) {
  return textLineEnd == "\n" ? LineEnd::Lf : LineEnd::CrLf;
}

bool lineEndOfOldFile(Replacement& replacement, LineEnd system, LineEnd& lineEnd) {
  std::vector<char> sample(LineEndSampleSize);
  size_t got = 0;
  if (!replacement.readOldStart(sample.data(), sample.size(), got).ok()) return false;
  // Only the `got` bytes count; with none read, no line feed is found and `system` is chosen.
  lineEnd = lineEndOf(std::string_view(sample.data(), got), system);
  return true;
}

}  // namespace tarvolin
