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
    // else the first known root, else the default root).
    CatalogueReadAhead(const QStringList& arguments, const QString& programFolder);
    // Does not wait: a read stuck on a share that stopped answering must not keep the program
    // from ending when the window never asked for it.
    ~CatalogueReadAhead() = default;

    // Waits for the reading to end.
    void wait() const;

    CatalogueReadAhead(const CatalogueReadAhead&) = delete;
    CatalogueReadAhead& operator=(const CatalogueReadAhead&) = delete;

    struct Read {
        sys::TextList lines;
        std::shared_ptr<const CatalogueRows> rows; // decoded, or declined (see CatalogueRows)
    };

    // What was read for this root, once: when it is the root read and its file is still the one
    // that was read. Nothing otherwise (a read that failed included): the caller reads the file
    // itself, and meets any error there.
    std::optional<Read> take(const QString& root);

private:
    struct Done {
        QString root;
        Read read;
        std::optional<sys::FileEntry> file; // the file's entry before it was read
    };

    std::future<std::optional<Done>> m_done;
};

} // namespace orq
