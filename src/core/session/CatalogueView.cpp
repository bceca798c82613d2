/*
 * Fills the list from catalogue lines in one of two ways. One copies each decoded record into a
 * row of its own. The other decodes the lines once into CatalogueRows, which holds only offsets
 * into those lines and lets the list show views of them. decode clears and declines when any line
 * cannot be shown whole. The caller then falls back to showCatalogueLines, which reports that
 * line.
 */
#include "session/CatalogueView.h"

#include "catalogue/CatalogueLine.h"
#include "listview/uTORQListView.h"
#include "system/Error.h"

#include <atomic>

namespace orq {

namespace {

const QString& field(const QStringList& record, qsizetype index) {
    // A record of two fields throws with index 2, after the caption and the first sub-item were
    // already copied into the row.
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

void showCatalogueLines(TORQListView& view, const sys::Lines& lines, qsizetype total,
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
            // Without unreadable, a short line reaches FillListItem instead and throws there.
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
    // Each clear takes a fresh number from the shared counter, so the list drops sort keys kept
    // for earlier contents.
    m_generation = ++lastGeneration;
    m_lines.clear();
    m_unquoted.clear();
    m_unquoted.squeeze();
    m_fields.clear();
    m_fields.shrink_to_fit();
}

bool CatalogueRows::decode(const sys::Lines& lines) {
    clear();
    m_fields.reserve(size_t(lines.size()) * 3);
    for (QStringView line : lines) {
        // Offsets must stay below the flag bit. A line that long cannot be stored, so the whole
        // decode declines.
        if (line.size() >= qsizetype(Field::Unquoted)) {
            clear();
            return false;
        }
        // Exactly what FillListItem gives a row: the caption and the next two fields.
        int count = 0;
        const char16_t* const begin = line.utf16();
        const bool quoteLeftOpen = forEachCatalogueField(line, [&](QStringView field) {
            // Fields past the third are skipped, but count still rises, so a line of four fields
            // passes the check below.
            if (count++ >= 3)
                return;
            const char16_t* at = field.utf16();
            if (field.isEmpty()) {
                m_fields.push_back({0, 0});
            } else if (at >= begin && at + field.size() <= begin + line.size()) {
                m_fields.push_back({quint32(at - begin), quint32(field.size())});
            } else {
                m_fields.push_back(
                    {quint32(m_unquoted.size()) | Field::Unquoted, quint32(field.size())});
                m_unquoted += field;
            }
        });
        // m_unquoted's offsets carry the flag bit as well, so its size must also stay below it.
        if (count < 3 || quoteLeftOpen || m_unquoted.size() >= qsizetype(Field::Unquoted)) {
            clear();
            return false;
        }
    }
    m_unquoted.squeeze();
    // The offsets point into these lines, so they are kept for as long as the rows.
    m_lines = lines;
    m_decoded = true;
    return true;
}

QStringView CatalogueRows::text(int position, int column) const {
    // Row 4, column 2 gives index 4 × 3 + 2 = 14.
    const size_t at = size_t(position) * 3 + size_t(column);
    if (position < 0 || column < 0 || column > 2 || at >= m_fields.size())
        return {};
    const Field field = m_fields[at];
    // Masking off the flag gives the offset within m_unquoted.
    if (field.start & Field::Unquoted)
        return QStringView(m_unquoted).sliced(field.start & ~Field::Unquoted, field.length);
    return QStringView(m_lines[position]).sliced(field.start, field.length);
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
