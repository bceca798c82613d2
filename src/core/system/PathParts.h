#pragma once

#include <QString>

namespace orq::sys {

// Which characters separate the components of a path text. The database path stored in the
// product's connection file follows the original platform's rule: only the backslash and the
// colon separate, and a slash is an ordinary character. Paths that may also be native (a base
// folder to rename, a program to look for, a file to name in a message) split at the slash too.
enum class Separators { BackslashAndColon, AnyForm };

bool isPathSeparator(QChar c, Separators which);

// Everything before the last separator. The separator that ends a drive ("C:\") or a share
// prefix ("\\") is kept, since without it the text would name another folder; a path without
// any separator has an empty directory part.
QString directoryPart(const QString& path, Separators which);

// What follows the last separator: the whole text when there is none.
QString namePart(const QString& path, Separators which);

} // namespace orq::sys
