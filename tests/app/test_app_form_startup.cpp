// The main window from creation to its first display, and the catalogue it shows: which root it
// opens, how it marks the current base, when it scans and when it trusts ORQDados.csv.
#include "FormFixture.h"

#include <QDirIterator>

#include <cerrno>
#include <sys/stat.h>

using namespace orqtest;

namespace {

// The root opened when neither an argument nor a root list names one. It is a Windows path; under
// a fake prefix it resolves to driveC()/Varnelo/ORQ_7 (see opensTheStartupRoot), and with no
// prefix it does not exist.
const QString kDefaultRoot = QStringLiteral("c:\\Varnelo\\ORQ_7");

// The names under root/ORQ_DADOS in the order the file system lists them, which is the order a
// scan writes them in.
QStringList listedOrder(const QString& root) {
    // QDirIterator applies no sorting, so tests compare against this order instead of a sorted
    // list. Every folder is listed, with or without a database inside, so callers must skip
    // non-bases themselves.
    QStringList names;
    QDirIterator it(root + QStringLiteral("/ORQ_DADOS"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    return names;
}

} // namespace

class FormStartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pinTestEnvironment(); }

    void opensTheStartupRoot_data();
    void opensTheStartupRoot();
    void missingDefaultRootIsReportedAndTheWindowOpens();
    void marksTheCurrentBase_data();
    void marksTheCurrentBase();
    void currentBaseIsScrolledIntoView();

    void firstStartWritesTheCatalogue();
    void catalogueIsTrustedUntilAtualizar();
    void byteOrderMarkIsKeptByAtualizar();
    void atualizarOnAVanishedRootKeepsTheRows();
    void unreadableCatalogueIsRebuiltByAScan_data();
    void unreadableCatalogueIsRebuiltByAScan();
    void readOnlyRootWithoutCatalogueShowsItsBases();
    void rootThatIsAFileIsReported();
};

// "arg" and "hosts" name roots by key: A and B are temp roots, "default" the design-time root.
void FormStartupTest::opensTheStartupRoot_data() {
    // Each row gives keys, not paths; the test maps them through its roots table so paths created
    // at run time can be used.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("hosts"); // empty: no root list file
    QTest::addColumn<QString>("expected");

    QTest::newRow("argument wins over the root list")
        << QStringList{"A"} << QStringList{"B"} << "A";
    QTest::newRow("argument with no root list") << QStringList{"B"} << QStringList{} << "B";
    // The root list order decides, not the key: B is written first and so is opened, even though A
    // also exists.
    QTest::newRow("first known root") << QStringList{} << QStringList{"B", "A"} << "B";
    QTest::newRow("default root") << QStringList{} << QStringList{} << "default";
}

void FormStartupTest::opensTheStartupRoot() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, hosts);
    QFETCH(QString, expected);

    Bench bench;
    FakeWinePrefix prefix;
    TempFolder rootB;
    // roots holds what the window shows in the combo, while folders holds where each root really
    // is on disk. They differ only for "default", whose Windows path lives under the fake prefix;
    // the catalogue check at the end must look in the real folder.
    const QString defaultRootFolder = prefix.driveC() + QStringLiteral("/Varnelo/ORQ_7");
    const QMap<QString, QString> roots{
        {"A", bench.root()}, {"B", rootB.path()}, {"default", kDefaultRoot}};
    const QMap<QString, QString> folders{
        {"A", bench.root()}, {"B", rootB.path()}, {"default", defaultRootFolder}};
    // Each root gets one base with a distinct name, so window.names() alone tells which root was
    // scanned.
    makeBase(bench.root(), "BASE_A", 1024, utc(2013, 3, 5));
    makeBase(rootB.path(), "BASE_B", 1024, utc(2013, 3, 5));
    makeBase(defaultRootFolder, "BASE_PADRAO", 1024, utc(2013, 3, 5));

    QStringList args;
    for (const QString& key : arguments)
        args << roots[key];
    QStringList hostRoots;
    for (const QString& key : hosts)
        hostRoots << roots[key];
    // An empty hosts column means no root list file is written at all, not an empty one.
    if (!hostRoots.isEmpty())
        bench.writeHosts(hostRoots);

    MessageLog messages;
    Window window(args, bench.programFolder());
    QVERIFY(window.show());

    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(window.combo->currentText(), roots[expected]);
    // The shown base is derived from the expected key. For example, "A" gives BASE_A and "default"
    // gives BASE_PADRAO.
    QCOMPARE(window.names(),
             QStringList{QStringLiteral("BASE_") +
                         (expected == "default" ? QStringLiteral("PADRAO") : expected)});
    QCOMPARE(window.count->text(), QStringLiteral("1"));
    // The drop-down list is the root list; the command-line root is not added to it.
    QCOMPARE(window.combo->count(), hostRoots.size());
    for (int i = 0; i < hostRoots.size(); ++i)
        QCOMPARE(window.combo->itemText(i), hostRoots[i]);
    // The root list file must come out byte for byte as the bench wrote it. Opening a root, even
    // one given as an argument, does not rewrite the file or append to it.
    QCOMPARE(readBytes(bench.hostsPath()),
             hostRoots.isEmpty() ? QByteArray() : crlfAnsi(hostRoots));
    // The scan wrote the catalogue of the root it opened, and of no other.
    for (const QString& key : folders.keys())
        QCOMPARE(QFile::exists(folders[key] + QStringLiteral("/ORQDados.csv")), key == expected);
}

void FormStartupTest::missingDefaultRootIsReportedAndTheWindowOpens() {
    Bench bench;
    MessageLog messages;
    Window window({}, bench.programFolder());
    QVERIFY(window.show());

    // Exactly one box is shown, and it comes from writing the catalogue of the missing default
    // root. The path keeps its backslashes and the OS error text is appended.
    QCOMPARE(messages.requests.size(), 1);
    QCOMPARE(messages.requests[0].text,
             QStringLiteral("Cannot create file \"c:\\Varnelo\\ORQ_7\\ORQDados.csv\". ") +
                 errorText(ENOENT) + u'.');
    QCOMPARE(messages.requests[0].title, QStringLiteral("ORQDados"));
    QCOMPARE(messages.requests[0].icon, orq::ui::MessageIcon::Error);
    QCOMPARE(window.combo->currentText(), kDefaultRoot);
    // The window still opens usable. It has no rows and an empty count label (not "0"), and the
    // filter box has focus.
    QCOMPARE(window.model()->rowCount(), 0);
    QCOMPARE(window.count->text(), QString());
    QVERIFY(window.form.isVisible());
    QCOMPARE(window.focused(), window.edit);
}

void FormStartupTest::marksTheCurrentBase_data() {
    // An empty value means no orqcon.ini is written. The test's final check relies on bench.ini()
    // then being empty too.
    QTest::addColumn<QByteArray>("ini"); // empty: no orqcon.ini
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("coloured");

    // The folder just before ORQ.FDB in CAMINHO is taken as the base name. Here it is BETA, which
    // is both selected and drawn in the highlight colour.
    QTest::newRow("exact name") << QByteArray(
                                       "[ORQ]\r\nCAMINHO=C:\\V\\ORQ_DADOS\\BETA\\ORQ.FDB\r\n")
                                << "BETA" << QStringList{"BETA"};
    // Selection ignores letter case, but the colour is only given on an exact match.
    QTest::newRow("other letter case: selected, not coloured")
        << QByteArray("[orq]\r\ncaminho=C:\\V\\ORQ_DADOS\\beta\\orq.fdb\r\n") << "BETA"
        << QStringList{};
    // A "server:" prefix does not stop the match. The folder above ORQ.FDB need not be under
    // ORQ_DADOS either: GAMA is found under C:\dados.
    QTest::newRow("server prefix")
        << QByteArray("[ORQ]\r\nCAMINHO=srv01:C:\\dados\\GAMA\\ORQ.FDB\r\n") << "GAMA"
        << QStringList{"GAMA"};
    // Only backslash-separated paths name a base. The same path with forward slashes selects
    // nothing.
    QTest::newRow("forward slashes name no base")
        << QByteArray("[ORQ]\r\nCAMINHO=/dados/ORQ_DADOS/BETA/ORQ.FDB\r\n") << "" << QStringList{};
    // The whole folder name must match. BET selects nothing even though BETA starts with it.
    QTest::newRow("a prefix of a name is not the name")
        << QByteArray("[ORQ]\r\nCAMINHO=C:\\V\\ORQ_DADOS\\BET\\ORQ.FDB\r\n") << "" << QStringList{};
    QTest::newRow("no orqcon.ini") << QByteArray() << "" << QStringList{};
}

void FormStartupTest::marksTheCurrentBase() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, selected);
    QFETCH(QStringList, coloured);

    Bench bench;
    // The rows come from a prewritten catalogue rather than a scan, since no base folders exist in
    // this root.
    bench.writeCatalogue(QStringList{"ALFA", "BETA", "GAMA"});
    if (!ini.isEmpty())
        bench.writeIni(ini);
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());

    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(window.names(), QStringList({"ALFA", "BETA", "GAMA"}));
    QCOMPARE(window.selected(), selected);
    QCOMPARE(window.coloured(), coloured);
    if (!coloured.isEmpty())
        QCOMPARE(window.colourOf(window.names().indexOf(coloured[0])),
                 window.form.palette().color(QPalette::Highlight));
    // Only Ultima Base is offered until something is typed; the keys go to the filter box.
    QVERIFY(!window.entrar->isVisible());
    QVERIFY(window.ultimaBase->isDefault());
    QVERIFY(!window.entrar->isDefault());
    QCOMPARE(window.focused(), window.edit);
    QVERIFY(window.atualizar->isEnabled());
    QVERIFY(window.mnCopiar->isEnabled());
    // Start-up only reads orqcon.ini and never rewrites it.
    QCOMPARE(bench.ini(), ini);
}

void FormStartupTest::currentBaseIsScrolledIntoView() {
    Bench bench;
    QStringList names;
    // This produces BASE000 to BASE299, zero-padded to three digits; for example, i = 7 gives
    // BASE007. Row 0 not being fully visible at the end proves the list is taller than the view,
    // so row 250 had to be scrolled to.
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("BASE%1").arg(i, 3, 10, QLatin1Char('0'));
    bench.writeCatalogue(names);
    bench.writeIniNaming(QStringLiteral("C:\\V\\ORQ_DADOS\\BASE250\\ORQ.FDB"));
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());

    QCOMPARE(window.selectedIndex(), 250);
    QVERIFY(!window.rowFullyVisible(0));
    QVERIFY(window.rowFullyVisible(250));
}

void FormStartupTest::firstStartWritesTheCatalogue() {
    Bench bench;
    // 1263616 bytes is 1234 × 1024, shown as "1.234,00" with a dot for thousands and a comma for
    // decimals. Likewise 512 bytes gives "0,50" and 0 gives "0,00".
    makeBase(bench.root(), "ALFA", 1263616, utc(2013, 3, 5, 14, 7, 9));
    // A time of exactly midnight writes the date alone, unquoted. Compare "a,b", whose one second
    // past midnight keeps the time.
    makeBase(bench.root(), "São Paulo", 512, utc(2014, 1, 2));
    makeBase(bench.root(), "a,b", 0, utc(2014, 1, 2, 0, 0, 1));
    // A folder with no database is not a base and must not reach the catalogue. listedOrder still
    // returns it, so the loop below skips names missing from lineOf.
    makeFolder(bench.root() + "/ORQ_DADOS/SEM_BANCO");
    // Expected quoting: a field is quoted when it holds a space or a comma, so ALFA is bare while
    // "São Paulo", "a,b" and every size are quoted.
    const QMap<QString, QString> lineOf{
        {"ALFA", "ALFA,\"05/03/2013 14:07:09\",\"1.234,00\""},
        {"São Paulo", "\"São Paulo\",02/01/2014,\"0,50\""},
        {"a,b", "\"a,b\",\"02/01/2014 00:00:01\",\"0,00\""},
    };
    QStringList expected;
    for (const QString& name : listedOrder(bench.root())) {
        if (lineOf.contains(name))
            expected << lineOf[name];
    }
    // This guards that all three bases were found by listedOrder before the comparison depends on
    // that order.
    QCOMPARE(expected.size(), 3);

    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());

    QCOMPARE(messages.texts(), QStringList());
    // Windows-1252, CR LF after every line, no byte-order mark.
    const QByteArray bytes = readBytes(bench.cataloguePath());
    QCOMPARE(bytes, crlfAnsi(expected));
    // 0xE3 is "ã" in Windows-1252. A UTF-8 file would hold two bytes for it instead.
    QVERIFY(bytes.contains("\"S\xe3o Paulo\""));
    QCOMPARE(window.count->text(), QStringLiteral("3"));
    QStringList shownNames;
    // The window shows rows in catalogue line order. lineOf.key maps each expected line back to
    // its base name.
    for (const QString& line : expected)
        shownNames << lineOf.key(line);
    QCOMPARE(window.names(), shownNames);
    const int alfa = int(shownNames.indexOf("ALFA"));
    QCOMPARE(window.rows()[alfa], QStringList({"ALFA", "05/03/2013 14:07:09", "1.234,00"}));
}

void FormStartupTest::catalogueIsTrustedUntilAtualizar() {
    Bench bench;
    makeBase(bench.root(), "ALFA", 1024, utc(2013, 3, 5, 14, 7, 9));
    makeBase(bench.root(), "BETA", 2048, utc(2013, 3, 5, 14, 7, 9));
    {
        Window first({bench.root()}, bench.programFolder());
        QVERIFY(first.show());
        QCOMPARE(first.count->text(), QStringLiteral("2"));
    }
    const QByteArray written = readBytes(bench.cataloguePath());
    makeBase(bench.root(), "BETA_NOVA", 4096, utc(2013, 3, 5, 14, 7, 9));
    makeBase(bench.root(), "GAMA", 4096, utc(2013, 3, 5, 14, 7, 9));

    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    // The second start reads the catalogue untouched, so BETA_NOVA and GAMA stay hidden until
    // Atualizar.
    QCOMPARE(readBytes(bench.cataloguePath()), written);
    QStringList names = window.names();
    names.sort();
    QCOMPARE(names, QStringList({"ALFA", "BETA"}));

    window.type("bet");
    QCOMPARE(window.names(), QStringList{"BETA"});

    QTest::mouseClick(window.atualizar, Qt::LeftButton);

    // The rescan is written and shown through the filter that was typed before.
    QCOMPARE(messages.texts(), QStringList());
    // Four lines means all four bases were written, even though the typed filter "bet" shows only
    // two of them.
    QCOMPARE(readBytes(bench.cataloguePath()).count("\r\n"), 4);
    names = window.names();
    names.sort();
    QCOMPARE(names, QStringList({"BETA", "BETA_NOVA"}));
    QCOMPARE(window.count->text(), QStringLiteral("2"));
    QCOMPARE(window.edit->text(), QStringLiteral("bet"));
    // Entrar is shown because the filter box still holds text after the rescan.
    QVERIFY(window.enterShown());

    window.edit->clear();
    // Clearing the filter brings back every row of the rescanned catalogue.
    QCOMPARE(window.count->text(), QStringLiteral("4"));
}

void FormStartupTest::byteOrderMarkIsKeptByAtualizar() {
    Bench bench;
    makeBase(bench.root(), "SÃO", 1024, utc(2013, 3, 5, 14, 7, 9));
    const QByteArray mark("\xef\xbb\xbf");
    // The catalogue starts in UTF-8 behind a byte-order mark. After Atualizar the rewrite must
    // keep both the mark and UTF-8, not switch to the Windows-1252 that a first scan writes.
    writeBytes(bench.cataloguePath(),
               mark + QStringLiteral("SÃO,\"05/03/2013 14:07:09\",\"1,00\"\r\n").toUtf8());

    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    QCOMPARE(window.names(), QStringList{"SÃO"});

    makeBase(bench.root(), "Ç", 2048, utc(2013, 3, 5));
    QTest::mouseClick(window.atualizar, Qt::LeftButton);

    QCOMPARE(messages.texts(), QStringList());
    const QMap<QString, QString> lineOf{{"SÃO", "SÃO,\"05/03/2013 14:07:09\",\"1,00\""},
                                        {"Ç", "Ç,05/03/2013,\"2,00\""}};
    QByteArray expected = mark;
    for (const QString& name : listedOrder(bench.root()))
        expected += lineOf[name].toUtf8() + "\r\n";
    QCOMPARE(readBytes(bench.cataloguePath()), expected);
    QCOMPARE(window.count->text(), QStringLiteral("2"));
}

void FormStartupTest::atualizarOnAVanishedRootKeepsTheRows() {
    Bench bench;
    TempFolder parent;
    // The root sits inside a temporary parent so it can be deleted while the window still shows
    // its rows.
    const QString root = parent.file(QStringLiteral("raiz"));
    makeBase(root, "ALFA", 1024, utc(2013, 3, 5));
    makeBase(root, "BETA", 1024, utc(2013, 3, 5));
    MessageLog messages;
    Window window({root}, bench.programFolder());
    QVERIFY(window.show());
    QCOMPARE(window.count->text(), QStringLiteral("2"));
    QVERIFY(QDir(root).removeRecursively());

    QTest::mouseClick(window.atualizar, Qt::LeftButton);

    // The message joins the root and ORQDados.csv with a backslash even for a Unix path.
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Cannot create file \"") + root +
                         QStringLiteral("\\ORQDados.csv\". ") + errorText(ENOENT) + u'.'});
    QCOMPARE(window.model()->rowCount(), 2);
    QCOMPARE(window.count->text(), QStringLiteral("2"));
    // The catalogue in memory is the scan that could not be written: nothing to filter.
    window.type("a");
    QCOMPARE(window.model()->rowCount(), 0);
    QCOMPARE(window.count->text(), QStringLiteral("0"));
}

// The catalogue is only a cache of the folders: one the fill cannot read (here a blank line) is
// reported and rebuilt, at start-up and when a root is picked alike, and every base is listed.
void FormStartupTest::unreadableCatalogueIsRebuiltByAScan_data() {
    // When true, the broken catalogue is present from the start. When false, a valid one-row
    // catalogue is trusted first and the broken file replaces it before the root is picked again.
    QTest::addColumn<bool>("atStartUp");
    QTest::newRow("at start-up") << true;
    QTest::newRow("picking the root") << false;
}

void FormStartupTest::unreadableCatalogueIsRebuiltByAScan() {
    QFETCH(bool, atStartUp);
    Bench bench;
    for (const char* name : {"ALFA", "BETA", "GAMA"})
        makeBase(bench.root(), name, 1024, utc(2013, 3, 5, 14, 7, 9));
    // The blank second line is what makes the catalogue unreadable, and it is the "linha 2" named
    // in the message.
    const QByteArray broken = "ALFA,\"05/03/2013 14:07:09\",\"1,00\"\r\n"
                              "\r\n"
                              "GAMA,\"05/03/2013 14:07:09\",\"1,00\"\r\n";
    if (atStartUp)
        writeBytes(bench.cataloguePath(), broken);
    else
        bench.writeCatalogue(QStringList{"ALFA"});
    // The root reaches the window only through the root list, since no argument is given.
    // pickRoot(0) therefore picks this same root.
    bench.writeHosts({bench.root()});
    MessageLog messages;
    Window window({}, bench.programFolder());
    QVERIFY(window.show());
    if (!atStartUp) {
        // The valid catalogue lists only ALFA, and it is trusted without a scan even though three
        // base folders exist.
        QCOMPARE(window.count->text(), QStringLiteral("1"));
        writeBytes(bench.cataloguePath(), broken);
        window.pickRoot(0);
    }

    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("O catálogo \"") + bench.root() +
                         QStringLiteral("\\ORQDados.csv\" não pôde ser lido (linha 2) e foi "
                                        "refeito a partir das pastas das bases.")});
    QCOMPARE(messages.requests[0].icon, orq::ui::MessageIcon::Error);
    QStringList names = window.names();
    names.sort();
    QCOMPARE(names, QStringList({"ALFA", "BETA", "GAMA"}));
    QCOMPARE(window.count->text(), QStringLiteral("3"));
    // Column 1 holds the modification date. All three bases share one time, so every row must show
    // it after the rebuild.
    QCOMPARE(window.column(1), QStringList(3, QStringLiteral("05/03/2013 14:07:09")));
    // The rebuilt cache is trusted on the next start: no second message.
    messages.requests.clear();
    // This window is only constructed, never shown, yet it must already hold three rows and raise
    // no message.
    Window again({}, bench.programFolder());
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(again.model()->rowCount(), 3);
}

// A share mounted read-only is common: its bases are listed even though the cache cannot be
// written, and the user is told why the next start will scan again.
void FormStartupTest::readOnlyRootWithoutCatalogueShowsItsBases() {
    Bench bench;
    makeBase(bench.root(), "ALFA", 1024, utc(2013, 3, 5));
    makeBase(bench.root(), "BETA", 1024, utc(2013, 3, 5));
    // Mode 0555 leaves the root readable and searchable but not writable, so creating ORQDados.csv
    // fails with EACCES.
    QVERIFY(::chmod(QFile::encodeName(bench.root()).constData(), 0555) == 0);
    MessageLog messages;
    Unprivileged user;
    QVERIFY(user.ok());
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());

    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Cannot create file \"") + bench.root() +
                         QStringLiteral("\\ORQDados.csv\". ") + errorText(EACCES) + u'.'});
    QCOMPARE(window.model()->rowCount(), 2);
    QCOMPARE(window.count->text(), QStringLiteral("2"));
    // The failed write leaves no partial catalogue behind.
    QVERIFY(!QFile::exists(bench.cataloguePath()));
}

void FormStartupTest::rootThatIsAFileIsReported() {
    Bench bench;
    const QString root = bench.root() + QStringLiteral("/arquivo");
    // The root is a regular file, so any path beneath it fails with ENOTDIR.
    writeBytes(root, "not a folder");
    MessageLog messages;
    Window window({root}, bench.programFolder());
    QVERIFY(window.show());

    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Cannot create file \"") + root +
                         QStringLiteral("\\ORQDados.csv\". ") + errorText(ENOTDIR) + u'.'});
    QCOMPARE(window.model()->rowCount(), 0);
    // The file standing in the root's place is left unchanged by the failed catalogue write.
    QCOMPARE(readBytes(root), QByteArray("not a folder"));
}

QTEST_MAIN(FormStartupTest)
#include "test_app_form_startup.moc"
