// The old control file: which of its lines are a block's values, its hand
// lines and the lines outside blocks, and the hashes by which values and
// tags are compared with the configuration's.
#include "conversion/old_control_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "text/text_view.h"

namespace tarvolin {
namespace {

// A reader of the old control file `text`.
ReadAt readerOf(const std::string& text) {
  return [&text](uint64_t offset, char* buffer, size_t n, size_t& got) {
    got = offset >= text.size() ? 0 : std::min<size_t>(n, text.size() - offset);
    if (got > 0) std::memcpy(buffer, text.data() + offset, got);
    return Status{};
  };
}

TEST(OldControlFile, StatementsAreTheirWholeFirstWordsWithCapitalsIgnored) {
  const std::string text =
      ";  Created by Tarvolin 0.1\n"
      "; a sysop's comment\n"
      "Include more.ctl\n"
      "msgdivisionbegin Q Normal . Group Q\n"
      "MsgArea Q7\n"
      "\tacs\tNormal\n"
      "        DESC            Books  \t\n"
      "        PATH            /msg/books\n"
      "        Tags            not a tag\n"
      "        Ac              no access class\n"
      "        Origins         no origin\n"
      "        Styles          no style\n"
      "        Tap             no tag\n"
      "        Pith            no path\n"
      "        Eve of notes\n"
      "        Mailbox\n"
      "        Tag             Books\t \n"
      "        Endless\n"
      "        End of notes\n"
      "   \t \n"
      "END msgarea\n"
      "Desc outside blocks\n"
      "MsgDivisionEndless\n"
      "MsgDivisionBeg\n"
      "MsgDivisionBegan R Normal . Group R\n"
      "MSGAREA Q9\n"
      "        Origin\n"
      "MsgDivisionEnd\n"
      "\n";
  OldControlFile old;
  readOldControlFile(readerOf(text), old);
  ASSERT_EQ(old.areas.size(), 2u);
  const OldArea& first = old.areas[0];
  EXPECT_EQ(first.name, "Q7");
  EXPECT_EQ(first.tag, "Books");
  EXPECT_EQ(first.tagKey, tagKey("BOOKS"));
  EXPECT_EQ(first.values[static_cast<int>(BlockValue::Acs)], valueHash("Normal"));
  EXPECT_EQ(first.values[static_cast<int>(BlockValue::Desc)], valueHash("Books"));
  EXPECT_EQ(first.values[static_cast<int>(BlockValue::Path)], valueHash("/msg/books"));
  EXPECT_EQ(first.values[static_cast<int>(BlockValue::Origin)], NoValueLine);
  EXPECT_EQ(first.values[static_cast<int>(BlockValue::Style)], NoValueLine);
  ASSERT_NE(first.handLines, 0u);
  const std::vector<std::string> hand = {"        Tags            not a tag",
                                         "        Ac              no access class",
                                         "        Origins         no origin",
                                         "        Styles          no style",
                                         "        Tap             no tag",
                                         "        Pith            no path",
                                         "        Eve of notes",
                                         "        Mailbox",
                                         "        Endless",
                                         "        End of notes"};
  EXPECT_EQ(old.handLines[first.handLines - 1], hand);
  // A block's line of blanks is neither a value nor a hand line; the
  // division line that follows the second block ends it.
  const OldArea& second = old.areas[1];
  EXPECT_EQ(second.name, "Q9");
  EXPECT_EQ(second.values[static_cast<int>(BlockValue::Origin)], valueHash(""));
  EXPECT_EQ(second.handLines, 0u);
  EXPECT_TRUE(second.tag.empty());
  EXPECT_EQ(old.divisions.size(), 1u);
  EXPECT_EQ(old.divisions.at("Q").highest, 9);
  // The comment, the Include, the Desc outside blocks and the three
  // division lines that are none.
  EXPECT_EQ(old.outsideLines, 6u);
}

// Texts of every length up to a few of the hash's 16-byte steps, each byte
// of them `fill`.
std::vector<std::string> textsOfEachLength(char fill) {
  std::vector<std::string> texts;
  for (size_t n = 0; n <= 40; ++n) texts.emplace_back(n, fill);
  return texts;
}

TEST(OldControlFile, EveryByteOfAValueMovesItsHash) {
  std::set<uint64_t> seen;
  size_t made = 0;
  // Texts of zero bytes differ by their length alone (the shortest two
  // come up below).
  for (const std::string& text : textsOfEachLength('\0')) {
    if (text.size() < 2) continue;
    seen.insert(valueHash(text));
    made += 1;
  }
  for (const std::string& base : textsOfEachLength('x')) {
    for (size_t at = 0; at < base.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = base;
        text[at] = static_cast<char>(byte);
        if (text[at] == 'x' || (at + 1 == text.size() && (byte == ' ' || byte == '\t'))) continue;
        seen.insert(valueHash(text));
        made += 1;
      }
    }
    seen.insert(valueHash(base));
    made += 1;
  }
  EXPECT_EQ(seen.size(), made);
  EXPECT_EQ(seen.count(NoValueLine), 0u);
  EXPECT_EQ(valueHash("Books \t "), valueHash("Books"));
  EXPECT_NE(valueHash("Books"), valueHash("books"));
  EXPECT_NE(valueHash(" Books"), valueHash("Books"));
}

TEST(OldControlFile, TagKeysDifferButForCapitalsAndTrailingBlanks) {
  for (const std::string& base : textsOfEachLength('q')) {
    // Each byte at each place: the keys of two bytes are one when A to Z
    // taken as a to z makes them one, and only then; the bytes next to the
    // letters and those above 127 stay as they are.
    for (size_t at = 0; at < base.size(); ++at) {
      std::vector<uint64_t> keys(256);
      std::set<uint64_t> distinct;
      for (int byte = 0; byte < 256; ++byte) {
        std::string tag = base;
        tag[at] = static_cast<char>(byte);
        keys[byte] = tagKey(tag);
        if (tag[at] != lowerCase(tag[at])) continue;
        if (at + 1 == tag.size() && (byte == ' ' || byte == '\t')) continue;
        distinct.insert(keys[byte]);
      }
      EXPECT_EQ(distinct.size(), 256u - 26u - (at + 1 == base.size() ? 2u : 0u)) << base.size();
      for (char capital = 'A'; capital <= 'Z'; ++capital) {
        ASSERT_EQ(keys[static_cast<unsigned char>(capital)],
                  keys[static_cast<unsigned char>(lowerCase(capital))])
            << base.size() << " " << at;
      }
    }
    std::string upper = base;
    std::transform(upper.begin(), upper.end(), upper.begin(), upperCase);
    EXPECT_EQ(tagKey(upper + " \t"), tagKey(base));
    EXPECT_TRUE(sameTag(upper + " \t", base));
    EXPECT_NE(tagKey(base), 0u);
  }
}

}  // namespace
}  // namespace tarvolin
