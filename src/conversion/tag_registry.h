// The tags of the areas met so far, to find a tag given to a second area.
// Each tag is kept as a 64-bit hash of its text with capitals ignored,
// beside a place the caller chooses (the line of its first area): sixteen
// bytes a tag, in a table that doubles when half full. Two different tags
// share a hash with a chance of about n*n / 2^65 for n tags: for a million
// tags, less than one in thirty million.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvolin {

struct TagRegistry {
  struct Slot {
    uint64_t hash = 0;
    uint64_t place = 0;  // 0: the slot is free
  };
  std::vector<Slot> slots;
  size_t used = 0;
};

/// Notes `tag` at `place` (not 0). When a tag equal to it, capitals
/// ignored, was noted before, keeps that one and gives its place; else
/// gives 0.
uint64_t noteTag(TagRegistry& registry, std::string_view tag, uint64_t place);

}  // namespace tarvolin
