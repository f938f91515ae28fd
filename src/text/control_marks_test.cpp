// Every way of marking that the processor runs gives the marks of the
// plain one, over bytes dense with CR, LF and Ctrl-Z and their neighbours
// in value, and touches no mark past the words it is given.
#include "text/control_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tarvolin {
namespace {

TEST(ControlMarks, EveryWayGivesThePlainMarks) {
  // The plain marks of one word: CR, LF and Ctrl-Z, and none of the bytes
  // that differ from them in one bit.
  std::string word(64, 'a');
  word[0] = '\r';
  word[5] = '\n';
  word[63] = '\x1a';
  word[10] = '\x8d';
  word[11] = '\x0b';
  word[12] = '\x1b';
  uint64_t mark = 0;
  controlMarkings().front().run(word.data(), 1, &mark);
  EXPECT_EQ(mark, (uint64_t{1} << 0) | (uint64_t{1} << 5) | (uint64_t{1} << 63));

  std::mt19937 random(3);
  const std::string alphabet("\r\n\x1a\x0b\x0c\x19\x1b\x8d\x8a\x9a a", 12);
  constexpr size_t Words = 300;
  std::string bytes(64 * Words, ' ');
  for (char& c : bytes) c = alphabet[random() % alphabet.size()];
  const std::vector<ProcessorWay<MarkControls>> markings = controlMarkings();
  std::vector<uint64_t> expected(Words);
  markings.front().run(bytes.data(), Words, expected.data());
  for (const ProcessorWay<MarkControls>& marking : markings) {
    for (const size_t words : {Words, size_t{7}, size_t{0}}) {
      std::vector<uint64_t> marks(Words + 1, 0x5a5a5a5a5a5a5a5au);
      marking.run(bytes.data(), words, marks.data());
      for (size_t w = 0; w < words; ++w) ASSERT_EQ(marks[w], expected[w]) << marking.name << " " << w;
      EXPECT_EQ(marks[words], 0x5a5a5a5a5a5a5a5au) << marking.name;
    }
  }
}

}  // namespace
}  // namespace tarvolin
