// The console on Windows.
#pragma once

#include "seams/console.h"

namespace tarvolin {

/// The console on the standard streams, in binary mode. Whether standard
/// output is a console is decided once, when it is made: only then is the
/// screen cleared, a tone sounded and the output code page set to UTF-8.
/// Making it takes no memory.
class WindowsConsole final : public Console {
 public:
  WindowsConsole();
  void clear() override;
  void tone(int hz, int ms) override;
  void pause(int ms) override;
  bool writeOut(std::string_view text) override;
  bool writeError(std::string_view text) override;
  void readLine() override;
  std::string_view textLineEnd() const override;

 private:
  bool console_;
};

}  // namespace tarvolin
