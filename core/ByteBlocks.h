#pragma once
// Blocks of 16 and 32 bytes in the processor's vector registers: which of their places end a
// line, and the sum of a block of byte counters. The line counter and the line rules' word
// search both count line ends this way.
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__SSE2__)
/// 0xFF at each place of `v` that ends a line: an LF, or a CR that no LF follows (`next` holds
/// the bytes one place on).
inline __m128i LineEnds16(__m128i v, __m128i next)
{
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    return _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(v, cr)));
}
/// The sum of the 16 byte counters of `counts`.
inline std::size_t SumBytes16(__m128i counts)
{
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#endif

#if defined(__x86_64__)
/// LineEnds16 in 32 places, where the processor has AVX2.
__attribute__((target("avx2"))) inline __m256i LineEnds32(__m256i v, __m256i next)
{
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), _mm256_cmpeq_epi8(v, cr)));
}
/// SumBytes16 of 32 counters, where the processor has AVX2.
__attribute__((target("avx2"))) inline std::size_t SumBytes32(__m256i counts)
{
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    return static_cast<std::size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                    _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
}
#endif
