// A built program started as a user starts it, for the end-to-end and
// memory tests: standard input at its end, standard output and standard
// error read through pipes, optionally as another user.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_user.h"

/// How a program run ended and what it wrote.
struct ProgramResult {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  long maxResidentKb = 0;  // the most memory the program held at once
};

/// A started program with standard output and standard error in pipes.
struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

/// Exit statuses of a child that could not become the user asked for, or
/// could not start the program; the programs tested never give them.
inline constexpr int CannotSwitchUser = 125;
inline constexpr int CannotStart = 127;

/// Starts `program` with `args` and standard input at its end. With `asUser`
/// set, the child first becomes that user; `prepare` runs in the child just
/// before the program is started.
Child startProgram(const std::string& program, const std::vector<std::string>& args,
                   const TestUser* asUser = nullptr, void (*prepare)() = nullptr);

/// Reads the child's standard output and standard error to their ends, as
/// they come, and waits for it.
ProgramResult collect(Child child);

/// A copy of `program` that every user may run. A build tree may lie where
/// only its owner can enter, such as a clone in root's home directory; the
/// copy lies in a directory of its own under the temporary directory,
/// removed when the tests end. One copy per test program.
const std::string& reachableCopy(const std::string& program);
