#include "system/TextList.h"

#include "system/FileSystem.h"

namespace orq::sys {

namespace {

// Calls line(start, end) for each line of text, in order.
template <typename Line> void forEachLine(QStringView text, Line line) {
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        line(start, i);
        ++i;
        if (c == u'\r' && i < text.size() && text[i] == u'\n')
            ++i;
        start = i;
    }
    // A terminator at the very end leaves nothing behind it, and that is no line.
    if (start < text.size())
        line(start, text.size());
}

QStringList splitLines(QStringView text) {
    // Counted first: a catalogue has 100 000 lines, and a list grown to that by doubling holds
    // twice its size for a moment.
    qsizetype count = 0;
    forEachLine(text, [&](qsizetype, qsizetype) { ++count; });
    QStringList lines;
    lines.reserve(count);
    forEachLine(text, [&](qsizetype start, qsizetype end) {
        lines.append(text.sliced(start, end - start).toString());
    });
    return lines;
}

} // namespace

void TextList::loadFromFile(const QString& path) {
    const QByteArray bytes = readFile(path);
    setFromBytes(bytes);
}

void TextList::saveToFile(const QString& path) const {
    writeFile(path, toBytes());
}

QByteArray TextList::toBytes() const {
    QString text;
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    // A list never loaded has no mark to carry forward; Ansi has none anyway.
    const TextEncoding encoding = m_loaded ? m_encoding : TextEncoding::Ansi;
    return byteOrderMark(encoding) + encodeText(text, encoding);
}

void TextList::setFromBytes(QByteArrayView bytes) {
    qsizetype markLength = 0;
    const TextEncoding encoding = detectEncoding(bytes, &markLength);
    QString text = decodeText(bytes.sliced(markLength), encoding);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    lines = splitLines(text);
    // The NUL is in the last line, unless a terminator ended that one right before it.
    const bool afterTerminator = text.isEmpty() || text.endsWith(u'\r') || text.endsWith(u'\n');
    m_nulLine = nul < 0 ? 0 : lines.size() + (afterTerminator ? 1 : 0);
    m_encoding = encoding;
    m_loaded = true;
}

} // namespace orq::sys
