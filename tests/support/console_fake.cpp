// The recording console used by the tests, the fuzz targets and the
// benchmarks in place of the real one.
#include "support/console_fake.h"

#include "conversion/console.h"

std::string ConsoleText;
std::vector<std::pair<int, int>> ConsoleTones;
int ConsoleLinesRead = 0;

void resetConsoleFake() {
  ConsoleText.clear();
  ConsoleTones.clear();
  ConsoleLinesRead = 0;
}

namespace tarvolin {

void consoleClear() {}
void consoleWrite(std::string_view text) { ConsoleText += text; }
void consoleLineEnd() { ConsoleText += "\r\n"; }
void consoleTone(int hz, int ms) { ConsoleTones.emplace_back(hz, ms); }
void consolePause(int) {}
void consoleReadLine() { ++ConsoleLinesRead; }

}  // namespace tarvolin
