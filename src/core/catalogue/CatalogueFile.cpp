/*
 * Reads and writes one root's catalogue file at the path fixed when the object is built, and
 * leaves the caller's lines untouched when a read fails.
 */
#include "catalogue/CatalogueFile.h"

#include "catalogue/BaseScan.h"
#include "system/Error.h"
#include "system/FileSystem.h"

namespace orq {

CatalogueFile::CatalogueFile(const QString& root) : m_root(root), m_path(catalogueFilePath(root)) {}

bool CatalogueFile::exists() const {
    return sys::fileExists(m_path);
}

void CatalogueFile::load(sys::TextList& lines, sys::FileVersion* version) const {
    // The read goes into a copy that is moved back only after it succeeds, so a throw from
    // loadFromFile leaves lines as they were.
    sys::TextList loaded = lines;
    loaded.loadFromFile(m_path, version);
    lines = std::move(loaded);
}

std::optional<QString> CatalogueFile::store(const sys::TextList& lines, bool listed) const {
    if (!listed && sys::folderExists(m_root))
        return std::nullopt;
    try {
        lines.saveToFile(m_path);
    } catch (const Error& error) {
        if (!listed)
            throw;
        return error.message();
    }
    return std::nullopt;
}

} // namespace orq
