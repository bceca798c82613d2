/*
 * Tests PrivateProfile::read and PrivateProfile::write on ini files placed in a FakeWinePrefix,
 * expecting the Windows path in iniPath to reach the file written under prefix.driveC(). Read rows
 * give the file's raw bytes and the expected value, with a null string meaning nothing is read.
 * Write rows give the bytes before and after, and the whole file is compared, so every byte
 * outside the key's line must stay as it was. Files are built in Windows-1252, UTF-8 with a mark,
 * and UTF-16 LE or BE with a mark. Further slots cover round trips, the 2047-character read limit,
 * failed writes that must throw orq::Error and leave everything as it was, killed writes, kept
 * permissions, and replacement of the file as a whole.
 */
#include "system/Error.h"
#include "system/PrivateProfile.h"

#include "TestSupport.h"

#include <QDir>
#include <QtTest>

#include <sys/file.h>

using namespace orq::sys;

namespace {

using orqtest::bytes;
using orqtest::folderNames;
using orqtest::leMark;
using orqtest::utf8Mark;

// A UTF-16 LE profile: the mark, then the text.
QByteArray utf16File(const QString& text) {
    // Each QChar is one UTF-16 unit, written low byte first, for example Ω (U+03A9) gives A9 03. A
    // character outside the BMP, such as 😀, is already two units in a QString, so it comes out as
    // a surrogate pair as UTF-16 requires.
    QByteArray out = leMark;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// The same units high byte first after the big-endian mark, so Ω gives 03 A9.
QByteArray utf16BEFile(const QString& text) {
    QByteArray out = orqtest::beMark;
    for (QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

// Bytes 0 to 255 in order. LF (10) comes before CR (13) and no LF follows, so a file ending with
// this run has a CR after its last LF, which changes how the later lines end.
QByteArray everyByte() {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    return all;
}

// A connection file as the product leaves it: a comment, blank lines, spacing around "=",
// a trailing comment on a value and a section the program never touches.
const QByteArray productFile = "; orqcon.ini\r\n"
                               "[SERVIDOR]\r\n"
                               "NOME=localhost\r\n"
                               "\r\n"
                               "[ORQ]\r\n"
                               "CAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB\r\n"
                               "USUARIO = SYSDBA ; padrao\r\n"
                               "\r\n"
                               "[OUTRA]\r\n"
                               "X=1\r\n";

// Windows form with a lowercase drive letter and backslashes; each test writes the file under
// driveC()/ORQ_7 and expects this path to reach it.
const QString iniPath = QStringLiteral("c:\\ORQ_7\\orqcon.ini");

} // namespace

class PrivateProfileTest : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        // A null QByteArray means no file is written at all, unlike "" which makes an empty file.
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // null: nothing read

        QTest::newRow("stored path") << productFile << "ORQ"
                                     << "CAMINHO"
                                     << "C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB";
        QTest::newRow("other section") << productFile << "SERVIDOR"
                                       << "NOME"
                                       << "localhost";
        // The value is trimmed at both ends, but the "; padrao" after it stays part of the value:
        // a semicolon only matters at the start of a line.
        QTest::newRow("blanks around value, comment kept") << productFile << "ORQ"
                                                           << "USUARIO"
                                                           << "SYSDBA ; padrao";
        QTest::newRow("no file") << QByteArray() << "ORQ"
                                 << "CAMINHO" << QString();
        QTest::newRow("empty file") << QByteArray("") << "ORQ"
                                    << "CAMINHO" << QString();
        QTest::newRow("no such section") << productFile << "NADA"
                                         << "CAMINHO" << QString();
        QTest::newRow("key of another section") << productFile << "SERVIDOR"
                                                << "CAMINHO" << QString();
        QTest::newRow("names ignore case") << QByteArray("[orq]\r\ncaminho=x\r\n") << "ORQ"
                                           << "CAMINHO"
                                           << "x";
        // The file's bytes are read as Windows-1252, and the case-insensitive match also covers
        // the accented letters.
        QTest::newRow("Latin names ignore case")
            << QByteArray("[Se\xE7\xE3o]\r\nOp\xE7\xE3o=1\r\n") << QString::fromUtf8("SEÇÃO")
            << QString::fromUtf8("OPÇÃO") << "1";
        // Blanks and tabs around the header, the key and the value are dropped, but the two blanks
        // inside "a  b" stay.
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ORQ]  \r\n\t CAMINHO \t=  a  b \t\r\n") << "ORQ"
            << "CAMINHO"
            << "a  b";
        QTest::newRow("blank inside a key name") << QByteArray("[S]\r\nMY KEY = 1\r\n") << "S"
                                                 << "MY KEY"
                                                 << "1";
        // One matching pair of quotes around the trimmed value is removed; the rows that follow
        // show it is only one pair, only when both ends match, and only at the ends.
        QTest::newRow("double quotes dropped")
            << QByteArray("[S]\r\nK=\"C:\\Program Files\\ORQ\"\r\n") << "S"
            << "K"
            << "C:\\Program Files\\ORQ";
        QTest::newRow("single quotes dropped") << QByteArray("[S]\r\nK='x'\r\n") << "S"
                                               << "K"
                                               << "x";
        // Trimming happens before the quotes are removed, so blanks inside the quotes survive.
        QTest::newRow("quoted blanks kept") << QByteArray("[S]\r\nK=  \" a \"  \r\n") << "S"
                                            << "K"
                                            << " a ";
        QTest::newRow("one pair only") << QByteArray("[S]\r\nK=\"\"x\"\"\r\n") << "S"
                                       << "K"
                                       << "\"x\"";
        QTest::newRow("mismatched quotes kept") << QByteArray("[S]\r\nK=\"x'\r\n") << "S"
                                                << "K"
                                                << "\"x'";
        QTest::newRow("lone quote kept") << QByteArray("[S]\r\nK=\"\r\n") << "S"
                                         << "K"
                                         << "\"";
        QTest::newRow("quote inside kept") << QByteArray("[S]\r\nK=C:\\\"a\"\\b\r\n") << "S"
                                           << "K"
                                           << "C:\\\"a\"\\b";
        // Only the first "=" splits the line; any later ones belong to the value.
        QTest::newRow("equals in value") << QByteArray("[S]\r\nK=a=b=\r\n") << "S"
                                         << "K"
                                         << "a=b=";
        QTest::newRow("percent and backslashes")
            << QByteArray("[S]\r\nK=\\\\srv01\\c$\\ORQ_DADOS\\%s\\ORQ.FDB\r\n") << "S"
            << "K"
            << "\\\\srv01\\c$\\ORQ_DADOS\\%s\\ORQ.FDB";
        // The line's key is named ";K", not "K", so looking up K finds nothing; the row at 545
        // reads the same kind of line under its full name.
        QTest::newRow("comment line is no key") << QByteArray("[S]\r\n;K=1\r\n") << "S"
                                                << "K" << QString();
        QTest::newRow("key after a commented one") << QByteArray("[S]\r\n; K=1\r\nK=2\r\n") << "S"
                                                   << "K"
                                                   << "2";
        QTest::newRow("key before any section") << QByteArray("K=1\r\n[S]\r\nJ=2\r\n") << "S"
                                                << "K" << QString();
        // A bare key is the key, holding no value: it reads as missing and hides a later one.
        QTest::newRow("bare key reads as nothing") << QByteArray("[S]\r\nK\r\nK =1\r\n") << "S"
                                                   << "K" << QString();
        // "  K J  " is a bare key named "K J", which does not hide K; "K =" then gives an empty
        // string, not a missing value.
        QTest::newRow("key after a bare one of another name")
            << QByteArray("[S]\r\n  K J  \r\nK =\r\n") << "S"
            << "K"
            << "";
        // The bare key is matched by its trimmed name, case-insensitively, and still reads as
        // missing because it has no value.
        QTest::newRow("bare key with blanks is found by its trimmed name")
            << QByteArray("[S]\r\n  K J  \r\n") << "S"
            << "k j" << QString();
        QTest::newRow("comment is a key of its own name") << QByteArray("[S]\r\n;K = 1\r\n") << "S"
                                                          << ";K"
                                                          << "1";
        // "[T" has no closing bracket, so it is not a header, and K=1 still belongs to S.
        QTest::newRow("header without its bracket is no section")
            << QByteArray("[S]\r\n[T\r\nK=1\r\n") << "S"
            << "K"
            << "1";
        // The first of two keys wins even when the two differ in case.
        QTest::newRow("duplicate key: the first") << QByteArray("[S]\r\nK=1\r\nk=2\r\n") << "S"
                                                  << "K"
                                                  << "1";
        QTest::newRow("duplicate section: the first")
            << QByteArray("[S]\r\nK=1\r\n[T]\r\n[s]\r\nK=2\r\nJ=3\r\n") << "S"
            << "K"
            << "1";
        // The section's name matches the second header, but only the first S is searched, and J is
        // not in it.
        QTest::newRow("duplicate section: the second is not searched")
            << QByteArray("[S]\r\nK=1\r\n[T]\r\n[S]\r\nJ=3\r\n") << "S"
            << "J" << QString();
        // An empty section ends at the next header, so K belongs to B only.
        QTest::newRow("empty section before the key's")
            << QByteArray("[A]\r\n[B]\r\nK=1\r\n") << "A"
            << "K" << QString();
        QTest::newRow("LF-only lines") << QByteArray("[S]\nK=v\n[T]\nK=w\n") << "T"
                                       << "K"
                                       << "w";
        QTest::newRow("no final line break") << QByteArray("[S]\r\nK=v") << "S"
                                             << "K"
                                             << "v";
        QTest::newRow("CR-only lines") << QByteArray("[S]\rK=v\r[T]\rK=w\r") << "T"
                                       << "K"
                                       << "w";
        // When the file holds an LF, lines up to the last LF split only on LF. Here K's line is
        // "K=v\r[T]", so the value keeps the CR, and "[T]" is not a header.
        QTest::newRow("CR is part of a line before the last LF")
            << QByteArray("[S]\nK=v\r[T]\nJ=1\rL=w") << "S"
            << "K"
            << "v\r[T]";
        // After the last LF, CR splits lines: "J=1" and "L=w" are separate lines, and both are
        // still in S, because [T] was swallowed by K's line.
        QTest::newRow("CR ends lines after the last LF")
            << QByteArray("[S]\nK=v\r[T]\nJ=1\rL=w") << "S"
            << "L"
            << "w";
        // Without a mark, bytes above 127 are read as Windows-1252, so 0x80 reads as the euro
        // sign.
        QTest::newRow("Windows-1252 text") << QByteArray("[S]\r\nK=S\xE3o Paulo \x80\r\n") << "S"
                                           << "K" << QString::fromUtf8("São Paulo €");
        // The UTF-16 text is decoded before matching, so SEÇÃO still finds Seção, and the value is
        // trimmed to "Ω ç".
        QTest::newRow("UTF-16 LE") << utf16File(QString::fromUtf8("[Seção]\r\nK= Ω ç \r\n"))
                                   << QString::fromUtf8("SEÇÃO") << "K" << QString::fromUtf8("Ω ç");
        QTest::newRow("UTF-8 mark: the first section found, UTF-8 text")
            << utf8Mark + "[S]\r\nK=\xC3\xA7\xE2\x82\xAC\r\n"
            << "S"
            << "K" << QString::fromUtf8("ç€");
        QTest::newRow("UTF-16 BE") << utf16BEFile(QString::fromUtf8("[Seção]\r\nK= Ω ç \r\n"))
                                   << QString::fromUtf8("SEÇÃO") << "K" << QString::fromUtf8("Ω ç");
        // The digits 0 to 9 repeated to 300 characters; ten of those make a 3000-character value,
        // of which read returns the first 2047.
        QString digits;
        for (int i = 0; i < 300; ++i)
            digits += QString::number(i % 10);
        QTest::newRow("long value cut to 2047")
            << QByteArray("[S]\r\nK=" + digits.repeated(10).toLatin1() + "\r\n") << "S"
            << "K" << digits.repeated(10).left(2047);
        // Exactly 2047 characters with no final line break come back whole, so the limit is not
        // off by one.
        QTest::newRow("2047 characters whole")
            << QByteArray("[S]\r\nK=" + digits.repeated(10).left(2047).toLatin1()) << "S"
            << "K" << digits.repeated(10).left(2047);
    }
    void read() {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A fresh prefix for each row, so no row sees a file left by another.
        orqtest::FakeWinePrefix prefix;
        orqtest::makeFolder(prefix.driveC() + "/ORQ_7");
        if (!content.isNull())
            orqtest::writeBytes(prefix.driveC() + "/ORQ_7/orqcon.ini", content);
        // A null expected string turns into an empty optional; an empty but non-null one stays an
        // empty string value.
        const auto wanted = expected.isNull() ? std::nullopt : std::optional(expected);
        QCOMPARE(PrivateProfile::read(iniPath, section, key), wanted);
    }

    // The whole file is compared after the write: only the key's own line (or the lines
    // added for it) may differ.
    void write_data() {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        const QString path = QStringLiteral("C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE2\\ORQ.FDB");
        // A missing file is created holding only the section header and the key, each line ended
        // with CRLF.
        QTest::newRow("new file")
            << QByteArray() << "ORQ"
            << "CAMINHO" << path
            << QByteArray("[ORQ]\r\nCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE2\\ORQ.FDB\r\n");
        QTest::newRow("empty file") << QByteArray("") << "SERVIDOR"
                                    << "NOME"
                                    << "srv01" << QByteArray("[SERVIDOR]\r\nNOME=srv01\r\n");
        // Only CAMINHO's line changes; the comment, the blank lines and the untouched section must
        // stay byte for byte.
        QByteArray replaced = productFile;
        replaced.replace("BASE1", "BASE2");
        QTest::newRow("replace in place") << productFile << "ORQ"
                                          << "CAMINHO" << path << replaced;
        QTest::newRow("replace in the first section")
            << productFile << "SERVIDOR"
            << "NOME"
            << "" << [] {
                   QByteArray b = productFile;
                   return b.replace("NOME=localhost", "NOME=");
               }();
        // "orq" finds [ORQ] regardless of case; the new key goes after USUARIO's line and before
        // the blank line that separates the sections.
        QTest::newRow("new key after the section's last line, before its blank lines")
            << productFile << "orq"
            << "SENHA"
            << "x" << [] {
                   QByteArray b = productFile;
                   return b.replace("padrao\r\n", "padrao\r\nSENHA=x\r\n");
               }();
        QTest::newRow("new section at the end") << productFile << "NOVA"
                                                << "K"
                                                << "v" << productFile + "[NOVA]\r\nK=v\r\n";
        // A key that exists is rewritten under the name spelled as in the file, not as passed.
        QTest::newRow("names keep the file's spelling")
            << QByteArray("[orq]\r\ncaminho=x\r\n") << "ORQ"
            << "CAMINHO"
            << "y" << QByteArray("[orq]\r\ncaminho=y\r\n");
        // A line that changes is rewritten as name=value, so its own blanks are lost.
        QTest::newRow("the key's line loses its blanks") << QByteArray("[S]\r\n  K = 1\r\n") << "S"
                                                         << "K"
                                                         << "2" << QByteArray("[S]\r\nK=2\r\n");
        // When the value does not change, the line keeps its original blanks and spacing.
        QTest::newRow("the same value leaves the line alone")
            << QByteArray("[S]\r\n  K = 1 \r\n") << "S"
            << "K"
            << "1" << QByteArray("[S]\r\n  K = 1 \r\n");
        // A missing final line break is added before the new line is appended.
        QTest::newRow("section header alone, no final break")
            << QByteArray("[S]") << "S"
            << "K"
            << "1" << QByteArray("[S]\r\nK=1\r\n");
        QTest::newRow("new key after a last line without break")
            << QByteArray("[S]\r\nK=1") << "S"
            << "J"
            << "2" << QByteArray("[S]\r\nK=1\r\nJ=2\r\n");
        QTest::newRow("new section after a last line without break")
            << QByteArray("[S]\r\nK=1") << "T"
            << "J"
            << "2" << QByteArray("[S]\r\nK=1\r\n[T]\r\nJ=2\r\n");
        QTest::newRow("new section after blank lines")
            << QByteArray("[S]\r\nK=1\r\n\r\n") << "T"
            << "J"
            << "2" << QByteArray("[S]\r\nK=1\r\n\r\n[T]\r\nJ=2\r\n");
        QTest::newRow("LF-only file, replace") << QByteArray("[S]\nK=1\n\n[T]\nJ=2\n") << "S"
                                               << "K"
                                               << "3" << QByteArray("[S]\nK=3\n\n[T]\nJ=2\n");
        // New lines always end in CRLF, even in an LF-only file, while the lines already there
        // keep their LF.
        QTest::newRow("LF-only file, new key")
            << QByteArray("[S]\nK=1\n\n[T]\nJ=2\n") << "S"
            << "N"
            << "3" << QByteArray("[S]\nK=1\nN=3\r\n\n[T]\nJ=2\n");
        QTest::newRow("LF-only file, new section") << QByteArray("[S]\nK=1\n") << "U"
                                                   << "N"
                                                   << "3" << QByteArray("[S]\nK=1\n[U]\r\nN=3\r\n");
        // Keys before the first header belong to no section, so S is created at the end even
        // though K already exists.
        QTest::newRow("keys before any section are not the section's")
            << QByteArray("K=1\r\n") << "S"
            << "K"
            << "2" << QByteArray("K=1\r\n[S]\r\nK=2\r\n");
        QTest::newRow("duplicate key: the first is written")
            << QByteArray("[S]\r\nK=1\r\nK=2\r\n") << "S"
            << "K"
            << "3" << QByteArray("[S]\r\nK=3\r\nK=2\r\n");
        // The new key goes into the first S, even though the second S already holds N.
        QTest::newRow("duplicate section: the first gets the new key")
            << QByteArray("[S]\r\nK=1\r\n[T]\r\n[S]\r\nN=2\r\n") << "S"
            << "N"
            << "5" << QByteArray("[S]\r\nK=1\r\nN=5\r\n[T]\r\n[S]\r\nN=2\r\n");
        // A new key goes after the section's last line that is not blank, even when that line is a
        // comment.
        QTest::newRow("comment at the section's end stays above the new key")
            << QByteArray("[S]\r\nK=1\r\n; fim\r\n\r\n[T]\r\n") << "S"
            << "N"
            << "2" << QByteArray("[S]\r\nK=1\r\n; fim\r\nN=2\r\n\r\n[T]\r\n");
        // ";K=1" is a key named ";K", so K does not exist yet and is added after it.
        QTest::newRow("commented key is left alone") << QByteArray("[S]\r\n;K=1\r\n") << "S"
                                                     << "K"
                                                     << "2" << QByteArray("[S]\r\n;K=1\r\nK=2\r\n");
        // The bare "  K " counts as the key and takes the value; the later K=2 is left alone.
        QTest::newRow("bare key line gets the value") << QByteArray("[S]\r\n  K \r\nK=2\r\n") << "S"
                                                      << "K"
                                                      << "1" << QByteArray("[S]\r\nK=1\r\nK=2\r\n");
        QTest::newRow("bare key line gets the empty value") << QByteArray("[S]\r\nK\r\n") << "S"
                                                            << "K"
                                                            << "" << QByteArray("[S]\r\nK=\r\n");
        QTest::newRow("CR-only file, replace") << QByteArray("[S]\rK=1\r[T]\r") << "S"
                                               << "K"
                                               << "2" << QByteArray("[S]\rK=2\r[T]\r");
        // An LF would make the CRs before it part of the lines: new lines end in CR there.
        QTest::newRow("CR-only file, new section") << QByteArray("[S]\rK=1") << "T"
                                                   << "K"
                                                   << "2" << QByteArray("[S]\rK=1\r[T]\rK=2\r");
        // In the CR-only part after the last LF, the new line ends in CR like its neighbours.
        QTest::newRow("CR lines after the last LF, new key")
            << QByteArray("[A]\r\nX=1\r\n[S]\rK=1\r") << "S"
            << "J"
            << "2" << QByteArray("[A]\r\nX=1\r\n[S]\rK=1\rJ=2\r");
        // In a section before the last LF, the new key ends in CRLF.
        QTest::newRow("CR lines after the last LF, new key before them")
            << QByteArray("[A]\r\nX=1\r\n[S]\rK=1\r") << "A"
            << "J"
            << "2" << QByteArray("[A]\r\nX=1\r\nJ=2\r\n[S]\rK=1\r");
        // The value is written with no quoting or escaping, backslashes, quotes, "=" and ";"
        // included.
        QTest::newRow("value stored as given")
            << QByteArray("[S]\r\nK=1\r\n") << "S"
            << "K"
            << "\\\\srv\\c$\\100%\\\"q\" a=b;c"
            << QByteArray("[S]\r\nK=\\\\srv\\c$\\100%\\\"q\" a=b;c\r\n");
        // Characters not in Windows-1252 become "?": Ω gives one, and 😀, two UTF-16 units, gives
        // two, while ç and € keep their one-byte codes.
        QTest::newRow("Windows-1252: a missing character becomes ?")
            << QByteArray("[S]\r\nK=1\r\n") << "S"
            << "K" << QString::fromUtf8("Ωç€") + QString::fromUtf8("\xF0\x9F\x98\x80")
            << QByteArray("[S]\r\nK=?\xE7\x80??\r\n");
        // With a UTF-8 mark the new value is written in UTF-8, and the invalid bytes on the
        // comment line come back unchanged.
        QTest::newRow("UTF-8 mark: written in UTF-8, invalid bytes elsewhere kept")
            << utf8Mark + "[S]\r\n; \xE7\xFF\r\nK=1\r\n"
            << "S"
            << "K" << QString::fromUtf8("ç€")
            << utf8Mark + "[S]\r\n; \xE7\xFF\r\nK=\xC3\xA7\xE2\x82\xAC\r\n";
        // A new section's name is also written in UTF-8 under the mark.
        QTest::newRow("UTF-8 mark, new section")
            << utf8Mark + "[S]\r\nK=1" << QString::fromUtf8("Seção") << "K"
            << "2" << utf8Mark + "[S]\r\nK=1\r\n[Se\xC3\xA7\xC3\xA3o]\r\nK=2\r\n";
        QTest::newRow("UTF-16 BE, replace")
            << utf16BEFile("[S]\r\nK=1\r\n") << "S"
            << "K" << QString::fromUtf8("Ω") << utf16BEFile(QString::fromUtf8("[S]\r\nK=Ω\r\n"));
        // The run from everyByte holds an LF, so the stray bytes span more than one line of A;
        // none of them may change when B is written.
        const QByteArray stray = "[A]\r\nlixo=" + everyByte() + "\r\n[B]\r\nK=1\r\n";
        QTest::newRow("stray bytes, replace") << stray << "B"
                                              << "K"
                                              << "2" << [&] {
                                                     QByteArray b = stray;
                                                     return b.replace("K=1", "K=2");
                                                 }();
        // The new key still lands right after A's last line, before the CRLF that comes before
        // [B].
        QTest::newRow("stray bytes, new key in their section")
            << stray << "A"
            << "K"
            << "2" << [&] {
                   QByteArray b = stray;
                   return b.replace("\r\n[B]", "\r\nK=2\r\n[B]");
               }();
        // Past the last LF the CR among them ends lines, so the new ones end in CR too.
        QTest::newRow("stray bytes at the end, new section")
            << "[A]\r\n" + everyByte() << "B"
            << "K"
            << "1"
            << "[A]\r\n" + everyByte() + "\r[B]\rK=1\r";
        // "s" and "k" match [S] and K regardless of case, and 😀 is written back as its surrogate
        // pair.
        QTest::newRow("UTF-16 LE, replace")
            << utf16File("[S]\r\nK=1\r\nJ=2\r\n") << "s"
            << "k" << QString::fromUtf8("Ω😀")
            << utf16File(QString::fromUtf8("[S]\r\nK=Ω😀\r\nJ=2\r\n"));
        QTest::newRow("UTF-16 LE, new key")
            << utf16File("[S]\r\nK=1") << "S"
            << "J" << QString::fromUtf8("ç")
            << utf16File(QString::fromUtf8("[S]\r\nK=1\r\nJ=ç\r\n"));
        QTest::newRow("UTF-16 LE, new section")
            << utf16File("[S]\r\nK=1\r\n") << QString::fromUtf8("Seção") << "J"
            << "2" << utf16File(QString::fromUtf8("[S]\r\nK=1\r\n[Seção]\r\nJ=2\r\n"));
        // A file holding only the UTF-16 mark counts as an empty UTF-16 file, and the new lines
        // are written in UTF-16.
        QTest::newRow("UTF-16 LE, the mark alone") << leMark << "S"
                                                   << "K"
                                                   << "v" << utf16File("[S]\r\nK=v\r\n");
    }
    void write() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        orqtest::FakeWinePrefix prefix;
        const QString folder = prefix.driveC() + "/ORQ_7";
        orqtest::makeFolder(folder);
        if (!before.isNull())
            orqtest::writeBytes(folder + "/orqcon.ini", before);
        // Done with no error expected; any exception fails the row.
        PrivateProfile::write(iniPath, section, key, value);
        QCOMPARE(orqtest::readBytes(folder + "/orqcon.ini"), after);
        // Only orqcon.ini may remain in the folder, so any temporary file the write used must be
        // gone.
        QCOMPARE(folderNames(folder), QStringList{"orqcon.ini"});
    }

    // Paths as the program stores them go in and come back out unchanged, and the rest of the
    // file stays as it was.
    void roundTrip_data() {
        // Each value is tried in a Windows-1252 file and in a UTF-16 LE file; the row name starts
        // with the file's kind so the two copies stay apart.
        QTest::addColumn<bool>("utf16");
        QTest::addColumn<QString>("value");
        const QStringList values{
            QStringLiteral("C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB"),
            QStringLiteral("\\BASE1\\ORQ.FDB"),
            QStringLiteral("srv01:C:\\dados\\ORQ_DADOS\\BASE1\\ORQ.FDB"),
            QStringLiteral("srv/3050:C:\\dados\\ORQ_DADOS\\BASE1\\ORQ.FDB"),
            QStringLiteral("\\\\srv01\\c$\\Varnelo\\ORQ_7\\ORQ_DADOS\\%s\\ORQ.FDB"),
            QStringLiteral("C:\\Program Files (x86)\\ORQ 7\\ORQ.FDB"),
            QStringLiteral("C:\\dados\\100%\\a=b;c\\ORQ.FDB"),
            QStringLiteral("C:\\dados\\\"aspas\"\\'x'\\ORQ.FDB"),
            QString::fromUtf8("C:\\Ação\\São Paulo\\ORQ.FDB"),
            QStringLiteral("C:\\ORQ_7\\\\ORQ_DADOS\\ORQ.FDB"),
            QStringLiteral("localhost"),
            QString(),
        };
        for (bool utf16 : {false, true}) {
            for (const QString& value : values) {
                const QString row =
                    (utf16 ? QStringLiteral("UTF-16 ") : QStringLiteral("Ansi ")) + value;
                QTest::newRow(qPrintable(row)) << utf16 << value;
            }
        }
    }
    void roundTrip() {
        QFETCH(bool, utf16);
        QFETCH(QString, value);
        orqtest::FakeWinePrefix prefix;
        const QString native = prefix.driveC() + "/ORQ_7/orqcon.ini";
        orqtest::makeFolder(prefix.driveC() + "/ORQ_7");
        const QString original = QString::fromLatin1(productFile);
        const auto encoded = [&](const QString& text) {
            // toLatin1 stands in for Windows-1252 here because every character in these files has
            // the same byte in both.
            return utf16 ? utf16File(text) : text.toLatin1();
        };
        orqtest::writeBytes(native, encoded(original));

        PrivateProfile::write(iniPath, "ORQ", "CAMINHO", value);
        QCOMPARE(PrivateProfile::read(iniPath, "ORQ", "CAMINHO"), std::optional(value));
        // The expected file is the original with only the CAMINHO line changed.
        QString expected = original;
        expected.replace("CAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB",
                         "CAMINHO=" + value);
        QCOMPARE(orqtest::readBytes(native), encoded(expected));
    }

    // 3000 letters cycling a to z are written whole, as the file content shows, but read returns
    // only the first 2047.
    void longValueReadBackCut() {
        orqtest::FakeWinePrefix prefix;
        orqtest::makeFolder(prefix.driveC() + "/ORQ_7");
        QString value;
        for (int i = 0; i < 3000; ++i)
            value += QChar(u'a' + i % 26);
        PrivateProfile::write(iniPath, "ORQ", "CAMINHO", value);
        QCOMPARE(PrivateProfile::read(iniPath, "ORQ", "CAMINHO"), std::optional(value.left(2047)));
        QVERIFY(
            orqtest::readBytes(prefix.driveC() + "/ORQ_7/orqcon.ini").contains(value.toLatin1()));
    }

    void writeFailure_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing folder") << "missing folder";
        QTest::newRow("parent is a file") << "parent file";
        QTest::newRow("the file is a folder") << "ini folder";
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("read-only file") << "read-only file";
        QTest::newRow("held by another program") << "held";
    }
    // Each setup makes the write fail in its own way: ORQ_7 missing, ORQ_7 a regular file,
    // orqcon.ini a folder, permissions taken away, or a shared flock held by a HeldFile.
    void writeFailure() {
        QFETCH(QString, setup);
        orqtest::FakeWinePrefix prefix;
        const QString folder = prefix.driveC() + "/ORQ_7";
        const QString native = folder + "/orqcon.ini";
        constexpr auto readable = QFile::ReadOwner | QFile::ReadOther;
        constexpr auto searchable = QFile::ExeOwner | QFile::ExeOther;
        if (setup == "parent file") {
            orqtest::writeBytes(folder, productFile);
        } else if (setup != "missing folder") {
            orqtest::makeFolder(folder);
            if (setup == "ini folder")
                orqtest::makeFolder(native);
            else
                orqtest::writeBytes(native, productFile);
        }
        // Permission bits do not stop root, so the read-only cases also need Unprivileged, and
        // they are skipped when it cannot drop root.
        const bool dropPrivileges = setup.startsWith("read-only");
        if (dropPrivileges) {
            // The prefix folder keeps its owner write bit so that the cleanup at the end can still
            // change permissions.
            QVERIFY(
                QFile::setPermissions(prefix.path(), readable | QFile::WriteOwner | searchable));
            const auto folderWrite = setup == "read-only folder"
                                         ? QFile::Permissions()
                                         : QFile::WriteOwner | QFile::WriteOther;
            QVERIFY(QFile::setPermissions(folder, readable | searchable | folderWrite));
            // In the read-only folder the file itself stays writable, so only a write that
            // bypasses the temporary file could get through.
            const auto fileWrite = setup == "read-only file"
                                       ? QFile::Permissions()
                                       : QFile::WriteOwner | QFile::WriteOther;
            QVERIFY(QFile::setPermissions(native, readable | fileWrite));
        }
        const QStringList namesBefore = folderNames(folder);

        {
            // Both helpers live only inside this block, so the privileges and the lock are given
            // back before the checks that follow.
            std::optional<orqtest::Unprivileged> unprivileged;
            std::optional<orqtest::HeldFile> held;
            if (dropPrivileges && !unprivileged.emplace().ok())
                QSKIP("cannot drop root privileges here");
            if (setup == "held")
                held.emplace(native, LOCK_SH);
            try {
                PrivateProfile::write(iniPath, "ORQ", "CAMINHO", "C:\\novo\\ORQ.FDB");
                QFAIL("no error");
            } catch (const orq::Error& error) {
                // The message names the path in Windows form, as the caller gave it.
                QCOMPARE(error.message(), "Unable to write to " + iniPath);
            }
        }
        // Whatever the failure, the old bytes stay, no file is added beside them, and a missing
        // ORQ_7 is not created.
        if (setup == "parent file")
            QCOMPARE(orqtest::readBytes(folder), productFile);
        else if (setup != "ini folder" && setup != "missing folder")
            QCOMPARE(orqtest::readBytes(native), productFile);
        QCOMPARE(folderNames(folder), namesBefore);
        QCOMPARE(folderNames(prefix.driveC()),
                 setup == "missing folder" ? QStringList() : QStringList{"ORQ_7"});
        if (dropPrivileges) // so the scratch folder can go
            QVERIFY(QFile::setPermissions(folder, readable | searchable | QFile::WriteOwner));
    }

    // A write killed midway leaves the old file whole, and whatever it left beside it is gone
    // once the next write is done.
    void killedWriteLeavesTheOldFile() {
        orqtest::FakeWinePrefix prefix;
        const QString folder = prefix.driveC() + "/ORQ_7";
        orqtest::makeFolder(folder);
        orqtest::writeBytes(folder + "/orqcon.ini", productFile);
        // A value of more than 8000 characters makes a file larger than the 4096 limit passed to
        // the helper, and the write is expected to be killed before it finishes.
        const QString longPath = "C:\\" + QString(8000, u'x') + "\\ORQ.FDB";
        QVERIFY(orqtest::killedBySizeLimit(
            [&] { PrivateProfile::write(iniPath, "ORQ", "CAMINHO", longPath); }, 4096));
        QCOMPARE(orqtest::readBytes(folder + "/orqcon.ini"), productFile);
        // The next normal write must succeed and leave only orqcon.ini in the folder, so whatever
        // the killed write left there is removed.
        PrivateProfile::write(iniPath, "SERVIDOR", "NOME", "srv01");
        QCOMPARE(PrivateProfile::read(iniPath, "SERVIDOR", "NOME"),
                 std::optional(QStringLiteral("srv01")));
        QCOMPARE(folderNames(folder), QStringList{"orqcon.ini"});
    }

    void keepsPermissions() {
        orqtest::FakeWinePrefix prefix;
        const QString native = prefix.driveC() + "/orqcon.ini";
        orqtest::writeBytes(native, productFile);
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(native, mode));
        // The file starts as owner read-write and group read, a mode the write must keep on the
        // new file.
        PrivateProfile::write("c:\\orqcon.ini", "ORQ", "CAMINHO", "x");
        // The User bits describe the one who asks; owner, group and others are the file's.
        const auto fileBits = ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(QFile::permissions(native) & fileBits, mode);
    }

    // The file is replaced, not rewritten in place: a reader that opened it before the write
    // still reads the old content whole.
    void replacesTheFileWhole() {
        orqtest::FakeWinePrefix prefix;
        const QString native = prefix.driveC() + "/orqcon.ini";
        // 100000 semicolons make the old file much larger than the new one, so a reader of a file
        // rewritten in place would get a shorter or mixed content.
        const QByteArray old = productFile + QByteArray(100000, ';') + "\r\n";
        orqtest::writeBytes(native, old);
        QFile reader(native);
        // The reader is opened before the write; afterwards it still sees all of the old bytes,
        // while a new read sees the new value.
        QVERIFY(reader.open(QIODevice::ReadOnly));
        PrivateProfile::write("c:\\orqcon.ini", "ORQ", "CAMINHO", "x");
        QCOMPARE(reader.readAll(), old);
        QCOMPARE(PrivateProfile::read("c:\\orqcon.ini", "ORQ", "CAMINHO"),
                 std::optional(QStringLiteral("x")));
    }
};

QTEST_APPLESS_MAIN(PrivateProfileTest)
#include "test_system_private_profile.moc"
