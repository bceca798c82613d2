// "Renomear Pastas para UF" through the window, against the real Firebird server that
// scripts/test.sh starts: the listed bases get their state suffix, the window is locked while
// workers hold rows, and the final rescan shows the real names.
#include "FormFixture.h"
#include "MakeRoot.h"

#include "system/Error.h"
#include "system/Firebird.h"

using namespace orqtest;
using orq::ui::MessageIcon;
using orq::ui::MessageResult;

namespace {

const QString kQuestion =
    QStringLiteral("É necessário manter o ORQ e o IBExpert fechados. Deseja Continuar?");

// Real bases in the bench's root, and orqcon.ini naming that root's ORQ_DADOS.
void makeBases(const Bench& bench, const QStringList& bases) {
    orqfb::makeRoot(bench.root(), bases, {});
    bench.writeIniNaming(bench.root() + QStringLiteral("/ORQ_DADOS/QUALQUER/ORQ.FDB"));
}

// Answers Yes to the confirmation of Ctrl+U and waits until the batch has unlocked the window.
bool renameEveryBase(Window& window, MessageLog& messages) {
    messages.replies = {MessageResult::Yes};
    window.key(Qt::Key_U, Qt::ControlModifier);
    return QTest::qWaitFor([&] { return window.edit->isEnabled(); }, 60000);
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

class FormRenameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pinTestEnvironment(); }

    void renamesTheListedBases();
    void answeredNoChangesNothing();
    void theListStaysWhileWorkersHoldRows();
    void aBaseInUseGetsAnErroBox();
    void renamesTheBasesOfTheDefaultInstallation();
    void aRealPathWithAColonIsNamedInTheBox();
};

void FormRenameTest::renamesTheListedBases() {
    Bench bench;
    makeBases(bench, {"BASE1=SP", "BASE2=RJ", "FILIAL=MG", "JA_SP=SP"});
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    window.type("base");
    QCOMPARE(sorted(window.names()), QStringList({"BASE1", "BASE2"}));
    messages.replies = {MessageResult::Yes};

    window.key(Qt::Key_U, Qt::ControlModifier);

    QCOMPARE(messages.texts(), QStringList{kQuestion});
    QCOMPARE(messages.requests[0].title, QStringLiteral("Renomear Pastas para UF"));
    QCOMPARE(messages.requests[0].icon, MessageIcon::Question);
    QTRY_VERIFY_WITH_TIMEOUT(window.edit->isEnabled(), 60000);
    QCOMPARE(messages.texts(), QStringList{kQuestion});
    // Only the listed rows were visited; the rescan re-applied the filter.
    QCOMPARE(sorted(folderNames(bench.root() + QStringLiteral("/ORQ_DADOS"))),
             QStringList({"BASE1_SP", "BASE2_RJ", "FILIAL", "JA_SP"}));
    QCOMPARE(sorted(window.names()), QStringList({"BASE1_SP", "BASE2_RJ"}));
    QCOMPARE(window.count->text(), QStringLiteral("2"));
    for (QWidget* control :
         std::initializer_list<QWidget*>{window.combo, window.atualizar, window.opcoes,
                                         window.entrar, window.ultimaBase, window.cancelar})
        QVERIFY(control->isEnabled());
    QVERIFY(readBytes(bench.cataloguePath()).contains("BASE1_SP,"));
}

void FormRenameTest::answeredNoChangesNothing() {
    Bench bench;
    makeBases(bench, {"BASE1=SP"});
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());

    window.key(Qt::Key_U, Qt::ControlModifier);

    QCOMPARE(messages.texts(), QStringList{kQuestion});
    QVERIFY(window.edit->isEnabled());
    QCOMPARE(folderNames(bench.root() + QStringLiteral("/ORQ_DADOS")), QStringList{"BASE1"});
}

// A worker's "Erro" box is open while others still hold rows: a header click, a copy command,
// a second batch and typing change nothing, and the box's text is the server's own.
void FormRenameTest::theListStaysWhileWorkersHoldRows() {
    Bench bench;
    makeBases(bench, {"SEM=-", "BASE1=SP", "BASE2=RJ"});
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    const QStringList before = window.names();
    QStringList duringTheBox;
    int boxes = 0;
    messages.whileShown = [&](const orq::ui::MessageRequest& request) {
        if (request.title != QStringLiteral("Erro"))
            return;
        ++boxes;
        window.clickHeader(0);
        window.key(Qt::Key_N, Qt::ControlModifier);
        window.key(Qt::Key_U, Qt::ControlModifier);
        window.type("zz");
        duringTheBox = window.names();
    };
    messages.replies = {MessageResult::Yes, MessageResult::Yes, MessageResult::Yes};

    window.key(Qt::Key_U, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(window.edit->isEnabled(), 60000);

    QCOMPARE(boxes, 1);
    // The captions may already carry a suffix; what matters is the rows and their order.
    QCOMPARE(duringTheBox.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        QVERIFY2(duringTheBox[i].startsWith(before[i]), qPrintable(duringTheBox[i]));
    QStringList texts = messages.texts();
    QCOMPARE(texts.first(), kQuestion);
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[1].contains(QStringLiteral("Table unknown")), qPrintable(texts[1]));
    QCOMPARE(messages.requests[1].icon, MessageIcon::Error);
    QCOMPARE(window.edit->text(), QString());
    QCOMPARE(sorted(folderNames(bench.root() + QStringLiteral("/ORQ_DADOS"))),
             QStringList({"BASE1_SP", "BASE2_RJ", "SEM"}));
}

// A base the product has open (an attachment the test holds) gets an "Erro" box naming it instead
// of a rename; the other bases go on, and the confirmation is the same as ever.
void FormRenameTest::aBaseInUseGetsAnErroBox() {
    Bench bench;
    makeBases(bench, {"BASE1=SP", "ABERTA=RJ", "BASE2=MG"});
    const QString database = bench.root() + QStringLiteral("/ORQ_DADOS/ABERTA/ORQ.FDB");
    const orq::sys::FirebirdConnection product = orq::sys::FirebirdConnection::attach(
        orqfb::connectionString({}, database), orqfb::ServerOptions().login);
    MessageLog messages;
    Window window({bench.root()}, bench.programFolder());
    QVERIFY(window.show());
    QVERIFY(renameEveryBase(window, messages));

    QCOMPARE(
        messages.texts(),
        QStringList({kQuestion, QStringLiteral("A pasta da base \"ABERTA\" não foi "
                                               "renomeada: o banco de dados \"%1\" está em "
                                               "uso. Feche o ORQ e o IBExpert e tente de novo.")
                                    .arg(database)}));
    QCOMPARE(messages.requests[1].title, QStringLiteral("Erro"));
    QCOMPARE(messages.requests[1].icon, MessageIcon::Error);
    QCOMPARE(sorted(folderNames(bench.root() + QStringLiteral("/ORQ_DADOS"))),
             QStringList({"ABERTA", "BASE1_SP", "BASE2_MG"}));
    QCOMPARE(sorted(window.names()), QStringList({"ABERTA", "BASE1_SP", "BASE2_MG"}));
}

// The default installation: a root opened as c:\Varnelo\ORQ_7 in a prefix laid out as wineboot
// leaves it (dosdevices/c: a link to ../drive_c), and CAMINHO stored through drive c:.
void FormRenameTest::renamesTheBasesOfTheDefaultInstallation() {
    FakeWinePrefix prefix;
    Bench bench;
    const QString root = QStringLiteral("c:\\Varnelo\\ORQ_7");
    orqfb::makeRoot(root, {"BASE1=SP", "BASE2=RJ", "BASE3=MG"}, {});
    bench.writeIniNaming(QStringLiteral("C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\BASE1\\ORQ.FDB"));
    MessageLog messages;
    Window window({root}, bench.programFolder());
    QVERIFY(window.show());
    QCOMPARE(sorted(window.names()), QStringList({"BASE1", "BASE2", "BASE3"}));
    QVERIFY(renameEveryBase(window, messages));
    QCOMPARE(messages.texts(), QStringList{kQuestion});
    QCOMPARE(folderNames(prefix.driveCFolder() + QStringLiteral("/Varnelo/ORQ_7/ORQ_DADOS")),
             QStringList({"BASE1_SP", "BASE2_RJ", "BASE3_MG"}));
    QCOMPARE(sorted(window.names()), QStringList({"BASE1_SP", "BASE2_RJ", "BASE3_MG"}));
}

// A base whose real path holds a colon cannot be named to the server: its box says which path
// and why, in the program's words rather than the server's.
void FormRenameTest::aRealPathWithAColonIsNamedInTheBox() {
    Bench bench;
    const QString root = bench.root() + QStringLiteral("/raiz:7");
    makeBase(root, QStringLiteral("BASE1"), 10, QDateTime::currentDateTime());
    bench.writeIniNaming(root + QStringLiteral("/ORQ_DADOS/QUALQUER/ORQ.FDB"));
    MessageLog messages;
    Window window({root}, bench.programFolder());
    QVERIFY(window.show());
    QVERIFY(renameEveryBase(window, messages));
    QCOMPARE(
        messages.texts(),
        QStringList({kQuestion, QStringLiteral("O banco \"%1/ORQ_DADOS/BASE1/ORQ.FDB\" não pode "
                                               "ser aberto pelo servidor Firebird: o caminho "
                                               "contém \":\", que o servidor lê como o nome "
                                               "de outro computador")
                                    .arg(root)}));
    QCOMPARE(messages.requests[1].title, QStringLiteral("Erro"));
    QCOMPARE(folderNames(root + QStringLiteral("/ORQ_DADOS")), QStringList{"BASE1"});
}

QTEST_MAIN(FormRenameTest)
#include "test_app_form_rename.moc"
