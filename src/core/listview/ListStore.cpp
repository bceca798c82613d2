/*
 * Holds the rows, columns and groups behind a list view and turns each change into Qt signals.
 * Rows are either ListRow objects owned here or, after showSourceRows, only positions into a
 * shared RowSource until row() makes an object for one. Cell, count and check queries read a made
 * row first, else the source. Changes between beginUpdate and endUpdate fold into one reset: touch
 * announces it and endUpdate finishes it. Outside such a bracket, each change emits its own
 * signal. Row-set and row-data changes bump m_revision; selection and focus changes do not.
 */
#include "listview/ListStore.h"

#include "system/Error.h"

#include <algorithm>
#include <utility>

namespace orq {

// ---- ListRow

void ListRow::changed() {
    // A row with no owner just keeps the new value; nothing is told.
    if (m_owner)
        m_owner->rowDataChanged(*this);
}

void ListRow::setCaption(const QString& caption) {
    m_caption = caption;
    // A value set by hand cuts the row loose from its source position, so sourcePosition reports
    // -1 for it from then on.
    m_source = -1;
    changed();
}

void ListRow::setSubItems(const QStringList& subItems) {
    m_subItems = subItems;
    m_source = -1;
    changed();
}

void ListRow::appendSubItem(const QString& text) {
    m_subItems.append(text);
    m_source = -1;
    changed();
}

const QString& ListRow::subItem(int position) const {
    // Position 0 is the first subitem, which the view shows in column 1.
    if (position < 0 || position >= m_subItems.size())
        throw Error::listIndexOutOfBounds(position);
    return m_subItems.at(position);
}

void ListRow::setData(void* data) {
    m_data = data;
    changed();
}

void ListRow::setImageIndex(int index) {
    m_imageIndex = index;
    changed();
}

void ListRow::setOverlayIndex(int index) {
    m_overlayIndex = index;
    changed();
}

void ListRow::setStateIndex(int index) {
    m_stateIndex = index;
    changed();
}

void ListRow::setIndent(int indent) {
    m_indent = indent;
    changed();
}

bool ListRow::checked() const {
    // With check boxes off in the owning list every row reads as checked, whatever mark it stores;
    // a row with no owner reports its stored mark.
    if (m_owner && !m_owner->checkBoxes())
        return true;
    return m_checked;
}

void ListRow::setChecked(bool checked) {
    // An unchanged mark sends no signal and does not run OnItemChecked.
    if (m_checked == checked)
        return;
    m_checked = checked;
    if (m_owner)
        m_owner->rowCheckChanged(*this);
}

void ListRow::setGroupId(int id) {
    if (m_groupId == id)
        return;
    m_groupId = id;
    if (m_owner)
        m_owner->rowGroupChanged(*this);
}

void ListRow::setSelected(bool selected) {
    // Inside a list the store sets the mark itself, so it can keep the selected count and the
    // single-selection rule.
    if (m_owner)
        m_owner->selectRow(*this, selected);
    else
        m_selected = selected;
}

void ListRow::setFocused(bool focused) {
    if (m_owner)
        m_owner->focusRow(*this, focused);
    else
        m_focused = focused;
}

void ListRow::makeVisible() {
    if (m_owner)
        m_owner->requestVisible(*this);
}

// ---- ListColumn

void ListColumn::changed() {
    m_owner->columnDataChanged(*this);
}

void ListColumn::setCaption(const QString& caption) {
    m_caption = caption;
    changed();
}

void ListColumn::setWidth(int width) {
    if (m_width == width)
        return;
    m_width = width;
    changed();
}

void ListColumn::setAutoSize(bool autoSize) {
    if (m_autoSize == autoSize)
        return;
    m_autoSize = autoSize;
    changed();
}

void ListColumn::setAlignment(Qt::Alignment alignment) {
    // Only the horizontal part is kept; for example, AlignRight|AlignVCenter becomes AlignRight.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    changed();
}

// ---- ListGroup

void ListGroup::setHeader(const QString& header) {
    if (m_header == header)
        return;
    // The old header goes to the store so it can drop this group from the old header's entry
    // before filing it under the new one.
    const QString oldHeader = std::exchange(m_header, header);
    m_owner->groupHeaderChanged(*this, oldHeader);
}

void ListGroup::setState(unsigned state) {
    if (m_state == state)
        return;
    m_state = state;
    m_owner->groupsChanged();
}

// ---- ListStore

ListStore::ListStore(QObject* parent) : QObject(parent) {}

ListStore::~ListStore() = default;

// The reset is announced once per bracket; later changes in the same bracket find m_resetPending
// set and add nothing. endUpdate clears the flag and emits rowsReset.
void ListStore::touch() {
    if (m_resetPending)
        return;
    m_resetPending = true;
    emit rowsAboutToBeReset();
}

ListRow& ListStore::row(int index) const {
    if (index < 0 || index >= rowCount())
        throw Error::listIndexOutOfBounds(index);
    // An empty slot is a source row never yet asked for as an object, so it is made now, on first
    // access.
    if (!m_rows[size_t(index)])
        return materialize(index);
    return *m_rows[size_t(index)];
}

// Making a row object changes nothing anyone sees: no signal, no new revision.
ListRow& ListStore::materialize(int index) const {
    // Adopted rows always have an object, so only source rows reach here, and their position is a
    // real source index.
    const int position = m_positions[size_t(index)];
    auto made = std::make_unique<ListRow>();
    made->m_owner = const_cast<ListStore*>(this);
    made->m_index = index;
    // Source column 0 is the caption and columns from 1 up are the subitems, so subitem k is read
    // from column k + 1.
    made->m_caption = m_source->text(position, 0).toString();
    const int subItems = m_source->subItemCount(position);
    made->m_subItems.reserve(subItems);
    for (int k = 0; k < subItems; ++k)
        made->m_subItems.append(m_source->text(position, k + 1).toString());
    made->m_source = position;
    // The new object takes the check mark that every unmade source row shares.
    made->m_checked = m_sourceRowsChecked;
    m_rows[size_t(index)] = std::move(made);
    return *m_rows[size_t(index)];
}

QStringView ListStore::cellText(int index, int column) const {
    if (index < 0 || index >= rowCount())
        throw Error::listIndexOutOfBounds(index);
    if (const ListRow* made = m_rows[size_t(index)].get())
        return column == 0 ? QStringView(made->caption()) : QStringView(made->subItem(column - 1));
    const int position = m_positions[size_t(index)];
    // These bounds match ListRow::subItem: with 3 subitems, columns 0 to 3 are valid and column 4
    // throws index 3.
    if (column > 0 && column > m_source->subItemCount(position))
        throw Error::listIndexOutOfBounds(column - 1);
    return m_source->text(position, column);
}

int ListStore::subItemCount(int index) const {
    if (index < 0 || index >= rowCount())
        throw Error::listIndexOutOfBounds(index);
    if (const ListRow* made = m_rows[size_t(index)].get())
        return int(made->subItems().size());
    return m_source->subItemCount(m_positions[size_t(index)]);
}

bool ListStore::rowChecked(int index) const {
    // Unlike row(), these queries index with at(), which throws std::out_of_range for a bad index.
    if (const ListRow* made = m_rows.at(size_t(index)).get())
        return made->checked();
    // Unmade source rows share one mark: checked whenever check boxes are off, else
    // m_sourceRowsChecked.
    return !m_checkBoxes || m_sourceRowsChecked;
}

bool ListStore::rowSelected(int index) const {
    const ListRow* made = m_rows.at(size_t(index)).get();
    // Selection needs an object, so an unmade row is never selected.
    return made && made->selected();
}

int ListStore::rowGroupId(int index) const {
    const ListRow* made = m_rows.at(size_t(index)).get();
    return made ? made->groupId() : -1;
}

int ListStore::sourcePosition(int index) const {
    if (index < 0 || index >= rowCount())
        throw Error::listIndexOutOfBounds(index);
    // A made row answers from its own field, which the value setters reset to -1.
    if (const ListRow* made = m_rows[size_t(index)].get())
        return made->m_source;
    return m_positions[size_t(index)];
}

void ListStore::showSourceRows(std::shared_ptr<const RowSource> source,
                               std::vector<int> positions) {
    // Everything is replaced in one reset. Every slot starts empty, so objects are made only for
    // rows that are asked for.
    resetRows([&] {
        m_rows.clear();
        m_rows.resize(positions.size());
        m_positions = std::move(positions);
        m_source = std::move(source);
    });
}

void ListStore::reorderRows(const std::vector<int>& order, bool reverse) {
    // order[i] is the current index of the row that goes to place i, and reverse reads order from
    // its end. For example, order {2, 0, 1} with reverse gives old rows 1, 0, 2.
    Q_ASSERT(order.size() == m_rows.size());
    const size_t n = order.size();
    std::vector<int> positions(n);
    // A view whose rows were never asked for as objects (a refill of 100 000 at each keystroke)
    // has only its positions to put in order.
    if (unmadeSourceView()) {
        for (size_t i = 0; i < n; ++i)
            positions[i] = m_positions[size_t(order[reverse ? n - 1 - i : i])];
        reorderSourceView(std::move(positions));
        return;
    }
    // Once rows have objects, reordering must happen inside an update bracket, because touch only
    // announces the reset and endUpdate finishes it.
    Q_ASSERT(m_updateCount > 0);
    // The views hear of the reset before any row moves.
    touch();
    std::vector<std::unique_ptr<ListRow>> rows(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = size_t(order[reverse ? n - 1 - i : i]);
        rows[i] = std::move(m_rows[from]);
        positions[i] = m_positions[from];
        if (ListRow* moved = rows[i].get()) {
            moved->m_index = int(i);
            // reordered zeroes the selected count and drops the focus pointer, so the marks on the
            // moved rows go too. The check mark is fixed to what checked() reports now, so a row
            // read as checked while check boxes are off stays checked.
            moved->m_selected = false;
            moved->m_focused = false;
            moved->m_checked = moved->checked();
        }
    }
    m_rows = std::move(rows);
    reordered(std::move(positions));
}

const std::vector<int>* ListStore::unmadeSourceView() const {
    // The positions come back only when a source is shown and no row has an object yet; otherwise
    // the result is null, so the pointer also serves as the test.
    if (!m_source ||
        std::any_of(m_rows.begin(), m_rows.end(), [](const auto& row) { return row != nullptr; }))
        return nullptr;
    return &m_positions;
}

void ListStore::reorderSourceView(std::vector<int> positions) {
    Q_ASSERT(unmadeSourceView() && positions.size() == m_positions.size());
    Q_ASSERT(m_updateCount > 0);
    touch();
    reordered(std::move(positions));
}

void ListStore::reordered(std::vector<int> positions) {
    ++m_revision;
    // With check boxes off, unmade source rows become checked, matching the marks the made rows
    // were given above.
    m_sourceRowsChecked = !m_checkBoxes || m_sourceRowsChecked;
    m_positions = std::move(positions);
    m_selectedCount = 0;
    m_focused = nullptr;
    m_pendingVisible = nullptr;
}

ListRow& ListStore::adopt(std::unique_ptr<ListRow> row) {
    ++m_revision;
    const int index = rowCount();
    row->m_owner = this;
    row->m_index = index;
    // A detached row may carry marks that only mean something inside a list.
    row->m_selected = false;
    row->m_focused = false;
    // Inside a bracket the new row joins the pending reset; outside, it is announced as a one-row
    // append.
    if (m_updateCount > 0) {
        touch();
        m_rows.push_back(std::move(row));
        // -1 marks a row that stands for no source position.
        m_positions.push_back(-1);
    } else {
        emit rowsAboutToBeAppended(index, index);
        m_rows.push_back(std::move(row));
        m_positions.push_back(-1);
        emit rowsAppended(index, index);
    }
    return *m_rows.back();
}

ListRow& ListStore::addRow() {
    return adopt(std::make_unique<ListRow>());
}

ListRow& ListStore::insertRow(std::unique_ptr<ListRow> row) {
    Q_ASSERT(row && !row->m_owner);
    return adopt(std::move(row));
}

void ListStore::clearRows() {
    detachRows(false);
}

std::vector<std::unique_ptr<ListRow>> ListStore::takeRows() {
    return detachRows(true);
}

std::vector<std::unique_ptr<ListRow>> ListStore::detachRows(bool makeEveryRow) {
    std::vector<std::unique_ptr<ListRow>> gone;
    // An empty list returns at once, with no reset signalled.
    if (m_rows.empty())
        return gone;
    resetRows([&] {
        // Rows of the source view not made yet need no release unless the caller wants them all.
        if (makeEveryRow) {
            for (int i = 0; i < rowCount(); ++i)
                if (!m_rows[size_t(i)])
                    materialize(i);
        }
        // With no owner, the taken rows' setters only store their values and no longer reach this
        // store.
        gone.swap(m_rows);
        m_positions.clear();
        m_source.reset();
        for (const std::unique_ptr<ListRow>& row : gone)
            if (row)
                row->m_owner = nullptr;
    });
    return gone;
}

template <typename Change> void ListStore::resetRows(Change&& change) {
    ++m_revision;
    // Inside a bracket this reset joins the pending one; outside, it is announced and finished
    // here.
    const bool bracketed = m_updateCount > 0;
    if (bracketed)
        touch();
    else
        emit rowsAboutToBeReset();
    change();
    // After any reset, unmade source rows start unchecked, nothing is selected or focused, and no
    // row waits to be shown.
    m_sourceRowsChecked = false;
    m_selectedCount = 0;
    m_pendingVisible = nullptr;
    const bool hadFocus = m_focused != nullptr;
    m_focused = nullptr;
    if (!bracketed) {
        emit rowsReset();
        // focusedRowChanged(-1) is sent only when a row had focus, and only outside a bracket.
        if (hadFocus)
            emit focusedRowChanged(-1);
    }
}

void ListStore::setCapacity(int rows) {
    if (rows > 0) {
        m_rows.reserve(size_t(rows));
        m_positions.reserve(size_t(rows));
    }
}

void ListStore::beginUpdate() {
    // Only the outermost begin emits updateBegun; nested calls just count.
    if (m_updateCount++ == 0)
        emit updateBegun();
}

void ListStore::endUpdate() {
    Q_ASSERT(m_updateCount > 0);
    // An end without a matching begin is ignored once assertions are off; only the outermost end
    // emits anything.
    if (m_updateCount <= 0 || --m_updateCount > 0)
        return;
    if (m_resetPending) {
        m_resetPending = false;
        emit rowsReset();
    }
    emit updateEnded();
    // Only the last request made during the bracket is kept, and it is sent after rowsReset so the
    // view already knows the row.
    if (ListRow* row = std::exchange(m_pendingVisible, nullptr))
        emit makeVisibleRequested(row->m_index);
}

void ListStore::rowDataChanged(const ListRow& row) {
    // The revision rises for every data change, inside a bracket or not.
    ++m_revision;
    if (m_updateCount > 0)
        touch();
    else
        emit rowChanged(row.m_index);
}

void ListStore::rowCheckChanged(ListRow& row) {
    rowDataChanged(row);
    // The callback runs after the change has been signalled or noted for the pending reset.
    if (OnItemChecked)
        OnItemChecked(row);
}

ListColumn& ListStore::column(int index) const {
    if (index < 0 || index >= columnCount())
        throw Error::listIndexOutOfBounds(index);
    return *m_columns[size_t(index)];
}

ListColumn& ListStore::addColumn(const QString& caption, int width, Qt::Alignment alignment) {
    const int index = columnCount();
    std::unique_ptr<ListColumn> column(new ListColumn(*this, index));
    column->m_caption = caption;
    column->m_width = width;
    column->m_alignment = alignment & Qt::AlignHorizontal_Mask;
    if (m_updateCount > 0) {
        touch();
        m_columns.push_back(std::move(column));
    } else {
        emit columnsAboutToBeAppended(index, index);
        m_columns.push_back(std::move(column));
        emit columnsAppended(index, index);
    }
    return *m_columns.back();
}

void ListStore::columnDataChanged(const ListColumn& column) {
    // Column sizes are not row data: they reach the view at once, also inside a bracket, so
    // that a snapshot given back at the end of a refill is what the user sees.
    emit columnChanged(column.m_index);
}

ListGroup& ListStore::group(int index) const {
    if (index < 0 || index >= groupCount())
        throw Error::listIndexOutOfBounds(index);
    return *m_groups[size_t(index)];
}

ListGroup& ListStore::addGroup(const QString& header) {
    const int position = groupCount();
    // clearGroups leaves the id counter as it is, so ids keep rising after a clear.
    m_groups.push_back(std::unique_ptr<ListGroup>(new ListGroup(*this, m_nextGroupId++, position)));
    ListGroup& added = *m_groups.back();
    added.m_header = header;
    // Several groups may share one header; each header keeps its positions in rising order, and
    // groupByHeader returns the first.
    m_groupsByHeader[header].push_back(position);
    m_groupPositionById.insert(added.m_id, position);
    groupsChanged();
    return added;
}

void ListStore::clearGroups() {
    if (m_groups.empty())
        return;
    m_groups.clear();
    m_groupsByHeader.clear();
    m_groupPositionById.clear();
    groupsChanged();
}

ListGroup* ListStore::groupByHeader(const QString& header) const {
    const auto it = m_groupsByHeader.find(header);
    if (it == m_groupsByHeader.end() || it->second.empty())
        return nullptr;
    return m_groups[size_t(it->second.front())].get();
}

ListGroup* ListStore::groupById(int id) const {
    const auto it = m_groupPositionById.constFind(id);
    return it == m_groupPositionById.cend() ? nullptr : m_groups[size_t(*it)].get();
}

void ListStore::groupHeaderChanged(ListGroup& group, const QString& oldHeader) {
    const int position = group.m_index;
    if (auto it = m_groupsByHeader.find(oldHeader); it != m_groupsByHeader.end()) {
        // group.m_index is the group's position in m_groups. It leaves the old header's list, and
        // that list is removed once it is empty.
        std::erase(it->second, position);
        if (it->second.empty())
            m_groupsByHeader.erase(it);
    }
    std::vector<int>& positions = m_groupsByHeader[group.m_header];
    // lower_bound keeps the list sorted, so front() stays the lowest position.
    positions.insert(std::lower_bound(positions.begin(), positions.end(), position), position);
    groupsChanged();
}

// Groups are only seen through the group view, and there they shape the whole tree of rows.
void ListStore::groupsChanged() {
    // Without the group view nothing shown depends on groups, so nothing is signalled.
    if (!m_groupView)
        return;
    if (m_updateCount > 0) {
        touch();
    } else {
        emit rowsAboutToBeReset();
        emit rowsReset();
    }
}

void ListStore::rowGroupChanged(const ListRow& row) {
    // In the group view a row's group places it in the tree, which needs a reset; in a flat list
    // it is only row data.
    if (m_groupView)
        groupsChanged();
    else
        rowDataChanged(row);
}

void ListStore::setGroupView(bool on) {
    if (m_groupView == on)
        return;
    // The view turns from a flat list into a tree of groups or back: a reset either way.
    if (m_updateCount > 0) {
        touch();
        m_groupView = on;
    } else {
        emit rowsAboutToBeReset();
        m_groupView = on;
        emit rowsReset();
    }
    // groupViewChanged follows the reset, or its announcement inside a bracket, in both cases.
    emit groupViewChanged(on);
}

ListRow* ListStore::selectedRow() const {
    if (m_selectedCount == 0)
        return nullptr;
    // m_selectedCount lets an empty selection return without a scan.
    for (const auto& row : m_rows)
        if (row && row->m_selected)
            return row.get();
    return nullptr;
}

void ListStore::selectRow(ListRow& row, bool on) {
    if (row.m_selected == on)
        return;
    // With single selection, selecting a row first clears the others, and each of them sends its
    // own signal.
    if (on && !m_multiSelect)
        clearSelection();
    row.m_selected = on;
    m_selectedCount += on ? 1 : -1;
    if (m_updateCount > 0)
        touch();
    else
        emit rowSelectionChanged(row.m_index, on);
}

void ListStore::setSelectedRow(ListRow* row) {
    Q_ASSERT(!row || row->m_owner == this);
    clearSelection();
    if (row)
        selectRow(*row, true);
}

void ListStore::clearSelection() {
    // The scan stops as soon as the count reaches zero.
    for (size_t i = 0; m_selectedCount > 0 && i < m_rows.size(); ++i)
        if (m_rows[i] && m_rows[i]->m_selected)
            selectRow(*m_rows[i], false);
}

void ListStore::focusRow(ListRow& row, bool on) {
    if (row.m_focused == on)
        return;
    if (on) {
        // Only one row holds focus; the previous row loses its mark without a signal of its own.
        if (m_focused)
            m_focused->m_focused = false;
        m_focused = &row;
    } else {
        m_focused = nullptr;
    }
    row.m_focused = on;
    if (m_updateCount > 0)
        touch();
    else
        emit focusedRowChanged(m_focused ? m_focused->m_index : -1);
}

void ListStore::setFocusedRow(ListRow* row) {
    Q_ASSERT(!row || row->m_owner == this);
    if (row)
        focusRow(*row, true);
    else if (m_focused)
        focusRow(*m_focused, false);
}

void ListStore::requestVisible(ListRow& row) {
    // Inside a bracket the view does not know the row yet; it is shown once the bracket ends.
    if (m_updateCount > 0)
        m_pendingVisible = &row;
    else
        emit makeVisibleRequested(row.m_index);
}

void ListStore::setCheckBoxes(bool on) {
    if (m_checkBoxes == on)
        return;
    m_checkBoxes = on;
    // Every row's check state as read through rowChecked depends on this flag, so it counts as a
    // change to all rows.
    if (m_updateCount > 0)
        touch();
    else
        emit checkBoxesChanged();
}

void ListStore::setWidth(int width) {
    if (m_width == width)
        return;
    m_width = width;
    // Width is not row data, so it is signalled at once, even inside a bracket, and no reset is
    // noted.
    emit widthChanged(width);
}

} // namespace orq
