// The configuration's syntax, for both readings: the keywords that begin its
// lines, where a line's values begin after its keyword, the layout of the
// flags, and the mail tool's own statements.
#pragma once

#include <string_view>

namespace tarvolin {

/// The most characters of an annotated line (";Group", ";EchoSpec",
/// "Echoarea") that are read.
inline constexpr int LineCapacity = 95;

/// The keywords of the annotated reading, matched exactly, capitals
/// included, at the very start of a line. An area line's keyword may also
/// follow the description of an ";EchoSpec" line.
inline constexpr std::string_view GroupKeyword = ";Group";
inline constexpr std::string_view EchoSpecKeyword = ";EchoSpec";
inline constexpr std::string_view AreaKeyword = "Echoarea";

/// How many characters stand before the first value of a line that begins
/// with `keyword`: the keyword and the one character after it.
inline constexpr int beforeValues(std::string_view keyword) {
  return static_cast<int>(keyword.size()) + 1;
}

/// The 1-based position of a ";Group" line's letter: after the keyword, a
/// blank and the double quote that opens the division.
inline constexpr int GroupLetterPosition = beforeValues(GroupKeyword) + 2;

/// An annotation keyword and what a line that begins with it is called in
/// findings.
struct AnnotationKeyword {
  std::string_view keyword;
  std::string_view lineName;
};

inline constexpr AnnotationKeyword AnnotationKeywords[] = {
    {GroupKeyword, "a ;Group line"},
    {EchoSpecKeyword, "an ;EchoSpec line"},
    {AreaKeyword, "an area line"},
};

/// The flags of an ";EchoSpec" line are written as three characters each:
/// a sign, the letter and a blank. The first two of them are read.
inline constexpr int FlagWidth = 3;
inline constexpr int FlagsRead = 2;

/// The most characters of a line that the mail tool reads; the rest of a
/// longer line is passed over.
inline constexpr size_t NativeLineCapacity = 4095;

/// What a statement of the mail tool makes.
enum class StatementKind {
  None,
  EchoArea,
  LocalArea,
  NetArea,
  BadArea,
  DupeArea,
  Include,
  /// The system's addresses; the first names its main address.
  Address,
};

/// The mail tool's statement keywords, in small letters: it matches them
/// with capitals ignored, as the first word of a line.
struct StatementKeyword {
  std::string_view word;
  StatementKind kind;
};

inline constexpr StatementKeyword StatementKeywords[] = {
    {"echoarea", StatementKind::EchoArea}, {"localarea", StatementKind::LocalArea},
    {"netarea", StatementKind::NetArea},   {"badarea", StatementKind::BadArea},
    {"dupearea", StatementKind::DupeArea}, {"include", StatementKind::Include},
    {"address", StatementKind::Address},
};

}  // namespace tarvolin
