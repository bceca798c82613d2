/*
 * Reads and writes the product's connection file and derives the paths it stores. ProductIni goes
 * to the file through sys::PrivateProfile on every call. The free functions split stored paths by
 * backslash-and-colon rules, turn a stored database path into a template with its base folder left
 * open, fill that template with a chosen base, and take the host from a share root.
 * writeEnteredBase ties these together: it builds the template from the stored path, finds the
 * host from the root, and then makes the two writes in a fixed order.
 */
#include "launch/ProductIni.h"

#include "catalogue/ProductFiles.h"
#include "launch/Product.h"
#include "system/DelimitedText.h"
#include "system/Error.h"
#include "system/PathParts.h"
#include "system/Paths.h"
#include "system/PrivateProfile.h"

namespace orq {

namespace {

const QString OrqSection = QStringLiteral("ORQ");
const QString DatabasePathKey = QStringLiteral("CAMINHO");
const QString ServerSection = QStringLiteral("SERVIDOR");
const QString ServerNameKey = QStringLiteral("NOME");

// The text without a separator comes back whole, so a short path loses nothing at that level.
QString cutAtLast(const QString& text, QChar separator) {
    const qsizetype at = text.lastIndexOf(separator);
    return at < 0 ? text : text.left(at);
}

} // namespace

ProductIni::ProductIni(QString path) : m_path(std::move(path)) {}

// A missing file, section or key reads as the empty text: the product treats them alike.
QString ProductIni::databasePath() const {
    return sys::PrivateProfile::read(m_path, OrqSection, DatabasePathKey).value_or(QString());
}

QString ProductIni::serverName() const {
    return sys::PrivateProfile::read(m_path, ServerSection, ServerNameKey).value_or(QString());
}

QString ProductIni::currentBaseName() const {
    return baseNameFromDatabasePath(databasePath());
}

void ProductIni::writeServerName(const QString& host) const {
    sys::PrivateProfile::write(m_path, ServerSection, ServerNameKey, host);
}

void ProductIni::writeDatabasePath(const QString& databasePath) const {
    sys::PrivateProfile::write(m_path, OrqSection, DatabasePathKey, databasePath);
}

QString directoryPart(const QString& path) {
    return sys::directoryPart(path, sys::Separators::BackslashAndColon);
}

QString namePart(const QString& path) {
    return sys::namePart(path, sys::Separators::BackslashAndColon);
}

QString baseNameFromDatabasePath(const QString& databasePath) {
    return namePart(directoryPart(databasePath));
}

QString pathTemplate(const QString& databasePath) {
    const QChar separator = databasePath.contains(u'/') ? u'/' : u'\\';
    // Two cuts drop the file name and then the base folder. For example, "D:\data\shop\X.FDB"
    // becomes "D:\data", and the result is "D:\data\%s\" followed by the database file name. An
    // empty stored path yields just "\%s\" and the file name.
    const QString prefix = cutAtLast(cutAtLast(databasePath, separator), separator);
    return prefix + separator + QStringLiteral("%s") + separator + product::DatabaseFile;
}

QString fillPathTemplate(const QString& pathTemplate, const QString& baseName) {
    // Never a format routine: the prefix comes from the file and may hold percent signs.
    const qsizetype at = pathTemplate.lastIndexOf(QStringLiteral("%s"));
    if (at < 0)
        return pathTemplate;
    // Only the two characters of that last "%s" are replaced; everything after them is kept as it
    // stands.
    return pathTemplate.left(at) + baseName + pathTemplate.mid(at + 2);
}

QString serverNameFromRoot(const QString& root) {
    if (!root.startsWith(QStringLiteral("\\\\")))
        return QStringLiteral("localhost");
    // A root such as "\\srv\bases" splits into "", "", "srv" and "bases", so item 2 is the host.
    const QStringList items = sys::splitDelimited(root, u'\\');
    if (items.size() < 3)
        throw Error::listIndexOutOfBounds(2);
    return items[2];
}

EnteredBase writeEnteredBase(const ProductIni& ini, const QString& root, const QString& baseName) {
    EnteredBase entered;
    // The host is worked out before either write, so a throw from serverNameFromRoot leaves the
    // file untouched.
    entered.databasePath = fillPathTemplate(pathTemplate(ini.databasePath()), baseName);
    entered.serverName = serverNameFromRoot(root);
    ini.writeServerName(entered.serverName);
    ini.writeDatabasePath(entered.databasePath);
    return entered;
}

} // namespace orq
