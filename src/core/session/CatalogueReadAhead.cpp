#include "session/CatalogueReadAhead.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/Roots.h"
#include "session/CatalogueView.h"

#include <system_error>
#include <thread>

namespace orq {

namespace {

bool sameEntry(const std::optional<sys::FileEntry>& a, const std::optional<sys::FileEntry>& b) {
    return a && b && !a->isFolder && !b->isFolder && a->size == b->size &&
           a->lastWriteUtc == b->lastWriteUtc;
}

} // namespace

CatalogueReadAhead::CatalogueReadAhead(const QStringList& arguments, const QString& programFolder) {
    const auto read = [arguments, programFolder]() -> std::optional<Done> {
        try {
            sys::TextList hosts;
            loadKnownRoots(programFolder, hosts);
            Done done;
            done.root = startupRoot(arguments, hosts.lines);
            const CatalogueFile file(done.root);
            done.file = sys::lookup(file.path());
            if (!done.file || done.file->isFolder)
                return std::nullopt;
            file.load(done.read.lines);
            auto rows = std::make_shared<CatalogueRows>();
            rows->decode(done.read.lines.lines);
            done.read.rows = std::move(rows);
            return done;
        } catch (...) {
            // The window's own reads of these files report what went wrong.
            return std::nullopt;
        }
    };
    std::packaged_task<std::optional<Done>()> task(read);
    std::future<std::optional<Done>> done = task.get_future();
    try {
        std::thread(std::move(task)).detach();
        m_done = std::move(done);
    } catch (const std::system_error&) {
        // No thread to spare: the window reads the file itself.
    }
}

void CatalogueReadAhead::wait() const {
    if (m_done.valid())
        m_done.wait();
}

std::optional<CatalogueReadAhead::Read> CatalogueReadAhead::take(const QString& root) {
    if (!m_done.valid())
        return std::nullopt;
    std::optional<Done> done = m_done.get();
    if (!done || done->root != root ||
        !sameEntry(done->file, sys::lookup(CatalogueFile(root).path())))
        return std::nullopt;
    return std::move(done->read);
}

} // namespace orq
