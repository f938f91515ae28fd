// The console on a POSIX system. Control sequences and the bell go out only
// when standard output is a terminal, so redirected output is plain text.
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console_stdio.h"

namespace tarvolin {

namespace {

void sleepMs(int ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

StdioConsole::StdioConsole() {
  const char* term = getenv("TERM");
  terminal_ = isatty(STDOUT_FILENO) == 1;
  smartTerminal_ = terminal_ && (term == nullptr || strcmp(term, "dumb") != 0);
}

void StdioConsole::clear() {
  /* 2J - erase the entire display, H - cursor to the top-left corner */
  if (smartTerminal_) (void)writeOut("\x1b[2J\x1b[H");
}

void StdioConsole::tone(int /*hz*/, int ms) {
  // A terminal offers one sound, the bell (BEL, byte 7), whatever the
  // frequency; the run waits for the tone's length either way.
  if (terminal_) (void)writeOut("\a");
  sleepMs(ms);
}

void StdioConsole::pause(int ms) { sleepMs(ms); }

std::string_view StdioConsole::textLineEnd() const { return "\n"; }

}  // namespace tarvolin
