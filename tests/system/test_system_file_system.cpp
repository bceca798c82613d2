/*
 * Tests the orq::sys file layer through QtTest: folder listing, lookup and existence checks,
 * whole-file reads and writes, file versions, copies with progress, moves, replace-keeping-old,
 * removal, sameFile and createFolder. Most tests build a scratch tree under an
 * orqtest::FakeWinePrefix and pass Windows-style paths such as "c:\\ORQ_7\\ORQ.FDB", which the
 * layer resolves under prefix.driveC(); the results are then checked on the native tree with plain
 * POSIX calls and orqtest helpers. Failure rows compare the errno carried by a Status, or the
 * message of a thrown orq::Error, and then compare a describe() or folderNames() snapshot taken
 * before the call. Changes to the umask, modes or privileges are undone by scope guards or scoped
 * objects, so the next row starts clean.
 */
#include "system/Error.h"
#include "system/FileSystem.h"

#include "TestSupport.h"

#include <QFile>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace orq::sys;

namespace {

// Every entry a listing visits, as "name/" for a folder and "name" for anything else, sorted.
QStringList listing(const QString& folder, Status* status) {
    // Entries are collected through the callback and sorted afterwards, so the tests do not depend
    // on the order in which listFolder visits them.
    QStringList entries;
    *status = listFolder(folder, [&](const FolderEntry& entry) {
        // The trailing slash lets a test tell a link to a folder, which lists as a folder, from a
        // dangling link, which lists as a plain name.
        entries.append(entry.isFolder ? entry.name + u'/' : entry.name);
    });
    entries.sort();
    return entries;
}

// Fails fatally instead of using QVERIFY, because QVERIFY returns without a value and cannot be
// used in a function that returns one.
mode_t modeOf(const QString& nativePath) {
    struct stat st {};
    if (::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        qFatal("cannot stat %s", qPrintable(nativePath));
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits, so the result compares directly with literals such as 0644.
    return st.st_mode & 07777;
}

void setMode(const QString& nativePath, mode_t mode) {
    // chmod follows symbolic links, so on a link this changes the mode of the file it points to.
    if (::chmod(QFile::encodeName(nativePath).constData(), mode) != 0)
        qFatal("cannot chmod %s", qPrintable(nativePath));
}

// Content no single write() call takes whole from a small size limit, and more than one read.
QByteArray largeContent() {
    // The result is 200000 bytes. With the 4096-byte size limit used below, a write stops after
    // 4096 of them.
    QByteArray content;
    // The bytes cycle through 0..250, so content shifted by a few bytes does not compare equal.
    for (int i = 0; i < 200000; ++i)
        content.append(char(i % 251));
    return content;
}

// Returns the whole stat record, because the copy test needs the nanosecond parts of the access
// and modification times.
struct stat statOf(const QString& nativePath) {
    struct stat st {};
    if (::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        qFatal("cannot stat %s", qPrintable(nativePath));
    return st;
}

// Times to the nanosecond, so a copy that keeps only seconds shows.
void setTimes(const QString& nativePath, timespec access, timespec write) {
    // utimensat takes the access time first and the modification time second. Flag 0 follows
    // links.
    const timespec times[2] = {access, write};
    // AT_FDCWD makes a relative path resolve against the working directory. The paths passed here
    // are absolute.
    if (::utimensat(AT_FDCWD, QFile::encodeName(nativePath).constData(), times, 0) != 0)
        qFatal("cannot set the times of %s", qPrintable(nativePath));
}

// Bytes that do not repeat within any buffer a copy may use, so a part copied twice, skipped or
// shifted shows.
QByteArray patterned(qsizetype size) {
    // Qt::Uninitialized skips zero-filling, because the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // This is xorshift state. Any nonzero start works, because a zero state would stay zero
    // forever.
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        // These three shift-and-xor steps (13, 17, 5) form one xorshift32 step, whose sequence
        // does not repeat for far longer than any file used here.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the top byte of each state is kept, since the high bits mix better than the low
        // ones.
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// Larger than two of the copy's own buffers (4 MiB) and not a multiple of one.
constexpr qsizetype severalBuffers = (qsizetype(8) << 20) + 4321;

// A folder on a file system other than the one `than` is on, so the kernel will not copy between
// them (copy_file_range says EXDEV) and the copy runs through its own buffers; empty when this
// machine has none.
QString otherFileSystemThan(const QString& than) {
    // Compares the device number of /dev/shm with that of the given path. Equal devices mean the
    // same file system.
    struct stat here {};
    struct stat shm {};
    // Returns empty when /dev/shm is missing, is not a folder, cannot be examined, or shares the
    // path's device. Callers skip their test on empty.
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode) ||
        ::stat(QFile::encodeName(than).constData(), &here) != 0 || here.st_dev == shm.st_dev)
        return QString();
    // The caller makes its own TempFolder inside this folder, so nothing is written to /dev/shm
    // directly.
    return QStringLiteral("/dev/shm");
}

// What is at a path, to see that a failed operation left it as it was.
QString describe(const QString& nativePath) {
    // QFileInfo follows links, so a link to a folder describes as that folder's entries.
    const QFileInfo info(nativePath);
    if (info.isDir())
        return "folder: " + orqtest::folderNames(nativePath).join(u',');
    if (info.exists())
        return "file: " + QString::fromLatin1(orqtest::readBytes(nativePath).toHex());
    // Anything that neither exists nor is a folder, including a dangling link, describes as
    // "missing".
    return "missing";
}

using Reports = QList<std::pair<qint64, qint64>>;

} // namespace

// Each private slot is one test; a slot with a _data twin runs once per row, with the values read
// through QFETCH.
class FileSystemTest : public QObject {
    Q_OBJECT

private slots:
    // A base folder as users leave it: bases, a stray file, hidden entries, links.
    void listFolderShowsWhatAFolderSearchShows() {
        // Each FakeWinePrefix is fresh for its test, so the drive folders start empty.
        orqtest::FakeWinePrefix prefix;
        const QString dados = prefix.driveC() + "/ORQ_7/ORQ_DADOS";
        orqtest::makeFolder(dados + "/BASE1");
        orqtest::makeFolder(dados + "/Base Dois, SP");
        orqtest::makeFolder(dados + "/.git");
        orqtest::makeFolder(dados + "/..hidden too");
        orqtest::writeBytes(dados + "/.hidden", "x");
        orqtest::writeBytes(dados + "/leia-me.txt", "x");
        orqtest::writeBytes(dados + "/ORQ.FDB", "x");
        // A link to a folder, which is expected to list as a folder.
        QVERIFY(QFile::link(dados + "/BASE1", dados + "/atalho"));
        // A dangling link, which is expected to list as a plain name and not make the listing
        // fail.
        QVERIFY(QFile::link(dados + "/nothing", dados + "/quebrado"));

        // The status is preset to a failure, so status.ok() below proves that listFolder set it.
        Status status = Status::failure(EIO);
        // A Windows path with backslashes, resolved under the prefix's drive c:.
        const auto entries = listing("c:\\ORQ_7\\ORQ_DADOS", &status);
        QVERIFY(status.ok());
        // The expected list has "./" and "../" but none of the entries starting with a dot
        // ("..hidden too", ".git", ".hidden"). Links are followed: "atalho" lists as a folder and
        // "quebrado" as a plain name.
        QStringList expected{"./",          "../",     "BASE1/",  "Base Dois, SP/",
                             "leia-me.txt", "ORQ.FDB", "atalho/", "quebrado"};
        // Sorted in the same way as listing(), so the test does not depend on the order written
        // here.
        expected.sort();
        QCOMPARE(entries, expected);
    }

    void listFolderCannotStart_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("errnum");
        // Each row gives a path and the errno that listFolder must return without visiting
        // anything.
        QTest::newRow("missing folder") << "c:\\Falta" << ENOENT;
        QTest::newRow("a file") << "c:\\arquivo.txt" << ENOTDIR;
        // A path that goes below a file fails with ENOTDIR, not ENOENT.
        QTest::newRow("inside a file") << "c:\\arquivo.txt\\x" << ENOTDIR;
        // There is no q: drive in the prefix, so this reads as a missing path.
        QTest::newRow("missing drive") << "q:\\ORQ_7" << ENOENT;
        // A folder with mode 0 that the unprivileged user cannot read.
        QTest::newRow("no access") << "c:\\fechada" << EACCES;
    }
    void listFolderCannotStart() {
        QFETCH(QString, path);
        QFETCH(int, errnum);
        orqtest::FakeWinePrefix prefix;
        orqtest::writeBytes(prefix.driveC() + "/arquivo.txt", "x");
        orqtest::makeFolder(prefix.driveC() + "/fechada/BASE1");
        // The prefix must be traversable by the dropped user. Otherwise every row would fail with
        // EACCES and the ENOENT and ENOTDIR rows would test nothing.
        setMode(prefix.path(), 0755);
        // Mode 0 takes away read and search permission, so only "no access" gets EACCES.
        setMode(prefix.driveC() + "/fechada", 0);
        // Mode 0700 is given back on every exit, so the scratch tree, including BASE1 inside the
        // folder, can be removed.
        const auto reopen = qScopeGuard([&] { setMode(prefix.driveC() + "/fechada", 0700); });
        Status status;
        QStringList entries;
        {
            // Root bypasses permission bits, so the listing runs as another user. ok() is false
            // where privileges cannot be dropped.
            orqtest::Unprivileged unprivileged;
            if (!unprivileged.ok())
                QSKIP("cannot drop root privileges here");
            // The call sits inside the block, so privileges come back before the guard's chmod
            // runs.
            entries = listing(path, &status);
        }
        QVERIFY(!status.ok());
        QCOMPARE(status.error(), errnum);
        // A listing that cannot start must report no entries at all.
        QVERIFY(entries.isEmpty());
    }

    void lookupEntry() {
        orqtest::FakeWinePrefix prefix;
        const QString base = prefix.driveC() + "/ORQ_DADOS/BASE1";
        const QDateTime written(QDate(2013, 3, 5), QTime(17, 7, 9), Qt::UTC);
        // Makes BASE1/ORQ.FDB of 1263616 bytes with the given last-write time, as lookup at the
        // next step shows.
        orqtest::makeBase(prefix.driveC(), "BASE1", 1263616, written);
        orqtest::writeBytes(base + "/.oculto", "abc");

        const auto file = lookup("c:\\ORQ_DADOS\\BASE1\\ORQ.FDB");
        QVERIFY(file.has_value());
        QCOMPARE(file->size, qint64(1263616));
        // QDateTime equality compares instants, so this alone would also pass for a local-time
        // result.
        QCOMPARE(file->lastWriteUtc, written);
        // This line makes sure the returned time is in UTC and not only the same instant.
        QCOMPARE(file->lastWriteUtc.timeSpec(), Qt::UTC);
        QVERIFY(!file->isFolder);

        // The drive letter is uppercase here: drive letters resolve regardless of case.
        const auto folder = lookup("C:\\ORQ_DADOS\\BASE1");
        QVERIFY(folder.has_value());
        QVERIFY(folder->isFolder);

        // Lookup finds an entry whose name starts with a dot, even though listFolder leaves such
        // entries out.
        const auto hidden = lookup("c:\\ORQ_DADOS\\BASE1\\.oculto");
        QVERIFY(hidden.has_value());
        QCOMPARE(hidden->size, qint64(3));

        // A path under a missing folder gives no value; nothing is thrown.
        QVERIFY(!lookup("c:\\ORQ_DADOS\\BASE2\\ORQ.FDB").has_value());
    }

    void existence_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << "c:\\ORQ_7\\ORQDados.csv" << true << false;
        QTest::newRow("folder") << "c:\\ORQ_7" << false << true;
        // A trailing backslash still names the folder.
        QTest::newRow("folder with trailing backslash") << "c:\\ORQ_7\\" << false << true;
        QTest::newRow("missing") << "c:\\ORQ_8" << false << false;
        // A path below a file is neither a file nor a folder.
        QTest::newRow("below a file") << "c:\\ORQ_7\\ORQDados.csv\\x" << false << false;
        // Links are followed, so a link to a folder counts as a folder.
        QTest::newRow("link to a folder") << "c:\\link" << false << true;
        // A dangling link counts as neither.
        QTest::newRow("dangling link") << "c:\\dangling" << false << false;
    }
    void existence() {
        QFETCH(QString, path);
        QFETCH(bool, file);
        QFETCH(bool, folder);
        orqtest::FakeWinePrefix prefix;
        orqtest::makeFolder(prefix.driveC() + "/ORQ_7");
        orqtest::writeBytes(prefix.driveC() + "/ORQ_7/ORQDados.csv", "");
        QVERIFY(QFile::link(prefix.driveC() + "/ORQ_7", prefix.driveC() + "/link"));
        QVERIFY(QFile::link(prefix.driveC() + "/none", prefix.driveC() + "/dangling"));
        QCOMPARE(fileExists(path), file);
        QCOMPARE(folderExists(path), folder);
    }

    // Each write leaves the file and nothing else: no temporary file beside it.
    void readAndWrite() {
        orqtest::FakeWinePrefix prefix;
        // The content is large enough that a read or write looping over short transfers is
        // exercised.
        const QByteArray content = largeContent();
        const QStringList onlyTheFile{"dados.bin"};
        writeFile("c:\\dados.bin", content);
        QCOMPARE(orqtest::readBytes(prefix.driveC() + "/dados.bin"), content);
        QCOMPARE(readFile("c:\\dados.bin"), content);
        // The only entry in drive c: is the file itself, so no temporary file is left beside it.
        QCOMPARE(orqtest::folderNames(prefix.driveC()), onlyTheFile);
        // The second write is shorter, so reading back exactly "curto" shows that no tail of the
        // old content remains.
        writeFile("c:\\dados.bin", "curto");
        QCOMPARE(readFile("c:\\dados.bin"), QByteArray("curto"));
        QCOMPARE(orqtest::folderNames(prefix.driveC()), onlyTheFile);
        // Writing an empty array still leaves an empty file, not a removed one.
        writeFile("c:\\dados.bin", QByteArray());
        QCOMPARE(readFile("c:\\dados.bin"), QByteArray());
        QVERIFY(fileExists("c:\\dados.bin"));
        QCOMPARE(orqtest::folderNames(prefix.driveC()), onlyTheFile);
    }

    // A version read with the file is the version the file still has until something touches
    // it, and every kind of change gives another: the program's own writes, an in-place write
    // that keeps the size and the last-write second, a folder or nothing in its place.
    void fileVersionTellsEveryChange() {
        orqtest::FakeWinePrefix prefix;
        const QString native = prefix.driveC() + "/ORQDados.csv";
        const QString path = "c:\\ORQDados.csv";
        const QDateTime second(QDate(2013, 3, 5), QTime(14, 7, 9), Qt::UTC);
        orqtest::writeBytes(native, "ALFA");
        orqtest::setLastWrite(native, second);
        // readFile fills this with the version of the content it returned, so a caller can later
        // tell whether the file changed since that read.
        FileVersion read;
        QCOMPARE(readFile(path, &read), QByteArray("ALFA"));
        // Reading changes nothing, so a later fileVersion must still match the version taken with
        // the read.
        QCOMPARE(fileVersion(path), std::optional<FileVersion>(read));
        QCOMPARE(readFile(path), QByteArray("ALFA")); // reading changes nothing
        QCOMPARE(fileVersion(path), std::optional<FileVersion>(read));

        // Two changes, each applied to a file whose version has just been read. Each change must
        // give a version different from that one.
        const std::function<void()> changes[] = {
            [&] { writeFile(path, "ALFA"); },
            [&] {
                // ReadWrite opens without truncating, so "BETA" overwrites the four bytes in
                // place. The size stays 4.
                QFile file(native);
                QVERIFY(file.open(QIODevice::ReadWrite));
                file.write("BETA");
                file.close();
                // The last-write time goes back to the same whole second, so a version built on
                // size and that second alone could not tell this change.
                orqtest::setLastWrite(native, second);
            },
        };
        for (const auto& change : changes) {
            // before is taken anew each time round, so each change is measured against the state
            // just before it.
            const std::optional<FileVersion> before = fileVersion(path);
            QVERIFY(before);
            change();
            QVERIFY(fileVersion(path) != before);
        }
        QVERIFY(QFile::remove(native));
        // A missing file has no version.
        QCOMPARE(fileVersion(path), std::optional<FileVersion>());
        orqtest::makeFolder(native);
        QCOMPARE(fileVersion(path), std::optional<FileVersion>()); // a folder is no file
    }

    // The file is replaced, never rewritten in place: a reader that opened it before the write
    // still reads the old content whole, however much shorter the new one is.
    void writeReplacesTheFileWhole() {
        // A plain temporary folder with a native path. writeFile takes native paths as well as
        // Windows ones.
        orqtest::TempFolder folder;
        const QString file = folder.file("ORQDados.csv");
        const QByteArray old = largeContent();
        orqtest::writeBytes(file, old);
        QFile reader(file);
        // This descriptor is opened before the write and keeps the file that was there at open
        // time.
        QVERIFY(reader.open(QIODevice::ReadOnly));
        writeFile(file, "novo\r\n");
        // The reader still gets all 200000 old bytes. A write that truncated the file in place
        // would make this read come back short.
        QCOMPARE(reader.readAll(), old);
        QCOMPARE(orqtest::readBytes(file), QByteArray("novo\r\n"));
        // Only the replaced file remains, so the temporary file was renamed over it and not left
        // behind.
        QCOMPARE(orqtest::folderNames(folder.path()), QStringList{"ORQDados.csv"});
    }

    // Whatever stops a write, the old file stays byte for byte, nothing is left beside it, and
    // the message is the one an in-place write gave.
    void writeFailureKeepsTheOldFile_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("errnum");
        // With a 4096-byte size limit the 200000-byte write stops partway and fails with EFBIG.
        QTest::newRow("size limit reached midway") << "size limit" << EFBIG;
        // The file itself is writable, but the folder is not, so a new file cannot be made beside
        // the old one.
        QTest::newRow("read-only folder, writable file") << "read-only folder" << EACCES;
        // A shared lock held elsewhere makes the write fail with EWOULDBLOCK instead of waiting
        // for it.
        QTest::newRow("held by a reader") << "held" << EWOULDBLOCK;
        QTest::newRow("a folder in its place") << "folder" << EISDIR;
        QTest::newRow("folder does not exist") << "no folder" << ENOENT;
    }
    void writeFailureKeepsTheOldFile() {
        QFETCH(QString, setup);
        QFETCH(int, errnum);
        orqtest::FakeWinePrefix prefix;
        const QString folder = prefix.driveC() + "/ORQ_7";
        const QString native = folder + "/ORQDados.csv";
        // Not const, because the "no folder" row points it into a missing subfolder.
        QString path = QStringLiteral("c:\\ORQ_7\\ORQDados.csv");
        const QByteArray old = "BASE1,\"05/03/2013 14:07:09\",\"1.234,56\"\r\n";
        orqtest::makeFolder(folder);
        if (setup == "folder")
            orqtest::makeFolder(native);
        else if (setup == "no folder")
            path = QStringLiteral("c:\\ORQ_7\\Falta\\ORQDados.csv");
        else
            orqtest::writeBytes(native, old);
        if (setup == "read-only folder") {
            // The dropped user must be able to reach the folder. Otherwise the error would come
            // from the prefix and not from ORQ_7.
            setMode(prefix.path(), 0755);
            // Mode 0555 stops new entries in the folder but still allows entering it and opening
            // the file.
            setMode(folder, 0555);
            setMode(native, 0666); // only a write that bypasses a new file could get through
        }
        // Taken after setup, so a failed write must leave exactly these names: no temporary file
        // and nothing removed.
        const QStringList namesBefore = orqtest::folderNames(folder);

        QString message;
        {
            // Each optional is set up only for its row and torn down at the end of the block. The
            // lock is released, the limit lifted and privileges restored before the checks.
            std::optional<orqtest::HeldFile> held;
            std::optional<orqtest::FileSizeLimit> limit;
            std::optional<orqtest::Unprivileged> unprivileged;
            if (setup == "held")
                held.emplace(native, LOCK_SH);
            if (setup == "size limit")
                limit.emplace(4096);
            // emplace drops privileges, and ok() tells whether that worked. The skip leaves the
            // block, so the other optionals are destroyed on the way out.
            if (setup == "read-only folder" && !unprivileged.emplace().ok())
                QSKIP("cannot drop root privileges here");
            try {
                // On failure writeFile throws orq::Error. If nothing is thrown, message stays
                // empty and the comparison below fails.
                writeFile(path, largeContent());
            } catch (const orq::Error& error) {
                message = error.message();
            }
        }
        // The message names the path as the caller gave it, followed by the system's text for the
        // errno. Example: "Cannot create file \"c:\\ORQ_7\\ORQDados.csv\". " followed by the text
        // for EFBIG.
        QCOMPARE(
            message,
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, orqtest::errorText(errnum)));
        // A folder that stood in the file's place must still be a folder.
        if (setup == "folder")
            QVERIFY(QFileInfo(native).isDir());
        else if (setup != "no folder")
            QCOMPARE(orqtest::readBytes(native), old);
        QCOMPARE(orqtest::folderNames(folder), namesBefore);
        // Without write permission on the folder, its entries could not be removed when the
        // scratch tree is cleaned up.
        if (setup == "read-only folder") // so the scratch folder can go
            setMode(folder, 0755);
    }

    // A write or copy killed between making its temporary file and renaming it leaves that file
    // beside the target; the next write or copy to the same target removes it, unless a write in
    // progress holds it, and leaves the leftovers of other targets to their own next write.
    void leftoversOfKilledWritesAreCleared_data() {
        // Each row runs the same checks through writeFile or through copyFile.
        QTest::addColumn<bool>("copy");
        QTest::newRow("write") << false;
        QTest::newRow("copy") << true;
    }
    void leftoversOfKilledWritesAreCleared() {
        QFETCH(bool, copy);
        orqtest::TempFolder folder;
        orqtest::TempFolder sources;
        // Two targets in the same folder, so a later check can show that clearing one target's
        // leftovers leaves the other's alone.
        const QString target = folder.file("ORQDados.csv");
        const QString other = folder.file("ORQDados.Hosts.txt");
        const QString source = sources.file("ORQ.FDB");
        orqtest::writeBytes(target, "antes");
        orqtest::writeBytes(other, "c:\\Varnelo\\ORQ_7\r\n");
        orqtest::writeBytes(source, largeContent());
        // The copy passes failIfExists false, because the target already exists.
        const auto toTarget = [&] {
            if (copy)
                QCOMPARE(copyFile(source, target, false).error(), 0);
            else
                writeFile(target, largeContent());
        };
        // Collects the names of the form ".<target>.<anything>", which is the pattern the leftover
        // temporary files of that target take.
        const auto leftovers = [&](const QString& of) {
            QStringList names;
            for (const QString& name : orqtest::folderNames(folder.path())) {
                if (name.startsWith(u'.' + of + u'.'))
                    names << name;
            }
            return names;
        };
        // Run under a 4096-byte size limit, the write or copy is killed after making its temporary
        // file. It leaves exactly one leftover.
        QVERIFY(orqtest::killedBySizeLimit(toTarget, 4096));
        QCOMPARE(leftovers("ORQDados.csv").size(), 1);
        // Even a write that is killed itself has cleared the one before.
        QVERIFY(orqtest::killedBySizeLimit(toTarget, 4096));
        const QStringList targetLeftovers = leftovers("ORQDados.csv");
        QCOMPARE(targetLeftovers.size(), 1);
        // A killed write to the other target leaves one leftover of its own, alongside the one for
        // ORQDados.csv.
        QVERIFY(orqtest::killedBySizeLimit([&] { writeFile(other, largeContent()); }, 4096));
        const QStringList otherLeftovers = leftovers("ORQDados.Hosts.txt");
        QCOMPARE(otherLeftovers.size(), 1);
        // None of the killed runs touched the target.
        QCOMPARE(orqtest::readBytes(target), QByteArray("antes"));
        const QStringList files{"ORQDados.Hosts.txt", "ORQDados.csv"};
        const auto sorted = [](QStringList names) {
            names.sort();
            return names;
        };

        {
            // An exclusive lock on the leftover makes it look like the temporary file of a write
            // in progress.
            const orqtest::HeldFile inProgress(folder.file(targetLeftovers[0]), LOCK_EX);
            // This run must keep the locked leftover. The listing that follows still shows it next
            // to its own completed result.
            toTarget();
            QCOMPARE(orqtest::folderNames(folder.path()),
                     sorted(QStringList{targetLeftovers[0]} + otherLeftovers + files));
        }
        // With the lock released, the next run removes that leftover.
        toTarget();
        QVERIFY(orqtest::readBytes(target) == largeContent());
        // The other target's leftover is still there, because it is cleared only by a write to
        // that target.
        QCOMPARE(orqtest::folderNames(folder.path()), sorted(otherLeftovers + files));
        writeFile(other, "c:\\ORQ\r\n");
        // files needs no sorting: 'H' (0x48) comes before 'c' (0x63), so "ORQDados.Hosts.txt"
        // already comes first.
        QCOMPARE(orqtest::folderNames(folder.path()), files);
    }

    // The new file takes the mode of the file it replaces, whatever the umask; a new file is made
    // as any other, 0666 less the umask.
    void writeKeepsTheMode_data() {
        QTest::addColumn<int>("before"); // -1: no file yet
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("after");
        // A new file gets 0666 less the umask: 0666 & ~022 = 0644, and 0666 & ~077 = 0600.
        QTest::newRow("new file, umask 022") << -1 << 022 << 0644;
        QTest::newRow("new file, umask 077") << -1 << 077 << 0600;
        // A replaced file keeps its 0640 even though umask 077 would have allowed only 0600.
        QTest::newRow("replaced 0640, umask 077") << 0640 << 077 << 0640;
        QTest::newRow("replaced 0604, umask 022") << 0604 << 022 << 0604;
        QTest::newRow("replaced 0600, umask 0") << 0600 << 0 << 0600;
        // The execute bits, which no new file ever gets from 0666, still carry over from the old
        // file.
        QTest::newRow("replaced executable") << 0755 << 022 << 0755;
    }
    void writeKeepsTheMode() {
        QFETCH(int, before);
        QFETCH(int, umask);
        QFETCH(int, after);
        orqtest::TempFolder folder;
        const QString file = folder.file("ORQDados.Hosts.txt");
        if (before >= 0) {
            orqtest::writeBytes(file, "c:\\Varnelo\\ORQ_7\r\n");
            setMode(file, mode_t(before));
        }
        // umask returns the previous mask, and the guard puts it back even when a check fails and
        // returns early.
        const mode_t oldMask = ::umask(mode_t(umask));
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        writeFile(file, "\\\\srv01\\c$\r\n");
        QCOMPARE(int(modeOf(file)), after);
        QCOMPARE(orqtest::readBytes(file), QByteArray("\\\\srv01\\c$\r\n"));
    }

    // Root writing a file someone else owns must not take it from them.
    void writeKeepsTheOwner() {
        // Only root can give a file to another user, so the test is skipped for anyone else.
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        orqtest::TempFolder folder;
        const QString file = folder.file("ORQDados.csv");
        orqtest::writeBytes(file, "antes\r\n");
        // The file now belongs to user and group 65534, not to root.
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        // The new content is written as root. A new file would belong to root unless the old owner
        // is carried over.
        writeFile(file, "depois\r\n");
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
    }

    // A link stays a link: the file it points to gets the new content, beside that file.
    void writeThroughALink() {
        orqtest::TempFolder linkFolder, realFolder;
        const QString real = realFolder.file("ORQDados.csv");
        const QString link = linkFolder.file("ORQDados.csv");
        orqtest::writeBytes(real, "antes\r\n");
        // linkFolder/ORQDados.csv now points at the file in realFolder.
        QVERIFY(QFile::link(real, link));
        writeFile(link, "depois\r\n");
        // The link is still a link to the same file and was not replaced by a plain file.
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        QCOMPARE(orqtest::readBytes(real), QByteArray("depois\r\n"));
        // Neither folder has any extra entry, so the temporary file was made beside the real file
        // and renamed there.
        QCOMPARE(orqtest::folderNames(linkFolder.path()), QStringList{"ORQDados.csv"});
        QCOMPARE(orqtest::folderNames(realFolder.path()), QStringList{"ORQDados.csv"});
    }

    // The copy is the source byte for byte with its times and mode, whatever the umask, through
    // the kernel's copy on one file system and through the copy's own buffers across two; the
    // progress goes from (0, size) to (size, size) without going back, and nothing else is left
    // beside the copy.
    void copyKeepsContentTimesAndMode_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("acrossFileSystems");
        // Each size runs twice: once within one file system and once from another one.
        for (const bool across : {false, true}) {
            const char* where = across ? ", across file systems" : "";
            // An empty source checks the progress and metadata paths when there are no bytes to
            // move.
            QTest::addRow("empty%s", where) << qsizetype(0) << 0644 << across;
            QTest::addRow("small%s", where) << qsizetype(1000) << 0640 << across;
            // severalBuffers is (8 << 20) + 4321 = 8392929 bytes: two full 4 MiB buffers plus 4321
            // left over.
            QTest::addRow("several buffers%s", where) << severalBuffers << 0755 << across;
        }
    }
    void copyKeepsContentTimesAndMode() {
        QFETCH(qsizetype, size);
        QFETCH(int, mode);
        QFETCH(bool, acrossFileSystems);
        orqtest::FakeWinePrefix prefix;
        const QString targetFolder = prefix.driveC() + "/ORQ_DADOS/COPIA";
        orqtest::makeFolder(targetFolder);
        std::optional<orqtest::TempFolder> otherFolder;
        QString source = QStringLiteral("c:\\ORQ_DADOS\\BASE1\\ORQ.FDB");
        QString nativeSource = prefix.driveC() + "/ORQ_DADOS/BASE1/ORQ.FDB";
        if (acrossFileSystems) {
            // The source goes on another file system, so the copy cannot be done by the kernel in
            // one step.
            const QString other = otherFileSystemThan(targetFolder);
            if (other.isEmpty())
                QSKIP("no file system other than the temporary folder's here");
            // The TempFolder is made inside /dev/shm and is removed with it at the end of the
            // test.
            otherFolder.emplace(other);
            // A native absolute path is passed as the source unchanged.
            source = nativeSource = otherFolder->file("ORQ.FDB"); // a native path is taken as is
        } else {
            orqtest::makeFolder(prefix.driveC() + "/ORQ_DADOS/BASE1");
        }
        // The content does not repeat within a buffer, so a doubled, skipped or shifted part of
        // the copy does not compare equal.
        const QByteArray content = patterned(size);
        orqtest::writeBytes(nativeSource, content);
        setMode(nativeSource, mode_t(mode));
        const timespec accessed{1362503229, 123456789}; // 2013-03-05 17:07:09.123456789 UTC
        const timespec written{1362496029, 987654321};
        // The nanosecond parts are nonzero, so a copy that kept only whole seconds would fail the
        // checks below.
        setTimes(nativeSource, accessed, written);

        // Umask 077 would clear the group and other bits of a new file, so modes such as 0755
        // survive only if they are copied from the source.
        const mode_t oldMask = ::umask(077);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        Reports reports;
        // failIfExists is true, and the target does not exist yet.
        const Status status =
            copyFile(source, "c:\\ORQ_DADOS\\COPIA\\ORQ.FDB", true, [&](qint64 done, qint64 total) {
                reports.append({done, total});
                return true;
            });
        QCOMPARE(status.error(), 0);

        const QString target = targetFolder + "/ORQ.FDB";
        // Taken before the content is read, since that read could move the access time.
        const struct stat st = statOf(target); // before reading it moves the access time
        QCOMPARE(st.st_mtim.tv_sec, written.tv_sec);
        QCOMPARE(st.st_mtim.tv_nsec, written.tv_nsec);
        QCOMPARE(st.st_atim.tv_sec, accessed.tv_sec);
        QCOMPARE(st.st_atim.tv_nsec, accessed.tv_nsec);
        QCOMPARE(int(st.st_mode & 07777), mode);
        QVERIFY(S_ISREG(st.st_mode));
        QVERIFY(orqtest::readBytes(target) == content); // QCOMPARE would print megabytes
        QCOMPARE(orqtest::folderNames(targetFolder), QStringList{"ORQ.FDB"});

        // Even an empty copy reports at least twice: (0, 0) at the start and (0, 0) at the end.
        QVERIFY(reports.size() >= 2);
        QCOMPARE(reports.first(), std::make_pair(qint64(0), qint64(size)));
        QCOMPARE(reports.last(), std::make_pair(qint64(size), qint64(size)));
        // Every report gives the same total, and done never decreases from one report to the next.
        for (qsizetype i = 1; i < reports.size(); ++i) {
            QCOMPARE(reports[i].second, qint64(size));
            QVERIFY2(reports[i].first >= reports[i - 1].first, "progress went back");
        }
    }

    // failIfExists leaves a target alone whether it was there before the copy (then nothing is
    // copied at all) or appeared while the copy ran; without it the target is replaced and takes
    // the source's mode, not its own.
    void copyOntoAnExistingTarget_data() {
        QTest::addColumn<bool>("failIfExists");
        QTest::addColumn<bool>("appearsDuringCopy");
        QTest::addColumn<int>("errnum");
        QTest::newRow("fail if exists, target there before") << true << false << EEXIST;
        QTest::newRow("fail if exists, target appears during the copy") << true << true << EEXIST;
        QTest::newRow("replace, target there before") << false << false << 0;
        QTest::newRow("replace, target appears during the copy") << false << true << 0;
    }
    void copyOntoAnExistingTarget() {
        QFETCH(bool, failIfExists);
        QFETCH(bool, appearsDuringCopy);
        QFETCH(int, errnum);
        orqtest::FakeWinePrefix prefix;
        const QString folder = prefix.driveC() + "/ORQ_DADOS";
        const QString target = folder + "/COPIA.FDB";
        // Large enough that the copy gives more than one progress report before it ends.
        const QByteArray content = patterned(70000);
        const QByteArray old = "outra base";
        orqtest::makeFolder(folder);
        orqtest::writeBytes(folder + "/ORQ.FDB", content);
        setMode(folder + "/ORQ.FDB", 0644);
        // The old target has its own mode 0600, so a replaced target can be told apart by mode as
        // well as content.
        const auto putOld = [&] {
            orqtest::writeBytes(target, old);
            setMode(target, 0600);
        };
        if (!appearsDuringCopy)
            putOld();

        int reports = 0;
        const Status status = copyFile("c:\\ORQ_DADOS\\ORQ.FDB", "c:\\ORQ_DADOS\\COPIA.FDB",
                                       failIfExists, [&](qint64, qint64) {
                                           // Post-increment: only the first report adds the old
                                           // target, after the copy has already begun.
                                           if (reports++ == 0 && appearsDuringCopy)
                                               putOld();
                                           return true;
                                       });
        QCOMPARE(status.error(), errnum);
        if (errnum != 0) {
            // With failIfExists the old target keeps its content and its 0600 mode, in both rows.
            QCOMPARE(orqtest::readBytes(target), old);
            QCOMPARE(int(modeOf(target)), 0600);
            // When the target was there before the call, the copy fails before any progress is
            // reported.
            if (!appearsDuringCopy)
                QCOMPARE(reports, 0);
        } else {
            QVERIFY(orqtest::readBytes(target) == content);
            // The replaced target has the source's 0644 and not the old 0600.
            QCOMPARE(int(modeOf(target)), 0644);
        }
        // Exactly these two names remain in the folder, so no temporary file is left.
        QCOMPARE(orqtest::folderNames(folder), (QStringList{"COPIA.FDB", "ORQ.FDB"}));
    }

    // Whatever stops a copy, the target is as it was (the old file byte for byte, or nothing) and
    // no temporary file is left beside it.
    void copyFailureLeavesTheTargetAsItWas_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<bool>("oldTarget");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("errnum");
        // overLimit is 2 MiB + 777 = 2097929 bytes, more than the 1 MiB (1048576) limit set for
        // the size-limit rows.
        const qsizetype small = 5000, overLimit = (qsizetype(2) << 20) + 777;
        // "cancel at N" makes the callback return false on report N, so on the first report for
        // this row.
        QTest::newRow("cancelled at the start")
            << "cancel at 1" << false << true << small << ECANCELED;
        QTest::newRow("cancelled after the first report")
            << "cancel at 2" << false << false << small << ECANCELED;
        // Cancelled after the first buffer: partial bytes exist in the temporary file, and they
        // must not reach the target.
        QTest::newRow("cancelled after the first buffer, across file systems")
            << "cancel at 2" << true << true << severalBuffers << ECANCELED;
        QTest::newRow("size limit reached midway")
            << "size limit" << false << true << overLimit << EFBIG;
        QTest::newRow("size limit reached midway, across file systems")
            << "size limit" << true << true << overLimit << EFBIG;
        QTest::newRow("read-only target folder, writable target")
            << "read-only folder" << false << true << small << EACCES;
        QTest::newRow("source missing") << "no source" << false << true << small << ENOENT;
        QTest::newRow("source is a folder") << "folder source" << false << false << small << EISDIR;
        // A pipe is neither a file nor a folder, and copyFile refuses it with EINVAL.
        QTest::newRow("source is a pipe") << "pipe source" << false << false << small << EINVAL;
        QTest::newRow("target folder missing")
            << "no target folder" << false << false << small << ENOENT;
        QTest::newRow("a folder in the target's place")
            << "folder target" << false << false << small << EISDIR;
    }
    void copyFailureLeavesTheTargetAsItWas() {
        QFETCH(QString, setup);
        QFETCH(bool, acrossFileSystems);
        QFETCH(bool, oldTarget);
        QFETCH(qsizetype, size);
        QFETCH(int, errnum);
        orqtest::FakeWinePrefix prefix;
        const QString targetFolder = prefix.driveC() + "/ORQ_DADOS/COPIA";
        QString target = QStringLiteral("c:\\ORQ_DADOS\\COPIA\\ORQ.FDB");
        QString source = QStringLiteral("c:\\ORQ_DADOS\\BASE1\\ORQ.FDB");
        QString nativeSource = prefix.driveC() + "/ORQ_DADOS/BASE1/ORQ.FDB";
        const QString nativeTarget = targetFolder + "/ORQ.FDB";
        orqtest::makeFolder(prefix.driveC() + "/ORQ_DADOS/BASE1");
        orqtest::makeFolder(targetFolder);
        std::optional<orqtest::TempFolder> otherFolder;
        if (acrossFileSystems) {
            const QString other = otherFileSystemThan(targetFolder);
            if (other.isEmpty())
                QSKIP("no file system other than the temporary folder's here");
            otherFolder.emplace(other);
            source = nativeSource = otherFolder->file("ORQ.FDB");
        }
        if (setup == "folder source")
            orqtest::makeFolder(nativeSource);
        else if (setup == "pipe source")
            QCOMPARE(::mkfifo(QFile::encodeName(nativeSource).constData(), 0644), 0);
        else if (setup != "no source")
            orqtest::writeBytes(nativeSource, patterned(size));
        if (setup == "no target folder")
            target = QStringLiteral("c:\\ORQ_DADOS\\FALTA\\ORQ.FDB");
        if (setup == "folder target")
            orqtest::makeFolder(nativeTarget + "/BASE");
        const QByteArray old = "a base de antes";
        if (oldTarget)
            orqtest::writeBytes(nativeTarget, old);
        if (setup == "read-only folder") {
            setMode(prefix.path(), 0755);
            setMode(targetFolder, 0555);
            // The target file is writable, so only a copy written straight into it could succeed.
            setMode(nativeTarget, 0666); // only a copy written in place could get through
        }
        // Snapshot of the target and the folder taken after setup. The same describe() and
        // folderNames() must come back afterwards.
        const QString before = describe(nativeTarget);
        const QStringList namesBefore = orqtest::folderNames(targetFolder);

        int reports = 0;
        // The last character of the setup gives N. Example: "cancel at 2" gives 2. Every other
        // setup gives 0, and ++reports never equals 0, so those callbacks always return true.
        const int cancelAt = setup.startsWith("cancel at ") ? setup.back().digitValue() : 0;
        Status status;
        {
            std::optional<orqtest::FileSizeLimit> limit;
            std::optional<orqtest::Unprivileged> unprivileged;
            if (setup == "size limit")
                limit.emplace(1 << 20);
            if (setup == "read-only folder" && !unprivileged.emplace().ok())
                QSKIP("cannot drop root privileges here");
            // The callback counts every report and says stop on report cancelAt.
            status = copyFile(source, target, false,
                              [&](qint64, qint64) { return ++reports != cancelAt; });
        }
        // The folder mode is given back before the checks, so a failed check, which returns at
        // once, still leaves a folder that can be removed.
        if (setup == "read-only folder") // so the scratch folder can go
            setMode(targetFolder, 0755);
        QCOMPARE(status.error(), errnum);
        if (cancelAt > 0)
            QCOMPARE(reports, cancelAt); // not asked again once told to stop
        QCOMPARE(describe(nativeTarget), before);
        QCOMPARE(orqtest::folderNames(targetFolder), namesBefore);
        // A copy into a missing folder must not create that folder.
        QVERIFY(!QFileInfo::exists(prefix.driveC() + "/ORQ_DADOS/FALTA"));
        // Copying from the other file system leaves the source alone and leaves no stray file next
        // to it.
        if (otherFolder)
            QCOMPARE(orqtest::folderNames(otherFolder->path()), QStringList{"ORQ.FDB"});
    }

    // A move never replaces what is at the target, a folder as little as a file: a plain rename
    // would put a folder over an empty one. Whatever fails leaves both sides as they were.
    void moveNeverReplaces_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("errnum");
        QTest::newRow("file") << "c:\\ORQ_DADOS\\leia-me.txt"
                              << "c:\\ORQ_DADOS\\novo.txt" << 0;
        QTest::newRow("file into another folder") << "c:\\ORQ_DADOS\\leia-me.txt"
                                                  << "c:\\ORQ_DADOS\\BASE2\\leia-me.txt" << 0;
        // A folder can be moved as well as a file.
        QTest::newRow("folder") << "c:\\ORQ_DADOS\\BASE1"
                                << "c:\\ORQ_DADOS\\BASE3" << 0;
        QTest::newRow("file onto a file") << "c:\\ORQ_DADOS\\leia-me.txt"
                                          << "c:\\ORQ_DADOS\\outro.txt" << EEXIST;
        // BASE2 is empty, and a plain rename would quietly replace it. The move must refuse with
        // EEXIST.
        QTest::newRow("folder onto an empty folder") << "c:\\ORQ_DADOS\\BASE1"
                                                     << "c:\\ORQ_DADOS\\BASE2" << EEXIST;
        QTest::newRow("file onto a folder") << "c:\\ORQ_DADOS\\leia-me.txt"
                                            << "c:\\ORQ_DADOS\\BASE2" << EEXIST;
        QTest::newRow("source missing") << "c:\\ORQ_DADOS\\falta.txt"
                                        << "c:\\ORQ_DADOS\\novo.txt" << ENOENT;
        QTest::newRow("target folder missing") << "c:\\ORQ_DADOS\\leia-me.txt"
                                               << "c:\\ORQ_DADOS\\FALTA\\leia-me.txt" << ENOENT;
    }
    void moveNeverReplaces() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, errnum);
        orqtest::FakeWinePrefix prefix;
        const QString dados = prefix.driveC() + "/ORQ_DADOS";
        orqtest::makeFolder(dados + "/BASE1");
        orqtest::makeFolder(dados + "/BASE2");
        orqtest::writeBytes(dados + "/BASE1/ORQ.FDB", "base");
        orqtest::writeBytes(dados + "/leia-me.txt", "leia");
        orqtest::writeBytes(dados + "/outro.txt", "outro");
        // Turns a Windows path into a native one under drive c:. Example:
        // "c:\\ORQ_DADOS\\novo.txt" drops "c:" and gives driveC + "/ORQ_DADOS/novo.txt".
        const auto native = [&](const QString& path) {
            return prefix.driveC() + QString(path).sliced(2).replace(u'\\', u'/');
        };
        // Both sides are described before the move, so success and failure can each be checked
        // against these descriptions.
        const QString fromBefore = describe(native(from));
        const QString toBefore = describe(native(to));

        QCOMPARE(orq::sys::moveFile(from, to).error(), errnum);
        if (errnum == 0) {
            // On success the target describes exactly as the source did before: same entries, or
            // same bytes.
            QCOMPARE(describe(native(to)), fromBefore);
            QCOMPARE(describe(native(from)), QStringLiteral("missing"));
        } else {
            // On failure both sides are unchanged.
            QCOMPARE(describe(native(from)), fromBefore);
            QCOMPARE(describe(native(to)), toBefore);
        }
    }

    // The new file takes the old one's name and the old one keeps its content under a name of its
    // own, never replacing one; whatever fails leaves every name as it was. As the user nobody,
    // the kernel refuses a hard link to a file of root's (fs.protected_hardlinks): the old file is
    // renamed aside instead.
    void replaceKeepingOld_data() {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("unprivileged");
        QTest::addColumn<int>("errnum");
        QTest::newRow("replaced") << "novo"
                                  << "guardado" << false << 0;
        QTest::newRow("replaced, without hard links") << "novo"
                                                      << "guardado" << true << 0;
        QTest::newRow("kept name taken") << "novo"
                                         << "ocupado" << false << EEXIST;
        QTest::newRow("kept name taken, without hard links") << "novo"
                                                             << "ocupado" << true << EEXIST;
        QTest::newRow("replacement missing") << "falta"
                                             << "guardado" << false << ENOENT;
        QTest::newRow("replacement missing, without hard links") << "falta"
                                                                 << "guardado" << true << ENOENT;
        QTest::newRow("replacement is a folder") << "pasta"
                                                 << "guardado" << false << ENOTDIR;
    }
    void replaceKeepingOld() {
        QFETCH(QString, replacement);
        QFETCH(QString, kept);
        QFETCH(bool, unprivileged);
        QFETCH(int, errnum);
        orqtest::TempFolder folder;
        // Mode 0777 lets the unprivileged user create and rename entries in the folder.
        setMode(folder.path(), 0777);
        orqtest::writeBytes(folder.file("ORQ.FDB"), "antigo");
        orqtest::writeBytes(folder.file("novo"), "novo");
        orqtest::writeBytes(folder.file("ocupado"), "ocupado");
        orqtest::makeFolder(folder.file("pasta"));
        // folderSnapshot records the whole folder, so any change after a failed call shows.
        const auto before = orqtest::folderSnapshot(folder.path());
        // A native path with a backslash appended, so the three names below take Windows
        // separators.
        const QString windows = folder.path() + u'\\';

        Status status;
        {
            std::optional<orqtest::Unprivileged> user;
            if (unprivileged) {
                // Here a failed drop of privileges fails the test instead of skipping it.
                user.emplace();
                QVERIFY(user->ok());
            }
            // Arguments: the new file, the file it replaces, and the name under which the old
            // content is kept.
            status =
                replaceFileKeepingOld(windows + replacement, windows + "ORQ.FDB", windows + kept);
        }

        QCOMPARE(status.error(), errnum);
        // Any failure leaves the folder exactly as the snapshot recorded it.
        if (errnum != 0) {
            QCOMPARE(orqtest::folderSnapshot(folder.path()), before);
            return;
        }
        // "novo" is gone, because it was renamed to ORQ.FDB. "ocupado" and "pasta" are untouched.
        QCOMPARE(orqtest::folderNames(folder.path()),
                 QStringList({"ORQ.FDB", "guardado", "ocupado", "pasta"}));
        QCOMPARE(orqtest::readBytes(folder.file("ORQ.FDB")), QByteArray("novo"));
        QCOMPARE(orqtest::readBytes(folder.file("guardado")), QByteArray("antigo"));
    }

    void removeFileAndFolder() {
        orqtest::TempFolder folder;
        orqtest::makeFolder(folder.file("cheia"));
        orqtest::writeBytes(folder.file("cheia/ORQ.FDB"), "dados");
        orqtest::makeFolder(folder.file("vazia"));
        const QString windows = folder.path() + u'\\';
        // A folder that is not empty cannot be removed.
        QCOMPARE(removeFolder(windows + "cheia").error(), ENOTEMPTY);
        // removeFile refuses a folder with EISDIR and leaves it alone.
        QCOMPARE(removeFile(windows + "cheia").error(), EISDIR);
        QCOMPARE(removeFile(windows + "cheia\\ORQ.FDB").error(), 0);
        // Removing the same file a second time gives ENOENT.
        QCOMPARE(removeFile(windows + "cheia\\ORQ.FDB").error(), ENOENT);
        // Once emptied, the folder can be removed.
        QCOMPARE(removeFolder(windows + "cheia").error(), 0);
        QCOMPARE(removeFolder(windows + "vazia").error(), 0);
        QCOMPARE(orqtest::folderNames(folder.path()), QStringList());
    }

    // "<c>" stands for the native folder of drive c:, and d: is mapped to the same folder.
    void sameFileThroughAnySpelling_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        const QString file = "c:\\ORQ_7\\ORQ.FDB";
        QTest::newRow("same path") << file << file << true;
        // The three rows from here spell the same file with ".", a doubled separator and "..".
        // Each must compare the same.
        QTest::newRow("with a dot") << file << "c:\\ORQ_7\\.\\ORQ.FDB" << true;
        QTest::newRow("doubled separator") << file << "c:\\ORQ_7\\\\ORQ.FDB" << true;
        QTest::newRow("through the parent") << file << "c:\\ORQ_7\\..\\ORQ_7\\ORQ.FDB" << true;
        QTest::newRow("drive letter case") << file << "C:\\ORQ_7\\ORQ.FDB" << true;
        QTest::newRow("native form") << file << "<c>/ORQ_7/ORQ.FDB" << true;
        // d: is made to point at the same folder as c: further down.
        QTest::newRow("mapped drive") << file << "d:\\ORQ_7\\ORQ.FDB" << true;
        QTest::newRow("symbolic link") << file << "c:\\ORQ_7\\atalho.FDB" << true;
        // A hard link shares the file, so the two names count as the same file.
        QTest::newRow("hard link") << "c:\\ORQ_7\\duro.FDB" << file << true;
        QTest::newRow("folder") << "c:\\ORQ_7"
                                << "c:\\ORQ_7\\" << true;
        // Equal content does not make two files the same.
        QTest::newRow("two files, same content") << file << "c:\\ORQ_7\\OUTRO.FDB" << false;
        QTest::newRow("one missing") << file << "c:\\ORQ_7\\FALTA.FDB" << false;
        // A missing file is never the same as anything, not even the same path spelled the same
        // way.
        QTest::newRow("both missing, same path") << "c:\\ORQ_7\\FALTA.FDB"
                                                 << "c:\\ORQ_7\\FALTA.FDB" << false;
        // The same holds for a dangling link.
        QTest::newRow("dangling link, same path") << "c:\\ORQ_7\\quebrado"
                                                  << "c:\\ORQ_7\\quebrado" << false;
    }
    void sameFileThroughAnySpelling() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        orqtest::FakeWinePrefix prefix;
        const QString folder = prefix.driveC() + "/ORQ_7";
        orqtest::makeFolder(folder);
        orqtest::writeBytes(folder + "/ORQ.FDB", "dados");
        orqtest::writeBytes(folder + "/OUTRO.FDB", "dados");
        QVERIFY(QFile::link(folder + "/ORQ.FDB", folder + "/atalho.FDB"));
        QVERIFY(QFile::link(folder + "/FALTA.FDB", folder + "/quebrado"));
        // A hard link is made with ::link, since QFile::link makes only symbolic links.
        QCOMPARE(::link(QFile::encodeName(folder + "/ORQ.FDB").constData(),
                        QFile::encodeName(folder + "/duro.FDB").constData()),
                 0);
        // A dosdevices entry named "d:" that points at drive c:'s folder maps drive d: onto it.
        QVERIFY(QFile::link(prefix.driveC(), prefix.path() + "/dosdevices/d:"));
        a.replace("<c>", prefix.driveC());
        b.replace("<c>", prefix.driveC());
        // Both argument orders are checked, so sameFile must give the same answer either way
        // round.
        QCOMPARE(orq::sys::sameFile(a, b), same);
        QCOMPARE(orq::sys::sameFile(b, a), same);
    }

    // One level, with the mode the umask leaves, and never over anything already there.
    void createFolderOneLevel_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("errnum");
        QTest::newRow("new folder") << "c:\\ORQ_DADOS\\BASE2" << 0;
        // A trailing separator is accepted and still creates BASE2.
        QTest::newRow("with a trailing separator") << "c:\\ORQ_DADOS\\BASE2\\" << 0;
        QTest::newRow("folder exists") << "c:\\ORQ_DADOS\\BASE1" << EEXIST;
        // A file already at the path also gives EEXIST. It is not replaced.
        QTest::newRow("a file in its place") << "c:\\ORQ_DADOS\\leia-me.txt" << EEXIST;
        // Only one level is created. A missing parent gives ENOENT, and nothing is created.
        QTest::newRow("parent missing") << "c:\\ORQ_DADOS\\FALTA\\BASE2" << ENOENT;
    }
    void createFolderOneLevel() {
        QFETCH(QString, path);
        QFETCH(int, errnum);
        orqtest::FakeWinePrefix prefix;
        const QString dados = prefix.driveC() + "/ORQ_DADOS";
        orqtest::makeFolder(dados + "/BASE1");
        orqtest::writeBytes(dados + "/BASE1/ORQ.FDB", "base");
        orqtest::writeBytes(dados + "/leia-me.txt", "leia");
        // Snapshot of the existing folder and file, which a failed call must leave unchanged.
        const QString before = describe(dados + "/BASE1") + describe(dados + "/leia-me.txt");
        const QStringList namesBefore = orqtest::folderNames(dados);

        // Not 022, so a mode of its own (0755) shows.
        const mode_t oldMask = ::umask(002);
        // With umask 002 a new folder is expected to get 0777 & ~002 = 0775.
        const Status status = orq::sys::createFolder(path);
        ::umask(oldMask);
        QCOMPARE(status.error(), errnum);
        if (errnum == 0) {
            // Exactly one new name appears in ORQ_DADOS.
            QCOMPARE(orqtest::folderNames(dados), (QStringList{"BASE1", "BASE2", "leia-me.txt"}));
            QVERIFY(QFileInfo(dados + "/BASE2").isDir());
            QCOMPARE(int(modeOf(dados + "/BASE2")), 0775);
        } else {
            QCOMPARE(orqtest::folderNames(dados), namesBefore);
            QCOMPARE(describe(dados + "/BASE1") + describe(dados + "/leia-me.txt"), before);
        }
    }
};

// The appless main runs the tests without making an application object.
QTEST_APPLESS_MAIN(FileSystemTest)
#include "test_system_file_system.moc"
