#pragma once

#include "system/Lines.h"

#include <QStringList>

#include <vector>

namespace orq {

// The lines that hold the filter text anywhere, commas and quotes of the encoding included.
// Only the ASCII letters are upper-cased on both sides: accented letters must match exactly.
// The lines keep their order and encoding.
QStringList filterCatalogueLines(const sys::Lines& lines, const QString& filterText);
// The same test, giving the positions of the matching lines, in order.
std::vector<int> filterCatalogueLinePositions(const sys::Lines& lines, const QString& filterText);
// The same test over some of the lines only (their positions, ascending): those that match.
std::vector<int> filterCatalogueLinePositions(const sys::Lines& lines,
                                              const std::vector<int>& among,
                                              const QString& filterText);

} // namespace orq
