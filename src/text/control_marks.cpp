// Marking the CR, LF and Ctrl-Z bytes of a block: plainly, sixteen bytes at
// a time with SSE2, which every x86-64 processor has, or thirty-two at a
// time with AVX2 where the processor has it, as it says when asked.
#include "text/control_marks.h"

#include "text/vector_instructions.h"

namespace tarvolin {

namespace {

void markPlainly(const char* bytes, size_t words, uint64_t* marks) {
  for (size_t w = 0; w < words; ++w) {
    uint64_t mark = 0;
    for (int i = 0; i < 64; ++i) {
      const char c = bytes[64 * w + static_cast<size_t>(i)];
      if (c == CR || c == LF || c == CtrlZ) mark |= uint64_t{1} << i;
    }
    marks[w] = mark;
  }
}

#if defined(__SSE2__)
void markWithSse2(const char* bytes, size_t words, uint64_t* marks) {
  const __m128i cr = _mm_set1_epi8(CR);
  const __m128i lf = _mm_set1_epi8(LF);
  const __m128i ctrlZ = _mm_set1_epi8(CtrlZ);
  for (size_t w = 0; w < words; ++w) {
    uint64_t mark = 0;
    for (size_t i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 64 * w + 16 * i));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                       _mm_cmpeq_epi8(v, ctrlZ));
      mark |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
    }
    marks[w] = mark;
  }
}
#endif

#if defined(TARVOLIN_AVX2)
[[gnu::target("avx2")]] void markWithAvx2(const char* bytes, size_t words, uint64_t* marks) {
  const __m256i cr = _mm256_set1_epi8(CR);
  const __m256i lf = _mm256_set1_epi8(LF);
  const __m256i ctrlZ = _mm256_set1_epi8(CtrlZ);
  for (size_t w = 0; w < words; ++w) {
    uint64_t mark = 0;
    for (size_t i = 0; i < 2; ++i) {
      const __m256i v =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 64 * w + 32 * i));
      const __m256i hit = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)),
          _mm256_cmpeq_epi8(v, ctrlZ));
      mark |= static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(hit))) << (32 * i);
    }
    marks[w] = mark;
  }
}
#endif

}  // namespace

std::vector<ProcessorWay<MarkControls>> controlMarkings() {
  return waysRun<MarkControls>(markPlainly, TARVOLIN_IF_SSE2(markWithSse2), TARVOLIN_IF_AVX2(markWithAvx2));
}

MarkControls controlMarking() {
  static const MarkControls quickest = controlMarkings().back().run;
  return quickest;
}

}  // namespace tarvolin
