// The patterns of --group: their option words, and which tags they match.
#include "conversion/group_patterns.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvolin {
namespace {

TEST(GroupPattern, OptionValuesTable) {
  const struct {
    std::string_view value;
    bool taken;
    std::string_view pattern;
    char letter;
  } cases[] = {
      {"RU.*=R", true, "RU.*", 'R'},
      {"fido*=f", true, "fido*", 'F'},
      {"A=B=C", true, "A=B", 'C'},  // split at the last '='
      {"RU.*", false, "", 0},        // no '='
      {"=R", false, "", 0},          // empty pattern
      {"RU.*=", false, "", 0},       // no letter
      {"RU.*=RU", false, "", 0},     // more than one letter
      {"RU.*=1", false, "", 0},      // not a letter A-Z
      {"RU.*=\xC0", false, "", 0},   // a byte above 127
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value));
    GroupPattern g;
    EXPECT_EQ(parseGroupPattern(c.value, g), c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(g.pattern, c.pattern);
    EXPECT_EQ(g.letter, c.letter);
  }
}

TEST(GroupPattern, MatchingTable) {
  const struct {
    std::string_view pattern;
    std::string_view tag;
    bool matches;
  } cases[] = {
      {"RU.*", "RU.HUSKY", true},
      {"RU.*", "ru.husky", true},  // capitals ignored, both ways
      {"ru.*", "RU.HUSKY", true},
      {"RU.*", "RU.", true},        // '*' matches nothing too
      {"RU.*", "XRU.HUSKY", false},  // the whole tag must match
      {"RU.*", "RUS.HUSKY", false},
      {"*.GENERAL", "GSS.GENERAL", true},
      {"*.GENERAL", "GSS.GENERAL.X", false},
      {"FIDO?", "FIDO7", true},
      {"FIDO?", "FIDO", false},  // '?' needs one character
      {"FIDO?", "FIDO77", false},
      {"*A*B*", "xxAyyAzzB", true},  // a '*' takes more after a mismatch
      {"*A*B*", "xxBxxA", false},
      {"*", "", true},
      {"?", "", false},
      {"ZX.*.*", "ZX.SPECTRUM", false},
      {"ZX.*.*", "zx.sinc.lair", true},
      {"\xE0*", "\xE0\xE1", true},  // bytes above 127 match only themselves
      {"\xE0*", "\xC0\xE1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::string(c.tag));
    EXPECT_EQ(matchesPattern(c.pattern, c.tag), c.matches);
  }
}

TEST(GroupPattern, FirstMatchingPatternWins) {
  const std::vector<GroupPattern> patterns = {
      {"", "RU.HUSKY", 'H'}, {"", "RU.*", 'R'}, {"", "*", 'O'}};
  EXPECT_EQ(firstMatchingPattern(patterns, "ru.husky"), 0);
  EXPECT_EQ(firstMatchingPattern(patterns, "RU.GOLDED"), 1);
  EXPECT_EQ(firstMatchingPattern(patterns, "FIDOGATE"), 2);
  EXPECT_EQ(firstMatchingPattern({patterns[0], patterns[1]}, "FIDOGATE"), -1);
}

}  // namespace
}  // namespace tarvolin
