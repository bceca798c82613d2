#include "listview/uTORQListView.h"

#include "system/AsciiCase.h"
#include "system/Error.h"
#include "system/Process.h"

#include <QCollator>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orq {

namespace {

bool inRange(QChar c, char16_t low, char16_t high) {
    return c.unicode() >= low && c.unicode() <= high;
}

bool isDigit(QChar c) {
    return inRange(c, u'0', u'9');
}

// An integer of 0 to 2147483647 written in decimal digits, leading zeros allowed.
int digitsToInt(const QString& digits) {
    if (digits.isEmpty())
        throw Error::invalidInteger(digits);
    qint64 value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > 2147483647)
            throw Error::invalidInteger(digits);
    }
    return int(value);
}

// Writes value in decimal into text, right-aligned to end, over the zeros already there.
void writeDigits(QString& text, qsizetype end, int value) {
    for (qsizetype at = end - 1; value > 0; --at, value /= 10)
        text[at] = QChar(u'0' + value % 10);
}

bool allAscii(QStringView key) {
    for (QChar c : key)
        if (!sys::AsciiCollation::covers(c))
            return false;
    return true;
}

// Rows packed with their ranks, as the list's quicksort moves them: the rank (its sign bit
// flipped, so that unsigned order is the ranks' order) above the row index.
quint32 rankOf(quint64 ranked) {
    return quint32(ranked >> 32);
}

// Where the quicksort's two scans stop. Each scan runs from a position until it meets a rank
// not below (not above) the pivot's; on most orders that is a few steps away, but some make
// it cross most of the list at every partition: two ascending runs of the same ranks (a column
// of sizes that repeat in the order of the names it was sorted by) put the least rank in the
// middle, where the pivot is taken, at every step, and 100 000 rows take seconds. Once the
// scans have taken many times the steps a sort of this size takes, the ranks' maxima and
// minima over a binary tree of the positions find each stop far away in a logarithmic number
// of steps instead, and are kept up to date as rows are swapped. The stops are the same, so
// the sort makes the same swaps and leaves ties in the same order.
class ScanStops {
public:
    explicit ScanStops(const std::vector<quint64>& list) : m_list(list) {
        qint64 log2 = 1;
        while ((qint64(1) << log2) < qint64(list.size()))
            ++log2;
        m_stepsLeft = 8 * qint64(list.size()) * log2;
    }

    // The first position from `from` on whose rank is not below the pivot's.
    int forward(int from, quint32 pivot) {
        const int start = from;
        for (int step = 0; m_leaves == 0 || step < LinearSteps; ++step, ++from)
            if (rankOf(m_list[size_t(from)]) >= pivot)
                return counted(from - start, from);
        for (int i = from + m_leaves;;) {
            if (m_highest[size_t(i)] >= pivot) {
                while (i < m_leaves) {
                    i *= 2;
                    if (m_highest[size_t(i)] < pivot)
                        ++i;
                }
                return i - m_leaves;
            }
            while (i & 1) // a right child: its parent's other positions lie behind
                i >>= 1;
            ++i;
        }
    }

    // The last position from `from` back whose rank is not above the pivot's.
    int backward(int from, quint32 pivot) {
        const int start = from;
        for (int step = 0; m_leaves == 0 || step < LinearSteps; ++step, --from)
            if (rankOf(m_list[size_t(from)]) <= pivot)
                return counted(start - from, from);
        for (int i = from + m_leaves;;) {
            if (m_lowest[size_t(i)] <= pivot) {
                while (i < m_leaves) {
                    i = 2 * i + 1;
                    if (m_lowest[size_t(i)] > pivot)
                        --i;
                }
                return i - m_leaves;
            }
            while (!(i & 1)) // a left child: its parent's other positions lie ahead
                i >>= 1;
            --i;
        }
    }

    // No tree yet: the scans are still plain walks, and swaps need no bookkeeping.
    bool linear() const { return m_leaves == 0; }

    // Steps walked by a scan taken elsewhere, counted as the scans' own are.
    void walked(int steps) { counted(steps, 0); }

    // The list's rows at these positions have changed places.
    void swapped(int a, int b) {
        if (m_leaves == 0)
            return;
        set(a);
        set(b);
    }

private:
    // Past this many steps a scan asks the tree.
    static constexpr int LinearSteps = 32;

    // A scan of this many steps ended here: the tree is built when the scans' steps run out.
    int counted(int steps, int stop) {
        if (m_leaves == 0 && (m_stepsLeft -= steps) < 0)
            build();
        return stop;
    }

    // A scan always stops inside the list (at the pivot's row at the latest), so the search
    // never needs to know where the list ends: past it, the leaves hold what no pivot meets.
    void build() {
        if (m_leaves > 0)
            return;
        m_leaves = 1;
        while (m_leaves < int(m_list.size()))
            m_leaves *= 2;
        m_highest.assign(size_t(2 * m_leaves), 0);
        m_lowest.assign(size_t(2 * m_leaves), std::numeric_limits<quint32>::max());
        for (size_t at = 0; at < m_list.size(); ++at)
            m_highest[size_t(m_leaves) + at] = m_lowest[size_t(m_leaves) + at] = rankOf(m_list[at]);
        for (int i = m_leaves - 1; i > 0; --i)
            pull(i);
    }

    void set(int at) {
        int i = at + m_leaves;
        m_highest[size_t(i)] = m_lowest[size_t(i)] = rankOf(m_list[size_t(at)]);
        for (i /= 2; i > 0; i /= 2)
            pull(i);
    }

    // A node takes the extremes of its two children.
    void pull(int i) {
        m_highest[size_t(i)] = std::max(m_highest[size_t(2 * i)], m_highest[size_t(2 * i + 1)]);
        m_lowest[size_t(i)] = std::min(m_lowest[size_t(2 * i)], m_lowest[size_t(2 * i + 1)]);
    }

    const std::vector<quint64>& m_list;
    qint64 m_stepsLeft;
    int m_leaves = 0; // no tree until the steps run out
    std::vector<quint32> m_highest;
    std::vector<quint32> m_lowest;
};

// What the quicksort does to rows of one rank: every scan stops at once, so a partition swaps
// the stretch end for end and leaves its two halves (less the middle row of an odd one) to be
// sorted alike. Their ranks stay where they were, so the scan stops need no update.
void sortEqualRanks(quint64* first, int count) {
    while (count > 1) {
        std::reverse(first, first + count);
        const int half = count / 2;
        sortEqualRanks(first + count - half, half);
        count = half;
    }
}

// One scan's stops in the block of rows it last listed, ahead of the swaps. The forward scan
// stops at each rank not below the pivot's, the backward one at each rank not above it.
template <bool Forward> struct BlockStops {
    static constexpr int Size = 64;
    int next; // the first row (backward: the last) the scan has not listed
    int count = 0;
    int used = 0;
    std::array<quint8, Size> offsets{};

    static bool stopsAt(quint32 rank, quint32 pivot) {
        return Forward ? rank >= pivot : rank <= pivot;
    }
    int rowAt(int from, int offset) const { return Forward ? from + offset : from - offset; }
    int left() const { return count - used; }
    // The row of the next stop not swapped yet.
    int nextStop() const { return rowAt(rowAt(next, -Size), offsets[size_t(used)]); }

    // A block is walked plainly up to its first stop: a jump taken the same way row after row
    // costs nothing, and some orders have no stop for thousands of rows. From there the stops
    // are listed without a branch on the ranks, which on scrambled ranks cost a mispredicted
    // jump about every other row.
    void list(const quint64* rows, quint32 pivot) {
        count = used = 0;
        int k = 0;
        while (k < Size && !stopsAt(rankOf(rows[rowAt(next, k)]), pivot))
            ++k;
        for (; k < Size; ++k) {
            offsets[size_t(count)] = quint8(k);
            count += stopsAt(rankOf(rows[rowAt(next, k)]), pivot);
        }
        next = rowAt(next, Size);
    }
};

// A partition's first swaps, found a block of rows at a time. The k-th stop of one scan is
// swapped with the k-th of the other while they have not met: rows a scan has yet to reach
// never move, so the stops are those of the rows as they were. Leaves I and J just inside the
// last pair swapped, where the scans go on one row at a time near the middle, or once the
// tree has been built.
void pairStopsByBlocks(std::vector<quint64>& list, int& I, int& J, quint32 pivot,
                       ScanStops& stops) {
    constexpr int Size = BlockStops<true>::Size;
    BlockStops<true> forward{I};
    BlockStops<false> backward{J};
    quint64* const rows = list.data();
    for (;;) {
        const bool needForward = forward.left() == 0;
        const bool needBackward = backward.left() == 0;
        // The blocks never reach rows the other scan has listed.
        if ((int(needForward) + int(needBackward)) * Size > backward.next - forward.next + 1)
            return;
        if (needForward) {
            forward.list(rows, pivot);
            stops.walked(Size);
        }
        if (needBackward) {
            backward.list(rows, pivot);
            stops.walked(Size);
        }
        // Long walks without a stop build the tree: the scans go on through it.
        if (!stops.linear())
            return;
        for (int pairs = std::min(forward.left(), backward.left()); pairs > 0; --pairs) {
            const int a = forward.nextStop();
            const int b = backward.nextStop();
            std::swap(rows[a], rows[b]);
            ++forward.used;
            ++backward.used;
            I = a + 1;
            J = b - 1;
        }
    }
}

// The list's quicksort, on ranked rows. It is not stable, and rows with equal ranks leave in the
// order this exact procedure gives them, so it must not be swapped for a library sort. The two
// parts left after a partition are disjoint, so sorting the smaller one first (to bound the
// stack) changes nothing in the outcome. Every rank in L..R lies within lowest..highest: a
// partition leaves ranks up to the pivot's on its left and from it on its right, so a part
// bounded by one rank holds nothing else, and its order needs no comparison (a column of
// dates or sizes is mostly such parts near the end).
void quickSort(std::vector<quint64>& list, int L, int R, quint32 lowest, quint32 highest,
               ScanStops& stops) {
    while (L < R) {
        if (lowest == highest) {
            sortEqualRanks(list.data() + L, R - L + 1);
            return;
        }
        int I = L;
        int J = R;
        int P = (L + R) / 2;
        const quint32 pivot = rankOf(list[size_t(P)]); // the row at P moves; its rank does not
        if (stops.linear())
            pairStopsByBlocks(list, I, J, pivot, stops);
        while (I <= J) {
            I = stops.forward(I, pivot);
            J = stops.backward(J, pivot);
            if (I <= J) {
                if (I != J) {
                    std::swap(list[size_t(I)], list[size_t(J)]);
                    stops.swapped(I, J);
                }
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        }
        if (J - L < R - I) {
            if (L < J)
                quickSort(list, L, J, lowest, pivot, stops);
            L = I;
            lowest = pivot;
        } else {
            if (I < R)
                quickSort(list, I, R, pivot, highest, stops);
            R = J;
            highest = pivot;
        }
    }
}

// The runtime's Trim finds nothing left: the text holds nothing but characters of code 32 and
// below.
bool trimsToEmpty(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 32)
            return false;
    return true;
}

} // namespace

// ---- key functions

bool IsDateText(QStringView text) {
    if (text.size() != 10)
        return false;
    return inRange(text[0], u'0', u'3') && isDigit(text[1]) && text[2] == u'/' &&
           inRange(text[3], u'0', u'1') && isDigit(text[4]) && text[5] == u'/' &&
           isDigit(text[6]) && isDigit(text[7]) && isDigit(text[8]) && isDigit(text[9]);
}

bool IsDateTimeText(QStringView text) {
    if (text.size() != 19 || !IsDateText(text.first(10)) || text[10] != u' ')
        return false;
    const QStringView time = text.sliced(11);
    return inRange(time[0], u'0', u'2') && isDigit(time[1]) && (time[0] < u'2' || time[1] < u'4') &&
           time[2] == u':' && inRange(time[3], u'0', u'5') && isDigit(time[4]) && time[5] == u':' &&
           inRange(time[6], u'0', u'5') && isDigit(time[7]);
}

bool IsNumericText(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!isDigit(c) && c != u',' && c != u'.')
            return false;
    return true;
}

QString DigitsOnly(QStringView text) {
    QString digits;
    digits.reserve(text.size());
    for (QChar c : text)
        if (isDigit(c))
            digits.append(c);
    return digits;
}

namespace {

// What kind of key a text is given, by its shape alone.
enum class KeyShape { Text, Date, DateTime, Number };

KeyShape keyShapeOf(QStringView text) {
    if (IsDateTimeText(text))
        return KeyShape::DateTime;
    if (IsDateText(text))
        return KeyShape::Date;
    return IsNumericText(text) ? KeyShape::Number : KeyShape::Text;
}

// The length of a typed key of this shape (a date-time whose date names no day has none).
qsizetype typedKeyLength(KeyShape shape) {
    switch (shape) {
    case KeyShape::Text:
        break;
    case KeyShape::Date:
        return 8; // yyyymmdd
    case KeyShape::DateTime:
        return 14; // yyyymmddhhnnss
    case KeyShape::Number:
        return 20;
    }
    return 0;
}

// A typed cell's key into key, true; false, leaving key alone, for a text that is its own key.
bool typedSortKey(QStringView text, const sys::RegionalSettings& settings, QString& key) {
    const KeyShape shape = keyShapeOf(text);
    if (shape == KeyShape::Text)
        return false;
    if (shape == KeyShape::Number) {
        key = QString(typedKeyLength(shape), u'0');
        writeDigits(key, key.size(), digitsToInt(DigitsOnly(text)));
        return true;
    }
    // As for a number, the error quotes the text that was read as a date: the date part.
    const QString dateText = text.first(10).toString();
    const std::optional<QDate> date = settings.parseShortDate(dateText);
    // A date-time whose date names no day under these settings (a catalogue written on a
    // day-first machine and read on a month-first one, a hand-edited line) sorts as text: one
    // odd cell must not stop every sort of the column. A bare date is the one typed key that
    // reports it.
    if (!date && shape == KeyShape::DateTime)
        return false;
    if (!date)
        throw Error::invalidDate(dateText);
    // A bare date keeps its eight digits: being a prefix of the same day's date-times, it
    // sorts before all of them (the collation, like a plain comparison, puts a prefix first)
    // and after every time of the day before, so it reads as midnight.
    key = QString(typedKeyLength(shape), u'0');
    writeDigits(key, 4, date->year());
    writeDigits(key, 6, date->month());
    writeDigits(key, 8, date->day());
    if (shape == KeyShape::DateTime) // hhnnss, the digits as written
        for (qsizetype at = 8; qsizetype from : {11, 12, 14, 15, 17, 18})
            key[at++] = text[from];
    return true;
}

} // namespace

QString SortKeyText(QStringView text, const sys::RegionalSettings& settings) {
    QString key;
    return typedSortKey(text, settings, key) ? key : text.toString();
}

// ---- TORQColParam

TORQColParam::TORQColParam(ListColumn& c) : autoSize(c.autoSize()), width(c.width()), FCol(&c) {}

void TORQColParam::Restaurar() {
    FCol->setWidth(width);
    FCol->setAutoSize(autoSize);
}

// ---- TORQListItemCache

TORQListItemCache::TORQListItemCache(const ListRow& li)
    : Caption(li.caption()), Subitems(li.subItems()), GroupID(li.groupId()), Data(li.data()) {}

std::unique_ptr<ListRow> TORQListItemCache::AsNewListItem() const {
    auto item = std::make_unique<ListRow>();
    item->setCaption(Caption);
    item->setSubItems(Subitems);
    item->setData(Data);
    item->setGroupId(GroupID);
    return item;
}

// ---- the search label

void TSearchLabel::setCaption(const QString& caption) {
    m_caption = caption;
    captionChanged();
}

int SearchLabelHeight(int h) {
    int half = h / 2;
    if (h % 2 != 0 && half % 2 != 0) // an odd h leaves a half over: round it to the even side
        ++half;
    return h + half;
}

// ---- TORQListView

TORQListView::TORQListView(const sys::RegionalSettings& settings, QObject* parent)
    : ListStore(parent), m_settings(settings) {}

TORQListView::~TORQListView() {
    ClearCacheFiltro();
    FArrayColParam.clear();
    FLabelBusca.reset();
}

void TORQListView::BeginUpdateORQ(int Total) {
    SaveColumnParams();
    beginUpdate();
    setCapacity(Total);
    ClearCacheFiltro();
}

void TORQListView::EndUpdateORQ() {
    std::exception_ptr failure;
    if (ListColumn* column = std::exchange(FColunaOrdenada, nullptr)) {
        try {
            Ordenar(*column);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    RestoreColumnParams();
    endUpdate();
    if (failure)
        std::rethrow_exception(failure);
    prepareSearch();
    // A client-aligned control lays its columns out again only when its size changes.
    if (align() == Align::Client)
        setWidth(width() + 1);
}

void TORQListView::CopyItem(const ListRow& Source, ListRow& Target) {
    Target.setCaption(Source.caption());
    Target.setData(Source.data());
    Target.setImageIndex(Source.imageIndex());
    Target.setIndent(Source.indent());
    Target.setOverlayIndex(Source.overlayIndex());
    Target.setStateIndex(Source.stateIndex());
    Target.setSubItems(Source.subItems());
    Target.setGroupId(Source.groupId());
}

namespace {

// How keys compare. Every way gives the locale's collation order of the keys.
enum class Way {
    // Every key typed (numbers and dates, the usual case in the date and size columns), so
    // made of the digits 0-9 only: the collation orders them digit by digit, as a plain
    // comparison does.
    Plain,
    // Keys made once per text, each compared with its own kind by bytes: a key of printable
    // ASCII, in a locale that orders such texts one character at a time (see AsciiCollation),
    // as each character's weight, at a fraction of the cost and size of the collator's key;
    // any other as the collator's key. A text of each kind goes to the collator itself.
    Keys,
    // Qt's C-locale collator ignores case when comparing but builds case-sensitive sort
    // keys, so there the texts themselves are compared.
    Collator,
};

// One text on its way to a rank: 8 bytes, as 100 000 of them are alive at once.
struct Keyed {
    qint32 position;
    qint32 form; // Way::Keys: where its ASCII weights start, or ~index of its collation key
};

// The keys of one column's texts in the form the comparison reads. A text that is its own key
// (a name) is read where it is, never copied; a typed key (a date, a number) is digits, kept
// as bytes in one buffer. Keys kept as bytes end in a NUL, so that a plain byte comparison
// puts a prefix first without a length kept for each.
class ColumnKeys {
public:
    // Makes the typed keys in order of position: the first text that is no valid key is the
    // one reported.
    ColumnKeys(const sys::RegionalSettings& settings, int count,
               const std::function<QStringView(int)>& textAt);

    // Every position with the form its key is compared in, in order of position.
    std::vector<Keyed> make(const sys::AsciiCollation* ascii);
    // Into the keys' order.
    void sort(std::vector<Keyed>& keyed) const;
    int compare(const Keyed& a, const Keyed& b) const;

private:
    // The typed key's digits, or none when the text is its own key.
    const char* typedKey(int position) const {
        const quint32 at = m_typedAt.empty() ? 0 : m_typedAt[size_t(position)];
        return at ? m_typed.data() + at - 1 : nullptr;
    }
    // The key as text, for the collator; scratch holds it when it has to be made.
    QStringView key(int position, QString& scratch) const {
        if (const char* digits = typedKey(position)) {
            scratch = QString::fromLatin1(digits);
            return scratch;
        }
        return m_textAt(position);
    }

    int m_count;
    const QCollator& m_collator;
    const std::function<QStringView(int)>& m_textAt;
    Way m_way = Way::Plain;
    std::string m_typed;
    std::vector<quint32> m_typedAt; // 1 + where a position's typed key starts; empty when none is
    std::string m_weights;          // every ASCII key's weights (none is 0), each ended by a NUL
    std::vector<QCollatorSortKey> m_collationKeys;
    mutable QString m_scratchA;
    mutable QString m_scratchB;
};

ColumnKeys::ColumnKeys(const sys::RegionalSettings& settings, int count,
                       const std::function<QStringView(int)>& textAt)
    : m_count(count), m_collator(settings.collator()), m_textAt(textAt) {
    // The buffer at its size first: grown as keys come, it would at one moment hold its old
    // and its new storage, twice and a half the keys of a column of 100 000 sizes.
    size_t typedTotal = 0;
    try {
        for (int position = 0; position < count; ++position)
            if (const qsizetype length = typedKeyLength(keyShapeOf(textAt(position))))
                typedTotal += size_t(length) + 1;
    } catch (const Error&) {
        // A text that cannot be read: the keys, made in order, report the first error there is.
    }
    if (typedTotal > std::numeric_limits<quint32>::max() - 1) // past what typedAt can reach
        throw std::bad_alloc();
    m_typed.reserve(typedTotal);
    QString key;
    for (int position = 0; position < count; ++position) {
        if (!typedSortKey(textAt(position), settings, key))
            continue;
        if (m_typedAt.empty())
            m_typedAt.resize(size_t(count), 0);
        m_typedAt[size_t(position)] = quint32(m_typed.size() + 1);
        for (QChar c : key)
            m_typed.push_back(char(c.unicode()));
        m_typed.push_back('\0');
    }
    const bool everyKeyTyped =
        count == 0 || (!m_typedAt.empty() &&
                       std::find(m_typedAt.begin(), m_typedAt.end(), 0u) == m_typedAt.end());
    if (everyKeyTyped)
        m_way = Way::Plain;
    else
        m_way = settings.locale().language() == QLocale::C ? Way::Collator : Way::Keys;
}

std::vector<Keyed> ColumnKeys::make(const sys::AsciiCollation* ascii) {
    std::vector<Keyed> keyed(size_t(m_count), Keyed{0, 0});
    for (int position = 0; position < m_count; ++position)
        keyed[size_t(position)].position = position;
    if (m_way != Way::Keys)
        return keyed;
    // The sizes first, so that each buffer is allocated once, at its size. A form of 0 marks
    // an ASCII key until the keys are made.
    size_t weightsTotal = 0;
    size_t collated = 0;
    for (Keyed& k : keyed) {
        const char* digits = typedKey(k.position);
        const QStringView text = digits ? QStringView() : m_textAt(k.position);
        k.form = ascii && (digits || allAscii(text)) ? 0 : -1;
        if (k.form < 0)
            ++collated;
        else
            weightsTotal += (digits ? std::strlen(digits) : size_t(text.size())) + 1;
    }
    if (weightsTotal > size_t(std::numeric_limits<qint32>::max())) // past what a form can reach
        return make(nullptr);
    m_weights.reserve(weightsTotal);
    m_collationKeys.reserve(collated);
    QString scratch;
    for (Keyed& k : keyed) {
        if (k.form == 0) {
            k.form = qint32(m_weights.size());
            if (const char* digits = typedKey(k.position))
                ascii->appendKey(QLatin1StringView(digits), m_weights);
            else
                ascii->appendKey(m_textAt(k.position), m_weights);
            m_weights.push_back('\0');
        } else {
            k.form = ~qint32(m_collationKeys.size());
            m_collationKeys.push_back(m_collator.sortKey(key(k.position, scratch).toString()));
        }
    }
    return keyed;
}

int ColumnKeys::compare(const Keyed& a, const Keyed& b) const {
    switch (m_way) {
    case Way::Plain:
        return std::strcmp(typedKey(a.position), typedKey(b.position));
    case Way::Keys:
        if (a.form >= 0 && b.form >= 0)
            return std::strcmp(m_weights.data() + a.form, m_weights.data() + b.form);
        if (a.form < 0 && b.form < 0)
            return m_collationKeys[size_t(~a.form)].compare(m_collationKeys[size_t(~b.form)]);
        break;
    case Way::Collator:
        break;
    }
    return m_collator.compare(key(a.position, m_scratchA), key(b.position, m_scratchB));
}

void ColumnKeys::sort(std::vector<Keyed>& keyed) const {
    const auto less = [this](const Keyed& a, const Keyed& b) { return compare(a, b) < 0; };
    if (m_way != Way::Keys) {
        std::sort(keyed.begin(), keyed.end(), less);
        return;
    }
    // Each kind sorted by its own keys, then merged: only the merge asks the collator, at
    // most once a text, where a sort of both kinds together would ask it for a good part of
    // its comparisons. A merge also stays within the list whatever its comparisons answer.
    const auto collated =
        std::partition(keyed.begin(), keyed.end(), [](const Keyed& k) { return k.form >= 0; });
    std::sort(keyed.begin(), collated, less);
    std::sort(collated, keyed.end(), less);
    std::inplace_merge(keyed.begin(), collated, keyed.end(), less);
}

KeyRanks makeKeyRanks(const sys::RegionalSettings& settings, int count,
                      const std::function<QStringView(int)>& textAt) {
    ColumnKeys keys(settings, count, textAt);
    std::vector<Keyed> keyed = keys.make(settings.asciiCollation());
    keys.sort(keyed);
    KeyRanks ranks;
    ranks.rank.resize(size_t(count));
    int rank = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keys.compare(keyed[i - 1], keyed[i]) != 0)
            ++rank;
        ranks.rank[size_t(keyed[i].position)] = rank;
    }
    // Ranks count up from 0 over the distinct keys.
    ranks.distinct = count > 0 && rank == count - 1;
    return ranks;
}

// The ranks of a source's texts in one column: none valid when a text has no key.
void makeColumnRanks(const sys::RegionalSettings& settings, const RowSource& source, int column,
                     SourceColumnRanks& entry) {
    entry.made = true;
    try {
        entry.ranks = makeKeyRanks(settings, source.size(), [&](int position) {
            if (column > source.subItemCount(position))
                throw Error::listIndexOutOfBounds(column - 1);
            return source.text(position, column);
        });
        entry.valid = true;
    } catch (const Error&) {
        // Some text has no key: the rows on show sort by their own keys, which report it when
        // it is among them.
        entry.valid = false;
    }
}

} // namespace

KeyRanks TORQListView::MakeKeyRanks(int count,
                                    const std::function<QStringView(int)>& textAt) const {
    return makeKeyRanks(m_settings, count, textAt);
}

std::vector<int> TORQListView::SortRanks(const ListColumn& Column,
                                         const std::vector<const QString*>& texts) const {
    Q_ASSERT(&Column.owner() == this);
    (void)Column; // every column sorts by the same kind of keys
    return MakeKeyRanks(int(texts.size()), [&](int i) { return QStringView(*texts[size_t(i)]); })
        .rank;
}

TORQListView::SourceRanks& TORQListView::currentSourceRanks(const RowSource& source) const {
    SourceRanks& cache = m_sourceRanks;
    if (cache.generation != source.generation()) {
        cache.generation = source.generation();
        cache.byColumn.clear();
    }
    if (cache.worker.valid() && cache.pendingGeneration != source.generation()) {
        // Work for a source no longer on show: waited for, then forgotten.
        cache.worker.wait();
        cache.worker = {};
        cache.pending.clear();
    }
    return cache;
}

const KeyRanks* TORQListView::SourceKeyRanks(const ListColumn& Column) const {
    const RowSource* source = rowSource();
    if (!source)
        return nullptr;
    SourceRanks& cache = currentSourceRanks(*source);
    const size_t index = size_t(Column.index());
    if (cache.byColumn.size() <= index)
        cache.byColumn.resize(index + 1);
    SourceColumnRanks& entry = cache.byColumn[index];
    // The worker's, when it was asked for this column: only this column is waited for.
    if (!entry.made && index < cache.pending.size() && cache.pending[index].valid())
        entry = cache.pending[index].get();
    if (!entry.made)
        makeColumnRanks(m_settings, *source, int(index), entry);
    return entry.valid ? &entry.ranks : nullptr;
}

void TORQListView::PrepareSourceKeyRanks() {
    const std::shared_ptr<const RowSource>& source = sharedRowSource();
    if (!source)
        return;
    SourceRanks& cache = currentSourceRanks(*source);
    if (cache.worker.valid())
        return; // under way, or done, for this source
    std::vector<int> wanted;
    for (int column = 0; column < columnCount(); ++column)
        if (size_t(column) >= cache.byColumn.size() || !cache.byColumn[size_t(column)].made)
            wanted.push_back(column);
    if (wanted.empty())
        return;
    cache.pendingGeneration = source->generation();
    cache.pending.clear();
    cache.pending.resize(size_t(columnCount()));
    std::vector<std::promise<SourceColumnRanks>> promises(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
        cache.pending[size_t(wanted[i])] = promises[i].get_future();
    // The worker keeps the source alive and has a collator of its own; a source's texts do not
    // change once it is shown. Columns in order: "Nome" is the one most often clicked first.
    cache.worker =
        std::async(std::launch::async, [source, wanted, promises = std::move(promises),
                                        settings = m_settings.withOwnCollator()]() mutable {
            sys::runBelowNormalPriority();
            for (size_t i = 0; i < wanted.size(); ++i) {
                try {
                    SourceColumnRanks made;
                    makeColumnRanks(settings, *source, wanted[i], made);
                    sys::releaseFreedMemory();
                    promises[i].set_value(std::move(made));
                } catch (...) {
                    promises[i].set_exception(std::current_exception());
                }
            }
        });
}

namespace {

// Distinct ranks have one ascending order, whatever the sort: it is read off them. item(i), for i
// from 0 to count - 1, in ascending order of rank(i), a rank below limit; none when two items
// share a rank. Items are rows or positions, never negative.
template <class Rank, class Item>
std::optional<std::vector<int>> inRankOrder(int count, size_t limit, Rank rank, Item item) {
    std::vector<int> atRank(limit, -1);
    for (int i = 0; i < count; ++i) {
        int& slot = atRank[size_t(rank(i))];
        if (slot >= 0)
            return std::nullopt;
        slot = item(i);
    }
    std::vector<int> ordered;
    ordered.reserve(size_t(count));
    for (int at : atRank)
        if (at >= 0)
            ordered.push_back(at);
    return ordered;
}

} // namespace

void TORQListView::Ordenar(ListColumn& Column) {
    Q_ASSERT(&Column.owner() == this);
    FOrdemCrescente = !(FOrdemCrescente && FColunaOrdenada == &Column);
    FColunaOrdenada = &Column;

    const int index = Column.index();
    const int total = rowCount();

    // The rows' ranks: the source's, made once per catalogue and column, when every row shows
    // its source's texts; else their own. Either way a text that is no valid key stops the sort
    // here, with every row still in place.
    const std::vector<int>* view = unmadeSourceView();
    bool fromSource = total > 0 && rowSource();
    for (int i = 0; fromSource && !view && i < total; ++i)
        fromSource = sourcePosition(i) >= 0;
    const KeyRanks* shared = fromSource ? SourceKeyRanks(Column) : nullptr;
    // A view of a refill (100 000 rows at each keystroke) whose ranks are distinct takes its
    // positions straight off the ranks: no rank per row, no row order in between.
    if (view && shared && shared->distinct) {
        const std::vector<int>& rank = shared->rank;
        std::optional<std::vector<int>> positions = inRankOrder(
            total, rank.size(), [&](int i) { return rank[size_t((*view)[size_t(i)])]; },
            [&](int i) { return (*view)[size_t(i)]; });
        if (positions) {
            if (!FOrdemCrescente)
                std::reverse(positions->begin(), positions->end());
            ListUpdateGuard update(*this);
            reorderSourceView(std::move(*positions));
            prepareSearch();
            return;
        }
    }
    std::vector<int> rankOfRow(static_cast<size_t>(total), 0);
    bool distinct = false;
    if (shared) {
        for (int i = 0; i < total; ++i)
            rankOfRow[size_t(i)] = shared->rank[size_t(sourcePosition(i))];
        distinct = shared->distinct;
    } else {
        KeyRanks own = MakeKeyRanks(total, [&](int i) { return cellText(i, index); });
        rankOfRow = std::move(own.rank);
        distinct = own.distinct;
    }

    ListUpdateGuard update(*this);
    std::vector<int> order = OrderByRank(rankOfRow, distinct);
    reorderRows(order, !FOrdemCrescente);
    prepareSearch();
}

std::vector<int> TORQListView::OrderByRank(const std::vector<int>& ranks, bool distinct) {
    const int total = int(ranks.size());
    // A view that shows a position twice has equal ranks after all and takes the sort.
    if (distinct) {
        const int highest = total ? *std::max_element(ranks.begin(), ranks.end()) : -1;
        std::optional<std::vector<int>> rows = inRankOrder(
            total, size_t(highest + 1), [&](int i) { return ranks[size_t(i)]; },
            [](int i) { return i; });
        if (rows)
            return std::move(*rows);
    }
    // Each row travels with its rank, so the sort reads the ranks where it moves the rows
    // instead of looking each one up: the same comparisons and the same swaps, a few times
    // faster on 100 000 rows of many ties.
    std::vector<quint64> ranked(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i) // the sign bit flipped: unsigned order is the ranks' order
        ranked[size_t(i)] = quint64(quint32(ranks[size_t(i)]) ^ 0x80000000u) << 32 | quint32(i);
    if (total > 1) {
        ScanStops stops(ranked);
        const auto [lowest, highest] = std::minmax_element(ranked.begin(), ranked.end());
        quickSort(ranked, 0, total - 1, rankOf(*lowest), rankOf(*highest), stops);
    }
    std::vector<int> order(static_cast<size_t>(total), 0);
    for (int i = 0; i < total; ++i)
        order[size_t(i)] = int(quint32(ranked[size_t(i)]));
    return order;
}

void TORQListView::prepareSearch() const {
    // Building the index is one pass over every row; done here, as part of work that already
    // visits every row, it never makes a keystroke wait.
    if (!FDesabilitarBusca)
        searchIndex(searchedSubItem());
}

int TORQListView::CheckedCount() const {
    int count = 0;
    for (int i = 0; i < rowCount(); ++i)
        if (rowChecked(i))
            ++count;
    return count;
}

void TORQListView::ColClick(ListColumn& Column) {
    if (OnColumnClick)
        OnColumnClick(*this, Column);
    const bool sortedColumn = FColunaOrdenada == &Column;
    const bool showingThisGroup = groupView() && FUltimaColunaAgrupada == &Column;
    if (FORQOrdenarColumnClick && !sortedColumn) {
        setGroupView(false);
        Ordenar(Column);
    } else if (FORQAgruparColumnCLick) {
        if (showingThisGroup)
            setGroupView(false);
        else
            Agrupar(Column);
    } else if (FORQOrdenarColumnClick) {
        Ordenar(Column);
    }
}

void TORQListView::Agrupar(ListColumn& Column) {
    Q_ASSERT(&Column.owner() == this);
    // Both updates end, rows first, also when a row or the event handler fails.
    struct Updates {
        ListStore& view;
        ~Updates() {
            view.endUpdate();
            view.endGroupUpdate();
        }
    };
    beginUpdate();
    beginGroupUpdate();
    Updates updates{*this};

    FUltimaColunaAgrupada = &Column;
    const int index = Column.index();
    // One lookup per run of equal values: a sorted column makes long runs.
    QString runValue;
    int runGroup = -1;
    for (int i = 0; i < rowCount(); ++i) {
        ListRow& item = row(i);
        const QString& value = index == 0 ? item.caption() : item.subItem(index - 1);
        if (i == 0 || value != runValue) {
            runValue = value;
            ListGroup* group = FindGrupo(value);
            if (!group) {
                group = &addGroup(value);
                group->setState(ListGroup::Normal | ListGroup::Collapsible);
                runGroup = group->id();
                if (FORQAgruparCreateGroup)
                    FORQAgruparCreateGroup(*group, Column);
            } else {
                runGroup = group->id();
            }
        }
        item.setGroupId(runGroup);
    }
    setGroupView(true);
}

int TORQListView::searchedSubItem() const {
    return FColunaOrdenada && FColunaOrdenada->index() > 0 ? FColunaOrdenada->index() - 1 : -1;
}

int TORQListView::Filtrar(const QString& Value) {
    if (FCacheFiltro.empty()) {
        FCacheFiltro.reserve(size_t(rowCount()));
        for (int i = 0; i < rowCount(); ++i)
            FCacheFiltro.emplace_back(row(i));
    }
    const int n = int(FCacheFiltro.size());
    // Both branches rebuild the whole list, so both are one update: one reset for the view.
    ListUpdateGuard update(*this);
    if (!trimsToEmpty(Value)) {
        clearRows();
        setCapacity(n);
        setGroupView(false);
        clearGroups();
        const QString pattern = sys::foldedAscii(Value);
        const int subItem = searchedSubItem();
        for (const TORQListItemCache& record : FCacheFiltro) {
            if (subItem >= record.Subitems.size())
                throw Error::listIndexOutOfBounds(subItem);
            const QString& text = subItem < 0 ? record.Caption : record.Subitems.at(subItem);
            if (sys::containsFoldedAscii(text, pattern))
                insertRow(record.AsNewListItem());
        }
    } else {
        clearRows();
        setCapacity(n);
        for (const TORQListItemCache& record : FCacheFiltro)
            insertRow(record.AsNewListItem());
    }
    prepareSearch();
    return 0;
}

// The caption search folds letter case the way the toolkit does (every letter); the sub-item
// search folds only A to Z.
static QChar foldForCaption(QChar c) {
    return c.unicode() < 128 ? QChar(sys::foldAscii(c.unicode())) : c.toCaseFolded();
}

const TORQListView::SearchIndex& TORQListView::searchIndex(int subItem) const {
    SearchIndex& index = m_searchIndex;
    if (index.subItem == subItem && index.revision == revision())
        return index;
    index.revision = revision();
    index.subItem = subItem;
    index.starts.clear();
    index.shortRow = -1;
    index.starts.reserve(size_t(rowCount()) + 1);
    // One pass: the rows' strings are scattered in memory, so each visit costs a cache miss.
    QString& folded = index.folded;
    folded.resize(qsizetype(rowCount()) * 16);
    qsizetype at = 0;
    for (int i = 0; i < rowCount(); ++i) {
        if (subItem >= subItemCount(i)) {
            index.shortRow = i;
            break;
        }
        const QStringView text = cellText(i, subItem + 1);
        if (at + text.size() > folded.size())
            folded.resize(std::max(folded.size() * 2, at + text.size()));
        QChar* out = folded.data() + at;
        if (subItem < 0)
            for (QChar c : text)
                *out++ = foldForCaption(c);
        else
            for (QChar c : text)
                *out++ = QChar(sys::foldAscii(c.unicode()));
        index.starts.push_back(at);
        at += text.size();
    }
    index.starts.push_back(at);
    return index;
}

ListRow* TORQListView::findInIndex(const QString& folded, int subItem) const {
    const SearchIndex& index = searchIndex(subItem);
    const QStringView all(index.folded);
    const qsizetype n = folded.size();
    const int indexed = int(index.starts.size()) - 1;
    for (int i = 0; i < indexed; ++i) {
        const qsizetype at = index.starts[size_t(i)];
        if (index.starts[size_t(i) + 1] - at >= n && all.sliced(at, n) == folded)
            return &row(i);
    }
    if (index.shortRow >= 0)
        throw Error::listIndexOutOfBounds(subItem);
    return nullptr;
}

ListRow* TORQListView::FindBySubItemPrefix(const QString& Text, int SubItem) const {
    return findInIndex(sys::foldedAscii(Text), SubItem);
}

ListRow* TORQListView::FindByCaptionPrefix(const QString& Text) const {
    QString folded;
    folded.reserve(Text.size());
    for (QChar c : Text)
        folded.append(foldForCaption(c));
    return findInIndex(folded, -1);
}

void TORQListView::KeyDown(quint16& Key) {
    if (OnKeyDown)
        OnKeyDown(*this, Key);
    switch (Key) {
    case vk::Tab:
    case vk::Return:
    case vk::Prior:
    case vk::Next:
    case vk::End:
    case vk::Home:
    case vk::Up:
    case vk::Down:
    case vk::Delete:
        FLabelBusca.reset();
        break;
    default:
        break;
    }
}

void TORQListView::KeyPress(QChar& Key) {
    if (OnKeyPress)
        OnKeyPress(*this, Key);
    // A handler that clears the key has taken it.
    if (Key.isNull() || FDesabilitarBusca || (IsEditing && IsEditing()))
        return;
    QString text = FLabelBusca ? FLabelBusca->Caption() : QString();
    if (Key.unicode() == vk::Back)
        text.chop(1);
    else
        text.append(Key);
    if (trimsToEmpty(text)) {
        FLabelBusca.reset();
        return;
    }
    if (!FLabelBusca)
        FLabelBusca = m_labelFactory ? m_labelFactory() : std::make_unique<TSearchLabel>();
    FLabelBusca->setCaption(text);

    const int subItem = searchedSubItem();
    ListRow* found = subItem >= 0 ? FindBySubItemPrefix(text, subItem) : FindByCaptionPrefix(text);
    if (!found) {
        clearSelection();
        return;
    }
    found->setSelected(true);
    found->makeVisible();
    found->setFocused(true);
}

void TORQListView::ClearCacheFiltro() {
    FCacheFiltro.clear();
}

void TORQListView::SaveColumnParams() {
    FArrayColParam.clear();
    FArrayColParam.resize(size_t(columnCount()));
    for (int i = 0; i < columnCount(); ++i)
        FArrayColParam[size_t(i)] = std::make_unique<TORQColParam>(column(i));
}

void TORQListView::RestoreColumnParams() {
    for (auto& param : FArrayColParam) {
        if (param) {
            param->Restaurar();
            param.reset();
        }
    }
    FArrayColParam.clear();
    if (int(FArrayColParam.size()) != columnCount())
        SaveColumnParams();
}

} // namespace orq
