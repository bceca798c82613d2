/*
 * Copies each item that forEachDelimited gives into the list, because a view may point into
 * scratch text that the next item reuses.
 */
#include "system/DelimitedText.h"

namespace orq::sys {

QStringList splitDelimited(QStringView text, QChar delimiter, bool* quoteLeftOpen) {
    QStringList items;
    const bool open =
        forEachDelimited(text, delimiter, [&](QStringView item) { items.append(item.toString()); });
    if (quoteLeftOpen)
        *quoteLeftOpen = open;
    return items;
}

} // namespace orq::sys
