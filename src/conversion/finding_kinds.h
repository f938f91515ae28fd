// The kinds of findings: each finding names one, so that a sysop can count
// and silence them, and a script can tell them apart. The names are short,
// stable and lower case; the manual page explains each in one line. Each
// kind has one severity, given here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace tarvolin {

enum class FindingKind : uint8_t {
  LongLine,
  Cut,
  CutSign,
  Keyword,
  ByteOrderMark,
  GroupLetter,
  RepeatedGroup,
  TooManyGroups,
  NoGroup,
  DivisionText,
  OriginAddress,
  UnknownFlag,
  ExtraFlags,
  AccessClass,
  NoEchoSpec,
  UndefinedGroup,
  NoGroupLine,
  TagMismatch,
  RepeatedTag,
  EmptyPath,
  Separator,
  PathBlank,
  NativeStatements,
  PassThrough,
  GroupOption,
  UnclosedQuote,
  IncludeDepth,
  IncludeLoop,
  IncludeAgain,
  EmptyGroup,
  RepeatedName,
  OriginText,
  AreaAddress,
  MainAddress,
  EchoList,
  EchoListUnused,
  GroupPattern,
};

/// How much a finding weighs. A warning tells of something that the control
/// file loses, cuts or gets in a form the host misreads: it fails --check
/// and --strict. A note tells of something done as meant that the sysop may
/// want to know of: it fails neither.
enum class Severity : uint8_t { Warning, Note };

/// A kind, its severity, its name and what it means in one line.
struct FindingKindInfo {
  FindingKind kind;
  Severity severity;
  // Must differ from every other name, as findingKindNamed gives the first match.
  std::string_view name;
  std::string_view meaning;
};

/// Every kind, in the order of FindingKind.
inline constexpr FindingKindInfo FindingKinds[] = {
    {FindingKind::LongLine, Severity::Warning, "long-line", "a line is longer than the program reads; the rest is not read"},
    {FindingKind::Cut, Severity::Warning, "cut", "a value is longer than the control file keeps, and is cut"},
    {FindingKind::CutSign, Severity::Warning, "cut-sign", "a value holds '%', ';' or a NUL byte, where the host ends it"},
    {FindingKind::Keyword, Severity::Warning, "keyword", "a keyword in other capitals, not at the start of its line, or one letter off"},
    {FindingKind::ByteOrderMark, Severity::Warning, "byte-order-mark", "the configuration begins with a byte-order mark, which hides its first keyword"},
    {FindingKind::GroupLetter, Severity::Warning, "group-letter", "a group letter is missing, a blank, or '.'"},
    {FindingKind::RepeatedGroup, Severity::Warning, "repeated-group", "a group letter is defined again, or differs from another only in capitals"},
    {FindingKind::TooManyGroups, Severity::Warning, "too-many-groups", "more groups than a control file holds"},
    {FindingKind::NoGroup, Severity::Warning, "no-group", "no ;Group line at all: a run writes no control file"},
    {FindingKind::DivisionText, Severity::Warning, "division-text", "a division text that the host reads otherwise than as class, display file and description"},
    {FindingKind::OriginAddress, Severity::Warning, "origin-address", "an origin that does not begin with two addresses the host reads as meant"},
    {FindingKind::UnknownFlag, Severity::Warning, "unknown-flag", "a flag letter that is not read"},
    {FindingKind::ExtraFlags, Severity::Warning, "extra-flags", "more than the two flags that are read for an area"},
    {FindingKind::AccessClass, Severity::Warning, "access-class", "an area without an access flag: an empty ACS, or the class of another area"},
    {FindingKind::NoEchoSpec, Severity::Warning, "no-echospec", "an area line without an ;EchoSpec line of its own"},
    {FindingKind::UndefinedGroup, Severity::Warning, "undefined-group", "an area of a group that no ;Group line defines"},
    {FindingKind::NoGroupLine, Severity::Note, "no-group-line", "a group without a ;Group line, under --native: its division gets a plain text and no origin"},
    {FindingKind::TagMismatch, Severity::Warning, "tag-mismatch", "an area line's tag differs from the tag the control file gets"},
    {FindingKind::RepeatedTag, Severity::Warning, "repeated-tag", "a tag given to a second area"},
    {FindingKind::EmptyPath, Severity::Warning, "empty-path", "an area without a path: the host gives it no message base"},
    {FindingKind::Separator, Severity::Warning, "separator", "words separated by a tab or by more than one blank where one blank is read"},
    {FindingKind::PathBlank, Severity::Warning, "path-blank", "a word after the path that is neither an option nor an address: a blank in the path"},
    {FindingKind::NativeStatements, Severity::Warning, "native-statements", "area statements that only --native reads"},
    {FindingKind::PassThrough, Severity::Note, "pass-through", "pass-through areas, whose mail is not kept here, are left out"},
    {FindingKind::GroupOption, Severity::Warning, "group-option", "a -$g option without a letter A to Z after it"},
    {FindingKind::UnclosedQuote, Severity::Warning, "unclosed-quote", "a -$n description whose double quote is not closed"},
    {FindingKind::IncludeDepth, Severity::Warning, "include-depth", "an Include nested deeper than the mail tool reads"},
    {FindingKind::IncludeLoop, Severity::Warning, "include-loop", "an Include of a file that is being read: it is not read again"},
    {FindingKind::IncludeAgain, Severity::Warning, "include-again", "an Include of a file read already: it is not read again"},
    {FindingKind::EmptyGroup, Severity::Warning, "empty-group", "a ;Group line of a group without areas, under --native: no division is written"},
    {FindingKind::RepeatedName, Severity::Warning, "repeated-name", "an area whose name, cut to five characters, is the name of an area before it"},
    {FindingKind::OriginText, Severity::Warning, "origin-text", "an origin with an address but no text: messages leave with an empty origin"},
    {FindingKind::AreaAddress, Severity::Warning, "area-address", "a -p option that gives no address zone:net/node, under --native: it is ignored"},
    {FindingKind::MainAddress, Severity::Note, "main-address", "no Address statement, under --native: the -p address most areas carry is taken as the main one"},
    {FindingKind::EchoList, Severity::Warning, "echo-list", "an echo list line of a tag the configuration holds, with no description, a tag too long, or a control byte: it is not read"},
    {FindingKind::EchoListUnused, Severity::Note, "echo-list-unused", "an echo list line that is not read, of a tag that no area of the configuration has"},
    {FindingKind::GroupPattern, Severity::Note, "group-pattern", "a --group pattern that puts no area into its division"},
};

/// The name of `kind`.
std::string_view nameOf(FindingKind kind);

/// The severity of `kind`.
Severity severityOf(FindingKind kind);

/// The word that a finding line of `severity` shows: "warning" or "note".
std::string_view nameOf(Severity severity);

/// The kind called `name`, if there is one.
std::optional<FindingKind> findingKindNamed(std::string_view name);

/// How many kinds there are.
inline constexpr size_t FindingKindCount = std::size(FindingKinds);
// At 64 kinds the largest shift is 63; shifting by 64 would be undefined.
static_assert(FindingKindCount <= 64, "a set of kinds is one 64-bit word");

/// The bit of `kind` in a set of kinds.
inline constexpr uint64_t kindBit(FindingKind kind) {
  // The 1 is 64 bits wide because a plain int has too few bits for the higher kinds that the limit
  // of 64 allows. CutSign has the value 2, so its bit is 4.
  return uint64_t{1} << static_cast<unsigned>(kind);
}

}  // namespace tarvolin
