/*
 * Reads and decodes the catalogue of the root the window will open on, on a detached thread, while
 * the window starts. The constructor settles that root from the arguments and the known roots,
 * then runs read in a packaged task and keeps its future. take hands the result over once, and
 * only for that same root while its file is still the version that was read. In every other case
 * the caller reads the file itself.
 */
#include "session/CatalogueReadAhead.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/Roots.h"
#include "session/CatalogueView.h"

#include <system_error>
#include <thread>

namespace orq {

CatalogueReadAhead::CatalogueReadAhead(const QStringList& arguments, const QString& programFolder) {
    try {
        sys::TextList hosts;
        loadKnownRoots(programFolder, hosts);
        m_root = startupRoot(arguments, hosts.lines);
    } catch (...) {
        // m_done stays invalid here, so wait returns at once and take answers nothing.
        return;
    }
    std::packaged_task<std::optional<Done>()> task([root = m_root]() -> std::optional<Done> {
        try {
            Done done;
            done.read = read(root, &done.version);
            return done;
        } catch (...) {
            // No file, or one that cannot be read: the window's own read reports what is wrong.
            return std::nullopt;
        }
    });
    std::future<std::optional<Done>> done = task.get_future();
    try {
        std::thread(std::move(task)).detach();
        // The future is kept only once the thread runs, so a failed start leaves m_done invalid,
        // and wait and take never block on it.
        m_done = std::move(done);
    } catch (const std::system_error&) {
        // No thread to spare: the window reads the file itself.
    }
}

CatalogueReadAhead::Read CatalogueReadAhead::read(const QString& root, sys::FileVersion* version) {
    Read read;
    CatalogueFile(root).load(read.lines, version);
    auto rows = std::make_shared<CatalogueRows>();
    rows->decode(read.lines.lines);
    read.rows = std::move(rows);
    return read;
}

void CatalogueReadAhead::wait() const {
    if (m_done.valid())
        m_done.wait();
}

std::optional<CatalogueReadAhead::Read> CatalogueReadAhead::take(const QString& root) {
    if (!m_done.valid() || root != m_root)
        return std::nullopt;
    // get leaves the future invalid, so a second take answers nothing without waiting.
    std::optional<Done> done = m_done.get();
    // A file rewritten after the read changes its size, times or inode, so the stale rows are
    // dropped and the caller reads the new file.
    if (!done || sys::fileVersion(CatalogueFile(root).path()) != done->version)
        return std::nullopt;
    return std::move(done->read);
}

} // namespace orq
