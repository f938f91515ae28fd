// The keyed hash: each word is folded into the state by a 64-by-64-bit
// multiplication whose two halves are mixed, which moves several gigabytes
// a second.
#include "text/keyed_hash.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <random>

#include "text/text_view.h"

namespace tarvolin {

namespace {

__extension__ using Wide = unsigned __int128;

constexpr uint64_t Odd1 = 0xa0761d6478bd642fu;
constexpr uint64_t Odd2 = 0xe7037ed1a0b428dbu;

// The product of `a` and `b`, its high half folded onto its low half.
uint64_t fold(uint64_t a, uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t drawKey() {
  try {
    std::random_device source;
    return (uint64_t{source()} << 32) ^ source();
  } catch (const std::exception&) {
    // No random source to give: the time is a key nobody can write a
    // configuration for in advance either.
    return static_cast<uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
  }
}

void addWord(StreamHash& hash, uint64_t word) {
  hash.state = fold(hash.state ^ word, Odd1 ^ runKey());
}

}  // namespace

uint64_t runKey() {
  static const uint64_t key = drawKey();
  return key;
}

StreamHash startHash() {
  StreamHash hash;
  hash.state = runKey() ^ Odd2;
  return hash;
}

void addToHash(StreamHash& hash, const char* data, size_t n) {
  hash.length += n;
  // Complete a word begun by the bytes before.
  while (n > 0 && hash.pendingBytes > 0) {
    hash.pending |= uint64_t{static_cast<unsigned char>(*data)} << (8 * hash.pendingBytes);
    ++data;
    --n;
    if (++hash.pendingBytes == 8) {
      addWord(hash, hash.pending);
      hash.pending = 0;
      hash.pendingBytes = 0;
    }
  }
  for (; n >= 8; data += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, data, 8);
    addWord(hash, word);
  }
  for (; n > 0; ++data, --n) {
    hash.pending |= uint64_t{static_cast<unsigned char>(*data)} << (8 * hash.pendingBytes);
    ++hash.pendingBytes;
  }
}

uint64_t hashValue(const StreamHash& hash) {
  return fold(hash.state ^ hash.pending ^ Odd2, hash.length ^ Odd1 ^ runKey());
}

uint64_t caselessHash(std::string_view text) {
  StreamHash hash = startHash();
  char word[64];
  while (!text.empty()) {
    const size_t n = std::min(text.size(), sizeof word);
    for (size_t i = 0; i < n; ++i) word[i] = lowerCase(text[i]);
    addToHash(hash, word, n);
    text.remove_prefix(n);
  }
  const uint64_t value = hashValue(hash);
  return value == 0 ? 1 : value;
}

}  // namespace tarvolin
