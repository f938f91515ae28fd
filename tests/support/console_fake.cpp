// The recording console used by the tests, the fuzz targets and the
// benchmarks in place of the real one.
#include "support/console_fake.h"

#include "conversion/console.h"

std::string ConsoleText;
std::string ConsoleErrors;
std::vector<std::pair<int, int>> ConsoleTones;
int ConsoleLinesRead = 0;
int ConsoleClears = 0;

void resetConsoleFake() {
  ConsoleText.clear();
  ConsoleErrors.clear();
  ConsoleTones.clear();
  ConsoleLinesRead = 0;
  ConsoleClears = 0;
}

namespace tarvolin {

void consoleClear() { ++ConsoleClears; }
void consoleWrite(std::string_view text) { ConsoleText += text; }
void consoleLineEnd() { ConsoleText += "\r\n"; }
void consoleWriteError(std::string_view text) { ConsoleErrors += text; }
void consoleTone(int hz, int ms) { ConsoleTones.emplace_back(hz, ms); }
void consolePause(int) {}
void consoleReadLine() { ++ConsoleLinesRead; }

}  // namespace tarvolin
