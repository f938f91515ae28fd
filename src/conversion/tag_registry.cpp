// A Bloom filter of tag hashes, and the candidates it lets through.
#include "conversion/tag_registry.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>

#include "text/keyed_hash.h"

namespace tarvolin {

namespace {

/// The filter's size in 64-bit words: 4 MiB, of which only the pages that
/// a tag touches take memory.
constexpr size_t FilterWords = size_t{1} << 19;
/// The words of one block of the filter: a cache line. All the bits of a
/// tag lie in one block, so that noting a tag touches memory once.
constexpr size_t BlockWords = 8;
/// Bits set and tested per tag, anywhere in the tag's block. Of a million
/// tags all different, about fifty become candidates.
constexpr int FilterProbes = 4;

}  // namespace

// The run's keyed hash: no configuration can be written with two tags that
// share one.
uint64_t tagHash(std::string_view tag) { return caselessHash(tag); }

namespace {

// The block of the filter that holds the bits of `hash`. The filter has a
// block more than it uses, so that its blocks can start where cache lines
// do.
uint64_t* blockOf(const RepeatedTags& tags, uint64_t hash) {
  constexpr size_t LineBytes = BlockWords * sizeof(uint64_t);
  const auto start = reinterpret_cast<uintptr_t>(tags.filter.get());
  uint64_t* first = tags.filter.get() + (LineBytes - start % LineBytes) % LineBytes / sizeof(uint64_t);
  return first + (hash % (FilterWords / BlockWords)) * BlockWords;
}

// Sets the bits of `hash` in the filter; a hash whose bits were all set
// already becomes a candidate. The block comes from the hash's lowest 16
// bits, and each probe's word and bit from nine of the bits above them.
void setBits(RepeatedTags& tags, uint64_t hash) {
  uint64_t* block = blockOf(tags, hash);
  bool seenBefore = true;
  for (int i = 0; i < FilterProbes; ++i) {
    const uint64_t probe = (hash >> (16 + 9 * i)) % (BlockWords * 64);
    uint64_t& word = block[probe / 64];
    const uint64_t mask = uint64_t{1} << (probe % 64);
    seenBefore = seenBefore && (word & mask) != 0;
    word |= mask;
  }
  if (seenBefore) tags.candidates.emplace(hash, 0);
}

}  // namespace

void noteTag(RepeatedTags& tags, std::string_view tag) {
  if (!tags.filter) {
    // A block this large comes from the system as pages not yet touched.
    tags.filter.reset(static_cast<uint64_t*>(std::calloc(FilterWords + BlockWords, sizeof(uint64_t))));
    if (!tags.filter) throw std::bad_alloc();
  }
  const uint64_t hash = tagHash(tag);
  __builtin_prefetch(blockOf(tags, hash), 1);
  // The tags wait in the order they came, so that a tag noted twice in a
  // row still finds its own bits set the second time.
  const size_t slot = tags.waitingCount % std::size(tags.waiting);
  if (tags.waitingCount >= std::size(tags.waiting)) setBits(tags, tags.waiting[slot]);
  tags.waiting[slot] = hash;
  tags.waitingCount += 1;
}

void finishFirstRead(RepeatedTags& tags) {
  const size_t waits = std::min(tags.waitingCount, std::size(tags.waiting));
  for (size_t i = tags.waitingCount - waits; i < tags.waitingCount; ++i) {
    setBits(tags, tags.waiting[i % std::size(tags.waiting)]);
  }
  tags.waitingCount = 0;
  tags.filter.reset();
}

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
