// Choosing the control file's line end from the file it replaces.
#include "conversion/line_end_choice.h"

#include <vector>

namespace tarvolin {

LineEnd lineEndOf(std::string_view firstBytes) {
  const size_t lf = firstBytes.find('\n');
  if (lf == std::string_view::npos) return LineEnd::CrLf;
  return lf > 0 && firstBytes[lf - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

bool lineEndOfOldFile(Replacement& replacement, LineEnd& lineEnd) {
  std::vector<char> sample(LineEndSampleSize);
  size_t got = 0;
  if (!replacement.readOldStart(sample.data(), sample.size(), got).ok()) return false;
  lineEnd = lineEndOf(std::string_view(sample.data(), got));
  return true;
}

}  // namespace tarvolin
