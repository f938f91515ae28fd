// The file system on Windows: the program's UTF-8 paths become UTF-16 on
// every call, and the control file is replaced through ReplaceFileW.
#pragma once

#include <memory>

#include "seams/file_system.h"

namespace tarvolin {

/// The Windows file system. A device or a folder as the control file is
/// refused with NotRegularFile. A replacement reads the old control file's
/// first bytes when it is made and lets the file go at once, since Windows
/// keeps the name of a file that is open. Each replacement in progress is
/// watched: Ctrl-C, Ctrl-Break and the closing of the console remove its
/// temporary file and end the process.
std::unique_ptr<FileSystem> makeWindowsFileSystem();

/// The exit status of a process ended by Ctrl-C, Ctrl-Break or the closing
/// of its console, as Windows gives it when nothing handles them
/// (STATUS_CONTROL_C_EXIT).
inline constexpr unsigned long InterruptedExit = 0xC000013Au;

/// The console control handler that the file system installs: for Ctrl-C,
/// Ctrl-Break and the closing of the console it removes the temporary file
/// of the replacement in progress, if any, and ends the process with
/// InterruptedExit; for other events, or with no replacement in progress, it
/// returns 0 and leaves them to the next handler. Declared here so that a
/// test can call it as the system would.
int __stdcall handleConsoleControl(unsigned long event);

}  // namespace tarvolin
