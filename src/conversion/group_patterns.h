// Divisions by tag: the patterns of --group that put each area without a
// group of its own into a division by its tag, as a sysop thinks of areas
// by network ("RU.*", "FIDO*").
#pragma once

#include <string_view>
#include <vector>

namespace tarvolin {

/// The option that puts areas into a division by tag, up to its
/// PATTERN=LETTER.
inline constexpr std::string_view GroupPatternOption = "--group=";

/// One --group=PATTERN=LETTER: the areas whose tags match `pattern` go to
/// the division of `letter`.
struct GroupPattern {
  /// The option word as given, for messages.
  std::string_view option;
  std::string_view pattern;
  /// A letter A-Z, in capitals.
  char letter = 'A';
};

/// Takes PATTERN=LETTER, split at the last '=', into `taken`: a pattern of
/// at least one character and one letter A-Z, capitals ignored. False when
/// `value` is not such.
bool parseGroupPattern(std::string_view value, GroupPattern& taken);

/// Whether `tag` matches `pattern`: '*' stands for any run of characters,
/// none too, '?' for any one character, and every other character for
/// itself with capitals ignored. The whole tag must match.
bool matchesPattern(std::string_view pattern, std::string_view tag);

/// The index of the first of `patterns` that `tag` matches; -1 for none.
int firstMatchingPattern(const std::vector<GroupPattern>& patterns, std::string_view tag);

}  // namespace tarvolin
