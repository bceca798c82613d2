/*
 * Exercises the list view widget on screen through Qt Test. Each slot builds a shown widget over a
 * TORQListView and drives it with real mouse clicks and key presses on the header and viewport. It
 * then checks both the list's own state (selected, focused and sorted rows, column widths) and
 * what the Qt model, selection model and header report. ShownList gives a widget that sorts on
 * header clicks and has search turned off; SearchingList puts a searching widget with 1000 rows in
 * a laid-out container; NumberedRows feeds a view from a row source outside the list. Message
 * boxes are captured through ui::setMessageHook, which cleanup clears after every slot.
 */
#include "ListViewFixture.h"

#include "listwidget/ORQListViewWidget.h"
#include "toolkit/MessageBox.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <numeric>

using namespace orq;
using namespace orqtest;

namespace {

// Rows are in neither caption nor value order, so a sort visibly moves them; the third column uses
// pt-BR grouping and decimal commas, so it sorts as numbers only if parsed as such (99,00 <
// 1.234,56 < 12.000,00).
const QList<QStringList> kBases{
    {"BASE_B", "17/09/2013 10:33:19", "1.234,56"},
    {"BASE_C", "05/01/2014 08:00:00", "99,00"},
    {"BASE_A", "01/02/2012 12:00:00", "12.000,00"},
};

// Rows a view shows from outside the list, as a catalogue's are.
class NumberedRows final : public RowSource {
public:
    // Keeps three texts per row in one flat list; for i = 3 that is "BASE_0003", the fixed date
    // and "3,00", and zero padding to four digits keeps caption order equal to numeric order.
    explicit NumberedRows(int rows) {
        for (int i = 0; i < rows; ++i)
            m_texts << QStringLiteral("BASE_%1").arg(i, 4, 10, QChar(u'0'))
                    << QStringLiteral("01/02/2012 12:00:00") << QStringLiteral("%1,00").arg(i);
    }
    quint64 generation() const override { return 0xC0FFEE; } // the test's only source
    // Three texts per row, so 1000 rows give 3000 texts and a size of 1000.
    int size() const override { return int(m_texts.size() / 3); }
    int subItemCount(int) const override { return 2; }
    QStringView text(int position, int column) const override {
        // Columns 0 to 2 index the flat list as position * 3 + column, e.g. position 3, column 2
        // reads entry 11, "3,00"; any later column gets an empty view.
        return column > 2 ? QStringView() : QStringView(m_texts[position * 3 + column]);
    }

private:
    QStringList m_texts;
};

// A shown list widget with the columns of the list of bases.
struct ShownList {
    // Header clicks sort here and typing does not search, so key presses in these tests only move
    // the selection; qFatal stops the run rather than letting clicks land on a window that was
    // never exposed.
    ShownList() : widget(ptBR()) {
        addBaseColumns(widget.view());
        widget.view().setORQOrdenarColumnClick(true);
        widget.view().setDesabilitarBusca(true);
        widget.resize(600, 300);
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget))
            qFatal("the list widget was not shown");
    }

    // Clicks the middle of a section in header viewport coordinates, so the click hits that column
    // even if sections have moved or resized.
    void clickHeader(int section) {
        QHeaderView* header = widget.header();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    QPoint rowCentre(int row) { return widget.visualRect(widget.model()->index(row, 0)).center(); }

    // Reads the display text of top-level model rows only, i.e. what the user sees in a flat list,
    // in on-screen order.
    QStringList shownColumn(int column) {
        QStringList texts;
        for (int row = 0; row < widget.model()->rowCount(); ++row)
            texts << widget.model()->index(row, column).data().toString();
        return texts;
    }

    // Reports the Qt selection model's rows, which the tests compare with the list's own selected
    // row to show the two stay in step.
    QList<int> selectedRowsInView() {
        QList<int> rows;
        for (const QModelIndex& index : widget.selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    }

    ORQListViewWidget widget;
};

} // namespace

class TestListViewWidget : public QObject {
    Q_OBJECT

private slots:
    // Runs after each slot; a hook left set would keep a lambda referring to a finished slot's
    // local message list.
    void cleanup() { ui::setMessageHook({}); }

    void headerClickSorts();
    void sortErrorGoesToTheErrorDisplay();
    void selectionFollowsTheListAndTheUser();
    void selectionMadeDuringARefillIsShown();
    void userColumnWidthsSurviveARefill();
    void makeVisibleScrollsTheRowIntoView();
    void rowTextColourHook();
    void colouredViewIsPaintedWithoutRowObjects();
    void doubleClickReportsTheRow();
    void typingSearchesWithTheLabelAtTheBottom();
    void searchLabelFollowsAContainerWithoutLayout();
    void groupHeaderRowsFoldByClickAndArrowKeys();
};

void TestListViewWidget::headerClickSorts() {
    ShownList shown;
    addRows(shown.widget.view(), kBases);

    // First click on the value column sorts ascending, the second reverses it.
    shown.clickHeader(2);
    QCOMPARE(shown.shownColumn(2), QStringList({"99,00", "1.234,56", "12.000,00"}));
    shown.clickHeader(2);
    QCOMPARE(shown.shownColumn(2), QStringList({"12.000,00", "1.234,56", "99,00"}));
    shown.clickHeader(0);
    QCOMPARE(shown.shownColumn(0), QStringList({"BASE_A", "BASE_B", "BASE_C"}));
    // The list's own row order follows the sort too, not only the model shown on screen.
    QCOMPARE(columnTexts(shown.widget.view()), QStringList({"BASE_A", "BASE_B", "BASE_C"}));
}

void TestListViewWidget::sortErrorGoesToTheErrorDisplay() {
    ShownList shown;
    addRows(shown.widget.view(), kBases);
    // The added row's third cell ".." cannot be read as a number, so sorting the value column has
    // to fail.
    shown.widget.view().addRow().setCaption(QStringLiteral("BASE_X"));
    shown.widget.view().row(3).setSubItems({QStringLiteral("x"), QStringLiteral("..")});
    QList<ui::MessageRequest> shownMessages;
    ui::setMessageHook([&](const ui::MessageRequest& request) {
        shownMessages << request;
        return ui::MessageResult::Ok;
    });

    shown.clickHeader(2);

    // The failure reaches the hook as one error box; the rows keep their insertion order, yet
    // column 2 is still recorded as the sorted column.
    QCOMPARE(shownMessages.size(), 1);
    QCOMPARE(shownMessages[0].text, QStringLiteral("'''' is not a valid integer value."));
    QCOMPARE(shownMessages[0].title, QStringLiteral("ORQDados"));
    QCOMPARE(shownMessages[0].icon, ui::MessageIcon::Error);
    QCOMPARE(shown.shownColumn(0), QStringList({"BASE_B", "BASE_C", "BASE_A", "BASE_X"}));
    QCOMPARE(shown.widget.view().ColunaOrdenada(), &shown.widget.view().column(2));

    // The view is still usable: another column sorts.
    shown.clickHeader(0);
    // Sorting by caption raises no second message, so the failed sort left nothing pending.
    QCOMPARE(shownMessages.size(), 1);
    QCOMPARE(shown.shownColumn(0), QStringList({"BASE_A", "BASE_B", "BASE_C", "BASE_X"}));
}

void TestListViewWidget::selectionFollowsTheListAndTheUser() {
    ShownList shown;
    TORQListView& list = shown.widget.view();
    addRows(list, kBases);

    // Selection and focus set from code must reach the Qt selection model and current index.
    list.setSelectedRow(&list.row(1));
    list.setFocusedRow(&list.row(1));
    QCOMPARE(shown.selectedRowsInView(), QList<int>({1}));
    QCOMPARE(shown.widget.currentIndex().row(), 1);

    // A user click must flow the other way, moving the list's selected and focused row and
    // clearing the old selection.
    QTest::mouseClick(shown.widget.viewport(), Qt::LeftButton, {}, shown.rowCentre(2));
    QCOMPARE(list.selectedRow(), &list.row(2));
    QVERIFY(!list.row(1).selected());
    QCOMPARE(list.focusedRow(), &list.row(2));
    QCOMPARE(shown.selectedRowsInView(), QList<int>({2}));

    QTest::keyClick(&shown.widget, Qt::Key_Up);
    QCOMPARE(list.selectedRow(), &list.row(1));
    QCOMPARE(list.focusedRow(), &list.row(1));

    list.setSelectedRow(nullptr);
    QVERIFY(shown.selectedRowsInView().isEmpty());

    // A sort rebuilds the rows: nothing is selected afterwards, in the list or on screen.
    list.setSelectedRow(&list.row(0));
    shown.clickHeader(0);
    QCOMPARE(list.selectedRow(), nullptr);
    QVERIFY(shown.selectedRowsInView().isEmpty());
}

// Selection and focus set while updates are suspended are applied to the view only when
// EndUpdateORQ ends the refill, and screen updates come back on.
void TestListViewWidget::selectionMadeDuringARefillIsShown() {
    ShownList shown;
    TORQListView& list = shown.widget.view();
    list.BeginUpdateORQ(3);
    addRows(list, kBases);
    list.row(2).setSelected(true);
    list.row(2).setFocused(true);
    list.EndUpdateORQ();

    QCOMPARE(shown.selectedRowsInView(), QList<int>({2}));
    QCOMPARE(shown.widget.currentIndex().row(), 2);
    QVERIFY(shown.widget.updatesEnabled());
}

void TestListViewWidget::userColumnWidthsSurviveARefill() {
    ShownList shown;
    TORQListView& list = shown.widget.view();
    QHeaderView* header = shown.widget.header();
    QCOMPARE(header->sectionSize(0), 356);
    QCOMPARE(header->sectionSize(2), 86);

    // Resizing the section directly is taken as the user's choice and written back to the column.
    header->resizeSection(1, 200); // as a drag of the header's divider does
    QCOMPARE(list.column(1).width(), 200);

    list.BeginUpdateORQ(3);
    list.clearRows();
    addRows(list, kBases);
    // A width set in code during the refill shows at once, but EndUpdateORQ puts back the user's
    // 200, both in the column and in the column parameters array; column 0 keeps its width.
    list.column(1).setWidth(40);
    QCOMPARE(header->sectionSize(1), 40);
    list.EndUpdateORQ();

    QCOMPARE(header->sectionSize(1), 200);
    QCOMPARE(list.column(1).width(), 200);
    QCOMPARE(list.ORQArrayColumnsParam()[1]->width, 200);
    QCOMPARE(header->sectionSize(0), 356);
}

void TestListViewWidget::makeVisibleScrollsTheRowIntoView() {
    ShownList shown;
    TORQListView& list = shown.widget.view();
    QList<QStringList> rows;
    for (int i = 0; i < 500; ++i)
        rows << QStringList{QStringLiteral("BASE_%1").arg(i)};
    refill(list, rows);
    const auto rowIsInSight = [&](int row) {
        const QRect rect = shown.widget.visualRect(shown.widget.model()->index(row, 0));
        return shown.widget.viewport()->rect().contains(rect);
    };
    // With 500 rows in a 300-pixel-high widget, row 400 starts below the viewport.
    QVERIFY(!rowIsInSight(400));

    list.row(400).makeVisible();
    QVERIFY(rowIsInSight(400));

    // Asked for inside a refill, the scroll waits for the rows to reach the view.
    list.BeginUpdateORQ(500);
    list.clearRows();
    addRows(list, rows);
    list.row(20).makeVisible();
    list.EndUpdateORQ();
    QVERIFY(rowIsInSight(20));
    QVERIFY(!rowIsInSight(400));
}

void TestListViewWidget::rowTextColourHook() {
    ShownList shown;
    addRows(shown.widget.view(), kBases);
    // The hook is asked per row with the list's store; BASE_C is the second inserted row, so model
    // row 1 turns red in every column while other rows report no foreground colour.
    shown.widget.setRowColour([](const ListStore& list, int row) -> std::optional<QColor> {
        if (list.cellText(row, 0) == QStringLiteral("BASE_C"))
            return QColor(Qt::red);
        return std::nullopt;
    });
    const QAbstractItemModel* model = shown.widget.model();
    QCOMPARE(model->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!model->index(0, 0).data(Qt::ForegroundRole).isValid());
    // An empty function removes the hook, and the colour goes with it.
    shown.widget.setRowColour({});
    QVERIFY(!model->index(1, 0).data(Qt::ForegroundRole).isValid());
}

// Painting asks the colour of every cell in sight. Were a row of a view made an object for
// that, a user paging through 100 000 rows would leave 100 000 objects behind, and every later
// sort would take the slower way that moves them.
void TestListViewWidget::colouredViewIsPaintedWithoutRowObjects() {
    ShownList shown;
    TORQListView& view = shown.widget.view();
    constexpr int rows = 1000;
    std::vector<int> positions(rows);
    std::iota(positions.begin(), positions.end(), 0);
    view.BeginUpdateORQ(0);
    // Identity positions 0 to 999 show the source rows in their own order, so model row 3 is
    // "BASE_0003".
    view.showSourceRows(std::make_shared<NumberedRows>(rows), positions);
    view.EndUpdateORQ();
    QStringList coloured;
    shown.widget.setRowColour([&](const ListStore& list, int row) -> std::optional<QColor> {
        if (list.cellText(row, 0) != QStringLiteral("BASE_0003"))
            return std::nullopt;
        coloured << list.cellText(row, 0).toString();
        return QColor(Qt::red);
    });

    // Scrolling ten rows at a time and repainting at once makes painting ask the hook for every
    // row on its way through the 1000.
    for (int row = 0; row < rows; row += 10) {
        shown.widget.scrollTo(shown.widget.model()->index(row, 0));
        shown.widget.viewport()->repaint();
    }

    QVERIFY(coloured.contains(QStringLiteral("BASE_0003"))); // painted, and asked
    // The source view is still unmade after all that painting, so colour lookups did not turn rows
    // into objects.
    QVERIFY(view.unmadeSourceView() != nullptr);
    QCOMPARE(shown.widget.model()->index(3, 1).data(Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::red));
}

void TestListViewWidget::doubleClickReportsTheRow() {
    ShownList shown;
    addRows(shown.widget.view(), kBases);
    QSignalSpy spy(&shown.widget, &ORQListViewWidget::rowDoubleClicked);

    // Double-clicking row 1 reports 1; with only three rows, a point 5 pixels above the viewport's
    // bottom is below all rows and reports -1, so the signal fires for empty space as well.
    QTest::mouseDClick(shown.widget.viewport(), Qt::LeftButton, {}, shown.rowCentre(1));
    const QPoint belowTheRows(10, shown.widget.viewport()->height() - 5);
    QTest::mouseDClick(shown.widget.viewport(), Qt::LeftButton, {}, belowTheRows);

    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(spy.at(1).at(0).toInt(), -1);
}

namespace {

// The list as the component's own users meet it: in a container with a vertical layout, the
// search on, 1000 rows that overflow the view.
struct SearchingList {
    // Search stays at its default here, unlike ShownList, and focus goes to the widget so key
    // clicks reach its search.
    SearchingList() {
        auto* layout = new QVBoxLayout(&container);
        widget = new ORQListViewWidget(ptBR(), &container);
        layout->addWidget(widget);
        addBaseColumns(widget->view());
        QList<QStringList> rows;
        for (int i = 0; i < 1000; ++i)
            rows << QStringList{QStringLiteral("ROW_%1").arg(i, 4, 10, QChar(u'0')), "x", "y"};
        refill(widget->view(), rows);
        container.resize(500, 300);
        container.show();
        if (!QTest::qWaitForWindowExposed(&container))
            qFatal("the container was not shown");
        widget->setFocus();
    }
    // Finds the search label by object name; it yields null once a search has ended.
    QLabel* label() const { return container.findChild<QLabel*>(QStringLiteral("FLabelBusca")); }
    bool inSight(const ListRow& row) const {
        // Maps the list row to a model index by its index, valid while the view is flat and
        // unsorted.
        const QRect rect = widget->visualRect(widget->model()->index(row.index(), 0));
        return widget->viewport()->rect().contains(rect);
    }

    QWidget container;
    ORQListViewWidget* widget = nullptr;
};

} // namespace

void TestListViewWidget::typingSearchesWithTheLabelAtTheBottom() {
    SearchingList shown;
    TORQListView& list = shown.widget->view();
    // The typed text matches captions regardless of case; the first caption starting with it is
    // ROW_0700, which is selected and scrolled into sight.
    QTest::keyClicks(shown.widget, QStringLiteral("row_07"));
    QVERIFY(list.selectedRow());
    QCOMPARE(list.selectedRow()->caption(), QStringLiteral("ROW_0700"));
    QVERIFY(shown.inSight(*list.selectedRow()));
    QCOMPARE(shown.widget->selectionModel()->selectedRows().value(0).row(), 700);

    QLabel* label = shown.label();
    QVERIFY(label);
    QVERIFY(label->isVisible());
    // The label shows the typed text as typed, bold blue on pale yellow, with its height derived
    // from its font's line height.
    QCOMPARE(label->text(), QStringLiteral("row_07"));
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(label->palette().color(QPalette::Window), QColor(255, 255, 170));
    QCOMPARE(label->height(), SearchLabelHeight(QFontMetrics(label->font()).height()));
    // QTRY because the label's place under the list settles only after the layout runs; its width
    // then equals the widget's.
    QTRY_VERIFY(label->geometry().top() >= shown.widget->geometry().bottom());
    QCOMPARE(label->width(), shown.widget->width());

    // Escape is one more character: nothing begins with it, the selection goes, the label stays.
    QTest::keyClick(shown.widget, Qt::Key_Escape);
    QCOMPARE(list.selectedRow(), nullptr);
    // Backspace drops the escape character and ROW_0700 is chosen again; six more backspaces empty
    // "row_07" and the label is removed.
    QCOMPARE(shown.label()->text(), QStringLiteral("row_07\x1b"));
    QTest::keyClick(shown.widget, Qt::Key_Backspace);
    QCOMPARE(list.selectedRow()->caption(), QStringLiteral("ROW_0700"));
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(shown.widget, Qt::Key_Backspace);
    QCOMPARE(shown.label(), nullptr);

    // A navigation key ends a search and still moves the selection.
    QTest::keyClicks(shown.widget, QStringLiteral("row_0999"));
    QVERIFY(shown.label());
    // Up from ROW_0999 ends the search and moves focus to ROW_0998.
    QTest::keyClick(shown.widget, Qt::Key_Up);
    QCOMPARE(shown.label(), nullptr);
    QCOMPARE(list.focusedRow()->caption(), QStringLiteral("ROW_0998"));

    // Leaving the list ends a search: its text must not linger over another control's work.
    auto* other = new QLineEdit(&shown.container);
    shown.container.layout()->addWidget(other);
    other->show();
    QTest::keyClicks(shown.widget, QStringLiteral("row_05"));
    QVERIFY(shown.label());
    // Moving focus to the line edit ends the search; the selection it made, ROW_0500, stays.
    other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(shown.label(), nullptr);
    QCOMPARE(list.selectedRow()->caption(), QStringLiteral("ROW_0500"));
}

void TestListViewWidget::searchLabelFollowsAContainerWithoutLayout() {
    QWidget container;
    auto* widget = new ORQListViewWidget(ptBR(), &container);
    addBaseColumns(widget->view());
    addRows(widget->view(), kBases);
    widget->setGeometry(0, 0, 400, 200);
    container.resize(400, 260);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));
    widget->setFocus();
    QTest::keyClicks(widget, QStringLiteral("base_c"));
    auto* label = container.findChild<QLabel*>(QStringLiteral("FLabelBusca"));
    QVERIFY(label);
    // Without a layout the label is pinned to the container's bottom edge and spans its width, not
    // the widget's 200-pixel bottom; bottom() is inclusive, hence height - 1, and after resizing
    // to 500 by 300 it moves to 299 and widens to 500.
    QCOMPARE(label->geometry().bottom(), container.height() - 1);
    QCOMPARE(label->width(), 400);
    container.resize(500, 300);
    QTRY_COMPARE(label->geometry().bottom(), 299);
    QCOMPARE(label->width(), 500);
    QCOMPARE(widget->view().selectedRow()->caption(), QStringLiteral("BASE_C"));
}

void TestListViewWidget::groupHeaderRowsFoldByClickAndArrowKeys() {
    ShownList shown;
    TORQListView& list = shown.widget.view();
    // Header clicks now group instead of sorting; grouping by column 2 gives an SP header with its
    // count, "SP (2)", spanning the first column and expanded at first.
    list.setORQOrdenarColumnClick(false);
    list.setORQAgruparColumnClick(true);
    addRows(list, {{"n1", "a", "SP"}, {"n2", "b", "RJ"}, {"n3", "c", "SP"}});
    shown.clickHeader(2);
    QVERIFY(list.groupView());
    QAbstractItemModel* model = shown.widget.model();
    const QModelIndex sp = model->index(0, 0);
    QCOMPARE(sp.data().toString(), QStringLiteral("SP (2)"));
    QVERIFY(shown.widget.isFirstColumnSpanned(0, {}));
    QVERIFY(shown.widget.isExpanded(sp));

    const QPoint onHeader = shown.widget.visualRect(sp).center();
    QTest::mouseClick(shown.widget.viewport(), Qt::LeftButton, {}, onHeader);
    QVERIFY(!shown.widget.isExpanded(sp));
    // A fold survives the reset of a sort inside the groups.
    list.Ordenar(list.column(0));
    QVERIFY(!shown.widget.isExpanded(model->index(0, 0)));
    QTest::mouseClick(shown.widget.viewport(), Qt::LeftButton, {}, onHeader);
    QVERIFY(shown.widget.isExpanded(model->index(0, 0)));

    shown.widget.setFocus();
    // With group row 1 current, Left folds it and Right unfolds it.
    shown.widget.setCurrentIndex(model->index(1, 0));
    QTest::keyClick(&shown.widget, Qt::Key_Left);
    QVERIFY(!shown.widget.isExpanded(model->index(1, 0)));
    QTest::keyClick(&shown.widget, Qt::Key_Right);
    QVERIFY(shown.widget.isExpanded(model->index(1, 0)));

    // Rows are chosen under their group; a header row is never a chosen row.
    QSignalSpy doubleClicks(&shown.widget, &ORQListViewWidget::rowDoubleClicked);
    // Under SP the rows are n1 then n3, so n3 is child 1; a double-click selects it and reports
    // the list row's own index, not its place in the grouped model.
    const QModelIndex n3 = model->index(1, 0, model->index(0, 0));
    QCOMPARE(n3.data().toString(), QStringLiteral("n3"));
    QTest::mouseDClick(shown.widget.viewport(), Qt::LeftButton, {},
                       shown.widget.visualRect(n3).center());
    QCOMPARE(list.selectedRow()->caption(), QStringLiteral("n3"));
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(doubleClicks.at(0).at(0).toInt(), list.selectedRow()->index());
    // Clicking the grouped column again leaves group view, and the model is back to three
    // top-level rows.
    shown.clickHeader(2); // the grouped column again: back to the flat list
    QVERIFY(!list.groupView());
    QCOMPARE(model->rowCount(), 3);
}

QTEST_MAIN(TestListViewWidget)
#include "test_listview_widget.moc"
