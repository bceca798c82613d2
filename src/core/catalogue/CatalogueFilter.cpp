#include "catalogue/CatalogueFilter.h"

#include "system/AsciiCase.h"

#include <ranges>

namespace orq {

namespace {

// The positions among those given whose lines hold the filter text.
template <class Positions>
std::vector<int> matching(const QStringList& lines, const Positions& among,
                          const QString& filterText) {
    // Either side folded the same way: A-Z match their lower-case letters and nothing else.
    const QString needle = sys::foldedAscii(filterText);
    std::vector<int> positions;
    for (const int i : among)
        if (sys::containsFoldedAscii(lines[i], needle))
            positions.push_back(i);
    return positions;
}

} // namespace

std::vector<int> filterCatalogueLinePositions(const QStringList& lines, const QString& filterText) {
    return matching(lines, std::views::iota(0, int(lines.size())), filterText);
}

std::vector<int> filterCatalogueLinePositions(const QStringList& lines,
                                              const std::vector<int>& among,
                                              const QString& filterText) {
    return matching(lines, among, filterText);
}

QStringList filterCatalogueLines(const QStringList& lines, const QString& filterText) {
    QStringList matches;
    for (int i : filterCatalogueLinePositions(lines, filterText))
        matches.append(lines[i]);
    return matches;
}

} // namespace orq
