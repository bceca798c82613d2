// The Firebird client wrapper against the private server scripts/test.sh starts
// (scripts/firebird.sh, 127.0.0.1:3055, user XUQORQ), on real databases made by tools/orqfb.

#include "system/Firebird.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <arpa/inet.h>
#include <clocale>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using orq::sys::FirebirdConnection;
using orq::sys::FirebirdError;
using orq::sys::FirebirdLogin;

// Tests the Firebird client wrapper against a running server, on scratch databases that the orqfb
// tool builds. initTestCase must run first: it creates one database per base name under m_root,
// then edits some of them through FirebirdConnection::execute to get cases the generator cannot
// make. Every other slot attaches to one of those bases through database(), runs firstText or
// execute, and compares the text, the absent value or the FirebirdError message it gets. The
// metatype declaration lets std::optional<QString> serve as a data column, so that no row and a
// NULL value can both be written as an empty optional.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Server part of every remote database name, in the client's host/port form; database() joins it
// to a file path with a colon.
const QString server = QStringLiteral("localhost/3055");
// Reads the uf of the row with the lowest codigo, so adding rows in any order never changes which
// state comes back; it gives no value when the table is empty.
const QString firstState = QStringLiteral("select first 1 uf from empresa order by codigo");

// Login used for every attach except the error rows; it sets no charset, and accentedRoundTrip
// fills one in on a copy.
FirebirdLogin product() {
    return {QStringLiteral("XUQORQ"), QStringLiteral("quh")};
}

// Whether anything accepts a TCP connection on the loopback address at that port.
bool listening(quint16 port) {
    // SOCK_CLOEXEC keeps this probe descriptor out of any process started while it is open, such
    // as orqfb.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A blocking connect counts as listening only when the connection is accepted; refused,
    // unreachable or failed gives false, and the socket is closed either way.
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

// The listing includes "." and ".." and briefly its own descriptor, so the number is off by a
// constant; nothingIsLeftBehind only compares two readings, so that constant cancels out.
int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).count()) - 2;
}

// The twenty bases the threads read, each with a state of its own.
const QStringList parallelStates = {
    QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
    QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
    QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
    QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
    QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN")};

} // namespace

// m_root lives as long as the test object, so the bases made in initTestCase stay for every slot
// and go away with the object.
class FirebirdTest : public QObject {
    Q_OBJECT

    orqtest::TempFolder m_root;

    // Path on this machine of a base's database file, ORQ_DADOS/<base>/ORQ.FDB under m_root.
    QString file(const QString& base) const {
        return m_root.file(QStringLiteral("ORQ_DADOS/%1/ORQ.FDB").arg(base));
    }
    // Remote form of a base, for example database("SP") gives server + ":" + the SP file path; the
    // "no host" error row shows that the bare path is refused.
    QString database(const QString& base) const { return server + u':' + file(base); }

    // Runs the generator the way a developer does; its output is one line per base.
    QByteArray
    orqfb(const QStringList& arguments, int* exitCode,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        // The environment is a parameter so a test can change the loader's path; by default the
        // child sees this process's environment.
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(qEnvironmentVariable("ORQ_TEST_BIN") + QStringLiteral("/orqfb"));
        process.setArguments(arguments);
        process.start();
        // After a minute the whole run is stopped with qFatal, so a hung generator cannot stall
        // the suite.
        if (!process.waitForFinished(60000))
            qFatal("orqfb did not finish");
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Standard output and error are joined so a check can find a message on either stream.
        return process.readAllStandardOutput() + process.readAllStandardError();
    }

private slots:
    void initTestCase() {
        // As a program started with LANG=C (CI, a service) runs: the client library must still
        // reach files whose names hold accents. Before the first attach, which fixes its choice.
        std::setlocale(LC_ALL, "C");
        // Without the server every later slot would fail at attach; stopping here gives one
        // readable reason instead.
        QVERIFY2(listening(3055), "No Firebird server on 127.0.0.1:3055. scripts/test.sh starts "
                                  "one; by hand: bash scripts/firebird.sh start /tmp/orq-firebird");
        // Each argument after the path is name=state. The rows in firstText_data show the effect
        // of each: "Vazia=" has no row, "SemTabela=-" lacks the empresa table, "Varias" gets one
        // row per listed state, and "Curta" holds a state shorter than its column.
        QStringList arguments = {
            QStringLiteral("make-root"),   m_root.path(),
            QStringLiteral("SP=SP"),       QStringLiteral("Vazia="),
            QStringLiteral("SemTabela=-"), QStringLiteral("Varias=RJ,SP,BA"),
            QStringLiteral("Curta=S"),     QStringLiteral("Nula=XX"),
            QStringLiteral("Texto="),      QStringLiteral("Padaria São João=PE")};
        // P0 to P19 each get their own state from parallelStates, so a thread that read the wrong
        // base returns a state that does not match its index.
        for (qsizetype i = 0; i < parallelStates.size(); ++i)
            arguments << QStringLiteral("P%1=%2").arg(i).arg(parallelStates[i]);
        int exitCode = 0;
        const QByteArray output = orqfb(arguments, &exitCode);
        QVERIFY2(exitCode == 0, output.constData());
        // One output line per base: the arguments less "make-root" and the path, 8 named bases
        // plus 20 parallel ones, so 28 lines from 30 arguments.
        QCOMPARE(output.count('\n'), arguments.size() - 2);

        // What the generator cannot say: a NULL state, and a lowest codigo inserted last.
        FirebirdConnection nula = FirebirdConnection::attach(database("Nula"), product());
        // Every row of Nula is set to NULL, so firstText must return an empty optional rather than
        // an empty string.
        nula.execute(QStringLiteral("update empresa set uf = null"));
        FirebirdConnection varias = FirebirdConnection::attach(database("Varias"), product());
        // Codigo 0 is lower than any the generator wrote and is inserted after them, so "MG" is
        // expected only if the order by decides, not the order of insertion.
        varias.execute(QStringLiteral("insert into empresa (codigo, uf) values (0, 'MG')"));
        FirebirdConnection texto = FirebirdConnection::attach(database("Texto"), product());
        // Texto gets an empty single-column table for accentedRoundTrip; 40 characters hold its
        // longest text, which has 19.
        texto.execute(QStringLiteral("create table t (v varchar(40))"));
    }

    // A generated root holds what the product's scan expects and nothing else.
    void generatedRoot() {
        // The generator leaves only ORQ_DADOS at the top, and each base folder holds ORQ.FDB plus
        // an empty SYSTEM.DAT.
        QCOMPARE(orqtest::folderNames(m_root.path()), QStringList{QStringLiteral("ORQ_DADOS")});
        QCOMPARE(orqtest::folderNames(m_root.file(QStringLiteral("ORQ_DADOS/SP"))),
                 (QStringList{QStringLiteral("ORQ.FDB"), QStringLiteral("SYSTEM.DAT")}));
        QCOMPARE(QFileInfo(m_root.file(QStringLiteral("ORQ_DADOS/SP/SYSTEM.DAT"))).size(), 0);

        // An existing base is refused whole and left as it was.
        const QByteArray before = orqtest::readBytes(file("SP"));
        int exitCode = 0;
        const QByteArray output = orqfb({QStringLiteral("make-root"), m_root.path(),
                                         QStringLiteral("Nova=RS"), QStringLiteral("SP=AM")},
                                        &exitCode);
        // Nova comes before SP in the request but is not created: the whole request is refused
        // before anything is written, and SP keeps its exact bytes.
        QCOMPARE(exitCode, 1);
        QVERIFY2(output.contains("exists already"), output.constData());
        QVERIFY(!QFileInfo::exists(file("Nova")));
        QCOMPARE(orqtest::readBytes(file("SP")), before);
    }

    void firstText_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("sql");
        // An empty optional stands for both "no row" and "NULL value", which the wrapper is
        // expected to report the same way.
        QTest::addColumn<std::optional<QString>>("expected");
        const auto text = [](const char* s) {
            return std::optional<QString>(QString::fromUtf8(s));
        };
        QTest::newRow("one row") << "SP" << firstState << text("SP");
        QTest::newRow("no row") << "Vazia" << firstState << std::optional<QString>();
        QTest::newRow("NULL") << "Nula" << firstState << std::optional<QString>();
        QTest::newRow("lowest codigo, inserted last") << "Varias" << firstState << text("MG");
        // Curta's state goes into a CHAR column, and firstText returns it as the server pads it,
        // with a trailing blank up to the column length, here "S ".
        QTest::newRow("CHAR keeps its padding") << "Curta" << firstState << text("S ");
        // The folder name has accents while the process runs in the C locale set by initTestCase,
        // so this row checks that the client still finds the file.
        QTest::newRow("accented folder name") << "Padaria São João" << firstState << text("PE");
        // Varias holds codigo 0 to 3, and the integer comes back as the text "3".
        QTest::newRow("integer, converted by the server")
            << "Varias"
            << "select max(codigo) from empresa" << text("3");
        // Codigo 2 is the second state given to Varias, SP; the codigo column that follows it in
        // the select list is ignored.
        QTest::newRow("only the first column counts")
            << "Varias"
            << "select uf, codigo from empresa where codigo = 2" << text("SP");
    }
    void firstText() {
        QFETCH(QString, base);
        QFETCH(QString, sql);
        QFETCH(std::optional<QString>, expected);
        FirebirdConnection connection = FirebirdConnection::attach(database(base), product());
        // Each row attaches on its own, so no row depends on state left by another.
        QCOMPARE(connection.firstText(sql), expected);
        connection.close();
        // After close the connection reports that it is no longer open.
        QVERIFY(!connection.isOpen());
    }

    // Texts go in and come out through the program's own Windows-1252 table, and a WIN1252
    // column stores one byte per character; a UTF8 connection reads the same column the same.
    void accentedRoundTrip_data() {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("bytes");
        // All four values are compared as text, since firstText returns the server's conversion to
        // text even for octet_length and ascii_val.
        QTest::addColumn<QString>("secondByte");
        const auto u = [](const char* s) { return QString::fromUtf8(s); };
        // São takes 3 bytes in the column, and its second character, ã, has code 227.
        QTest::newRow("WIN1252 São") << "WIN1252" << u("São") << u("São") << "3"
                                     << "227";
        // "€ Ação" is 6 characters in 6 bytes; the euro sign fits in one byte, and the second
        // character is a blank, code 32.
        QTest::newRow("WIN1252 euro, 0x80") << "WIN1252" << u("€ Ação") << u("€ Ação") << "6"
                                            << "32";
        // Ω is not in the code page and is stored as "?", so 2 bytes are stored and the second
        // character, x, has code 120.
        QTest::newRow("WIN1252 outside the code page") << "WIN1252" << u("Ωx") << u("?x") << "2"
                                                       << "120";
        // Through a UTF8 connection the column still stores one byte per character: São is 3
        // bytes, not the 4 it takes in UTF-8.
        QTest::newRow("UTF8 São") << "UTF8" << u("São") << u("São") << "3"
                                  << "227";
        // 19 characters give 19 bytes; the second, ç, has code 231.
        QTest::newRow("UTF8 Açougue Três Irmãos")
            << "UTF8" << u("Açougue Três Irmãos") << u("Açougue Três Irmãos") << "19"
            << "231";
    }
    void accentedRoundTrip() {
        QFETCH(QString, charset);
        QFETCH(QString, written);
        QFETCH(QString, read);
        QFETCH(QString, bytes);
        QFETCH(QString, secondByte);
        FirebirdLogin login = product();
        login.charset = charset;
        // The connection's charset only decides how text travels between client and server; the
        // column keeps its own.
        FirebirdConnection connection = FirebirdConnection::attach(database("Texto"), login);
        // Emptying the table first lets each row read back exactly its own text, whatever an
        // earlier row left.
        connection.execute(QStringLiteral("delete from t"));
        // The text goes straight into the SQL literal; this is workable only because no row's text
        // holds a quote.
        connection.execute(QStringLiteral("insert into t (v) values ('%1')").arg(written));
        QCOMPARE(connection.firstText(QStringLiteral("select v from t")), read);
        // Counted and read in the column's own character set, on the server.
        QCOMPARE(connection.firstText(QStringLiteral("select octet_length(v) from t")), bytes);
        QCOMPARE(connection.firstText(QStringLiteral("select ascii_val(substring(v from 2 for 1)) "
                                                     "from t")),
                 secondByte);
    }

    // The texts are Firebird's own, as the user will read them.
    void errors_data() {
        // The expected message must equal error.message() exactly, line breaks included.
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // The server gives this one message for a wrong password, an unknown user and a refused
        // administrator alike, so the three rows share it.
        const QString login = QStringLiteral("Your user name and password are not defined. Ask "
                                             "your database administrator to set up a Firebird "
                                             "login.");
        QTest::newRow("wrong password") << database("SP") << "XUQORQ"
                                        << "QUH"
                                        << "" << login;
        QTest::newRow("unknown user") << database("SP") << "NINGUEM"
                                      << "quh"
                                      << "" << login;
        // A server-wide administrator login is refused on this private server with the same
        // message as an unknown user.
        QTest::newRow("the system server's administrator") << database("SP") << "SYSDBA"
                                                           << "masterkey"
                                                           << "" << login;
        // The message quotes the path exactly as it was given, so the expected text is built from
        // the same file() call.
        const QString missing = file("Nenhuma");
        QTest::newRow("database file missing")
            << server + u':' + missing << "XUQORQ"
            << "quh"
            << ""
            << "I/O error during \"open\" operation for file \"" + missing +
                   "\"\n-Error while trying to open file\n-No such file or directory";
        // The accented path must come back in the message unchanged, even though the process runs
        // in the C locale.
        const QString accented = file("Não Há");
        QTest::newRow("missing, accented name")
            << server + u':' + accented << "XUQORQ"
            << "quh"
            << ""
            << "I/O error during \"open\" operation for file \"" + accented +
                   "\"\n-Error while trying to open file\n-No such file or directory";
        // SYSTEM.DAT is an empty file, so the server opens it but fails while reading it as a
        // database.
        const QString notDatabase = m_root.file(QStringLiteral("ORQ_DADOS/SP/SYSTEM.DAT"));
        QTest::newRow("not a database") << server + u':' + notDatabase << "XUQORQ"
                                        << "quh"
                                        << ""
                                        << "I/O error during \"read\" operation for file \"" +
                                               notDatabase + "\"\n-File size is less than expected";
        // Column 24 is where the table name starts in firstState: "select first 1 uf from " is 23
        // characters long.
        QTest::newRow("table missing")
            << database("SemTabela") << "XUQORQ"
            << "quh" << firstState
            << "Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-EMPRESA\n-At line 1, "
               "column 24";
        // The wrapper gives its own message, before any server contact, when the name has no host
        // part.
        QTest::newRow("no host: would open the file in this process")
            << file("SP") << "XUQORQ"
            << "quh"
            << ""
            << "No server named for the database \"" + file("SP") + "\"";
        // Port 3056 is expected to be unused; errors() skips this row when something answers
        // there.
        QTest::newRow("server not running")
            << "localhost/3056:" + file("SP") << "XUQORQ"
            << "quh"
            << ""
            << "Unable to complete network request to host \"localhost\".\n-Failed to establish "
               "a connection.";
    }
    void errors() {
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        // The row's expected message holds only when nothing listens on that port, so a busy port
        // skips the row rather than failing it.
        if (database.startsWith(QLatin1String("localhost/3056:")) && listening(3056))
            QSKIP("something listens on 127.0.0.1:3056; this case needs a port nothing uses");
        try {
            // An error may come from attach or, when the row has SQL, from the query; both paths
            // end in the same catch.
            FirebirdConnection connection =
                FirebirdConnection::attach(database, {user, password, QStringLiteral("WIN1252")});
            if (!sql.isEmpty())
                connection.firstText(sql);
            // Reached only if neither the attach nor the query threw.
            QFAIL("no error");
        } catch (const FirebirdError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // A failed statement leaves the connection as it was; one that ran leaves nothing behind.
    void failuresLeaveTheConnectionUsable() {
        FirebirdConnection connection = FirebirdConnection::attach(database("Varias"), product());
        // Bare "select" fails when the statement is prepared, before anything is run.
        QVERIFY_THROWS_EXCEPTION(FirebirdError, connection.firstText(QStringLiteral("select")));
        QVERIFY_THROWS_EXCEPTION(FirebirdError,
                                 connection.execute(QStringLiteral("insert into nada values (1)")));
        // A conversion error during the fetch itself: the cursor was open when it failed.
        QVERIFY_THROWS_EXCEPTION(FirebirdError, connection.firstText(QStringLiteral(
                                                    "select cast(uf as integer) from empresa")));
        // After three failures, one of them during the fetch, the same connection still answers a
        // normal query.
        QCOMPARE(connection.firstText(firstState), QStringLiteral("MG"));
        // Every transaction of those was ended: only the query's own one is running now.
        QCOMPARE(connection.firstText(QStringLiteral(
                     "select count(*) from mon$transactions t join mon$attachments a on "
                     "a.mon$attachment_id = t.mon$attachment_id where a.mon$attachment_id = "
                     "current_connection")),
                 QStringLiteral("1"));
    }

    // A moved-from connection reports itself closed, a second close is harmless, and using a
    // closed connection throws a FirebirdError with a fixed message.
    void closeAndMove() {
        FirebirdConnection first = FirebirdConnection::attach(database("SP"), product());
        FirebirdConnection second = std::move(first);
        QVERIFY(!first.isOpen());
        QCOMPARE(second.firstText(firstState), QStringLiteral("SP"));
        second.close();
        second.close();
        try {
            second.firstText(firstState);
            QFAIL("no error");
        } catch (const FirebirdError& error) {
            QCOMPARE(error.message(), QStringLiteral("The Firebird connection is closed"));
        }
        // Assigning over an open connection detaches it.
        FirebirdConnection third = FirebirdConnection::attach(database("SP"), product());
        // Assigning replaces the open SP attachment; the answer from Vazia proves the new one is
        // in use.
        third = FirebirdConnection::attach(database("Vazia"), product());
        QCOMPARE(third.firstText(firstState), std::optional<QString>());
    }

    // Twenty threads, each with its own connection to its own database, all at once.
    void threadsEachWithTheirOwnConnection() {
        // Results are stored in a vector sized up front, and each thread writes only its own slot,
        // so the threads share no writable data; the checks run on the main thread after every
        // join.
        const qsizetype count = parallelStates.size();
        std::vector<QString> read(static_cast<size_t>(count));
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < count; ++i) {
            threads.emplace_back([&, i] {
                try {
                    FirebirdConnection connection = FirebirdConnection::attach(
                        database(QStringLiteral("P%1").arg(i)), product());
                    // An empty result is turned into "(nothing)" so it cannot pass for a state.
                    read[size_t(i)] = connection.firstText(firstState).value_or("(nothing)");
                    connection.close();
                } catch (const orq::Error& error) {
                    // An exception escaping a std::thread body would end the process, so errors
                    // are stored as text and show up as a failed comparison instead.
                    read[size_t(i)] = error.message();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (qsizetype i = 0; i < count; ++i)
            QCOMPARE(read[size_t(i)], parallelStates[i]);
    }

    // Attachments, statements and transactions are given back on every path: many rounds leave
    // no attachment on the server and no descriptor in this process.
    void nothingIsLeftBehind() {
        // The observer's own attachment is the one expected at the start and at the end; any extra
        // count would be an attachment leaked by the rounds.
        FirebirdConnection observer = FirebirdConnection::attach(database("SP"), product());
        const QString attachmentsOfTheUser =
            QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0 and "
                           "mon$user = current_user");
        QCOMPARE(observer.firstText(attachmentsOfTheUser), QStringLiteral("1"));
        // Taken after the observer attached, so only descriptors opened by the rounds can change
        // the count.
        const int descriptors = openDescriptors();
        for (int round = 0; round < 200; ++round) {
            FirebirdConnection connection = FirebirdConnection::attach(database("SP"), product());
            QCOMPARE(connection.firstText(firstState), QStringLiteral("SP"));
            // Even rounds close explicitly and odd ones rely on the destructor, so both ways of
            // ending an attachment are counted.
            if (round % 2 == 0)
                connection.close(); // else the destructor detaches
        }
        for (int round = 0; round < 50; ++round) {
            // Thrown out of a query, and out of an attach.
            FirebirdConnection connection =
                FirebirdConnection::attach(database("SemTabela"), product());
            // A query that fails on a missing table, then an attach that fails on a missing file;
            // neither may leave an attachment or a descriptor behind.
            QVERIFY_THROWS_EXCEPTION(FirebirdError, connection.firstText(firstState));
            QVERIFY_THROWS_EXCEPTION(FirebirdError,
                                     FirebirdConnection::attach(database("Nenhuma"), product()));
        }
        QCOMPARE(observer.firstText(attachmentsOfTheUser), QStringLiteral("1"));
        QCOMPARE(openDescriptors(), descriptors);
    }

    // The fake library goes into a fresh folder placed first in LD_LIBRARY_PATH, so the dynamic
    // loader finds it before any real client library.
    void clientLibraryThatCannotLoadIsAnError() {
        // The client library is loaded when a database is first opened: where it cannot be, that
        // fails with the loader's own words, and the program neither refuses to start nor
        // crashes. A file that is no library stands first in the loader's path.
        QTemporaryDir libraries;
        QVERIFY(libraries.isValid());
        QFile notALibrary(libraries.filePath(QStringLiteral("libfbclient.so.2")));
        QVERIFY(notALibrary.open(QIODevice::WriteOnly));
        notALibrary.write("not a library");
        notALibrary.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.path());
        QTemporaryDir root;
        int exitCode = 0;
        const QByteArray output =
            orqfb({QStringLiteral("make-root"), root.path(), QStringLiteral("SP=SP")}, &exitCode,
                  environment);
        // orqfb must exit with a normal code 1 rather than crash, and its output must name the
        // file the loader rejected.
        QCOMPARE(exitCode, 1);
        QVERIFY2(output.contains(notALibrary.fileName().toUtf8()), output.constData());
    }
};

QTEST_GUILESS_MAIN(FirebirdTest)
#include "test_system_firebird.moc"
