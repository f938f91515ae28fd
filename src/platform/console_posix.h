// The console of a POSIX system.
#pragma once

#include "seams/console.h"

namespace tarvolin {

/// The console on the standard streams. Whether standard output is a
/// terminal, and one that understands control sequences, is decided once,
/// when it is made: only then are the clearing sequence and the bell sent.
/// Making it takes no memory.
class PosixConsole final : public Console {
 public:
  PosixConsole();
  void clear() override;
  void tone(int hz, int ms) override;
  void pause(int ms) override;
  bool writeOut(std::string_view text) override;
  bool writeError(std::string_view text) override;
  void readLine() override;
  std::string_view textLineEnd() const override;

 private:
  bool terminal_ = false;
  bool smartTerminal_ = false;
};

}  // namespace tarvolin
