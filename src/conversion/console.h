// The console: text on standard output, tones and pauses. Only the run
// sequence speaks to it; the platform edge implements it.
#pragma once

#include <string_view>

namespace tarvolin {

/// Blanks the screen and puts the cursor top left, on a terminal only.
void consoleClear();
/// Writes the characters unchanged.
void consoleWrite(std::string_view text);
/// Ends the line: carriage return and line feed, terminal or not.
void consoleLineEnd();
/// Writes the characters unchanged on standard error, where the findings of
/// a run go.
void consoleWriteError(std::string_view text);
/// Sounds a tone and waits for its duration.
void consoleTone(int hz, int ms);
/// Waits `ms` milliseconds; what was written is shown first.
void consolePause(int ms);
/// Waits until the user ends a line, or standard input ends.
void consoleReadLine();

}  // namespace tarvolin
