// Area definitions: the ";EchoSpec" comment lines and "Echoarea" statements
// that describe each area, and the decoding of an area's flags.
#pragma once

#include <optional>
#include <string_view>

#include "text/bounded_string.h"

namespace tarvolin {

/// What describes the area of the next area line: tag, group, description
/// and flags from the latest ";EchoSpec" line, path from the latest area
/// line.
struct AreaSpec {
  BoundedString tag = boundedString(30);
  BoundedString group = boundedString(1);
  BoundedString description = boundedString(80);
  BoundedString flags = boundedString(10);
  BoundedString path = boundedString(80);
};

/// The keyword that begins a ";EchoSpec" line, and the one that makes an
/// area line. Both are matched exactly, capitals included.
inline constexpr std::string_view EchoSpecKeyword = ";EchoSpec";
inline constexpr std::string_view AreaKeyword = "Echoarea";

/// The flag letters that decodeFlags acts on; every other letter is ignored.
inline constexpr std::string_view FlagLetters = "orsacefpwnldt";

/// Everything the area passes carry from line to line and from pass to
/// pass. None of it is ever cleared during a run: an area line without an
/// ";EchoSpec" line of its own takes the values of the latest one, in this
/// pass or, before the first one, in the pass before; an area without an
/// access flag keeps the access level of the area decoded before it.
struct AreaState {
  AreaSpec area;
  /// The privilege name of the ACS line. Changed only by an access flag.
  BoundedString accessLevel = boundedString(10);
  /// The style words that end the Style line of the area being written.
  BoundedString styleExtra = boundedString(30);
  /// Whether the area being written is local.
  bool isLocal = false;
};

/// Takes one configuration line (95 characters at most) into `area` and
/// tells whether it is an area line.
bool parseAreaLine(const BoundedString& line, AreaSpec& area);

/// parseAreaLine in two steps, for the area passes: everything but the path
/// of an area line, whose text from its keyword on goes to `areaText`...
bool parseAreaLineExceptPath(const BoundedString& line, AreaSpec& area,
                             std::string_view& areaText);
/// ...and the path, from `areaText`, a view of `line`. Until then
/// `area.path` holds the path of an earlier area line.
void takeAreaPath(const BoundedString& line, std::string_view areaText, AreaSpec& area);

/// The letter of the next flag of `flags`, its second character (none when
/// it holds fewer than two), and removes that flag: its first three
/// characters, a flag being written as one character, its letter and a blank.
std::optional<char> takeFlagLetter(BoundedString& flags);

/// Decodes the next two flags of `state.area.flags` into the style words,
/// the local mark and the access level, and removes them from the flags.
void decodeFlags(AreaState& state);

}  // namespace tarvolin
