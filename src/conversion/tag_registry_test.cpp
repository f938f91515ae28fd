// Repeated tags found in two reads: every repeat, whatever the distance to
// the tag's first area, and no tag given once.
#include "conversion/tag_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvolin {
namespace {

TEST(RepeatedTags, EveryRepeatIsFoundAtItsFirstAreaWhateverTheDistance) {
  // Tags met again right after themselves, and after 7, 8, 9 and 500 other
  // tags: the latest tags noted wait for their bits in a window of eight.
  std::vector<std::string> tags;
  for (int i = 0; i < 2000; ++i) tags.push_back("AREA." + std::to_string(i));
  const std::vector<std::pair<size_t, size_t>> repeats = {
      {10, 11}, {100, 108}, {200, 209}, {300, 310}, {400, 901}, {1992, 1999}};
  for (const auto& [first, again] : repeats) tags[again] = "area." + std::to_string(first);

  RepeatedTags registry;
  for (const std::string& tag : tags) noteTag(registry, tag);
  finishFirstRead(registry);
  // The second read, twice: the places are forgotten in between.
  for (int read = 0; read < 2; ++read) {
    forgetPlaces(registry);
    std::vector<std::pair<size_t, size_t>> found;
    for (size_t i = 0; i < tags.size(); ++i) {
      if (const uint64_t first = earlierPlaceOf(registry, tags[i], i + 1); first != 0) {
        found.emplace_back(first - 1, i);
      }
    }
    EXPECT_EQ(found, repeats);
  }
}

}  // namespace
}  // namespace tarvolin
