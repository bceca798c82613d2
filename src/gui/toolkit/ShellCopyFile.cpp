/*
 * Copies one file on a worker thread behind a progress dialog and shows failures in an error box.
 * The copy callback stores the bytes copied and the total in atomics, which the dialog's label and
 * permille callbacks read on each tick. The callback returns false once Cancel has set the cancel
 * flag. Returns true only when the copy succeeds.
 */
#include "toolkit/ShellCopyFile.h"

#include "system/Error.h"
#include "system/FileSystem.h"
#include "system/PathParts.h"
#include "toolkit/ErrorDisplay.h"
#include "toolkit/WorkerWait.h"

#include <QElapsedTimer>
#include <QLocale>

#include <atomic>
#include <cerrno>

namespace orq::ui {

namespace {

// The rate is the average since the start: 50 MB in 2000 ms shows 25 MB per second. At 0 ms it is
// left out, since it would divide by zero.
QString progressText(const QString& name, qint64 done, qint64 total, qint64 elapsedMs) {
    const QLocale locale;
    QString text = QStringLiteral("Copiando \"%1\"\n%2 de %3")
                       .arg(name, locale.formattedDataSize(done), locale.formattedDataSize(total));
    if (elapsedMs > 0)
        text += QStringLiteral(" (%1/s)").arg(locale.formattedDataSize(done * 1000 / elapsedMs));
    return text;
}

} // namespace

bool ShellCopyFile(QWidget* owner, const QString& source, const QString& target,
                   bool failIfExists) {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancel{false};
    sys::Status status;
    QElapsedTimer clock;
    clock.start();
    // The source's name: the target may be a hidden file the copy lands in first.
    const QString name = sys::namePart(source, sys::Separators::AnyForm);
    waitForWorker(owner,
                  {QStringLiteral("ShellCopyProgress"), QStringLiteral("Copiar Base"),
                   [&] { return progressText(name, done, total, clock.elapsed()); },
                   [&] {
                       // total is read once, so the zero check and the division see the same
                       // value. It is 0 before the first callback, which gives 0; 3 of 12 bytes
                       // gives 250.
                       const qint64 all = total;
                       return all > 0 ? int(done * 1000 / all) : 0;
                   },
                   [&] { cancel = true; }},
                  [&] {
                      status = sys::copyFile(source, target, failIfExists,
                                             [&](qint64 copied, qint64 size) {
                                                 done = copied;
                                                 total = size;
                                                 return !cancel.load();
                                             });
                  });

    if (status.ok())
        return true;
    // A status of ECANCELED returns false with no box; any other error is shown with the source,
    // the target and the system text.
    if (status.error() != ECANCELED)
        showErrorText(QStringLiteral("Não foi possível copiar \"%1\" para \"%2\". %3")
                          .arg(source, target, systemErrorText(status.error())));
    return false;
}

} // namespace orq::ui
