// The default installation under the real wine: the program folder is c:\...\Varnelo\ORQ_7 of a
// prefix made by wineboot, the bases lie in its ORQ_DADOS, and the product is the Windows
// stand-in, which reads orqcon.ini through the Windows profile calls and opens its database
// through drive c:. Windows programs get a real X server of the test's own.
#include "FormFixture.h"
#include "MakeRoot.h"
#include "WineSupport.h"

#include "system/Process.h"

#include <QElapsedTimer>
#include <QStandardPaths>

using namespace orqtest;

namespace {

// A product folder inside drive c:, with the Windows stand-in product, its log, and bases.
class Installation {
public:
    Installation(const WinePrefix& prefix, const QStringList& bases)
        : m_top(prefix.driveC()), m_log("ORQ7_LOG", QFile::encodeName(m_top.file("orq7.log"))) {
        m_folder = m_top.file(QStringLiteral("Varnelo/ORQ_7"));
        makeFolder(m_top.file(QStringLiteral("Varnelo")));
        makeFolder(m_folder);
        if (!QFile::copy(windowsStandIn(), product()))
            qFatal("cannot copy the Windows stand-in into %s", qPrintable(m_folder));
        for (const QString& base : bases)
            makeBase(m_folder, base, 10, utc(2013, 3, 5, 14, 7, 9));
        // The user's own path to the folder: C:\<folder inside drive c:>\Varnelo\ORQ_7.
        m_windowsFolder = QStringLiteral("C:\\") + QFileInfo(m_top.path()).fileName() +
                          QStringLiteral("\\Varnelo\\ORQ_7");
    }

    // The native folder, as the running program finds its own: links followed.
    QString folder() const { return m_folder; }
    QString windowsFolder() const { return m_windowsFolder; }
    QString product() const { return m_folder + QStringLiteral("/ORQ7.exe"); }
    QString databaseOf(const QString& base) const {
        return m_windowsFolder + QStringLiteral("\\ORQ_DADOS\\") + base +
               QStringLiteral("\\ORQ.FDB");
    }
    void writeIniNaming(const QString& base) const {
        writeBytes(m_folder + QStringLiteral("/orqcon.ini"),
                   "; ORQ 7\r\n[ORQ]\r\nCAMINHO=" + orq::sys::encodeAnsi(databaseOf(base)) +
                       "\r\n\r\n[SERVIDOR]\r\nNOME=velho\r\n");
    }
    // Each start as the product logged it: server, database, and "1" when the database opened.
    QList<QStringList> productStarts() const {
        QList<QStringList> starts;
        for (const QStringList& fields : standInLog(m_top.file("orq7.log")))
            starts.append(fields.mid(1));
        return starts;
    }

private:
    TempFolder m_top;
    ScopedEnvironment m_log;
    QString m_folder;
    QString m_windowsFolder;
};

} // namespace

class FormWineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (const QString missing = wineMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        pinTestEnvironment();
        m_xvfb = std::make_unique<XvfbServer>();
        QVERIFY(m_xvfb->ok());
        m_display = std::make_unique<ScopedEnvironment>("DISPLAY", m_xvfb->display());
        m_prefix = std::make_unique<WinePrefix>();
        QVERIFY2(m_prefix->error().isEmpty(), qPrintable(m_prefix->error()));
    }
    void cleanup() {
        if (m_prefix)
            QTRY_COMPARE_WITH_TIMEOUT(wineProcessesOf(QStringLiteral("ORQ7.exe")), QList<pid_t>(),
                                      10000);
    }
    void cleanupTestCase() {
        m_prefix.reset();
        m_display.reset();
        m_xvfb.reset();
    }

    void entersABaseThenTheLastOne();
    void killProcessByNameEndsWindowsPrograms();
    void testEveryBaseWaitsForTheProductsWindow();
    void renamesEveryBaseThroughDriveC();

private:
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<ScopedEnvironment> m_display;
    std::unique_ptr<WinePrefix> m_prefix;
};

// Entrar writes the base into orqcon.ini and the product started through wine reads it and
// opens its ORQ.FDB through drive c:; Ultima Base starts it again on the same base.
void FormWineTest::entersABaseThenTheLastOne() {
    ProductsStayUp stayUp;
    Installation installation(*m_prefix, {"ALFA", "BETA"});
    installation.writeIniNaming("ALFA");
    {
        MessageLog messages;
        Window window({installation.windowsFolder()}, installation.folder());
        QVERIFY(window.show());
        QCOMPARE(window.names(), QStringList({"ALFA", "BETA"}));
        window.type("bet");

        window.key(Qt::Key_Return);

        QCOMPARE(messages.texts(), QStringList());
        const QStringList entered{"localhost", installation.databaseOf("BETA"), "1"};
        QTRY_COMPARE_WITH_TIMEOUT(installation.productStarts(), QList<QStringList>({entered}),
                                  30000);
    }
    {
        MessageLog messages;
        Window window({installation.windowsFolder()}, installation.folder());
        QVERIFY(window.show());

        QTest::mouseClick(window.ultimaBase, Qt::LeftButton);

        QCOMPARE(messages.texts(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(installation.productStarts().size(), 2, 30000);
        QCOMPARE(installation.productStarts().last(),
                 QStringList({"localhost", installation.databaseOf("BETA"), "1"}));
    }
    // Both stay up, as the real product does, until they are ended by name.
    QCOMPARE(wineProcessesOf(QStringLiteral("ORQ7.exe")).size(), 2);
    QVERIFY(orq::sys::KillProcessByName(QStringLiteral("ORQ7.exe")));
    QCOMPARE(wineProcessesOf(QStringLiteral("ORQ7.exe")), QList<pid_t>());
}

// Windows programs run by wine, started by their Windows path (the process shows it as its
// command line, and its program file is the wine loader) or by their native path: ended by the
// Windows program's name or path, and only those.
void FormWineTest::killProcessByNameEndsWindowsPrograms() {
    ProductsStayUp stayUp;
    Installation installation(*m_prefix, {});
    const QString other = installation.folder() + QStringLiteral("/Outro.exe");
    QVERIFY(QFile::copy(installation.product(), other));
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    const QString windowsProduct = installation.windowsFolder() + QStringLiteral("\\ORQ7.exe");
    const QString windowsOther = installation.windowsFolder() + QStringLiteral("\\Outro.exe");
    for (const QString& program : {windowsProduct, installation.product(), windowsOther}) {
        QProcess starter;
        starter.setProgram(wine);
        starter.setArguments({program});
        starter.setStandardInputFile(QProcess::nullDevice());
        starter.setStandardOutputFile(QProcess::nullDevice());
        starter.setStandardErrorFile(QProcess::nullDevice());
        QVERIFY(starter.startDetached());
    }
    QTRY_COMPARE_WITH_TIMEOUT(installation.productStarts().size(), 3, 30000);
    const QList<pid_t> products = wineProcessesOf(QStringLiteral("ORQ7.exe"));
    QCOMPARE(products.size(), 2);
    QCOMPARE(wineProcessesOf(QStringLiteral("Outro.exe")).size(), 1);
    QStringList commandLines;
    for (const pid_t pid : products)
        commandLines << QString::fromUtf8(
            readBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').value(0));
    QVERIFY2(commandLines.contains(windowsProduct), qPrintable(commandLines.join(u' ')));

    QVERIFY(orq::sys::KillProcessByName(QStringLiteral("orq7.EXE")));

    QCOMPARE(wineProcessesOf(QStringLiteral("ORQ7.exe")), QList<pid_t>());
    QCOMPARE(wineProcessesOf(QStringLiteral("Outro.exe")).size(), 1);
    QVERIFY(!orq::sys::KillProcessByName(QStringLiteral("ORQ7.exe")));
    QVERIFY(orq::sys::KillProcessByName(windowsOther));
    QCOMPARE(wineProcessesOf(QStringLiteral("Outro.exe")), QList<pid_t>());
}

// Testar ORQDEF em todas with the Windows product's own "Aguarde..." window: each base is held
// while the window is open, and every ORQ7.exe is ended after it.
void FormWineTest::testEveryBaseWaitsForTheProductsWindow() {
    ProductsStayUp stayUp;
    const int holdMs = 2500;
    ScopedEnvironment aguarde("ORQ7_AGUARDE_MS", QByteArray::number(holdMs));
    Installation installation(*m_prefix, {"UM", "DOIS", "TRES"});
    installation.writeIniNaming("UM");
    MessageLog messages;
    Window window({installation.windowsFolder()}, installation.folder());
    QVERIFY(window.show());
    // From the second row to the last, in the list's own order.
    const QStringList tested = window.names().mid(1);
    QCOMPARE(tested.size(), 2);
    window.list().setSelectedRow(&window.list().row(1));
    QElapsedTimer clock;
    clock.start();

    window.key(Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(installation.productStarts(),
             QList<QStringList>({{"localhost", installation.databaseOf(tested[0]), "1"},
                                 {"localhost", installation.databaseOf(tested[1]), "1"}}));
    // Each product's window held its base past the first look at 1.5 s.
    QVERIFY2(clock.elapsed() >= 2 * holdMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(wineProcessesOf(QStringLiteral("ORQ7.exe")), QList<pid_t>());
    QCOMPARE(window.selected(), tested[1]);
}

// Renomear Pastas para UF on the bases of a root opened as c:\...\Varnelo\ORQ_7 in the prefix
// wineboot made, against the real Firebird server: every base gets its suffix.
void FormWineTest::renamesEveryBaseThroughDriveC() {
    Installation installation(*m_prefix, {});
    orqfb::makeRoot(installation.windowsFolder(), {"BASE1=SP", "BASE2=RJ", "FILIAL=MG"}, {});
    installation.writeIniNaming("BASE1");
    MessageLog messages;
    Window window({installation.windowsFolder()}, installation.folder());
    QVERIFY(window.show());
    QCOMPARE(window.names().size(), 3);
    messages.replies = {orq::ui::MessageResult::Yes};

    window.key(Qt::Key_U, Qt::ControlModifier);

    QTRY_VERIFY_WITH_TIMEOUT(window.edit->isEnabled(), 60000);
    QCOMPARE(messages.texts().size(), 1);
    QCOMPARE(folderNames(installation.folder() + QStringLiteral("/ORQ_DADOS")),
             QStringList({"BASE1_SP", "BASE2_RJ", "FILIAL_MG"}));
}

QTEST_MAIN(FormWineTest)
#include "test_app_form_wine.moc"
