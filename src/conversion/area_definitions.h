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

/// The privilege name of the ACS line. Changed only by an access flag, so an
/// area without one keeps the level of the areas decoded before it.
extern BoundedString AccessLevel;
/// The style words that end the Style line of the area being written.
extern BoundedString StyleExtra;
/// Whether the area being written is local.
extern bool IsLocal;

/// Sets the area values to their start: all empty, not local.
void resetAreaDefinitions();

/// Takes one configuration line (95 characters at most) into Area and tells
/// whether it is an area line.
bool parseAreaLine(const BoundedString& line);

/// parseAreaLine in two steps, for the area passes: everything but the path
/// of an area line, whose text from its keyword on goes to `areaText`...
bool parseAreaLineExceptPath(const BoundedString& line, std::string_view& areaText);
/// ...and the path, from `areaText`, a view of `line`. Until then Area.path
/// holds the path of an earlier area line.
void takeAreaPath(const BoundedString& line, std::string_view areaText);

/// Decodes the next two flags of Area.flags into StyleExtra, IsLocal and
/// AccessLevel, and removes them from the flags.
void decodeFlags();
