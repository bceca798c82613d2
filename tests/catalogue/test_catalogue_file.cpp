// The catalogue cache of a root: what a scan's write does to each kind of root, and a read that
// fails leaving the catalogue in memory as it was. Real folders and files; the read-only root is
// made by dropping root's privileges.
#include "TestSupport.h"

#include "catalogue/CatalogueFile.h"
#include "system/Error.h"
#include "system/Paths.h"

#include <QtTest>

#include <sys/stat.h>

using namespace orq;
using namespace orqtest;

class CatalogueFileTest : public QObject {
    Q_OBJECT

private slots:
    void storeDependsOnTheRoot_data();
    void storeDependsOnTheRoot();
    void failedLoadKeepsTheLines();
};

void CatalogueFileTest::storeDependsOnTheRoot_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("listed");
    // "written", "nothing", "returned" (the failure comes back, the bases stand), "thrown".
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a root") << "root" << true << "written";
    QTest::newRow("a folder without ORQ_DADOS") << "folder" << false << "nothing";
    QTest::newRow("a file named as the root") << "file" << false << "thrown";
    QTest::newRow("a read-only root") << "read-only" << true << "returned";
}

void CatalogueFileTest::storeDependsOnTheRoot() {
    QFETCH(QString, kind);
    QFETCH(bool, listed);
    QFETCH(QString, outcome);
    TempFolder parent;
    const QString root = parent.file(QStringLiteral("raiz"));
    if (kind == u"file")
        writeBytes(root, "not a folder");
    else
        makeFolder(root + QStringLiteral("/ORQ_DADOS"));
    if (kind == u"folder")
        QVERIFY(QDir(root + QStringLiteral("/ORQ_DADOS")).removeRecursively());
    // The write runs as an unprivileged user: it may reach the root, and write into it unless
    // the root is read-only.
    QCOMPARE(::chmod(QFile::encodeName(parent.path()).constData(), 0755), 0);
    if (kind != u"file")
        QCOMPARE(::chmod(QFile::encodeName(root).constData(), kind == u"read-only" ? 0555 : 0777),
                 0);
    sys::TextList lines;
    lines.lines = {QStringLiteral("BASE1,\"05/03/2013 14:07:09\",\"1,00\"")};
    const CatalogueFile file(root);
    const auto before = folderSnapshot(parent.path());

    QString result;
    {
        Unprivileged user;
        QVERIFY(user.ok());
        try {
            const std::optional<QString> failure = file.store(lines, listed);
            result = failure ? QStringLiteral("returned") : QStringLiteral("stored");
            if (failure)
                QVERIFY2(failure->startsWith(QStringLiteral("Cannot create file")),
                         qPrintable(*failure));
        } catch (const Error& error) {
            result = QStringLiteral("thrown");
            QVERIFY2(error.message().startsWith(QStringLiteral("Cannot create file")),
                     qPrintable(error.message()));
        }
    }

    if (outcome == u"written") {
        QCOMPARE(result, QStringLiteral("stored"));
        QVERIFY(file.exists());
        QCOMPARE(readBytes(sys::nativePath(file.path())),
                 QByteArray("BASE1,\"05/03/2013 14:07:09\",\"1,00\"\r\n"));
        return;
    }
    QCOMPARE(result, outcome == u"nothing" ? QStringLiteral("stored") : outcome);
    QCOMPARE(folderSnapshot(parent.path()), before);
}

void CatalogueFileTest::failedLoadKeepsTheLines() {
    TempFolder root;
    sys::TextList lines;
    lines.lines = {QStringLiteral("KEPT,\"05/03/2013 14:07:09\",\"1,00\"")};
    const CatalogueFile file(root.path());
    QVERIFY(!file.exists());

    QVERIFY_THROWS_EXCEPTION(Error, file.load(lines));
    QCOMPARE(lines.lines, QStringList{QStringLiteral("KEPT,\"05/03/2013 14:07:09\",\"1,00\"")});
}

QTEST_GUILESS_MAIN(CatalogueFileTest)
#include "test_catalogue_file.moc"
