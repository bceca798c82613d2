#include "catalogue/CatalogueFilter.h"

#include "system/AsciiCase.h"

namespace orq {

namespace {

// The candidates (count of them, the k-th at position candidate(k), ascending) whose lines hold
// the filter text.
template <class Candidate>
std::vector<int> matching(const sys::Lines& lines, const QString& filterText, qsizetype count,
                          Candidate candidate) {
    // Either side folded the same way: A-Z match their lower-case letters and nothing else.
    const QString needle = sys::foldedAscii(filterText);
    std::vector<int> positions;
    for (qsizetype k = 0; k < count; ++k) {
        const int i = candidate(k);
        if (sys::containsFoldedAscii(lines[i], needle))
            positions.push_back(i);
    }
    return positions;
}

} // namespace

std::vector<int> filterCatalogueLinePositions(const sys::Lines& lines, const QString& filterText) {
    return matching(lines, filterText, lines.size(), [](qsizetype k) { return int(k); });
}

std::vector<int> filterCatalogueLinePositions(const sys::Lines& lines,
                                              const std::vector<int>& among,
                                              const QString& filterText) {
    return matching(lines, filterText, qsizetype(among.size()),
                    [&](qsizetype k) { return among[size_t(k)]; });
}

QStringList filterCatalogueLines(const sys::Lines& lines, const QString& filterText) {
    QStringList matches;
    for (int i : filterCatalogueLinePositions(lines, filterText))
        matches.append(lines[i].toString());
    return matches;
}

} // namespace orq
