// The keyed hash of a stream: the change check compares the hash of each
// pass with that of the first, whose blocks may split the bytes anywhere.
#include "text/keyed_hash.h"

#include <gtest/gtest.h>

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

TEST(KeyedHash, AnySplitOfTheSameBytesGivesTheSameValue) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
  const uint64_t whole = hashOf(bytes, 0, 0);
  for (size_t cut1 = 0; cut1 <= bytes.size(); cut1 += 3) {
    for (size_t cut2 = cut1; cut2 <= bytes.size(); cut2 += 5) {
      ASSERT_EQ(hashOf(bytes, cut1, cut2), whole) << cut1 << " " << cut2;
    }
  }
  // One byte changed anywhere, or one more, changes it.
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    EXPECT_NE(hashOf(changed, 0, 0), whole) << at;
  }
  EXPECT_NE(hashOf(bytes + '\0', 0, 0), whole);
}

}  // namespace
}  // namespace tarvolin
