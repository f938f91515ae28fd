// The standard streams, as both consoles use them.
#include "platform/console_stdio.h"

namespace tarvolin {

bool writeStream(std::FILE* stream, std::string_view text, bool flush) {
  // An empty view may hold no pointer at all, and fwrite must not be given
  // a null one even for no bytes.
  const bool written =
      text.empty() || std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return (!flush || std::fflush(stream) == 0) && written;
}

void skipInputLine() {
  int c;
  do {
    c = std::getchar();
  } while (c != '\n' && c != EOF);
}

}  // namespace tarvolin
