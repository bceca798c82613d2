#include "system/PrivateProfile.h"

#include "system/Error.h"
#include "system/FileSystem.h"
#include "system/Paths.h"
#include "system/TextEncoding.h"

#include <QFile>
#include <QList>

#include <optional>

namespace orq::sys {

namespace {

// The file as its bytes, read in the encoding its mark names. Lines are found on the encoding's
// code units and decoded one by one; an edit splices the new line's bytes in, so every line it
// does not touch goes back out byte for byte, whatever its bytes are (invalid UTF-8 included).
class Document {
public:
    Document() = default;
    explicit Document(const QByteArray& bytes) {
        qsizetype markLength = 0;
        m_encoding = detectEncoding(bytes, &markLength);
        m_mark = bytes.first(markLength);
        m_body = bytes.sliced(markLength);
        // The odd last byte of a UTF-16 file is no code unit; it stays where it was.
        if (unitSize() == 2 && m_body.size() % 2 != 0) {
            m_stray = m_body.last(1);
            m_body.chop(1);
        }
    }

    qsizetype units() const { return m_body.size() / unitSize(); }

    char16_t unit(qsizetype i) const {
        const auto byte = [&](qsizetype at) { return char16_t(uchar(m_body[at])); };
        switch (m_encoding) {
        case TextEncoding::Utf16LE:
            return char16_t(byte(2 * i) | byte(2 * i + 1) << 8);
        case TextEncoding::Utf16BE:
            return char16_t(byte(2 * i) << 8 | byte(2 * i + 1));
        default:
            return byte(i);
        }
    }

    QString text(qsizetype from, qsizetype to) const {
        const QByteArrayView bytes =
            QByteArrayView(m_body).sliced(from * unitSize(), (to - from) * unitSize());
        return m_encoding == TextEncoding::Ansi ? decodeAnsi(bytes) : decodeText(bytes, m_encoding);
    }

    // Puts the text in place of the units [from, to).
    void replace(qsizetype from, qsizetype to, const QString& text) {
        const QByteArray encoded =
            m_encoding == TextEncoding::Ansi ? encodeAnsi(text) : encodeText(text, m_encoding);
        m_body.replace(from * unitSize(), (to - from) * unitSize(), encoded);
    }

    QByteArray bytes() const { return m_mark + m_body + m_stray; }

private:
    qsizetype unitSize() const {
        return m_encoding == TextEncoding::Utf16LE || m_encoding == TextEncoding::Utf16BE ? 2 : 1;
    }

    TextEncoding m_encoding = TextEncoding::Ansi;
    QByteArray m_mark;
    QByteArray m_body;
    QByteArray m_stray;
};

// The profile calls trim less than the runtime's blanks (codes 1 to 32): only the six ASCII
// white-space characters. A no-break space (0xA0 in Windows-1252) or another control character
// is part of a name or value.
bool isAsciiWhiteSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

QStringView trimAsciiWhiteSpace(QStringView s) {
    while (!s.isEmpty() && isAsciiWhiteSpace(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isAsciiWhiteSpace(s.back()))
        s.chop(1);
    return s;
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the document, in code units: [start, contentEnd) is its text, [contentEnd, end)
// its line break. A line ends at the next LF (a CR right before it belongs to the break); only
// where no LF follows any more does a CR end a line, so a file written with CR alone still has
// lines, as the profile calls read it.
struct Line {
    qsizetype start = 0;
    qsizetype contentEnd = 0;
    qsizetype end = 0;
};

QList<Line> splitLines(const Document& doc) {
    const qsizetype units = doc.units();
    // Where the last LF is: past it, lines end at CR.
    qsizetype lastLf = -1;
    for (qsizetype i = units - 1; i >= 0 && lastLf < 0; --i) {
        if (doc.unit(i) == u'\n')
            lastLf = i;
    }
    QList<Line> lines;
    qsizetype start = 0;
    while (start < units) {
        const char16_t breakUnit = start <= lastLf ? u'\n' : u'\r';
        qsizetype at = start;
        while (at < units && doc.unit(at) != breakUnit)
            ++at;
        Line line;
        line.start = start;
        if (at == units) {
            line.contentEnd = line.end = units;
        } else {
            line.end = at + 1;
            line.contentEnd =
                (breakUnit == u'\n' && at > start && doc.unit(at - 1) == u'\r') ? at - 1 : at;
        }
        lines.append(line);
        start = line.end;
    }
    return lines;
}

// A line is a section header ("[" and a last "]"), blank, or else a key: the name before its
// first "=" and the value after it, or, without "=", the whole line as a key that holds no value
// at all. A comment is no exception; its name merely starts with ";", which no real key does.
struct ParsedLine {
    enum Kind { Blank, Section, Key } kind = Blank;
    QString name;
    std::optional<QString> value; // white space trimmed, quotes kept; none on a bare key line
};

ParsedLine parseLine(const QString& content) {
    const QStringView line = trimAsciiWhiteSpace(content);
    ParsedLine parsed;
    if (line.isEmpty())
        return parsed;
    if (line.startsWith(u'[')) {
        const qsizetype close = line.lastIndexOf(u']');
        if (close > 0) {
            parsed.kind = ParsedLine::Section;
            parsed.name = trimAsciiWhiteSpace(line.sliced(1, close - 1)).toString();
            return parsed;
        }
    }
    parsed.kind = ParsedLine::Key;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) {
        parsed.name = line.toString();
        return parsed;
    }
    parsed.name = trimAsciiWhiteSpace(line.first(equals)).toString();
    parsed.value = trimAsciiWhiteSpace(line.sliced(equals + 1)).toString();
    return parsed;
}

// Where a key stands: the first section of that name is the one used, and the first key of that
// name inside it. lastFilled is the section's last non-blank line, after which a new key goes.
struct Place {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype lastFilled = -1;
    ParsedLine keyLine;
};

Place locate(const Document& doc, const QList<Line>& lines, const QString& section,
             const QString& key) {
    Place place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(doc.text(lines[i].start, lines[i].contentEnd));
        if (parsed.kind == ParsedLine::Section) {
            if (place.section >= 0)
                break;
            if (sameName(parsed.name, section)) {
                place.section = i;
                place.lastFilled = i;
            }
            continue;
        }
        if (place.section < 0 || parsed.kind == ParsedLine::Blank)
            continue;
        place.lastFilled = i;
        if (place.key < 0 && sameName(parsed.name, key)) {
            place.key = i;
            place.keyLine = parsed;
        }
    }
    return place;
}

std::optional<QByteArray> readAll(const QString& nativeFile) {
    QFile file(nativeFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// New lines end in CR LF, except past the file's last LF where its lines end in CR alone: an LF
// there would turn those CRs back into parts of lines.
QString lineBreakAt(const Document& doc, const QList<Line>& lines, qsizetype at) {
    for (const Line& line : lines) {
        if (line.end == line.contentEnd + 1 && doc.unit(line.contentEnd) == u'\r')
            return at > line.start ? QStringLiteral("\r") : QStringLiteral("\r\n");
    }
    return QStringLiteral("\r\n");
}

} // namespace

std::optional<QString> PrivateProfile::read(const QString& path, const QString& section,
                                            const QString& key) {
    const auto bytes = readAll(nativePath(path));
    if (!bytes)
        return std::nullopt;
    const Document doc(*bytes);
    const Place place = locate(doc, splitLines(doc), section, key);
    if (place.key < 0 || !place.keyLine.value)
        return std::nullopt;
    QStringView value = *place.keyLine.value;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.first(qMin(value.size(), MaxValueLength)).toString();
}

void PrivateProfile::write(const QString& path, const QString& section, const QString& key,
                           const QString& value) {
    const QString native = nativePath(path);
    Document doc;
    if (QFile::exists(native)) {
        const auto bytes = readAll(native);
        if (!bytes)
            throw Error::unableToWrite(path);
        doc = Document(*bytes);
    }

    const QList<Line> lines = splitLines(doc);
    const Place place = locate(doc, lines, section, key);
    if (place.key >= 0) {
        // The same value needs no write, and the line keeps its spacing. A bare key line is
        // rewritten whatever the value: it reads as no value at all, not as an empty one.
        if (place.keyLine.value == value)
            return;
        const Line& line = lines[place.key];
        doc.replace(line.start, line.contentEnd, place.keyLine.name + u'=' + value);
    } else if (place.section >= 0) {
        const Line& after = lines[place.lastFilled];
        const QString lineBreak = lineBreakAt(doc, lines, after.end);
        QString insertion = key + u'=' + value + lineBreak;
        if (after.contentEnd == after.end)
            insertion.prepend(lineBreak);
        doc.replace(after.end, after.end, insertion);
    } else {
        const QString lineBreak = lineBreakAt(doc, lines, doc.units());
        QString addition;
        if (!lines.isEmpty() && lines.last().contentEnd == lines.last().end &&
            lines.last().start < lines.last().end)
            addition += lineBreak;
        addition += u'[' + section + u']' + lineBreak + key + u'=' + value + lineBreak;
        doc.replace(doc.units(), doc.units(), addition);
    }

    // The same replacement as every other file the program writes, so a write killed midway is
    // cleared up by the next one. The profile calls never told why a write failed.
    try {
        writeFile(path, doc.bytes());
    } catch (const Error&) {
        throw Error::unableToWrite(path);
    }
}

} // namespace orq::sys
