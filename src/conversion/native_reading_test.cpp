// The native conversion: which divisions a configuration gets and in what
// order, each area's block with its Style line, and the findings that the
// host's side adds.
#include "conversion/configuration_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/files_memory.h"
#include "support/transcript.h"

namespace tarvolin {
namespace {

// The control file of `config` (in.cfg), with LF line ends.
std::string convertNative(const std::string& config, NativeOptions options = {}) {
  MemoryFileSystem fs;
  fs.setFile("in.cfg", config);
  LineReader reader;
  EXPECT_TRUE(openForReading(reader, fs, "in.cfg").ok());
  const std::unique_ptr<ConfigurationReader> reading =
      makeNativeReading(reader, "in.cfg", fs, std::move(options));
  const Discovery::Outcome outcome = reading->discoverDivisions().outcome;
  EXPECT_TRUE(outcome == Discovery::Outcome::Ready || outcome == Discovery::Outcome::NoArea);
  std::unique_ptr<Replacement> replacement;
  EXPECT_TRUE(fs.createReplacement("out.ctl", replacement).ok());
  LineWriter control;
  startWriting(control, replacement->file(), LineEnd::Lf);
  AreaNaming naming;
  reading->writeControlFile(control, naming);
  commitControlFile(control, *replacement, {});
  return fs.fileContents("out.ctl").value_or("");
}

// Joins the strings with an LF after each one, the last included; an empty string therefore gives
// an empty line.
std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all) text += line + "\n";
  return text;
}

// The expected text of one area, in the exact order and column layout of the writer, since the
// tests compare the whole file. `style` must carry its trailing space where the writer leaves one,
// as in "*.MSG Pub Echo ".
std::string block(const std::string& name, const std::string& acs, const std::string& desc,
                  const std::string& path, const std::string& origin, const std::string& tag,
                  const std::string& style) {
  // An origin of ". ." gives the area no Origin line.
  std::vector<std::string> all = {"MsgArea " + name, "        ACS             " + acs,
                                  "        Desc            " + desc,
                                  "        Path            " + path};
  if (origin != ". .") all.push_back("        Origin          " + origin);
  all.insert(all.end(), {"        Tag             " + tag, "        Style           " + style,
                         "End MsgArea", ""});
  return lines(all);
}

// Divisions with a ;Group line come first, in the order of those lines (C, then a); the others
// follow alphabetically, so B precedes Z although the area of Z stands earlier. PLAIN names no
// group and falls to the default A, where it becomes a3 after BOOKS and CHAT. PASS is a
// pass-through area, so its group Y gets no division.
TEST(NativeConversion, DivisionsInOrderWithTheirAreas) {
  const std::string config = lines({
      ";Group \"C Normal . Computers\" . . The Hobby Board, computer corner",
      ";Group \"a Worthy . Hobbies\" 2:280/1 . The Hobby Board",
      "EchoArea   BOOKS    /msg/books    -$ -$gA -$n\"Books and reading\"",
      "EchoArea   PCHELP   /msg/pchelp   -$gC 2:280/1",
      "LocalArea  CHAT     /msg/chat     -$ -$ga",
      ";EchoSpec NEWS C \"News of the day\" -s -r",
      "EchoArea   NEWS     /msg/news     -$d7",
      "EchoArea   OTHER    /msg/other    -$gZ",
      "EchoArea   PLAIN    /msg/plain",
      ";EchoSpec LOC B \"Local and read-only\" -o -r",
      "EchoArea   LOC      /msg/loc      -$",
      "EchoArea   PASS     /msg/pass     -0 -$gY",
  });
  const std::string computers = ". . The Hobby Board, computer corner";
  const std::string hobbies = "2:280/1 . The Hobby Board";
  // Area names keep the letter as its ;Group line has it, hence a1 and not A1. The ACS is the
  // first word of the division text (Worthy for a) unless the area's own ;EchoSpec line gives a
  // class: C on NEWS turns Normal into Sysop. LOC is Local through -o, although its statement is
  // an EchoArea.
  const std::string expected =
      lines({headerComment(), "", "MsgDivisionBegin C Normal . Computers", ""}) +
      block("C1", "Normal", "PCHELP", "/msg/pchelp", computers, "PCHELP", "*.MSG Pub Echo ") +
      block("C2", "Sysop", "News of the day", "/msg/news", computers, "NEWS",
            "Squish Pub Echo ReadOnly") +
      lines({"MsgDivisionEnd", "", "MsgDivisionBegin a Worthy . Hobbies", ""}) +
      block("a1", "Worthy", "Books and reading", "/msg/books", hobbies, "BOOKS",
            "Squish Pub Echo ") +
      block("a2", "Worthy", "CHAT", "/msg/chat", hobbies, "CHAT", "Squish Pub Local") +
      block("a3", "Worthy", "PLAIN", "/msg/plain", hobbies, "PLAIN", "*.MSG Pub Echo ") +
      lines({"MsgDivisionEnd", "", "MsgDivisionBegin B Normal . Group B", ""}) +
      block("B1", "Normal", "Local and read-only", "/msg/loc", ". .", "LOC",
            "Squish Pub Local ReadOnly") +
      lines({"MsgDivisionEnd", "", "MsgDivisionBegin Z Normal . Group Z", ""}) +
      block("Z1", "Normal", "OTHER", "/msg/other", ". .", "OTHER", "*.MSG Pub Echo ") +
      lines({"MsgDivisionEnd", ""});
  EXPECT_EQ(convertNative(config), expected);
}

// The ;Group line defines A, but its one area is pass-through and marks no division as used, so
// none is written.
TEST(NativeConversion, NoAreaGivesTheHeaderAlone) {
  EXPECT_EQ(convertNative(lines({";Group \"A Normal . Hobbies\" . . O", "EchoArea PASS /p -0"})),
            lines({headerComment(), ""}));
}

// The findings of `config` (in.cfg) under --native, each as
// "in.cfg:LINE: [kind] text".
std::vector<std::string> nativeFindings(const std::string& config, NativeOptions options = {}) {
  MemoryFileSystem fs;
  fs.setFile("in.cfg", config);
  LineReader reader;
  EXPECT_TRUE(openForReading(reader, fs, "in.cfg").ok());
  const std::unique_ptr<ConfigurationReader> reading =
      makeNativeReading(reader, "in.cfg", fs, std::move(options));
  EXPECT_EQ(reading->discoverDivisions().outcome, Discovery::Outcome::Ready);
  std::vector<std::string> found;
  reading->findProblems([&](const Finding& f) {
    found.push_back(std::string(f.file) + ":" + std::to_string(f.line) + ": [" +
                    std::string(nameOf(f.kind)) + "] " + std::string(f.text));
  });
  return found;
}

TEST(NativeConversion, FindingsOfTheHostsSide) {
  const std::string config = lines({
      ";Group \"A Normal . Hobbies\" . . The Hobby Board",
      ";Group \"a Normal . Again\" . . Again",
      ";Group \". Normal . Dot\" . . Dot",
      ";Group \"E Normal . Empty\" . . Nothing here",
      ";Group \"F Subscribers . Fifty; or more\" . . 50% off",
      "EchoArea ONE /one -$n\"50% off\"",
      "EchoArea TWO /two -$gQ",
      "EchoArea THREE /three -$gq",
      "EchoArea FOUR /four -$gF",
  });
  EXPECT_EQ(nativeFindings(config),
            (std::vector<std::string>{
                "in.cfg:2: [group-letter] group 'a' has a ;Group line on line 1 already "
                "(capitals ignored): this one is not read",
                "in.cfg:3: [group-letter] group letter '.' is not a letter A-Z: this ;Group "
                "line is not read",
                "in.cfg:4: [empty-group] group 'E' has no area: no division is written for it",
                "in.cfg:5: [division-text] division text begins with 'Subscribers', which is "
                "not one of the host's access classes: the host takes it as the access class and "
                "'.' as the display file; begin it with one, such as 'Normal . Subscribers . "
                "Fifty; or more'",
                "in.cfg:5: [cut-sign] origin holds '%': the host cuts it there and keeps '. . 50'",
                "in.cfg:5: [cut] access class 'Subscribers' is cut to 10 bytes for the ACS "
                "lines of its areas",
                "in.cfg:6: [cut-sign] description holds '%': the host cuts it there and keeps "
                "'50'",
                "in.cfg:7: [no-group-line] group 'Q' has no ;Group line: its division is "
                "written as 'MsgDivisionBegin Q Normal . Group Q' and its areas have no Origin "
                "line, so the host gives them its own name and addresses; a line such as ;Group "
                "\"Q Normal . Description\" . . Origin text gives it a description and an origin",
            }));
}

// -p gives an area the address its mail goes out from: the main address
// (the first Address statement's, domain and a point of 0 aside) is the
// division's; any other leads the area's own Origin line.
// Group patterns, and the echo list `list` (list.na), as the command line
// gives them.
NativeOptions withPatternsAndList(std::vector<GroupPattern> patterns, const std::string& list) {
  NativeOptions options;
  options.groupPatterns = std::move(patterns);
  MemoryFileSystem fs;
  fs.setFile("list.na", list);
  options.echoLists.lists.resize(1);
  EXPECT_TRUE(readEchoList(fs, "list.na", options.echoLists.lists[0]).ok());
  return options;
}

// The division lines, tags and descriptions of a control file.
std::vector<std::string> divisionsTagsAndDescriptions(const std::string& control) {
  std::vector<std::string> kept;
  std::istringstream in(control);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("MsgDivisionBegin") || line.find("Tag ") != std::string::npos ||
        line.find("Desc ") != std::string::npos) {
      kept.push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  return kept;
}

TEST(NativeConversion, PatternsAndAnEchoListFillWhatTheStatementsLeaveOut) {
  const std::string config = lines({
      ";Group \"R Normal . Russian\" . . Russian echoes",
      ";EchoSpec RU.MARKED B \"Own description\"",
      "EchoArea RU.MARKED /marked",
      "EchoArea RU.OWN /own -$gC -$n\"From -$n\"",
      "EchoArea ru.listed /listed",
      "EchoArea RU.LONG /long",
      "EchoArea OTHER /other",
      "EchoArea PLAIN /plain",
      "EchoArea OTHER /again",
  });
  const std::string list = lines({
      "RU.MARKED Not taken: its ;EchoSpec line gives one",
      "RU.OWN  Not taken: -$n gives one",
      "RU.LISTED Listed description",
      "RU.LONG " + std::string(81, 'd'),
      "OTHER 50% off",
      "PLAIN",
      "NOT.HERE",
  });
  const std::vector<GroupPattern> patterns = {{"--group=RU.*=R", "RU.*", 'R'},
                                              {"--group=RU.L*=L", "RU.L*", 'L'},
                                              {"--group=OTHER=O", "OTHER", 'O'}};
  // Groups: ;EchoSpec, then -$g, then the first pattern that matches, then
  // the default. Descriptions: ;EchoSpec, then -$n, then the list, then the
  // tag.
  EXPECT_EQ(divisionsTagsAndDescriptions(convertNative(config, withPatternsAndList(patterns, list))),
            (std::vector<std::string>{
                "MsgDivisionBegin R Normal . Russian", "Desc            Listed description",
                "Tag             ru.listed", "Desc            " + std::string(80, 'd'),
                "Tag             RU.LONG", "MsgDivisionBegin A Normal . Group A",
                "Desc            PLAIN", "Tag             PLAIN",
                "MsgDivisionBegin B Normal . Group B", "Desc            Own description",
                "Tag             RU.MARKED", "MsgDivisionBegin C Normal . Group C",
                "Desc            From -$n", "Tag             RU.OWN",
                "MsgDivisionBegin O Normal . Group O", "Desc            50% off",
                "Tag             OTHER"}));
  // The patterns' notes come first; a description from the list is told of
  // at its line there, once; the list's malformed lines come last.
  std::vector<std::string> kinds;
  for (const std::string& finding : nativeFindings(config, withPatternsAndList(patterns, list))) {
    if (finding.find("[no-group-line]") == std::string::npos) {
      kinds.push_back(finding.substr(0, finding.find(']') + 1));
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{
                       "in.cfg:1: [group-pattern]", "list.na:4: [cut]", "list.na:5: [cut-sign]",
                       "in.cfg:9: [repeated-tag]", "list.na:6: [echo-list]",
                       "list.na:7: [echo-list-unused]"}));
}

TEST(NativeConversion, AreasPostFromTheirPrimaryAddresses) {
  const std::string config = lines({
      "Address 2:5020/828.0@fidonet",
      "Address 10:701/22",
      ";Group \"A Normal . Hobbies\" . . The Hobby Board",
      "EchoArea MAIN  /main  -p2:5020/828",
      "EchoArea OTHER /other -p10:701/22",
      "EchoArea POINT /point -p2:5030/177.10@fidonet -P2:5030/177.10",
      "EchoArea BAD   /bad   -p2:5020 -p99999:1/1",
      "EchoArea LOOSE /loose -p10:701/22 -$gB",
      "EchoArea LOOSE2 /loose2 -p10:701/23 -$gB",
  });
  const std::string hobby = ". . The Hobby Board";
  EXPECT_EQ(convertNative(config),
            lines({headerComment(), "", "MsgDivisionBegin A Normal . Hobbies", ""}) +
                block("A1", "Normal", "MAIN", "/main", hobby, "MAIN", "*.MSG Pub Echo ") +
                block("A2", "Normal", "OTHER", "/other", "10:701/22 . The Hobby Board", "OTHER",
                      "*.MSG Pub Echo ") +
                block("A3", "Normal", "POINT", "/point", "2:5030/177.10 . The Hobby Board",
                      "POINT", "*.MSG Pub Echo ") +
                block("A4", "Normal", "BAD", "/bad", hobby, "BAD", "*.MSG Pub Echo ") +
                lines({"MsgDivisionEnd", "", "MsgDivisionBegin B Normal . Group B", ""}) +
                block("B1", "Normal", "LOOSE", "/loose", "10:701/22 .", "LOOSE",
                      "*.MSG Pub Echo ") +
                block("B2", "Normal", "LOOSE2", "/loose2", "10:701/23 .", "LOOSE2",
                      "*.MSG Pub Echo ") +
                lines({"MsgDivisionEnd", ""}));
  EXPECT_EQ(nativeFindings(config),
            (std::vector<std::string>{
                "in.cfg:7: [area-address] '-p2:5020' does not give an address zone:net/node: it "
                "is ignored, and the area's mail goes out from the main address",
                "in.cfg:8: [no-group-line] group 'B' has no ;Group line: its division is "
                "written as 'MsgDivisionBegin B Normal . Group B' and its areas have no Origin "
                "line, so the host gives them its own name and addresses; a line such as ;Group "
                "\"B Normal . Description\" . . Origin text gives it a description and an origin",
                "in.cfg:8: [origin-text] area 'LOOSE' goes out from 10:701/22, its -p address, "
                "with no origin text, as do the division's other areas with an address of their "
                "own: messages from them carry an empty origin; give group 'B' a ;Group line with "
                "an origin text",
            }));
}

// Without an Address statement, the -p address that most areas carry is the
// main one, the first met of those most carried; a note says which.
TEST(NativeConversion, MostCarriedPrimaryAddressIsTheMainOne) {
  const std::string config = lines({
      ";Group \"A Normal . Hobbies\" . . The Hobby Board",
      "EchoArea ONE   /one   -p10:701/22",
      "EchoArea TWO   /two   -p2:5020/828",
      "EchoArea THREE /three -p2:5020/828",
      "EchoArea FOUR  /four  -p10:701/22",
      "EchoArea FIVE  /five",
  });
  const std::string hobby = ". . The Hobby Board";
  EXPECT_EQ(convertNative(config),
            lines({headerComment(), "", "MsgDivisionBegin A Normal . Hobbies", ""}) +
                block("A1", "Normal", "ONE", "/one", hobby, "ONE", "*.MSG Pub Echo ") +
                block("A2", "Normal", "TWO", "/two", "2:5020/828 . The Hobby Board", "TWO",
                      "*.MSG Pub Echo ") +
                block("A3", "Normal", "THREE", "/three", "2:5020/828 . The Hobby Board", "THREE",
                      "*.MSG Pub Echo ") +
                block("A4", "Normal", "FOUR", "/four", hobby, "FOUR", "*.MSG Pub Echo ") +
                block("A5", "Normal", "FIVE", "/five", hobby, "FIVE", "*.MSG Pub Echo ") +
                lines({"MsgDivisionEnd", ""}));
  EXPECT_EQ(nativeFindings(config),
            (std::vector<std::string>{
                "in.cfg:2: [main-address] no Address statement gives the system's main address: "
                "10:701/22, the -p address of 2 of the 4 areas with one, is taken as it; the "
                "areas with another get it on their Origin line",
            }));
}

}  // namespace
}  // namespace tarvolin
