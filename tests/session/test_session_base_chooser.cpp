// What the main window's handlers work on, without a window: opening a root, rescanning it,
// filtering, the known roots, and entering a base. The list is the real list component; the
// catalogue, root list and connection file are real files in temporary folders.
#include "TestSupport.h"

#include "catalogue/BaseScan.h"
#include "catalogue/CatalogueFilter.h"
#include "catalogue/CatalogueLine.h"
#include "launch/ProductIni.h"
#include "listview/uTORQListView.h"
#include "session/BaseChooser.h"
#include "session/CatalogueReadAhead.h"
#include "session/CatalogueView.h"
#include "system/Error.h"
#include "system/TextEncoding.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <sys/stat.h>
#include <thread>

using namespace orq;
using namespace orqtest;

namespace {

// Fixed UTC last-write time given to every base that Fixture::base makes. With TZ set to UTC in
// initTestCase, the date-time the scan formats from it equals the text that line() writes, so
// scanned lines and hand-written lines compare equal.
const QDateTime kWhen(QDate(2013, 3, 5), QTime(14, 7, 9), Qt::UTC);

// Builds one catalogue line: the name field as given, then the quoted date-time and the quoted
// size, separated by commas. Callers quote names that hold a comma or space themselves, as in
// line("\"Teste 2\"", "0,50"). The default size "1,00" is what a base of 1024 bytes shows in
// pt_BR; 512 bytes shows "0,50".
QString line(const QString& name, const QString& size = QStringLiteral("1,00")) {
    return name + QStringLiteral(",\"05/03/2013 14:07:09\",\"") + size + u'"';
}

// Encodes each text with sys::encodeAnsi and ends every line, the last one included, with CR LF,
// the same layout the chooser writes back. An empty list gives empty bytes.
QByteArray crlf(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& text : lines)
        bytes += sys::encodeAnsi(text) + "\r\n";
    return bytes;
}

// A failed chmod stops the whole run with qFatal, so no test goes on with permissions it did not
// set.
void chmodOrFail(const QString& path, mode_t mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        qFatal("cannot chmod %s", qPrintable(path));
}

// A list with the window's three columns and a chooser over it, the program folder and a root
// in temporary folders, and every notice recorded.
struct Fixture {
    // Members are built in declaration order, so the folders and ptBR exist before the list and
    // the chooser that are built from them.
    TempFolder program;
    TempFolder rootFolder;
    // One set of pt_BR regional settings, shared by the list and the chooser, which formats sizes
    // with a decimal comma.
    sys::RegionalSettings ptBR = sys::RegionalSettings::forLocale(QLocale(QStringLiteral("pt_BR")));
    TORQListView list{ptBR};
    // The chooser fills this list and keeps its known-roots and connection files in the program
    // folder.
    BaseChooser chooser{list, program.path(), ptBR};
    QStringList notices;
    // Counts updateEnded from the list, one per finished fill. Tests reset it and compare it to 1
    // to show a single fill, or to 0 to show no fill.
    int fills = 0;

    // Three columns, as in the window: the caption holds the name, and the two sub-items hold the
    // date-time and the size.
    Fixture() {
        list.addColumn(QStringLiteral("Nome"), 356);
        list.addColumn(QStringLiteral("Data/Hora"), 115);
        list.addColumn(QStringLiteral("Tamanho"), 86);
        QObject::connect(&chooser, &BaseChooser::notice,
                         [this](const QString& message) { notices << message; });
        QObject::connect(&list, &ListStore::updateEnded, [this] { ++fills; });
    }

    QString root() const { return rootFolder.path(); }
    QString cataloguePath() const { return rootFolder.file(QStringLiteral("ORQDados.csv")); }
    // Known-roots file, one root per line, read by loadHosts and appended to by rememberRoot.
    QString hostsPath() const { return program.file(QStringLiteral("ORQDados.Hosts.txt")); }
    // Connection file; its [ORQ] CAMINHO entry names the current base's folder.
    QString iniPath() const { return program.file(QStringLiteral("orqcon.ini")); }

    // Every base gets the same last-write time kWhen, so its date field matches what line()
    // writes.
    void base(const QString& name, qint64 size = 1024) { makeBase(root(), name, size, kWhen); }

    // Captions of all rows in list order, which for a catalogue that was read is the file's order.
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i)
            out << list.row(i).caption();
        return out;
    }
    // For scans, where the row order follows the folder listing and so is not fixed.
    QStringList sortedNames() const {
        QStringList out = names();
        out.sort();
        return out;
    }
    // "-" when nothing is selected, so results compare directly against a QString column.
    QString selected() const { return list.selectedRow() ? list.selectedRow()->caption() : "-"; }
};

} // namespace

// Qt Test runs each private slot in turn. A slot with a _data twin runs once per row added there,
// and QFETCH reads back that row's columns.
class BaseChooserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // TZ=UTC with tzset makes local-time formatting of kWhen agree with the UTC text in
        // line().
        qputenv("TZ", "UTC");
        tzset();
        // Static, so the empty folder lives for the whole run; WINEPREFIX then points at it
        // instead of at the machine's own prefix.
        static TempFolder emptyPrefix;
        qputenv("WINEPREFIX", QFile::encodeName(emptyPrefix.path()));
    }

    void openTrustsTheCatalogueFile();
    void openScansARootWithoutCatalogue();
    void refreshFillsTheListOnce_data();
    void refreshFillsTheListOnce();
    void unreadableCatalogueIsRebuiltByAScan_data();
    void unreadableCatalogueIsRebuiltByAScan();
    void scanOnAWorkerThread();
    void stoppedScanLeavesEverythingAsItWas();
    void catalogueThatCannotBeWrittenStillShowsTheBases();
    void folderThatIsNoRootGetsNothingWritten_data();
    void folderThatIsNoRootGetsNothingWritten();
    void rootThatIsNoFolderIsReportedAndTheRowsStay();
    void namesWithControlCharactersAreLeftOut();
    void filterShowsMatchingLinesInCatalogueOrder();
    void typingShowsWhatEachTextKeeps_data();
    void typingShowsWhatEachTextKeeps();
    void knownRoots();
    void rootThatCannotBeRememberedStaysKnown();
    void serverRoot_data();
    void serverRoot();
    void typedRootIsOpenedAndRemembered_data();
    void typedRootIsOpenedAndRemembered();
    void fetchLandsInTheFirstKnownRoot_data();
    void fetchLandsInTheFirstKnownRoot();
    void testRunKeepsTheListAndReportsFailedStarts();
    void currentBaseIsSelected_data();
    void currentBaseIsSelected();
    void enterChoosesAndRecordsTheBase_data();
    void enterChoosesAndRecordsTheBase();
    void emptyListEntersNothing();
    void moveSelection_data();
    void moveSelection();
    void fillStopsAtALineOfTooFewFields();
    void openTakesTheCatalogueReadAhead_data();
    void openTakesTheCatalogueReadAhead();
};

void BaseChooserTest::openTrustsTheCatalogueFile() {
    Fixture f;
    // NO_DISCO exists only on disk. Its absence from the rows shows that open read the catalogue
    // file and did not scan.
    f.base(QStringLiteral("NO_DISCO"));
    writeBytes(f.cataloguePath(), crlf({line("ALFA"), line("\"Teste 2\"", "0,50")}));
    QSignalSpy shown(&f.chooser, &BaseChooser::rowsShown);

    f.chooser.open(f.root());

    // The quoted name "Teste 2" is shown without its quotes.
    QCOMPARE(f.names(), QStringList({"ALFA", "Teste 2"}));
    QCOMPARE(f.list.row(1).subItems(), QStringList({"05/03/2013 14:07:09", "0,50"}));
    QCOMPARE(f.fills, 1);
    QCOMPARE(shown.size(), 1);
    // rowsShown carries the number of rows shown as its first argument, here 2.
    QCOMPARE(shown[0][0].toInt(), 2);
    QCOMPARE(f.notices, QStringList());
}

void BaseChooserTest::openScansARootWithoutCatalogue() {
    Fixture f;
    // With no catalogue file in the root, open has to scan the base folders.
    f.base(QStringLiteral("ALFA"));
    f.base(QStringLiteral("Loja, Centro"), 512);

    f.chooser.open(f.root());

    // Sorted, because the scan order follows the folder listing.
    QCOMPARE(f.sortedNames(), QStringList({"ALFA", "Loja, Centro"}));
    QCOMPARE(f.fills, 1);
    // The file holds the lines in the order they were scanned, and they are the shown rows.
    QCOMPARE(readBytes(f.cataloguePath()), crlf(f.chooser.catalogue().toStringList()));
    // A name with a comma is written quoted, and its 512 bytes become "0,50".
    QVERIFY(f.chooser.catalogue().toStringList().contains(line("\"Loja, Centro\"", "0,50")));
}

void BaseChooserTest::refreshFillsTheListOnce_data() {
    QTest::addColumn<QString>("filterText");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("focused");

    // An empty filter shows the whole catalogue, and the focus mark goes to BETA, the base named
    // in the connection file.
    QTest::newRow("whole catalogue, current base marked")
        << "" << QStringList{"ALFA", "BETA"} << "BETA";
    // With a filter the rows are a subset, and no focus mark is set even though BETA is current.
    QTest::newRow("filtered, nothing marked") << "alf" << QStringList{"ALFA"} << "-";
}

void BaseChooserTest::refreshFillsTheListOnce() {
    QFETCH(QString, filterText);
    QFETCH(QStringList, names);
    QFETCH(QString, focused);
    Fixture f;
    // CAMINHO names beta in lower case; the chooser still marks the row BETA.
    writeBytes(f.iniPath(), "[ORQ]\r\nCAMINHO=C:\\ORQ_7\\ORQ_DADOS\\beta\\ORQ.FDB\r\n");
    writeBytes(f.cataloguePath(), crlf({line("ALFA")}));
    // The current base's folder name is read from the connection file before open, so the fill can
    // mark it.
    f.chooser.ReadIniFolderName();
    // This open reads the one-line catalogue. The bases are made on disk only afterwards, so BETA
    // can appear only through the rescan that refresh does.
    f.chooser.open(f.root());
    f.base(QStringLiteral("ALFA"));
    f.base(QStringLiteral("BETA"));
    // Only the fill done by refresh is counted.
    f.fills = 0;

    f.chooser.refresh(f.root(), filterText);

    QCOMPARE(f.sortedNames(), names);
    QCOMPARE(f.fills, 1);
    const ListRow* mark = f.list.focusedRow();
    QCOMPARE(mark ? mark->caption() : QStringLiteral("-"), focused);
    // Only the focus mark: the selection is not touched.
    QCOMPARE(f.selected(), QStringLiteral("-"));
    // The rescan replaced the one-line catalogue with both bases found on disk.
    QCOMPARE(f.chooser.catalogue().size(), 2);
}

// The window runs scans on a worker thread: what the scan finds and writes is the same, and the
// waiting side sees every folder counted.
void BaseChooserTest::scanOnAWorkerThread() {
    Fixture f;
    for (const char* name : {"ALFA", "BETA", "GAMA"})
        f.base(QString::fromLatin1(name));
    // A folder under ORQ_DADOS that makeBase did not fill. The scan counts it, but it is not
    // listed.
    makeFolder(f.rootFolder.file(QStringLiteral("ORQ_DADOS/SEM_BANCO")));
    int counted = -1;
    QString scannedRoot;
    // The runner decides how the scan runs: it gets the root, the shared progress and the scan
    // itself, and must return the scan's result.
    f.chooser.setScanRunner(
        [&](const QString& root, ScanProgress& progress, const std::function<BaseScan()>& scan) {
            scannedRoot = root;
            BaseScan result;
            // result is captured by reference; join returns only after the thread has assigned it,
            // and only then is progress.folders read as a final value.
            std::thread worker([&] { result = scan(); });
            worker.join();
            counted = progress.folders;
            return result;
        });

    f.chooser.refresh(f.root(), QString());

    QCOMPARE(f.sortedNames(), QStringList({"ALFA", "BETA", "GAMA"}));
    QCOMPARE(scannedRoot, f.root());
    // The four folders and "..", which the scan looks into like any other.
    QCOMPARE(counted, 5);
    // One line per listed base, each ending in "\n".
    QCOMPARE(readBytes(f.cataloguePath()).count('\n'), 3);
}

// "Cancelar" during a scan: the catalogue, its file and the list stay as they were, and nothing
// is reported (the scan ends as a silent abort).
void BaseChooserTest::stoppedScanLeavesEverythingAsItWas() {
    Fixture f;
    writeBytes(f.cataloguePath(), crlf({line("ALFA")}));
    f.chooser.open(f.root());
    // BETA is added after the open, so a scan that finished would change the rows and the file.
    f.base(QStringLiteral("BETA"));
    const QByteArray file = readBytes(f.cataloguePath());
    f.chooser.setScanRunner(
        [](const QString&, ScanProgress& progress, const std::function<BaseScan()>& scan) {
            // stop is set before the scan starts, so the scan ends at once and refresh throws
            // Abort instead of returning.
            progress.stop = true;
            return scan();
        });
    f.fills = 0;

    bool aborted = false;
    try {
        f.chooser.refresh(f.root(), QString());
    } catch (const Abort&) {
        aborted = true;
    }

    QVERIFY(aborted);
    QCOMPARE(f.names(), QStringList{"ALFA"});
    QCOMPARE(f.chooser.catalogue().size(), 1);
    QCOMPARE(readBytes(f.cataloguePath()), file);
    // No fill began, so the earlier rows stay exactly as shown.
    QCOMPARE(f.fills, 0);
    QCOMPARE(f.notices, QStringList());
}

void BaseChooserTest::unreadableCatalogueIsRebuiltByAScan_data() {
    QTest::addColumn<QByteArray>("catalogue");
    // badLine is the 1-based line number that the notice reports.
    QTest::addColumn<int>("badLine");

    const QByteArray alfa = sys::encodeAnsi(line("ALFA")) + "\r\n";
    // An empty second line between two good ones.
    QTest::newRow("blank line") << alfa + "\r\n" + alfa << 2;
    QTest::newRow("one field") << alfa + "BETA\r\n" << 2;
    QTest::newRow("two fields") << "BETA,\"05/03/2013\"\r\n" + alfa << 1;
    // The file ends inside a quoted size, with no closing quote and no CR LF.
    QTest::newRow("quote cut by a crash")
        << alfa + "\"Teste 2\",\"05/03/2013 14:07:09\",\"1,0" << 2;
    QTest::newRow("marked UTF-8 file") << utf8Mark + "GAMA\r\n" << 1;
}

void BaseChooserTest::unreadableCatalogueIsRebuiltByAScan() {
    QFETCH(QByteArray, catalogue);
    QFETCH(int, badLine);
    Fixture f;
    f.base(QStringLiteral("ALFA"));
    f.base(QStringLiteral("BETA"));
    f.base(QStringLiteral("Teste 2"));
    // Written after the bases exist, so the rebuilding scan finds all three.
    writeBytes(f.cataloguePath(), catalogue);

    f.chooser.open(f.root());

    QCOMPARE(f.sortedNames(), QStringList({"ALFA", "BETA", "Teste 2"}));
    // The notice names the file as the root, a backslash and ORQDados.csv, followed by the bad
    // line's number.
    QCOMPARE(f.notices, QStringList{QStringLiteral("O catálogo \"%1\" não pôde ser lido (linha %2) "
                                                   "e foi refeito a partir das pastas das bases")
                                        .arg(f.root() + QStringLiteral("\\ORQDados.csv"))
                                        .arg(badLine)});
    // The rebuilt file keeps the encoding and mark of the broken one.
    const QByteArray mark = catalogue.startsWith(utf8Mark) ? utf8Mark : QByteArray();
    QByteArray expected = mark;
    // All names here are ASCII, so toUtf8 gives the same bytes as the ANSI encoding; only the mark
    // differs between rows.
    for (QStringView text : f.chooser.catalogue())
        expected += text.toUtf8() + "\r\n";
    QCOMPARE(readBytes(f.cataloguePath()), expected);
    QCOMPARE(f.fills, 1);
}

void BaseChooserTest::catalogueThatCannotBeWrittenStillShowsTheBases() {
    Fixture f;
    f.base(QStringLiteral("ALFA"));
    f.base(QStringLiteral("BETA"));
    // The root becomes read-only, so the catalogue file cannot be created in it.
    chmodOrFail(f.root(), 0555);
    {
        // Mode bits do not bind a superuser, so the open runs inside an Unprivileged scope, and
        // ok() must hold first.
        Unprivileged user;
        QVERIFY(user.ok());
        f.chooser.open(f.root());
    }

    QCOMPARE(f.sortedNames(), QStringList({"ALFA", "BETA"}));
    // The failure to write is reported as a notice, while the scanned bases are still shown.
    QCOMPARE(f.notices, QStringList{QStringLiteral("Cannot create file \"") + f.root() +
                                    QStringLiteral("\\ORQDados.csv\". ") + errorText(EACCES)});
    QVERIFY(!QFile::exists(f.cataloguePath()));
}

void BaseChooserTest::folderThatIsNoRootGetsNothingWritten_data() {
    QTest::addColumn<QString>("layout");
    // A root with no ORQ_DADOS entry at all.
    QTest::newRow("no ORQ_DADOS") << "";
    QTest::newRow("ORQ_DADOS is a file") << "file";
    QTest::newRow("ORQ_DADOS cannot be read") << "unreadable";
}

void BaseChooserTest::folderThatIsNoRootGetsNothingWritten() {
    QFETCH(QString, layout);
    Fixture f;
    if (layout == "file") {
        // ORQ_DADOS exists, but as a plain file.
        writeBytes(f.rootFolder.file("ORQ_DADOS"), "x");
    } else if (layout == "unreadable") {
        f.base(QStringLiteral("ALFA"));
        // A good cache must not be replaced by an empty one because the folder hides its bases.
        writeBytes(f.cataloguePath(), crlf({line("ALFA")}));
        // Mode 0 keeps ORQ_DADOS from being listed, although a base and a matching catalogue
        // exist.
        chmodOrFail(f.rootFolder.file("ORQ_DADOS"), 0);
    }
    // The catalogue's state before the refresh, so the test can show that refresh neither created
    // nor changed it.
    const bool hadCatalogue = QFile::exists(f.cataloguePath());
    const QByteArray before = hadCatalogue ? readBytes(f.cataloguePath()) : QByteArray();
    {
        Unprivileged user;
        QVERIFY(user.ok());
        f.chooser.refresh(f.root(), QString());
    }

    // In all three layouts: no rows, no notice, and the file untouched.
    QCOMPARE(f.names(), QStringList());
    QCOMPARE(f.notices, QStringList());
    QCOMPARE(QFile::exists(f.cataloguePath()), hadCatalogue);
    if (hadCatalogue)
        QCOMPARE(readBytes(f.cataloguePath()), before);
}

void BaseChooserTest::rootThatIsNoFolderIsReportedAndTheRowsStay() {
    Fixture f;
    writeBytes(f.cataloguePath(), crlf({line("ALFA")}));
    f.chooser.open(f.root());
    // A path inside the root that is never created.
    const QString missing = f.rootFolder.file(QStringLiteral("nada"));

    try {
        // refresh throws an Error naming the catalogue path under the missing folder, with ENOENT.
        f.chooser.refresh(missing, QString());
        QFAIL("a root that does not exist must be reported");
    } catch (const Error& error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot create file \"") + missing +
                                      QStringLiteral("\\ORQDados.csv\". ") + errorText(ENOENT));
    }
    // The rows from the earlier open survive the failed refresh.
    QCOMPARE(f.names(), QStringList{"ALFA"});
    QVERIFY(!QFile::exists(missing));
}

void BaseChooserTest::namesWithControlCharactersAreLeftOut() {
    Fixture f;
    f.base(QStringLiteral("ALFA"));
    // Folder names holding a newline and a tab, which would break a line-per-base file.
    f.base(QStringLiteral("duas\nlinhas"));
    f.base(QStringLiteral("tab\tulada"));

    f.chooser.open(f.root());

    QCOMPARE(f.names(), QStringList{"ALFA"});
    QCOMPARE(f.notices.size(), 1);
    QVERIFY2(f.notices[0].startsWith(QStringLiteral("Pastas deixadas fora da lista porque o nome "
                                                    "tem caracteres de controle: ")),
             qPrintable(f.notices[0]));
    // In the notice each control character appears as "?", and each name is quoted.
    QVERIFY(f.notices[0].contains(QStringLiteral("\"duas?linhas\"")));
    QVERIFY(f.notices[0].contains(QStringLiteral("\"tab?ulada\"")));
    // What was written reads back as the same bases on the next start.
    BaseChooser again(f.list, f.program.path(), f.ptBR);
    again.open(f.root());
    QCOMPARE(f.names(), QStringList{"ALFA"});
}

void BaseChooserTest::filterShowsMatchingLinesInCatalogueOrder() {
    Fixture f;
    writeBytes(f.cataloguePath(),
               crlf({line("SP_CAPITAL"), line("\"Mun sp\""), line("RJ"), line("\"SÃO\"")}));
    f.chooser.open(f.root());

    // "sp" keeps SP_CAPITAL too, so the match ignores ASCII letter case, and the rows keep the
    // file's order.
    f.chooser.filter(QStringLiteral("sp"));
    QCOMPARE(f.names(), QStringList({"SP_CAPITAL", "Mun sp"}));
    // filteredCatalogue holds the whole kept lines, not just the names.
    QCOMPARE(f.chooser.filteredCatalogue(), QStringList({line("SP_CAPITAL"), line("\"Mun sp\"")}));
    // Lower-case "são" keeps nothing, not even the "SÃO" line: the case-blind match seen with "sp"
    // does not reach Ã here.
    f.chooser.filter(QStringLiteral("são"));
    QCOMPARE(f.names(), QStringList());
    // An empty filter brings back every line.
    f.chooser.filter(QString());
    QCOMPARE(f.names(), QStringList({"SP_CAPITAL", "Mun sp", "RJ", "SÃO"}));
}

void BaseChooserTest::typingShowsWhatEachTextKeeps_data() {
    // Texts typed in turn into the filter box; "!" rescans the root, which gains a base.
    QTest::addColumn<QStringList>("typed");
    // The text narrows letter by letter, then widens again with BackSpace down to empty.
    QTest::newRow("letters, then BackSpace") << QStringList{"a", "al", "alf", "al", "a", "", "al"};
    QTest::newRow("a letter that keeps nothing, then BackSpace")
        << QStringList{"l", "lx", "l", "lo"};
    // The same letters typed in different cases.
    QTest::newRow("letter case changed on the way") << QStringList{"s", "S", "Sp", "sp", "sP"};
    QTest::newRow("accents") << QStringList{"ã", "ão", "Ão", "ã"};
    QTest::newRow("another text at once") << QStringList{"alfa", "beta", "alfa", "alfab"};
    // The texts run past the name into the comma, quote and date that follow it in a line.
    QTest::newRow("longer than the steps kept")
        << QStringList{"a", "a,", "a,\"", "a,\"0", "a,\"05", "a,\"05/", "a,\"0", "a"};
    // Rescans between letters, so what earlier steps kept is out of date.
    QTest::newRow("the catalogue changes between letters")
        << QStringList{"a", "al", "!", "alf", "al", "!", "a"};
}

void BaseChooserTest::typingShowsWhatEachTextKeeps() {
    QFETCH(QStringList, typed);
    Fixture f;
    // Names mixing letter case, a comma, accents and a shared "alfa" run, so many texts keep
    // different subsets.
    for (const char* name : {"ALFA", "alfabeto", "Beta alfa", "Loja, Centro", "SÃO PAULO",
                             "são joão", "SP_ALFAIATE", "Lx"})
        f.base(QString::fromUtf8(name));
    f.chooser.open(f.root());
    int added = 0;
    for (const QString& text : typed) {
        // "!" adds a base ALFREDO_n and refreshes with no filter; the letters typed next filter
        // the grown catalogue.
        if (text == u'!') {
            f.base(QStringLiteral("ALFREDO_%1").arg(++added));
            f.chooser.refresh(f.root(), QString());
            continue;
        }
        f.chooser.filter(text);
        // What a search of every line gives, in catalogue order.
        QStringList expected;
        // The expected rows come from a fresh search of the whole catalogue, with each kept line's
        // first field decoded. The narrowing step by step must agree with it after every key.
        for (const QString& kept : filterCatalogueLines(f.chooser.catalogue(), text))
            expected << decodeCatalogueLine(kept).at(0);
        QVERIFY2(f.names() == expected, qPrintable(u'"' + text + u'"'));
    }
}

void BaseChooserTest::knownRoots() {
    Fixture f;
    // With no known-roots file, startupRoot falls back to a fixed default root.
    QCOMPARE(f.chooser.startupRoot({}), QStringLiteral("c:\\Varnelo\\ORQ_7"));
    // The last line has no CR LF and is still read as a root.
    writeBytes(f.hostsPath(), "c:\\Dados\\ORQ_7\r\n\\\\srv01\\c$\\ORQ_7");
    f.chooser.loadHosts();

    QCOMPARE(f.chooser.knownRoots(), QStringList({"c:\\Dados\\ORQ_7", "\\\\srv01\\c$\\ORQ_7"}));
    QCOMPARE(f.chooser.startupRoot({}), QStringLiteral("c:\\Dados\\ORQ_7"));
    // A start-up argument takes precedence over the known roots; only the first argument is used.
    QCOMPARE(f.chooser.startupRoot({"/outra", "x"}), QStringLiteral("/outra"));
    // Known roots compare without regard to letter case.
    QVERIFY(f.chooser.isKnownRoot(QStringLiteral("C:\\DADOS\\orq_7")));
    // No trailing-backslash normalisation: the path with a backslash added is a different root.
    QVERIFY(!f.chooser.isKnownRoot(QStringLiteral("c:\\Dados\\ORQ_7\\")));

    f.chooser.rememberRoot(QStringLiteral("/srv/orq"));
    // rememberRoot first ends the unterminated last line with CR LF, then appends the new root,
    // also ending it with CR LF.
    QCOMPARE(readBytes(f.hostsPath()), QByteArray("c:\\Dados\\ORQ_7\r\n\\\\srv01\\c$\\ORQ_7\r\n"
                                                  "/srv/orq\r\n"));
}

void BaseChooserTest::rootThatCannotBeRememberedStaysKnown() {
    Fixture f;
    // A read-only program folder, so the known-roots file cannot be created.
    chmodOrFail(f.program.path(), 0555);
    {
        Unprivileged user;
        QVERIFY(user.ok());
        QVERIFY_THROWS_EXCEPTION(Error, f.chooser.rememberRoot(QStringLiteral("/srv/orq")));
    }
    // The failed write still leaves the root known in memory for this session.
    QVERIFY(f.chooser.isKnownRoot(QStringLiteral("/srv/orq")));
    QVERIFY(!QFile::exists(f.hostsPath()));
}

void BaseChooserTest::serverRoot_data() {
    QTest::addColumn<bool>("doubled");
    QTest::addColumn<bool>("catalogue");
    QTest::addColumn<bool>("server");
    // Only a root written with a doubled backslash that also has a catalogue counts as a server
    // root.
    QTest::newRow("doubled backslash and a catalogue") << true << true << true;
    QTest::newRow("doubled backslash, no catalogue") << true << false << false;
    QTest::newRow("plain path with a catalogue") << false << true << false;
}

void BaseChooserTest::serverRoot() {
    QFETCH(bool, doubled);
    QFETCH(bool, catalogue);
    QFETCH(bool, server);
    Fixture f;
    if (catalogue)
        writeBytes(f.cataloguePath(), {});
    QString root = f.root();
    if (doubled) {
        // Cuts at the last '/' of the temporary path and puts two backslash characters before the
        // last component; for example "/tmp/abc" becomes "/tmp" followed by two backslashes and
        // "abc".
        const qsizetype cut = root.lastIndexOf(u'/');
        root = root.left(cut) + QStringLiteral("\\\\") + root.mid(cut + 1);
    }
    QCOMPARE(f.chooser.isServerRoot(root), server);
    // A server root is fetched from, never rescanned.
    QCOMPARE(f.chooser.commandsFor(root), (BaseChooser::RootCommands{!server, server}));
}

// Leaving the root box opens a root typed there unless it is known, and remembers it only when
// it listed bases: a typing slip must not join the known roots.
void BaseChooserTest::typedRootIsOpenedAndRemembered_data() {
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("bases");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("remembered");
    // A new root that lists bases is opened and remembered.
    QTest::newRow("new root with bases") << false << 2 << true << true;
    // A new root with no bases is opened but not remembered.
    QTest::newRow("new root without bases") << false << 0 << true << false;
    // A known root is neither reopened nor written again.
    QTest::newRow("known root") << true << 2 << false << false;
}

void BaseChooserTest::typedRootIsOpenedAndRemembered() {
    QFETCH(bool, known);
    QFETCH(int, bases);
    QFETCH(bool, opened);
    QFETCH(bool, remembered);
    Fixture f;
    // ORQ_DADOS is made even with zero bases, so the folder is a root whose scan simply lists
    // nothing.
    QDir().mkpath(f.root() + QStringLiteral("/ORQ_DADOS"));
    for (int i = 0; i < bases; ++i)
        f.base(QStringLiteral("BASE%1").arg(i + 1));
    if (known) {
        writeBytes(f.hostsPath(), crlf({f.root()}));
        f.chooser.loadHosts();
    }
    // "-" stands for "no known-roots file".
    const QByteArray hostsBefore = QFile::exists(f.hostsPath()) ? readBytes(f.hostsPath()) : "-";

    QCOMPARE(f.chooser.mustOpenTypedRoot(f.root()), opened);
    if (opened) {
        f.chooser.open(f.root());
        // rememberIfListed returns true only when the open listed bases, and only then is the root
        // written.
        QCOMPARE(f.chooser.rememberIfListed(f.root()), remembered);
    }

    QCOMPARE(f.chooser.isKnownRoot(f.root()), known || remembered);
    const QByteArray hostsAfter = QFile::exists(f.hostsPath()) ? readBytes(f.hostsPath()) : "-";
    // The root is remembered into a file that did not exist, so the file holds just this root.
    QCOMPARE(hostsAfter, remembered ? crlf({f.root()}) : hostsBefore);
}

void BaseChooserTest::fetchLandsInTheFirstKnownRoot_data() {
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QString>("landing");
    QTest::newRow("known roots") << QStringList{"c:\\Dados\\ORQ_7", "/srv/orq"}
                                 << "c:\\Dados\\ORQ_7";
    // "<program>" is replaced by the program folder's path in the comparison below.
    QTest::newRow("no known root") << QStringList{} << "<program>";
}

void BaseChooserTest::fetchLandsInTheFirstKnownRoot() {
    QFETCH(QStringList, known);
    QFETCH(QString, landing);
    Fixture f;
    if (!known.isEmpty()) {
        writeBytes(f.hostsPath(), crlf(known));
        f.chooser.loadHosts();
    }
    // The first known root when there is one, otherwise the program folder.
    QCOMPARE(f.chooser.rootAfterFetch(),
             landing == QLatin1String("<program>") ? f.program.path() : landing);
}

// The run walks the list from the selected row; while it goes on the session is busy, so no
// root typed meanwhile is opened. A product that cannot start is reported for each base and the
// run goes on; a stop ends it after the base being tested. No product is in the program folder.
void BaseChooserTest::testRunKeepsTheListAndReportsFailedStarts() {
    Fixture f;
    for (const char* name : {"A", "B", "C", "D"})
        f.base(QString::fromLatin1(name));
    f.chooser.open(f.root());
    // The run starts at row 1, so of the four bases only the last three are tested, giving a total
    // of 3.
    f.list.setSelectedRow(&f.list.row(1));
    // For the test's scope, PATH is only the program folder and DISPLAY is empty, so every product
    // start fails.
    ScopedEnvironment path("PATH", f.program.path().toLocal8Bit());
    ScopedEnvironment noDisplay("DISPLAY", QByteArray());

    QStringList progress;
    QStringList failures;
    QList<bool> busyMeanwhile;
    // Three callbacks: the first takes an int and is ignored here; the second gets the base number
    // and the total; the third gets each failure text.
    const int entered = f.chooser.testEveryBase(
        f.root(), {[](int) {},
                   [&](int number, int total) {
                       // Recorded while the run is under way: the chooser is busy, and a root
                       // typed meanwhile would not be opened.
                       busyMeanwhile << (f.chooser.busy() &&
                                         !f.chooser.mustOpenTypedRoot(QStringLiteral("/x")));
                       progress << QStringLiteral("%1/%2").arg(number).arg(total);
                       // The stop is asked for during base 2, and the run ends after that base.
                       if (number == 2)
                           f.chooser.stopTestRun();
                   },
                   [&](const QString& failure) { failures << failure; }});

    // Two bases entered: row 1 and row 2.
    QCOMPARE(entered, 2);
    QCOMPARE(progress, QStringList({"1/3", "2/3"}));
    // Row 2 is the last base tested, and it is left selected.
    const QString last = f.names().at(2);
    QCOMPARE(f.selected(), last);
    QCOMPARE(failures.size(), 2);
    QCOMPARE(busyMeanwhile, QList<bool>({true, true}));
    QVERIFY(!f.chooser.busy());
    QVERIFY(!f.chooser.testRunning());
    // Each base was recorded for the product before its start failed.
    QCOMPARE(ProductIni(f.iniPath()).currentBaseName(), last);
}

void BaseChooserTest::currentBaseIsSelected_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    // A lower-case folder name in CAMINHO selects the upper-case row.
    QTest::newRow("named base, other letter case") << "C:\\X\\ORQ_DADOS\\beta\\ORQ.FDB"
                                                   << "BETA";
    // Letter case is also ignored for accented letters in the base name.
    QTest::newRow("accented name, other letter case")
        << QStringLiteral("C:\\X\\ORQ_DADOS\\construção_sp\\ORQ.FDB")
        << QStringLiteral("CONSTRUÇÃO_SP");
    // BETAS comes first and begins with "Beta", yet BETA is chosen, so the match is on the whole
    // name.
    QTest::newRow("name that begins a longer one") << "C:\\X\\ORQ_DADOS\\Beta\\ORQ.FDB"
                                                   << "BETA";
    // An unlisted current base leaves nothing selected.
    QTest::newRow("base not listed") << "C:\\X\\ORQ_DADOS\\OUTRA\\ORQ.FDB"
                                     << "-";
    QTest::newRow("no connection file") << ""
                                        << "-";
}

void BaseChooserTest::currentBaseIsSelected() {
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    Fixture f;
    if (!stored.isEmpty())
        writeBytes(f.iniPath(), "[ORQ]\r\nCAMINHO=" + sys::encodeAnsi(stored) + "\r\n");
    writeBytes(f.cataloguePath(), crlf({line("ALFA"), line("BETAS"), line("BETA"),
                                        line(QStringLiteral("CONSTRUÇÃO_SP"))}));
    f.chooser.ReadIniFolderName();
    f.chooser.open(f.root());
    // Row 0 is selected first, so the "-" rows show that selectCurrentBase clears an existing
    // selection.
    f.list.setSelectedRow(&f.list.row(0));

    f.chooser.selectCurrentBase();

    QCOMPARE(f.selected(), selected);
}

void BaseChooserTest::enterChoosesAndRecordsTheBase_data() {
    QTest::addColumn<int>("selectedRow"); // -1: nothing selected
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QByteArray>("ini");

    const QString beta = QStringLiteral("C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\Beta\\ORQ.FDB");
    // The selected row wins over the stored base. CAMINHO keeps its stored prefix with GAMA in
    // place of the old base, and a local root gives NOME=localhost.
    QTest::newRow("selected row") << 2 << beta << "c:\\Varnelo\\ORQ_7"
                                  << "GAMA"
                                  << QByteArray(
                                         "[ORQ]\r\nCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\"
                                         "GAMA\\ORQ.FDB\r\n[SERVIDOR]\r\nNOME=localhost\r\n");
    // With nothing selected, the stored base is entered, written as the listed BETA. A root
    // beginning with two backslashes gives NOME its host part.
    QTest::newRow("current base when nothing is selected")
        << -1 << beta << "\\\\srv01\\c$\\ORQ_7"
        << "BETA"
        << QByteArray("[ORQ]\r\nCAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BETA\\ORQ.FDB\r\n"
                      "[SERVIDOR]\r\nNOME=srv01\r\n");
    // With no connection file and nothing to match, the first row is entered. CAMINHO gets only
    // the base part, and [SERVIDOR] comes first in the new file.
    QTest::newRow("first row when the current base is not listed")
        << -1 << ""
        << "c:\\x"
        << "ALFA"
        << QByteArray("[SERVIDOR]\r\nNOME=localhost\r\n[ORQ]\r\nCAMINHO=\\ALFA\\ORQ.FDB\r\n");
}

void BaseChooserTest::enterChoosesAndRecordsTheBase() {
    QFETCH(int, selectedRow);
    QFETCH(QString, stored);
    QFETCH(QString, root);
    QFETCH(QString, entered);
    QFETCH(QByteArray, ini);
    Fixture f;
    if (!stored.isEmpty())
        writeBytes(f.iniPath(), "[ORQ]\r\nCAMINHO=" + stored.toLatin1() + "\r\n");
    writeBytes(f.cataloguePath(), crlf({line("ALFA"), line("BETA"), line("GAMA")}));
    f.chooser.ReadIniFolderName();
    f.chooser.open(f.root());
    if (selectedRow >= 0)
        f.list.setSelectedRow(&f.list.row(selectedRow));

    // EnterSelectedBase returns the entered name, selects its row and writes the connection file.
    QCOMPARE(f.chooser.EnterSelectedBase(root), entered);

    QCOMPARE(f.selected(), entered);
    QCOMPARE(readBytes(f.iniPath()), ini);
}

void BaseChooserTest::emptyListEntersNothing() {
    Fixture f;
    // An empty catalogue file, so open lists nothing and does not scan.
    writeBytes(f.cataloguePath(), {});
    f.chooser.open(f.root());
    try {
        f.chooser.EnterSelectedBase(QStringLiteral("c:\\x"));
        QFAIL("an empty list has no base to enter");
    } catch (const Error& error) {
        // An empty list throws this error, and no connection file is written.
        QCOMPARE(error.message(), QStringLiteral("Selecione um Item"));
    }
    QVERIFY(!QFile::exists(f.iniPath()));
}

void BaseChooserTest::moveSelection_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selectedRow"); // -1: nothing selected
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected"); // -1: nothing selected
    QTest::addColumn<bool>("scrolls");

    QTest::newRow("empty list") << 0 << -1 << false << -1 << false;
    // With nothing selected, down goes to row 1 and scrolls.
    QTest::newRow("nothing selected, down") << 3 << -1 << false << 1 << true;
    // With nothing selected, up goes to row 0 and does not scroll.
    QTest::newRow("nothing selected, up") << 3 << -1 << true << 0 << false;
    QTest::newRow("down") << 3 << 1 << false << 2 << true;
    QTest::newRow("up") << 3 << 1 << true << 0 << true;
    // At either end the selection stays where it is and no scroll is requested.
    QTest::newRow("down on the last row") << 3 << 2 << false << 2 << false;
    QTest::newRow("up on the first row") << 3 << 0 << true << 0 << false;
}

void BaseChooserTest::moveSelection() {
    QFETCH(int, rows);
    QFETCH(int, selectedRow);
    QFETCH(bool, up);
    QFETCH(int, expected);
    QFETCH(bool, scrolls);
    Fixture f;
    QStringList lines;
    for (int i = 0; i < rows; ++i)
        lines << line(QStringLiteral("BASE%1").arg(i));
    writeBytes(f.cataloguePath(), crlf(lines));
    f.chooser.open(f.root());
    if (selectedRow >= 0)
        f.list.setSelectedRow(&f.list.row(selectedRow));
    // Counts the list's requests to scroll a row into view; the move makes at most one.
    QSignalSpy scrolled(&f.list, &ListStore::makeVisibleRequested);

    f.chooser.moveSelection(up);

    const ListRow* row = f.list.selectedRow();
    QCOMPARE(row ? row->index() : -1, expected);
    QCOMPARE(scrolled.size(), scrolls ? 1 : 0);
}

// The window never hands such lines to the fill any more, but the fill keeps its own rule.
void BaseChooserTest::fillStopsAtALineOfTooFewFields() {
    Fixture f;
    QStringList record;
    try {
        // The second line has a single field, so the fill throws at index 1.
        showCatalogueLines(f.list, {line("ALFA"), QStringLiteral("BETA"), line("GAMA")}, 3, record);
        QFAIL("a line of one field cannot fill a row");
    } catch (const Error& error) {
        QCOMPARE(error.message(), QStringLiteral("List index out of bounds (1)"));
    }
    // The bad line still got its caption row, but no sub-items, and GAMA after it was never added.
    QCOMPARE(f.names(), QStringList({"ALFA", "BETA"}));
    QCOMPARE(f.list.row(1).subItems(), QStringList());
    // The update was closed even though the fill threw.
    QVERIFY(!f.list.isUpdating());
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(BaseChooserTest)
#include "test_session_base_chooser.moc"

void BaseChooserTest::openTakesTheCatalogueReadAhead_data() {
    // What happens to the files between the read ahead and the window's open, and what the
    // window must then show. The catalogue read ahead holds ALFA and BETA.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("taken");   // the rows shown are the ones decoded ahead
    QTest::addColumn<bool>("rebuilt"); // the open reported the file and scanned the folders

    const QStringList alfaBeta{"ALFA", "BETA"};
    // The rows are exactly the ones decoded ahead.
    QTest::newRow("unchanged") << "unchanged" << alfaBeta << true << false;
    // The open does not wait for an unfinished read and reads the file itself.
    QTest::newRow("opened while the read runs") << "no wait" << alfaBeta << false << false;
    // With no argument, the read ahead takes its root from the known-roots file.
    QTest::newRow("the root read from the known roots")
        << "known root" << alfaBeta << true << false;
    // Another instance's scan may rewrite it within the same second and at the same size.
    QTest::newRow("rewritten, same size and last-write second")
        << "same size and time" << QStringList{"ZETA", "BOTA"} << false << false;
    QTest::newRow("rewritten") << "rewritten" << QStringList{"GAMA"} << false << false;
    // Only the NO_DISCO folder on disk can be found, and only by a scan.
    QTest::newRow("removed: the root is scanned")
        << "removed" << QStringList{"NO_DISCO"} << false << false;
    QTest::newRow("another root opened")
        << "another root" << QStringList{"OUTRA"} << false << false;
    QTest::newRow("another root opened while the start-up one hangs")
        << "hanging" << QStringList{"OUTRA"} << false << false;
    // The second open must not reuse the read ahead; it shows the rewritten file.
    QTest::newRow("opened twice: the second open reads the file")
        << "second open" << QStringList{"GAMA"} << false << false;
    QTest::newRow("created after the read ahead found none")
        << "created" << QStringList{"GAMA"} << false << false;
    QTest::newRow("a broken line is reported as by a plain open")
        << "broken" << QStringList{"NO_DISCO"} << false << true;
    QTest::newRow("a NUL that cut the file is reported as by a plain open")
        << "cut" << QStringList{"NO_DISCO"} << false << true;
    QTest::newRow("a UTF-8 catalogue is written back in UTF-8")
        << "utf-8" << QStringList{"ALFA"} << true << false;
}

void BaseChooserTest::openTakesTheCatalogueReadAhead() {
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    QFETCH(bool, taken);
    QFETCH(bool, rebuilt);
    Fixture f;
    TempFolder other;
    // A base present only on disk; it shows up only when the root is scanned.
    f.base(QStringLiteral("NO_DISCO"));
    // The other root's catalogue, whose single line OUTRA marks an open of that root.
    writeBytes(other.file(QStringLiteral("ORQDados.csv")), crlf({line("OUTRA")}));
    const QByteArray alfaBeta = crlf({line("ALFA"), line("BETA")});
    const QByteArray gama = crlf({line("GAMA", "9,99")});
    // An older last-write time, so any rewrite in the test can be set to the very same time.
    const QDateTime before = kWhen.addDays(-1);
    if (change == "hanging") {
        // Opening a pipe for reading waits for a writer: a share that stopped answering.
        QVERIFY(::mkfifo(QFile::encodeName(f.cataloguePath()).constData(), 0600) == 0);
    } else if (change == "broken") {
        writeBytes(f.cataloguePath(), crlf({line("ALFA"), QStringLiteral("BETA")}));
    } else if (change == "cut") {
        // Eight NUL bytes after two good lines.
        writeBytes(f.cataloguePath(), alfaBeta + QByteArray(8, '\0'));
    } else if (change == "utf-8") {
        writeBytes(f.cataloguePath(), utf8Mark + crlf({line("ALFA")}));
    } else if (change != "created") {
        writeBytes(f.cataloguePath(), alfaBeta);
        setLastWrite(f.cataloguePath(), before);
    }
    QStringList arguments{f.root()};
    if (change == "known root") {
        writeBytes(f.hostsPath(), crlf({f.root()}));
        // No argument, so the read ahead must use the root from the known-roots file.
        arguments.clear();
    }

    // Rows decoded between these two marks were decoded ahead.
    const auto generationNow = [] {
        CatalogueRows mark;
        mark.decode({});
        return mark.generation();
    };
    const quint64 start = generationNow();
    auto readAhead = std::make_unique<CatalogueReadAhead>(arguments, f.program.path());
    // "hanging" would block forever on the pipe, and "no wait" must open while the read may still
    // run.
    if (change != "no wait" && change != "hanging")
        readAhead->wait();
    const quint64 read = generationNow();
    QString root = f.root();
    // These changes happen after the read ahead finished and before the open.
    if (change == "same size and time") {
        writeBytes(f.cataloguePath(), crlf({line("ZETA"), line("BOTA")}));
        setLastWrite(f.cataloguePath(), before);
    } else if (change == "rewritten" || change == "created") {
        writeBytes(f.cataloguePath(), gama);
    } else if (change == "removed") {
        QFile::remove(f.cataloguePath());
    } else if (change == "another root" || change == "hanging") {
        root = other.path();
    }
    // The chooser takes ownership of the read ahead; the open below decides whether to use it.
    f.chooser.setReadAhead(std::move(readAhead));
    // Should the open wait for the hanging read, a writer lets it go after a while, and the
    // test fails instead of hanging.
    std::atomic<bool> opened{false};
    std::atomic<bool> letGo{false};
    std::thread watchdog;
    if (change == "hanging") {
        // Polls every 50 ms for up to 200 rounds, about 10 s in all. If the open has not returned
        // by then, it opens the pipe for writing, which releases the blocked reader.
        watchdog = std::thread([&] {
            for (int i = 0; i < 200 && !opened; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!opened) {
                letGo = true;
                QFile(f.cataloguePath()).open(QIODevice::WriteOnly);
            }
        });
    }

    f.chooser.open(root);
    // Tells the watchdog to stop polling.
    opened = true;
    if (watchdog.joinable())
        watchdog.join();
    // letGo is set only when the open was still blocked after the wait.
    QVERIFY2(!letGo, "the open of another root waited for the start-up read");
    if (change == "second open") {
        writeBytes(f.cataloguePath(), gama);
        f.chooser.open(root);
    }

    QCOMPARE(f.names(), shown);
    QCOMPARE(f.notices.size(), rebuilt ? 1 : 0);
    // 0 when the list has no row source.
    const quint64 shownGeneration = f.list.rowSource() ? f.list.rowSource()->generation() : 0;
    // Skipped for "no wait": whether that read finished before the open is not fixed, so the
    // source of the rows is not either.
    if (change != "no wait")
        QCOMPARE(shownGeneration > start && shownGeneration < read, taken);
    if (change == "utf-8") {
        // refresh rescans and rewrites the file; the UTF-8 mark must survive it.
        f.chooser.refresh(f.root(), QString());
        QVERIFY(readBytes(f.cataloguePath()).startsWith(utf8Mark));
    }
    if (change == "hanging") {
        // A writer lets the read end, with nothing, so its thread does not outlive the test.
        QFile pipe(f.cataloguePath());
        // Opening the pipe for writing releases the read ahead's blocked read.
        QVERIFY(pipe.open(QIODevice::WriteOnly));
    }
}
