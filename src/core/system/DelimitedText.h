#pragma once

#include "system/UnitSearch.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace orq::sys {

// The runtime's blanks: every character with a code from 1 to 32. A NUL is none of them, it ends
// the text.
constexpr bool isBlank(QChar c) {
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// The runtime's delimited-text split, the one the catalogue lines and the share roots are read
// with. Items end at the delimiter or at a blank; blanks before an item are skipped. An item
// that starts with a double quote runs to its closing quote, blanks and delimiters included,
// with "" inside standing for one quote; text right after the closing quote starts the next
// item. A quote anywhere else is an ordinary character. A delimiter that is the text's last
// character adds one empty item; a NUL ends the text.
//
// quoteLeftOpen, when given, tells whether a quoted item ran to the end of the text without its
// closing quote: the text was most likely cut short.
QStringList splitDelimited(QStringView text, QChar delimiter, bool* quoteLeftOpen = nullptr);

// The same split without a copy of each item: item(view) is called for each, in order, where
// view is a stretch of text, unless the item's doubled quotes were undone (it then views a
// scratch text, valid during the call). Returns whether a quote was left open.
template <typename Item> bool forEachDelimited(QStringView text, QChar delimiter, Item&& item) {
    // The catalogue's decode runs this on each of its 100 000 lines: the searches are inline.
    const char16_t* const units = text.utf16();
    text = text.first(findUnit(units, 0, text.size(), u'\0'));
    const qsizetype end = text.size();
    const QChar quote = u'"';
    const auto nextQuote = [&](qsizetype from) { return findUnit(units, from, end, u'"'); };
    bool open = false;
    qsizetype p = 0;
    QString unescaped;
    const auto skipBlanks = [&] {
        while (p < end && isBlank(text[p]))
            ++p;
    };

    skipBlanks();
    while (p < end) {
        if (text[p] == quote) {
            ++p;
            const qsizetype close = nextQuote(p);
            if (close == end) {
                item(text.sliced(p));
                p = end;
                open = true;
            } else if (close + 1 == end || text[close + 1] != quote) {
                item(text.sliced(p, close - p));
                p = close + 1;
            } else {
                // A doubled quote stands for one: only such an item is put together.
                unescaped.clear();
                for (;;) {
                    const qsizetype next = nextQuote(p);
                    if (next == end) {
                        unescaped += text.sliced(p);
                        p = end;
                        open = true;
                        break;
                    }
                    unescaped += text.sliced(p, next - p);
                    p = next + 1;
                    if (p == end || text[p] != quote)
                        break;
                    unescaped += quote;
                    ++p;
                }
                item(QStringView(unescaped));
            }
        } else {
            const qsizetype start = p;
            while (p < end && !isBlank(text[p]) && text[p] != delimiter)
                ++p;
            item(text.sliced(start, p - start));
        }
        skipBlanks();
        if (p < end && text[p] == delimiter) {
            ++p;
            if (p == end)
                item(QStringView());
            skipBlanks();
        }
    }
    return open;
}

} // namespace orq::sys
