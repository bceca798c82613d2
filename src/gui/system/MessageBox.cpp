/*
 * Shows modal message boxes and one-line text prompts with Qt widgets, unless a test hook is
 * installed, in which case the hook answers every request and nothing appears. Both hooks live in
 * function-local statics that setMessageHook and setInputHook replace. Without an owner, the
 * active window at the time of the call parents the dialog, and that window may be null.
 */
#include "system/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace orq::sys {

namespace {

// Empty until a hook is set, and an empty std::function tests false, which sends requests to the
// real dialogs.
MessageHook& hook() {
    static MessageHook instance;
    return instance;
}

InputHook& inputHook() {
    static InputHook instance;
    return instance;
}

// MessageIcon::None, and any value not listed, maps to NoIcon.
QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void setMessageHook(MessageHook newHook) {
    hook() = std::move(newHook);
}

// In a Yes/No box, defaultAnswer No makes No the default button and any other value, Ok included,
// makes Yes the default. Any outcome but Yes, such as Escape, returns No. An Ok box always returns
// Ok.
MessageResult messageBox(const MessageRequest& request, QWidget* owner) {
    if (hook())
        return hook()(request);
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(iconOf(request.icon), request.title, request.text, QMessageBox::NoButton,
                    owner);
    // Messages carry paths, folder names and server texts, never markup.
    box.setTextFormat(Qt::PlainText);
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(request.defaultAnswer == MessageResult::No ? QMessageBox::No
                                                                        : QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageResult::Ok;
}

void setInputHook(InputHook newHook) {
    inputHook() = std::move(newHook);
}

// The prompt, edit and buttons are children of the stack dialog and go with it, so the text is
// read before returning. Cancel, Escape or closing gives nullopt; OK gives the text, possibly
// empty.
std::optional<QString> inputText(const InputRequest& request, QWidget* owner) {
    if (inputHook())
        return inputHook()(request);
    if (!owner)
        owner = QApplication::activeWindow();
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("InputDialog"));
    dialog.setWindowTitle(request.title);
    auto* prompt = new QLabel(request.prompt, &dialog);
    prompt->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("InputText"));
    edit->setMaxLength(request.maxLength);
    prompt->setBuddy(edit);
    edit->setAccessibleName(request.prompt);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // The dialog is at least 40 average characters of its font wide.
    dialog.setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 40);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

} // namespace orq::sys
