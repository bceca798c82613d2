/*
 * Checks splitDelimited with a backslash delimiter against table rows of text, expected items and
 * whether a quote was left open, both with and without the flag pointer. Each row also goes
 * through decodeCatalogueLine with commas and backslashes swapped, so the comma-delimited
 * catalogue split must give the mirrored items. The rows cover blanks and control characters as
 * splitters, quoting and doubled quotes, and NUL ending the text. A loop adds prefixes of every
 * length from 0 to 19 so that the quote or NUL lands at each position within a scan step.
 */
#include "system/DelimitedText.h"

#include "catalogue/CatalogueLine.h"

#include <QtTest>

namespace {

// The same text with commas and backslashes exchanged: whatever one delimiter does to a text,
// the other must do to its mirror image.
QString mirrored(QString text) {
    // Each character is swapped at most once, so mirroring twice gives back the text, e.g. "a,b\c"
    // becomes "a\b,c"; every other character, blanks included, stays as it is.
    for (QChar& c : text) {
        if (c == u',')
            c = u'\\';
        else if (c == u'\\')
            c = u',';
    }
    return text;
}

// Item by item, so an expected list mirrors along with its text.
QStringList mirrored(const QStringList& items) {
    QStringList out;
    for (const QString& item : items)
        out.append(mirrored(item));
    return out;
}

} // namespace

class DelimitedTextTest : public QObject {
    Q_OBJECT

private slots:
    void splits_data();
    void splits();
};

// Written for a backslash delimiter, as share roots are split; each row goes through the
// comma split of the catalogue lines too, mirrored.
void DelimitedTextTest::splits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("quoteLeftOpen");

    QTest::newRow("empty") << "" << QStringList{} << false;
    // Blanks alone give no item at all, unlike a delimiter alone, which gives two empty ones.
    QTest::newRow("only blanks") << " \t\r\n" << QStringList{} << false;
    QTest::newRow("plain") << R"(a\b\c)" << QStringList{"a", "b", "c"} << false;
    QTest::newRow("empty items between delimiters")
        << R"(\\a)" << QStringList{"", "", "a"} << false;
    QTest::newRow("delimiter at the end adds an empty item")
        << R"(a\)" << QStringList{"a", ""} << false;
    QTest::newRow("delimiter alone") << R"(\)" << QStringList{"", ""} << false;
    QTest::newRow("blank splits too") << "a b\tc" << QStringList{"a", "b", "c"} << false;
    QTest::newRow("control characters split") << QStringLiteral("a\x01"
                                                                "b\x1f"
                                                                "c")
                                              << QStringList{"a", "b", "c"} << false;
    QTest::newRow("no-break space and DEL do not split")
        << QStringLiteral("a\u00A0b\x7f"
                          "c")
        << QStringList{QStringLiteral("a\u00A0b\x7f"
                                      "c")}
        << false;
    QTest::newRow("blanks around a delimiter") << "a  \\  b" << QStringList{"a", "b"} << false;
    QTest::newRow("leading blanks skipped") << " \t a" << QStringList{"a"} << false;
    QTest::newRow("blank before a final delimiter") << "a\\ " << QStringList{"a"} << false;
    QTest::newRow("the other delimiter is ordinary")
        << R"(a,b\c)" << QStringList{"a,b", "c"} << false;
    QTest::newRow("quoted item keeps blanks and delimiters")
        << R"("a b\c"\d)" << QStringList{R"(a b\c)", "d"} << false;
    QTest::newRow("doubled quote inside quotes")
        << R"("a""b"\c)" << QStringList{R"(a"b)", "c"} << false;
    QTest::newRow("quoted empty item") << R"(""\x)" << QStringList{"", "x"} << false;
    QTest::newRow("text right after closing quote")
        << R"("ab"cd\e)" << QStringList{"ab", "cd", "e"} << false;
    QTest::newRow("quote closed at the very end")
        << R"(a\"b c")" << QStringList{"a", "b c"} << false;
    QTest::newRow("unterminated quote runs to the end")
        << R"("ab\c)" << QStringList{R"(ab\c)"} << true;
    QTest::newRow("quote left open after other items")
        << R"(a\"b c)" << QStringList{"a", "b c"} << true;
    QTest::newRow("doubled quote at the very end is no closing quote")
        << R"("ab"")" << QStringList{R"(ab")"} << true;
    QTest::newRow("lone quote") << R"(")" << QStringList{""} << true;
    QTest::newRow("quote inside an item is ordinary")
        << R"(a"b\c)" << QStringList{R"(a"b)", "c"} << false;
    // A NUL ends the text as if the string stopped there; what follows it is never split.
    QTest::newRow("text ends at NUL") << QStringLiteral("a\\b") + QChar(0) + QStringLiteral("\\c")
                                      << QStringList{"a", "b"} << false;
    QTest::newRow("NUL inside quotes leaves the quote open")
        << QStringLiteral("\"a") + QChar(0) + QStringLiteral("b\"\\c") << QStringList{"a"} << true;

    // Quotes and NULs are looked for several characters a step: wherever the one that counts
    // falls, before, on or past a step's end, it is the one found.
    for (int n = 0; n < 20; ++n) {
        // x is n letters x, e.g. n=3 with text "xxx"\b must give xxx and b.
        const QString x(n, u'x');
        const QByteArray at = QByteArray::number(n);
        QTest::newRow("closing quote after " + at)
            << '"' + x + "\"\\b" << QStringList{x, "b"} << false;
        QTest::newRow("no closing quote after " + at) << '"' + x << QStringList{x} << true;
        QTest::newRow("doubled quote after " + at)
            << '"' + x + "\"\"y\"" << QStringList{x + "\"y"} << false;
        // With n=0 the NUL comes first, so the text reads as empty and gives no items, as in the
        // "empty" row.
        QTest::newRow("NUL after " + at) << x + QChar(0) + QStringLiteral("\\c")
                                         << (n == 0 ? QStringList{} : QStringList{x}) << false;
    }
}
void DelimitedTextTest::splits() {
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(bool, quoteLeftOpen);

    // The flag starts at the opposite of the expected value, so a pass proves the split wrote it
    // instead of leaving it alone.
    bool open = !quoteLeftOpen;
    QCOMPARE(orq::sys::splitDelimited(text, u'\\', &open), items);
    QCOMPARE(open, quoteLeftOpen);
    // The flag pointer is optional; leaving it out must not change the items.
    QCOMPARE(orq::sys::splitDelimited(text, u'\\'), items);

    open = !quoteLeftOpen;
    // The catalogue decoder splits at commas, so it gets the mirrored text and must give the
    // mirrored items and the same flag.
    QCOMPARE(orq::decodeCatalogueLine(mirrored(text), &open), mirrored(items));
    QCOMPARE(open, quoteLeftOpen);
}

QTEST_APPLESS_MAIN(DelimitedTextTest)
#include "test_system_delimited_text.moc"
