#include "session/CatalogueView.h"

#include "catalogue/CatalogueLine.h"
#include "listview/uTORQListView.h"
#include "system/Error.h"

#include <atomic>

namespace orq {

namespace {

const QString& field(const QStringList& record, qsizetype index) {
    if (index >= record.size())
        throw Error::listIndexOutOfBounds(index);
    return record[index];
}

} // namespace

void FillListItem(const QStringList& record, ListRow& row) {
    row.setCaption(field(record, 0));
    row.appendSubItem(field(record, 1));
    row.appendSubItem(field(record, 2));
}

void showCatalogueLines(TORQListView& view, const QStringList& lines, qsizetype total,
                        QStringList& record, qsizetype* unreadable) {
    if (unreadable)
        *unreadable = 0;
    // Clearing inside the batch costs the model one reset instead of two.
    view.BeginUpdateORQ(int(total));
    try {
        view.clearRows();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            bool quoteLeftOpen = false;
            record = decodeCatalogueLine(lines[i], &quoteLeftOpen);
            if (unreadable && (record.size() < 3 || quoteLeftOpen)) {
                *unreadable = i + 1;
                break;
            }
            FillListItem(record, view.addRow());
        }
    } catch (const Error&) {
        // Close the batch so the list repaints. Should its re-sort fail as well, that failure is
        // the one reported, as the later error replaces the earlier one.
        view.EndUpdateORQ();
        throw;
    }
    view.EndUpdateORQ();
}

namespace {
// Generations are unique across every catalogue, so keys kept for one are never taken for
// another's.
std::atomic<quint64> lastGeneration{0};
} // namespace

void CatalogueRows::clear() {
    m_decoded = false;
    m_generation = ++lastGeneration;
    m_text.clear();
    m_text.squeeze();
    m_starts.clear();
    m_starts.shrink_to_fit();
    m_ends.clear();
    m_ends.shrink_to_fit();
}

bool CatalogueRows::decode(const QStringList& lines) {
    clear();
    qsizetype characters = 0;
    for (const QString& line : lines)
        characters += line.size();
    m_text.reserve(characters);
    m_starts.reserve(size_t(lines.size()) * 3);
    m_ends.reserve(size_t(lines.size()) * 3);
    for (const QString& line : lines) {
        bool quoteLeftOpen = false;
        const QStringList record = decodeCatalogueLine(line, &quoteLeftOpen);
        if (record.size() < 3 || quoteLeftOpen) {
            clear();
            return false;
        }
        // Exactly what FillListItem gives a row: the caption and the next two fields.
        for (qsizetype k = 0; k < 3; ++k) {
            m_starts.push_back(quint32(m_text.size()));
            m_text += record.at(k);
            m_ends.push_back(quint32(m_text.size()));
        }
    }
    m_text.squeeze();
    m_decoded = true;
    return true;
}

QStringView CatalogueRows::text(int position, int column) const {
    const size_t at = size_t(position) * 3 + size_t(column);
    if (column < 0 || column > 2 || at >= m_starts.size())
        return {};
    return QStringView(m_text).sliced(m_starts[at], m_ends[at] - m_starts[at]);
}

QStringList CatalogueRows::record(int position) const {
    return {text(position, 0).toString(), text(position, 1).toString(),
            text(position, 2).toString()};
}

void showCatalogueRows(TORQListView& view, const std::shared_ptr<const CatalogueRows>& rows,
                       std::vector<int> positions, QStringList& record) {
    if (!positions.empty())
        record = rows->record(positions.back());
    view.BeginUpdateORQ(0);
    view.showSourceRows(rows, std::move(positions));
    view.EndUpdateORQ();
}

} // namespace orq
