// What the POSIX and Windows consoles share: writing to the C library's
// standard streams and reading a line from standard input.
#pragma once

#include <cstdio>
#include <string_view>

namespace tarvolin {

/// Writes the bytes to `stream`, and flushes it when `flush` is set. False
/// when they could not all be written or flushed.
bool writeStream(std::FILE* stream, std::string_view text, bool flush);

/// Reads standard input up to and with the next line feed, or to its end.
void skipInputLine();

}  // namespace tarvolin
