// Echo lists: their lines cut into tag and description, the first line of a
// tag giving its description, and the findings of malformed lines.
#include "conversion/echo_lists.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/files_faults.h"
#include "platform/files_memory.h"
#include "text/text_view.h"

namespace tarvolin {
namespace {

using namespace std::string_literals;

// The tags of the configuration, capitals ignored.
HeldTag heldTags(std::vector<std::string> tags) {
  return [tags = std::move(tags)](std::string_view tag) {
    for (const std::string& held : tags) {
      if (sameIgnoringCapitals(held, tag)) return true;
    }
    return false;
  };
}

// A list in CP866 with every kind of malformed line, and one that comes
// after it.
const std::string FirstList =
    "; The echoes of a small network\r\n"
    "\r\n"
    "RU.HUSKY   Husky developers \xE0\xE1  \r\n"
    "ru.husky   Not taken: the first line of a tag counts\r\n"
    "FIDOGATE\r\n"
    "UNHELD   \r\n"
    "THE.TAG.OF.THIRTY.ONE.CHARACTER Too long\r\n"
    "ZX.SPECTRUM Sinc\x01lair\r\n"
    "  ZX.SPECTRUM\tSpectrum\r\n"
    "NUL\0BYTE description\r\n"
    "THIRTY.CHARACTERS.IN.THIS.TAG. The longest tag\r\n"s;
const std::string SecondList = "FIDOGATE Gate software\nRU.HUSKY Not taken either\n";

TEST(EchoList, FirstWellFormedLineOfATagGivesItsDescription) {
  MemoryFileSystem fs;
  fs.setFile("first.na", FirstList);
  fs.setFile("second.na", SecondList);
  EchoLists lists;
  lists.lists.resize(2);
  ASSERT_TRUE(readEchoList(fs, "first.na", lists.lists[0]).ok());
  ASSERT_TRUE(readEchoList(fs, "second.na", lists.lists[1]).ok());
  const HeldTag held = heldTags({"ru.husky", "FIDOGATE", "zx.spectrum", "GONE",
                                     "THIRTY.CHARACTERS.IN.THIS.TAG."});
  indexEchoLists(lists, held);

  const auto description = [&](std::string_view tag) {
    const ListedDescription* listed = listedDescription(lists, tag);
    return listed == nullptr ? std::string("(none)")
                             : std::string(descriptionText(lists, *listed)) + " @" +
                                   std::to_string(listed->list) + ":" +
                                   std::to_string(listed->line);
  };
  EXPECT_EQ(description("Ru.Husky"), "Husky developers \xE0\xE1 @0:3");
  EXPECT_EQ(description("FIDOGATE"), "Gate software @1:1");
  EXPECT_EQ(description("ZX.SPECTRUM"), "Spectrum @0:9");
  EXPECT_EQ(description("GONE"), "(none)");
  EXPECT_EQ(description("THIRTY.CHARACTERS.IN.THIS.TAG."), "The longest tag @0:11");
  // Only the configuration's tags are noted.
  EXPECT_EQ(description("UNHELD"), "(none)");
  EXPECT_EQ(lists.byTag.size(), 4u);

  std::vector<std::string> found;
  reportEchoListLines(lists, held, [&](const Finding& f) {
    found.push_back(std::string(f.file) + ":" + std::to_string(f.line) + " " +
                    std::string(nameOf(f.kind)));
  });
  EXPECT_EQ(found, (std::vector<std::string>{"first.na:5 echo-list", "first.na:6 echo-list-unused",
                                             "first.na:7 echo-list-unused", "first.na:8 echo-list",
                                             "first.na:10 echo-list-unused"}));
}

TEST(EchoList, FindingTextsShowTheByteAndTheTag) {
  MemoryFileSystem fs;
  fs.setFile("list.na", "ZX.SPECTRUM Sinc\x1b[2Jlair\nOTHER\nHELD\nheld Described\n");
  EchoLists lists;
  lists.lists.resize(1);
  ASSERT_TRUE(readEchoList(fs, "list.na", lists.lists[0]).ok());
  std::vector<std::string> texts;
  const HeldTag held = heldTags({"ZX.SPECTRUM", "HELD"});
  indexEchoLists(lists, held);
  reportEchoListLines(lists, held, [&](const Finding& f) { texts.emplace_back(f.text); });
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "line of tag 'ZX.SPECTRUM' holds the control byte '\\x1b': the line is not "
                       "read, and gives area 'ZX.SPECTRUM' no description",
                       "tag 'OTHER' has no description: the line is not read (no area of the "
                       "configuration has this tag)",
                       // A later line describes the area: the finding points to it.
                       "tag 'HELD' has no description: the line is not read; line 4 describes "
                       "area 'HELD'"}));
}

TEST(EchoList, ListsThatCannotBeReadAreRefused) {
  MemoryFileSystem fs;
  fs.setFile("largest.na", std::string(MaxEchoListSize, 'x'));
  fs.setFile("larger.na", std::string(MaxEchoListSize + 1, 'x'));
  EchoList list;
  EXPECT_TRUE(readEchoList(fs, "largest.na", list).ok());
  EXPECT_EQ(readEchoList(fs, "larger.na", list).kind, StatusKind::TooLarge);
  EXPECT_EQ(readEchoList(fs, "missing.na", list).kind, StatusKind::NotFound);
}

// A list larger than one block whose later read fails names the system's
// reason, as one that cannot be opened does.
TEST(EchoList, AFailedReadGivesTheSystemsReason) {
  MemoryFileSystem memory;
  memory.setFile("list.na", std::string(2 * ReadBlockSize, 'x'));
  FaultInjectingFileSystem files(memory);
  EchoList list;
  ASSERT_TRUE(readEchoList(files, "list.na", list).ok());
  const std::vector<FileCall> calls = files.calls();
  uint64_t reads = 0;
  uint64_t secondRead = 0;
  for (size_t k = 0; k < calls.size() && secondRead == 0; ++k) {
    if (calls[k].operation == "read" && ++reads == 2) secondRead = k + 1;
  }
  ASSERT_NE(secondRead, 0u);
  files.clearCalls();
  files.failCall(secondRead, 5);
  const Status status = readEchoList(files, "list.na", list);
  EXPECT_EQ(status.kind, StatusKind::IoError);
  EXPECT_EQ(status.text, "a failure made by the test");
  EXPECT_EQ(status.path, "list.na");
}

TEST(EchoList, ALongLineIsReadToItsCapacity) {
  MemoryFileSystem fs;
  const std::string description(EchoListLineCapacity, 'd');
  fs.setFile("list.na", "LONG " + description + "\x01\nNEXT Next\n");
  EchoLists lists;
  lists.lists.resize(1);
  ASSERT_TRUE(readEchoList(fs, "list.na", lists.lists[0]).ok());
  indexEchoLists(lists, heldTags({"LONG", "NEXT"}));
  const ListedDescription* listed = listedDescription(lists, "LONG");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(descriptionText(lists, *listed), description.substr(5));
  ASSERT_NE(listedDescription(lists, "NEXT"), nullptr);
  EXPECT_EQ(listedDescription(lists, "NEXT")->line, 2u);
}

}  // namespace
}  // namespace tarvolin
