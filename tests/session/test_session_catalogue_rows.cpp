// The list's view of the decoded catalogue, sorted by keys made once per catalogue and column,
// must leave the list exactly as the line-by-line fill of copied rows and its re-sort do: same
// rows, same order (ties included, the list's sort is not stable), same sort state, same error.
// Each case runs both on twin lists and compares, in several locales.

#include "ListViewFixture.h"

#include "catalogue/CatalogueFilter.h"
#include "catalogue/CatalogueLine.h"
#include "session/CatalogueView.h"
#include "system/Error.h"

#include <QtTest>

#include <numeric>

using namespace orq;
using namespace orqtest;

namespace {

QStringList lines(const QList<QStringList>& records) {
    QStringList out;
    for (const QStringList& record : records)
        out << encodeCatalogueLine(record);
    return out;
}

// Many equal keys in every column, so the tie order of the sort shows.
QStringList tiedCatalogue() {
    QList<QStringList> records;
    for (int i = 0; i < 60; ++i)
        records << QStringList{QStringLiteral("BASE_%1").arg(i % 7),
                               i % 3 ? QStringLiteral("17/09/2013 10:33:19")
                                     : QStringLiteral("17/09/2013"),
                               QStringLiteral("%1,00").arg(i % 4)};
    return lines(records);
}

// No two keys equal in any column, in scrambled order: the one sorted order there is.
QStringList distinctCatalogue() {
    QList<QStringList> records;
    for (int i = 0; i < 50; ++i) {
        const int n = i * 7 % 50;
        records << QStringList{QStringLiteral("BASE_%1").arg(n, 2, 10, QChar(u'0')),
                               QStringLiteral("17/09/2013 10:33:%1").arg(n, 2, 10, QChar(u'0')),
                               QStringLiteral("%1,00").arg(n * 3)};
    }
    return lines(records);
}

// Names with accents, lower case and blanks among plain ones, repeated so names tie too; dates
// and sizes that tie as keys though their texts differ.
QStringList handWrittenCatalogue() {
    return {QStringLiteral(R"("a""b",01/01/2020 10:00:00,"1,00")"),
            QStringLiteral(R"("""",02/01/2020,"")"),
            QStringLiteral(R"(SP SUL,03/01/2020,5)"),
            QStringLiteral(R"(,,)"),
            QStringLiteral(R"(ab,b,"a")"),
            QStringLiteral(R"("x ""y"" z","1,5",9,extra)"),
            QStringLiteral(R"(SÃO,"",  7  )")};
}

QStringList accentedCatalogue() {
    const QStringList names{"SP_CONSTRUTORA_00017",
                            "sp_comercio 17",
                            "Construções São João SP 17",
                            "Água Branca",
                            "agua branca",
                            "ÁGUA BRANCA",
                            "Ärztehaus",
                            "Zürich",
                            "Ångström",
                            "Ødegaard",
                            "æble",
                            "Çelik"};
    QList<QStringList> records;
    for (int i = 0; i < 40; ++i) {
        const int n = i * 7 % 40;
        records << QStringList{
            names[n % names.size()],
            n % 5 ? QStringLiteral("%1/09/2013 10:33:19").arg(1 + n % 12, 2, 10, QChar(u'0'))
                  : QStringLiteral("0%1/09/2013").arg(1 + n % 9),
            n % 2 ? QStringLiteral("1.2%1,00").arg(n % 3) : QStringLiteral("12%1,00").arg(n % 3)};
    }
    return lines(records);
}

struct Twin {
    explicit Twin(const QString& locale = QStringLiteral("pt_BR"))
        : list(makeBaseList(settingsFor(locale))) {}
    std::unique_ptr<TORQListView> list;
    QStringList record;
    QString error;
    void sortBy(int column, int clicks) {
        list->setORQOrdenarColumnClick(true);
        for (int i = 0; i < clicks; ++i)
            list->ColClick(list->column(column));
    }
    template <class Fill> void fill(Fill&& f) {
        try {
            f();
        } catch (const Error& e) {
            error = e.message();
        }
    }
};

// What the list shows, read as the view reads it: a row of the catalogue is never made an
// object by being looked at, so what follows still works on the view's positions alone.
QStringList shown(const TORQListView& list) {
    QStringList rows;
    for (int i = 0; i < list.rowCount(); ++i) {
        QStringList cells;
        for (int k = 0; k <= list.subItemCount(i); ++k)
            cells << list.cellText(i, k).toString();
        rows << cells.join(u'|') + (list.rowChecked(i) ? u'+' : u'-');
    }
    return rows;
}

} // namespace

class TestCatalogueRows : public QObject {
    Q_OBJECT

private slots:
    void sameListAsTheLineByLineFill_data();
    void sameListAsTheLineByLineFill();
    void viewShowingALineTwice();
    void keysAreMadeOncePerCatalogueAndColumn();
    void keysMadeOnAWorkerThreadAreTheSame();
    void declinesWhatOnlyTheLineByLineFillCanReport();
};

void TestCatalogueRows::sameListAsTheLineByLineFill_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("catalogue");
    QTest::addColumn<int>("column"); // -1: never sorted
    QTest::addColumn<int>("clicks"); // 2: the user reversed it
    QTest::addColumn<QString>("typed");

    const QStringList tied = tiedCatalogue();
    const QStringList distinct = distinctCatalogue();
    const QStringList accented = accentedCatalogue();
    const QStringList mixed = lines({{"b10", "01/01/2020", "12"},
                                     {"B2", "x", "1.000,00"},
                                     {"a", "31/12/2019 23:59:59", "abc"},
                                     {"\u00c1gua", "", ""},
                                     {"agua", "31/12/2019", "7"}});
    for (int column = -1; column < 3; ++column) {
        const QByteArray c = QByteArray::number(column);
        QTest::newRow("ties, all, column " + c) << "pt_BR" << tied << column << 1 << QString();
        QTest::newRow("ties, filtered, column " + c) << "pt_BR" << tied << column << 1 << "_3";
        QTest::newRow("ties, reversed first, column " + c)
            << "pt_BR" << tied << column << 2 << "base";
        QTest::newRow("distinct, all, column " + c)
            << "pt_BR" << distinct << column << 1 << QString();
        QTest::newRow("distinct, filtered, column " + c)
            << "pt_BR" << distinct << column << 1 << "_1";
        QTest::newRow("distinct, reversed first, column " + c)
            << "pt_BR" << distinct << column << 2 << "3";
        QTest::newRow("mixed kinds, column " + c) << "pt_BR" << mixed << column << 1 << QString();
        QTest::newRow("mixed kinds, filtered, column " + c)
            << "pt_BR" << mixed << column << 1 << "A";
        QTest::newRow("nothing matches, column " + c) << "pt_BR" << mixed << column << 1 << "zzz";
        // Lines as a hand-edited file may hold them: doubled quotes, a field split at a blank,
        // empty fields, a field that is also part of an earlier one, a fourth field.
        QTest::newRow("hand-written lines, column " + c)
            << "pt_BR" << handWrittenCatalogue() << column << 1 << QString();
        // Accented names where the collation decides, in locales that order them differently
        // (Swedish puts Å and Ä after Z, Danish Æ and Ø), and where the month comes first, so
        // some date-times are text and the bare dates fail alike.
        for (const char* locale : {"pt_BR", "en_US", "de_DE", "sv_SE", "da_DK", "C"}) {
            const QByteArray l = locale;
            QTest::newRow("accented, " + l + ", column " + c)
                << locale << accented << column << 1 << QString();
            QTest::newRow("accented, " + l + ", filtered, column " + c)
                << locale << accented << column << 1 << "a";
            QTest::newRow("accented, " + l + ", reversed, column " + c)
                << locale << accented << column << 2 << "sp";
        }
    }
}

namespace {

// The view of these catalogue positions against the same lines copied into rows, once the list
// was sorted by column (clicks times; never when -1): what each shows, then after header clicks.
void sameListAsTheLineByLineFillOf(const QString& locale, const QStringList& catalogue,
                                   const std::vector<int>& positions, int column, int clicks) {
    Twin byLines(locale), byRows(locale);
    for (Twin* twin : {&byLines, &byRows}) {
        refill(*twin->list, {{"old", "x", "y"}});
        if (column >= 0)
            twin->fill([&] { twin->sortBy(column, clicks); });
    }
    QStringList copied;
    for (int position : positions)
        copied << catalogue[position];
    byLines.fill(
        [&] { showCatalogueLines(*byLines.list, copied, catalogue.size(), byLines.record); });
    auto rows = std::make_shared<CatalogueRows>();
    QVERIFY(rows->decode(catalogue));
    // Twice: the second refill sorts by the keys the first one made.
    for (int pass = 0; pass < 2; ++pass)
        byRows.fill([&] { showCatalogueRows(*byRows.list, rows, positions, byRows.record); });

    QCOMPARE(byRows.error, byLines.error);
    QCOMPARE(shown(*byRows.list), shown(*byLines.list));
    QCOMPARE(byRows.list->ColunaOrdenada() ? byRows.list->ColunaOrdenada()->index() : -1,
             byLines.list->ColunaOrdenada() ? byLines.list->ColunaOrdenada()->index() : -1);
    QCOMPARE(byRows.list->OrdemCrescente(), byLines.list->OrdemCrescente());
    QVERIFY(!byRows.list->isUpdating());
    QCOMPARE(byRows.record, byLines.record);

    // A header click on the view sorts as it does on the copied rows, and a second click on
    // the same header reverses it.
    if (byLines.error.isEmpty() && column >= 0) {
        const int other = (column + 1) % 3;
        for (int click = 0; click < 2; ++click) {
            byLines.fill([&] { byLines.sortBy(other, 1); });
            byRows.fill([&] { byRows.sortBy(other, 1); });
            QCOMPARE(byRows.error, byLines.error);
            QCOMPARE(shown(*byRows.list), shown(*byLines.list));
            QCOMPARE(byRows.list->OrdemCrescente(), byLines.list->OrdemCrescente());
        }
    }
    // What a sort left of the check marks shows once the boxes do.
    byLines.list->setCheckBoxes(true);
    byRows.list->setCheckBoxes(true);
    QCOMPARE(shown(*byRows.list), shown(*byLines.list));
    QCOMPARE(byRows.list->CheckedCount(), byLines.list->CheckedCount());
}

} // namespace

void TestCatalogueRows::sameListAsTheLineByLineFill() {
    QFETCH(QString, locale);
    QFETCH(QStringList, catalogue);
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QString, typed);
    sameListAsTheLineByLineFillOf(locale, catalogue, filterCatalogueLinePositions(catalogue, typed),
                                  column, clicks);
}

// The window never shows a line twice, but the list takes any view: a repeated line ties with
// itself though the column's keys are distinct, and the sort, not the keys' order, places it.
void TestCatalogueRows::viewShowingALineTwice() {
    for (int column = 0; column < 3; ++column)
        for (int clicks : {1, 2})
            sameListAsTheLineByLineFillOf(QStringLiteral("pt_BR"), distinctCatalogue(),
                                          {5, 1, 5, 3, 1, 40}, column, clicks);
}

void TestCatalogueRows::keysAreMadeOncePerCatalogueAndColumn() {
    auto rows = std::make_shared<CatalogueRows>();
    QVERIFY(rows->decode(accentedCatalogue()));
    Twin twin;
    std::vector<int> all(size_t(rows->size()));
    std::iota(all.begin(), all.end(), 0);
    showCatalogueRows(*twin.list, rows, all, twin.record);
    const KeyRanks* first = twin.list->SourceKeyRanks(twin.list->column(0));
    QVERIFY(first);
    QCOMPARE(twin.list->SourceKeyRanks(twin.list->column(0)), first);
    twin.sortBy(0, 1);
    showCatalogueRows(*twin.list, rows, {1, 3, 5}, twin.record);
    QCOMPARE(twin.list->SourceKeyRanks(twin.list->column(0)), first);
    QCOMPARE(twin.list->rowCount(), 3);

    // Another catalogue has keys of its own: a name that sorted first now sorts last.
    QStringList changed = accentedCatalogue();
    changed[0] = encodeCatalogueLine({"zzz", "01/01/2020", "1"});
    rows = std::make_shared<CatalogueRows>();
    QVERIFY(rows->decode(changed));
    showCatalogueRows(*twin.list, rows, all, twin.record);
    QCOMPARE(twin.list->row(twin.list->rowCount() - 1).caption(), QStringLiteral("zzz"));
}

// The window has the keys made on a worker thread while it is idle; a click then takes them.
void TestCatalogueRows::keysMadeOnAWorkerThreadAreTheSame() {
    QStringList catalogue = accentedCatalogue();
    catalogue << encodeCatalogueLine({"x", "31/02/2013", "1"}); // no key in column 1
    auto rows = std::make_shared<CatalogueRows>();
    QVERIFY(rows->decode(catalogue));
    std::vector<int> all(size_t(rows->size()));
    std::iota(all.begin(), all.end(), 0);
    for (const char* locale : {"pt_BR", "sv_SE", "C"}) {
        Twin worker(locale), here(locale);
        showCatalogueRows(*worker.list, rows, all, worker.record);
        showCatalogueRows(*here.list, rows, all, here.record);
        worker.list->PrepareSourceKeyRanks();
        worker.list->PrepareSourceKeyRanks(); // under way: nothing more
        for (int column = 0; column < 3; ++column) {
            const KeyRanks* made = worker.list->SourceKeyRanks(worker.list->column(column));
            const KeyRanks* expected = here.list->SourceKeyRanks(here.list->column(column));
            QCOMPARE(bool(made), bool(expected));
            if (made) {
                QCOMPARE(made->rank, expected->rank);
                QCOMPARE(made->distinct, expected->distinct);
            }
        }
        QVERIFY(!worker.list->SourceKeyRanks(worker.list->column(1)));
    }
}

void TestCatalogueRows::declinesWhatOnlyTheLineByLineFillCanReport() {
    CatalogueRows rows;
    // A short line, or one cut inside a quote: the line-by-line fill reports it.
    QVERIFY(!rows.decode({encodeCatalogueLine({"a", "b", "c"}), QStringLiteral("a,b")}));
    QVERIFY(!rows.decoded());
    QCOMPARE(rows.size(), 0);
    QVERIFY(!rows.decode({QStringLiteral("\"a,b,c")}));
}

QTEST_GUILESS_MAIN(TestCatalogueRows)
#include "test_session_catalogue_rows.moc"
