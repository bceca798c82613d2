#pragma once

#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orq::sys {

// The first position in [from, end) whose UTF-16 code unit, with orBits set, is unit; end if none.
// Inline and eight units a step: the catalogue's filters and its field split call this several
// times on each of 100 000 lines, where a library call's own cost would outweigh the search.
inline qsizetype findUnit(const char16_t* text, qsizetype from, qsizetype end, char16_t unit,
                          char16_t orBits = 0) {
    qsizetype at = from;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi16(short(unit));
    const __m128i bits = _mm_set1_epi16(short(orBits));
    for (; at + 8 <= end; at += 8) {
        const __m128i units =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), bits);
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted));
        if (mask != 0)
            return at + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; at < end; ++at)
        if (char16_t(text[at] | orBits) == unit)
            return at;
    return end;
}

} // namespace orq::sys
