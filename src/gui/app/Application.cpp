#include "app/Application.h"

#include "system/ErrorDisplay.h"

#include <QApplication>
#include <QIcon>

namespace orq {

void setUpApplication() {
    QApplication::setApplicationName(applicationTitle());
    // No display name: Qt would append it to every window title that does not already end in it
    // ("Nova Base — ORQDados"), and each window's title is exactly the one it was given.
    QApplication::setApplicationVersion(QStringLiteral(ORQ_VERSION));
    // The names scripts/install.sh registers: the desktop entry the window belongs to, and its
    // icon in the user's icon theme folders (none when the program was not installed).
    QGuiApplication::setDesktopFileName(QStringLiteral("orqdados"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orqdados")));
}

} // namespace orq
