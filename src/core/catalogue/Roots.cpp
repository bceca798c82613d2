/*
 * Works out which root the window uses and what kind of root it is. The known roots file is looked
 * up beside the program and read only when it exists. The start-up root falls back from the
 * command line to that list, then to the built-in default. Matching a root against the list is a
 * case-blind text comparison, while the server test also checks the disk.
 */
#include "catalogue/Roots.h"

#include "catalogue/BaseScan.h"
#include "catalogue/ProductFiles.h"
#include "system/FileSystem.h"
#include "system/Paths.h"

namespace orq {

QString hostsFilePath(const QString& programFolder) {
    return sys::besideProgram(programFolder, product::HostsFile);
}

void loadKnownRoots(const QString& programFolder, sys::TextList& hosts) {
    const QString path = hostsFilePath(programFolder);
    if (sys::fileExists(path))
        hosts.loadFromFile(path);
}

QString startupRoot(const QStringList& arguments, const sys::Lines& hosts) {
    if (!arguments.isEmpty())
        return arguments.front();
    if (!hosts.isEmpty())
        return hosts.first().toString();
    return defaultRoot();
}

bool isKnownRoot(const sys::Lines& hosts, const QString& root,
                 const sys::RegionalSettings& settings) {
    for (QStringView host : hosts) {
        if (settings.compareIgnoreCase(host.toString(), root) == 0)
            return true;
    }
    return false;
}

bool isServerRoot(const QString& root) {
    // Both tests must pass, so a share-style path whose catalogue file is absent right now does
    // not count as a server root.
    return root.contains(QStringLiteral("\\\\")) && sys::fileExists(catalogueFilePath(root));
}

} // namespace orq
