// The run sequence: the program from start to exit. Takes the two paths
// from the command line, speaks to the user, opens the configuration,
// creates the control file and hands over to the group and area passes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "seams/console.h"
#include "seams/file_system.h"

namespace tarvolin {

/// Exit status after "Finished!".
inline constexpr int ExitSuccess = 0;
/// Exit status of a failed run.
inline constexpr int ExitFailure = 1;
/// Exit status of a command line that cannot be used.
inline constexpr int ExitUsage = 2;

/// The most findings that a run shows after "Finished!"; --check shows all.
inline constexpr uint64_t MaxShownFindings = 100;

/// What a run says on standard error, after the control file's path, when
/// the new control file keeps the CR LF line ends of the one it replaces on
/// a system whose host build reads LF only.
inline constexpr std::string_view KeptCrLfNote =
    ": note: the control file keeps the CR LF line ends of the file it replaces, which the host "
    "built for this system misreads; --line-end=lf converts them";

/// How long a run waits for another run on the same control file to end
/// before it stops.
inline constexpr std::chrono::milliseconds ControlLockWait{60000};

/// Runs the whole conversion on the program's arguments (argv[0] is the
/// command name), reaching files through `files` and the user through
/// `console`, and returns the exit status. Every file it opens is closed
/// again on every way out, and the temporary file of the new control file
/// removed unless it took the old one's place; running out of memory is one
/// of those ways. From before the old control file is opened until the run
/// ends, it holds the control file's lock; while another run holds it, it
/// waits up to `lockWait`, and then stops.
int run(int argc, const char* const* argv, FileSystem& files, Console& console,
        std::chrono::milliseconds lockWait = ControlLockWait);

/// Writes the report of memory that ran out and returns the exit status of
/// the run; for main too, where memory runs out before the run begins. The
/// text needs no memory. With `quiet` (--quiet), it goes to standard error.
int reportNotEnoughMemory(Console& console, bool quiet = false);

}  // namespace tarvolin
