/*
 * Maps Windows-style paths onto the wine prefix's dosdevices folders, resolves a path through
 * symbolic links even when its tail does not exist yet, and finds the folder of the running
 * program.
 */
#include "system/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace orq::sys {

namespace {

// Falls back to ~/.wine when WINEPREFIX is unset or empty.
QString winePrefix() {
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (!prefix.isEmpty())
        return prefix;
    return QDir::homePath() + QStringLiteral("/.wine");
}

bool isDriveLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

QString nativePath(const QString& path) {
    QString slashed = path;
    slashed.replace(u'\\', u'/');
    // "C:\Prog\a.exe" becomes "<prefix>/dosdevices/c:/Prog/a.exe", and "\\srv\share" becomes
    // "<prefix>/dosdevices/unc/srv/share"; any other path only has its backslashes turned into
    // slashes.
    if (slashed.size() >= 2 && isDriveLetter(slashed[0]) && slashed[1] == u':') {
        return winePrefix() + QStringLiteral("/dosdevices/") + slashed[0].toLower() + u':' +
               slashed.mid(2);
    }
    if (slashed.startsWith(QStringLiteral("//")))
        return winePrefix() + QStringLiteral("/dosdevices/unc/") + slashed.mid(2);
    return slashed;
}

QString realPath(const QString& path, const QString& relativeTo) {
    const QString absolute = QDir::cleanPath(QDir(relativeTo).absoluteFilePath(path));
    QString existing = absolute;
    QString rest;
    // Strips one component at a time until a prefix exists, then puts the stripped tail back. If
    // only /a/link exists, "/a/link/new/f" becomes canonical("/a/link") + "/new/f".
    while (!existing.isEmpty()) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical + rest;
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash < 0)
            break;
        rest = existing.mid(slash) + rest;
        existing.truncate(slash);
    }
    return absolute;
}

QString programFolder() {
    // /proc/self/exe names the program file even when started through a symbolic link
    // or from another working directory.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

QString besideProgram(const QString& programFolder, const QString& fileName) {
    return programFolder + u'/' + fileName;
}

} // namespace orq::sys
