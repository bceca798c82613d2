#pragma once

#include "system/FileSystem.h"
#include "system/TextList.h"

#include <QStringList>

#include <future>
#include <memory>
#include <optional>

namespace orq {

class CatalogueRows;

// The catalogue the window opens on, read and decoded on a thread of its own from the moment
// the program starts. The window system and the window take a core for most of a start; a
// catalogue of 100 000 lines takes about as long again to read, and is then ready when the
// window asks for it.
class CatalogueReadAhead {
public:
    // Starts reading the catalogue of the root the window will open on (the first argument,
    // else the first known root, else the default root). Reads nothing when the known roots
    // cannot be read: the window's own read of them reports it.
    CatalogueReadAhead(const QStringList& arguments, const QString& programFolder);
    // Does not wait: a read stuck on a share that stopped answering must not keep the program
    // from ending when the window never asked for it.
    ~CatalogueReadAhead() = default;

    CatalogueReadAhead(const CatalogueReadAhead&) = delete;
    CatalogueReadAhead& operator=(const CatalogueReadAhead&) = delete;

    // Waits for the reading to end.
    void wait() const;

    struct Read {
        sys::TextList lines;
        std::shared_ptr<const CatalogueRows> rows; // decoded, or declined (see CatalogueRows)
    };

    // What the read-ahead does on its thread: the root's catalogue loaded and decoded (or
    // declined). Throws as CatalogueFile::load does.
    static Read read(const QString& root, sys::FileVersion* version);

    // What was read, once, when root is the root read (another root is answered at once, without
    // waiting for the read) and its file is still the version that was read. Nothing otherwise (a
    // read that failed included): the caller reads the file itself, and meets any error there.
    std::optional<Read> take(const QString& root);

private:
    struct Done {
        Read read;
        sys::FileVersion version; // of the file that was read
    };

    QString m_root;
    std::future<std::optional<Done>> m_done;
};

} // namespace orq
