/*
 * Builds the regional settings of one QLocale: its short date format, its long time format without
 * the time zone, the date separator and field order read from that format, the decimal and group
 * characters, and a case-insensitive collator. Short dates are parsed by splitting on that
 * separator and placing the three numbers by that order. A table of one-byte weights for the
 * characters from AsciiCollation::First to Last is worked out from the collator at most once and
 * shared by copies. It is offered only if sorting by it matches the collator on every text of one
 * or two such characters.
 */
#include "system/Locale.h"

#include <QCollator>

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <vector>

namespace orq::sys {

namespace {

// Qt's long time format carries a time-zone part ("t"); the regional time format the
// catalogue texts follow has none, so it is dropped together with the blanks around it.
QString withoutTimeZone(const QString& format) {
    QString out;
    bool quoted = false;
    // Quote characters are copied and only toggle the quoted state, so a quoted t stays: "HH:mm:ss
    // t" becomes "HH:mm:ss " and then "HH:mm:ss".
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}

// Returns the first non-letter outside quotes: "dd.MM.yyyy" gives '.'; a format made only of
// letters falls back to '/'.
QChar firstSeparator(const QString& format) {
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter())
            return c;
    }
    return u'/';
}

// Only the first d, M and y count: "yyyy-MM-dd" gives YearMonthDay, "M/d/yy" gives MonthDayYear,
// and anything else, including a format missing letters, gives DayMonthYear.
RegionalSettings::DateOrder orderOf(const QString& format) {
    const qsizetype d = format.indexOf(u'd');
    const qsizetype m = format.indexOf(u'M');
    const qsizetype y = format.indexOf(u'y');
    if (y >= 0 && (d < 0 || y < d) && (m < 0 || y < m))
        return RegionalSettings::DateOrder::YearMonthDay;
    if (m >= 0 && d >= 0 && m < d)
        return RegionalSettings::DateOrder::MonthDayYear;
    return RegionalSettings::DateOrder::DayMonthYear;
}

std::optional<int> digitsValue(QStringView part) {
    // At most nine digits keeps the value below 1,000,000,000, inside int; signs, blanks and empty
    // parts are refused.
    if (part.isEmpty() || part.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::shared_ptr<const QCollator> makeCollator(const QLocale& locale) {
    auto collator = std::make_shared<QCollator>(locale);
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

// Each character must lie between First and Last, since it indexes the weights by its distance
// from First.
void AsciiCollation::appendKey(QStringView text, std::string& to) const {
    for (QChar c : text)
        to.push_back(char(weight[c.unicode() - First]));
}

void AsciiCollation::appendKey(QLatin1StringView text, std::string& to) const {
    for (char c : text)
        to.push_back(char(weight[size_t(quint8(c) - First)]));
}

// Held through a shared pointer because once_flag cannot be copied, and so that copies of one
// settings object share a single table.
struct RegionalSettings::AsciiOrder {
    std::once_flag once;
    std::optional<AsciiCollation> table;
};

RegionalSettings::RegionalSettings(const QLocale& locale)
    : m_locale(locale), m_shortDate(locale.dateFormat(QLocale::ShortFormat)),
      m_longTime(withoutTimeZone(locale.timeFormat(QLocale::LongFormat))),
      m_dateSeparator(firstSeparator(m_shortDate)), m_dateOrder(orderOf(m_shortDate)),
      m_decimal(locale.decimalPoint().front()),
      m_thousand(locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().front()),
      m_collator(makeCollator(locale)), m_asciiOrder(std::make_shared<AsciiOrder>()) {}

const RegionalSettings& RegionalSettings::user() {
    // QLocale() is the system locale unless a test or tool set another default; follow it.
    // Every settings object made stays alive, so references handed out earlier (a list view
    // keeps one) never dangle when the default changes.
    static std::map<QString, std::unique_ptr<RegionalSettings>> made;
    const QLocale current;
    auto& settings = made[current.name() + u'|' + current.bcp47Name()];
    if (!settings)
        settings.reset(new RegionalSettings(current));
    return *settings;
}

RegionalSettings RegionalSettings::forLocale(const QLocale& locale) {
    return RegionalSettings(locale);
}

QString RegionalSettings::formatDate(QDate date) const {
    return m_locale.toString(date, m_shortDate);
}

QString RegionalSettings::formatTime(QTime time) const {
    return m_locale.toString(time, m_longTime);
}

// Exactly two separators are required. With DayMonthYear and '/', "31/12/2024" gives d=31, m=12,
// y=2024. "2/3" and "1/2/3/4" fail. A year is taken as written, so "1/2/24" is the year 24.
std::optional<QDate> RegionalSettings::parseShortDate(QStringView text) const {
    const qsizetype first = text.indexOf(m_dateSeparator);
    if (first < 0)
        return std::nullopt;
    const qsizetype second = text.indexOf(m_dateSeparator, first + 1);
    if (second < 0 || text.indexOf(m_dateSeparator, second + 1) >= 0)
        return std::nullopt;
    const auto a = digitsValue(text.first(first));
    const auto b = digitsValue(text.sliced(first + 1, second - first - 1));
    const auto c = digitsValue(text.sliced(second + 1));
    if (!a || !b || !c)
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    switch (m_dateOrder) {
    case DateOrder::DayMonthYear:
        d = *a, m = *b, y = *c;
        break;
    case DateOrder::MonthDayYear:
        m = *a, d = *b, y = *c;
        break;
    case DateOrder::YearMonthDay:
        y = *a, m = *b, d = *c;
        break;
    }
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

int RegionalSettings::compareIgnoreCase(const QString& a, const QString& b) const {
    return m_collator->compare(a, b);
}

namespace {

std::optional<AsciiCollation> asciiCollationOf(const QCollator& collator) {
    constexpr int count = AsciiCollation::Last - AsciiCollation::First + 1;
    std::array<QString, count> single;
    std::array<int, count> order;
    for (int i = 0; i < count; ++i) {
        single[size_t(i)] = QChar(char16_t(AsciiCollation::First + i));
        order[size_t(i)] = i;
    }
    // Neighbours the collator calls equal share a weight, and weights start at 1; with case
    // ignored, 'a' and 'A' get the same one.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(single[size_t(a)], single[size_t(b)]) < 0;
    });
    AsciiCollation table;
    int weight = 1;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && collator.compare(single[size_t(order[size_t(i - 1)])],
                                      single[size_t(order[size_t(i)])]) != 0)
            ++weight;
        table.weight[size_t(order[size_t(i)])] = quint8(weight);
    }

    // The weights hold only if the collation reads these texts one character at a time: every
    // text of one or two characters, put in the weights' order, must be in the collator's
    // order too, each neighbour equal exactly where the weights are.
    std::vector<QString> texts(single.begin(), single.end());
    // Sorting all these texts by key and comparing only neighbours suffices: equal keys must
    // compare equal, and a smaller key must compare strictly less.
    for (const QString& a : single)
        for (const QString& b : single)
            texts.push_back(a + b);
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const QString& text : texts)
        keys.push_back(table.key(text));
    std::vector<int> byKey(texts.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(),
              [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    for (size_t i = 1; i < byKey.size(); ++i) {
        const int a = byKey[i - 1], b = byKey[i];
        const bool equalKeys = keys[size_t(a)] == keys[size_t(b)];
        const int byCollator = collator.compare(texts[size_t(a)], texts[size_t(b)]);
        if (equalKeys ? byCollator != 0 : byCollator >= 0)
            return std::nullopt;
    }
    return table;
}

} // namespace

// The copy gets a new collator for the same locale but still shares the ASCII table slot, so only
// one of the two works the table out.
RegionalSettings RegionalSettings::withOwnCollator() const {
    RegionalSettings copy(*this);
    copy.m_collator = makeCollator(m_locale);
    return copy;
}

// Returns null for the C locale or when the weights failed the check; either way the answer is
// fixed after the first call.
const AsciiCollation* RegionalSettings::asciiCollation() const {
    // Qt's C-locale collator compares without ICU and ignores case only when comparing; its
    // order is not worked out here.
    if (m_locale.language() == QLocale::C)
        return nullptr;
    std::call_once(m_asciiOrder->once,
                   [this] { m_asciiOrder->table = asciiCollationOf(*m_collator); });
    return m_asciiOrder->table ? &*m_asciiOrder->table : nullptr;
}

} // namespace orq::sys
