/*
 * Puts errors before the user in an error box, silently skipping an Abort; showError forwards the
 * message to showErrorText.
 */
#include "toolkit/ErrorDisplay.h"

#include "toolkit/MessageBox.h"

namespace orq {

void showError(const Error& error) {
    if (dynamic_cast<const Abort*>(&error))
        return;
    showErrorText(error.message());
}

void showErrorText(const QString& message) {
    ui::messageBox(
        {displayText(message), applicationTitle(), ui::MessageIcon::Error, ui::MessageButtons::Ok});
}

} // namespace orq
