#pragma once

#include <QString>

namespace orq::sys {

// Paths travel through the program as Windows-form texts built by concatenation
// (root + "\ORQ_DADOS" ...). They become native paths only here, at the last moment, with the
// rule a Windows compatibility layer uses, so a Windows program run beside us sees the same files:
//   backslashes become slashes;
//   "X:..."          -> $WINEPREFIX/dosdevices/x:...
//   "\\host\share..." -> $WINEPREFIX/dosdevices/unc/host/share...
//   "/native/path"   stays as it is.
// WINEPREFIX defaults to ~/.wine.
QString nativePath(const QString& path);

// A native path with its links followed as far as it exists (a Wine prefix's dosdevices/c: is a
// link to ../drive_c) and the rest as written; a relative one is taken from relativeTo, or from
// the working folder when that is empty.
QString realPath(const QString& nativePath, const QString& relativeTo = {});

// The folder of the running program file, without a trailing separator, in native form.
QString programFolder();

// A file of the program's own folder (the known roots, the product's connection file), given
// that folder: the running program's, or the one a caller stands in for it.
QString besideProgram(const QString& programFolder, const QString& fileName);

} // namespace orq::sys
