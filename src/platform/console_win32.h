// The console on Windows.
#pragma once

#include <memory>

#include "seams/console.h"

namespace tarvolin {

/// The console on the standard streams, in binary mode. Whether standard
/// output is a console is decided once, here: only then is the screen
/// cleared, a tone sounded and the output code page set to UTF-8.
std::unique_ptr<Console> makeWindowsConsole();

}  // namespace tarvolin
