// The window's copy commands meeting databases that the private Firebird server (scripts/test.sh,
// 127.0.0.1:3055) has open, through attachments this test holds as the product would: the
// question they put offers No, No changes nothing, and a local database in use is not replaced.
// One test answers the real message boxes with the keyboard; the others through the test hook.
#include "FormFixture.h"
#include "MakeRoot.h"

#include "maintenance/BaseCopy.h"
#include "system/Firebird.h"

#include <QMessageBox>
#include <QTimer>

using namespace orqtest;
using orq::sys::MessageButtons;
using orq::sys::MessageIcon;
using orq::sys::MessageResult;

namespace {

QString databaseOf(const QString& root, const QString& base) {
    return root + QStringLiteral("/ORQ_DADOS/") + base + QStringLiteral("/ORQ.FDB");
}

orq::sys::FirebirdConnection attach(const QString& file) {
    return orq::sys::FirebirdConnection::attach(orqfb::connectionString({}, file),
                                                orqfb::ServerOptions().login);
}

QString inUseText(const QString& base) {
    return QStringLiteral("A base \"%1\" está aberta no servidor Firebird (o ORQ ou outro "
                          "programa a está usando). Uma cópia feita agora pode sair "
                          "inconsistente.\n\nCopiar mesmo assim?")
        .arg(base);
}

// A server root holding REMOTA, made known beside the program's own root, and the window on it
// with REMOTA selected, ready for "Copiar para mim".
struct ServerRoot {
    TempFolder server;
    QString database() const { return databaseOf(server.path(), QStringLiteral("REMOTA")); }
    static void open(Window& window) {
        window.pickRoot(1);
        QVERIFY(window.mnCopiar->isEnabled());
        window.list().setSelectedRow(&window.list().row(int(window.names().indexOf("REMOTA"))));
    }
};

} // namespace

class FormInUseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pinTestEnvironment(); }

    void newBaseAsksWithNoOffered_data();
    void newBaseAsksWithNoOffered();
    void newBaseThroughTheRealBoxes();
    void copyToMeAsksForTheSource_data();
    void copyToMeAsksForTheSource();
    void copyToMeRefusesALocalDatabaseInUse();
};

void FormInUseTest::newBaseAsksWithNoOffered_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered No") << false;
    QTest::newRow("answered Yes") << true;
}

void FormInUseTest::newBaseAsksWithNoOffered() {
    QFETCH(bool, yes);
    Bench bench;
    orqfb::makeRoot(bench.root(), QStringList{"SP=SP", "RJ=RJ"}, {});
    const orq::sys::FirebirdConnection held = attach(databaseOf(bench.root(), "SP"));
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    window.list().setSelectedRow(&window.list().row(int(window.names().indexOf("SP"))));
    const auto before = folderSnapshot(bench.root());
    messages.replies = {MessageResult::Yes, yes ? MessageResult::Yes : MessageResult::No};
    messages.inputs = {QStringLiteral("NOVA")};

    window.key(Qt::Key_N, Qt::ControlModifier);

    QCOMPARE(messages.texts(), QStringList({"Copiar SP?", inUseText("SP")}));
    const orq::sys::MessageRequest& question = messages.requests[1];
    QCOMPARE(question.title, QStringLiteral("Nova Base"));
    QCOMPARE(question.icon, MessageIcon::Question);
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    QCOMPARE(question.defaultAnswer, MessageResult::No);
    // The first question keeps offering Yes.
    QCOMPARE(messages.requests[0].defaultAnswer, MessageResult::Yes);
    if (yes) {
        QCOMPARE(folderNames(bench.root() + "/ORQ_DADOS/NOVA"),
                 QStringList({"ORQ.FDB", "SYSTEM.DAT"}));
        QVERIFY(window.names().contains("NOVA"));
    } else {
        QCOMPARE(folderSnapshot(bench.root()), before);
        QCOMPARE(window.names(), QStringList({"RJ", "SP"}));
    }
}

// The boxes themselves, answered with Enter as a user in a hurry would: the confirmation takes
// Yes, the name is typed, and the question about the database in use takes No.
void FormInUseTest::newBaseThroughTheRealBoxes() {
    Bench bench;
    orqfb::makeRoot(bench.root(), QStringList{"SP=SP"}, {});
    const orq::sys::FirebirdConnection held = attach(databaseOf(bench.root(), "SP"));
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    const auto before = folderSnapshot(bench.root());
    QStringList seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const QAbstractButton* offered = box->defaultButton();
            seen << box->windowTitle() + u'|' + box->text() + u'|' +
                        (offered == box->button(QMessageBox::No)    ? "No"
                         : offered == box->button(QMessageBox::Yes) ? "Yes"
                                                                    : "?");
            QTest::keyClick(box, Qt::Key_Return);
        } else if (auto* name = modal->findChild<QLineEdit*>(QStringLiteral("InputText"))) {
            seen << QStringLiteral("name");
            QTest::keyClicks(name, QStringLiteral("NOVA"));
            QTest::keyClick(name, Qt::Key_Return);
        }
    });
    answer.start(20);

    window.key(Qt::Key_N, Qt::ControlModifier);

    QCOMPARE(seen, QStringList({"Nova Base|Copiar SP?|Yes", "name",
                                "Nova Base|" + inUseText("SP") + "|No"}));
    QCOMPARE(folderSnapshot(bench.root()), before);
}

// The base on the server root is held open: asked after the confirmation; No fetches nothing.
void FormInUseTest::copyToMeAsksForTheSource_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered No") << false;
    QTest::newRow("answered Yes") << true;
}

void FormInUseTest::copyToMeAsksForTheSource() {
    QFETCH(bool, yes);
    Bench bench;
    ServerRoot server;
    orqfb::makeRoot(server.server.path(), QStringList{"REMOTA=SP"}, {});
    makeFullBase(bench.programFolder(), "REMOTA", "local antigo", utc(2013, 3, 5));
    bench.writeHosts({bench.programFolder(), doubledBackslashRoot(server.server.path())});
    const orq::sys::FirebirdConnection held = attach(server.database());
    MessageLog messages;
    Window window({}, bench.programFolder());
    QVERIFY(window.show());
    ServerRoot::open(window);
    const auto before = folderSnapshot(bench.programFolder() + "/ORQ_DADOS");
    messages.replies = {MessageResult::Yes, yes ? MessageResult::Yes : MessageResult::No};

    window.key(Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(messages.texts(),
             QStringList({"Copiar base selecionada para seu computador?", inUseText("REMOTA")}));
    QCOMPARE(messages.requests[1].title, QStringLiteral("Copiar Base"));
    QCOMPARE(messages.requests[1].buttons, MessageButtons::YesNo);
    QCOMPARE(messages.requests[1].defaultAnswer, MessageResult::No);
    const QString local = bench.programFolder() + "/ORQ_DADOS/REMOTA";
    if (yes) {
        QCOMPARE(readBytes(local + "/ORQ.FDB"), readBytes(server.database()));
        QCOMPARE(QDir(local).entryList({"*_ORQ.FDB"}, QDir::Files).size(), 1);
    } else {
        QCOMPARE(folderSnapshot(bench.programFolder() + "/ORQ_DADOS"), before);
    }
}

// The local base is open in the product: refused with the reason, before anything is copied.
void FormInUseTest::copyToMeRefusesALocalDatabaseInUse() {
    Bench bench;
    ServerRoot server;
    orqfb::makeRoot(server.server.path(), QStringList{"REMOTA=SP"}, {});
    orqfb::makeRoot(bench.programFolder(), QStringList{"REMOTA=RJ"}, {});
    bench.writeHosts({bench.programFolder(), doubledBackslashRoot(server.server.path())});
    const QString local = databaseOf(bench.programFolder(), "REMOTA");
    const orq::sys::FirebirdConnection product = attach(local);
    MessageLog messages;
    Window window({}, bench.programFolder());
    QVERIFY(window.show());
    ServerRoot::open(window);
    const auto before = folderSnapshot(bench.programFolder() + "/ORQ_DADOS");
    messages.replies = {MessageResult::Yes};

    window.key(Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(messages.texts(),
             QStringList({"Copiar base selecionada para seu computador?",
                          QStringLiteral("A base \"REMOTA\" deste computador está aberta no ORQ "
                                         "(\"%1\\ORQ_DADOS\\REMOTA\\ORQ.FDB\" está em uso). Feche "
                                         "o ORQ e tente de novo; nada foi copiado.")
                              .arg(bench.programFolder())}));
    QCOMPARE(messages.requests[1].icon, MessageIcon::Error);
    QCOMPARE(messages.requests[1].buttons, MessageButtons::Ok);
    QCOMPARE(folderSnapshot(bench.programFolder() + "/ORQ_DADOS"), before);
    // Still on the server root: nothing was fetched to go back for.
    QCOMPARE(window.combo->currentText(), doubledBackslashRoot(server.server.path()));
}

QTEST_MAIN(FormInUseTest)
#include "test_app_form_in_use.moc"
