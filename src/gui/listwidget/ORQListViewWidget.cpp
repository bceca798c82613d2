/*
 * Binds a TORQListView to a QTreeView through an ORQListViewModel and copies state both ways. List
 * signals (row selection, focus, column width, scroll requests, update brackets) drive the view,
 * and header clicks and resizes, selection-model changes and widget resizes write back into the
 * list. Each copy runs with m_following set by a scoped rollback, so the other side's echo of that
 * change is ignored instead of being written back. Every model reset reapplies groups, then
 * columns, then selection, and folded groups survive resets by their id. Header clicks and keys
 * reach the list's sorting and search through guarded, which shows thrown errors instead of
 * letting them cross the event loop.
 */
#include "listwidget/ORQListViewWidget.h"

#include "toolkit/ErrorDisplay.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>

#include <utility>

namespace orq {

namespace {

// The search label on screen: bold blue text on pale yellow along the bottom of the list's
// container, across its full width.
class WidgetSearchLabel final : public QObject, public TSearchLabel {
public:
    // In a top-to-bottom box layout the label becomes the container's last item. For any other
    // layout, or none, it floats over the container and the event filter moves it on each resize.
    explicit WidgetSearchLabel(QWidget& container) : m_container(&container) {
        m_label = new QLabel(&container);
        m_label->setObjectName(QStringLiteral("FLabelBusca"));
        m_label->setAccessibleName(QStringLiteral("Busca"));
        m_label->setTextFormat(Qt::PlainText);
        QFont font = m_label->font();
        font.setBold(true);
        m_label->setFont(font);
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        palette.setColor(QPalette::Window, QColor(255, 255, 170));
        m_label->setPalette(palette);
        m_label->setAutoFillBackground(true);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // One line of the bold font is the height the label sizes itself to; then it is fixed.
        m_label->setFixedHeight(SearchLabelHeight(QFontMetrics(font).height()));
        auto* box = qobject_cast<QBoxLayout*>(container.layout());
        if (box && (box->direction() == QBoxLayout::TopToBottom)) {
            box->addWidget(m_label);
        } else {
            container.installEventFilter(this);
            place();
        }
        m_label->show();
    }

    // Deleting through the QPointer does nothing when the container has already destroyed the
    // label as its child, so the label is never deleted twice.
    ~WidgetSearchLabel() override {
        // The container may already be tearing its children down.
        delete m_label.data();
    }

protected:
    // Copies Caption() into the label, which shows it as plain text; skipped once the label is
    // gone.
    void captionChanged() override {
        if (m_label)
            m_label->setText(Caption());
    }

    // Returns false so the container still handles its own resize as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_container && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    // Pins the label to the bottom edge at its fixed height: in a 300 by 200 container, a 20-pixel
    // label gets geometry (0, 180, 300, 20). raise() keeps it above the container's other
    // children, the list included.
    void place() {
        if (!m_label || !m_container)
            return;
        const int height = m_label->height();
        m_label->setGeometry(0, m_container->height() - height, m_container->width(), height);
        m_label->raise();
    }

    QPointer<QWidget> m_container;
    QPointer<QLabel> m_label;
};

// The virtual-key code of a key the list reacts to; 0 for any other.
quint16 virtualKey(int key) {
    // Tab and Backtab share one code; keyDown forwards nothing for the 0 returned for unlisted
    // keys.
    switch (key) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_PageUp:
        return vk::Prior;
    case Qt::Key_PageDown:
        return vk::Next;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Delete:
        return vk::Delete;
    default:
        return 0;
    }
}

} // namespace

// Delegates to the other constructor with the user's regional settings.
ORQListViewWidget::ORQListViewWidget(QWidget* parent)
    : ORQListViewWidget(sys::RegionalSettings::user(), parent) {}

// m_list is declared before m_model and so is built first, which the model needs because it takes
// a reference to the list.
ORQListViewWidget::ORQListViewWidget(const sys::RegionalSettings& settings, QWidget* parent)
    : QTreeView(parent), m_list(std::make_unique<TORQListView>(settings)),
      m_model(std::make_unique<ORQListViewModel>(*m_list)) {
    // Flat rows, one selected row at a time and no in-place editing. View-side sorting stays off
    // because sorting belongs to the list's ColClick.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    // selectionModel() exists only once a model is set, so this must come before the connects
    // below.
    setModel(m_model.get());

    connect(header(), &QHeaderView::sectionClicked, this, &ORQListViewWidget::onSectionClicked);
    connect(header(), &QHeaderView::sectionResized, this, &ORQListViewWidget::onSectionResized);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ORQListViewWidget::onViewSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ORQListViewWidget::onViewCurrentChanged);

    // The model hears the list first (it was connected first), so the view already knows the
    // new rows and columns when these run.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        // Groups go first so the tree's shape is settled before column sizes and the selection,
        // which needs indexes of the new rows, are applied.
        applyGroups();
        applyColumns();
        applySelection();
    });
    // Only group rows are recorded, because groupAt gives null for any other index; applyGroups
    // reads the set back after the next reset.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const ListGroup* group = m_model->groupAt(index))
            m_foldedGroups.insert(group->id());
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (const ListGroup* group = m_model->groupAt(index))
            m_foldedGroups.remove(group->id());
    });

    // With a parent widget, the label goes along the parent's bottom edge; without one, the list
    // gets a plain TSearchLabel with no widget.
    m_list->setSearchLabelFactory([this]() -> std::unique_ptr<TSearchLabel> {
        if (QWidget* container = parentWidget())
            return std::make_unique<WidgetSearchLabel>(*container);
        return std::make_unique<TSearchLabel>();
    });
    // Lets the list ask whether an editor is open in the view.
    m_list->IsEditing = [this] { return state() == QAbstractItemView::EditingState; };
    // New columns get their size and resize mode as soon as the header has their sections.
    connect(m_model.get(), &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int column = first; column <= last; ++column)
                    applyColumn(column);
            });
    connect(m_list.get(), &ListStore::columnChanged, this, &ORQListViewWidget::applyColumn);
    connect(m_list.get(), &ListStore::rowSelectionChanged, this,
            &ORQListViewWidget::onListSelectionChanged);
    connect(m_list.get(), &ListStore::focusedRowChanged, this,
            &ORQListViewWidget::onListFocusChanged);
    connect(m_list.get(), &ListStore::makeVisibleRequested, this, &ORQListViewWidget::scrollToRow);
    connect(m_list.get(), &ListStore::widthChanged, this, &ORQListViewWidget::onListWidthChanged);
    // Painting is held off for the length of the list's update bracket. At its end, any relayout
    // that onListWidthChanged put off runs once, and std::exchange clears the request.
    connect(m_list.get(), &ListStore::updateBegun, this, [this] { setUpdatesEnabled(false); });
    connect(m_list.get(), &ListStore::updateEnded, this, [this] {
        setUpdatesEnabled(true);
        if (std::exchange(m_relayoutAfterUpdate, false))
            relayoutColumns();
    });
}

ORQListViewWidget::~ORQListViewWidget() {
    // The view lets go of the model before the model and then the list go.
    setModel(nullptr);
}

// An empty function removes the hook. Otherwise the hook answers only ForegroundRole and ignores
// the column, so other roles and rows without a colour get an empty QVariant.
void ORQListViewWidget::setRowColour(RowColour colour) {
    if (!colour) {
        m_model->setDataHook({});
        return;
    }
    m_model->setDataHook(
        [colour = std::move(colour)](const ListStore& list, int row, int, int role) {
            if (role != Qt::ForegroundRole)
                return QVariant();
            const std::optional<QColor> c = colour(list, row);
            return c ? QVariant(*c) : QVariant();
        });
}

// Header sections map one to one onto the list's columns; whatever ColClick throws is shown by
// guarded.
void ORQListViewWidget::onSectionClicked(int section) {
    guarded([&] { m_list->ColClick(m_list->column(section)); });
}

// Ignored while the widget sizes sections itself, and for sections past the list's columns. The
// rollback makes any echo that setWidth sends back be ignored.
void ORQListViewWidget::onSectionResized(int section, int, int newSize) {
    if (m_following || section >= m_list->columnCount())
        return;
    QScopedValueRollback following(m_following, true);
    m_list->column(section).setWidth(newSize);
}

// The bounds are checked against both the list and the header, since either can be ahead of the
// other during an insert or reset. An auto-size column stretches to share the spare width; the
// others get the list's width and stay draggable.
void ORQListViewWidget::applyColumn(int column) {
    if (column < 0 || column >= m_list->columnCount() || column >= header()->count())
        return;
    QScopedValueRollback following(m_following, true);
    const ListColumn& c = m_list->column(column);
    header()->setSectionResizeMode(column,
                                   c.autoSize() ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!c.autoSize())
        header()->resizeSection(column, c.width());
}

void ORQListViewWidget::applyColumns() {
    for (int column = 0; column < m_list->columnCount(); ++column)
        applyColumn(column);
}

// Rebuilds the view's whole selection from the list, which ClearAndSelect then puts in place of
// the old one. With three columns and rows 1 and 4 selected, the ranges are (1,0)-(1,2) and
// (4,0)-(4,2). A null selectedRow() gives an empty selection, which clears the view. NoUpdate
// moves the current index without touching that selection.
void ORQListViewWidget::applySelection() {
    QScopedValueRollback following(m_following, true);
    QItemSelection selection;
    if (m_list->selectedRow() && m_model->columnCount() > 0) {
        const int last = m_model->columnCount() - 1;
        for (int i = 0; i < m_list->rowCount(); ++i)
            if (m_list->rowSelected(i))
                selection.select(m_model->indexOfRow(i, 0), m_model->indexOfRow(i, last));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const ListRow* focused = m_list->focusedRow();
    selectionModel()->setCurrentIndex(focused ? m_model->indexOfRow(focused->index())
                                              : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
}

// indexes() lists each row once per column, so only the column-0 index is acted on, and
// setSelected runs once per row.
void ORQListViewWidget::onViewSelectionChanged(const QItemSelection& selected,
                                               const QItemSelection& deselected) {
    if (m_following)
        return;
    QScopedValueRollback following(m_following, true);
    for (const QModelIndex& index : deselected.indexes())
        if (ListRow* row = m_model->rowAt(index); row && index.column() == 0)
            row->setSelected(false);
    for (const QModelIndex& index : selected.indexes())
        if (ListRow* row = m_model->rowAt(index); row && index.column() == 0)
            row->setSelected(true);
}

// An invalid index or a group header gives a null rowAt, which clears the list's focused row.
void ORQListViewWidget::onViewCurrentChanged(const QModelIndex& current) {
    if (m_following)
        return;
    QScopedValueRollback following(m_following, true);
    if (ListRow* row = m_model->rowAt(current))
        row->setFocused(true);
    else
        m_list->setFocusedRow(nullptr);
}

// The Rows flag widens the single index to the whole row; a row the model has no index for is
// skipped.
void ORQListViewWidget::onListSelectionChanged(int row, bool selected) {
    if (m_following)
        return;
    QScopedValueRollback following(m_following, true);
    const QModelIndex index = m_model->indexOfRow(row);
    if (!index.isValid())
        return;
    selectionModel()->select(
        index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                   QItemSelectionModel::Rows);
}

// NoUpdate moves only the current mark and leaves the selection as it is.
void ORQListViewWidget::onListFocusChanged(int row) {
    if (m_following)
        return;
    QScopedValueRollback following(m_following, true);
    selectionModel()->setCurrentIndex(m_model->indexOfRow(row), QItemSelectionModel::NoUpdate);
}

// Rows the model cannot place are not scrolled to.
void ORQListViewWidget::scrollToRow(int row) {
    const QModelIndex index = m_model->indexOfRow(row);
    if (index.isValid())
        scrollTo(index, QAbstractItemView::EnsureVisible);
}

// m_following is set here when the change is resizeEvent's own setWidth coming back, and that
// needs no relayout.
void ORQListViewWidget::onListWidthChanged() {
    if (m_following)
        return;
    // The widget's geometry belongs to its container's layout; what the list asks for with a
    // new width is that the columns be laid out again. Inside an update bracket that waits for
    // its end: laid out now, the view would walk every row it is about to be reset from, and
    // walk them all again after the reset.
    if (m_list->isUpdating()) {
        m_relayoutAfterUpdate = true;
        return;
    }
    relayoutColumns();
}

// updateGeometries recomputes the header's stretched sections and the scroll bars; the viewport is
// then repainted with them.
void ORQListViewWidget::relayoutColumns() {
    updateGeometries();
    viewport()->update();
}

// The base handler runs first so the view's geometry is current. The list then learns the new
// width under m_following, so its widthChanged does not come back as a relayout.
void ORQListViewWidget::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    QScopedValueRollback following(m_following, true);
    m_list->setWidth(width());
}

// Without groups, the tree is flat and the folded ids are dropped. With groups, the top-level rows
// 0 to groupRowCount()-1 are group headers: each spans every column and stays expanded unless its
// id was folded before the reset.
void ORQListViewWidget::applyGroups() {
    const bool grouped = m_model->grouped();
    setRootIsDecorated(grouped);
    setItemsExpandable(grouped);
    if (!grouped) {
        m_foldedGroups.clear();
        return;
    }
    for (int section = 0; section < m_model->groupRowCount(); ++section) {
        const QModelIndex index = m_model->index(section, 0);
        setFirstColumnSpanned(section, {}, true);
        setExpanded(index, !m_foldedGroups.contains(m_model->groupAt(index)->id()));
    }
}

// Group header rows are drawn like any other row, only in bold.
void ORQListViewWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (!index.data(ORQListViewModel::GroupRole).toBool()) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem header = option;
    header.font.setBold(true);
    QTreeView::drawRow(painter, header, index);
}

// The base handler is skipped for a group header, so its own toggle on the fold arrow does not
// undo this one. The current index moves to the header without selecting it.
void ORQListViewWidget::mousePressEvent(QMouseEvent* event) {
    // Anywhere on a group's header row, its fold arrow included, one click folds or unfolds it.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_model->groupAt(index)) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        setExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

// On a data row the base handler runs first, and then a left double click emits the list's row
// index. Below the last row, rowAt is null and -1 is sent.
void ORQListViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_model->groupAt(index)) {
        event->accept(); // the press already folded it
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        const ListRow* row = m_model->rowAt(index);
        emit rowDoubleClicked(row ? row->index() : -1);
    }
}

// Only keys with a virtual-key code reach the list, and guarded shows what KeyDown throws.
void ORQListViewWidget::keyDown(const QKeyEvent& event) {
    if (quint16 key = virtualKey(event.key()))
        guarded([&] { m_list->KeyDown(key); });
}

// The event still goes on to QTreeView::event after the forwarding, so focus moves as usual.
bool ORQListViewWidget::event(QEvent* event) {
    // Tab never reaches keyPressEvent: the focus chain takes it first. It still ends a search.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            keyDown(*key);
    }
    return QTreeView::event(event);
}

// The base handler runs first, so the view's own focus-out handling is done before the search
// ends.
void ORQListViewWidget::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    // A menu or a pop-up over the list leaves the user where they were; anything else ends it.
    if (event->reason() != Qt::PopupFocusReason)
        m_list->EndSearch();
}

// Every key first goes through keyDown. Its text reaches the search only when search is enabled,
// the key has text, neither Ctrl nor Alt is held, and the key is not Delete; any other key goes to
// the base view alone. Each character of the text is sent separately. Return, Enter and Escape
// also reach the base after the search, and other typed keys are accepted so the view does not act
// on them.
void ORQListViewWidget::keyPressEvent(QKeyEvent* event) {
    keyDown(*event);
    const QString text = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (m_list->DesabilitarBusca() || text.isEmpty() || shortcut ||
        event->key() == Qt::Key_Delete) {
        QTreeView::keyPressEvent(event);
        return;
    }
    // Typed characters are the search's, not the view's own type-ahead.
    for (QChar c : text)
        guarded([&] { m_list->KeyPress(c); });
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        QTreeView::keyPressEvent(event); // activation, and Escape for the window
        break;
    default:
        event->accept();
        break;
    }
}

} // namespace orq
