// The program run inside the test process: the same run as the built
// program's, with the recording console and any file system.
#pragma once

#include <string>
#include <vector>

#include "text/file_system.h"

/// Empties the recording console, runs the program on `args` (without the
/// command name) with `files`, and returns the exit status.
int runInProcess(tarvolin::FileSystem& files, const std::vector<std::string>& args);
