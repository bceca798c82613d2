/*
 * Checks the text encoding helpers with Qt Test data-driven cases: each _data slot fills a table
 * of rows, and the slot paired with it fetches each row and compares the helpers' output. The Ansi
 * single-byte mapping is checked byte by byte, at every offset in a line, for characters it cannot
 * hold, and for all 256 bytes. Then come mark detection, conversion in each encoding in both
 * directions, damaged input, and the UTF-8 output of an unpaired surrogate.
 */
#include "system/TextEncoding.h"

#include "TestSupport.h"

#include <QtTest>

using namespace orq::sys;

// Registers the enum as a metatype so the data tables can use it as a column type and QFETCH can
// read it back.
Q_DECLARE_METATYPE(orq::sys::TextEncoding)

namespace {

// Builds a one-unit string directly from a UTF-16 code unit, so rows can name surrogates, control
// codes and other units exactly, without passing through a decoder.
QString unit(char16_t code) {
    return QString(QChar(code));
}

using orqtest::bytes;

} // namespace

class TextEncodingTest : public QObject {
    Q_OBJECT

private slots:
    // The 0x80-0x9F block is where Windows-1252 parts from Latin-1; each byte is checked against
    // the published code page, both ways, and a few bytes around it.
    void ansiTable_data() {
        QTest::addColumn<QByteArray>("byte");
        QTest::addColumn<QString>("text");
        static const char16_t published[32] = {
            0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
        };
        // Row names are the byte in upper-case hex: i = 0 gives "0x80" and i = 31 gives "0x9F".
        // Byte 0x80 + i maps to published[i].
        for (int i = 0; i < 32; ++i) {
            const QByteArray row = "0x" + QByteArray::number(0x80 + i, 16).toUpper();
            QTest::newRow(row.constData()) << bytes({uchar(0x80 + i)}) << unit(published[i]);
        }
        // Bytes outside the block are expected to map to the code unit with the same number, as in
        // Latin-1.
        QTest::newRow("0x00") << bytes({0x00}) << unit(0x0000);
        QTest::newRow("0x7F") << bytes({0x7F}) << unit(0x007F);
        QTest::newRow("0xA0 no-break space") << bytes({0xA0}) << unit(0x00A0);
        QTest::newRow("0xC7 C cedilla") << bytes({0xC7}) << unit(0x00C7);
        QTest::newRow("0xE3 a tilde") << bytes({0xE3}) << unit(0x00E3);
        QTest::newRow("0xFF") << bytes({0xFF}) << unit(0x00FF);
    }
    void ansiTable() {
        QFETCH(QByteArray, byte);
        QFETCH(QString, text);
        // One row checks both directions, so a byte that decodes correctly but encodes back
        // differently still fails.
        QCOMPARE(decodeAnsi(byte), text);
        QCOMPARE(encodeAnsi(text), byte);
    }

    // Lines are checked for the 32 bytes many at a time: one of them is found wherever it sits,
    // before, across and after the steps' boundaries, and the first and last byte beyond the
    // block never count as one of them.
    void ansiByteAnywhereInALine() {
        // 0x80 and 0x9F are the ends of the block, while 0x7F and 0xA0 are the bytes just outside
        // it and must decode to their own values.
        const struct {
            uchar byte;
            char16_t unit;
        } cases[] = {{0x80, 0x20AC}, {0x9F, 0x0178}, {0x7F, 0x007F}, {0xA0, 0x00A0}};
        for (const auto& c : cases) {
            // The odd byte is placed at each of the 48 offsets of a line of 'a', so every other
            // byte in the line is plain ASCII.
            for (int at = 0; at < 48; ++at) {
                QByteArray line(48, 'a');
                line[at] = char(c.byte);
                QString expected(48, u'a');
                expected[at] = QChar(c.unit);
                QCOMPARE(decodeAnsi(line), expected);
            }
        }
    }

    // Every unit with no Ansi byte is expected to come out as exactly one '?', one per UTF-16
    // unit, never dropped and never doubled.
    void ansiUnmappable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("U+0080 has no byte, 0x80 is the euro") << unit(0x0080) << QByteArray("?");
        QTest::newRow("C1 control not among the five") << unit(0x0082) << QByteArray("?");
        QTest::newRow("U+009F") << unit(0x009F) << QByteArray("?");
        QTest::newRow("Latin Extended-A") << unit(0x0100) << QByteArray("?");
        QTest::newRow("Greek omega") << unit(0x03A9) << QByteArray("?");
        QTest::newRow("CJK") << unit(0x4E2D) << QByteArray("?");
        QTest::newRow("replacement character") << unit(0xFFFD) << QByteArray("?");
        QTest::newRow("unpaired high surrogate") << unit(0xD800) << QByteArray("?");
        QTest::newRow("unpaired low surrogate") << unit(0xDC00) << QByteArray("?");
        QTest::newRow("surrogate pair, one ? per unit")
            << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("??");
        QTest::newRow("mixed") << (QStringLiteral("Ação ") + unit(0x20AC) + u'\u03A9' +
                                   QString::fromUtf8("\xF0\x9D\x84\x9E") + u'!')
                               << bytes({'A', 0xE7, 0xE3, 'o', ' ', 0x80, '?', '?', '?', '!'});
    }
    void ansiUnmappable() {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(encodeAnsi(text), expected);
    }

    // Every byte, the five unassigned ones included, must survive a read and a write: the
    // profile writer relies on it to keep bytes it does not understand.
    void ansiRoundTripOfEveryByte() {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // Decoding must give exactly one unit per byte, 256 in all, so that encoding can map each
        // unit back to its own byte.
        const QString text = decodeAnsi(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(encodeAnsi(text), all);
    }

    void detect_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<qsizetype>("markLength");
        // With no mark, including on empty or too-short input, detection falls back to Ansi with a
        // mark length of 0.
        QTest::newRow("empty") << QByteArray() << TextEncoding::Ansi << qsizetype(0);
        QTest::newRow("plain") << QByteArray("abc") << TextEncoding::Ansi << qsizetype(0);
        QTest::newRow("UTF-8") << bytes({0xEF, 0xBB, 0xBF, 'a'}) << TextEncoding::Utf8
                               << qsizetype(3);
        QTest::newRow("UTF-8 mark alone")
            << bytes({0xEF, 0xBB, 0xBF}) << TextEncoding::Utf8 << qsizetype(3);
        QTest::newRow("UTF-8 mark cut short")
            << bytes({0xEF, 0xBB, 'a'}) << TextEncoding::Ansi << qsizetype(0);
        QTest::newRow("UTF-16 LE")
            << bytes({0xFF, 0xFE, 'a', 0}) << TextEncoding::Utf16LE << qsizetype(2);
        QTest::newRow("UTF-16 BE")
            << bytes({0xFE, 0xFF, 0, 'a'}) << TextEncoding::Utf16BE << qsizetype(2);
        // Only the first three bytes count as the mark; the 0xFF 0xFE after them are left as text.
        QTest::newRow("UTF-8 mark checked before UTF-16")
            << bytes({0xEF, 0xBB, 0xBF, 0xFF, 0xFE}) << TextEncoding::Utf8 << qsizetype(3);
        QTest::newRow("UTF-32 LE mark reads as UTF-16 LE")
            << bytes({0xFF, 0xFE, 0, 0}) << TextEncoding::Utf16LE << qsizetype(2);
        QTest::newRow("mark not at the start")
            << bytes({'a', 0xFF, 0xFE}) << TextEncoding::Ansi << qsizetype(0);
        QTest::newRow("single byte 0xFF") << bytes({0xFF}) << TextEncoding::Ansi << qsizetype(0);
    }
    void detect() {
        QFETCH(QByteArray, input);
        QFETCH(TextEncoding, encoding);
        QFETCH(qsizetype, markLength);
        // Starting at -1 shows that detectEncoding writes the mark length even when that length is
        // 0.
        qsizetype found = -1;
        QCOMPARE(detectEncoding(input, &found), encoding);
        QCOMPARE(found, markLength);
        // The call without the out-parameter must give the same encoding.
        QCOMPARE(detectEncoding(input), encoding);
        // What is detected is what would be written in front of the text again.
        QCOMPARE(byteOrderMark(encoding), input.first(markLength));
    }

    void convert_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        // The sample holds one ASCII letter, one Latin-1 letter, one unit from the Windows-1252
        // block and one four-byte UTF-8 sequence, which becomes a surrogate pair in UTF-16.
        const QString sample =
            QStringLiteral("Aç") + unit(0x20AC) + QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("UTF-8") << TextEncoding::Utf8 << sample
                               << bytes(
                                      {'A', 0xC3, 0xA7, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
        // encodeText adds no mark of its own and strips none from the text, so a leading U+FEFF
        // unit is written out like any other.
        QTest::newRow("UTF-8 keeps a mark inside the text")
            << TextEncoding::Utf8 << (unit(0xFEFF) + u'a') << bytes({0xEF, 0xBB, 0xBF, 'a'});
        // Each unit is written low byte first, so unit(0x20AC) appears as 0xAC, 0x20. The BE row
        // below has the same units, high byte first.
        QTest::newRow("UTF-16 LE") << TextEncoding::Utf16LE << sample
                                   << bytes({'A', 0, 0xE7, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE});
        QTest::newRow("UTF-16 BE") << TextEncoding::Utf16BE << sample
                                   << bytes({0, 'A', 0, 0xE7, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00});
        QTest::newRow("UTF-16 LE keeps an unpaired surrogate")
            << TextEncoding::Utf16LE << (u'a' + unit(0xDC01)) << bytes({'a', 0, 0x01, 0xDC});
        QTest::newRow("Ansi") << TextEncoding::Ansi << (QStringLiteral("Aç") + unit(0x20AC))
                              << bytes({'A', 0xE7, 0x80});
        QTest::newRow("empty") << TextEncoding::Utf16BE << QString() << QByteArray();
    }
    void convert() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(encodeText(text, encoding), encoded);
        // The encoded bytes are also read back and must give the same text, so every row has to
        // hold in both directions.
        QCOMPARE(decodeText(encoded, encoding), text);
    }

    void decodeDamaged_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("text");
        // 0xC3 starts a two-byte sequence but '(' cannot continue it, so 0xC3 alone becomes U+FFFD
        // and '(' is kept. 0xFF never starts a sequence and also becomes U+FFFD.
        QTest::newRow("UTF-8 malformed bytes")
            << TextEncoding::Utf8 << bytes({'A', 0xC3, '(', 0xFF, 'B'})
            << (u'A' + unit(0xFFFD) + u'(' + unit(0xFFFD) + u'B');
        // A trailing byte that cannot form a whole UTF-16 unit is dropped rather than padded or
        // replaced, so a single byte gives an empty string.
        QTest::newRow("UTF-16 LE odd byte dropped")
            << TextEncoding::Utf16LE << bytes({'a', 0, 'b'}) << QStringLiteral("a");
        QTest::newRow("UTF-16 BE odd byte dropped")
            << TextEncoding::Utf16BE << bytes({0, 'a', 'b'}) << QStringLiteral("a");
        QTest::newRow("UTF-16 single byte") << TextEncoding::Utf16LE << bytes({'a'}) << QString();
    }
    void decodeDamaged() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, input);
        QFETCH(QString, text);
        QCOMPARE(decodeText(input, encoding), text);
    }

    void utf8WritesUnpairedSurrogateAsReplacement() {
        const QString text = u'a' + unit(0xD800) + u'b';
        // UTF-16 LE keeps an unpaired surrogate, but UTF-8 output replaces it with the three bytes
        // of U+FFFD.
        QCOMPARE(encodeText(text, TextEncoding::Utf8), bytes({'a', 0xEF, 0xBF, 0xBD, 'b'}));
    }
};

// The appless main runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TextEncodingTest)
#include "test_system_text_encoding.moc"
