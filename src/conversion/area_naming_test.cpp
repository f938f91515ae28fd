// A run over an old control file: which name each area gets, what comes
// along from the old blocks, and the report of what changed.
#include "conversion/area_naming.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "conversion/run_sequence.h"
#include "platform/files_memory.h"
#include "support/in_process_run.h"

namespace tarvolin {
namespace {

// An old control file of blocks given as "DIVISION NAME TAG", each with
// the lines this program writes and, for a block whose tag is BOOKS, two
// statements added by hand.
std::string oldControl(const std::vector<std::string>& blocks) {
  std::string text = ";  Created by Tarvolin 0.2\n\n";
  std::string division;
  for (const std::string& block : blocks) {
    const std::string letter = block.substr(0, 1);
    const size_t blank = block.find(' ', 2);
    const std::string name = block.substr(2, blank - 2);
    const std::string tag = block.substr(blank + 1);
    if (letter != division) {
      if (!division.empty()) text += "MsgDivisionEnd\n\n";
      text += "MsgDivisionBegin " + letter + " Normal . Group " + letter + "\n\n";
      division = letter;
    }
    text += "MsgArea " + name + "\n        ACS             Normal\n        Desc            " + tag +
            "\n        Path            /msg/" + tag + "\n        Tag             " + tag +
            "\n        Style           *.MSG Pub Echo \n";
    if (tag == "BOOKS") text += "        HiBit\n        Renum Max 500\n";
    text += "End MsgArea\n\n";
  }
  return text + "MsgDivisionEnd\n\n";
}

// A configuration of areas given as "TAG GROUP".
std::string configuration(const std::vector<std::string>& areas) {
  std::string text;
  for (const std::string& area : areas) {
    const std::string tag = area.substr(0, area.find(' '));
    text += "EchoArea " + tag + " /msg/" + tag + " -$g" + area.substr(area.find(' ') + 1) + "\n";
  }
  return text;
}

// "NAME TAG" of each block of `control`, in order.
std::vector<std::string> blocksOf(const std::string& control) {
  std::vector<std::string> blocks;
  std::string name;
  for (size_t at = 0; at < control.size();) {
    const size_t end = control.find('\n', at);
    const std::string line = control.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("MsgArea ")) name = line.substr(8);
    if (line.starts_with("        Tag ")) blocks.push_back(name + " " + line.substr(24));
  }
  return blocks;
}

// The lines of the report of changes in `errors`.
std::string reportOf(const std::string& errors) {
  std::string report;
  for (size_t at = 0; at < errors.size();) {
    const size_t end = errors.find('\n', at);
    const std::string line = errors.substr(at, end - at + 1);
    at = end + 1;
    static const std::regex reportLine("[0-9]+ areas? (added|removed|moved|changed): .*\n");
    if (std::regex_match(line, reportLine)) report += line;
  }
  return report;
}

TEST(AreaNaming, NamesKeptAndNumbersTakenTable) {
  const struct {
    std::string name;
    std::vector<std::string> old;
    std::vector<std::string> areas;
    std::vector<std::string> options;
    std::vector<std::string> blocks;
    std::string report;
  } rows[] = {
      {"no old control file: names by place",
       {},
       {"ONE A", "TWO A", "THREE B"},
       {},
       {"A1 ONE", "A2 TWO", "B1 THREE"},
       ""},
      {"one area removed: no other is renamed, its number is not taken again",
       {"A A1 ONE", "A A2 TWO", "A A3 THREE"},
       {"ONE A", "THREE A", "FOUR A"},
       {},
       {"A1 ONE", "A3 THREE", "A4 FOUR"},
       "1 area added: FOUR A4\n1 area removed: TWO (was A2)\n"},
      {"new areas before old ones take the next numbers, in order",
       {"A A7 OLD"},
       {"NEW1 A", "old A", "NEW2 A"},
       {},
       {"A8 NEW1", "A7 old", "A9 NEW2"},
       "2 areas added: NEW1 A8, NEW2 A9\n1 area changed: old (Desc, Path, Tag)\n"},
      {"an area moved to another division is named there afresh",
       {"A A1 ONE", "B B4 TWO"},
       {"ONE A", "TWO A"},
       {},
       {"A1 ONE", "A2 TWO"},
       "1 area moved: TWO B4 -> A2\n"},
      {"--renumber names every area by its place",
       {"A A1 ONE", "A A2 TWO", "A A3 THREE"},
       {"ONE A", "THREE A"},
       {"--renumber"},
       {"A1 ONE", "A2 THREE"},
       "1 area removed: TWO (was A2)\n1 area moved: THREE A3 -> A2\n"},
      {"a repeated old tag: the first block counts, the second is dropped",
       {"A A1 ONE", "A A2 ONE"},
       {"ONE A"},
       {},
       {"A1 ONE"},
       "1 area removed: ONE (was A2)\n"},
      {"areas in another order than their old blocks keep their names",
       {"A A1 ONE", "A A2 TWO", "A A3 THREE"},
       {"THREE A", "ONE A", "TWO A"},
       {},
       {"A3 THREE", "A1 ONE", "A2 TWO"},
       ""},
      {"a repeated old tag right after the block taken last: the first block counts",
       {"A A1 ONE", "A A2 TWO", "A A3 ONE"},
       {"TWO A", "ONE A"},
       {},
       {"A2 TWO", "A1 ONE"},
       "1 area removed: ONE (was A3)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem files;
    files.setFile("in.cfg", configuration(row.areas));
    if (!row.old.empty()) files.setFile("out.ctl", oldControl(row.old));
    std::vector<std::string> args = row.options;
    for (const std::string word : {"--native", "--no-warn=undefined-group", "in.cfg", "out.ctl"}) {
      args.push_back(word);
    }
    const InProcessRun run = runInProcess(files, args);
    EXPECT_EQ(run.status, ExitSuccess);
    EXPECT_EQ(blocksOf(files.fileContents("out.ctl").value_or("")), row.blocks);
    EXPECT_EQ(reportOf(run.console.errors), row.report) << run.console.errors;
  }
}

// The old blocks as the host reads them: a division line ends a block whose
// end line is missing, and the blocks of a division whose letter stands
// twice keep their names, run after run.
TEST(AreaNaming, OldBlocksAreFoundAsTheHostReadsThem) {
  // A second run over the control file of the first changes nothing.
  MemoryFileSystem twice;
  twice.setFile("in.cfg",
                ";Group \"A Normal . One\" . . Board\n;Group \"A Normal . Two\" . . Board\n"
                ";EchoSpec T A \"D\" -n\nEchoarea T p -z\n");
  ASSERT_EQ(runInProcess(twice, {"in.cfg", "out.ctl"}).status, ExitSuccess);
  const std::string first = twice.fileContents("out.ctl").value_or("");
  for (int run = 2; run <= 3; ++run) {
    const InProcessRun again = runInProcess(twice, {"in.cfg", "out.ctl"});
    EXPECT_EQ(again.status, ExitSuccess);
    EXPECT_EQ(twice.fileContents("out.ctl"), first) << "run " << run;
    EXPECT_EQ(reportOf(again.console.errors), "") << "run " << run;
    EXPECT_FALSE(twice.fileContents("out.ctl.dropped").has_value());
  }

  // A block without its end line, before the end of its division.
  std::string old = oldControl({"A A1 ONE", "A A2 GONE", "B B1 TWO"});
  for (const std::string tag : {"ONE", "GONE"}) {
    const size_t block = old.find("Tag             " + tag);
    const size_t end = old.find("End MsgArea\n\n", block);
    old.erase(end, std::string("End MsgArea\n\n").size());
  }
  MemoryFileSystem files;
  files.setFile("in.cfg", configuration({"ONE A", "TWO B"}));
  files.setFile("out.ctl", old);
  const InProcessRun run = runInProcess(files, {"--native", "in.cfg", "out.ctl"});
  EXPECT_EQ(run.status, ExitSuccess);
  const std::string control = files.fileContents("out.ctl").value_or("");
  EXPECT_EQ(blocksOf(control), (std::vector<std::string>{"A1 ONE", "B1 TWO"}));
  // Two divisions, each begun and ended once: no division line became a
  // statement of the block before it.
  const auto count = [&](const std::string& word) {
    size_t n = 0;
    for (size_t at = control.find(word); at != std::string::npos; at = control.find(word, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("MsgDivisionBegin"), 2u) << control;
  EXPECT_EQ(count("MsgDivisionEnd"), 2u) << control;
  EXPECT_EQ(reportOf(run.console.errors), "1 area removed: GONE (was A2)\n");
  const std::string dropped = files.fileContents("out.ctl.dropped").value_or("");
  EXPECT_NE(dropped.find("MsgArea A2\n"), std::string::npos) << dropped;
  EXPECT_EQ(dropped.find("MsgDivision"), std::string::npos) << dropped;
}

// A report names the first MaxNamedChanges areas of a kind and counts the
// rest, so that it stays short and small for a configuration of many.
TEST(AreaNaming, ReportNamesTheFirstAreasAndCountsTheRest) {
  std::vector<std::string> areas = {"ONE A"};
  std::string named;
  for (size_t i = 1; i <= MaxNamedChanges + 2; ++i) {
    areas.push_back("N" + std::to_string(i) + " A");
    if (i <= MaxNamedChanges) {
      named += (i == 1 ? "" : ", ") + ("N" + std::to_string(i)) + " A" + std::to_string(i + 1);
    }
  }
  MemoryFileSystem files;
  files.setFile("in.cfg", configuration(areas));
  files.setFile("out.ctl", oldControl({"A A1 ONE"}));
  const InProcessRun run = runInProcess(files, {"--native", "in.cfg", "out.ctl"});
  EXPECT_EQ(reportOf(run.console.errors),
            std::to_string(MaxNamedChanges + 2) + " areas added: " + named + " and 2 more\n");
}

}  // namespace
}  // namespace tarvolin
