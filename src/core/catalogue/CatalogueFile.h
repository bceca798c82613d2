#pragma once

#include "system/TextList.h"

#include <QString>

#include <optional>

namespace orq {

// The cached catalogue of one root, ORQDados.csv beside its ORQ_DADOS: whether the root has one,
// reading it, and writing a scan into it. It is only a cache of the folders, and only a root
// gets one: a folder without ORQ_DADOS gets nothing written into it.
class CatalogueFile {
public:
    explicit CatalogueFile(const QString& root);

    const QString& path() const { return m_path; }
    bool exists() const;

    // Reads the file into `lines`, which keep its encoding for the next write. On a failed read
    // ("Cannot open file ...", thrown) `lines` stay as they were.
    // version, when given, receives the version of the file that was read.
    void load(sys::TextList& lines, sys::FileVersion* version = nullptr) const;

    // Writes a scan's catalogue. listed: whether the scan could list the root's ORQ_DADOS.
    // - Not listed, and the root is a folder: no root, nothing written.
    // - Not listed, and the root is no folder at all: the write is still tried, and its failure
    //   ("Cannot create file ...") is thrown, since it tells the user why.
    // - Listed, but the file cannot be written: the bases are there and only the cache is
    //   missing, so the failure's message is returned instead of thrown.
    std::optional<QString> store(const sys::TextList& lines, bool listed) const;

private:
    QString m_root;
    QString m_path;
};

} // namespace orq
