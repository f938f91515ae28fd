// The findings of small configurations: each kind of finding at the line it
// belongs to, and none for a configuration that the host reads as written.
#include "conversion/annotated_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "conversion/area_definitions.h"
#include "conversion/configuration_line.h"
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
  EXPECT_TRUE(openForReading(file, files, "in.cfg").ok());
  AreaSurvey survey;
  const GroupTable groups = readGroupsAndSurvey(file, survey);
  Findings found;
  findProblems(file, "in.cfg", groups, survey, [&](const Finding& f) {
    found.emplace_back(f.line, std::string(f.text));
  });
  // The run closes the file; the analysis leaves it as it found it.
  EXPECT_TRUE(isOpen(file));
  return found;
}

const std::string Group = ";Group \"A Normal . Hobbies\" . . The Hobby Board, hobby corner";
const std::string EchoSpec = ";EchoSpec BOOKS A \"Books and reading\" -n";
const std::string Area = "Echoarea BOOKS c:\\msg\\books -z";
const std::string Nul(1, '\0');

TEST(Findings, CleanConfigurationsGiveNone) {
  const std::vector<std::string> configurations[] = {
      {"; areas", Group, ";Group \"B Worthy hobby.bbs Computers and more\" 2:280/1024 2:280/1024.1 Board",
       EchoSpec, Area, ";EchoSpec PCHELP B \"PC help\" -o -n", "Echoarea PCHELP c:\\msg\\pc -z",
       "EchoAreaGroup stands for a word of its own", ";EchoArea OLD c:\\msg\\old -z"},
  };
  for (const auto& lines : configurations) {
    EXPECT_EQ(findingsOf(crlf(lines)), Findings{}) << crlf(lines);
  }
  // A configuration without a group is never clean: a run refuses it.
  EXPECT_EQ(findingsOf(""), (Findings{{1, "no ;Group line defines a group: a run writes no "
                                          "control file and keeps the old one"}}));
}

TEST(Findings, EachKindAtItsLine) {
  // One past the tag's capacity; a division text past its capacity; one past
  // the description's; a path past its capacity, counting its blank; and a
  // path that does not end within a line.
  const std::string long31(TagCapacity + 1, 't'), long73(DivisionCapacity - 7, 'd'),
      long81(DescriptionCapacity + 1, 'e'), long82(PathCapacity + 2, 'p'),
      long90(LineCapacity - 5, 'q');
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
            "description of line 3"},
        {5, "area has no access flag: it takes the class 'Normal' of the area of line 4, "
            "written before it; give it one, such as -n"}}},
      // An area line before the first ";EchoSpec" line, which the pass of
      // a later group writes with the values the pass before ended with.
      {{Group, ";Group \"B Normal . More\" . . O", "Echoarea EARLY c:\\msg\\early -z",
        ";EchoSpec LAST B \"Last\" -n", "Echoarea LAST c:\\msg\\last -z"},
       {{3, "area line comes before the first ;EchoSpec line: it has no tag, group or description "
            "of its own; the passes after the first write it with the tag, group and description "
            "of the last one, on line 4"}}},
      // Lines that look like the three kinds but are not read.
      {{Group, EchoSpec, "EchoArea BOOKS c:\\msg\\books -z", "  Echoarea BOOKS c:\\msg\\books -z",
        "\t;ECHOSPEC X A \"x\" -n", ";group \"B Normal . B\" . . O"},
       {{3, "'EchoArea' is not read as an area line: write 'Echoarea' with these capitals"},
        {4, "'Echoarea' is not read as an area line: write 'Echoarea' at the very start of the "
            "line"},
        {5, "';ECHOSPEC' is not read as an ;EchoSpec line: write ';EchoSpec' with these capitals "
            "at the very start of the line"},
        {6, "';group' is not read as a ;Group line: write ';Group' with these capitals"}}},
      // Values cut to their capacity, and lines cut at the line's capacity.
      {{Group, ";EchoSpec " + long31 + " A \"Long tag\" -n", "Echoarea " + long31 + " c:\\x -z",
        ";EchoSpec T A \"Long path\" -n", "Echoarea T " + long82 + " -z", EchoSpec,
        "Echoarea BOOKS " + long90 + " -z", ";Group \"B Normal . " + long73 + "\" . . O",
        ";EchoSpec-A--" + long81 + "\""},
       {{2, "tag is cut to " + std::to_string(TagCapacity) +
                " bytes, counting the blank after it: the control file gets '" +
                long31.substr(0, TagCapacity) + "'"},
        {5, "path is cut to " + std::to_string(PathCapacity) +
                " bytes, counting the blank after it"},
        {7, "path does not end within the first " + std::to_string(LineCapacity) +
                " bytes of the line: the area gets an empty path"},
        {8, "line is longer than " + std::to_string(LineCapacity) + " bytes; the rest is not read"},
        {8, "division text is cut to " + std::to_string(DivisionCapacity) + " bytes"},
        {8, "origin does not begin with two addresses: the host takes '.' and '' as network "
            "addresses; begin it with '. .' or two addresses zone:net/node"},
        {9, "description is cut to " + std::to_string(DescriptionCapacity) + " bytes"}}},
      // An area line whose path ends the line, and one with two blanks before
      // its path.
      {{Group, EchoSpec, "Echoarea BOOKS c:\\msg\\books", EchoSpec, "Echoarea BOOKS  c:\\msg\\books -z"},
       {{3, "area gets an empty path (the path must follow the tag after one blank, and end in a "
            "blank): the host gives it no message base"},
        {5, "tag 'BOOKS' is the tag of the area of line 3 already: the host files the mail of "
            "both in one of them"},
        {5, "area line's words are separated by a tab or by more than one blank: the path is "
            "read as '', not 'c:\\msg\\books'; separate keyword, tag and path with one blank "
            "each"}}},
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
            "description there, such as 'Normal . Hobbies'"}}},
      // What the host misreads on ";Group" and ";EchoSpec" lines.
      {{";Group \"A Hobbies\" The Hobby Board", ";Group \"B Normal . Fifty; or more\" . 2:280/1 x%",
        ";EchoSpec SALE A \"50% off\" -n", "Echoarea SALE c:\\msg\\sale -z"},
       {{1, "division text 'Hobbies' has fewer than three words: the host takes 'Hobbies' as the "
            "access class; write an access class, a display file and a description, such as "
            "'Normal . Hobbies'"},
        {1, "origin does not begin with two addresses: the host takes 'The' and 'Hobby' as network "
            "addresses; begin it with '. .' or two addresses zone:net/node"},
        {2, "origin holds '%': the host cuts it there and keeps '. 2:280/1 x'"},
        {3, "description holds '%': the host cuts it there and keeps '50'"}}},
      // Signs at which the host ends a value: "%" and ";" in a tag or a
      // path, a NUL byte anywhere; the division line ends at a NUL only.
      {{Group, ";EchoSpec SA%LE A \"Sale\" -n", "Echoarea SA%LE c:\\msg\\sale -z",
        ";EchoSpec NEWS A \"News;\" -n", "Echoarea NEWS c:\\msg;news -z",
        ";EchoSpec NUL A \"Nul" + Nul + "here\" -n", "Echoarea NUL c:\\msg\\nul -z",
        ";Group \"B Normal . Nul" + Nul + "div; 50%\" . . Origin" + Nul + "end"},
       {{2, "tag holds '%': the host cuts it there and keeps 'SA'"},
        {4, "description holds ';': the host cuts it there and keeps 'News'"},
        {5, "path holds ';': the host cuts it there and keeps 'c:\\msg'"},
        {6, "description holds '\\x00': the host cuts it there and keeps 'Nul'"},
        {8, "division text holds '\\x00': the host cuts it there and keeps 'Normal . Nul'"},
        {8, "origin holds '\\x00': the host cuts it there and keeps '. . Origin'"}}},
      // Areas without an access flag: the first one written gets an empty
      // ACS line; the others take the class of the latest area with one in
      // the order of the control file, where division A comes first.
      {{Group, ";Group \"B Normal . Computers\" . . O", ";EchoSpec FIRST B \"First\" -r",
        "Echoarea FIRST c:\\msg\\first -z", ";EchoSpec EMPTY A \"Empty\" -o",
        "Echoarea EMPTY c:\\msg\\empty -z", ";EchoSpec WORTH A \"Worth\" -w",
        "Echoarea WORTH c:\\msg\\worth -z", ";EchoSpec AFTER A \"After\" -r",
        "Echoarea AFTER c:\\msg\\after -z"},
       {{4, "area has no access flag: it takes the class 'Worthy' of the area of line 8, "
            "written before it; give it one, such as -n"},
        {6, "area has no access flag, and none is written before it: its ACS line is empty and "
            "names no access class; give it one, such as -n"},
        {10, "area has no access flag: it takes the class 'Worthy' of the area of line 8, "
             "written before it; give it one, such as -n"}}},
      // A division text that begins with no access class, and an origin
      // address number that the host wraps.
      {{";Group \"A Hobby and craft areas\" . . O", ";Group \"B Normal . Comp\" 99999:1/1 . O"},
       {{1, "division text begins with 'Hobby', which is not one of the host's access classes: "
            "the host takes it as the access class and 'and' as the display file; begin it "
            "with one, such as 'Normal . Hobby and craft areas'"},
        {2, "origin address '99999:1/1' holds a number over 65535: the host takes it as a "
            "smaller one, the number less a multiple of 65536"}}},
      // Words that the passes cut otherwise than the mail tool: a tab after
      // the tag, a blank in the path, tabs on an ";EchoSpec" line.
      {{Group, ";EchoSpec SYSOP A \"Sysop\" -n", "Echoarea SYSOP\tc:\\msg\\sysop -$ 2:280/1",
        ";EchoSpec BOOKS A \"Books\" -n", "Echoarea BOOKS /srv/bbs/msg base/books 2:280/1 -$",
        ";EchoSpec\tTABS\tA\t\"Tabs\" -n -w", "Echoarea TABS c:\\msg\\tabs -z"},
       {{3, "area line's words are separated by a tab or by more than one blank: the path is read "
            "as '-$', not 'c:\\msg\\sysop'; separate keyword, tag and path with one blank each"},
        {5, "word 'base/books' after the path is neither an option nor a node address: if the "
            "path holds a blank, the host gets only '/srv/bbs/msg'"},
        {6, "';EchoSpec' line separates its words with a tab: only a blank is read there, so the "
            "tag is read as 'TABS\\tA\\t\"Tabs\"'; separate keyword, tag and group letter with "
            "one blank each"},
        {7, "area 'TABS\\tA\\t\"Tabs\"' is left out: no ;Group line defines its group '-'"}}},
      // Keywords one letter off, and a tag given to a second area.
      {{Group, ";Grop \"B Normal . B\" . . O", EchoSpec, "Echoraea BOOKS c:\\msg\\books -z", Area,
        ";EchoSpec books A \"Books again\" -n", "Echoarea books c:\\msg\\again -z"},
       {{2, "';Grop' looks like ';Group': the line is not read as a ;Group line"},
        {4, "'Echoraea' looks like 'Echoarea': the line is not read as an area line"},
        {7, "tag 'books' is the tag of the area of line 5 already: the host files the mail of "
            "both in one of them"}}},
      // A byte-order mark hides the keyword of the first line.
      {{"\xEF\xBB\xBF" + Group, EchoSpec, Area},
       {{1, "no ;Group line defines a group: a run writes no control file and keeps the old one"},
        {1, "the configuration begins with a byte-order mark (bytes EF BB BF), which hides the "
            "keyword of its first line; save it without one"},
        {3, "area 'BOOKS' is left out: no ;Group line defines its group 'A'"}}},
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
