#pragma once

// The real Wine of the machine, for the tests where the product's side matters: a prefix made by
// wineboot, and the Windows stand-in product (tools/orq7win) run in it.

#include "TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

namespace orqtest {

// Why the wine tests cannot run here: wine is not installed. Empty when it is.
QString wineMissing();

// The wineboot-made prefix of this build folder (ORQ_TEST_BIN/../wine-prefix), set as WINEPREFIX
// for the scope with Wine's debug output off. The first test that needs it makes it (about 10 s,
// under a lock, so tests started side by side make it once); later ones and later runs reuse it.
// The scope starts its own wine server, which stays up for the scope and ends every Wine process
// of the prefix when the scope ends, so no Windows program outlives the test and no Wine process
// holds on to the test's output. error() says why it is unusable; empty when it is ready.
class WinePrefix {
public:
    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const QString& error() const { return m_error; }
    QString path() const { return m_path; }
    // The real folder drive c: stands for.
    QString driveC() const { return m_path + QStringLiteral("/drive_c"); }

    // Ends every Wine process of the prefix and waits for them.
    void endAll() const;

private:
    QString m_path;
    QString m_error;
    std::optional<ScopedEnvironment> m_prefix;
    std::optional<ScopedEnvironment> m_debug;
};

// The Windows stand-in product as built (ORQ_TEST_BIN/win/ORQ7.exe); fails the build's tests
// with a reason when it was not built (no mingw-w64).
QString windowsStandIn();

// One private-profile call for the Windows stand-in's --profile mode; file is a native path.
struct ProfileCall {
    QString file;
    QString section;
    QString key;
    std::optional<QString> write; // a value to write; none for a read
};

// Runs the calls in order through GetPrivateProfileStringW / WritePrivateProfileStringW in one
// wine run of the Windows stand-in. For a read: what the call gave, or nothing when it gave back
// the default; for a write: whether it succeeded ("" or nothing). Fails (nothing at all, with
// the reason in *error) when the run itself failed.
std::optional<QList<std::optional<QString>>> windowsProfileCalls(const QList<ProfileCall>& calls,
                                                                 QString* error);

// The processes wine runs whose Windows program is named so (the name part of the first
// argument, letter case ignored), e.g. "ORQ7.exe".
QList<pid_t> wineProcessesOf(const QString& programName);

} // namespace orqtest
