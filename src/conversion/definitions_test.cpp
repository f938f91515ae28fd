// Group and area lines cut by their layouts, short and shifted lines
// included, and the decoding of flag letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/annotated_reading.h"
#include "conversion/area_definitions.h"
#include "conversion/configuration_line.h"
#include "conversion/control_file_output.h"
#include "conversion/group_definitions.h"
#include "conversion/host_syntax.h"

namespace tarvolin {
namespace {

// Runs single lines through the group and area parsers and the flag decoder, mostly from tables
// that pair an input with the exact values expected. The parsers cut by position, so a shifted
// line gives shifted values and not an error, and the tables pin those too. Table rows get a fresh
// AreaSpec or AreaState; one is kept across calls where the test is about what a later line or a
// later takeFlags leaves standing.
BoundedString line95(std::string_view s) {
  BoundedString v = configurationLine();
  assign(v, s);
  return v;
}

// Both steps of the area passes at once: the line's values and its path.
bool parseAreaLine(const BoundedString& line, AreaSpec& area) {
  std::string_view areaText;
  // False does not mean that nothing was stored: an ;EchoSpec line gives false and still fills
  // tag, group, description and flags.
  if (!parseAreaLineExceptPath(line, area, areaText)) return false;
  takeAreaPath(line, areaText, area);
  return true;
}

TEST(GroupDefinitions, ParseGroupLineTable) {
  const std::string longDivision(82, 'd');
  const struct {
    // The ninth byte is the letter and the division starts at the eleventh, whatever stands
    // before. In the second row the ninth byte is the blank after B, so the letter is a blank. The
    // origin starts two bytes after the closing quote; without one the division is empty and the
    // origin starts at the twelfth byte, which turns "Hobby areas" into "obby areas".
    std::string_view line, letter, division, origin;
  } cases[] = {
      {";Group \"B Hobby areas\" The Hobby Board", "B", "Hobby areas", "The Hobby Board"},
      {";Group B \"Hobby areas\" The Hobby Board", " ", "Hobby areas", "The Hobby Board"},
      {";Group", "", "", ""},
      {";Group B", "", "", ""},
      {";Group \"B", "B", "", ""},
      {";Group \"B Hobby areas The Hobby Board", "B", "", "obby areas The Hobby Board"},
      {";Group \"B \"Hobby", "B", "", "obby"},
      {";Groups\"B X\"-origin", "B", "X", "origin"},
      {";Group \"B Tail\"", "B", "Tail", ""},
      {";Group \"B Tail\"  two blanks ", "B", "Tail", " two blanks "},
  };
  for (const auto& c : cases) {
    const GroupEntry e = parseGroupLine(line95(c.line));
    EXPECT_EQ(text(e.letter), c.letter) << c.line;
    EXPECT_EQ(text(e.division), c.division) << c.line;
    EXPECT_EQ(text(e.origin), c.origin) << c.line;
  }
  const GroupEntry e = parseGroupLine(line95(";Group \"B " + longDivision + "\" o"));
  EXPECT_EQ(text(e.division), longDivision.substr(0, DivisionCapacity));
  EXPECT_EQ(text(e.origin), "o");
}

struct AreaCase {
  std::string_view line;
  // What parseAreaLine gives: true for an Echoarea line, and for an ;EchoSpec line with Echoarea
  // directly after its closing quote, which counts as both kinds.
  bool isAreaLine;
  // Tag and path keep the blank that ends them, as in "BIKES ". If the line has no such blank, the
  // value comes out empty.
  std::string_view tag, group, description, flags, path;
};

TEST(AreaDefinitions, ParseAreaLineTable) {
  const AreaCase cases[] = {
      {";EchoSpec BIKES B \"Bicycle repair talk\" -o -s", false, "BIKES ", "B", "Bicycle repair talk", "-o -s", ""},
      {"Echoarea BIKES c:\\mail\\bikes -x", true, "", "", "", "", "c:\\mail\\bikes "},
      {";EchoSpec", false, "", "", "", "", ""},
      {";EchoSpe", false, "", "", "", "", ""},
      {";EchoSpec NOBLANK", false, "", "N", "", "ANK", ""},
      {";EchoSpec TAG A \"Open description -n", false, "TAG ", "A", "", "pen descri", ""},
      {";EchoSpec TAG A \"Desc\"Echoarea T c:\\p -z", true, "TAG ", "A", "Desc", "choarea T ", "c:\\p "},
      {";EchoSpec  TAG A \"Desc\" -n", false, " ", "T", " A ", "esc\" -n", ""},
      {"Echoarea TAG c:\\path", true, "", "", "", "", ""},
      {"Echoarea TAG  c:\\path ", true, "", "", "", "", " "},
      {"Echoarea\tTAG\tc:\\path\t-z", true, "", "", "", "", ""},
      {"Echoarea  TAG c:\\path ", true, "", "", "", "", "TAG "},
      {"EchoArea TAG c:\\path ", false, "", "", "", "", ""},
      {"ECHOAREA TAG c:\\path ", false, "", "", "", "", ""},
      {" Echoarea TAG c:\\path ", false, "", "", "", "", ""},
      {"Echoare", false, "", "", "", "", ""},
      {"Echoarea", true, "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    AreaSpec Area;
    BoundedString line = line95(c.line);
    EXPECT_EQ(parseAreaLine(line, Area), c.isAreaLine) << c.line;
    EXPECT_EQ(text(Area.tag), c.tag) << c.line;
    EXPECT_EQ(text(Area.group), c.group) << c.line;
    EXPECT_EQ(text(Area.description), c.description) << c.line;
    EXPECT_EQ(text(Area.flags), c.flags) << c.line;
    EXPECT_EQ(text(Area.path), c.path) << c.line;
  }
}

TEST(AreaDefinitions, LongFieldsAreCutAndLoseTheirBlank) {
  AreaSpec Area;
  // The blank would be the 36th byte of the tag, past TagCapacity, so the cut drops it.
  const std::string tag(35, 't');
  BoundedString line = line95(";EchoSpec " + tag + " A \"D\" -n");
  parseAreaLine(line, Area);
  EXPECT_EQ(text(Area.tag), tag.substr(0, TagCapacity));
  const std::string path(83, 'p');
  line = line95("Echoarea T " + path + " ");
  parseAreaLine(line, Area);
  EXPECT_EQ(text(Area.path), path.substr(0, PathCapacity));
}

// The letter alone, which the passes take of other groups' lines, is the
// letter of the whole cut: tags of every length, a blank at every place
// around eight-byte steps, and none at all.
TEST(AreaDefinitions, GroupLetterAloneIsTheLetterOfTheWholeCut) {
  for (size_t tagLength = 0; tagLength <= 20; ++tagLength) {
    for (const std::string_view after : {" G \"Desc\" -n", " G", " ", "", "G \"x\""}) {
      const std::string line = ";EchoSpec " + std::string(tagLength, 'T') + std::string(after);
      EXPECT_EQ(echoSpecGroup(line), echoSpecParts(line).group) << line;
    }
  }
}

// The host's words, as the findings cut area lines into them: words of
// every length around eight-byte steps, between blanks, tabs and runs of
// them, as a plain cut finds them.
TEST(HostWords, FirstWordsAreThoseOfAPlainCut) {
  for (size_t first = 0; first <= 18; ++first) {
    for (const std::string_view gap : {" ", "\t", "  ", " \t "}) {
      const std::string s = std::string(first, 'a') + std::string(gap) + "b\tc" + std::string(gap) +
                            std::string(first, 'd') + " e";
      std::vector<std::string> plain;
      std::string word;
      for (const char c : s + " ") {
        if (c == ' ' || c == '\t') {
          if (!word.empty()) plain.push_back(word);
          word.clear();
        } else {
          word += c;
        }
      }
      const Words words = firstWords(s, 3);
      ASSERT_EQ(words.count, std::min<int>(4, static_cast<int>(plain.size()))) << s;
      for (int i = 0; i < std::min(words.count, 3); ++i) {
        EXPECT_EQ(words.word[i], plain[static_cast<size_t>(i)]) << s;
      }
    }
  }
}

// An origin says nothing when it has no word, or exactly the words "." and
// ".", whatever separates them.
TEST(HostWords, AnOriginSaysNothingWithNoWordsOrTwoDotsAlone) {
  const struct {
    std::string_view origin;
    bool nothing;
  } cases[] = {
      {"", true},           {"  \t ", true},       {". .", true},
      {"\t.\t\t. ", true},  {".", false},           {". . The board", false},
      {". . .", false},     {".. .", false},        {". .x", false},
      {"2:5020/1 .", false}, {". 2:5020/1", false}, {"x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(originSaysNothing(c.origin), c.nothing) << c.origin;
}

TEST(AreaDefinitions, LinesThatAreNeitherKindChangeNothing) {
  AreaSpec Area;
  BoundedString line = line95(";EchoSpec T A \"D\" -n");
  parseAreaLine(line, Area);
  line = line95("Echoarea T p1 -z");
  parseAreaLine(line, Area);
  line = line95("EchoArea T other -z");
  EXPECT_FALSE(parseAreaLine(line, Area));
  EXPECT_EQ(text(Area.tag), "T ");
  EXPECT_EQ(text(Area.path), "p1 ");
}

// Decodes `flags` once per entry of `expected` and checks each result.
struct Decoded {
  bool isLocal;
  bool isReadOnly;
  // Stays from call to call until another class is decoded, unlike the two bools, which each call
  // sets anew.
  std::string_view accessLevel;
};

TEST(ControlFileOutput, DecodeFlagsTable) {
  const struct {
    std::string_view flags;
    // One entry for each takeFlags call in turn on the same state. A call reads the second and
    // fifth bytes and takes those two flags off the front, so "-a -b -c" gives Asstsysop first and
    // Clerk on the second call. If both letters name a class, the later wins: "-s -a" gives
    // Asstsysop.
    std::vector<Decoded> calls;
  } cases[] = {
      {"-o -s", {{true, false, "Sysop"}, {false, false, "Sysop"}}},
      {"-r", {{false, true, ""}}},
      {"", {{false, false, ""}}},
      {"-r -o", {{true, true, ""}}},
      {"-o -r", {{true, true, ""}}},
      {"-r -r", {{false, true, ""}}},
      {"-o -o", {{true, false, ""}}},
      {"-O -S", {{false, false, ""}}},
      {"-o -s -r", {{true, false, "Sysop"}, {false, true, "Sysop"}}},
      {"-s -a", {{false, false, "Asstsysop"}}},
      {"-c -e", {{false, false, "Extra"}}},
      {"-f -p", {{false, false, "Privil"}}},
      {"-w -n", {{false, false, "Normal"}}},
      {"-l -d", {{false, false, "Demoted"}}},
      {"-t", {{false, false, "Transient"}}},
      {"-a -b -c", {{false, false, "Asstsysop"}, {false, false, "Clerk"}}},
      {"ro", {{true, false, ""}}},
      {"-s-o", {{false, false, "Sysop"}}},
  };
  for (const auto& c : cases) {
    AreaState state;
    assign(state.area.flags, c.flags);
    for (const Decoded& d : c.calls) {
      takeFlags(state);
      EXPECT_EQ(state.isLocal, d.isLocal) << c.flags;
      EXPECT_EQ(state.isReadOnly, d.isReadOnly) << c.flags;
      EXPECT_EQ(text(state.accessLevel), d.accessLevel) << c.flags;
    }
  }
}

// The findings call a flag unknown unless isFlagLetter knows it: exactly
// those letters must change what decodeFlags gives.
TEST(ControlFileOutput, FlagLettersAreTheLettersThatDecode) {
  // An int counter can reach 256 and end the loop; a char could not.
  for (int c = 0; c < 256; ++c) {
    // Braces make a string of these two characters; parentheses would choose the constructor that
    // takes a count and a character.
    const std::string flags{'-', static_cast<char>(c)};
    const DecodedFlags d = decodeFlags(flags);
    EXPECT_EQ(d.letters[0], static_cast<char>(c));
    EXPECT_EQ(d.accessClass.has_value() || d.local || d.readOnly,
              isFlagLetter(static_cast<char>(c)))
        << c;
  }
}

TEST(ControlFileOutput, AccessLevelOutlivesTheArea) {
  AreaState state;
  assign(state.area.flags, "-w");
  takeFlags(state);
  // The letter o sets only isLocal and names no class, so Worthy from the call before must remain.
  assign(state.area.flags, "-o");
  takeFlags(state);
  EXPECT_EQ(text(state.accessLevel), "Worthy");
}

}  // namespace
}  // namespace tarvolin
