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

// Adds one word to the chain whose turn it is; `multiplier` is
// Odd1 ^ runKey().
void addWord(StreamHash& hash, uint64_t word, uint64_t multiplier) {
  uint64_t& lane = hash.lanes[hash.words & 3];
  lane = fold(lane ^ word, multiplier);
  hash.words += 1;
}

uint64_t wordAt(const char* data) {
  uint64_t word;
  std::memcpy(&word, data, 8);
  return word;
}

}  // namespace

uint64_t runKey() {
  static const uint64_t key = drawKey();
  return key;
}

StreamHash startHash() {
  StreamHash hash;
  for (uint64_t i = 0; i < 4; ++i) hash.lanes[i] = runKey() ^ Odd2 ^ (i * Odd1);
  return hash;
}

void addToHash(StreamHash& hash, const char* data, size_t n) {
  const uint64_t multiplier = Odd1 ^ runKey();
  hash.length += n;
  // Complete a word begun by the bytes before.
  while (n > 0 && hash.pendingBytes > 0) {
    hash.pending |= uint64_t{static_cast<unsigned char>(*data)} << (8 * hash.pendingBytes);
    ++data;
    --n;
    if (++hash.pendingBytes == 8) {
      addWord(hash, hash.pending, multiplier);
      hash.pending = 0;
      hash.pendingBytes = 0;
    }
  }
  // Up to the first chain's turn, then four words at a time, one to each.
  for (; n >= 8 && (hash.words & 3) != 0; data += 8, n -= 8) {
    addWord(hash, wordAt(data), multiplier);
  }
  uint64_t a = hash.lanes[0], b = hash.lanes[1], c = hash.lanes[2], d = hash.lanes[3];
  const size_t rounds = n / 32;
  for (size_t i = 0; i < rounds; ++i, data += 32) {
    a = fold(a ^ wordAt(data), multiplier);
    b = fold(b ^ wordAt(data + 8), multiplier);
    c = fold(c ^ wordAt(data + 16), multiplier);
    d = fold(d ^ wordAt(data + 24), multiplier);
  }
  hash.lanes[0] = a;
  hash.lanes[1] = b;
  hash.lanes[2] = c;
  hash.lanes[3] = d;
  hash.words += 4 * rounds;
  n -= 32 * rounds;
  for (; n >= 8; data += 8, n -= 8) addWord(hash, wordAt(data), multiplier);
  for (; n > 0; ++data, --n) {
    hash.pending |= uint64_t{static_cast<unsigned char>(*data)} << (8 * hash.pendingBytes);
    ++hash.pendingBytes;
  }
}

uint64_t hashValue(const StreamHash& hash) {
  const uint64_t multiplier = Odd1 ^ runKey();
  uint64_t value = hash.lanes[0];
  for (int i = 1; i < 4; ++i) value = fold(value ^ hash.lanes[i], multiplier);
  return fold(value ^ hash.pending ^ Odd2, hash.length ^ multiplier);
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
