/*
 * Splits path texts at their last separator; a backslash or colon always counts, a slash only
 * under AnyForm.
 */
#include "system/PathParts.h"

namespace orq::sys {

namespace {

qsizetype lastSeparator(const QString& path, Separators which) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isPathSeparator(path[i], which))
            return i;
    }
    return -1;
}

} // namespace

bool isPathSeparator(QChar c, Separators which) {
    return c == u'\\' || c == u':' || (which == Separators::AnyForm && c == u'/');
}

QString directoryPart(const QString& path, Separators which) {
    const qsizetype at = lastSeparator(path, which);
    if (at < 0)
        return QString();
    // A separator at the start, after another separator, or a colon is kept: "C:\x" gives "C:\",
    // "\\x" gives "\\", "C:x" gives "C:".
    if (path[at] != u':' && at > 0 && !isPathSeparator(path[at - 1], which))
        return path.left(at);
    return path.left(at + 1);
}

QString namePart(const QString& path, Separators which) {
    return path.mid(lastSeparator(path, which) + 1);
}

} // namespace orq::sys
