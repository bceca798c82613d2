// Whether a database file is held open by a server, asked of real databases on the private
// Firebird server scripts/test.sh starts on 127.0.0.1:3055, while this test holds attachments to
// them through the client library.
#include "system/DatabaseUse.h"

#include "MakeRoot.h"
#include "TestSupport.h"
#include "system/Firebird.h"

#include <QtTest>

#include <sys/stat.h>

using orq::sys::DatabaseUse;
using orq::sys::databaseUse;
using orq::sys::FirebirdConnection;

namespace {

orq::sys::FirebirdLogin product() {
    return {QStringLiteral("XUQORQ"), QStringLiteral("quh")};
}

} // namespace

class DatabaseUseTest : public QObject {
    Q_OBJECT

    orqtest::TempFolder m_root;

    QString file(const QString& base) const {
        return m_root.file(QStringLiteral("ORQ_DADOS/%1/ORQ.FDB").arg(base));
    }
    FirebirdConnection attach(const QString& base) const {
        return FirebirdConnection::attach(orqfb::connectionString({}, file(base)), product());
    }

private slots:
    void initTestCase() {
        try {
            orqfb::makeRoot(m_root.path(), QStringList{"SP=SP", "RJ=RJ", "Linger=MG"}, {});
        } catch (const orq::Error& error) {
            QFAIL(qPrintable(QStringLiteral("the Firebird server of scripts/firebird.sh must run "
                                            "on 127.0.0.1:3055: ") +
                             error.message()));
        }
    }

    // In use from the first attachment to the end of the last one, and only that database.
    void attachedAndDetached() {
        QCOMPARE(databaseUse(file("SP")), DatabaseUse::Free);
        FirebirdConnection first = attach("SP");
        QCOMPARE(databaseUse(file("SP")), DatabaseUse::InUse);
        QCOMPARE(databaseUse(file("RJ")), DatabaseUse::Free);
        FirebirdConnection second = attach("SP");
        first.close();
        QCOMPARE(databaseUse(file("SP")), DatabaseUse::InUse);
        // Asking takes nothing from the server: the attachment still works.
        QCOMPARE(second.firstText(QStringLiteral("select uf from empresa")), QStringLiteral("SP"));
        second.close();
        QCOMPARE(databaseUse(file("SP")), DatabaseUse::Free);
        // Nor does asking hold anything: the server attaches again at once.
        attach("SP").close();
        QCOMPARE(databaseUse(file("SP")), DatabaseUse::Free);
    }

    // With a linger, the server keeps the database open after the last detach, and says so.
    void withLinger() {
        FirebirdConnection owner = attach("Linger");
        owner.execute(QStringLiteral("alter database set linger to 2"));
        owner.close();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(databaseUse(file("Linger")), DatabaseUse::InUse);
        QTRY_COMPARE_WITH_TIMEOUT(databaseUse(file("Linger")), DatabaseUse::Free, 15000);
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        FirebirdConnection again = attach("Linger");
        again.execute(QStringLiteral("alter database drop linger"));
        again.close();
        QCOMPARE(databaseUse(file("Linger")), DatabaseUse::Free);
    }

    // What cannot be asked is never taken for free nor for in use.
    void cannotTell() {
        orqtest::TempFolder scratch;
        QCOMPARE(databaseUse(scratch.file("nenhum/ORQ.FDB")), DatabaseUse::CannotTell);
        QCOMPARE(databaseUse(scratch.path()), DatabaseUse::CannotTell);
        const QString fifo = scratch.file("fila");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(databaseUse(fifo), DatabaseUse::CannotTell);
        const QString closed = scratch.file("ORQ.FDB");
        orqtest::writeBytes(closed, "dados");
        QVERIFY(QFile::setPermissions(closed, QFileDevice::WriteOwner));
        orqtest::Unprivileged user;
        QVERIFY(user.ok());
        QCOMPARE(databaseUse(closed), DatabaseUse::CannotTell);
    }

    // A Windows-form path reaches the same file.
    void windowsFormPath() {
        FirebirdConnection held = attach("RJ");
        QCOMPARE(databaseUse(m_root.path() + QStringLiteral("\\ORQ_DADOS\\RJ\\ORQ.FDB")),
                 DatabaseUse::InUse);
    }
};

QTEST_GUILESS_MAIN(DatabaseUseTest)
#include "test_system_database_use.moc"
