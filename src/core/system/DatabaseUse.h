#pragma once

#include <QString>

// Whether a database server holds a database file open, asked of the file itself: no connection,
// no login, no server named.
namespace orq::sys {

enum class DatabaseUse {
    InUse,      // a server has the file open now (or keeps it open for its linger time)
    Free,       // no server has it open
    CannotTell, // the file could not be asked: missing, unreadable, or on a network share whose
                // server's locks are not visible from here
};

// Answers at once, never waits, and leaves nothing held. The path is a Windows-form text (see
// Paths.h).
DatabaseUse databaseUse(const QString& path);

} // namespace orq::sys
