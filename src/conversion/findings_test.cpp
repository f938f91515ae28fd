// The findings of small configurations: each kind of finding at the line it
// belongs to, and none for a configuration that the host reads as written.
#include "conversion/findings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files_memory.h"
#include "support/transcript.h"

namespace tarvolin {
namespace {

using Findings = std::vector<std::pair<uint64_t, std::string>>;

// The group pass and then the analysis, as a run makes them.
Findings findingsOf(const std::string& config) {
  MemoryFileSystem files;
  files.setFile("in.cfg", config);
  LineReader file;
  EXPECT_EQ(openForReading(file, files, "in.cfg").code, 0u);
  const GroupTable groups = readGroups(file);
  Findings found;
  findProblems(file, groups, [&](uint64_t line, std::string_view text) {
    found.emplace_back(line, std::string(text));
  });
  // The run closes the file; the analysis leaves it as it found it.
  EXPECT_TRUE(isOpen(file));
  return found;
}

const std::string Group = ";Group \"A Normal . Hobbies\" . . The Hobby Board, hobby corner";
const std::string EchoSpec = ";EchoSpec BOOKS A \"Books and reading\" -n";
const std::string Area = "Echoarea BOOKS c:\\msg\\books -z";

TEST(Findings, CleanConfigurationsGiveNone) {
  const std::vector<std::string> configurations[] = {
      {"; areas", Group, ";Group \"B Worthy hobby.bbs Computers and more\" 2:280/1024 2:280/1024.1",
       EchoSpec, Area, ";EchoSpec PCHELP B \"PC help\" -o -r", "Echoarea PCHELP c:\\msg\\pc -z",
       "EchoAreaGroup stands for a word of its own"},
      {},
  };
  for (const auto& lines : configurations) {
    EXPECT_EQ(findingsOf(crlf(lines)), Findings{}) << crlf(lines);
  }
}

TEST(Findings, EachKindAtItsLine) {
  const std::string long31(31, 't'), long73(73, 'd'), long81(81, 'e'), long82(82, 'p'),
      long90(90, 'q');
  const struct {
    std::vector<std::string> lines;
    Findings expected;
  } cases[] = {
      // An area of a group that no ";Group" line defines.
      {{Group, ";EchoSpec OLD X \"Old news\" -n", "Echoarea OLD c:\\msg\\old -z",
        ";EchoSpec LOW a \"Low\" -n", "Echoarea LOW c:\\msg\\low -z"},
       {{3, "area 'OLD' is left out: no ;Group line defines its group 'X'"},
        {5, "area 'LOW' is left out: no ;Group line defines its group 'a' (group 'A' differs in "
            "capitals)"}}},
      // Area lines without an ";EchoSpec" line of their own.
      {{Group, "Echoarea EARLY c:\\msg\\early -z", EchoSpec, Area, "Echoarea BOOKS c:\\msg\\more -z"},
       {{2, "area line comes before the first ;EchoSpec line: it has no tag, group or description "
            "of its own"},
        {5, "area line has no ;EchoSpec line of its own: it repeats the tag, group and "
            "description of line 3"}}},
      // Lines that look like the three kinds but are not read.
      {{Group, EchoSpec, "EchoArea BOOKS c:\\msg\\books -z", "  Echoarea BOOKS c:\\msg\\books -z",
        "\t;ECHOSPEC X A \"x\" -n", ";group \"B Normal . B\" . . O"},
       {{3, "'EchoArea' is not read as an area line: write 'Echoarea' with these capitals"},
        {4, "'Echoarea' is not read as an area line: write 'Echoarea' at the very start of the "
            "line"},
        {5, "';ECHOSPEC' is not read as an ;EchoSpec line: write ';EchoSpec' with these capitals "
            "at the very start of the line"},
        {6, "';group' is not read as a ;Group line: write ';Group' with these capitals"}}},
      // Values cut to their capacity, and lines cut at 95 characters.
      {{Group, ";EchoSpec " + long31 + " A \"Long tag\" -n", "Echoarea " + long31 + " c:\\x -z",
        ";EchoSpec T A \"Long path\" -n", "Echoarea T " + long82 + " -z", EchoSpec,
        "Echoarea BOOKS " + long90 + " -z", ";Group \"B Normal . " + long73 + "\" . . O",
        ";EchoSpec-A--" + long81 + "\""},
       {{2, "tag is cut to 30 characters, counting the blank after it: the control file gets '" +
                long31.substr(0, 30) + "'"},
        {5, "path is cut to 80 characters, counting the blank after it"},
        {7, "path does not end within the first 95 characters of the line: the area gets an empty "
            "path"},
        {8, "line is longer than 95 characters; the rest is not read"},
        {8, "division text is cut to 80 characters"},
        {8, "origin does not begin with two addresses: the host takes '.' and '' as network "
            "addresses; begin it with '. .' or two addresses zone:net/node"},
        {9, "description is cut to 80 characters"}}},
      // An area line whose path ends the line, and one with two blanks before
      // its path.
      {{Group, EchoSpec, "Echoarea BOOKS c:\\msg\\books", EchoSpec, "Echoarea BOOKS  c:\\msg\\books -z"},
       {{3, "area gets an empty path (the path must follow the tag after one blank, and end in a "
            "blank): the host gives it no message base"},
        {5, "area gets an empty path (the path must follow the tag after one blank, and end in a "
            "blank): the host gives it no message base"}}},
      // Flags that are not read.
      {{Group, ";EchoSpec BOOKS A \"Books\" -n -q", Area, ";EchoSpec CHAT A \"Chat\" -n -r -o -s",
        "Echoarea CHAT c:\\msg\\chat -z"},
       {{2, "flag letter 'q' is not one of o, r, s, a, c, e, f, p, w, n, l, d, t: it is ignored"},
        {4, "only two flags are read for an area: '-o -s' is not read"}}},
      // Group letters that the host cannot tell apart or cannot use.
      {{Group, ";Group \"A Normal . Again\" . . O", ";Group \"a Normal . Small\" . . O",
        ";Group \". Normal . Dot\" . . O", ";Group B \"Normal . Shifted\" . . O", ";Group"},
       {{2, "group 'A' is defined again (first on line 1): its areas are written in both divisions"},
        {3, "group 'a' differs from group 'A' of line 1 only in capitals: the host takes both as "
            "one division"},
        {4, "group letter '.' cannot be used: the host joins division and area names with '.'"},
        {5, "group letter is a blank: the letter is the 9th character of the line, after ';Group "
            "\"'"},
        {6, "group letter is missing: the letter is the 9th character of the line, after ';Group "
            "\"'"},
        {6, "division text is empty: the host expects an access class, a display file and a "
            "description there, such as 'Normal . Hobbies'"},
        {6, "origin does not begin with two addresses: the host takes '' and '' as network "
            "addresses; begin it with '. .' or two addresses zone:net/node"}}},
      // What the host misreads on ";Group" and ";EchoSpec" lines.
      {{";Group \"A Hobbies\" The Hobby Board", ";Group \"B Normal . Fifty; or more\" . 2:280/1 x%",
        ";EchoSpec SALE A \"50% off\" -n", "Echoarea SALE c:\\msg\\sale -z"},
       {{1, "division text 'Hobbies' has fewer than three words: the host takes 'Hobbies' as the "
            "access class; write an access class, a display file and a description, such as "
            "'Normal . Hobbies'"},
        {1, "origin does not begin with two addresses: the host takes 'The' and 'Hobby' as network "
            "addresses; begin it with '. .' or two addresses zone:net/node"},
        {2, "division text holds ';': the host cuts it there and keeps 'Normal . Fifty'"},
        {2, "origin holds '%': the host cuts it there and keeps '. 2:280/1 x'"},
        {3, "description holds '%': the host cuts it there and keeps '50'"}}},
      // A configuration without ";EchoSpec" lines: one finding for all of
      // its area statements, however spelt, at the first.
      {{Group, "; EchoArea A /a", "EchoArea BOOKS c:\\msg\\books -$", "  ECHOAREA X c:\\x",
        "Echoarea Y c:\\y -z", "EchoArea " + long90 + " c:\\long", ";group \"B Normal . B\" . . O"},
       {{3, "this configuration has no ;EchoSpec lines, so its area statements (this one and "
            "those after it) are not read: tarvolin --native reads them as the mail tool does"},
        {7, "';group' is not read as a ;Group line: write ';Group' with these capitals"}}},
      // An area line whose own tag is not the tag that the control file gets.
      {{Group, EchoSpec, "Echoarea BOOK c:\\msg\\books -z"},
       {{3, "area line's tag 'BOOK' differs from 'BOOKS' of the ;EchoSpec line on line 2: the "
            "control file gets 'BOOKS', so mail for 'BOOK' never reaches the area in the host"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findingsOf(crlf(c.lines)), c.expected) << crlf(c.lines);
  }
}

// Under --check a configuration may hold more groups than a run takes; the
// first line past them is where a run would stop.
TEST(Findings, TheTwentyFirstGroupLine) {
  std::vector<std::string> lines;
  for (char c = 'A'; c <= 'V'; ++c) lines.push_back(std::string(";Group \"") + c + " Normal . D\" . . O");
  EXPECT_EQ(findingsOf(crlf(lines)),
            (Findings{{21, "a control file holds 20 groups: a run stops at this 21st ;Group line"}}));
}

}  // namespace
}  // namespace tarvolin
