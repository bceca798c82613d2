// How keys reach the window: the button navigation, the window's own keys (typing anywhere
// filters, arrows move the list, Ctrl runs the menu's commands) and what a test run holds back.
#include "app/uFormPrincipal.h"

#include "listwidget/ORQListViewWidget.h"
#include "toolkit/ErrorDisplay.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace orq {

// While a test run waits, the window paints and answers only Escape and Cancelar; everything
// else that could change the list or start a command is held back.
bool TForm1::filterWhileTesting(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            chooser->stopTestRun();
        return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    // A mnemonic (Alt+letter) clicks its button without a key or mouse event on it.
    case QEvent::Shortcut:
        return widget != btnCancelar;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return widget != btnCancelar;
    default:
        return false;
    }
}

// Keys are routed here, and only here. The window must see every key before the focused control
// does (typing anywhere filters, Up and Down move the list from the edit boxes), and its button
// navigation must come before that: Enter clicks the focused or the default button, Escape clicks
// Cancelar, arrows move between buttons. Qt's dialog class would act on Enter and Escape only
// after the focused control had passed the key on, and would close on Escape even while Cancelar
// is disabled, so the window is a plain widget and does the navigation itself.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (chooser->testRunning() && filterWhileTesting(watched, event))
        return true;
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Only the first delivery, to the focused control: a key the control ignores travels on
        // to its parents and must not be handled twice. The window's own focus widget, not the
        // application's: without a window manager the window is never active, yet has the keys.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget != focusWidget() || widget->window() != this)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        guarded([&] { consumed = dialogKey(key) || FormKeyDown(key); });
        return consumed;
    }
    case QEvent::FocusOut:
        if (watched == ComboBox1) {
            // Opening the drop-down list or switching to another window is not leaving the box.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                guarded([&] { ComboBox1Exit(); });
        }
        return false;
    case QEvent::FocusIn:
        if (watched == ORQListView1)
            ShowEnterButton();
        return false;
    default:
        return false;
    }
}

// The button navigation; true when it took the key.
bool TForm1::dialogKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    auto* focusedButton = qobject_cast<QAbstractButton*>(focusWidget());
    auto clickIfUsable = [](QAbstractButton* button) {
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers != Qt::NoModifier)
            return false;
        if (focusedButton)
            return clickIfUsable(focusedButton);
        return clickIfUsable(btnEntrar->isDefault() ? btnEntrar : btnUltimaBase);
    case Qt::Key_Escape:
        return modifiers == Qt::NoModifier && clickIfUsable(btnCancelar);
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right:
        if (!focusedButton)
            return false;
        focusNextPrevChild(event->key() == Qt::Key_Down || event->key() == Qt::Key_Right);
        return true;
    default:
        return false;
    }
}

// The window's own keys; true when the focused control must not see the key.
bool TForm1::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return false;
    QWidget* focus = focusWidget();
    const bool inFilter = focus == Edit1;
    const bool inRootBox = focus && (focus == ComboBox1 || ComboBox1->isAncestorOf(focus));
    const bool inList = focus && (focus == ORQListView1 || ORQListView1->isAncestorOf(focus));

    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        (inList || inFilter || inRootBox)) {
        chooser->moveSelection(event->key() == Qt::Key_Up);
        ShowEnterButton();
        return true;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        QAction* item = nullptr;
        switch (event->key()) {
        case Qt::Key_N:
            item = mnNovaBase;
            break;
        case Qt::Key_C:
            item = mnCopiar;
            break;
        case Qt::Key_E:
            item = mnEnviar;
            break;
        case Qt::Key_S:
            item = mnTestarOrqdef;
            break;
        case Qt::Key_U:
            // The menu shows Ctrl+U beside the item; a shortcut shown must work.
            item = mnRenomearPastasParaUF;
            break;
        default:
            break;
        }
        if (item && item->isEnabled())
            item->trigger();
        return false;
    }
    // Alt with a letter is a button's mnemonic, which Qt has run before the key gets here, or a
    // mistyped one (the button hidden, no such letter): neither is a letter for the filter or
    // the root box, though a Qt edit box would insert it. Alt alone still goes on below.
    const QString text = event->text();
    if ((event->modifiers() & Qt::AltModifier) && !text.isEmpty() && text[0].isPrint())
        return true;
    // A disabled filter box takes no typing: the batch that disabled it needs the list as it is.
    if (!inFilter && !inRootBox && Edit1->isEnabled()) {
        Edit1->setFocus(Qt::OtherFocusReason);
        if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126) {
            Edit1->setText(Edit1->text() + text);
            Edit1->setCursorPosition(int(Edit1->text().size()));
            // The control the key was meant for would otherwise run a type-ahead search of its
            // own; the character has gone to the filter instead.
            return true;
        }
    }
    return false;
}

} // namespace orq
