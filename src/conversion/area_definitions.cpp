// Area definitions: cuts ";EchoSpec" and "Echoarea" lines into the area
// values and decodes the flag letters.
#include "conversion/area_definitions.h"

AreaSpec Area;
BoundedString AccessLevel = boundedString(10);
BoundedString StyleExtra = boundedString(30);
bool IsLocal = false;

void resetAreaDefinitions() {
  Area = AreaSpec{};
  AccessLevel = boundedString(10);
  StyleExtra = boundedString(30);
  IsLocal = false;
}

namespace {

// ";EchoSpec", one skipped character, the tag up to and with its ending
// blank, the group letter, two skipped characters, the description up to a
// double quote, and after one more skipped character the flags. The line is
// left holding what follows the description.
void cutEchoSpec(BoundedString& line) {
  erase(line, 1, 10);
  int blank = find(" ", line);
  assign(Area.tag, text(slice(line, 1, static_cast<int16_t>(blank))));
  erase(line, 1, static_cast<int16_t>(blank));
  assign(Area.group, text(slice(line, 1, 1)));
  erase(line, 1, 3);
  const int quote = find("\"", line);
  assign(Area.description, text(slice(line, 1, static_cast<int16_t>(quote - 1))));
  erase(line, 1, static_cast<int16_t>(quote));
  assign(Area.flags, text(slice(line, 2, static_cast<int16_t>(length(line)))));
}

// "Echoarea", one skipped character, the line's own tag with its blank
// (dropped), then the path up to and with its ending blank.
void cutAreaPath(BoundedString& line) {
  erase(line, 1, 9);
  erase(line, 1, static_cast<int16_t>(find(" ", line)));
  assign(Area.path, text(slice(line, 1, static_cast<int16_t>(find(" ", line)))));
}

}  // namespace

bool parseAreaLine(BoundedString& line) {
  if (startsWith(text(line), ";EchoSpec")) cutEchoSpec(line);
  if (!startsWith(text(line), "Echoarea")) return false;
  cutAreaPath(line);
  return true;
}

void decodeFlags() {
  assign(StyleExtra, "");
  IsLocal = false;
  for (int i = 0; i < 2; ++i) {
    // Each flag is written as one character, its letter and a blank.
    const BoundedString letter = slice(Area.flags, 2, 1);
    erase(Area.flags, 1, 3);
    if (length(letter) == 0) continue;
    switch (charAt(letter, 1)) {
      case 'o':
        assign(StyleExtra, "Local");
        IsLocal = true;
        break;
      case 'r':
        assign(StyleExtra, text(concat(text(StyleExtra), "ReadOnly")));
        break;
      case 's': assign(AccessLevel, "Sysop"); break;
      case 'a': assign(AccessLevel, "Asstsysop"); break;
      case 'c': assign(AccessLevel, "Clerk"); break;
      case 'e': assign(AccessLevel, "Extra"); break;
      case 'f': assign(AccessLevel, "Favored"); break;
      case 'p': assign(AccessLevel, "Privil"); break;
      case 'w': assign(AccessLevel, "Worthy"); break;
      case 'n': assign(AccessLevel, "Normal"); break;
      case 'l': assign(AccessLevel, "Limited"); break;
      case 'd': assign(AccessLevel, "Demoted"); break;
      case 't': assign(AccessLevel, "Transient"); break;
      default: break;
    }
  }
}
