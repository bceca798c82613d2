#pragma once

#include "listview/ListStore.h"
#include "system/Lines.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace orq {

class TORQListView;
class ListRow;
class ListColumn;

// Refills the list from catalogue lines in one batch, sized for the whole catalogue (total) so
// the rows of a filtered subset need no second allocation. Each line is decoded into the scratch
// record and copied into a new row: caption, then the date/time and size sub-items.
//
// A line with fewer than three fields stops the fill with "List index out of bounds (n)", n the
// first missing field: the rows before it stay, its own row keeps what was copied, later lines
// are not shown. The batch is closed in every case, so the list repaints.
//
// Given unreadable, a line the fill cannot show whole (fewer than three fields, or a quote left
// open by a crash) ends the fill there instead, without an error: *unreadable receives its
// number, counted from 1, and 0 when every line was shown. So a catalogue is checked by the
// one pass that shows it.
void showCatalogueLines(TORQListView& view, const sys::Lines& lines, qsizetype total,
                        QStringList& record, qsizetype* unreadable = nullptr);

// The catalogue decoded once into compact storage: every row's caption, date/time and size end
// to end in one text. The list shows views of it (which rows, in which order) instead of copies,
// and keeps the sort keys of each of its columns until it is decoded again.
class CatalogueRows : public RowSource {
public:
    void clear();
    // Decodes every line; false, leaving nothing decoded, when a line cannot be shown whole
    // (the line-by-line fill then gives its error). The rows keep a shallow copy of lines.
    bool decode(const sys::Lines& lines);
    bool decoded() const { return m_decoded; }

    quint64 generation() const override { return m_generation; }
    int size() const override { return int(m_fields.size() / 3); }
    int subItemCount(int) const override { return 2; }
    QStringView text(int position, int column) const override;
    // The three fields of a row, as the line-by-line fill decodes them.
    QStringList record(int position) const;

private:
    // Where a decoded field's text is: a stretch of its own line, which nearly every field is
    // (only a field whose quotes held a doubled quote is not), or else a stretch of m_unquoted.
    // The catalogue's texts are then held once, in its lines.
    struct Field {
        static constexpr quint32 Unquoted = 0x80000000u;
        quint32 start; // Unquoted set: in m_unquoted
        quint32 length;
    };

    bool m_decoded = false;
    quint64 m_generation = 0;
    sys::Lines m_lines;
    QString m_unquoted;
    std::vector<Field> m_fields; // three per row
};

// Refills the list with a view of these rows, at these positions (ascending, as a filter gives
// them), and re-sorts it by the last sort column as EndUpdateORQ does: the same list the
// line-by-line fill of those lines gives. The scratch record ends holding the last row shown.
// A sort error propagates after the refill, the rows then in the order given.
void showCatalogueRows(TORQListView& view, const std::shared_ptr<const CatalogueRows>& rows,
                       std::vector<int> positions, QStringList& record);

// Copies a decoded record into a row.
void FillListItem(const QStringList& record, ListRow& row);

} // namespace orq
