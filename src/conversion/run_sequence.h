// The run sequence: the program from start to exit. Takes the two paths
// from the command line, speaks to the user, opens the configuration,
// creates the control file and hands over to the group and area passes.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/bounded_string.h"
#include "text/line_file.h"

/// Parameter 1: the path of the configuration.
extern BoundedString InputPath;
/// Parameter 2: the path of the control file.
extern BoundedString OutputPath;
/// The configuration, bound to InputPath.
extern LineFile ConfigFile;
/// The control file, bound to OutputPath (or to the temporary file that
/// replaces it).
extern LineFile ControlFile;

/// Exit status after "Finished!".
inline constexpr int ExitSuccess = 0;
/// Exit status of a failed run.
inline constexpr int ExitFailure = 1;
/// Exit status of a command line that cannot be used.
inline constexpr int ExitUsage = 2;

/// The most findings that a run shows after "Finished!"; --check shows all.
inline constexpr uint64_t MaxShownFindings = 100;

inline constexpr std::string_view Banner =
    "Tarvolin 0.3 - converts Squish echo areas into a message-area control file";

/// Runs the whole conversion on the program's arguments (argv[0] is the
/// command name) and returns the exit status.
int RunSequence(int argc, const char* const* argv);

/// Five dots, one every 50 ms, then the end of the line and an empty line.
void showProgress();

/// Three tones of `hz` for 10 ms each.
void soundAlarm(int hz);

/// Writes the two-line report of a failed file operation and returns the
/// exit status of the run.
int reportFailure(const IoFailure& failure);
