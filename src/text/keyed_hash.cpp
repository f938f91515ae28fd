// The keyed hash: a stream is taken 32 bytes at a time into four sums of
// keyed products, which moves tens of gigabytes a second; a short text is
// folded in by 64-by-64-bit multiplications whose two halves are mixed.
#include "text/keyed_hash.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <random>

#include "text/text_view.h"
#include "text/vector_instructions.h"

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

// A stream is hashed 32 bytes, a stripe, at a time: each 8-byte word of
// the stripe, mixed with a word of the stripe's key, gives the product of
// its two halves, which joins one of four sums with the word beside it. A
// run of 16 stripes has 16 keys, so that stripes swapped within it change
// the sums; at the end of each run the sums are scrambled by a shift, a
// key and a multiplication, so that runs swapped change them too. With
// SSE2, two multiplications of 32 by 32 bits take a 16-byte vector at once,
// with AVX2 four of them a whole stripe.
constexpr size_t StripeBytes = 32;
constexpr size_t StripesPerRun = 16;
constexpr uint64_t ScramblePrime = 0x9e3779b1u;

// The keys of the stripes of a run, and of the scramble after it: words
// drawn from the run's key by a splitmix sequence.
struct StripeKeys {
  uint64_t words[StripesPerRun + 1][4];
};

const StripeKeys& stripeKeys() {
  static const StripeKeys keys = [] {
    StripeKeys k{};
    uint64_t state = runKey();
    for (auto& stripe : k.words) {
      for (uint64_t& word : stripe) {
        state += 0x9e3779b97f4a7c15u;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        word = z ^ (z >> 31);
      }
    }
    return k;
  }();
  return keys;
}

// Adds `count` whole stripes from `data` on, word by word.
void addStripesPlainly(StreamHash& hash, const char* data, size_t count) {
  const StripeKeys& keys = stripeKeys();
  for (size_t i = 0; i < count; ++i, data += StripeBytes) {
    const size_t inRun = hash.stripes++ % StripesPerRun;
    const uint64_t* key = keys.words[inRun];
    uint64_t words[4];
    for (size_t w = 0; w < 4; ++w) words[w] = eightBytesAt(data + 8 * w);
    for (size_t w = 0; w < 4; ++w) {
      const uint64_t x = words[w] ^ key[w];
      hash.lanes[w] += (x & 0xffffffffu) * (x >> 32) + words[w ^ 1];
    }
    if (inRun == StripesPerRun - 1) {
      for (size_t w = 0; w < 4; ++w) {
        uint64_t v = hash.lanes[w];
        v ^= v >> 47;
        v ^= keys.words[StripesPerRun][w];
        hash.lanes[w] = (v & 0xffffffffu) * ScramblePrime + (((v >> 32) * ScramblePrime) << 32);
      }
    }
  }
}

#if defined(__SSE2__)
// Adds the stripe at `data` with the key `key` to the sums, two words to
// each vector.
inline void addStripe(__m128i& a, __m128i& b, const char* data, const uint64_t* key) {
  const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
  const __m128i x0 = _mm_xor_si128(d0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(key)));
  const __m128i x1 =
      _mm_xor_si128(d1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 2)));
  // The low half of each word times its high half, and the word beside it.
  a = _mm_add_epi64(a, _mm_add_epi64(_mm_mul_epu32(x0, _mm_srli_epi64(x0, 32)),
                                     _mm_shuffle_epi32(d0, _MM_SHUFFLE(1, 0, 3, 2))));
  b = _mm_add_epi64(b, _mm_add_epi64(_mm_mul_epu32(x1, _mm_srli_epi64(x1, 32)),
                                     _mm_shuffle_epi32(d1, _MM_SHUFFLE(1, 0, 3, 2))));
}

// The sums of a run scrambled: a shift, the scramble key, a multiplication.
inline __m128i scrambled(__m128i v, const uint64_t* key) {
  v = _mm_xor_si128(v, _mm_srli_epi64(v, 47));
  v = _mm_xor_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(key)));
  const __m128i prime = _mm_set1_epi32(static_cast<int>(ScramblePrime));
  const __m128i low = _mm_mul_epu32(v, prime);
  const __m128i high = _mm_mul_epu32(_mm_srli_epi64(v, 32), prime);
  return _mm_add_epi64(low, _mm_slli_epi64(high, 32));
}

// Adds `count` whole stripes from `data` on, two words to a vector.
void addStripesWithSse2(StreamHash& hash, const char* data, size_t count) {
  const StripeKeys& keys = stripeKeys();
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hash.lanes));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hash.lanes + 2));
  // The rest of a run at a time, its keys in their order.
  while (count > 0) {
    const size_t inRun = hash.stripes % StripesPerRun;
    const size_t take = std::min(count, StripesPerRun - inRun);
    for (size_t i = 0; i < take; ++i) addStripe(a, b, data + i * StripeBytes, keys.words[inRun + i]);
    hash.stripes += take;
    data += take * StripeBytes;
    count -= take;
    if (inRun + take == StripesPerRun) {
      a = scrambled(a, keys.words[StripesPerRun]);
      b = scrambled(b, keys.words[StripesPerRun] + 2);
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(hash.lanes), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(hash.lanes + 2), b);
}
#endif

#if defined(TARVOLIN_AVX2)
// Adds `count` whole stripes from `data` on, a stripe to a vector: the
// steps of addStripe and scrambled on vectors twice as wide, written out
// here so that all of the AVX2 code stays inside this one function.
[[gnu::target("avx2")]] void addStripesWithAvx2(StreamHash& hash, const char* data,
                                                size_t count) {
  const StripeKeys& keys = stripeKeys();
  __m256i sums = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hash.lanes));
  const __m256i prime = _mm256_set1_epi32(static_cast<int>(ScramblePrime));
  while (count > 0) {
    const size_t inRun = hash.stripes % StripesPerRun;
    const size_t take = std::min(count, StripesPerRun - inRun);
    for (size_t i = 0; i < take; ++i) {
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i * StripeBytes));
      const __m256i x = _mm256_xor_si256(
          d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys.words[inRun + i])));
      sums = _mm256_add_epi64(sums,
                              _mm256_add_epi64(_mm256_mul_epu32(x, _mm256_srli_epi64(x, 32)),
                                               _mm256_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2))));
    }
    hash.stripes += take;
    data += take * StripeBytes;
    count -= take;
    if (inRun + take == StripesPerRun) {
      __m256i v = _mm256_xor_si256(sums, _mm256_srli_epi64(sums, 47));
      v = _mm256_xor_si256(
          v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys.words[StripesPerRun])));
      const __m256i low = _mm256_mul_epu32(v, prime);
      const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(v, 32), prime);
      sums = _mm256_add_epi64(low, _mm256_slli_epi64(high, 32));
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(hash.lanes), sums);
}
#endif

// The quickest way of adding stripes that this processor runs.
AddStripes quickestStripes() {
  static const AddStripes quickest = stripeAddings().back().run;
  return quickest;
}

void addStripes(StreamHash& hash, const char* data, size_t count) {
  quickestStripes()(hash, data, count);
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

std::vector<ProcessorWay<AddStripes>> stripeAddings() {
  return waysRun<AddStripes>(addStripesPlainly, TARVOLIN_IF_SSE2(addStripesWithSse2), TARVOLIN_IF_AVX2(addStripesWithAvx2));
}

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
  hash.length += n;
  // Complete a stripe begun by the bytes before.
  if (hash.pendingBytes > 0) {
    const size_t take = std::min<size_t>(n, StripeBytes - hash.pendingBytes);
    std::memcpy(hash.pending + hash.pendingBytes, data, take);
    hash.pendingBytes += static_cast<unsigned>(take);
    data += take;
    n -= take;
    if (hash.pendingBytes < StripeBytes) return;
    addStripes(hash, hash.pending, 1);
    hash.pendingBytes = 0;
  }
  const size_t whole = n / StripeBytes;
  addStripes(hash, data, whole);
  data += whole * StripeBytes;
  n -= whole * StripeBytes;
  std::memcpy(hash.pending, data, n);
  hash.pendingBytes = static_cast<unsigned>(n);
}

uint64_t hashValue(const StreamHash& hash) {
  const uint64_t multiplier = Odd1 ^ runKey();
  uint64_t value = hash.lanes[0];
  for (int i = 1; i < 4; ++i) value = fold(value ^ hash.lanes[i], multiplier);
  // The bytes of an incomplete stripe, each word of them with its place.
  char tail[StripeBytes] = {};
  std::memcpy(tail, hash.pending, hash.pendingBytes);
  for (size_t i = 0; i < StripeBytes; i += 8) {
    value = fold(value ^ eightBytesAt(tail + i), multiplier ^ (i * Odd2));
  }
  return fold(value ^ Odd2, hash.length ^ multiplier);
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
