#pragma once

#include "system/UnitSearch.h"

#include <QString>
#include <QStringView>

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

// Whether folded (already folded) occurs in text once text is folded, without folding a copy of
// text: filters run this over every row or line at every keystroke.
inline bool containsFoldedAscii(QStringView text, QStringView folded) {
    const qsizetype n = folded.size();
    if (n == 0)
        return true;
    const char16_t* t = text.utf16();
    const char16_t* f = folded.utf16();
    // Setting 0x20 maps 'A'-'Z' onto 'a'-'z' and maps no other code unit onto a lower-case
    // letter, so with a lower-case first unit this finds exactly the units that fold to it. A
    // needle that matches nowhere costs a scan of the text, eight units a step.
    const char16_t caseBit = f[0] >= u'a' && f[0] <= u'z' ? 0x20 : 0;
    const qsizetype end = text.size() - n + 1; // past the last place a match can start
    for (qsizetype at = 0; (at = findUnit(t, at, end, f[0], caseBit)) < end; ++at) {
        qsizetype k = 1;
        while (k < n && foldAscii(t[at + k]) == f[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace orq::sys
