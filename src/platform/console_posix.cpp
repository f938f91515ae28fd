// The console on a POSIX system. Control sequences and the bell go out only
// when standard output is a terminal, so redirected output is plain text.
#include "platform/console_posix.h"

#include <stdio.h>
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

class PosixConsole final : public Console {
 public:
  PosixConsole() {
    const char* term = getenv("TERM");
    terminal_ = isatty(STDOUT_FILENO) == 1;
    smartTerminal_ = terminal_ && (term == nullptr || strcmp(term, "dumb") != 0);
  }

  void clear() override {
    /* 2J - erase the entire display, H - cursor to the top-left corner */
    if (smartTerminal_) (void)writeOut("\x1b[2J\x1b[H");
  }

  void tone(int /*hz*/, int ms) override {
    // A terminal offers one sound, the bell (BEL, byte 7), whatever the
    // frequency; the run waits for the tone's length either way.
    if (terminal_) (void)writeOut("\a");
    sleepMs(ms);
  }

  void pause(int ms) override { sleepMs(ms); }

  // Each write is shown at once, so that progress dots appear one by one.
  bool writeOut(std::string_view text) override { return writeStream(stdout, text, true); }

  bool writeError(std::string_view text) override { return writeStream(stderr, text, false); }

  void readLine() override { skipInputLine(); }

  std::string_view textLineEnd() const override { return "\n"; }

 private:
  bool terminal_ = false;
  bool smartTerminal_ = false;
};

}  // namespace

std::unique_ptr<Console> makePosixConsole() { return std::make_unique<PosixConsole>(); }

}  // namespace tarvolin
