// The program run inside the test process: the same run as the built
// program's, with a recording console and any file system.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "conversion/run_sequence.h"
#include "seams/file_system.h"
#include "support/recording_console.h"

/// What an in-process run gives: its exit status and everything it said.
struct InProcessRun {
  int status = 0;
  RecordingConsole console;
};

/// Runs the program on `args` (without the command name) with `files` and
/// `console`, and returns the exit status. A run waits up to `lockWait` for
/// another run on its control file.
int runInProcess(tarvolin::FileSystem& files, RecordingConsole& console,
                 const std::vector<std::string>& args,
                 std::chrono::milliseconds lockWait = tarvolin::ControlLockWait);

/// Runs the program on `args` with `files` and a new recording console.
InProcessRun runInProcess(tarvolin::FileSystem& files, const std::vector<std::string>& args);
