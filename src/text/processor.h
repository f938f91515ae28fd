// What the processor running the program can do beyond what it is built
// for, and the ways of a piece of work by the instructions they use: the
// marks of line ends and the stream hash use AVX2 where it is there.
#pragma once

#include <string_view>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/// Functions may be built for AVX2, to be called only where
/// processorHasAvx2() says so.
#define TARVOLIN_AVX2 1
#endif

/// A function built for SSE2 or AVX2, or null where it is not built.
#if defined(__SSE2__)
#define TARVOLIN_IF_SSE2(function) function
#else
#define TARVOLIN_IF_SSE2(function) nullptr
#endif
#if defined(TARVOLIN_AVX2)
#define TARVOLIN_IF_AVX2(function) function
#else
#define TARVOLIN_IF_AVX2(function) nullptr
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

/// One way of doing a piece of work, by the instructions it uses.
template <typename Function>
struct ProcessorWay {
  std::string_view name;
  Function run;
};

/// The ways of a piece of work that this processor runs, the plainest
/// first: `plain`, then `sse2` and `avx2` where they are built (not null),
/// AVX2 only where the processor has it. The last is the quickest; tests
/// hold every one to the plain one.
template <typename Function>
std::vector<ProcessorWay<Function>> waysRun(Function plain, Function sse2, Function avx2) {
  std::vector<ProcessorWay<Function>> ways = {{"plain", plain}};
  if (sse2 != nullptr) ways.push_back({"SSE2", sse2});
#if defined(TARVOLIN_AVX2)
  if (avx2 != nullptr && processorHasAvx2()) ways.push_back({"AVX2", avx2});
#else
  (void)avx2;
#endif
  return ways;
}

}  // namespace tarvolin
