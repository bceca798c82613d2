// The copy commands meeting databases that a server has open: real databases on the private
// Firebird server scripts/test.sh starts on 127.0.0.1:3055, held open by attachments this test
// makes through the client library, as the product or a database tool would.
#include "MakeRoot.h"
#include "TestSupport.h"

#include "maintenance/BaseCopy.h"
#include "system/DatabaseUse.h"
#include "system/Error.h"
#include "system/FileSystem.h"
#include "system/Firebird.h"

#include <QtTest>

#include <optional>
#include <sys/stat.h>

using namespace orq;
using namespace orqtest;

namespace {

// The one instant every fetch here reads; a database set aside then is named
// 20140305080709_ORQ.FDB, which the Yes and unreadable-local cases look for.
const QDateTime kNow(QDate(2014, 3, 5), QTime(8, 7, 9));

// Built with forward slashes for this platform's file calls, while the product's own messages
// spell the same path with backslashes, as the refusal text compared below shows.
QString databaseOf(const QString& root, const QString& base) {
    return root + QStringLiteral("/ORQ_DADOS/") + base + QStringLiteral("/ORQ.FDB");
}

// Each returned connection is kept alive for exactly as long as a test needs that database to
// count as open, since the fetch's question or refusal follows from it.
sys::FirebirdConnection attach(const QString& file) {
    return sys::FirebirdConnection::attach(orqfb::connectionString({}, file),
                                           orqfb::ServerOptions().login);
}

// The questions put, each answered with the next reply (No when none is left).
struct Questions {
    QList<Question> asked;
    QList<bool> replies;
    Asker function() {
        // Replies are used in order and removed as they are used, so with replies {true} the first
        // question gets Yes and any further one gets No; with none given, every question gets No.
        return [this](const Question& question) {
            asked << question;
            return !replies.isEmpty() && replies.takeFirst();
        };
    }
};

// The real copy; whileCopying runs each time it tells its progress.
struct Copier {
    int calls = 0;
    std::function<void()> whileCopying;
    FileCopier function() {
        return [this](const QString& source, const QString& target, bool failIfExists) {
            // Counts each file copy requested, whether it succeeds or not, so zero proves nothing
            // was even started.
            ++calls;
            return sys::copyFile(source, target, failIfExists,
                                 [this](qint64, qint64) {
                                     if (whileCopying)
                                         whileCopying();
                                     // Never cancels, so a fetch that stops here stops for its own
                                     // reasons, not the copier's.
                                     return true;
                                 })
                .ok();
        };
    }
};

std::function<QDateTime()> fixedClock() {
    // Fixed so the kept file's name is known in advance.
    return [] { return kNow; };
}

} // namespace

// All test functions share one server root made once in initTestCase, so each one must leave it as
// it found it, or later folder snapshots would differ.
class BaseCopyInUseTest : public QObject {
    Q_OBJECT

    TempFolder m_server;
    QString root() const { return m_server.path(); }

private slots:
    void initTestCase() {
        try {
            // Makes BASE1 as a real database; if the server cannot be reached every test here
            // would fail for that reason, so the run stops at once with the error.
            orqfb::makeRoot(root(), QStringList{"BASE1=SP"}, {});
        } catch (const Error& error) {
            QFAIL(qPrintable(QStringLiteral("the Firebird server of scripts/firebird.sh must run "
                                            "on 127.0.0.1:3055: ") +
                             error.message()));
        }
    }

    void theQuestion();
    void newBaseOfADatabaseInUse_data();
    void newBaseOfADatabaseInUse();
    void fetchOfADatabaseInUse_data();
    void fetchOfADatabaseInUse();
    void fetchOverALocalDatabaseInUse();
    void fetchOverALocalDatabaseOpenedDuringTheCopy();
    void fetchOverALocalDatabaseThatCannotBeAsked();
};

void BaseCopyInUseTest::theQuestion() {
    const Question question = inUseCopyQuestion(QStringLiteral("Copiar Base"), "Padaria São João");
    QCOMPARE(question.title, QStringLiteral("Copiar Base"));
    QCOMPARE(question.text,
             QStringLiteral("A base \"Padaria São João\" está aberta no servidor Firebird (o ORQ "
                            "ou outro programa a está usando). Uma cópia feita agora pode sair "
                            "inconsistente.\n\nCopiar mesmo assim?"));
}

// Asked only while the source is held open; No creates nothing at all.
void BaseCopyInUseTest::newBaseOfADatabaseInUse_data() {
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("yes");
    QTest::newRow("held, answered No") << true << false;
    QTest::newRow("held, answered Yes") << true << true;
    QTest::newRow("not held") << false << false;
}

void BaseCopyInUseTest::newBaseOfADatabaseInUse() {
    QFETCH(bool, held);
    QFETCH(bool, yes);
    const auto before = folderSnapshot(root());
    // Empty in the not-held row, so no connection exists there; in held rows it closes when the
    // function returns.
    std::optional<sys::FirebirdConnection> connection;
    if (held)
        connection = attach(databaseOf(root(), "BASE1"));
    Questions questions;
    // One reply only: exactly one question is expected when held, and in the not-held row the
    // reply goes unused.
    questions.replies = {yes};
    Copier copier;

    const bool created =
        createNewBase(root(), "BASE1", "NOVA", copier.function(), questions.function());

    QCOMPARE(questions.asked.size(), held ? 1 : 0);
    if (held) {
        QCOMPARE(questions.asked[0].title, QStringLiteral("Nova Base"));
        QCOMPARE(questions.asked[0].text, inUseCopyQuestion("Nova Base", "BASE1").text);
    }
    // Two copies expected when anything is copied: ORQ.FDB and SYSTEM.DAT.
    const bool copies = !held || yes;
    QCOMPARE(created, copies);
    QCOMPARE(copier.calls, copies ? 2 : 0);
    if (copies) {
        QCOMPARE(folderNames(root() + "/ORQ_DADOS/NOVA"), QStringList({"ORQ.FDB", "SYSTEM.DAT"}));
        // NOVA is removed so the shared root matches the snapshot again and the next row can
        // create NOVA anew, since an existing base is never overwritten.
        QVERIFY(QDir(root() + "/ORQ_DADOS/NOVA").removeRecursively());
    }
    QCOMPARE(folderSnapshot(root()), before);
}

// The source held open on the server root: asked first; No copies and changes nothing.
void BaseCopyInUseTest::fetchOfADatabaseInUse_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered No") << false;
    QTest::newRow("answered Yes") << true;
}

void BaseCopyInUseTest::fetchOfADatabaseInUse() {
    QFETCH(bool, yes);
    TempFolder program;
    // An existing local base, so a Yes must replace it and keep the old content aside under the
    // stamp.
    makeFullBase(program.path(), "BASE1", "local antigo", kNow);
    const auto before = folderSnapshot(program.path());
    // The server's database is held open for the whole fetch, which is what makes it ask.
    sys::FirebirdConnection held = attach(databaseOf(root(), "BASE1"));
    Questions questions;
    questions.replies = {yes};
    Copier copier;

    const bool copied = fetchBase(root(), program.path(), "BASE1", fixedClock(), copier.function(),
                                  questions.function());

    QCOMPARE(copied, yes);
    QCOMPARE(questions.asked.size(), 1);
    QCOMPARE(questions.asked[0].title, QStringLiteral("Copiar Base"));
    QCOMPARE(questions.asked[0].text, inUseCopyQuestion("Copiar Base", "BASE1").text);
    if (yes) {
        // The local database now holds the very bytes of the server's.
        QCOMPARE(readBytes(databaseOf(program.path(), "BASE1")),
                 readBytes(databaseOf(root(), "BASE1")));
        QCOMPARE(readBytes(program.file("ORQ_DADOS/BASE1/20140305080709_ORQ.FDB")),
                 QByteArray("local antigo"));
    } else {
        QCOMPARE(copier.calls, 0);
        QCOMPARE(folderSnapshot(program.path()), before);
    }
}

// The product has the local base open: the fetch is refused before anything is copied, and
// without a question about the source.
void BaseCopyInUseTest::fetchOverALocalDatabaseInUse() {
    TempFolder program;
    orqfb::makeRoot(program.path(), QStringList{"BASE1=RJ"}, {});
    const auto before = folderSnapshot(program.path());
    const QString local = databaseOf(program.path(), "BASE1");
    sys::FirebirdConnection product = attach(local);
    // The source is open too; since no question is asked, the check on the local database must
    // come before the one on the source.
    sys::FirebirdConnection tool = attach(databaseOf(root(), "BASE1"));
    Questions questions;
    Copier copier;

    try {
        fetchBase(root(), program.path(), "BASE1", fixedClock(), copier.function(),
                  questions.function());
        QFAIL("a local database in use must not be replaced");
    } catch (const Error& error) {
        QCOMPARE(error.message(),
                 QStringLiteral("A base \"BASE1\" deste computador está aberta no ORQ (\"%1\" "
                                "está em uso). Feche o ORQ e tente de novo; nada foi copiado")
                     .arg(program.path() + "\\ORQ_DADOS\\BASE1\\ORQ.FDB"));
    }
    QCOMPARE(questions.asked.size(), 0);
    QCOMPARE(copier.calls, 0);
    QCOMPARE(folderSnapshot(program.path()), before);
    // The product's attachment still answers, with the value its base was made with, so the
    // database under it was not replaced.
    QCOMPARE(product.firstText("select uf from empresa"), QStringLiteral("RJ"));
}

// Opened while the copy ran: the whole copy is thrown away and the local base is as it was.
void BaseCopyInUseTest::fetchOverALocalDatabaseOpenedDuringTheCopy() {
    TempFolder program;
    orqfb::makeRoot(program.path(), QStringList{"BASE1=RJ"}, {});
    const auto before = folderSnapshot(program.path());
    std::optional<sys::FirebirdConnection> product;
    Copier copier;
    copier.whileCopying = [&] {
        // Attaches only on the first progress report, so the local database becomes open after the
        // copy has begun and was free when the fetch started.
        if (!product)
            product = attach(databaseOf(program.path(), "BASE1"));
    };
    Questions questions;

    try {
        fetchBase(root(), program.path(), "BASE1", fixedClock(), copier.function(),
                  questions.function());
        QFAIL("a local database opened meanwhile must not be replaced");
    } catch (const Error& error) {
        QVERIFY2(error.message().startsWith(
                     QStringLiteral("A base \"BASE1\" deste computador está aberta no ORQ")),
                 qPrintable(error.message()));
    }

    // The copy ran to its end before the refusal; the unchanged snapshot shows that finished copy
    // was removed again.
    QCOMPARE(copier.calls, 1);
    QVERIFY(product);
    QCOMPARE(folderSnapshot(program.path()), before);
}

// A local database that cannot be asked (here: one the user may not read) is no reason to stop
// nor to ask.
void BaseCopyInUseTest::fetchOverALocalDatabaseThatCannotBeAsked() {
    TempFolder program;
    makeFullBase(program.path(), "BASE1", "local antigo", kNow);
    const QString local = databaseOf(program.path(), "BASE1");
    // Folders open to everyone so the unprivileged user can still create the incoming copy and set
    // the old database aside.
    for (const QString& folder :
         {program.path(), program.file("ORQ_DADOS"), program.file("ORQ_DADOS/BASE1")})
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    // Write-only for its owner, so the unprivileged user cannot read the database to tell whether
    // it is in use.
    QVERIFY(::chmod(QFile::encodeName(local).constData(), 0200) == 0);
    // The server's root readable by everybody for the copy.
    for (const QString& folder : {root(), root() + "/ORQ_DADOS", root() + "/ORQ_DADOS/BASE1"})
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    // Readable by everyone so the copy from the server can still be made.
    QVERIFY(::chmod(QFile::encodeName(databaseOf(root(), "BASE1")).constData(), 0644) == 0);
    Questions questions;
    Copier copier;

    bool copied = false;
    {
        // The unprivileged identity lasts only for this block; the checks after it run as before.
        Unprivileged user;
        QVERIFY(user.ok());
        // The premise of the test: the local database's use cannot be told, rather than being free
        // or open.
        QCOMPARE(sys::databaseUse(local), sys::DatabaseUse::CannotTell);
        copied = fetchBase(root(), program.path(), "BASE1", fixedClock(), copier.function(),
                           questions.function());
    }

    QVERIFY(copied);
    QCOMPARE(questions.asked.size(), 0);
    // The local database was replaced despite the unknown state, and no question was put for it.
    QCOMPARE(readBytes(local), readBytes(databaseOf(root(), "BASE1")));
    QCOMPARE(readBytes(program.file("ORQ_DADOS/BASE1/20140305080709_ORQ.FDB")),
             QByteArray("local antigo"));
}

// Runs the tests without a window, as the copy commands need none.
QTEST_GUILESS_MAIN(BaseCopyInUseTest)
#include "test_maintenance_base_copy_in_use.moc"
