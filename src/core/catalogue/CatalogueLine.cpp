/*
 * Turns fields into one catalogue line, quoting any field that holds a blank, a quote or the
 * separator, and splits a line back into fields with the shared delimited-text split.
 */
#include "catalogue/CatalogueLine.h"

#include "system/DelimitedText.h"

namespace orq {

namespace {

// Whatever the split would cut the field at, or read as a quote of its own.
bool needsQuotes(const QString& field) {
    // One blank, quote or separator anywhere is enough to quote the field; an empty field stays
    // bare.
    for (QChar c : field) {
        if (sys::isBlank(c) || c == u'"' || c == catalogueSeparator)
            return true;
    }
    return false;
}

} // namespace

QString encodeCatalogueLine(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QChar(catalogueSeparator);
        const QString& field = fields[i];
        if (needsQuotes(field)) {
            line += u'"';
            for (QChar c : field) {
                // A quote inside a quoted field is doubled, so a"b is written as "a""b".
                if (c == u'"')
                    line += u'"';
                line += c;
            }
            line += u'"';
        } else {
            line += field;
        }
    }
    return line;
}

QStringList decodeCatalogueLine(QStringView line, bool* quoteLeftOpen) {
    return sys::splitDelimited(line, catalogueSeparator, quoteLeftOpen);
}

} // namespace orq
