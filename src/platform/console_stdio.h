// The console of both platforms: one class on the standard streams. The
// writing and reading are the same everywhere (console_stdio.cpp); the
// screen, the tones and the line end are each platform's own
// (console_posix.cpp, console_win32.cpp).
#pragma once

#include "seams/console.h"

namespace tarvolin {

/// The console on the standard streams. Whether standard output is a
/// terminal (on Windows, a console) is decided once, when it is made: only
/// then is the screen cleared and a tone sounded, so that redirected output
/// is plain text. Making it takes no memory.
class StdioConsole final : public Console {
 public:
  StdioConsole();
  void clear() override;
  void tone(int hz, int ms) override;
  void pause(int ms) override;
  bool writeOut(std::string_view text) override;
  bool writeError(std::string_view text) override;
  void readLine() override;
  std::string_view textLineEnd() const override;

 private:
  /// Whether standard output is a terminal or a console: a tone is sounded
  /// only then.
  bool terminal_ = false;
  /// Whether the screen can be cleared: a terminal that understands control
  /// sequences, or a console.
  bool smartTerminal_ = false;
};

}  // namespace tarvolin
