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

uint64_t fourBytesAt(const char* data) {
  uint32_t word = 0;
  std::memcpy(&word, data, 4);
  return word;
}

// `word` with each byte of A to Z made a to z, as lowerCase makes it: a
// byte's high bit is set in `fromA` when its low seven bits are 'A' or
// more, in `pastZ` when they are past 'Z'; bytes of 128 and up stay.
uint64_t lowerCased(uint64_t word) {
  constexpr uint64_t Ones = 0x0101010101010101u;
  const uint64_t low = word & (0x7f * Ones);
  const uint64_t fromA = low + (0x80 - 'A') * Ones;
  const uint64_t pastZ = low + (0x80 - 'Z' - 1) * Ones;
  const uint64_t capitals = fromA & ~pastZ & ~word & (0x80 * Ones);
  return word | (capitals >> 2);
}

// The run's keyed hash of a short `text`, A to Z taken as a to z when
// `Caseless`:
// 16 bytes at a time folded into the state by a 64-by-64-bit
// multiplication whose halves are mixed, the last 16 (or fewer) bytes and
// the length folded in at the end. Made for short texts (a block's values
// and tags): a few multiplications each, and every bit of the text moves
// every bit of the hash.
template <bool Caseless>
uint64_t shortTextHash(std::string_view text) {
  const auto take = [](uint64_t word) { return Caseless ? lowerCased(word) : word; };
  const char* data = text.data();
  const size_t n = text.size();
  static const uint64_t start = fold(runKey() ^ Odd1, Odd2) ^ runKey();
  uint64_t state = start;
  uint64_t a = 0;
  uint64_t b = 0;
  if (n > 16) {
    size_t left = n;
    for (; left > 16; data += 16, left -= 16) {
      state = fold(take(eightBytesAt(data)) ^ Odd2, take(eightBytesAt(data + 8)) ^ state);
    }
    // The last 16 bytes, read back from the end of the text: some of them
    // were folded in before when n is no multiple of 16.
    a = take(eightBytesAt(data + left - 16));
    b = take(eightBytesAt(data + left - 8));
  } else if (n >= 4) {
    // Two (possibly overlapping) 4-byte reads from each end cover all of
    // the 4 to 16 bytes.
    const size_t middle = (n >> 3) << 2;
    a = take((fourBytesAt(data) << 32) | fourBytesAt(data + middle));
    b = take((fourBytesAt(data + n - 4) << 32) | fourBytesAt(data + n - 4 - middle));
  } else if (n > 0) {
    const auto byte = [&](size_t i) { return uint64_t{static_cast<unsigned char>(data[i])}; };
    a = take((byte(0) << 16) | (byte(n >> 1) << 8) | byte(n - 1));
  }
  const Wide product = static_cast<Wide>(a ^ Odd2) * (b ^ state);
  return fold(static_cast<uint64_t>(product) ^ Odd1 ^ n,
              static_cast<uint64_t>(product >> 64) ^ Odd2);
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
    addWord(hash, eightBytesAt(data), multiplier);
  }
  uint64_t a = hash.lanes[0], b = hash.lanes[1], c = hash.lanes[2], d = hash.lanes[3];
  const size_t rounds = n / 32;
  for (size_t i = 0; i < rounds; ++i, data += 32) {
    a = fold(a ^ eightBytesAt(data), multiplier);
    b = fold(b ^ eightBytesAt(data + 8), multiplier);
    c = fold(c ^ eightBytesAt(data + 16), multiplier);
    d = fold(d ^ eightBytesAt(data + 24), multiplier);
  }
  hash.lanes[0] = a;
  hash.lanes[1] = b;
  hash.lanes[2] = c;
  hash.lanes[3] = d;
  hash.words += 4 * rounds;
  n -= 32 * rounds;
  for (; n >= 8; data += 8, n -= 8) addWord(hash, eightBytesAt(data), multiplier);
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

uint64_t textHash(std::string_view text) {
  const uint64_t value = shortTextHash<false>(text);
  return value == 0 ? 1 : value;
}

uint64_t caselessHash(std::string_view text) {
  const uint64_t value = shortTextHash<true>(text);
  return value == 0 ? 1 : value;
}

}  // namespace tarvolin
