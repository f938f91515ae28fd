// The one fatal file failure: a file operation after the two opening ones
// that failed. It carries a fixed message, the system's code and the place
// in the program that asked for the operation; the run sequence reports it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "seams/file_system.h"

namespace tarvolin {

inline constexpr std::string_view InOutError = "Input/Output error (EInOutError)";

/// The failure of an operation on a file that is not open.
Status notOpen();
/// The failure of a write that moved no bytes at all.
Status nothingWritten();
/// The failure of a pass over a file whose stamp is no longer what it was
/// when the file was opened.
Status changedSinceOpened();

/// The place in the program's source that asked for a file operation. The
/// compiler fills it in at the call, as std::source_location would; that
/// type is not offered by every compiler the program is built with.
struct Where {
  const char* fileName = "";
  unsigned lineNumber = 0;

  static constexpr Where current(const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE()) {
    return Where{file, line};
  }
};

/// A number that names a place in the program's source, the same on every
/// build of the same source: a hash of the file's name and the line number.
uint32_t placeOf(const Where& where);

/// A failed file operation: its fixed message, the kind and the system's
/// code of its failure, and its place number; and what the system said of
/// it, for the few reports that name the system's reason beside the file.
struct IoFailure {
  std::string_view message;
  StatusKind kind = StatusKind::IoError;
  SystemCode code = 0;
  uint32_t place = 0;
  std::string reason;
};

/// Throws the IoFailure of an operation asked for at `where` that gave
/// `status`. A status that tells no failure counts as an I/O error, so that
/// a failure never carries "no error".
[[noreturn]] void throwIoFailure(std::string_view message, const Status& status,
                                 const Where& where);

}  // namespace tarvolin
