/*
 * Tests how the list sorts. The classifiers decide whether a text has the shape of a date, a
 * date-time or a number, and SortKeyText turns a cell into a key under regional settings. A date
 * becomes yyyyMMdd and a date-time yyyyMMddHHmmss, a number becomes its digits padded to twenty
 * places, and any other text stays itself. Keys are ranked by the locale's case-insensitive
 * collation, and Ordenar orders the rows by rank with a quicksort whose order for ties is checked
 * exactly. A repeated click on the same column reverses the direction. A key that cannot be made
 * throws Error and leaves rows, marks and handlers as they were.
 */
#include "ListViewFixture.h"

#include "system/Error.h"

#include <QtTest>

#include <functional>

using namespace orq;
using namespace orqtest;

class TestListViewSort : public QObject {
    Q_OBJECT

private slots:
    void isDateText_data();
    void isDateText();
    void isDateTimeText_data();
    void isDateTimeText();
    void isNumericText_data();
    void isNumericText();
    void digitsOnly_data();
    void digitsOnly();
    void sortKey_data();
    void sortKey();
    void sortKeyErrors_data();
    void sortKeyErrors();

    void sortsByTypedKeys_data();
    void sortsByTypedKeys();
    void equalKeysLeaveInTheQuicksortOrder_data();
    void equalKeysLeaveInTheQuicksortOrder();
    void directionFollowsTheColumn();
    void emptyListStillTogglesTheDirection();
    void failedSortLeavesRowsUntouched_data();
    void failedSortLeavesRowsUntouched();
    void firstFailingRowIsReported_data();
    void firstFailingRowIsReported();
    void rebuiltRowsCarryTheirFieldsButNoMarks();
    void checkedStateSurvivesWithoutNotifying();
    void manyRowsSortLikeTheirValues();
    void orderByRankIsTheListsQuicksort_data();
    void orderByRankIsTheListsQuicksort();
    void ranksFollowTheCollator_data();
    void ranksFollowTheCollator();
    void manyDateTimesSortByInstant();
};

void TestListViewSort::isDateText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("date");
    QTest::newRow("plain date") << "17/09/2013" << true;
    // Only the shape is checked here: ten characters with two ASCII digits, a slash, two digits, a
    // slash and four digits, where the day's tens digit is at most 3 and the month's at most 1.
    // That is why 00/00/0000 and 39/19/2013 pass.
    QTest::newRow("lowest shape") << "00/00/0000" << true;
    QTest::newRow("shape only, no such day") << "39/19/2013" << true;
    QTest::newRow("day tens above 3") << "41/01/2013" << false;
    QTest::newRow("month tens above 1") << "01/21/2013" << false;
    QTest::newRow("nine characters") << "1/01/2013" << false;
    QTest::newRow("with time") << "17/09/2013 10:33:19" << false;
    QTest::newRow("trailing blank") << "17/09/2013 " << false;
    QTest::newRow("other separator") << "17-09-2013" << false;
    QTest::newRow("letter in year") << "17/09/201a" << false;
    // Only ASCII digits count, so a full-width digit breaks the shape.
    QTest::newRow("full-width digit") << QString::fromUtf8("1７/09/2013") << false;
    QTest::newRow("empty") << "" << false;
}

void TestListViewSort::isDateText() {
    QFETCH(QString, text);
    QFETCH(bool, date);
    QCOMPARE(IsDateText(text), date);
}

void TestListViewSort::isDateTimeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dateTime");
    QTest::newRow("date and time") << "05/03/2013 14:07:09" << true;
    QTest::newRow("last second of a day") << "31/12/2012 23:59:59" << true;
    QTest::newRow("midnight written out") << "05/03/2013 00:00:00" << true;
    // The rows show hours accepted from 00 to 23 and minutes and seconds from 00 to 59, with
    // exactly one blank between the date and the time.
    QTest::newRow("hour 19") << "05/03/2013 19:00:00" << true;
    // The date part of a date-time is checked for shape only, like a bare date.
    QTest::newRow("date shape only") << "39/19/2013 10:00:00" << true;
    QTest::newRow("bare date") << "05/03/2013" << false;
    QTest::newRow("no seconds") << "05/03/2013 14:07" << false;
    QTest::newRow("hour 24") << "05/03/2013 24:00:00" << false;
    QTest::newRow("hour 30") << "05/03/2013 30:00:00" << false;
    QTest::newRow("minute 60") << "05/03/2013 14:60:09" << false;
    QTest::newRow("second 60") << "05/03/2013 14:07:60" << false;
    QTest::newRow("one-digit hour") << "05/03/2013 9:07:09" << false;
    QTest::newRow("two blanks") << "05/03/2013  14:07:09" << false;
    QTest::newRow("tab") << "05/03/2013\t14:07:09" << false;
    QTest::newRow("no blank") << "05/03/201314:07:09" << false;
    QTest::newRow("trailing blank") << "05/03/2013 14:07:09 " << false;
    QTest::newRow("milliseconds") << "05/03/2013 14:07:09.5" << false;
    QTest::newRow("other time separator") << "05/03/2013 14.07.09" << false;
    QTest::newRow("bad date shape") << "41/03/2013 14:07:09" << false;
    QTest::newRow("letter in time") << "05/03/2013 14:o7:09" << false;
    QTest::newRow("full-width digit in time") << QString::fromUtf8("05/03/2013 14:07:0９") << false;
    QTest::newRow("empty") << "" << false;
}

void TestListViewSort::isDateTimeText() {
    QFETCH(QString, text);
    QFETCH(bool, dateTime);
    QCOMPARE(IsDateTimeText(text), dateTime);
}

void TestListViewSort::isNumericText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("digits") << "125" << true;
    QTest::newRow("size") << "1.234,56" << true;
    // A numeric text is made only of ASCII digits, dots and commas, so ".." qualifies even with no
    // digit. A minus sign, a blank or a letter does not.
    QTest::newRow("separators only") << ".." << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("minus") << "-1" << false;
    QTest::newRow("blank") << "1 234" << false;
    QTest::newRow("letter") << "12a" << false;
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("١٢") << false;
}

void TestListViewSort::isNumericText() {
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(IsNumericText(text), numeric);
}

void TestListViewSort::digitsOnly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");
    QTest::newRow("size") << "1.234,56"
                          << "123456";
    QTest::newRow("none") << ".."
                          << "";
    QTest::newRow("mixed") << "a1b2 c3"
                           << "123";
    // Only ASCII digits are kept: the Arabic-Indic and full-width digits are dropped, leaving "1".
    QTest::newRow("non-ASCII digits dropped") << QString::fromUtf8("1٢３") << "1";
}

void TestListViewSort::digitsOnly() {
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QCOMPARE(DigitsOnly(text), digits);
}

void TestListViewSort::sortKey_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("day-first date") << "pt_BR"
                                    << "17/09/2013"
                                    << "20130917";
    QTest::newRow("month-first date") << "en_US"
                                      << "05/01/2014"
                                      << "20140501";
    QTest::newRow("leap day") << "pt_BR"
                              << "29/02/2012"
                              << "20120229";
    QTest::newRow("decimal comma dropped") << "pt_BR"
                                           << "12,5"
                                           << "00000000000000000125";
    QTest::newRow("plain number") << "pt_BR"
                                  << "125"
                                  << "00000000000000000125";
    QTest::newRow("size") << "pt_BR"
                          << "1.234,56"
                          << "00000000000000123456";
    QTest::newRow("largest integer") << "pt_BR"
                                     << "2147483647"
                                     << "00000000002147483647";
    // The digits are read as a value, so leading zeros beyond any length vanish before the
    // padding: 42 is left, padded to twenty places.
    QTest::newRow("leading zeros beyond ten digits") << "pt_BR"
                                                     << "0000000000000000000000042"
                                                     << "00000000000000000042";
    QTest::newRow("zero") << "pt_BR"
                          << "0"
                          << "00000000000000000000";
    QTest::newRow("day-first date and time") << "pt_BR"
                                             << "05/03/2013 14:07:09"
                                             << "20130305140709";
    // A date-time key appends HHmmss to the date key, giving fourteen characters.
    QTest::newRow("month-first date and time") << "en_US"
                                               << "05/01/2014 08:00:00"
                                               << "20140501080000";
    QTest::newRow("last second of a year") << "pt_BR"
                                           << "31/12/2012 23:59:59"
                                           << "20121231235959";
    QTest::newRow("midnight written out") << "pt_BR"
                                          << "05/03/2013 00:00:00"
                                          << "20130305000000";
    // A date with a time of any other shape is a text like any other, even when its date part
    // names no day.
    QTest::newRow("no seconds is text") << "pt_BR"
                                        << "05/03/2013 14:07"
                                        << "05/03/2013 14:07";
    QTest::newRow("hour 24 is text") << "pt_BR"
                                     << "05/03/2013 24:00:00"
                                     << "05/03/2013 24:00:00";
    QTest::newRow("two blanks is text") << "pt_BR"
                                        << "05/03/2013  14:07:09"
                                        << "05/03/2013  14:07:09";
    QTest::newRow("no such day with a bad time is text") << "pt_BR"
                                                         << "31/02/2013 14:07"
                                                         << "31/02/2013 14:07";
    // A date-time whose date names no day under the settings is text too, with no error, so one
    // odd cell (a catalogue from a machine that writes the month first, a hand-edited line)
    // cannot stop the sort; a bare date keeps its error (see sortKeyErrors).
    QTest::newRow("no 31st of February, with time") << "pt_BR"
                                                    << "31/02/2013 10:00:00"
                                                    << "31/02/2013 10:00:00";
    QTest::newRow("date shape only, with time") << "pt_BR"
                                                << "39/19/2013 23:59:59"
                                                << "39/19/2013 23:59:59";
    // Under en_US the 17 would be a month, so this date-time names no day and keeps its own text
    // as its key.
    QTest::newRow("day-first date-time under month-first settings") << "en_US"
                                                                    << "17/09/2013 10:33:19"
                                                                    << "17/09/2013 10:33:19";
    QTest::newRow("slashes under dotted settings, with time") << "de_DE"
                                                              << "17/09/2013 10:33:19"
                                                              << "17/09/2013 10:33:19";
    QTest::newRow("year-first settings, with time") << "ja_JP"
                                                    << "17/09/2013 10:33:19"
                                                    << "17/09/2013 10:33:19";
    // A text that is neither a date nor a number is its own key.
    QTest::newRow("name") << "pt_BR"
                          << "BASE_12345"
                          << "BASE_12345";
    QTest::newRow("empty") << "pt_BR"
                           << ""
                           << "";
}

void TestListViewSort::sortKey() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QCOMPARE(SortKeyText(text, settingsFor(locale)), key);
}

void TestListViewSort::sortKeyErrors_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no 31st of February") << "pt_BR"
                                         << "31/02/2013"
                                         << "''31/02/2013'' is not a valid date";
    QTest::newRow("date shape only") << "pt_BR"
                                     << "39/19/2013"
                                     << "''39/19/2013'' is not a valid date";
    QTest::newRow("month 17 under month-first settings") << "en_US"
                                                         << "17/09/2013"
                                                         << "''17/09/2013'' is not a valid date";
    QTest::newRow("separator is not a slash") << "de_DE"
                                              << "17/09/2013"
                                              << "''17/09/2013'' is not a valid date";
    QTest::newRow("year first") << "ja_JP"
                                << "17/09/2013"
                                << "''17/09/2013'' is not a valid date";
    // ".." passes the numeric check but has no digits, so the message quotes the empty digit text.
    QTest::newRow("no digits") << "pt_BR"
                               << ".."
                               << "'''' is not a valid integer value";
    // The value must fit in a signed 32-bit integer: 2147483647 is the largest accepted.
    QTest::newRow("above 2147483647") << "pt_BR"
                                      << "2147483648"
                                      << "''2147483648'' is not a valid integer value";
    // The message quotes the digits-only text, here 99999999999, not the cell as written.
    QTest::newRow("digits-only text in message") << "pt_BR"
                                                 << "99.999.999.999"
                                                 << "''99999999999'' is not a valid integer value";
}

void TestListViewSort::sortKeyErrors() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        SortKeyText(text, settingsFor(locale));
        QFAIL("no key expected");
    } catch (const Error& error) {
        QCOMPARE(error.message(), message);
    }
}

void TestListViewSort::sortsByTypedKeys_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");

    QTest::newRow("numbers by value")
        << "pt_BR" << 0 << QStringList{"10", "9", "100"} << QStringList{"9", "10", "100"};
    QTest::newRow("letter case ignored")
        << "pt_BR" << 0 << QStringList{"b", "A", "c"} << QStringList{"A", "b", "c"};
    QTest::newRow("letter case ignored, C locale")
        << "C" << 0 << QStringList{"b", "D", "A", "c"} << QStringList{"A", "b", "c", "D"};
    QTest::newRow("names") << "pt_BR" << 0 << QStringList{"BASE_2", "base_10", "BASE_1"}
                           << QStringList{"BASE_1", "base_10", "BASE_2"};
    QTest::newRow("accents follow the locale")
        << "pt_BR" << 0 << QStringList{"Bola", QString::fromUtf8("Árvore"), "abacate"}
        << QStringList{"abacate", QString::fromUtf8("Árvore"), "Bola"};
    QTest::newRow("day-first dates") << "pt_BR" << 1 << QStringList{"05/01/2014", "17/09/2013"}
                                     << QStringList{"17/09/2013", "05/01/2014"};
    // Month-first keys: 12/31/2013 gives 20131231, which comes before 20140105 and 20140501.
    QTest::newRow("month-first dates")
        << "en_US" << 1 << QStringList{"05/01/2014", "01/05/2014", "12/31/2013"}
        << QStringList{"12/31/2013", "01/05/2014", "05/01/2014"};
    QTest::newRow("dates with time")
        << "pt_BR" << 1
        << QStringList{"17/09/2013 10:33:19", "05/01/2014 08:00:00", "17/09/2013 09:59:59"}
        << QStringList{"17/09/2013 09:59:59", "17/09/2013 10:33:19", "05/01/2014 08:00:00"};
    // A bare date is a midnight: after the day before, before any later time of its day.
    QTest::newRow("bare dates among dates with time")
        << "pt_BR" << 1
        << QStringList{"01/02/2015 10:00:00", "05/03/2013 14:07:09", "05/03/2013",
                       "31/12/2012 23:59:59"}
        << QStringList{"31/12/2012 23:59:59", "05/03/2013", "05/03/2013 14:07:09",
                       "01/02/2015 10:00:00"};
    // The bare date 05/03/2013 has the key 20130305. It is a prefix of 20130305000001, so it sorts
    // just before it, and it comes after 20130304235959 because '5' is greater than '4'.
    QTest::newRow("a bare date between its neighbouring seconds")
        << "pt_BR" << 1
        << QStringList{"05/03/2013 00:00:01", "05/03/2013", "04/03/2013 23:59:59", "06/03/2013"}
        << QStringList{"04/03/2013 23:59:59", "05/03/2013", "05/03/2013 00:00:01", "06/03/2013"};
    QTest::newRow("month-first dates with time")
        << "en_US" << 1
        << QStringList{"05/01/2014 08:00:00", "01/05/2014", "12/31/2013 23:59:59",
                       "01/05/2014 00:00:01"}
        << QStringList{"12/31/2013 23:59:59", "01/05/2014", "01/05/2014 00:00:01",
                       "05/01/2014 08:00:00"};
    // A text in the column makes the sort go through the locale's collation keys; the dates
    // must keep their order there, and a badly shaped time sorts as the text it is.
    QTest::newRow("dates with time among texts")
        << "pt_BR" << 1 << QStringList{"Sem data",         "01/02/2015 10:00:00",
                                       "05/03/2013 14:07", "05/03/2013 00:00:01",
                                       "05/03/2013",       "04/03/2013 23:59:59"}
        << QStringList{"05/03/2013 14:07",    "04/03/2013 23:59:59", "05/03/2013",
                       "05/03/2013 00:00:01", "01/02/2015 10:00:00", "Sem data"};
    // A date-time naming no day under the settings sorts as its text, beside the good ones:
    // a catalogue written on a day-first machine, read where the month comes first.
    QTest::newRow("day-first date-times under month-first settings")
        << "en_US" << 1
        << QStringList{"17/09/2013 10:33:19", "05/01/2014 08:00:00", "01/12/2013 23:59:59"}
        << QStringList{"17/09/2013 10:33:19", "01/12/2013 23:59:59", "05/01/2014 08:00:00"};
    // The hand-edited cell keeps its text, which starts with '3', so it sorts after the key
    // 20130305140709 and before the letters.
    QTest::newRow("a hand-edited date-time among names")
        << "pt_BR" << 1 << QStringList{"b", "31/02/2013 10:00:00", "05/03/2013 14:07:09", "A"}
        << QStringList{"05/03/2013 14:07:09", "31/02/2013 10:00:00", "A", "b"};
    QTest::newRow("sizes by value")
        << "pt_BR" << 2 << QStringList{"1.234,56", "99,00", "12.345,00", "100,00"}
        << QStringList{"99,00", "100,00", "1.234,56", "12.345,00"};
    // The number 7 has a key starting with zeros, and the date's key starts with "2014", so the
    // number sorts first.
    QTest::newRow("numbers before dates")
        << "pt_BR" << 2 << QStringList{"05/01/2014", "7"} << QStringList{"7", "05/01/2014"};
}

void TestListViewSort::sortsByTypedKeys() {
    QFETCH(QString, locale);
    QFETCH(int, column);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, ascending);
    auto list = makeBaseList(settingsFor(locale));
    addRows(*list, rowsWithColumn(column, cells));

    // The first sort on a column is ascending; sorting the same column again must give exactly the
    // reverse.
    list->Ordenar(list->column(column));
    QCOMPARE(columnTexts(*list, column), ascending);
    list->Ordenar(list->column(column));
    QCOMPARE(columnTexts(*list, column), reversed(ascending));
}

void TestListViewSort::equalKeysLeaveInTheQuicksortOrder_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");
    // A stable sort would keep the equal keys in their first order in every case.
    QTest::newRow("all equal") << QStringList{"125", "12,5", "1.25"}
                               << QStringList{"1.25", "12,5", "125"};
    QTest::newRow("equal pair with texts")
        << QStringList{"b", "125", "a", "12,5"} << QStringList{"12,5", "125", "a", "b"};
    QTest::newRow("letter case") << QStringList{"a", "A"} << QStringList{"A", "a"};
    QTest::newRow("several ties") << QStringList{"b", "1,0", "a", "10", "B", "01,0", "c", "A"}
                                  << QStringList{"10", "01,0", "1,0", "A", "a", "b", "B", "c"};
}

void TestListViewSort::equalKeysLeaveInTheQuicksortOrder() {
    QFETCH(QStringList, cells);
    QFETCH(QStringList, ascending);
    auto list = makeBaseList(ptBR());
    addRows(*list, rowsWithColumn(0, cells));
    list->Ordenar(list->column(0));
    QCOMPARE(columnTexts(*list), ascending);

    // Descending reads the ascending result backwards, ties included.
    list->clearRows();
    addRows(*list, rowsWithColumn(0, cells));
    list->Ordenar(list->column(0));
    QVERIFY(!list->OrdemCrescente());
    QCOMPARE(columnTexts(*list), reversed(ascending));
}

void TestListViewSort::directionFollowsTheColumn() {
    auto list = makeBaseList(ptBR());
    // These rows have a caption and one sub-item only.
    addRows(*list, {{"b", "1"}, {"a", "2"}});
    ListColumn& name = list->column(0);
    ListColumn& date = list->column(1);

    list->Ordenar(name);
    QVERIFY(list->OrdemCrescente());
    list->Ordenar(name);
    QVERIFY(!list->OrdemCrescente());
    QCOMPARE(columnTexts(*list), QStringList({"b", "a"}));
    // Sorting by another column starts it ascending.
    list->Ordenar(date);
    QCOMPARE(list->ColunaOrdenada(), &date);
    QVERIFY(list->OrdemCrescente());
    // Returning to the first column starts ascending again; the column's earlier direction is not
    // remembered.
    list->Ordenar(name);
    QVERIFY(list->OrdemCrescente());
    QCOMPARE(columnTexts(*list), QStringList({"a", "b"}));
}

void TestListViewSort::emptyListStillTogglesTheDirection() {
    auto list = makeBaseList(ptBR());
    ListColumn& size = list->column(2);
    list->Ordenar(size);
    QCOMPARE(list->ColunaOrdenada(), &size);
    QVERIFY(list->OrdemCrescente());
    list->Ordenar(size);
    QVERIFY(!list->OrdemCrescente());
    QCOMPARE(list->rowCount(), 0);
    // Even with no rows, the sort must leave no update bracket open.
    QVERIFY(!list->isUpdating());
}

void TestListViewSort::failedSortLeavesRowsUntouched_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("badRow");
    QTest::addColumn<QString>("message");
    QTest::newRow("separators only")
        << 2 << QStringList{"z", "4", ".."} << "'''' is not a valid integer value";
    QTest::newRow("too large") << 1 << QStringList{"z", "2147483648", "4,00"}
                               << "''2147483648'' is not a valid integer value";
    QTest::newRow("no such day") << 0 << QStringList{"31/02/2013", "4", "4,00"}
                                 << "''31/02/2013'' is not a valid date";
    // Column 2 reads sub-item 1, which this row lacks, so the message gives index 1; a row with no
    // sub-items fails on column 1 with index 0.
    QTest::newRow("missing sub-item")
        << 2 << QStringList{"z", "4"} << "List index out of bounds (1)";
    QTest::newRow("no sub-items") << 1 << QStringList{"z"} << "List index out of bounds (0)";
}

void TestListViewSort::firstFailingRowIsReported_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("message");
    const QStringList noDay{"a", "31/02/2013", "1,00"};
    const QStringList noSubItem{"b"};
    const QStringList tooLarge{"c", "2147483648", "1,00"};
    // All these rows are sorted by column 1. noDay fails on its date and noSubItem fails on its
    // missing sub-item 0, so the row that comes first decides the message.
    QTest::newRow("a bad date, then a missing sub-item")
        << QList<QStringList>{{"z", "1", "1,00"}, noDay, noSubItem}
        << "''31/02/2013'' is not a valid date";
    QTest::newRow("a missing sub-item, then a bad date")
        << QList<QStringList>{{"z", "1", "1,00"}, noSubItem, noDay}
        << "List index out of bounds (0)";
    QTest::newRow("a bad number, then a bad date")
        << QList<QStringList>{tooLarge, noDay} << "''2147483648'' is not a valid integer value";
}

void TestListViewSort::firstFailingRowIsReported() {
    // Keys are made row by row: of two rows that cannot be sorted, the first one's error is
    // the one reported, whatever its kind.
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, message);
    auto list = makeBaseList(ptBR());
    addRows(*list, rows);
    try {
        list->Ordenar(list->column(1));
        QFAIL("the sort should fail");
    } catch (const Error& error) {
        QCOMPARE(error.message(), message);
    }
}

void TestListViewSort::failedSortLeavesRowsUntouched() {
    QFETCH(int, column);
    QFETCH(QStringList, badRow);
    QFETCH(QString, message);
    auto list = makeBaseList(ptBR());
    list->setCheckBoxes(true);
    // The bad row comes last, so every other key is made before the failure.
    addRows(*list, {{"b", "2", "1,00"}, {"a", "1", "2,00"}, {"c", "3", "3,00"}, badRow});
    list->row(1).setSelected(true);
    list->row(2).setFocused(true);
    list->row(2).setChecked(true);
    QList<const ListRow*> rowsBefore;
    for (int i = 0; i < list->rowCount(); ++i)
        rowsBefore << &list->row(i);
    int checkEvents = 0;
    list->OnItemChecked = [&](ListRow&) { ++checkEvents; };

    // The failed first attempt still records the column and the ascending direction, so the second
    // attempt counts as a second click, runs descending and fails the same way.
    for (bool ascending : {true, false}) {
        try {
            list->Ordenar(list->column(column));
            QFAIL("the sort should fail");
        } catch (const Error& error) {
            QCOMPARE(error.message(), message);
        }
        // Same row objects in the same order with the same marks; the new sort state holds,
        // so the second failed attempt already counts as a second click.
        for (int i = 0; i < list->rowCount(); ++i)
            QCOMPARE(&list->row(i), rowsBefore[i]);
        QCOMPARE(columnTexts(*list), QStringList({"b", "a", "c", badRow[0]}));
        QCOMPARE(list->selectedRow(), rowsBefore[1]);
        QCOMPARE(list->focusedRow(), rowsBefore[2]);
        QVERIFY(list->row(2).checked());
        QCOMPARE(list->ColunaOrdenada(), &list->column(column));
        QCOMPARE(list->OrdemCrescente(), ascending);
        QVERIFY(!list->isUpdating());
    }
    list->row(0).setChecked(true);
    QCOMPARE(checkEvents, 1); // the handler is back
}

void TestListViewSort::rebuiltRowsCarryTheirFieldsButNoMarks() {
    auto list = makeBaseList(ptBR());
    int payloads[2] = {};
    ListRow& b = list->addRow();
    b.setCaption(QStringLiteral("b"));
    b.setSubItems({QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")});
    b.setData(&payloads[0]);
    b.setImageIndex(3);
    b.setOverlayIndex(4);
    b.setStateIndex(5);
    b.setIndent(6);
    b.setGroupId(7);
    b.setSelected(true);
    b.setFocused(true);
    ListRow& a = list->addRow();
    a.setCaption(QStringLiteral("a"));
    a.setData(&payloads[1]);

    // The sort rebuilds the rows. The fields set above must follow each row to its new place,
    // while selection and focus are cleared.
    list->Ordenar(list->column(0));

    QCOMPARE(columnTexts(*list), QStringList({"a", "b"}));
    const ListRow& first = list->row(0);
    const ListRow& second = list->row(1);
    QCOMPARE(first.data(), static_cast<void*>(&payloads[1]));
    QCOMPARE(first.subItems(), QStringList());
    // A row never given a group reads -1.
    QCOMPARE(first.groupId(), -1);
    QCOMPARE(second.data(), static_cast<void*>(&payloads[0]));
    QCOMPARE(second.subItems(), QStringList({"b1", "b2", "b3"}));
    QCOMPARE(second.imageIndex(), 3);
    QCOMPARE(second.overlayIndex(), 4);
    QCOMPARE(second.stateIndex(), 5);
    QCOMPARE(second.indent(), 6);
    QCOMPARE(second.groupId(), 7);
    // The rebuilt row knows its new position and its owning list.
    QCOMPARE(second.index(), 1);
    QCOMPARE(second.owner(), list.get());
    QVERIFY(!second.selected());
    QVERIFY(!second.focused());
    QCOMPARE(list->selectedRow(), nullptr);
    QCOMPARE(list->focusedRow(), nullptr);
}

void TestListViewSort::checkedStateSurvivesWithoutNotifying() {
    for (bool checkBoxes : {true, false}) {
        auto list = makeBaseList(ptBR());
        list->setCheckBoxes(checkBoxes);
        addRows(*list, rowsWithColumn(0, {"d", "b", "c", "a"}));
        list->row(0).setChecked(true); // d
        list->row(1).setChecked(true); // b
        int checkEvents = 0;
        list->OnItemChecked = [&](ListRow&) { ++checkEvents; };

        // Sorting moves the check marks with their rows and must not call OnItemChecked.
        list->Ordenar(list->column(0));

        QCOMPARE(checkEvents, 0);
        QCOMPARE(columnTexts(*list), QStringList({"a", "b", "c", "d"}));
        // With boxes shown, d and b keep their marks at positions 3 and 1. Without boxes, every
        // row reads as checked after the sort.
        const QList<bool> checked = checkBoxes ? QList<bool>{false, true, false, true}
                                               : QList<bool>{true, true, true, true};
        for (int i = 0; i < list->rowCount(); ++i)
            QCOMPARE(list->row(i).checked(), checked[i]);
        QCOMPARE(list->CheckedCount(), checkBoxes ? 2 : 4);
        list->setCheckBoxes(true);
        // Sorted where no boxes showed, every row was rebuilt as it read: checked.
        QCOMPARE(list->CheckedCount(), checkBoxes ? 2 : 4);
        // Toggling a row after the sort still fires the handler once.
        list->row(0).setChecked(!list->row(0).checked());
        QCOMPARE(checkEvents, 1);
    }
}

void TestListViewSort::ranksFollowTheCollator_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");

    // Names as real catalogues mix them: upper-case ASCII, lower case with a blank, accented
    // words, and pieces the locales order differently (Swedish Å after Z, Danish "aa", Czech
    // "ch", German ß, French accents read backwards), joined at random so that ASCII texts
    // and accented ones land between each other, tie with each other (a letter case apart)
    // and share prefixes.
    const QStringList pieces =
        QString::fromUtf8("SP_CONSTRUTORA_|sp_comercio |Construções São João SP |Água|"
                          "agua|AGUA|Ångström|Zebra|zebra|Øre|Ære|aa|Aalborg|ch|Chata|"
                          "cote|côte|coté|côté|Straße|Strasse|a-b|ab|a b|a_b|~|1|10|9|"
                          "00017| |é|E|e|ª|ﬁ")
            .split(u'|');
    QStringList texts;
    // A fixed seed and linear congruential step make the same texts on every run; the upper bits
    // of the state are used for each choice.
    quint32 state = 12345;
    const auto next = [&state](quint32 below) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    };
    for (const QString& piece : pieces)
        texts << piece;
    while (texts.size() < 400) {
        QString text;
        // Each generated text joins one to three pieces, and one in four is upper-cased, so that
        // texts differ only in case.
        for (quint32 parts = 1 + next(3); parts > 0; --parts)
            text += pieces[qsizetype(next(quint32(pieces.size())))];
        texts << (next(4) == 0 ? text.toUpper() : text);
    }
    // Numbers and dates have typed keys of their own; a column can mix them with names.
    texts.removeIf([](const QString& text) { return SortKeyText(text, ptBR()) != text; });
    QStringList typed{"9",
                      "10",
                      "00017",
                      "1.234,56",
                      "99,00",
                      "17/09/2013",
                      "05/01/2014",
                      "05/01/2014 08:00:00",
                      "05/01/2014 07:59:59",
                      "31/12/2012 23:59:59"};
    for (const char* locale : {"pt_BR", "en_US", "de_DE", "fr_FR", "sv_SE", "da_DK", "cs_CZ"})
        QTest::newRow(locale) << locale << texts;
    // The range from the blank to the tilde is printable ASCII: the first filter keeps texts made
    // only of it, and the second keeps texts with any character outside it.
    QTest::newRow("ASCII only") << "pt_BR"
                                << texts.filter(QRegularExpression(QStringLiteral("^[ -~]*$")));
    QTest::newRow("none ASCII") << "pt_BR"
                                << texts.filter(QRegularExpression(QStringLiteral("[^ -~]")));
    QTest::newRow("with numbers and dates") << "pt_BR" << texts + typed;
    QTest::newRow("none ASCII, with numbers and dates")
        << "pt_BR" << texts.filter(QRegularExpression(QStringLiteral("[^ -~]"))) + typed;
    QTest::newRow("numbers and dates only") << "pt_BR" << typed;
    // The C locale reads no day-first date: its date-times sort as text, a bare date fails.
    QTest::newRow("C locale, with numbers and date-times")
        << "C" << texts + typed.filter(QRegularExpression(QStringLiteral("^[^/]*$|:")));
}

void TestListViewSort::ranksFollowTheCollator() {
    // Two texts must rank as the locale's collation (case ignored) compares their keys,
    // whichever form each key takes.
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    const sys::RegionalSettings& settings = settingsFor(locale);
    auto list = makeBaseList(settings);
    // MakeKeyRanks is given the number of texts and a way to read each one, and gives one rank per
    // text.
    const KeyRanks ranks = list->MakeKeyRanks(
        int(texts.size()), [&](int i) { return QStringView(texts[qsizetype(i)]); });
    QCOMPARE(qsizetype(ranks.rank.size()), texts.size());
    // Only the sign is compared, so the ranks need not be consecutive, but equal ranks must mean
    // that the collator finds the keys equal.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = 0; j < texts.size(); ++j) {
            const int byRank = sign(ranks.rank[size_t(i)] - ranks.rank[size_t(j)]);
            // Every ordered pair is checked, so a rank that is wrong against a single other text
            // is caught.
            const int byCollator = sign(settings.compareIgnoreCase(
                SortKeyText(texts[i], settings), SortKeyText(texts[j], settings)));
            if (byRank != byCollator)
                QFAIL(qPrintable(QStringLiteral("\"%1\" against \"%2\": ranks say %3, the "
                                                "collator %4")
                                     .arg(texts[i], texts[j])
                                     .arg(byRank)
                                     .arg(byCollator)));
        }
}

void TestListViewSort::orderByRankIsTheListsQuicksort_data() {
    QTest::addColumn<std::vector<int>>("ranks");
    quint32 state = 99;
    const auto next = [&state](int below) {
        // A different seed and step from the texts' generator, again fixed so that each row is the
        // same on every run.
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(below));
    };
    const auto made = [](int n, const std::function<int(int)>& rankAt) {
        std::vector<int> ranks(size_t(n), 0);
        for (int i = 0; i < n; ++i)
            ranks[size_t(i)] = rankAt(i);
        return ranks;
    };
    for (int n : {2, 3, 4, 5, 6, 7, 17, 64, 127, 128, 129, 3001}) {
        const QByteArray size = QByteArray::number(n);
        // The rows cover random ranks with few or many ties, sorted, reversed, constant and
        // repeated-run shapes, at each size.
        QTest::newRow("scrambled, few ties " + size) << made(n, [&](int) { return next(4 * n); });
        QTest::newRow("scrambled, many ties " + size) << made(n, [&](int) { return next(7); });
        // As a column of date-times: a few hundred rows to each.
        QTest::newRow("scrambled, runs of ties " + size)
            << made(n, [&](int) { return next(n / 200 + 2); });
        QTest::newRow("ascending, runs of ties " + size) << made(n, [](int i) { return i / 200; });
        QTest::newRow("all equal " + size) << made(n, [](int) { return 3; });
        QTest::newRow("ascending " + size) << made(n, [](int i) { return i / 2; });
        QTest::newRow("descending " + size) << made(n, [n](int i) { return (n - i) / 3; });
        // The orders that make a scan cross most of the list at each partition.
        QTest::newRow("two ascending runs " + size) << made(n, [n](int i) { return i % (n / 2); });
        QTest::newRow("three ascending runs " + size)
            << made(n, [n](int i) { return i % (n / 3 + 1); });
        // Ranks rise to the middle and fall again: with n = 5 they are 0,1,2,2,1.
        QTest::newRow("organ pipe " + size) << made(n, [n](int i) { return std::min(i, n - i); });
        QTest::newRow("runs with stray ties " + size)
            << made(n, [&](int i) { return next(9) == 0 ? 0 : i % (n / 2); });
    }
}

void TestListViewSort::orderByRankIsTheListsQuicksort() {
    // The list's quicksort, step by step as the component's documentation gives it, on pairs
    // of a rank and a row: equal ranks must leave in exactly its order, whatever shortcuts
    // the sort takes on long scans.
    QFETCH(std::vector<int>, ranks);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < int(ranks.size()); ++i)
        pairs.emplace_back(ranks[size_t(i)], i);
    const std::function<void(int, int)> sort = [&](int L, int R) {
        for (;;) {
            // P is the index of the pivot element. When a swap moves that element, P follows it,
            // so the scans always compare against the same value.
            int I = L, J = R, P = (L + R) / 2;
            do {
                while (pairs[size_t(I)].first < pairs[size_t(P)].first)
                    ++I;
                while (pairs[size_t(J)].first > pairs[size_t(P)].first)
                    --J;
                if (I <= J) {
                    if (I != J)
                        std::swap(pairs[size_t(I)], pairs[size_t(J)]);
                    if (P == I)
                        P = J;
                    else if (P == J)
                        P = I;
                    ++I;
                    --J;
                }
            } while (I <= J);
            if (L < J)
                sort(L, J);
            L = I;
            if (I >= R)
                return;
        }
    };
    // With fewer than two pairs there is nothing to order.
    if (pairs.size() > 1)
        sort(0, int(pairs.size()) - 1);
    // The row indices, read in the sorted order, are the order OrderByRank must give.
    std::vector<int> expected;
    for (const auto& [rank, row] : pairs)
        expected.push_back(row);
    QCOMPARE(TORQListView::OrderByRank(ranks, false), expected);
}

void TestListViewSort::manyRowsSortLikeTheirValues() {
    // A larger list in a scrambled order, compared with the values' own order: catches a
    // partition that loses or duplicates rows, and keys that do not keep numeric order.
    auto list = makeBaseList(ptBR());
    QList<int> values;
    // 7919 is prime and does not divide 2000, so i * 7919 mod 2000 visits each of 0 to 1999 once
    // in a scrambled order; times 13 the values reach 25987.
    for (int i = 0; i < 2000; ++i)
        values << int((i * 7919L) % 2000) * 13;
    QList<QStringList> rows;
    for (int v : values)
        rows << QStringList{QStringLiteral("BASE_%1").arg(v), QString(),
                            QStringLiteral("%1,%2").arg(v / 100).arg(v % 100, 2, 10, QChar(u'0'))};
    addRows(*list, rows);

    list->Ordenar(list->column(2));

    std::sort(values.begin(), values.end());
    QCOMPARE(list->rowCount(), int(values.size()));
    for (int i = 0; i < list->rowCount(); ++i)
        QCOMPARE(list->row(i).caption(), QStringLiteral("BASE_%1").arg(values[i]));
}

void TestListViewSort::manyDateTimesSortByInstant() {
    // Instants scattered over years, days and seconds, written as the "Data/Hora" column writes
    // them (midnight as the date alone), compared with the instants' own order: catches keys
    // that misplace a time field or a bare date.
    auto list = makeBaseList(ptBR());
    // The start is the last day of 1999, so the instants cross a change of year.
    const QDateTime start(QDate(1999, 12, 31), QTime(0, 0));
    QList<QDateTime> instants;
    for (int i = 0; i < 1500; ++i) {
        // 7919 shares no factor with 1500, so step runs through 0 to 1499 once each in a scrambled
        // order.
        const qint64 step = (qint64(i) * 7919) % 1500;
        // Five instants a day, so times are compared within a day too: one at midnight, the
        // others spread over its seconds.
        const qint64 day = step / 5 * 3;
        // Step 0 of each group is midnight; the other four take seconds spread over the day by
        // another prime factor.
        const qint64 second = step % 5 == 0 ? 0 : (step * 104729) % 86400;
        instants << start.addSecs(day * 86400 + second);
    }
    QList<QStringList> rows;
    for (const QDateTime& at : instants) {
        QString text = at.date().toString(QStringLiteral("dd/MM/yyyy"));
        // Midnight is written as the date alone, as the column writes it.
        if (at.time() != QTime(0, 0))
            text += at.time().toString(QStringLiteral(" HH:mm:ss"));
        // The caption holds the ISO form of the instant, so the sorted captions can be checked
        // against the instants sorted directly.
        rows << QStringList{at.toString(Qt::ISODate), text, QString()};
    }
    addRows(*list, rows);

    list->Ordenar(list->column(1));

    std::sort(instants.begin(), instants.end());
    QCOMPARE(list->rowCount(), int(instants.size()));
    for (int i = 0; i < list->rowCount(); ++i)
        QCOMPARE(list->row(i).caption(), instants[i].toString(Qt::ISODate));
}

QTEST_GUILESS_MAIN(TestListViewSort)
#include "test_listview_sort.moc"
