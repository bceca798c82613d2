#include "system/TextList.h"

#include "system/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <optional>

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

// The line, counted from 1, that a NUL after this many lines stands in: the last one, unless a
// terminator ended that one right before the NUL.
qsizetype lineOfNul(qsizetype lines, bool afterTerminator) {
    return lines + (afterTerminator ? 1 : 0);
}

// Ansi bytes split into lines a chunk at a time, as setFromBytes splits them whole: a line may
// run across chunks, and a CR that ends one chunk may have its LF at the start of the next.
class AnsiLineSplitter {
public:
    Lines lines;

    bool started() const { return m_started; }
    // size: at least the number of bytes to come (a character a byte).
    void start(qsizetype size) {
        m_started = true;
        lines.reserve(0, size);
    }

    // The next chunk; false once a NUL has ended the text.
    bool take(QByteArrayView chunk) {
        if (m_lfMayFollow && !chunk.isEmpty() && chunk.front() == '\n') {
            chunk = chunk.sliced(1);
            m_last = '\n';
        }
        m_lfMayFollow = false;
        const qsizetype nul = chunk.indexOf('\0');
        if (nul >= 0)
            chunk.truncate(nul);
        if (!chunk.isEmpty())
            m_last = chunk.back();
        forEachLine(chunk, [&](qsizetype start, qsizetype end) {
            const QByteArrayView line = chunk.sliced(start, end - start);
            if (end == chunk.size()) { // no terminator yet: the line goes on in the next chunk
                m_partial.append(line);
                return;
            }
            lines.appendWritten([&](QString& to) {
                appendAnsi(m_partial, to);
                appendAnsi(line, to);
            });
            m_partial.clear();
        });
        m_lfMayFollow = !chunk.isEmpty() && chunk.back() == '\r';
        m_nul = nul >= 0;
        return !m_nul;
    }

    // The last line, when nothing ended it.
    void finish() {
        if (!m_partial.isEmpty())
            lines.appendWritten([&](QString& to) { appendAnsi(m_partial, to); });
        m_partial.clear();
    }

    // As TextList::nulLine, once finished.
    qsizetype nulLine() const {
        const bool afterTerminator = m_last == 0 || m_last == '\r' || m_last == '\n';
        return m_nul ? lineOfNul(lines.size(), afterTerminator) : 0;
    }

private:
    bool m_started = false;
    bool m_lfMayFollow = false;
    bool m_nul = false;
    char m_last = 0; // the last byte before any NUL; none yet
    QByteArray m_partial;
};

} // namespace

void TextList::loadFromFile(const QString& path, FileVersion* version, qsizetype chunkSize) {
    // Ansi text, a catalogue of megabytes among it, is split as it is read: no copy of the
    // whole file's bytes is made on the way to its lines. Text with a byte-order mark is
    // gathered whole and parsed as setFromBytes does.
    std::optional<QByteArray> marked;
    AnsiLineSplitter ansi;
    // The first chunk holds any byte-order mark whole.
    chunkSize = std::max<qsizetype>(chunkSize, 4);
    qint64 size = 0;
    readFileInChunks(
        path, version, &size,
        [&](QByteArrayView chunk) {
            if (marked) {
                marked->append(chunk);
                return true;
            }
            if (!ansi.started()) {
                qsizetype markLength = 0;
                if (detectEncoding(chunk, &markLength) != TextEncoding::Ansi) {
                    marked.emplace();
                    marked->reserve(qsizetype(size));
                    marked->append(chunk);
                    return true;
                }
                ansi.start(qsizetype(size));
            }
            return ansi.take(chunk);
        },
        chunkSize);
    if (marked) {
        setFromBytes(*marked);
        return;
    }
    ansi.finish();
    m_nulLine = ansi.nulLine();
    lines = std::move(ansi.lines);
    m_encoding = TextEncoding::Ansi;
    m_loaded = true;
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
    m_nulLine = nul < 0 ? 0 : lineOfNul(lines.size(), afterTerminator);
    m_encoding = encoding;
    m_loaded = true;
}

} // namespace orq::sys
