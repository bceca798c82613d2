#pragma once

#include <QString>
#include <QStringView>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orq::sys {

// The runtime's narrow letter-case rule for matching typed text: only A to Z fold, onto a to z;
// accented letters and everything else compare unchanged.
constexpr char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

inline QString foldedAscii(QString text) {
    for (QChar& c : text)
        c = QChar(foldAscii(c.unicode()));
    return text;
}

namespace detail {

// The first position in [from, end) whose code unit, with caseBit set, is first; end if none.
// Setting 0x20 maps 'A'-'Z' onto 'a'-'z' and maps no other code unit onto a lower-case letter,
// so with caseBit 0x20 and a lower-case first this finds exactly the units that fold to it.
inline qsizetype findFoldedUnit(const char16_t* text, qsizetype from, qsizetype end, char16_t first,
                                char16_t caseBit) {
    qsizetype at = from;
#ifdef __SSE2__
    // Eight units a step: a needle that matches nowhere costs a scan of the text, and a filter
    // scans every line of a 100 000-line catalogue at each keystroke.
    const __m128i wanted = _mm_set1_epi16(short(first));
    const __m128i bit = _mm_set1_epi16(short(caseBit));
    for (; at + 8 <= end; at += 8) {
        const __m128i units =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), bit);
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted));
        if (mask != 0)
            return at + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; at < end; ++at)
        if (char16_t(text[at] | caseBit) == first)
            return at;
    return end;
}

} // namespace detail

// Whether folded (already folded) occurs in text once text is folded, without folding a copy of
// text: filters run this over every row or line at every keystroke.
inline bool containsFoldedAscii(QStringView text, QStringView folded) {
    const qsizetype n = folded.size();
    if (n == 0)
        return true;
    const char16_t* t = text.utf16();
    const char16_t* f = folded.utf16();
    const char16_t caseBit = f[0] >= u'a' && f[0] <= u'z' ? 0x20 : 0;
    const qsizetype end = text.size() - n + 1; // past the last place a match can start
    for (qsizetype at = 0; (at = detail::findFoldedUnit(t, at, end, f[0], caseBit)) < end; ++at) {
        qsizetype k = 1;
        while (k < n && foldAscii(t[at + k]) == f[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace orq::sys
