// Keyed hashes of bytes: of a stream, 32 bytes at a time, for telling
// whether a file read again holds the bytes it held before; of a short
// text, 16 bytes at a time, for telling tags apart. The key is drawn once
// per run from the system's random source, so that nobody who writes a
// configuration can know which texts share a hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/processor.h"

namespace tarvolin {

/// The run's key.
uint64_t runKey();

/// The hash of a stream of bytes handed over in pieces: any split of the
/// same bytes gives the same value.
struct StreamHash {
  /// Four sums, one for each 8-byte word of a 32-byte stripe: each takes
  /// the keyed product of its word's halves and the word beside it. The
  /// sums are scrambled after every run of 16 stripes.
  uint64_t lanes[4] = {};
  /// The whole stripes added so far.
  uint64_t stripes = 0;
  uint64_t length = 0;
  /// Bytes of a stripe not yet complete.
  char pending[32] = {};
  unsigned pendingBytes = 0;
};

/// Takes `count` whole stripes at `data` into the sums of `hash`.
using AddStripes = void (*)(StreamHash& hash, const char* data, size_t count);

/// Every way of adding stripes that this processor runs, the plainest
/// first, all giving the same sums; the hash takes the quickest.
std::vector<ProcessorWay<AddStripes>> stripeAddings();

/// A hash of no bytes yet, with the run's key.
StreamHash startHash();

/// Adds the `n` bytes at `data`.
void addToHash(StreamHash& hash, const char* data, size_t n);

/// The value of the bytes added so far; the hash can go on after it.
uint64_t hashValue(const StreamHash& hash);

/// The keyed hash of a short text (a tag, a value of a control file's
/// block): a few multiplications for each 16 bytes, and every bit of the
/// text moves every bit of the hash; never 0.
uint64_t textHash(std::string_view text);

/// textHash with A to Z taken as a to z; never 0.
uint64_t caselessHash(std::string_view text);

}  // namespace tarvolin
