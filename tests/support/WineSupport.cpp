#include "WineSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

namespace orqtest {

namespace {

// Empty when wine is not on PATH; wineMissing relies on that to report it.
QString wine() {
    return QStandardPaths::findExecutable(QStringLiteral("wine"));
}

// Runs a Wine tool to its end with nothing of the test's attached, so that no process it leaves
// behind (the wine server, the prefix's services) holds the test's output open.
bool runQuietly(const QString& program, const QStringList& arguments, int timeoutMs,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // On timeout the tool is killed and given up to 5 s more, so the QProcess is not destroyed
    // while its process still runs; a timeout always counts as failure.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    // A crash counts as failure whatever exit code is reported; only a normal exit with code 0
    // succeeds.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Only the file name is compared, so any install location matches, and processes whose executable
// is one of the preloaders count too.
bool isWineLoader(const QString& exe) {
    const QString name = QFileInfo(exe).fileName();
    return name == u"wine" || name == u"wine64" || name == u"wine-preloader" ||
           name == u"wine64-preloader";
}

} // namespace

// Checks in order and gives the first reason found: wine itself, then wineboot and wineserver
// together.
QString wineMissing() {
    if (wine().isEmpty())
        return QStringLiteral("wine is not installed (Debian packages wine and wine64)");
    if (QStandardPaths::findExecutable(QStringLiteral("wineboot")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("wineserver")).isEmpty())
        return QStringLiteral("wine is installed without wineboot and wineserver");
    return QString();
}

// Every early return leaves m_prefix unset, so the destructor then ends no server.
WinePrefix::WinePrefix() {
    if (const QString missing = wineMissing(); !missing.isEmpty()) {
        m_error = missing;
        return;
    }
    const QString bin = qEnvironmentVariable("ORQ_TEST_BIN");
    if (bin.isEmpty()) {
        m_error = QStringLiteral("ORQ_TEST_BIN is not set");
        return;
    }
    // cleanPath resolves the "..", e.g. ORQ_TEST_BIN=/b/tests gives /b/wine-prefix, one prefix for
    // all tests of a build folder.
    m_path = QDir::cleanPath(bin + QStringLiteral("/../wine-prefix"));
    const QString ready = m_path + QStringLiteral("/.orq-ready");

    // The lock file sits beside the prefix, not in it, so removeRecursively below cannot delete
    // it; a stale time of 0 means its age alone never makes it stale, so another test's long
    // wineboot keeps it. The wait is at most 300 s.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(300000)) {
        m_error = QStringLiteral("the lock on %1 was not released").arg(m_path);
        return;
    }
    if (!QFile::exists(ready)) {
        // A prefix cut short (a killed run) is made again whole.
        QDir(m_path).removeRecursively();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), m_path);
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No prompt to install Mono or Gecko, which nothing here needs.
        environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        environment.remove(QStringLiteral("DISPLAY"));
        // wineboot -i builds the prefix, wineserver -w waits for that build's server to exit, and
        // the c: link is the evidence the layout exists; any failure leaves no ready marker, so
        // the next test starts over.
        if (!runQuietly(QStringLiteral("wineboot"), {QStringLiteral("-i")}, 240000, environment) ||
            !runQuietly(QStringLiteral("wineserver"), {QStringLiteral("-w")}, 60000, environment) ||
            !QFileInfo(m_path + QStringLiteral("/dosdevices/c:")).isSymLink()) {
            m_error = QStringLiteral("wineboot could not make the prefix %1").arg(m_path);
            return;
        }
        writeBytes(ready, QByteArray());
    }
    // Released before the scope's own server starts, so tests waiting on the lock need not wait
    // for that too.
    lock.unlock();

    // The variables are set only once the prefix exists; the default environment argument of
    // runQuietly is read at each call, so the calls below see them.
    m_prefix.emplace("WINEPREFIX", QFile::encodeName(m_path));
    m_debug.emplace("WINEDEBUG", "-all");
    // The server of this scope, kept up until it ends, and the prefix's services started with it,
    // so that the first Windows program a test starts comes up as fast as the next ones.
    // (A server already running for the prefix, one a killed test left, makes it fail; then that
    // one serves, and the scope ends it like its own.)
    runQuietly(QStringLiteral("wineserver"), {QStringLiteral("-p")}, 30000);
    if (!runQuietly(wine(), {windowsStandIn(), QStringLiteral("--profile")}, 120000))
        m_error = QStringLiteral("wine does not run programs in %1").arg(m_path);
}

// Only a constructor that got as far as setting WINEPREFIX started a server of this scope.
WinePrefix::~WinePrefix() {
    if (m_prefix)
        endAll();
}

// -k kills every process of the prefix's server; -w then waits until the server has gone.
void WinePrefix::endAll() const {
    runQuietly(QStringLiteral("wineserver"), {QStringLiteral("-k")}, 30000);
    runQuietly(QStringLiteral("wineserver"), {QStringLiteral("-w")}, 30000);
}

// qFatal ends the whole test process, not just the current test.
QString windowsStandIn() {
    const QString built = qEnvironmentVariable("ORQ_TEST_BIN") + QStringLiteral("/win/ORQ7.exe");
    if (!QFile::exists(built))
        qFatal("the Windows stand-in %s was not built (x86_64-w64-mingw32-gcc, Debian package "
               "gcc-mingw-w64-x86-64)",
               qPrintable(built));
    return built;
}

// Each call adds r or w, then file, section and key, and for a write its value: a write {f, s, k,
// "v"} adds w f s k v, a read adds r f s k.
std::optional<QList<std::optional<QString>>> windowsProfileCalls(const QList<ProfileCall>& calls,
                                                                 QString* error) {
    QStringList arguments{windowsStandIn(), QStringLiteral("--profile")};
    for (const ProfileCall& call : calls) {
        arguments << (call.write ? QStringLiteral("w") : QStringLiteral("r")) << call.file
                  << call.section << call.key;
        if (call.write)
            arguments << *call.write;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(wine(), arguments);
    // kill is harmless on a process that has finished; the error quotes the exit code and Qt's
    // error text.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        if (error)
            *error = QStringLiteral("wine ORQ7.exe --profile failed: exit %1, %2")
                         .arg(process.exitCode())
                         .arg(process.errorString());
        return std::nullopt;
    }
    // A trailing newline leaves an empty last piece, which is dropped: "+x\nz\n" gives two lines,
    // not three.
    QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A count mismatch fails the whole run rather than pairing answers with the wrong calls.
    if (lines.size() != calls.size()) {
        if (error)
            *error = QStringLiteral("%1 answers to %2 calls").arg(lines.size()).arg(calls.size());
        return std::nullopt;
    }
    QList<std::optional<QString>> answers;
    // A line starting with '+' gives the text after it ("+" alone gives ""); any other line gives
    // nothing.
    for (const QByteArray& line : lines) {
        if (line.startsWith('+'))
            answers.append(QString::fromUtf8(line.mid(1)));
        else
            answers.append(std::nullopt);
    }
    return answers;
}

// Only numeric /proc entries are processes; one whose exe link cannot be read, or whose cmdline
// cannot be opened, is skipped.
QList<pid_t> wineProcessesOf(const QString& programName) {
    QList<pid_t> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid || !isWineLoader(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // cmdline is NUL-separated and its first argument is the Windows program's path; its name
        // follows the last '\' or '/', e.g. "C:\ORQ\ORQ7.exe" gives "ORQ7.exe", and with neither
        // (qMax gives -1) the whole argument is the name.
        const QString first = QFile::decodeName(cmdline.readAll().split('\0').value(0));
        const QString name = first.mid(qMax(first.lastIndexOf(u'\\'), first.lastIndexOf(u'/')) + 1);
        if (name.compare(programName, Qt::CaseInsensitive) == 0)
            pids << pid_t(pid);
    }
    return pids;
}

} // namespace orqtest
