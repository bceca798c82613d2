/*
 * Adapts a ListStore to Qt's item model: a flat table while the list's group view is off, and a
 * two-level tree while it is on. The constructor turns the store's signals into model
 * notifications. A store update bracket becomes one model reset, and the layout is rebuilt between
 * its begin and end. Appends and new columns become inserts when flat and resets when grouped.
 * rebuildLayout fills m_sections, m_looseRows and m_places, and listRowOf, indexOfRow, index and
 * parent use them to map list rows to model indexes and back. An internal id of 0 marks a
 * top-level item (a group header or a loose row); an id of s + 1 marks a row under section s.
 */
#include "listview/ORQListViewModel.h"

#include <QHash>

namespace orq {

ORQListViewModel::ORQListViewModel(ListStore& store, QObject* parent)
    : QAbstractItemModel(parent), m_store(store) {
    connect(&store, &ListStore::rowsAboutToBeReset, this, [this] {
        // Set before the reset begins, so onRowChanged, onColumnChanged, onCheckBoxesChanged and
        // setDataHook drop the single changes that the reset already covers.
        m_resetting = true;
        beginResetModel();
    });
    connect(&store, &ListStore::rowsReset, this, [this] {
        // Rebuilt before endResetModel, so the views, as they query the model again, see the new
        // grouping; m_grouped changes only here.
        rebuildLayout();
        m_resetting = false;
        endResetModel();
    });
    connect(&store, &ListStore::rowsAboutToBeAppended, this,
            &ORQListViewModel::onRowsAboutToBeAppended);
    connect(&store, &ListStore::rowsAppended, this, &ORQListViewModel::onRowsAppended);
    connect(&store, &ListStore::columnsAboutToBeAppended, this, [this](int first, int last) {
        // Grouped, the tree is reset rather than given a column insert at the top level alone.
        if (m_grouped)
            beginResetModel();
        else
            beginInsertColumns({}, first, last);
    });
    connect(&store, &ListStore::columnsAppended, this, [this] {
        if (m_grouped)
            endResetModel();
        else
            endInsertColumns();
    });
    connect(&store, &ListStore::rowChanged, this, &ORQListViewModel::onRowChanged);
    connect(&store, &ListStore::columnChanged, this, &ORQListViewModel::onColumnChanged);
    connect(&store, &ListStore::checkBoxesChanged, this, &ORQListViewModel::onCheckBoxesChanged);
    // A store already in group view is shown as a tree from the start.
    rebuildLayout();
}

void ORQListViewModel::rebuildLayout() {
    m_grouped = m_store.groupView();
    m_sections.clear();
    m_looseRows.clear();
    m_places.clear();
    if (!m_grouped)
        return;
    // Sections in the groups' order; a group no row refers to is not shown.
    QHash<int, int> sectionOfGroup; // group id -> section
    // Rows are counted per group position so that each section's vector is reserved once. Rows
    // whose group id names no group are left out here. Example: groups A (id 5), B (id 7) and C
    // (id 9), with rows holding ids 7, 5, 7 and 42. A gets rows [1], B gets rows [0, 2], C is
    // hidden, and row 3 is loose.
    std::vector<int> groupRows(size_t(m_store.groupCount()), 0);
    const int rows = m_store.rowCount();
    for (int i = 0; i < rows; ++i)
        if (const ListGroup* group = m_store.groupById(m_store.rowGroupId(i)))
            ++groupRows[size_t(group->index())];
    for (int g = 0; g < m_store.groupCount(); ++g) {
        if (groupRows[size_t(g)] == 0)
            continue;
        sectionOfGroup.insert(m_store.group(g).id(), int(m_sections.size()));
        m_sections.push_back({g, {}});
        m_sections.back().rows.reserve(size_t(groupRows[size_t(g)]));
    }
    m_places.resize(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        // sectionOfGroup holds only groups that have rows. In the example, row 2 gets the place
        // {1, 1} and row 3 gets {-1, 0}.
        const auto it = sectionOfGroup.constFind(m_store.rowGroupId(i));
        std::vector<int>& list =
            it == sectionOfGroup.cend() ? m_looseRows : m_sections[size_t(*it)].rows;
        m_places[size_t(i)] = {it == sectionOfGroup.cend() ? -1 : *it, int(list.size())};
        list.push_back(i);
    }
}

void ORQListViewModel::onRowsAboutToBeAppended(int first, int last) {
    // A new row may land in any group: the tree is laid out again.
    if (m_grouped)
        beginResetModel();
    else
        beginInsertRows({}, first, last);
}

void ORQListViewModel::onRowsAppended() {
    if (m_grouped) {
        rebuildLayout();
        endResetModel();
    } else {
        endInsertRows();
    }
}

int ORQListViewModel::listRowOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return -1;
    if (!m_grouped)
        return index.row() < m_store.rowCount() ? index.row() : -1;
    const quintptr id = index.internalId();
    if (id == 0) {
        // Top-level rows after the section headers are loose rows. In the example, top-level row 2
        // gives loose 0, which is list row 3. A header row gives a negative value and maps to -1.
        const int loose = index.row() - int(m_sections.size());
        return loose >= 0 && loose < int(m_looseRows.size()) ? m_looseRows[size_t(loose)] : -1;
    }
    const Section& section = m_sections[size_t(id - 1)];
    // A row past the section's end maps to -1 rather than to a list row.
    return index.row() < int(section.rows.size()) ? section.rows[size_t(index.row())] : -1;
}

ListRow* ORQListViewModel::rowAt(const QModelIndex& index) const {
    const int row = listRowOf(index);
    return row >= 0 && row < m_store.rowCount() ? &m_store.row(row) : nullptr;
}

ListGroup* ORQListViewModel::groupAt(const QModelIndex& index) const {
    if (!m_grouped || !index.isValid() || index.model() != this || index.internalId() != 0 ||
        index.row() >= int(m_sections.size()))
        return nullptr;
    return &m_store.group(m_sections[size_t(index.row())].group);
}

QModelIndex ORQListViewModel::indexOfRow(int row, int column) const {
    if (row < 0 || row >= m_store.rowCount() || column < 0 || column >= m_store.columnCount())
        return {};
    if (!m_grouped)
        return createIndex(row, column);
    // Guards against a layout that lags behind the store's rows within a bracket.
    if (size_t(row) >= m_places.size())
        return {};
    const Place place = m_places[size_t(row)];
    // A loose row sits after every header: section count plus its position.
    if (place.section < 0)
        return createIndex(int(m_sections.size()) + place.position, column, quintptr(0));
    return createIndex(place.position, column, quintptr(place.section + 1));
}

void ORQListViewModel::setDataHook(DataHook hook) {
    m_hook = std::move(hook);
    // Nothing is signalled while a reset is under way or while there are no cells, since an empty
    // range has no valid corner indexes.
    if (m_resetting || m_store.rowCount() == 0 || m_store.columnCount() == 0)
        return;
    // Top-level rows here; under a group, the rows' own repaint picks the hook up.
    const int last = m_store.columnCount() - 1;
    if (!m_grouped) {
        emit dataChanged(index(0, 0), index(m_store.rowCount() - 1, last));
        return;
    }
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const QModelIndex parent = index(s, 0);
        // Rows under different headers are not one contiguous range, so each section gets its own
        // signal.
        emit dataChanged(index(0, 0, parent), index(rowCount(parent) - 1, last, parent));
    }
    if (!m_looseRows.empty())
        emit dataChanged(index(int(m_sections.size()), 0), index(rowCount() - 1, last));
}

QModelIndex ORQListViewModel::index(int row, int column, const QModelIndex& parent) const {
    // The view asks this of every row each time it lays the list out.
    if (!m_grouped) {
        if (parent.isValid() || row < 0 || row >= m_store.rowCount() || column < 0 ||
            column >= m_store.columnCount())
            return {};
        return createIndex(row, column, quintptr(0));
    }
    // rowCount(parent) bounds the row, so invalid rows and parents without children yield no
    // index.
    if (row < 0 || column < 0 || column >= m_store.columnCount() || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    // Children carry their header's top-level row plus one, which equals the section index plus
    // one because the headers come first.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex ORQListViewModel::parent(const QModelIndex& child) const {
    if (!m_grouped || !child.isValid() || child.internalId() == 0)
        return {};
    // The parent's row is recovered from the child's internal id, which index() set to that row
    // plus one.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int ORQListViewModel::rowCount(const QModelIndex& parent) const {
    if (!m_grouped)
        return parent.isValid() ? 0 : m_store.rowCount();
    if (!parent.isValid())
        return int(m_sections.size() + m_looseRows.size());
    // Only column 0 of a header row has children, matching what index() and parent() produce.
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= int(m_sections.size()))
        return 0;
    return int(m_sections[size_t(parent.row())].rows.size());
}

int ORQListViewModel::columnCount(const QModelIndex& parent) const {
    // Rows below a header have no columns of their own; header rows and the root report the list's
    // columns.
    if (parent.isValid() && !groupAt(parent))
        return 0;
    return m_store.columnCount();
}

bool ORQListViewModel::hasChildren(const QModelIndex& parent) const {
    return m_store.columnCount() > 0 && rowCount(parent) > 0;
}

// Read through the store, the hook too, so painting a row of a source view makes no row object.
QVariant ORQListViewModel::rowData(int row, int column, int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // A column past the row's sub-items shows empty text instead of letting cellText throw.
        if (column == 0 || column - 1 < m_store.subItemCount(row))
            return m_store.cellText(row, column).toString();
        return QString();
    case Qt::TextAlignmentRole:
        // Horizontal alignment comes from the column; vertical centring is added for every cell.
        return QVariant::fromValue(m_store.column(column).alignment() | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (column == 0 && m_store.checkBoxes())
            return int(m_store.rowChecked(row) ? Qt::Checked : Qt::Unchecked);
        return {};
    default:
        break;
    }
    // The hook sees only the roles not answered above.
    if (m_hook)
        return m_hook(m_store, row, column, role);
    return {};
}

QVariant ORQListViewModel::groupData(const Section& section, int column, int role) const {
    if (column != 0)
        return {};
    const ListGroup& group = m_store.group(section.group);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The header reads as "header (rows shown)", for example "Pending (3)".
        return QStringLiteral("%1 (%2)").arg(group.header()).arg(section.rows.size());
    case GroupRole:
        return true;
    default:
        return {};
    }
}

QVariant ORQListViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.column() >= m_store.columnCount())
        return {};
    // A header row is checked first; listRowOf would map it to -1.
    if (groupAt(index))
        return groupData(m_sections[size_t(index.row())], index.column(), role);
    const int row = listRowOf(index);
    if (row >= 0 && row < m_store.rowCount())
        return rowData(row, index.column(), role);
    return {};
}

bool ORQListViewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    ListRow* row = rowAt(index);
    // Only the check box in column 0, and only while the list shows boxes, is editable through the
    // model.
    if (!row || role != Qt::CheckStateRole || index.column() != 0 || !m_store.checkBoxes())
        return false;
    // Anything other than Qt::Checked, Qt::PartiallyChecked included, unticks the box.
    row->setChecked(value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ORQListViewModel::flags(const QModelIndex& index) const {
    // Asked of every row at each layout, as whether it can have children.
    constexpr Qt::ItemFlags rowFlags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Checkability depends only on the column and the store, so it is worked out once for both
    // layouts.
    const bool checkable = index.column() == 0 && m_store.checkBoxes();
    if (!m_grouped) {
        if (index.model() != this || index.row() < 0 || index.row() >= m_store.rowCount())
            return Qt::NoItemFlags;
        return checkable ? rowFlags | Qt::ItemIsUserCheckable : rowFlags;
    }
    // A group's header row is reached by the keyboard (to fold it) but is not a row to choose.
    if (groupAt(index))
        return Qt::ItemIsEnabled;
    const int row = listRowOf(index);
    if (row < 0 || row >= m_store.rowCount())
        return Qt::NoItemFlags;
    return checkable ? rowFlags | Qt::ItemIsUserCheckable : rowFlags;
}

QVariant ORQListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_store.columnCount())
        return {};
    const ListColumn& column = m_store.column(section);
    if (role == Qt::DisplayRole)
        return column.caption();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment() | Qt::AlignVCenter);
    return {};
}

// While a reset is under way the views must not hear of single changes: the reset covers them.

void ORQListViewModel::onRowChanged(int row) {
    // With no columns there is no valid last index to signal.
    if (m_resetting || m_store.columnCount() == 0)
        return;
    emit dataChanged(indexOfRow(row, 0), indexOfRow(row, m_store.columnCount() - 1));
}

void ORQListViewModel::onColumnChanged(int column) {
    if (m_resetting)
        return;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (m_store.rowCount() == 0)
        return;
    if (!m_grouped) {
        // Only the alignment depends on a column's settings, so only that role is announced.
        emit dataChanged(index(0, column), index(m_store.rowCount() - 1, column),
                         {Qt::TextAlignmentRole});
        return;
    }
    // In the tree, one column's cells are spread over the sections, so each row is signalled
    // alone.
    for (int r = 0; r < m_store.rowCount(); ++r)
        emit dataChanged(indexOfRow(r, column), indexOfRow(r, column), {Qt::TextAlignmentRole});
}

void ORQListViewModel::onCheckBoxesChanged() {
    if (m_resetting || m_store.rowCount() == 0 || m_store.columnCount() == 0)
        return;
    if (!m_grouped) {
        // Only column 0 shows a check box, so only that column's check state is announced.
        emit dataChanged(index(0, 0), index(m_store.rowCount() - 1, 0), {Qt::CheckStateRole});
        return;
    }
    for (int r = 0; r < m_store.rowCount(); ++r)
        emit dataChanged(indexOfRow(r), indexOfRow(r), {Qt::CheckStateRole});
}

} // namespace orq
