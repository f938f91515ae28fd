// A Bloom filter of tag hashes, and the candidates it lets through.
#include "conversion/tag_registry.h"

#include <new>

#include "text/keyed_hash.h"

namespace tarvolin {

namespace {

/// The filter's size in 64-bit words: 4 MiB, of which only the pages that
/// a tag touches take memory. With a million tags about one in four
/// thousand is a candidate that was never met before.
constexpr size_t FilterWords = size_t{1} << 19;
/// Bits set and tested per tag.
constexpr int FilterProbes = 4;

}  // namespace

// The run's keyed hash: no configuration can be written with two tags that
// share one.
uint64_t tagHash(std::string_view tag) { return caselessHash(tag); }

void noteTag(RepeatedTags& tags, std::string_view tag) {
  if (!tags.filter) {
    // A block this large comes from the system as pages not yet touched.
    tags.filter.reset(static_cast<uint64_t*>(std::calloc(FilterWords, sizeof(uint64_t))));
    if (!tags.filter) throw std::bad_alloc();
  }
  const uint64_t hash = tagHash(tag);
  // The probes step through the filter by the hash's upper half, as in
  // double hashing.
  const uint64_t step = (hash >> 32) | 1;
  bool seenBefore = true;
  for (int i = 0; i < FilterProbes; ++i) {
    const uint64_t bit = (hash + static_cast<uint64_t>(i) * step) % (FilterWords * 64);
    uint64_t& word = tags.filter[bit / 64];
    const uint64_t mask = uint64_t{1} << (bit % 64);
    seenBefore = seenBefore && (word & mask) != 0;
    word |= mask;
  }
  if (seenBefore) tags.candidates.emplace(hash, 0);
}

void finishFirstRead(RepeatedTags& tags) { tags.filter.reset(); }

void forgetPlaces(RepeatedTags& tags) {
  for (auto& candidate : tags.candidates) candidate.second = 0;
}

uint64_t earlierPlaceOf(RepeatedTags& tags, std::string_view tag, uint64_t place) {
  const auto candidate = tags.candidates.find(tagHash(tag));
  if (candidate == tags.candidates.end()) return 0;
  if (candidate->second == 0) {
    candidate->second = place;
    return 0;
  }
  return candidate->second;
}

}  // namespace tarvolin
