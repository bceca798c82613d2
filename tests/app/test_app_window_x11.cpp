// The main window and its dialogs as the X server and a screen reader meet them: the titles the
// window list shows, where the window opens, how message texts are drawn, and what the window is
// to assistive technology. Runs on a real X server (Xvfb through xvfb-run) with Qt's xcb platform.
#include "FormFixture.h"

#include "app/Application.h"
#include "system/WindowLookup.h"

#include <QAccessible>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QScreen>

#include <X11/Xlib.h>

#include <functional>

using namespace orqtest;

namespace {

const QString kSuffixed = QStringLiteral(" — ORQDados");

// Waits for the X server to show a top-level window of exactly this title.
bool waitForXWindow(const QString& title) {
    return QTest::qWaitFor([&] { return orq::sys::topLevelWindowExists(title); }, 5000);
}

// Runs `inspect` on the next modal dialog once the X server shows it, then closes the dialog.
// Started before the code that opens the dialog, since that code waits inside the dialog.
class WhenModal : public QObject {
public:
    explicit WhenModal(std::function<void(QWidget*)> inspect) : m_inspect(std::move(inspect)) {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible())
                return;
            m_poll.stop();
            m_inspect(dialog);
            seen = true;
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                box->done(QMessageBox::No);
            else if (auto* other = qobject_cast<QDialog*>(dialog))
                other->reject();
        });
        m_poll.start(20);
    }
    bool seen = false;

private:
    QTimer m_poll;
    std::function<void(QWidget*)> m_inspect;
};

// The window's position on the root window, as the X server has it.
QRect xGeometry(const QWidget& widget) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, ::Window(widget.winId()), &attributes);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, ::Window(widget.winId()), DefaultRootWindow(display), 0, 0, &x,
                          &y, &child);
    const QRect geometry(x, y, attributes.width, attributes.height);
    XCloseDisplay(display);
    return geometry;
}

// Whether the X window has an icon for the window list (_NET_WM_ICON).
bool hasIconProperty(const QWidget& widget) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, ::Window(widget.winId()), icon, 0, 1, False, AnyPropertyType,
                           &type, &format, &items, &after, &data) == Success &&
        items > 0;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

QSize xScreenSize() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    const QSize size(DisplayWidth(display, DefaultScreen(display)),
                     DisplayHeight(display, DefaultScreen(display)));
    XCloseDisplay(display);
    return size;
}

} // namespace

class WindowX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real X server: run with QT_QPA_PLATFORM=xcb under xvfb-run");
        pinTestEnvironment();
        // An icon theme holding the program's icon, as scripts/install.sh leaves one; looked up
        // only once a window has painted, so it is in place before any test shows one.
        static TempFolder icons;
        QDir(icons.path()).mkpath(QStringLiteral("hicolor/64x64/apps"));
        writeBytes(icons.file(QStringLiteral("hicolor/index.theme")),
                   "[Icon Theme]\nName=Hicolor\nDirectories=64x64/apps\n\n"
                   "[64x64/apps]\nSize=64\nType=Fixed\n");
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::darkBlue);
        QVERIFY(icon.save(icons.file(QStringLiteral("hicolor/64x64/apps/orqdados.png"))));
        QIcon::setThemeSearchPaths({icons.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        orq::setUpApplication();
    }

    // The window list and the task bar show the icon of the desktop entry: the X window carries
    // it once the window has painted its first frame.
    void windowCarriesTheIcon() {
        Bench bench({{QStringLiteral("BASE1")}});
        orqtest::Window window({bench.root()}, bench.programFolder());
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        QTRY_VERIFY_WITH_TIMEOUT(hasIconProperty(window.form), 5000);
    }

    void mainWindowIsTitledAndCentred() {
        Bench bench({{QStringLiteral("BASE1")}});
        orqtest::Window window({bench.root()}, bench.programFolder());
        // No window manager gives it the focus; being on screen is enough here.
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));

        QVERIFY(waitForXWindow(QStringLiteral("ORQDados")));
        const QRect placed = xGeometry(window.form);
        const QSize screen = xScreenSize();
        QVERIFY2(placed.width() > 0 && screen.width() > 0, "no X geometry");
        QVERIFY2(qAbs(placed.center().x() - screen.width() / 2) <= 1 &&
                     qAbs(placed.center().y() - screen.height() / 2) <= 1,
                 qPrintable(QStringLiteral("window at %1,%2 %3x%4 on a %5x%6 screen")
                                .arg(placed.x())
                                .arg(placed.y())
                                .arg(placed.width())
                                .arg(placed.height())
                                .arg(screen.width())
                                .arg(screen.height())));
    }

    // The dialogs' titles are the ones they were given, on the X window as in Qt.
    void dialogTitlesAreExact_data() {
        QTest::addColumn<bool>("serverRoot");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("Nova Base") << false << "mnNovaBase"
                                   << "Nova Base";
        QTest::newRow("Copiar Base") << true << "mnCopiar"
                                     << "Copiar Base";
        QTest::newRow("Enviar") << false << "mnEnviar"
                                << "ORQDados";
    }
    void dialogTitlesAreExact() {
        QFETCH(bool, serverRoot);
        QFETCH(QString, action);
        QFETCH(QString, title);
        Bench bench({{QStringLiteral("BASE1")}});
        const QString root = serverRoot ? doubledBackslashRoot(bench.root()) : bench.root();
        orqtest::Window window({root}, bench.programFolder());
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        auto* item = window.form.findChild<QAction*>(action);
        QVERIFY(item && item->isEnabled());

        bool shown = false;
        bool suffixedShown = true;
        QString qtTitle;
        WhenModal inspect([&](QWidget* dialog) {
            qtTitle = dialog->windowTitle();
            shown = waitForXWindow(title);
            suffixedShown = orq::sys::topLevelWindowExists(title + kSuffixed);
        });
        item->trigger();

        QVERIFY(inspect.seen);
        QCOMPARE(qtTitle, title);
        QVERIFY2(shown, qPrintable(QStringLiteral("no X window titled \"%1\"").arg(title)));
        QVERIFY(!suffixedShown);
    }

    // A root named like markup reaches the error box as it was typed, drawn as plain text.
    void messageTextIsPlain() {
        TempFolder folder;
        const QString root = folder.path() + QStringLiteral("/nonexist<b>x</b>");
        Bench bench;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        QString title;
        bool xTitled = false;
        WhenModal inspect([&](QWidget* dialog) {
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label) {
                text = label->text();
                format = label->textFormat();
            }
            title = dialog->windowTitle();
            xTitled = waitForXWindow(QStringLiteral("ORQDados"));
        });
        orqtest::Window window({root}, bench.programFolder());

        QVERIFY(inspect.seen);
        QVERIFY2(text.contains(QStringLiteral("nonexist<b>x</b>")), qPrintable(text));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(title, QStringLiteral("ORQDados"));
        QVERIFY(xTitled);
    }

    // Screen readers announce the main window as a window titled "ORQDados", and its two panels
    // as groupings inside it, not as further windows.
    void windowIsAWindowToAssistiveTechnology() {
        Bench bench({{QStringLiteral("BASE1")}});
        orqtest::Window window({bench.root()}, bench.programFolder());
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));

        QAccessibleInterface* form = QAccessible::queryAccessibleInterface(&window.form);
        QVERIFY(form);
        QCOMPARE(form->role(), QAccessible::Window);
        QCOMPARE(form->text(QAccessible::Name), QStringLiteral("ORQDados"));
        const QList<std::pair<const char*, QString>> panels{
            {"Panel1", QStringLiteral("Raiz e filtro")}, {"Panel2", QStringLiteral("Comandos")}};
        for (const auto& [name, accessibleName] : panels) {
            auto* panel = window.form.findChild<QFrame*>(QLatin1String(name));
            QVERIFY(panel);
            QAccessibleInterface* part = QAccessible::queryAccessibleInterface(panel);
            QVERIFY(part);
            QCOMPARE(part->role(), QAccessible::Grouping);
            QCOMPARE(part->text(QAccessible::Name), accessibleName);
            QCOMPARE(part->parent()->object(), &window.form);
        }
    }
};

QTEST_MAIN(WindowX11Test)
#include "test_app_window_x11.moc"
