#include "app/Application.h"

#include "toolkit/ErrorDisplay.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

namespace orq {

namespace {

// Sets the icon once the first window has painted: looking it up searches the icon theme
// folders, about 10 ms that would otherwise come before the window's first frame. A paint is
// flushed to the screen before the next turn of the event loop, where the lookup then runs.
class IconAfterFirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orqdados")));
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void setUpApplication() {
    QApplication::setApplicationName(applicationTitle());
    // No display name: Qt would append it to every window title that does not already end in it
    // ("Nova Base — ORQDados"), and each window's title is exactly the one it was given.
    QApplication::setApplicationVersion(QStringLiteral(ORQ_VERSION));
    // The names scripts/install.sh registers: the desktop entry the window belongs to, and its
    // icon in the user's icon theme folders (none when the program was not installed).
    QGuiApplication::setDesktopFileName(QStringLiteral("orqdados"));
    qApp->installEventFilter(new IconAfterFirstFrame(qApp));
}

} // namespace orq
