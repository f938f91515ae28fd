// The instructions of the functions built for SSE2, which every x86-64
// processor has, and for AVX2 (processor.h).
#pragma once

#include "text/processor.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(TARVOLIN_AVX2)
#include <immintrin.h>
#endif
