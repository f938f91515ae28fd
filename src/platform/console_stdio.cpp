// The console's members that both platforms share: writing to the C
// library's standard streams and reading a line from standard input.
#include "platform/console_stdio.h"

#include <cstdio>

namespace tarvolin {
namespace {

/// Writes the bytes to `stream`, and flushes it when `flush` is set. False
/// when they could not all be written or flushed.
bool writeStream(std::FILE* stream, std::string_view text, bool flush) {
  // An empty view may hold no pointer at all, and fwrite must not be given
  // a null one even for no bytes.
  const bool written =
      text.empty() || std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return (!flush || std::fflush(stream) == 0) && written;
}

}  // namespace

// Each write is shown at once, so that progress dots appear one by one.
bool StdioConsole::writeOut(std::string_view text) { return writeStream(stdout, text, true); }

bool StdioConsole::writeError(std::string_view text) { return writeStream(stderr, text, false); }

// Reads standard input up to and with the next line feed, or to its end.
void StdioConsole::readLine() {
  int c;
  do {
    c = std::getchar();
  } while (c != '\n' && c != EOF);
}

}  // namespace tarvolin
