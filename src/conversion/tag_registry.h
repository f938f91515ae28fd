// Tags given to more than one area, found in two reads of the
// configuration in memory that does not grow with it: the first read notes
// each tag in a filter of fixed size (a Bloom filter) and keeps, as
// candidates, the few tags that it may have met before; the second read
// finds, of each candidate, the first area and every later one. Tags are
// compared with capitals ignored, as 64-bit hashes keyed anew for each run:
// two different tags share one with a chance of about n*n / 2^65 for n
// tags, and no configuration can be written with two that do.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvolin {

struct RepeatedTags {
  /// The filter's bits, in blocks of a cache line (a block more than are
  /// used, so that they can start where cache lines do); none until the
  /// first tag is noted. Taken from the system as zeroed pages, which take memory only
  /// once a tag touches them: a few tags cost a few pages, and no time is
  /// spent clearing the rest.
  std::unique_ptr<uint64_t[], void (*)(void*)> filter{nullptr, std::free};
  /// The hashes of the latest tags noted, whose bits are set only when as
  /// many more have come, or when the first read ends: the filter's memory
  /// is fetched while they wait, so that noting a tag seldom waits for it.
  uint64_t waiting[8] = {};
  size_t waitingCount = 0;
  /// The hashes of the candidates, each with the place of its first area
  /// in the second read (0 until it is met there).
  std::unordered_map<uint64_t, uint64_t> candidates;
};

/// The run's keyed 64-bit hash of `tag` with capitals ignored, never 0:
/// every bit of it depends on every byte, so that its low bits can index a
/// table.
uint64_t tagHash(std::string_view tag);

/// The first read: notes `tag`.
void noteTag(RepeatedTags& tags, std::string_view tag);

/// After the first read, before any second one: the bits of the tags still
/// waiting are set, then the filter is let go; the candidates stay.
void finishFirstRead(RepeatedTags& tags);

/// Before a second read: no candidate has been met in it yet.
void forgetPlaces(RepeatedTags& tags);

/// The second read, in the same order: `tag` stands at `place` (not 0).
/// Gives the place of an earlier area with the same tag, or 0 for the first.
uint64_t earlierPlaceOf(RepeatedTags& tags, std::string_view tag, uint64_t place);

}  // namespace tarvolin
