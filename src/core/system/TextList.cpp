#include "system/TextList.h"

#include "system/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace orq::sys {

namespace {

// Calls line(start, end) for each line of text (units of a text, or bytes of an encoding in
// which CR and LF are single bytes), in order.
template <typename Units, typename Line> void forEachLine(const Units& text, Line line) {
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const auto c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        line(start, i);
        ++i;
        if (c == '\r' && i < size && text[i] == '\n')
            ++i;
        start = i;
    }
    // A terminator at the very end leaves nothing behind it, and that is no line.
    if (start < size)
        line(start, size);
}

// The same for bytes, which the C library searches many a step: a catalogue of 100 000 lines
// is split in a few milliseconds. The next CR and the next LF are each looked for once, so a
// file with only one kind of terminator is not searched to its end at every line.
template <typename Line> void forEachLine(const QByteArrayView& text, Line line) {
    const char* const begin = text.data();
    const qsizetype size = text.size();
    const auto next = [&](char terminator, qsizetype from) {
        const void* at = std::memchr(begin + from, terminator, size_t(size - from));
        return at ? qsizetype(static_cast<const char*>(at) - begin) : size;
    };
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
    qsizetype start = 0;
    while (start < size) {
        if (nextCr < start)
            nextCr = next('\r', start);
        if (nextLf < start)
            nextLf = next('\n', start);
        const qsizetype end = std::min(nextCr, nextLf);
        line(start, end);
        start = end + 1;
        if (end < size && begin[end] == '\r' && start < size && begin[start] == '\n')
            ++start;
    }
}

// Lines from text, each written by write(start, end, QString& to), in one pass. The characters
// are at most one a unit, so the text is reserved whole at once: a catalogue of 100 000 lines
// grown by doubling would hold twice its size for a moment. Only the line ends (four bytes a
// line) grow as they come.
template <typename Units, typename Write> Lines splitLines(const Units& text, Write write) {
    Lines lines;
    lines.reserve(0, text.size());
    forEachLine(text, [&](qsizetype start, qsizetype end) {
        lines.appendWritten([&](QString& to) { write(start, end, to); });
    });
    return lines;
}

} // namespace

void TextList::loadFromFile(const QString& path, FileVersion* version) {
    const QByteArray bytes = readFile(path, version);
    setFromBytes(bytes);
}

void TextList::saveToFile(const QString& path) const {
    writeFile(path, toBytes());
}

QByteArray TextList::toBytes() const {
    QString text;
    qsizetype length = 0;
    for (QStringView line : lines)
        length += line.size() + 2;
    text.reserve(length);
    for (QStringView line : lines) {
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
    bytes = bytes.sliced(markLength);
    qsizetype nul = -1;
    bool afterTerminator = false;
    if (encoding == TextEncoding::Ansi) {
        // One byte a character, NUL, CR and LF among them: the bytes are split, and each line
        // decoded into its own text, with no decoded copy of the whole file on the way.
        nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        lines = splitLines(bytes, [&](qsizetype start, qsizetype end, QString& to) {
            appendAnsi(bytes.sliced(start, end - start), to);
        });
        afterTerminator = bytes.isEmpty() || bytes.back() == '\r' || bytes.back() == '\n';
    } else {
        QString text = decodeText(bytes, encoding);
        nul = text.indexOf(QChar(u'\0'));
        if (nul >= 0)
            text.truncate(nul);
        const QStringView view(text);
        lines = splitLines(view, [&](qsizetype start, qsizetype end, QString& to) {
            to.append(view.sliced(start, end - start));
        });
        afterTerminator = text.isEmpty() || text.endsWith(u'\r') || text.endsWith(u'\n');
    }
    // The NUL is in the last line, unless a terminator ended that one right before it.
    m_nulLine = nul < 0 ? 0 : lines.size() + (afterTerminator ? 1 : 0);
    m_encoding = encoding;
    m_loaded = true;
}

} // namespace orq::sys
