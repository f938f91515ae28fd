// The console of a POSIX system.
#pragma once

#include <memory>

#include "seams/console.h"

namespace tarvolin {

/// The console on the standard streams. Whether standard output is a
/// terminal, and one that understands control sequences, is decided once,
/// here: only then are the clearing sequence and the bell sent.
std::unique_ptr<Console> makePosixConsole();

}  // namespace tarvolin
