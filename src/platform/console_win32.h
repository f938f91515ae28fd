// The console on Windows: the console on the standard streams, in binary
// mode, whose screen and tones are the console's own calls.
#pragma once

#include "platform/console_stdio.h"

namespace tarvolin {

using WindowsConsole = StdioConsole;

}  // namespace tarvolin
