#include "ob_blend.h"

#include <immintrin.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // older C libraries do not name it
#endif

namespace {

// A picture row of the screen's width is a page; the processor's own
// prefetch stops at page edges, so every row would start by waiting on
// memory. The source is asked for 512 pixels ahead, once a cache line.
constexpr uintptr_t kPrefetchAhead = 512 * 4;

inline void PrefetchSource(const uint32_t* s) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(s) + kPrefetchAhead), _MM_HINT_T0);
}

// A frame of full-screen pictures streams tens of megabytes through the
// blend; on 4 KB pages every row of every picture also misses the TLB. The
// pixels of a surface of 2 MB or more are asked for in 2 MB pages, made at
// once, the first time it is blended. The blocks are rounded out to whole
// large pages: what lies beside the pixels only changes its page size.
constexpr uintptr_t kLargePage = 2u << 20;

void AskForLargePages(const void* pixels, size_t bytes) {
    if (bytes < kLargePage) return;
    // The surfaces asked for lately, so that a frame's blends do not ask again.
    thread_local std::array<std::pair<const void*, size_t>, 256> asked{};
    thread_local size_t next = 0;
    for (const auto& entry : asked)
        if (entry.first == pixels && entry.second == bytes) return;
    asked[next++ % asked.size()] = {pixels, bytes};
    const uintptr_t start = reinterpret_cast<uintptr_t>(pixels) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(pixels) + bytes + kLargePage - 1) & ~(kLargePage - 1);
    // Advice only: without large pages (a kernel without them, memory that
    // cannot have them) the blend runs on what there is.
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void*>(start), end - start, MADV_COLLAPSE);
}

// One pixel: each channel c of the source becomes c * (alpha + 1) >> 8,
// then out = c + (d * (256 - source alpha) >> 8), saturated.
inline uint32_t BlendPixel(uint32_t s, uint32_t d, unsigned scale) {
    unsigned sa = s >> 24;
    if (scale != 256) sa = (sa * scale) >> 8;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        unsigned c = (s >> shift) & 0xFF;
        if (scale != 256) c = (c * scale) >> 8;
        const unsigned v = c + ((((d >> shift) & 0xFF) * (256 - sa)) >> 8);
        out |= (v > 255 ? 255u : v) << shift;
    }
    return out;
}

// Four pixels at a time in 16-bit lanes; groups that leave the target as
// it is (all zero) or replace it (opaque at full alpha) skip the arithmetic.
void BlendRow(uint32_t* d, const uint32_t* s, int n, unsigned scale) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i factor = _mm_set1_epi16((short)scale);
    const __m128i alphaBytes = _mm_set1_epi32((int)0xFF000000);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        if ((i & 15) == 0) PrefetchSource(s + i);
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sp, zero)) == 0xFFFF) continue;
        if (scale == 256 && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alphaBytes), alphaBytes)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sp);
            continue;
        }
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i slo = _mm_unpacklo_epi8(sp, zero), shi = _mm_unpackhi_epi8(sp, zero);
        if (scale != 256) {
            slo = _mm_srli_epi16(_mm_mullo_epi16(slo, factor), 8);
            shi = _mm_srli_epi16(_mm_mullo_epi16(shi, factor), 8);
        }
        const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
        const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
        __m128i dlo = _mm_unpacklo_epi8(dp, zero), dhi = _mm_unpackhi_epi8(dp, zero);
        dlo = _mm_srli_epi16(_mm_mullo_epi16(dlo, _mm_sub_epi16(k256, alo)), 8);
        dhi = _mm_srli_epi16(_mm_mullo_epi16(dhi, _mm_sub_epi16(k256, ahi)), 8);
        const __m128i out = _mm_adds_epu8(_mm_packus_epi16(slo, shi), _mm_packus_epi16(dlo, dhi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
    for (; i < n; i++) d[i] = BlendPixel(s[i], d[i], scale);
}

// Eight pixels at a time with the same arithmetic: each pixel's red and blue
// (then alpha and green) sit in two 16-bit lanes of its 32 bits, so one
// 16-bit multiply scales both; no product passes 16 bits (255 * 256).
__attribute__((target("avx2"))) void BlendRowAvx2(uint32_t* d, const uint32_t* s, int n, unsigned scale) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i high = _mm256_set1_epi32((int)0xFF00FF00);
    const __m256i alphaBytes = _mm256_set1_epi32((int)0xFF000000);
    const __m256i k256 = _mm256_set1_epi32(0x01000100);
    const __m256i factor = _mm256_set1_epi16((short)scale);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        if ((i & 15) == 0) PrefetchSource(s + i);
        __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_testz_si256(sp, sp)) continue;
        if (scale == 256 &&
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sp, alphaBytes), alphaBytes)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sp);
            continue;
        }
        if (scale != 256) {
            const __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(sp, low), factor), 8);
            const __m256i ag = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(sp, 8), low), factor);
            sp = _mm256_or_si256(rb, _mm256_and_si256(ag, high));
        }
        // 256 minus the source alpha in both 16-bit halves of each pixel.
        const __m256i alpha = _mm256_srli_epi32(sp, 24);
        const __m256i inverse = _mm256_sub_epi16(k256, _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16)));
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(dp, low), inverse), 8);
        const __m256i ag =
            _mm256_and_si256(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(dp, 8), low), inverse), high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_adds_epu8(sp, _mm256_or_si256(rb, ag)));
    }
    // The last pixels here too: a call into the SSE row from AVX code costs
    // the processor a state transition on every row.
    for (; i < n; i++) d[i] = BlendPixel(s[i], d[i], scale);
}

bool IsArgb(IDirectFBSurface* surface) {
    DFBSurfacePixelFormat format = DSPF_UNKNOWN;
    return surface->GetPixelFormat(surface, &format) == DFB_OK && format == DSPF_ARGB;
}

// Blends the unscaled source at (x, y) within the target's clip; false when
// the surfaces cannot be read here.
bool BlendUnscaled(IDirectFBSurface* target, IDirectFBSurface* source, int x, int y, uint8_t alpha) {
    if (target == source || !IsArgb(target) || !IsArgb(source)) return false;
    int sw = 0, sh = 0, tw = 0, th = 0;
    DFBRegion clip;
    if (source->GetSize(source, &sw, &sh) != DFB_OK || target->GetSize(target, &tw, &th) != DFB_OK ||
        target->GetClip(target, &clip) != DFB_OK)
        return false;
    const int left = std::max({x, clip.x1, 0}), top = std::max({y, clip.y1, 0});
    const int right = std::min({x + sw, clip.x2 + 1, tw}), bottom = std::min({y + sh, clip.y2 + 1, th});
    if (left >= right || top >= bottom) return true;
    if (alpha == 0) return true;  // every source channel scales to nothing

    void* sourcePixels = nullptr;
    void* targetPixels = nullptr;
    int sourcePitch = 0, targetPitch = 0;
    if (source->Lock(source, DSLF_READ, &sourcePixels, &sourcePitch) != DFB_OK) return false;
    if (target->Lock(target, (DFBSurfaceLockFlags)(DSLF_READ | DSLF_WRITE), &targetPixels, &targetPitch) != DFB_OK) {
        source->Unlock(source);
        return false;
    }
    AskForLargePages(sourcePixels, (size_t)sourcePitch * (sh - 1) + (size_t)sw * 4);
    AskForLargePages(targetPixels, (size_t)targetPitch * (th - 1) + (size_t)tw * 4);
    const unsigned scale = (unsigned)alpha + 1;
    static const bool avx2 = __builtin_cpu_supports("avx2");
    for (int row = top; row < bottom; row++) {
        const uint32_t* s =
            reinterpret_cast<const uint32_t*>(static_cast<const char*>(sourcePixels) + (row - y) * sourcePitch) +
            (left - x);
        uint32_t* d = reinterpret_cast<uint32_t*>(static_cast<char*>(targetPixels) + row * targetPitch) + left;
        if (avx2)
            BlendRowAvx2(d, s, right - left, scale);
        else
            BlendRow(d, s, right - left, scale);
    }
    target->Unlock(target);
    source->Unlock(source);
    return true;
}

}  // namespace

DFBResult OBBlitPremultiplied(IDirectFBSurface* target, IDirectFBSurface* source, const DFBRectangle& dest,
                              uint8_t alpha) {
    if (!target || !source) return DFB_INVARG;
    int sw = 0, sh = 0;
    if (source->GetSize(source, &sw, &sh) == DFB_OK && sw == dest.w && sh == dest.h &&
        BlendUnscaled(target, source, dest.x, dest.y, alpha))
        return DFB_OK;
    return target->StretchBlit(target, source, nullptr, &dest);
}
