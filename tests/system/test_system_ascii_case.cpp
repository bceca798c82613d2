#include "system/AsciiCase.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace orq::sys;

namespace {

// The rule spelt out the slow way: fold a copy, then search it.
bool reference(const QString& text, const QString& folded) {
    return foldedAscii(text).contains(folded, Qt::CaseSensitive);
}

} // namespace

class AsciiCaseTest : public QObject {
    Q_OBJECT

private slots:
    void contains_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle"); // as typed; folded before the search
        QTest::addColumn<bool>("found");
        const QString sp = QStringLiteral("SP_CONSTRUTORA_00017");
        QTest::newRow("upper text, lower needle") << sp << QStringLiteral("sp") << true;
        QTest::newRow("lower text, upper needle")
            << QStringLiteral("sp_comercio 17") << QStringLiteral("COM") << true;
        QTest::newRow("empty needle") << QString() << QString() << true;
        QTest::newRow("needle longer than text")
            << QStringLiteral("sp") << QStringLiteral("sp_") << false;
        // Units one bit away from a letter ("@" is "`" less 0x20) never stand in for it.
        QTest::newRow("@ is not `") << QStringLiteral("a@b") << QStringLiteral("`") << false;
        QTest::newRow("[ is not {") << QStringLiteral("x[y") << QStringLiteral("{") << false;
        QTest::newRow("` found as itself") << QStringLiteral("a`b") << QStringLiteral("`") << true;
        // Only A-Z fold: accented letters and the long s match nothing but themselves.
        QTest::newRow("accent keeps its case")
            << QStringLiteral("SÃO JOÃO") << QStringLiteral("são") << false;
        QTest::newRow("accent as typed")
            << QStringLiteral("São João") << QStringLiteral("SÃO") << false;
        QTest::newRow("long s is not s")
            << QStringLiteral("\u017F") << QStringLiteral("s") << false;
        // Matches in the first block, across a block edge, in the tail, at the very end.
        const QString long40 = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
        QTest::newRow("first unit") << long40 << QStringLiteral("0") << true;
        QTest::newRow("across the 8th unit") << long40 << QStringLiteral("789A") << true;
        QTest::newRow("last units") << long40 << QStringLiteral("zabcd") << true;
        QTest::newRow("last unit only") << long40 << QStringLiteral("d") << true;
        QTest::newRow("nowhere in 40 units") << long40 << QStringLiteral("_") << false;
        QTest::newRow("first unit right, rest not") << long40 << QStringLiteral("ab_") << false;
    }

    void contains() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(bool, found);
        QCOMPARE(containsFoldedAscii(text, foldedAscii(needle)), found);
        QCOMPARE(reference(text, foldedAscii(needle)), found);
    }

    // Texts of every length up to a few blocks, from units that sit next to the letters' case
    // bit, each searched for every folded needle of one to three units.
    void agreesWithFoldingACopy() {
        const QString alphabet = QStringLiteral("sSaA@`[{_ \u017F\u00C9\u00E9\u0153");
        QRandomGenerator random(20261213);
        for (int round = 0; round < 3000; ++round) {
            QString text;
            const int length = int(random.bounded(40));
            for (int i = 0; i < length; ++i)
                text += alphabet[int(random.bounded(alphabet.size()))];
            QString needle;
            const int needleLength = 1 + int(random.bounded(3));
            for (int i = 0; i < needleLength; ++i)
                needle += alphabet[int(random.bounded(alphabet.size()))];
            const QString folded = foldedAscii(needle);
            if (containsFoldedAscii(text, folded) != reference(text, folded))
                QFAIL(qPrintable(QStringLiteral("\"%1\" in \"%2\"").arg(folded, text)));
        }
    }
};

QTEST_APPLESS_MAIN(AsciiCaseTest)
#include "test_system_ascii_case.moc"
