// Area definitions: the ";EchoSpec" comment lines and "Echoarea" statements
// that describe each area, as the configuration writes them.
#pragma once

#include <optional>
#include <string_view>

#include "conversion/configuration_syntax.h"
#include "text/bounded_string.h"

namespace tarvolin {

/// The most characters kept of each value of an area.
inline constexpr int TagCapacity = 30;
inline constexpr int DescriptionCapacity = 80;
inline constexpr int FlagsCapacity = 10;
inline constexpr int PathCapacity = 80;

/// What describes the area of the next area line: tag, group, description
/// and flags from the latest ";EchoSpec" line, path from the latest area
/// line.
struct AreaSpec {
  BoundedString tag = boundedString(TagCapacity);
  BoundedString group = boundedString(1);
  BoundedString description = boundedString(DescriptionCapacity);
  BoundedString flags = boundedString(FlagsCapacity);
  BoundedString path = boundedString(PathCapacity);
};

/// The parts of an ";EchoSpec" line, views of it: the tag with the blank
/// that ends it, the group letter, the description, the flags, and what
/// follows the description (an area line when it begins with the area
/// keyword).
struct EchoSpecParts {
  std::string_view tag;
  std::string_view group;
  std::string_view description;
  std::string_view flags;
  std::string_view afterDescription;
};

/// Cuts a line that begins with the ";EchoSpec" keyword into its parts.
EchoSpecParts echoSpecParts(std::string_view line);

/// The group letter alone of such a line, as echoSpecParts cuts it: what an
/// area pass needs of the ";EchoSpec" lines of other groups.
std::string_view echoSpecGroup(std::string_view line);

/// Takes such a line into `area`: tag, group, description and flags; gives
/// what follows the description.
std::string_view takeEchoSpecLine(const BoundedString& line, AreaSpec& area);

/// Takes one configuration line (LineCapacity characters at most) into
/// `area` and tells whether it is an area line, in two steps, for the area
/// passes: everything but the path of an area line, whose text from its
/// keyword on goes to `areaText`...
bool parseAreaLineExceptPath(const BoundedString& line, AreaSpec& area,
                             std::string_view& areaText);
/// ...and the path, from `areaText`, a view of `line`. Until then
/// `area.path` holds the path of an earlier area line.
void takeAreaPath(const BoundedString& line, std::string_view areaText, AreaSpec& area);

/// The path of an area line whose text from its keyword on is `areaText`:
/// after the keyword, one skipped character and the line's own tag with its
/// blank, the path up to and with its ending blank; empty when no blank
/// ends it.
std::string_view areaPathIn(std::string_view areaText);

/// Whether `word`, a word of an area line after its path, is a node
/// address to which the area's mail goes: zone:net/node.point with any of
/// its leading parts left out (2:280/1, 280/1, 1, .2), and an optional
/// @domain.
bool isNodeAddress(std::string_view word);

/// What the first FlagsRead flags of an area's flags give. A flag is
/// FlagWidth characters, its letter the second; a flags text too short for
/// a letter gives none.
struct DecodedFlags {
  /// The letters read, in their order; none where there was none to read.
  std::optional<char> letters[FlagsRead];
  /// The local and read-only marks: each counts once, in either order.
  bool local = false;
  bool readOnly = false;
  /// The access class named by the last access flag read, if any.
  std::optional<std::string_view> accessClass;
  /// The flags after those read, a view of the text decoded.
  std::string_view rest;
};

/// Decodes the first FlagsRead flags of `flags`.
DecodedFlags decodeFlags(std::string_view flags);

}  // namespace tarvolin
