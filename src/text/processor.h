// What the processor running the program can do beyond what it is built
// for: the scans and the stream hash use AVX2 where it is there.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/// Functions may be built for AVX2, to be called only where
/// processorHasAvx2() says so.
#define TARVOLIN_AVX2 1
#endif

namespace tarvolin {

#if defined(TARVOLIN_AVX2)
/// Whether the processor has AVX2, as it says when first asked.
inline bool processorHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

}  // namespace tarvolin
