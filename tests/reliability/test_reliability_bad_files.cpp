// Files a user can meet on a real machine, each through the classes the window works with: a
// catalogue that is cut, huge, zero-filled or in another encoding, an orqcon.ini that is a folder,
// binary, huge or UTF-16, a long known-roots file, link loops under ORQ_DADOS and base names of
// every kind. None may crash or hang the program; where the user must act, a message says so; and
// nothing outside the files the step writes changes, inside the root or out of it.
#include "ReliabilityBench.h"
#include "TestSupport.h"

#include "catalogue/BaseScan.h"
#include "catalogue/CatalogueLine.h"
#include "system/Error.h"
#include "system/PrivateProfile.h"
#include "system/TextEncoding.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <ctime>
#include <functional>

using namespace orqtest;

namespace {

// With TZ set to UTC in initTestCase, this time matches the "05/03/2013 14:07:09" that the
// catalogue lines carry.
const QDateTime kWhen(QDate(2013, 3, 5), QTime(14, 7, 9), Qt::UTC);

// A program folder and a root side by side, and a folder outside both that links may reach.
struct Scene {
    // All three folders live under top, so a single snapshot of top covers the root, the program
    // folder and everything outside them.
    TempFolder top;
    QString program() const { return top.file(QStringLiteral("programa")); }
    QString root() const { return top.file(QStringLiteral("raiz")); }
    QString outside() const { return top.file(QStringLiteral("fora")); }
    QString bases() const { return root() + QStringLiteral("/ORQ_DADOS"); }
    QString catalogue() const { return root() + QStringLiteral("/ORQDados.csv"); }
    QString ini() const { return program() + QStringLiteral("/orqcon.ini"); }
    QString hosts() const { return program() + QStringLiteral("/ORQDados.Hosts.txt"); }
};

// A key lands here once: the first loop takes keys of before whose value differs in after, and the
// second takes keys new in after. E.g. before {a:1, b:2} and after {a:1, b:3, c:4} give [b, c].
QStringList changedBetween(const QMap<QString, QString>& before,
                           const QMap<QString, QString>& after) {
    QStringList changed;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            changed << it.key();
    }
    changed.sort();
    return changed;
}

// One catalogue line in ANSI with a fixed date; the size uses a decimal comma, as in "1,00".
QByteArray line(const QString& name, const QString& size = QStringLiteral("1,00")) {
    return orq::sys::encodeAnsi(
        orq::encodeCatalogueLine({name, QStringLiteral("05/03/2013 14:07:09"), size}));
}

QByteArray utf16(const QByteArray& mark, const QString& text, orq::sys::TextEncoding encoding) {
    return mark + orq::sys::encodeText(text, encoding);
}

// Makes a symbolic link at linkPath pointing to target; if that fails the run stops, because the
// scene would not be the one the row describes.
void link(const QString& target, const QString& linkPath) {
    if (!QFile::link(target, linkPath))
        qFatal("cannot link %s", qPrintable(linkPath));
}

// The notice's line number counts from 1: a catalogue that breaks on its second line gives 2.
QString catalogueNotice(const Scene& scene, int line) {
    return QStringLiteral("O catálogo \"%1\" não pôde ser lido (linha %2) e foi refeito a partir "
                          "das pastas das bases")
        .arg(orq::catalogueFilePath(scene.root()))
        .arg(line);
}

// One file a user can meet: how it is put in place over the usual scene, what the user does, and
// what must come of it.
struct BadFile {
    // Runs over the usual scene before the snapshot, so whatever it writes counts as the starting
    // state.
    std::function<void(const Scene&)> setup;
    std::function<void(Bench&)> step;
    // The message the step ends with; empty when it ends well.
    std::function<QString(const Scene&)> error;
    // The notices the step gives, each in full.
    std::function<QStringList(const Scene&)> notices;
    // The names listed afterwards, in any order (a scan gives the file system's).
    QStringList names;
    // The only entries under the scene that may change, relative to it.
    QStringList writes;
    // Whatever else must hold.
    std::function<void(const Scene&, Bench&)> check;
};

// Reads orqcon.ini through the chooser, then opens the root and lists its bases.
void open(Bench& bench) {
    bench.chooser.ReadIniFolderName();
    bench.chooser.open(bench.root);
}

// Entering a base after opening is the step that writes CAMINHO into orqcon.ini.
std::function<void(Bench&)> openAndEnter(const QString& base) {
    return [base](Bench& bench) {
        open(bench);
        bench.enter(base);
    };
}

// Paths relative to the scene's top folder, in the form changedBetween reports them; kBases are
// the two bases every scene starts with.
const QString kCatalogue = QStringLiteral("raiz/ORQDados.csv");
const QString kIni = QStringLiteral("programa/orqcon.ini");
const QString kHosts = QStringLiteral("programa/ORQDados.Hosts.txt");
const QStringList kBases{QStringLiteral("BASE1"), QStringLiteral("BASE2")};

} // namespace

// Lets QFETCH carry a whole BadFile through the data table.
Q_DECLARE_METATYPE(BadFile)

class BadFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Makes file times read back in UTC whatever zone the machine uses; tzset makes the C
        // library take the new TZ.
        qputenv("TZ", "UTC");
        tzset();
    }

    void badFile_data();
    void badFile();
};

void BadFilesTest::badFile_data() {
    using orq::sys::TextEncoding;
    QTest::addColumn<BadFile>("bad");
    const auto none = [](const Scene&) { return QStringList(); };
    const auto noError = [](const Scene&) { return QString(); };
    const auto noCheck = [](const Scene&, Bench&) {};
    // A setup that writes exactly these bytes over the scene's catalogue.
    const auto catalogue = [](QByteArray bytes) {
        return [bytes](const Scene& scene) { writeBytes(scene.catalogue(), bytes); };
    };
    // With no catalogue, opening has to scan the folders. A QVERIFY inside a lambda returns only
    // from the lambda, which is why badFile checks for a failure after setup.
    const auto noCatalogue = [](const Scene& scene) { QVERIFY(QFile::remove(scene.catalogue())); };
    const auto rebuiltAtLine = [](int at) {
        return [at](const Scene& scene) { return QStringList{catalogueNotice(scene, at)}; };
    };
    // A catalogue the window cannot read whole: reported at that line and rebuilt from the
    // folders, which only rewrites the catalogue.
    const auto rebuilt = [&](const QByteArray& bytes, int at) {
        // Nothing in the broken catalogue survives: the list shows only the folders, so BASE9 and
        // its kind never appear.
        return BadFile{catalogue(bytes), open,         noError, rebuiltAtLine(at),
                       kBases,           {kCatalogue}, noCheck};
    };

    // --- Catalogues ---------------------------------------------------------------------------
    QTest::newRow("catalogue: a quote left open")
        << rebuilt(line("BASE1") + "\r\nBASE9,\"05/03/2013 14:0", 2);
    QTest::newRow("catalogue: a line of 1 MB")
        << rebuilt(QByteArray(1 << 20, 'A') + "\r\n" + line("BASE9") + "\r\n", 1);
    const QString hugeName(1 << 20, u'N');
    // A megabyte name in a well-formed line is read and listed as it is, and nothing is written.
    QTest::newRow("catalogue: a base name of 1 MB") << BadFile{
        catalogue(line(hugeName) + "\r\n"), open, noError, none, {hugeName}, {}, noCheck};
    QTest::newRow("catalogue: a NUL inside a line") << rebuilt(
        line("BASE9") + "\r\nBA" + QByteArray(1, '\0') + "SE8,x,y\r\n" + line("BASE7") + "\r\n", 2);
    // What a crash of the machine can leave of a file whose size was written before its blocks.
    QTest::newRow("catalogue: zero-filled") << rebuilt(QByteArray(4096, '\0'), 1);
    QTest::newRow("catalogue: zero-filled after its first line")
        << rebuilt(line("BASE9") + "\r\n" + QByteArray(4096, '\0'), 2);
    const QString accented = QStringLiteral("Ação São Paulo");
    // These dates carry no time, and the catalogue is still read with no notice.
    const QString catalogueText =
        orq::encodeCatalogueLine({accented, "05/03/2013", "1,00"}) + "\r\n" +
        orq::encodeCatalogueLine({"BASE9", "05/03/2013", "2,00"}) + "\r\n";
    // A marked catalogue is read in its own encoding: the accented name comes back whole and no
    // file is written.
    QTest::newRow("catalogue: UTF-8 mark") << BadFile{catalogue(utf8Mark + catalogueText.toUtf8()),
                                                      open,
                                                      noError,
                                                      none,
                                                      {"BASE9", accented},
                                                      {},
                                                      noCheck};
    QTest::newRow("catalogue: UTF-16 little-endian mark")
        << BadFile{catalogue(utf16(leMark, catalogueText, TextEncoding::Utf16LE)),
                   open,
                   noError,
                   none,
                   {"BASE9", accented},
                   {},
                   noCheck};
    QTest::newRow("catalogue: UTF-16 big-endian mark")
        << BadFile{catalogue(utf16(beMark, catalogueText, TextEncoding::Utf16BE)),
                   open,
                   noError,
                   none,
                   {"BASE9", accented},
                   {},
                   noCheck};
    // The rebuilt catalogue keeps the encoding of the broken one.
    QTest::newRow("catalogue: UTF-16, cut short")
        << BadFile{catalogue(utf16(leMark, catalogueText + "BASE8,\"05", TextEncoding::Utf16LE)),
                   open,
                   noError,
                   rebuiltAtLine(3),
                   kBases,
                   {kCatalogue},
                   [](const Scene& scene, Bench&) {
                       QVERIFY(readBytes(scene.catalogue()).startsWith(leMark));
                   }};
    // Lines ended by a bare CR or LF read the same as CRLF ones and give no rebuild.
    QTest::newRow("catalogue: lines ended by CR only")
        << BadFile{catalogue(line("BASE9") + '\r' + line("BASE8") + '\r'),
                   open,
                   noError,
                   none,
                   {"BASE8", "BASE9"},
                   {},
                   noCheck};
    QTest::newRow("catalogue: lines ended by LF only")
        << BadFile{catalogue(line("BASE9") + '\n' + line("BASE8") + '\n'),
                   open,
                   noError,
                   none,
                   {"BASE8", "BASE9"},
                   {},
                   noCheck};

    // --- orqcon.ini ---------------------------------------------------------------------------
    QTest::newRow("orqcon.ini: a folder") << BadFile{
        [](const Scene& scene) {
            // orqcon.ini becomes a folder of that name: entering a base throws, naming the path,
            // and nothing under the scene changes.
            QVERIFY(QFile::remove(scene.ini()));
            makeFolder(scene.ini());
        },
        openAndEnter("BASE1"),
        [](const Scene& scene) { return QStringLiteral("Unable to write to ") + scene.ini(); },
        none,
        kBases,
        {},
        noCheck};
    // The fixed seed 7 gives the same 64 KB of random bytes on every run.
    QByteArray binary(65536, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& byte : binary)
        byte = char(random.bounded(256));
    QTest::newRow("orqcon.ini: binary")
        << BadFile{[binary](const Scene& scene) { writeBytes(scene.ini(), binary); },
                   openAndEnter("BASE1"),
                   noError,
                   none,
                   kBases,
                   {kIni},
                   [binary](const Scene& scene, Bench&) {
                       // Writing CAMINHO leaves the binary bytes in front of it, and the value
                       // read back has no folder before the base.
                       QVERIFY(readBytes(scene.ini()).startsWith(binary));
                       QCOMPARE(orq::sys::PrivateProfile::read(scene.ini(), "ORQ", "CAMINHO"),
                                std::optional(QStringLiteral("\\BASE1\\ORQ.FDB")));
                   }};
    QByteArray comments;
    // 10 << 20 bytes is 10 MB of comments ahead of the real sections; afterwards the file must
    // equal the same comments with only the base changed.
    while (comments.size() < 10 << 20)
        comments += "; linha de comentario deixada pelo produto, uma de muitas\r\n";
    QTest::newRow("orqcon.ini: 10 MB")
        << BadFile{[comments](const Scene& scene) {
                       writeBytes(scene.ini(), comments + iniWithBase("BASE2"));
                   },
                   openAndEnter("BASE1"),
                   noError,
                   none,
                   kBases,
                   {kIni},
                   [comments](const Scene& scene, Bench&) {
                       QVERIFY(readBytes(scene.ini()) == comments + iniWithBase("BASE1"));
                   }};
    const auto utf16Ini = [](const QString& base) {
        // The ini is decoded from ANSI and encoded again as UTF-16LE behind its mark; the write
        // has to give back those very bytes with only the base changed.
        return utf16(leMark, orq::sys::decodeAnsi(iniWithBase(base)), TextEncoding::Utf16LE);
    };
    QTest::newRow("orqcon.ini: UTF-16")
        << BadFile{[utf16Ini](const Scene& scene) { writeBytes(scene.ini(), utf16Ini("BASE2")); },
                   openAndEnter("BASE1"),
                   noError,
                   none,
                   kBases,
                   {kIni},
                   [utf16Ini](const Scene& scene, Bench&) {
                       QCOMPARE(readBytes(scene.ini()), utf16Ini("BASE1"));
                   }};
    // Read and written in its own encoding, as the product's profile calls do.
    const auto bigEndianIni = [](const QString& base) {
        return utf16(beMark, orq::sys::decodeAnsi(iniWithBase(base)), TextEncoding::Utf16BE);
    };
    QTest::newRow("orqcon.ini: UTF-16 big-endian") << BadFile{
        [bigEndianIni](const Scene& scene) { writeBytes(scene.ini(), bigEndianIni("BASE2")); },
        openAndEnter("BASE1"),
        noError,
        none,
        kBases,
        {kIni},
        [bigEndianIni](const Scene& scene, Bench&) {
            QCOMPARE(readBytes(scene.ini()), bigEndianIni("BASE1"));
        }};

    // --- Known roots ----------------------------------------------------------------------------
    QTest::newRow("known roots: 10 000 lines")
        << BadFile{[](const Scene& scene) { writeBytes(scene.hosts(), hostsWithRoots(10000)); },
                   [](Bench& bench) {
                       // All 10 000 lines are loaded: with no argument the startup root is the
                       // first one, the last is still known, and remembering one more appends it,
                       // leaving exactly 10 001 lines.
                       bench.chooser.loadHosts();
                       QCOMPARE(bench.chooser.startupRoot({}), hostRoot(0));
                       QVERIFY(bench.chooser.isKnownRoot(hostRoot(9999)));
                       bench.chooser.rememberRoot(hostRoot(10000));
                       open(bench);
                   },
                   noError,
                   none,
                   kBases,
                   {kHosts},
                   [](const Scene& scene, Bench&) {
                       QVERIFY(readBytes(scene.hosts()) == hostsWithRoots(10001));
                   }};

    // --- The scan -------------------------------------------------------------------------------
    QTest::newRow("scan: link loops under ORQ_DADOS, and a link out of the root") << BadFile{
        [noCatalogue](const Scene& scene) {
            // A link to itself, two links to each other, links back to ORQ_DADOS and to the root,
            // one inside BASE1 pointing at BASE1, and one to a base outside the root. The scan
            // must end, list FORA through its link, and leave everything outside untouched.
            noCatalogue(scene);
            link(scene.bases() + "/LACO", scene.bases() + "/LACO");
            link(scene.bases() + "/VOLTA", scene.bases() + "/IDA");
            link(scene.bases() + "/IDA", scene.bases() + "/VOLTA");
            link(scene.bases(), scene.bases() + "/DENTRO");
            link(scene.root(), scene.bases() + "/ACIMA");
            link(scene.bases() + "/BASE1", scene.bases() + "/BASE1/DE NOVO");
            makeFolder(scene.outside() + "/FORA");
            writeBytes(scene.outside() + "/FORA/ORQ.FDB", "base de outra raiz");
            link(scene.outside() + "/FORA", scene.bases() + "/FORA");
        },
        openAndEnter("FORA"),
        noError,
        none,
        {"BASE1", "BASE2", "FORA"},
        {kCatalogue, kIni},
        [](const Scene& scene, Bench&) {
            // Only the base folder changes in CAMINHO; the root written before it stays the one
            // orqcon.ini already held.
            QCOMPARE(orq::sys::PrivateProfile::read(scene.ini(), "ORQ", "CAMINHO"),
                     std::optional(QStringLiteral("C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\FORA\\ORQ.FDB")));
        }};
    // Blanks, commas, quotes, an accent and leading or trailing blanks, all of which the catalogue
    // has to quote or keep.
    const QStringList oddNames{"Base Um", "Base, Dois", "Base \"Três\"", "'Quatro'",
                               accented,  " cinco ",    "seis,\"7\",8"};
    QStringList oddListed = kBases + oddNames;
    oddListed.sort();
    QTest::newRow("scan: names with blanks, commas, quotes and accents")
        << BadFile{[noCatalogue, oddNames](const Scene& scene) {
                       noCatalogue(scene);
                       for (const QString& name : oddNames)
                           makeBase(scene.root(), name, 1024, kWhen);
                   },
                   openAndEnter(QStringLiteral("Base \"Três\"")),
                   noError,
                   none,
                   oddListed,
                   {kCatalogue, kIni},
                   [oddListed](const Scene& scene, Bench&) {
                       // The catalogue written gives the same names back.
                       Bench again(scene.program(), scene.root());
                       again.chooser.open(scene.root());
                       QStringList names = again.names();
                       names.sort();
                       QCOMPARE(names, oddListed);
                       QVERIFY(again.notices.isEmpty());
                       QCOMPARE(orq::sys::PrivateProfile::read(scene.ini(), "ORQ", "CAMINHO"),
                                std::optional(QStringLiteral(
                                    "C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\Base \"Três\"\\ORQ.FDB")));
                   }};
    // Ω and the emoji lie outside Windows-1252, yet the base is listed and entered without an
    // error.
    const QString beyond = QStringLiteral("Base Ω 😀");
    QTest::newRow("scan: a name outside Windows-1252")
        << BadFile{[noCatalogue, beyond](const Scene& scene) {
                       noCatalogue(scene);
                       makeBase(scene.root(), beyond, 1024, kWhen);
                   },
                   openAndEnter(beyond),
                   noError,
                   none,
                   {"BASE1", "BASE2", beyond},
                   {kCatalogue, kIni},
                   noCheck};
    QTest::newRow("scan: a name with a line break")
        << BadFile{[noCatalogue](const Scene& scene) {
                       noCatalogue(scene);
                       // A name with a line break is left out of the list, and the notice shows
                       // that character as "?"; only the catalogue is written.
                       makeBase(scene.root(), "Base\nDois", 1024, kWhen);
                   },
                   open,
                   noError,
                   [](const Scene&) {
                       return QStringList{QStringLiteral(
                           "Pastas deixadas fora da lista porque o nome tem caracteres de "
                           "controle: \"Base?Dois\"")};
                   },
                   kBases,
                   {kCatalogue},
                   noCheck};
}

// Every row starts from the same scene: a file outside the root, bases of 1024 and 2048 bytes, a
// catalogue listing both and orqcon.ini pointing at BASE2.
void BadFilesTest::badFile() {
    QFETCH(BadFile, bad);
    Scene scene;
    makeFolder(scene.program());
    makeFolder(scene.outside());
    writeBytes(scene.outside() + "/leia-me.txt", "fora da raiz");
    makeBase(scene.root(), "BASE1", 1024, kWhen);
    makeBase(scene.root(), "BASE2", 2048, kWhen);
    writeBytes(scene.catalogue(), line("BASE1") + "\r\n" + line("BASE2", "2,00") + "\r\n");
    writeBytes(scene.ini(), iniWithBase("BASE2"));
    bad.setup(scene);
    // A QVERIFY that failed inside setup returned only from its lambda, so the row stops here.
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QString> before = folderSnapshot(scene.top.path());

    Bench bench(scene.program(), scene.root());
    QString error;
    // An orq::Error becomes the message the row expects; any other exception is not caught here.
    try {
        bad.step(bench);
    } catch (const orq::Error& e) {
        error = e.message();
    }
    // The same goes for a check that failed inside the step.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(error, bad.error(scene));
    QCOMPARE(bench.notices, bad.notices(scene));
    QStringList names = bench.names();
    names.sort();
    // The scan gives the file system's order, so both lists are sorted before they are compared.
    bad.names.sort();
    QCOMPARE(names, bad.names);
    bad.writes.sort();
    // The comparison is exact: every allowed entry must change, and nothing else may.
    QCOMPARE(changedBetween(before, folderSnapshot(scene.top.path())), bad.writes);
    bad.check(scene, bench);
}

QTEST_GUILESS_MAIN(BadFilesTest)
#include "test_reliability_bad_files.moc"
