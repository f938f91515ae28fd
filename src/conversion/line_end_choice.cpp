// Choosing the control file's line end from the file it replaces.
#include "conversion/line_end_choice.h"

#include <memory>
#include <vector>

namespace tarvolin {

LineEnd lineEndOf(std::string_view firstBytes) {
  const size_t lf = firstBytes.find('\n');
  if (lf == std::string_view::npos) return LineEnd::CrLf;
  return lf > 0 && firstBytes[lf - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

LineEnd lineEndOfOldFile(FileSystem& files, std::string_view path) {
  // A device or a FIFO is never read from; opening for reading refuses
  // anything but a regular file as well, should one take the file's place.
  if (files.kindOf(path) != FileKind::Regular) return LineEnd::CrLf;
  std::unique_ptr<File> file;
  if (files.openForReading(path, file) != 0) return LineEnd::CrLf;
  std::vector<char> sample(LineEndSampleSize);
  size_t filled = 0;
  while (filled < sample.size()) {
    size_t got = 0;
    if (file->read(sample.data() + filled, sample.size() - filled, got) != 0) {
      return LineEnd::CrLf;
    }
    if (got == 0) break;
    filled += got;
  }
  // Only read from: a failure to close changes nothing.
  (void)file->close();
  return lineEndOf(std::string_view(sample.data(), filled));
}

}  // namespace tarvolin
