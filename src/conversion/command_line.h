// The command line: the two paths and the options. Options are words that
// begin with "--"; they may stand anywhere, up to a word that is exactly "--".
#pragma once

#include <string_view>

#include "text/line_writer.h"

namespace tarvolin {

/// What the words of the command line ask for.
struct CommandLine {
  /// The first two words that are not options: the configuration and the
  /// control file. Empty when the command line holds fewer.
  std::string_view first;
  std::string_view second;
  /// Set when a word held "|", "<" or ">": it was cut before the sign, and
  /// the words after it were dropped.
  bool redirected = false;
  bool help = false;
  bool version = false;
  bool check = false;
  /// Set by --line-end=; otherwise the line end follows the old control file.
  bool lineEndGiven = false;
  LineEnd lineEnd = LineEnd::CrLf;
  /// The first option that is unknown or has an unknown value; empty when
  /// every option is known.
  std::string_view badOption;
};

/// Reads the program's arguments (argv[0] is the command name). Nothing
/// here fails: a word that cannot be used is reported in the result.
CommandLine readCommandLine(int argc, const char* const* argv);

}  // namespace tarvolin
