// The command line: each word taken as an option or as a path, up to a word
// after the two paths that holds a redirection sign.
#include "conversion/command_line.h"

#include <optional>

#include "conversion/echo_lists.h"

namespace tarvolin {

namespace {

constexpr std::string_view NoWarnOption = "--no-warn=";

// Takes the kinds named, separated by commas, into `silenced`; false when a
// name is no kind.
bool takeSilencedKinds(std::string_view names, uint64_t& silenced) {
  while (true) {
    const size_t comma = names.find(',');
    const std::optional<FindingKind> kind = findingKindNamed(names.substr(0, comma));
    if (!kind) return false;
    silenced |= kindBit(*kind);
    if (comma == std::string_view::npos) return true;
    names.remove_prefix(comma + 1);
  }
}

// Notes `word`, an option that works with --native only, when it is the
// first such.
void takeNativeOnly(std::string_view word, CommandLine& cl) {
  if (cl.nativeOnlyOption.empty()) cl.nativeOnlyOption = word;
}

// Takes one option word into `cl`; false when it is not known.
bool takeOption(std::string_view word, CommandLine& cl) {
  if (word == "--help") {
    cl.help = true;
  } else if (word == "--version") {
    cl.version = true;
  } else if (word == "--check") {
    cl.check = true;
  } else if (word == "--strict") {
    cl.strict = true;
  } else if (word == "--quiet") {
    cl.quiet = true;
  } else if (word.starts_with(NoWarnOption)) {
    return takeSilencedKinds(word.substr(NoWarnOption.size()), cl.silenced);
  } else if (word == "--line-end=lf" || word == "--line-end=crlf") {
    cl.lineEndGiven = true;
    cl.lineEnd = word == "--line-end=lf" ? LineEnd::Lf : LineEnd::CrLf;
  } else if (word == "--native") {
    cl.native = true;
  } else if (word == "--renumber") {
    cl.renumber = true;
  } else if (word.starts_with(GroupPatternOption)) {
    takeNativeOnly(word, cl);
    GroupPattern pattern;
    pattern.option = word;
    if (!parseGroupPattern(word.substr(GroupPatternOption.size()), pattern)) return false;
    cl.groupPatterns.push_back(pattern);
  } else if (word.starts_with(DescriptionsOption)) {
    takeNativeOnly(word, cl);
    const std::string_view path = word.substr(DescriptionsOption.size());
    if (path.empty() || path.size() > MaxParameterLength) return false;
    cl.echoLists.push_back(path);
  } else if (word.starts_with(DefaultGroupOption)) {
    // One letter A-Z, capitals ignored.
    takeNativeOnly(word, cl);
    const std::string_view letter = word.substr(DefaultGroupOption.size());
    if (letter.size() != 1) return false;
    const char c = letter[0];
    if (c >= 'a' && c <= 'z') {
      cl.defaultGroup = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      cl.defaultGroup = c;
    } else {
      return false;
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
  CommandLine cl;
  std::string_view paths[2];
  int found = 0;
  bool optionsEnded = false;
  // The arguments come already cut into words. Once both paths are found,
  // a word that holds "|", "<" or ">" ends the command line: it and the
  // words after it are dropped.
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (found == 2 && holdsRedirectionSign(word)) {
      cl.signAfterPaths = true;
      break;
    }
    if (word.empty()) continue;
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word.starts_with("--")) {
      if (!takeOption(word, cl) && cl.badOption.empty()) cl.badOption = word;
    } else if (found < 2) {
      paths[found++] = word;
    } else {
      cl.ignored.push_back(word);
    }
  }
  cl.first = paths[0];
  cl.second = paths[1];
  return cl;
}

}  // namespace tarvolin
