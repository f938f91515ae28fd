// A console for tests: records what the run writes and which tones it
// sounds, and never sleeps.
#pragma once

#include <string>
#include <utility>
#include <vector>

/// Everything written, line ends as CR LF.
extern std::string ConsoleText;
/// Everything written on standard error.
extern std::string ConsoleErrors;
/// Each tone as (frequency, duration), in order.
extern std::vector<std::pair<int, int>> ConsoleTones;
/// Number of lines the run asked the user for.
extern int ConsoleLinesRead;
/// Number of times the run cleared the screen.
extern int ConsoleClears;

void resetConsoleFake();
