// The console on a POSIX system. Control sequences and the bell go out only
// when standard output is a terminal, so redirected output is plain text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "conversion/console.h"

namespace tarvolin {

namespace {

bool isTerminal() {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

/// Whether the terminal understands cursor and erase sequences.
bool isSmartTerminal() {
  static const bool smart = [] {
    const char* term = getenv("TERM");
    return isTerminal() && (term == nullptr || strcmp(term, "dumb") != 0);
  }();
  return smart;
}

void sleepMs(int ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

void consoleClear() {
  /* 2J - erase the entire display, H - cursor to the top-left corner */
  if (isSmartTerminal()) consoleWrite("\x1b[2J\x1b[H");
}

// The console's own failures (standard output closed or full) are not looked
// at: the run's result is the control file and the exit status, not the
// messages.

// Each write is shown at once, so that progress dots appear one by one.
void consoleWrite(std::string_view text) {
  // An empty view may hold no pointer at all, and fwrite must not be given
  // a null one even for no bytes.
  if (text.empty()) return;
  (void)fwrite(text.data(), 1, text.size(), stdout);
  (void)fflush(stdout);
}

void consoleLineEnd() { consoleWrite("\r\n"); }

void consoleWriteError(std::string_view text) {
  if (text.empty()) return;
  (void)fwrite(text.data(), 1, text.size(), stderr);
}

void consoleTone(int /*hz*/, int ms) {
  // A terminal offers one sound, the bell (BEL, byte 7), whatever the
  // frequency; the run waits for the tone's length either way.
  if (isTerminal()) consoleWrite("\a");
  sleepMs(ms);
}

void consolePause(int ms) { sleepMs(ms); }

void consoleReadLine() {
  int c;
  do {
    c = getchar();
  } while (c != '\n' && c != EOF);
}

}  // namespace tarvolin
