// Choosing the control file's line end from the file it replaces.
#include "conversion/line_end_choice.h"

#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "platform/file_services.h"

LineEnd lineEndOf(std::string_view firstBytes) {
  const size_t lf = firstBytes.find('\n');
  if (lf == std::string_view::npos) return LineEnd::CrLf;
  return lf > 0 && firstBytes[lf - 1] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
}

LineEnd lineEndOfOldFile(const char* path) {
  // O_NONBLOCK and O_NOCTTY: should a FIFO or a terminal have taken the
  // regular file's place, opening it neither waits nor takes it over.
  const int fd = Files.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return LineEnd::CrLf;
  bool isRegular = false;
  if (Files.size(fd, &isRegular) < 0 || !isRegular) {
    Files.close(fd);
    return LineEnd::CrLf;
  }
  std::vector<char> sample(LineEndSampleSize);
  size_t filled = 0;
  while (filled < sample.size()) {
    const ssize_t n = Files.read(fd, sample.data() + filled, sample.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Files.close(fd);
      return LineEnd::CrLf;
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  // Only read from: a failure to close changes nothing.
  Files.close(fd);
  return lineEndOf(std::string_view(sample.data(), filled));
}
