// Whole transfers through the file seam, for the tests of the file systems
// in memory: writes and reads repeated until everything has moved, each one
// checked against a transfer limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "seams/file_system.h"

/// Writes all of `bytes` to `file`, in as many writes as it takes; each
/// must move at least one byte and, when `limit` is not 0, at most `limit`.
/// Stops at the first failure and gives it.
tarvolin::Status writeAll(tarvolin::File& file, std::string_view bytes, size_t limit = 0);

/// Reads `file` to its end, in reads of up to 5000 bytes; each must succeed
/// and, when `limit` is not 0, move at most `limit` bytes.
std::string readRest(tarvolin::File& file, size_t limit = 0);
