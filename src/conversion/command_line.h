// The command line: the two paths and the options. Options are words that
// begin with "--"; they may stand anywhere, up to a word that is exactly "--".
// The shell has done every redirection before the program starts, so a "|",
// "<" or ">" inside a word is part of it.
#pragma once

#include <string_view>
#include <vector>

#include "conversion/finding_kinds.h"
#include "conversion/group_patterns.h"
#include "text/bounded_string.h"
#include "text/line_writer.h"

namespace tarvolin {

/// The longest path the command line may give: the capacity of the longest
/// text value of the program.
inline constexpr size_t MaxParameterLength = MaxCapacity;

/// The option that names the default group of a native reading, up to its
/// letter.
inline constexpr std::string_view DefaultGroupOption = "--default-group=";

/// The default group of a native reading when no option names one.
inline constexpr char DefaultNativeGroup = 'A';

/// What the words of the command line ask for.
struct CommandLine {
  /// The first two words that are not options: the configuration and the
  /// control file. Empty when the command line holds fewer.
  std::string_view first;
  std::string_view second;
  /// Set when a word after the two paths held "|", "<" or ">": it and the
  /// words after it were dropped. A path that holds one is kept as it is;
  /// the run refuses it (holdsRedirectionSign).
  bool signAfterPaths = false;
  /// The words after the two paths that are no options, up to one that
  /// holds a redirection sign: they are ignored, each with a warning.
  std::vector<std::string_view> ignored;
  bool help = false;
  bool version = false;
  bool check = false;
  /// Set by --strict: findings keep the control file from being replaced.
  bool strict = false;
  /// Set by --quiet: no banner, dialogue, dots, tones or waits; the run's
  /// messages go to standard error.
  bool quiet = false;
  /// The kinds that --no-warn= silences, one kindBit each.
  uint64_t silenced = 0;
  /// Set by --line-end=; otherwise the line end follows the old control file.
  bool lineEndGiven = false;
  LineEnd lineEnd = LineEnd::CrLf;
  /// --native: the areas come from the mail tool's own statements.
  bool native = false;
  /// --renumber: every area is named by its place in its division, and no
  /// name is kept from the old control file.
  bool renumber = false;
  /// --default-group=LETTER, in capitals: the group of the areas that get
  /// none otherwise in a native reading.
  char defaultGroup = DefaultNativeGroup;
  /// --group=PATTERN=LETTER, in the order given.
  std::vector<GroupPattern> groupPatterns;
  /// --descriptions=FILE: the paths of the echo lists, in the order given.
  std::vector<std::string_view> echoLists;
  /// The first --default-group=, --group= or --descriptions= word given, if
  /// any: without --native it is refused.
  std::string_view nativeOnlyOption;
  /// The first option that is unknown or has an unknown value; empty when
  /// every option is known.
  std::string_view badOption;
};

/// Reads the program's arguments (argv[0] is the command name). Nothing
/// here fails but the memory for the words kept in lists (ignored words,
/// group patterns, echo lists): a word that cannot be used is reported in
/// the result.
CommandLine readCommandLine(int argc, const char* const* argv);

/// Whether `word` holds "|", "<" or ">". A path that does was meant as a
/// redirection by an older rule of this program; it would name another
/// file than the user's shell meant, so the run refuses it.
inline bool holdsRedirectionSign(std::string_view word) {
  return word.find_first_of("|<>") != std::string_view::npos;
}

}  // namespace tarvolin
