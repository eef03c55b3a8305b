// Float and 16-bit sample conversions of the quality engine.
#include "audio/aqe/SampleConvert.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trvaqe {

int16_t FloatToShort(float f)
{
    if (f > 32767.0f)
        return 32767;
    if (f < -32768.0f)
        return -32768;
    if (std::isnan(f))
        return 0;
    return static_cast<int16_t>(f);
}

void FloatsToShorts(const void* src, void* dst, size_t n)
{
    const unsigned char* in = static_cast<const unsigned char*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 hi = _mm_set1_ps(32767.0f);
    const __m128 lo = _mm_set1_ps(-32768.0f);
    for (; i + 8 <= n; i += 8) {
        __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(in + 4 * i));
        __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(in + 4 * i + 16));
        // NaN becomes 0, then the rails, then truncation toward zero.
        a = _mm_max_ps(_mm_min_ps(_mm_and_ps(a, _mm_cmpord_ps(a, a)), hi), lo);
        b = _mm_max_ps(_mm_min_ps(_mm_and_ps(b, _mm_cmpord_ps(b, b)), hi), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b)));
    }
#endif
    for (; i < n; ++i) {
        float f;
        std::memcpy(&f, in + 4 * i, sizeof(f));
        const int16_t v = FloatToShort(f);
        std::memcpy(out + 2 * i, &v, sizeof(v));
    }
}

void ShortsToFloats(const void* src, void* dst, size_t n, float offset)
{
    const unsigned char* in = static_cast<const unsigned char*>(src);
    unsigned char* out = static_cast<unsigned char*>(dst);
    size_t i = n;
    auto one = [in, out, offset](size_t at) {
        int16_t v;
        std::memcpy(&v, in + 2 * at, sizeof(v));
        const float f = static_cast<float>(v) + offset;
        std::memcpy(out + 4 * at, &f, sizeof(f));
    };
#if defined(__SSE2__)
    for (; i % 8 != 0; --i)
        one(i - 1);
    const __m128 add = _mm_set1_ps(offset);
    while (i >= 8) {
        i -= 8;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * i), _mm_add_ps(_mm_cvtepi32_ps(low), add));
        _mm_storeu_ps(reinterpret_cast<float*>(out + 4 * i + 16), _mm_add_ps(_mm_cvtepi32_ps(high), add));
    }
#endif
    for (; i > 0; --i)
        one(i - 1);
}

}  // namespace trvaqe
