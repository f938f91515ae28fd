// The keyed hash of a stream: the change check compares the hash of each
// pass with that of the first, whose blocks may split the bytes anywhere.
#include "text/keyed_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tarvolin {
namespace {

uint64_t hashOf(const std::string& bytes, size_t cut1, size_t cut2) {
  StreamHash hash = startHash();
  addToHash(hash, bytes.data(), cut1);
  addToHash(hash, bytes.data() + cut1, cut2 - cut1);
  addToHash(hash, bytes.data() + cut2, bytes.size() - cut2);
  return hashValue(hash);
}

// Bytes over several runs of 16 stripes of 32 bytes, and a piece of one.
std::string someBytes() {
  std::mt19937 random(3);
  std::string bytes;
  for (int i = 0; i < 1200; ++i) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST(KeyedHash, AnySplitOfTheSameBytesGivesTheSameValue) {
  const std::string bytes = someBytes();
  const uint64_t whole = hashOf(bytes, 0, 0);
  for (size_t cut1 = 0; cut1 <= bytes.size(); cut1 += 7) {
    for (size_t cut2 = cut1; cut2 <= bytes.size(); cut2 += 11) {
      ASSERT_EQ(hashOf(bytes, cut1, cut2), whole) << cut1 << " " << cut2;
    }
  }
}

// Every way of adding stripes that the processor runs gives the sums of
// the plain one, over runs begun anywhere.
TEST(KeyedHash, EveryWayOfAddingStripesGivesTheSameSums) {
  const std::string bytes = someBytes();
  const size_t stripes = bytes.size() / 32;
  const std::vector<ProcessorWay<AddStripes>> addings = stripeAddings();
  ASSERT_EQ(addings.front().name, "plain");
  for (const size_t first : {size_t{0}, size_t{1}, size_t{15}, size_t{17}}) {
    StreamHash expected = startHash();
    addings.front().run(expected, bytes.data(), first);
    addings.front().run(expected, bytes.data() + 32 * first, stripes - first);
    for (const ProcessorWay<AddStripes>& adding : addings) {
      StreamHash hash = startHash();
      adding.run(hash, bytes.data(), first);
      adding.run(hash, bytes.data() + 32 * first, stripes - first);
      EXPECT_TRUE(std::equal(std::begin(hash.lanes), std::end(hash.lanes), expected.lanes))
          << adding.name << " " << first;
      EXPECT_EQ(hash.stripes, stripes) << adding.name;
    }
  }
}

TEST(KeyedHash, EveryEditChangesTheValue) {
  const std::string bytes = someBytes();
  const uint64_t whole = hashOf(bytes, 0, 0);
  // One bit changed anywhere, in the low or the high half of a word.
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (const int bit : {0, 7}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      EXPECT_NE(hashOf(changed, 0, 0), whole) << at << " " << bit;
    }
  }
  // A byte more, or a zero byte more; two 32-byte stripes swapped within a
  // run of 16, and two runs swapped.
  EXPECT_NE(hashOf(bytes + '\0', 0, 0), whole);
  EXPECT_NE(hashOf(bytes.substr(0, bytes.size() - 1), 0, 0), whole);
  std::string stripes = bytes;
  std::swap_ranges(stripes.begin(), stripes.begin() + 32, stripes.begin() + 64);
  EXPECT_NE(hashOf(stripes, 0, 0), whole);
  std::string runs = bytes;
  std::swap_ranges(runs.begin(), runs.begin() + 512, runs.begin() + 512);
  EXPECT_NE(hashOf(runs, 0, 0), whole);
}

}  // namespace
}  // namespace tarvolin
