/*
 * Clears the upper AVX register halves on x86-64 GCC or Clang builds when the processor has AVX;
 * on other builds the call does nothing.
 */
#include "trip_curves/vectorstate.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace kennlinien {

namespace {

__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}

// Checked once at startup; zeroUpper runs only when this is true, since its AVX instruction would
// fault on processors without AVX.
const bool kHasAvx = __builtin_cpu_supports("avx");

} // namespace

void clearUpperVectorState()
{
    if (kHasAvx)
        zeroUpper();
}

} // namespace kennlinien

#else

namespace kennlinien {

void clearUpperVectorState() {}

} // namespace kennlinien

#endif
