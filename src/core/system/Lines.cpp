/*
 * Keeps lines end to end in one text with a 32-bit end offset per line; append and appendWritten
 * add characters, then endLine records the offset that operator[] slices by.
 */
#include "system/Lines.h"

#include <limits>
#include <new>

namespace orq::sys {

Lines::Lines(std::initializer_list<QString> lines) {
    for (const QString& line : lines)
        append(line);
}

Lines::Lines(const QStringList& lines) {
    qsizetype characters = 0;
    for (const QString& line : lines)
        characters += line.size();
    reserve(lines.size(), characters);
    for (const QString& line : lines)
        append(line);
}

void Lines::reserve(qsizetype lines, qsizetype characters) {
    m_ends.reserve(lines);
    m_text.reserve(characters);
}

void Lines::append(QStringView line) {
    m_text.append(line);
    endLine();
}

void Lines::endLine() {
    // Past the 32-bit offset range, the characters just added are cut back to the previous line's
    // end, so the text and the ends still agree when bad_alloc is thrown.
    if (quint64(m_text.size()) > std::numeric_limits<quint32>::max()) {
        m_text.truncate(isEmpty() ? 0 : qsizetype(m_ends.last()));
        throw std::bad_alloc();
    }
    m_ends.append(quint32(m_text.size()));
}

void Lines::clear() {
    m_text.clear();
    m_ends.clear();
}

QStringList Lines::toStringList() const {
    QStringList list;
    list.reserve(size());
    for (QStringView line : *this)
        list.append(line.toString());
    return list;
}

bool operator==(const Lines& a, const Lines& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace orq::sys
