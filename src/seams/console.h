// The console as the program sees it: the user's screen and keyboard, and
// the two standard output streams. Only the run sequence speaks to it; each
// platform implements it at the edge, and the tests record it.
#pragma once

#include <string_view>

namespace tarvolin {

class Console {
 public:
  virtual ~Console() = default;

  /// Blanks the screen and puts the cursor top left, on a terminal only.
  virtual void clear() = 0;
  /// Sounds a tone of `hz` and waits for its duration of `ms` milliseconds.
  virtual void tone(int hz, int ms) = 0;
  /// Waits `ms` milliseconds; what was written is shown first.
  virtual void pause(int ms) = 0;
  /// Writes the bytes unchanged on standard output and shows them at once.
  /// False when they could not all be written.
  virtual bool writeOut(std::string_view text) = 0;
  /// Writes the bytes unchanged on standard error. False when they could
  /// not all be written.
  virtual bool writeError(std::string_view text) = 0;
  /// Waits until the user ends a line, or standard input ends.
  virtual void readLine() = 0;
  /// The line end of the system's own text files, which the lines meant for
  /// shell tools, mail and logs end with (the findings, their summary):
  /// LF on POSIX systems, CR LF on Windows. The dialogue ends its lines with
  /// CR LF everywhere.
  virtual std::string_view textLineEnd() const = 0;
};

}  // namespace tarvolin
