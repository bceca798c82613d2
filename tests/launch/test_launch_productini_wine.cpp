// orqcon.ini as the product reads it: the Windows stand-in product run by the real wine reads
// the file through GetPrivateProfileStringW, the profile call the product itself uses. Over a
// table of starting files, entering a base must leave NOME and CAMINHO where that call finds
// them, and the program's own reads must give what the call gives, before and after.
#include "TestSupport.h"
#include "WineSupport.h"

#include "launch/ProductIni.h"
#include "system/PrivateProfile.h"
#include "system/TextEncoding.h"

#include <QtTest>

#include <memory>

using namespace orqtest;
using orq::sys::PrivateProfile;

namespace {

// One table row: a label used in failure messages, the starting bytes, and the root handed to
// writeEnteredBase. A null QByteArray means no file is written, while QByteArray("") writes an
// empty one, which is what tells the last two rows apart.
struct StartingFile {
    const char* name;
    QByteArray bytes; // null: no file
    QString root = QStringLiteral("C:\\Varnelo\\ORQ_7");
};

// Writes the chosen byte order mark, then each QChar code unit as two bytes, low byte first for
// little endian and high byte first otherwise. A character outside the basic plane comes out as
// its two surrogate units.
QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray out = littleEndian ? leMark : beMark;
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        out.append(littleEndian ? low : high);
        out.append(littleEndian ? high : low);
    }
    return out;
}

// Laid out with ORQ before SERVIDOR and CRLF line ends, and with IDIOMA and PORTA beside the two
// written keys so that their survival can be read back.
const QByteArray productFile =
    "; ORQ 7\r\n[ORQ]\r\nCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB"
    "\r\nIDIOMA=pt\r\n\r\n[SERVIDOR]\r\nNOME=velho\r\nPORTA=3050\r\n";

QList<StartingFile> startingFiles() {
    // The LF row is this same file with every CRLF turned into LF.
    QByteArray lf = productFile;
    lf.replace("\r\n", "\n");
    // Non-ASCII letters in a comment and in the base folder, so each encoding row carries text
    // that a wrong decode or re-encode would change.
    const QString unicode =
        QString::fromUtf8("; Ω\r\n[ORQ]\r\nCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\Ação\\ORQ.FDB\r\n"
                          "IDIOMA=pt\r\n[SERVIDOR]\r\nNOME=velho\r\n");
    // Rows cover comments, spacing and letter case, repeated sections and keys, bare keys, quotes,
    // byte order marks and code pages, line ends, stray lines, a broken header and missing parts.
    // Only the second row overrides the local root with a share.
    return {
        {"the product's own file", productFile},
        {"comments and blank lines",
         "\r\n; inicio\r\n\r\n[SERVIDOR]\r\n; NOME=comentado\r\n\r\nNOME=velho\r\n\r\n;[ORQ]\r\n"
         "[ORQ]\r\n\r\n; CAMINHO=C:\\x\\ORQ.FDB\r\n"
         "CAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB\r\n\r\n",
         QStringLiteral("\\\\srv01\\orq\\ORQ_7")},
        {"spaces and letter case",
         "  [ servidor ]  \r\n\t nome \t=  velho  \r\n[Orq]\r\n"
         "  Caminho = C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB \r\n Idioma=pt\r\n"},
        {"duplicate sections",
         "[ORQ]\r\nIDIOMA=pt\r\n[SERVIDOR]\r\nNOME=velho\r\n[ORQ]\r\n"
         "CAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB\r\n[servidor]\r\nNOME=outro\r\n"
         "PORTA=3050\r\n"},
        {"duplicate keys", "[ORQ]\r\nCAMINHO=C:\\A\\ORQ_DADOS\\BASE1\\ORQ.FDB\r\ncaminho=C:"
                           "\\B\\ORQ_DADOS\\BASE2\\ORQ.FDB"
                           "\r\n[SERVIDOR]\r\nNOME=um\r\nNOME=dois\r\n"},
        {"bare keys", "[SERVIDOR]\r\nNOME\r\nPORTA\r\n[ORQ]\r\n"
                      "CAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB\r\n"},
        {"bare keys before valued ones",
         "[ORQ]\r\nCAMINHO\r\nCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB\r\n"
         "[SERVIDOR]\r\n  NOME  \r\nNOME=velho\r\n"},
        {"quoted values",
         "[ORQ]\r\nCAMINHO=\"C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB\"\r\nIDIOMA='pt'\r\n"
         "[SERVIDOR]\r\nNOME=\"velho\"\r\nPORTA=\"3050\r\n"},
        {"UTF-8 mark", utf8Mark + unicode.toUtf8()},
        {"UTF-16 LE mark", utf16(unicode, true)},
        {"UTF-16 BE mark", utf16(unicode, false)},
        {"Windows-1252 text", orq::sys::encodeAnsi(unicode)},
        {"LF line ends", lf},
        {"CR line ends",
         "[SERVIDOR]\rNOME=velho\r[ORQ]\rCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB"},
        {"LF, then CR line ends",
         "[SERVIDOR]\nNOME=velho\n[ORQ]\rIDIOMA=pt\rCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\"
         "ORQ.FDB\r"},
        {"no final line break", "[SERVIDOR]\r\nNOME=velho\r\n[ORQ]\r\nCAMINHO=C:\\Varnelo\\ORQ_"
                                "7\\ORQ_DADOS\\BASE1\\ORQ.FDB"},
        {"lines before the first section",
         "NOME=solto\r\nCAMINHO=C:\\solto\\ORQ_DADOS\\BASE1\\ORQ.FDB\r\n[ORQ]\r\nIDIOMA=pt\r\n"},
        {"a header without its bracket",
         "[SERVIDOR\r\nNOME=velho\r\n[ORQ]\r\nCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB"
         "\r\n"},
        {"missing sections", "[OUTRA]\r\nX=1\r\n"},
        {"a missing file", QByteArray()},
        {"an empty file", QByteArray("")},
    };
}

// What each file is read for: the two keys the program writes, and others it must leave be.
const QList<std::pair<QString, QString>> keys{
    {"SERVIDOR", "NOME"},  {"ORQ", "CAMINHO"}, {"ORQ", "IDIOMA"},
    {"SERVIDOR", "PORTA"}, {"OUTRA", "X"},     {"ORQ", ";CAMINHO"},
};

// Shows no value as (default) and a value in quotes, so an empty value and a missing one differ in
// messages.
QString shown(const std::optional<QString>& value) {
    return value ? u'"' + *value + u'"' : QStringLiteral("(default)");
}

} // namespace

class ProductIniWineTest : public QObject {
    Q_OBJECT

private slots:
    // Skips the whole class when wine is unavailable; otherwise one WinePrefix serves both tests
    // until cleanupTestCase drops it.
    void initTestCase() {
        if (const QString missing = wineMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        m_prefix = std::make_unique<WinePrefix>();
        QVERIFY2(m_prefix->error().isEmpty(), qPrintable(m_prefix->error()));
    }
    void cleanupTestCase() { m_prefix.reset(); }

    void enteredBaseReadsBackThroughTheApi();
    void apiWritesReadAlike();

private:
    // Reads every key of every file through the API in one wine run, and compares the program's
    // own reads with it. The API's reads, file by file.
    QList<QList<std::optional<QString>>> readAlike(const QStringList& files, const char* when);

    std::unique_ptr<WinePrefix> m_prefix;
};

// Queues one read per file and key, files outer and keys inner, and sends them in a single
// windowsProfileCalls run. It cuts the answers back into per-file slices of keys.size(), which
// relies on them returning in call order. On the first failure it records the failure and returns
// an empty list, so callers must check QTest::currentTestFailed before indexing.
QList<QList<std::optional<QString>>> ProductIniWineTest::readAlike(const QStringList& files,
                                                                   const char* when) {
    QList<ProfileCall> calls;
    for (const QString& file : files) {
        for (const auto& [section, key] : keys)
            calls.append({file, section, key, std::nullopt});
    }
    QString error;
    const auto answers = windowsProfileCalls(calls, &error);
    if (!answers) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return {};
    }
    QList<QList<std::optional<QString>>> byFile;
    for (qsizetype f = 0; f < files.size(); ++f) {
        byFile.append(answers->mid(f * keys.size(), keys.size()));
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const auto& [section, key] = keys[k];
            const auto own = PrivateProfile::read(files[f], section, key);
            // Each API answer must equal PrivateProfile::read of the same file, section and key,
            // absent and empty values included.
            if (own != byFile[f][k]) {
                QTest::qFail(qPrintable(QStringLiteral("%1, %2: [%3] %4 reads %5 here, %6 through "
                                                       "the API")
                                            .arg(startingFiles()[f].name, when, section, key,
                                                 shown(own), shown(byFile[f][k]))),
                             __FILE__, __LINE__);
                return {};
            }
        }
    }
    return byFile;
}

void ProductIniWineTest::enteredBaseReadsBackThroughTheApi() {
    const QList<StartingFile> table = startingFiles();
    // Files live under the prefix's drive C so the wine program can open them. Each row gets its
    // own numbered folder because every file is named orqcon.ini.
    TempFolder folder(m_prefix->driveC());
    QStringList files;
    for (qsizetype i = 0; i < table.size(); ++i) {
        makeFolder(folder.file(QString::number(i)));
        files << folder.file(QString::number(i) + QStringLiteral("/orqcon.ini"));
        if (!table[i].bytes.isNull())
            writeBytes(files[i], table[i].bytes);
    }

    // Checks that the program reads each untouched file as the API does; the answers themselves
    // are not kept.
    readAlike(files, "before Entrar");
    if (QTest::currentTestFailed())
        return;

    QList<orq::EnteredBase> entered;
    // Each row enters BASE9 under its own root; the returned values are what the API must read
    // afterwards.
    for (qsizetype i = 0; i < table.size(); ++i)
        entered << orq::writeEnteredBase(orq::ProductIni(files[i]), table[i].root,
                                         QStringLiteral("BASE9"));

    const auto after = readAlike(files, "after Entrar");
    if (QTest::currentTestFailed())
        return;
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Indices 0 and 1 follow the keys table: SERVIDOR/NOME, then ORQ/CAMINHO.
        const auto& nome = after[i][0];
        const auto& caminho = after[i][1];
        qInfo("%-32s the API reads NOME=%s CAMINHO=%s", table[i].name, qPrintable(shown(nome)),
              qPrintable(shown(caminho)));
        QVERIFY2(
            nome == entered[i].serverName && caminho == entered[i].databasePath,
            qPrintable(QStringLiteral("%1: written NOME=%2 CAMINHO=%3")
                           .arg(table[i].name, entered[i].serverName, entered[i].databasePath)));
    }
}

// The other way round: what the API itself writes into each starting file, the program reads as
// the API does.
void ProductIniWineTest::apiWritesReadAlike() {
    const QList<StartingFile> table = startingFiles();
    TempFolder folder(m_prefix->driveC());
    QStringList files;
    QList<ProfileCall> writes;
    for (qsizetype i = 0; i < table.size(); ++i) {
        makeFolder(folder.file(QString::number(i)));
        files << folder.file(QString::number(i) + QStringLiteral("/orqcon.ini"));
        if (!table[i].bytes.isNull())
            writeBytes(files[i], table[i].bytes);
        // Two writes per file, in file order, go to the API in one run before anything is read
        // back.
        writes.append({files[i], "SERVIDOR", "NOME", QStringLiteral("srv01")});
        writes.append(
            {files[i], "ORQ", "CAMINHO", QStringLiteral("C:\\ORQ_DADOS\\BASE9\\ORQ.FDB")});
    }
    QString error;
    const auto written = windowsProfileCalls(writes, &error);
    QVERIFY2(written, qPrintable(error));
    // Every write is expected to answer with an empty string.
    QCOMPARE(written->count(QString()), writes.size());

    const auto after = readAlike(files, "written by the API");
    if (QTest::currentTestFailed())
        return;
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Whatever the starting layout or encoding, both values the API wrote must read back
        // unchanged through the program.
        QCOMPARE(after[i][0], std::optional<QString>(QStringLiteral("srv01")));
        QCOMPARE(after[i][1],
                 std::optional<QString>(QStringLiteral("C:\\ORQ_DADOS\\BASE9\\ORQ.FDB")));
    }
}

QTEST_GUILESS_MAIN(ProductIniWineTest)
#include "test_launch_productini_wine.moc"
