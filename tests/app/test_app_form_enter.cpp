// Entering a base through the window: which row is entered, what orqcon.ini holds afterwards
// (byte for byte), what the real stand-in product read from it, and what happens when the list
// is empty, the product is missing or the file cannot be written.
#include "FormFixture.h"

#include "system/PrivateProfile.h"

#include <cerrno>
#include <sys/stat.h>

using namespace orqtest;

namespace {

// Folder prefix shared by every stored path in these tests. Entering a base keeps this prefix and
// changes only the base folder that follows it.
const QString kStoredPrefix = QStringLiteral("C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\");

// Builds the full stored path. For example, storedPath("BETA") gives
// C:\Varnelo\ORQ_7\ORQ_DADOS\BETA\ORQ.FDB.
QString storedPath(const QString& base) {
    return kStoredPrefix + base + QStringLiteral("\\ORQ.FDB");
}

// The connection file written by Bench::writeIniNaming, as entering a base leaves it.
QByteArray iniNaming(const QString& databasePath, const QString& host) {
    // Lines end in CRLF, and the path and host go through encodeAnsi. The results are compared
    // byte for byte with bench.ini(), so the key order, the IDIOMA and PORTA lines and the blank
    // line between sections must all match exactly.
    return "; ORQ 7\r\n[ORQ]\r\nCAMINHO=" + orq::sys::encodeAnsi(databasePath) +
           "\r\nIDIOMA=pt\r\n\r\n[SERVIDOR]\r\nNOME=" + orq::sys::encodeAnsi(host) +
           "\r\nPORTA=3050\r\n";
}

// Puts the UTF-16LE byte order mark FF FE before the encoded text. The unusual-file rows can then
// tell whether entering keeps the file in that encoding.
QByteArray utf16le(const QString& text) {
    return QByteArray("\xff\xfe", 2) + orq::sys::encodeText(text, orq::sys::TextEncoding::Utf16LE);
}

} // namespace

// Each slot builds its own Bench, catalogue and orqcon.ini, opens a Window on it, and acts through
// keys or the mouse. It then checks four things: the message boxes shown, the ini bytes, how many
// products run, and what the started product read.
class FormEnterTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before any test slot.
    void initTestCase() { pinTestEnvironment(); }

    void entersTheChosenBase_data();
    void entersTheChosenBase();
    void withNothingSelectedEntersTheCurrentBaseElseTheFirstRow_data();
    void withNothingSelectedEntersTheCurrentBaseElseTheFirstRow();
    void doubleClickBelowTheRowsEntersTheCurrentBase();
    void withoutIniWritesBothKeys();
    void hostComesFromTheRoot_data();
    void hostComesFromTheRoot();
    void emptyListAsksForAnItem();
    void missingProductIsReportedAndTheWindowStays();
    void ultimaBaseStartsTheStoredBase_data();
    void ultimaBaseStartsTheStoredBase();
    void readOnlyProgramFolderIsReported();
    void unusualIniFilesKeepWhatTheyHold_data();
    void unusualIniFilesKeepWhatTheyHold();
};

void FormEnterTest::entersTheChosenBase_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Entrar button") << "button";
    QTest::newRow("Enter after typing") << "enter after typing";
    QTest::newRow("Enter in the list") << "enter in the list";
    QTest::newRow("double click on the row") << "double click";
}

// The window opens with GAMA selected because the stored path names GAMA. Every way of entering
// tested here must end in BETA.
void FormEnterTest::entersTheChosenBase() {
    QFETCH(QString, way);
    // Kept for the whole slot, alongside the check that exactly one product is running.
    ProductsStayUp stayUp;
    OpenedWindow opened(QStringList{"ALFA", "BETA", "GAMA"}, storedPath("GAMA"));
    auto& [bench, messages, window] = opened;
    QVERIFY(window.show());
    QCOMPARE(window.selected(), QStringLiteral("GAMA"));

    if (way == "button") {
        window.key(Qt::Key_Up);
        QCOMPARE(window.selected(), QStringLiteral("BETA"));
        QTest::mouseClick(window.entrar, Qt::LeftButton);
    } else if (way == "enter after typing") {
        // Typing "bet" leaves BETA as the only row with nothing selected. Return then enters BETA
        // because the current base, GAMA, is not listed, so the first row is taken.
        window.type("bet");
        QCOMPARE(window.selectedIndex(), -1);
        window.key(Qt::Key_Return);
    } else if (way == "enter in the list") {
        // A single click on the second row gives the list both focus and selection before Return
        // is pressed.
        QTest::mouseClick(window.listWidget->viewport(), Qt::LeftButton, {}, window.rowCentre(1));
        QCOMPARE(window.focused(), window.listWidget);
        QCOMPARE(window.selected(), QStringLiteral("BETA"));
        window.key(Qt::Key_Return);
    } else {
        QTest::mouseDClick(window.listWidget->viewport(), Qt::LeftButton, {}, window.rowCentre(1));
    }

    // An empty message list shows that entering raised no box at all.
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(bench.runningProducts().size(), 1);
    QCOMPARE(bench.ini(), iniNaming(storedPath("BETA"), "localhost"));
    QVERIFY(!window.form.isVisible());
    // Each entry is the host and then the database path the product read. QTRY_COMPARE keeps
    // retrying because the product records what it read only after it has started. The checks
    // above hold at once.
    QTRY_COMPARE(bench.productStarts(), QList<QStringList>({{"localhost", storedPath("BETA")}}));
}

void FormEnterTest::withNothingSelectedEntersTheCurrentBaseElseTheFirstRow_data() {
    QTest::addColumn<QString>("stored"); // empty: no orqcon.ini
    QTest::addColumn<QString>("entered");

    // In each row, "stored" is what orqcon.ini names and "entered" is the base expected to start.
    QTest::newRow("current base listed") << storedPath("GAMA") << "GAMA";
    // The stored name differs only in case, yet GAMA is still found. The path written then uses
    // the listed spelling: storedPath("GAMA").
    QTest::newRow("current base in other case") << storedPath("gama") << "GAMA";
    // ZETA is not in the list, so the first row, ALFA, is entered instead.
    QTest::newRow("current base not listed") << storedPath("ZETA") << "ALFA";
    // With no orqcon.ini there is no stored prefix. The path becomes \ALFA\ORQ.FDB, as built
    // below.
    QTest::newRow("no orqcon.ini") << QString() << "ALFA";
}

void FormEnterTest::withNothingSelectedEntersTheCurrentBaseElseTheFirstRow() {
    QFETCH(QString, stored);
    QFETCH(QString, entered);
    Bench bench;
    bench.writeCatalogue(QStringList{"ALFA", "BETA", "GAMA"});
    if (!stored.isEmpty())
        bench.writeIniNaming(stored);
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    // A filter that keeps every row refills the list, which leaves nothing selected.
    window.type("a");
    QCOMPARE(window.names(), QStringList({"ALFA", "BETA", "GAMA"}));
    QCOMPARE(window.selectedIndex(), -1);

    window.key(Qt::Key_Return);

    QCOMPARE(messages.texts(), QStringList());
    const QString path =
        stored.isEmpty() ? QStringLiteral("\\%1\\ORQ.FDB").arg(entered) : storedPath(entered);
    // QTRY_COMPARE waits for the product to record what it read. The path is either the bare
    // \BASE\ORQ.FDB or the stored-prefix form, depending on whether an ini existed.
    QTRY_COMPARE(bench.productStarts(), QList<QStringList>({{"localhost", path}}));
    QVERIFY(!window.form.isVisible());
}

void FormEnterTest::doubleClickBelowTheRowsEntersTheCurrentBase() {
    ProductsStayUp stayUp;
    OpenedWindow opened(QStringList{"ALFA", "BETA", "GAMA"}, storedPath("BETA"));
    auto& [bench, messages, window] = opened;
    QVERIFY(window.show());
    QTest::mouseClick(window.listWidget->viewport(), Qt::LeftButton, {}, window.rowCentre(0));
    QCOMPARE(window.selected(), QStringLiteral("ALFA"));
    // Sixty pixels below the centre of the last row. The next check makes sure this point is still
    // inside the viewport, so the double click lands on empty list space rather than outside the
    // widget.
    const QPoint below(window.rowCentre(2).x(), window.rowCentre(2).y() + 60);
    QVERIFY(window.listWidget->viewport()->rect().contains(below));

    // The first click where there is no row takes the selection away; the double click then
    // enters the current base, not the row selected before.
    QTest::mouseDClick(window.listWidget->viewport(), Qt::LeftButton, {}, below);

    QCOMPARE(messages.texts(), QStringList());
    // After entering, the selection shows BETA, the current base, not ALFA, which was clicked
    // earlier.
    QCOMPARE(window.selected(), QStringLiteral("BETA"));
    QCOMPARE(bench.runningProducts().size(), 1);
    QCOMPARE(bench.ini(), iniNaming(storedPath("BETA"), "localhost"));
    QTRY_COMPARE(bench.productStarts(), QList<QStringList>({{"localhost", storedPath("BETA")}}));
}

// One base and no orqcon.ini to start with, so entering must create the file.
void FormEnterTest::withoutIniWritesBothKeys() {
    OpenedWindow opened(QStringList{"BASE1"});
    auto& [bench, messages, window] = opened;
    QVERIFY(window.show());
    QVERIFY(!QFile::exists(bench.iniPath()));

    QTest::mouseDClick(window.listWidget->viewport(), Qt::LeftButton, {}, window.rowCentre(0));

    QCOMPARE(messages.texts(), QStringList());
    using orq::sys::PrivateProfile;
    // The new file is read key by key through PrivateProfile, so only the two values are pinned
    // here, not the file's layout.
    QCOMPARE(PrivateProfile::read(bench.iniPath(), "SERVIDOR", "NOME"),
             QStringLiteral("localhost"));
    QCOMPARE(PrivateProfile::read(bench.iniPath(), "ORQ", "CAMINHO"),
             QStringLiteral("\\BASE1\\ORQ.FDB"));
    QTRY_COMPARE(bench.productStarts(),
                 QList<QStringList>({{"localhost", QStringLiteral("\\BASE1\\ORQ.FDB")}}));
}

// The folder the root stands for is made under the Wine prefix's dosdevices/unc.
void FormEnterTest::hostComesFromTheRoot_data() {
    // Each row gives the root's text, the host expected to be written and read, and an expected
    // message. An empty message means the base is entered.
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("error"); // empty: entered

    // The host is the text after the two leading backslashes, up to the next backslash.
    QTest::newRow("share") << "\\\\srv01\\share"
                           << "srv01"
                           << "";
    // A blank inside the name cuts the host short: "srv 01" gives "srv".
    QTest::newRow("blank ends the host") << "\\\\srv 01\\share"
                                         << "srv"
                                         << "";
    // A third backslash straight after the two leaves nothing for the host. The base is still
    // entered, with an empty NOME.
    QTest::newRow("third backslash: empty host") << "\\\\\\srv01\\share"
                                                 << ""
                                                 << "";
    // This root shows the given message instead. orqcon.ini, the running products and the window
    // must all stay as they were.
    QTest::newRow("blanks alone after the backslashes") << "\\\\  "
                                                        << ""
                                                        << "List index out of bounds (2)";
}

void FormEnterTest::hostComesFromTheRoot() {
    QFETCH(QString, root);
    QFETCH(QString, host);
    QFETCH(QString, error);
    Bench bench;
    ProductsStayUp stayUp;
    FakeWinePrefix prefix;
    // Backslashes become slashes and the first two characters are dropped. For example,
    // \\srv01\share maps to <prefix>/dosdevices/unc/srv01/share.
    const QString folder = prefix.path() + QStringLiteral("/dosdevices/unc/") +
                           QString(root).replace(u'\\', u'/').mid(2);
    makeFolder(folder);
    Bench::writeCatalogueOf(folder, {{"BASE1"}, {"BASE2"}});
    bench.writeIniNaming(storedPath("BASE1"));
    const QByteArray before = bench.ini();
    MessageLog messages;
    Window window({root}, bench.programFolder());
    QVERIFY(window.show());
    QCOMPARE(window.names(), QStringList({"BASE1", "BASE2"}));

    // The window opens on BASE1, the stored base, so Down moves to BASE2 before Return.
    window.key(Qt::Key_Down);
    window.key(Qt::Key_Return);

    // On failure, return before the success checks, whose expectations would not hold.
    if (!error.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList{error});
        QCOMPARE(bench.ini(), before);
        QCOMPARE(bench.runningProducts().size(), 0);
        QVERIFY(window.form.isVisible());
        return;
    }
    QCOMPARE(messages.texts(), QStringList());
    // The host follows the root; the stored folder prefix stays whatever the root.
    QCOMPARE(bench.ini(), iniNaming(storedPath("BASE2"), host));
    QCOMPARE(bench.runningProducts().size(), 1);
    QTRY_COMPARE(bench.productStarts(), QList<QStringList>({{host, storedPath("BASE2")}}));
}

void FormEnterTest::emptyListAsksForAnItem() {
    Bench bench;
    ProductsStayUp stayUp;
    bench.writeCatalogue(QStringList{"ALFA", "BETA"});
    bench.writeIniNaming(storedPath("ALFA"));
    const QByteArray before = bench.ini();
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    // "zzz" matches no catalogue line, so the list is empty.
    window.type("zzz");

    window.key(Qt::Key_Return);
    // A double click on the empty list must give the same answer as Return. That is why exactly
    // two identical messages are expected below.
    QTest::mouseDClick(window.listWidget->viewport(), Qt::LeftButton, {}, QPoint(20, 20));

    // Both attempts show "Selecione um Item."; the ini and the window are left untouched.
    QCOMPARE(messages.texts(), QStringList(2, QStringLiteral("Selecione um Item.")));
    QCOMPARE(messages.requests[0].title, QStringLiteral("ORQDados"));
    QCOMPARE(messages.requests[0].icon, orq::ui::MessageIcon::Error);
    QCOMPARE(bench.ini(), before);
    QCOMPARE(bench.runningProducts().size(), 0);
    QVERIFY(window.form.isVisible());
}

void FormEnterTest::missingProductIsReportedAndTheWindowStays() {
    Bench bench;
    TempFolder emptyPath;
    // For the scope of this slot, PATH names an empty folder and the product file is deleted, so
    // starting the product fails.
    ScopedEnvironment path("PATH", QFile::encodeName(emptyPath.path()));
    QVERIFY(QFile::remove(bench.productPath()));
    bench.writeCatalogue(QStringList{"ALFA", "BETA", "GAMA"});
    bench.writeIniNaming(storedPath("ALFA"));
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());

    window.key(Qt::Key_Down);
    window.key(Qt::Key_Return);

    // The expected text is the system's text for ENOENT with a period added.
    const QString notFound = errorText(ENOENT) + u'.';
    QCOMPARE(messages.texts(), QStringList{notFound});
    QCOMPARE(messages.requests[0].title, QStringLiteral("ORQDados"));
    QCOMPARE(messages.requests[0].icon, orq::ui::MessageIcon::Error);
    QVERIFY(window.form.isVisible());
    QCOMPARE(window.selected(), QStringLiteral("BETA"));
    // The file already names the new base.
    QCOMPARE(bench.ini(), iniNaming(storedPath("BETA"), "localhost"));
    // The highlight still marks the base of start-up.
    QCOMPARE(window.coloured(), QStringList{"ALFA"});

    // Ultima Base fails the same way and leaves the window open as well.
    QTest::mouseClick(window.ultimaBase, Qt::LeftButton);
    // One more identical message, and the ini still names BETA from the earlier attempt.
    QCOMPARE(messages.texts(), QStringList(2, notFound));
    QVERIFY(window.form.isVisible());
    QCOMPARE(bench.ini(), iniNaming(storedPath("BETA"), "localhost"));
}

void FormEnterTest::ultimaBaseStartsTheStoredBase_data() {
    QTest::addColumn<bool>("withIni");
    QTest::addColumn<bool>("byEnter");
    // withIni decides whether orqcon.ini exists. byEnter presses Return right after start-up
    // instead of clicking Ultima Base.
    QTest::newRow("button") << true << false;
    QTest::newRow("Enter right after start-up") << true << true;
    QTest::newRow("button, no orqcon.ini") << false << false;
}

void FormEnterTest::ultimaBaseStartsTheStoredBase() {
    QFETCH(bool, withIni);
    QFETCH(bool, byEnter);
    Bench bench;
    ProductsStayUp stayUp;
    bench.writeCatalogue(QStringList{"ALFA", "BETA"});
    if (withIni)
        bench.writeIniNaming(storedPath("BETA"));
    const QByteArray before = bench.ini();
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    // The selection plays no part.
    window.list().setSelectedRow(&window.list().row(0));

    if (byEnter)
        window.key(Qt::Key_Return);
    else
        QTest::mouseClick(window.ultimaBase, Qt::LeftButton);

    // Ultima Base writes nothing. The file keeps its bytes, and whether it exists does not change
    // either.
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(bench.runningProducts().size(), 1);
    QVERIFY(!window.form.isVisible());
    QCOMPARE(bench.ini(), before);
    QCOMPARE(QFile::exists(bench.iniPath()), withIni);
    // With an ini, the product reads what the file held before, so its host is "velho", not
    // localhost. Without one, it reads two empty strings.
    const QStringList read =
        withIni ? QStringList{"velho", storedPath("BETA")} : QStringList{"", ""};
    QTRY_COMPARE(bench.productStarts(), QList<QStringList>({read}));
}

void FormEnterTest::readOnlyProgramFolderIsReported() {
    Bench bench;
    ProductsStayUp stayUp;
    bench.writeCatalogue(QStringList{"ALFA", "BETA"});
    bench.writeIniNaming(storedPath("ALFA"));
    const QByteArray before = bench.ini();
    // Readable by anyone, so only the write is refused.
    QVERIFY(::chmod(QFile::encodeName(bench.root()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(bench.iniPath()).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(bench.programFolder()).constData(), 0555) == 0);
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    window.key(Qt::Key_Down);
    {
        Unprivileged user;
        QVERIFY(user.ok());
        // Only this Return runs inside the Unprivileged scope.
        window.key(Qt::Key_Return);
    }
    // Write access is restored before any check, because a failing QCOMPARE returns from the slot
    // and would skip a later restore.
    QVERIFY(::chmod(QFile::encodeName(bench.programFolder()).constData(), 0700) == 0);

    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Unable to write to ") + bench.iniPath() + u'.'});
    QCOMPARE(messages.requests[0].icon, orq::ui::MessageIcon::Error);
    QCOMPARE(bench.ini(), before);
    QCOMPARE(bench.runningProducts().size(), 0);
    QVERIFY(window.form.isVisible());
}

void FormEnterTest::unusualIniFilesKeepWhatTheyHold_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("current"); // the base the window opens on, if any
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("read"); // what the product read

    // The accented folder name shows whether characters outside ASCII survive the rewrite in
    // UTF-16LE.
    const QString text = QStringLiteral("[ORQ]\r\nCAMINHO=C:\\Ação\\ORQ_DADOS\\ALFA\\ORQ.FDB\r\n"
                                        "[SERVIDOR]\r\nNOME=velho\r\n");
    // Only the base folder in CAMINHO and the NOME value change; the encoding and the byte order
    // mark stay.
    QTest::newRow("UTF-16LE stays UTF-16LE")
        << utf16le(text) << "ALFA"
        << utf16le(QStringLiteral("[ORQ]\r\nCAMINHO=C:\\Ação\\ORQ_DADOS\\BETA\\ORQ.FDB\r\n"
                                  "[SERVIDOR]\r\nNOME=localhost\r\n"))
        << QStringList{"localhost", "C:\\Ação\\ORQ_DADOS\\BETA\\ORQ.FDB"};

    // Keys before any section header are not read, so no base is current. Entering leaves those
    // lines as they are and appends [SERVIDOR], then [ORQ], with the bare path \BETA\ORQ.FDB.
    QTest::newRow("keys outside any section")
        << QByteArray("CAMINHO=C:\\d\\ALFA\\ORQ.FDB\r\nNOME=velho\r\n") << ""
        << QByteArray("CAMINHO=C:\\d\\ALFA\\ORQ.FDB\r\nNOME=velho\r\n"
                      "[SERVIDOR]\r\nNOME=localhost\r\n[ORQ]\r\nCAMINHO=\\BETA\\ORQ.FDB\r\n")
        << QStringList{"localhost", "\\BETA\\ORQ.FDB"};

    // The first CAMINHO of the first [ORQ] makes ALFA current. Only that line and the first NOME
    // are rewritten; the duplicates and the second [ORQ] remain.
    QTest::newRow("duplicate keys and sections: the first ones count")
        << QByteArray(
               "[ORQ]\r\nCAMINHO=C:\\d\\ORQ_DADOS\\ALFA\\ORQ.FDB\r\n"
               "CAMINHO=E:\\e\\GAMA\\ORQ.FDB\r\n"
               "[SERVIDOR]\r\nNOME=um\r\nNOME=dois\r\n[ORQ]\r\nCAMINHO=F:\\GAMA\\ORQ.FDB\r\n")
        << "ALFA"
        << QByteArray("[ORQ]\r\nCAMINHO=C:\\d\\ORQ_DADOS\\BETA\\ORQ.FDB\r\n"
                      "CAMINHO=E:\\e\\GAMA\\ORQ.FDB\r\n"
                      "[SERVIDOR]\r\nNOME=localhost\r\nNOME=dois\r\n[ORQ]\r\n"
                      "CAMINHO=F:\\GAMA\\ORQ.FDB\r\n")
        << QStringList{"localhost", "C:\\d\\ORQ_DADOS\\BETA\\ORQ.FDB"};

    // A stored path is read as its first 2047 characters: here "C:\" and padding, so no base is
    // current and the template keeps only "C:". Another long value is kept whole.
    const QByteArray padding(3000, 'p');
    // A value longer than the 2047-character limit, expected back unchanged in the output.
    const QByteArray other(5000, 'o');
    QTest::newRow("very long values")
        << QByteArray("[ORQ]\r\nCAMINHO=C:\\" + padding + "\\ORQ_DADOS\\ALFA\\ORQ.FDB\r\nLONGO=" +
                      other + "\r\n[SERVIDOR]\r\nNOME=velho\r\n")
        << ""
        << QByteArray("[ORQ]\r\nCAMINHO=C:\\BETA\\ORQ.FDB\r\nLONGO=" + other +
                      "\r\n[SERVIDOR]\r\nNOME=localhost\r\n")
        << QStringList{"localhost", "C:\\BETA\\ORQ.FDB"};
}

void FormEnterTest::unusualIniFilesKeepWhatTheyHold() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, current);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, read);
    Bench bench;
    bench.writeCatalogue(QStringList{"ALFA", "BETA", "GAMA"});
    bench.writeIni(ini);
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    // The base named by the ini is both the form's current base and the selected row. Both are
    // empty for files that name no readable base.
    QCOMPARE(window.form.currentBaseName(), current);
    QCOMPARE(window.selected(), current);

    // Row 1 is BETA; it is selected before the double click lands on it.
    window.list().setSelectedRow(&window.list().row(1));
    QTest::mouseDClick(window.listWidget->viewport(), Qt::LeftButton, {}, window.rowCentre(1));

    QCOMPARE(messages.texts(), QStringList());
    // The whole file is compared, so anything the rewrite drops or reorders shows up here.
    QCOMPARE(bench.ini(), expected);
    QTRY_COMPARE(bench.productStarts(), QList<QStringList>({read}));
}

// QTEST_MAIN supplies main(), which creates the application and runs the private slots in
// declaration order.
QTEST_MAIN(FormEnterTest)
#include "test_app_form_enter.moc"
