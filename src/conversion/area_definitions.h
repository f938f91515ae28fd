// Area definitions: the ";EchoSpec" comment lines and "Echoarea" statements
// that describe each area, and the decoding of an area's flags.
#pragma once

#include <string_view>

#include "text/bounded_string.h"

/// What describes the area of the next area line: tag, group, description
/// and flags from the latest ";EchoSpec" line, path from the latest area
/// line. Never cleared during a run.
struct AreaSpec {
  BoundedString tag = boundedString(30);
  BoundedString group = boundedString(1);
  BoundedString description = boundedString(80);
  BoundedString flags = boundedString(10);
  BoundedString path = boundedString(80);
};

/// The area values of the run.
extern AreaSpec Area;

/// The keyword that begins a ";EchoSpec" line, and the one that makes an
/// area line. Both are matched exactly, capitals included.
inline constexpr std::string_view EchoSpecKeyword = ";EchoSpec";
inline constexpr std::string_view AreaKeyword = "Echoarea";

/// The flag letters that decodeFlags acts on; every other letter is ignored.
inline constexpr std::string_view FlagLetters = "orsacefpwnldt";

/// The privilege name of the ACS line. Changed only by an access flag, so an
/// area without one keeps the level of the areas decoded before it.
extern BoundedString AccessLevel;
/// The style words that end the Style line of the area being written.
extern BoundedString StyleExtra;
/// Whether the area being written is local.
extern bool IsLocal;

/// Sets the area values to their start: all empty, not local.
void resetAreaDefinitions();

/// Takes one configuration line (95 characters at most) into `area` and
/// tells whether it is an area line. Each field is cut to the capacity that
/// `area` gives it.
bool parseAreaLine(const BoundedString& line, AreaSpec& area = Area);

/// parseAreaLine in two steps, for the area passes: everything but the path
/// of an area line, whose text from its keyword on goes to `areaText`...
bool parseAreaLineExceptPath(const BoundedString& line, std::string_view& areaText,
                             AreaSpec& area = Area);
/// ...and the path, from `areaText`, a view of `line`. Until then area.path
/// holds the path of an earlier area line.
void takeAreaPath(const BoundedString& line, std::string_view areaText, AreaSpec& area = Area);

/// The letter of the next flag of `flags`, its second character (empty when
/// it holds fewer than two), and removes that flag: its first three
/// characters, a flag being written as one character, its letter and a blank.
BoundedString takeFlagLetter(BoundedString& flags);

/// Decodes the next two flags of Area.flags into StyleExtra, IsLocal and
/// AccessLevel, and removes them from the flags.
void decodeFlags();
