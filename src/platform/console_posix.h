// The console of a POSIX system: the console on the standard streams, whose
// screen and tones are the terminal's control sequences and bell.
#pragma once

#include "platform/console_stdio.h"

namespace tarvolin {

using PosixConsole = StdioConsole;

}  // namespace tarvolin
