/*
 * Runs the password sheet, from the editor window's request to the answer it gets back.
 * beginEnterPasswordSheet loads the expected password and the window to tell, okayButtonHit
 * compares, and the sheet's end callback reports g_enteredGoodPassword. The controller is used
 * again for later sheets, so each start resets the state and each end clears the passwords.
 */
#include "EnterPasswordSheetController.h"

#include "editor/EditorWindowController.h"
#include "platform/ModalPresenter.h"
#include "platform/Strings.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

void EnterPasswordSheetController::registerAsPasswordPrompt()
{
    EditorWindowController::setPasswordPrompt([](EditorWindowController *window, const QString &password) {
        if (!window)
            return;
        controller<EnterPasswordSheetController>()->beginEnterPasswordSheet(password, window->window(), window);
    });
}

void EnterPasswordSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Datafile Password")));
    setPrompt(localizedString(QStringLiteral("This datafile has a password. Enter it to be able to save changes.")));
    auto *layout = new QFormLayout(contentView);
    g_passwordField = new QLineEdit(contentView);
    g_passwordField->setObjectName(QStringLiteral("passwordField"));
    g_passwordField->setEchoMode(QLineEdit::Password);
    layout->addRow(localizedString(QStringLiteral("Password:")), g_passwordField);
    // The base class's cancel button is renamed and serves as Open Read-Only, so there is no
    // separate Cancel.
    g_openReadOnlyButton = cancelButton();
    g_openReadOnlyButton->setObjectName(QStringLiteral("openReadOnlyButton"));
    setCancelTitle(localizedString(QStringLiteral("Open Read-Only")));
}

void EnterPasswordSheetController::beginEnterPasswordSheet(const QString &password, QWidget *window,
                                                           EditorWindowController *delegate)
{
    // Called only for its effect: the contents must exist before the password field is used below.
    this->window();
    g_goodPassword = password;
    g_modalDelegate = delegate;
    // A yes from an earlier sheet must not carry over to this datafile.
    g_enteredGoodPassword = false;
    g_passwordField->clear();
    g_passwordField->setFocus(Qt::OtherFocusReason);
    maintainButtons();
    QPointer<EnterPasswordSheetController> self(this);
    beginSheetForWindow(
        window,
        [self](QKSheetController *) {
            // The flag is read when the sheet ends, not when it begins, so it has to be set before
            // the sheet is ended.
            if (self && self->g_modalDelegate)
                self->g_modalDelegate->enterPasswordSheetDidEnd(self->g_enteredGoodPassword, NSModalResponseOK);
        },
        delegate);
}

bool EnterPasswordSheetController::maintainButtons()
{
    // The base class is asked first, so its own upkeep runs even while the field is missing or
    // empty.
    const bool ok = QKSheetController::maintainButtons() && g_passwordField && !g_passwordField->text().isEmpty();
    if (okayButton())
        okayButton()->setEnabled(ok);
    return ok;
}

QString EnterPasswordSheetController::password() const
{
    return g_passwordField ? g_passwordField->text() : QString();
}

void EnterPasswordSheetController::setGoodPasswordEntered(bool entered)
{
    g_enteredGoodPassword = entered;
    // Only switching on is passed to the window; setting false takes back no permission already
    // given.
    if (entered && g_modalDelegate)
        g_modalDelegate->remoteSetCanSaveChanges(true);
}

void EnterPasswordSheetController::okayButtonHit()
{
    if (!isInUse())
        return;
    // As stored: no trimming, case counts.
    if (!g_goodPassword.isEmpty() && password() == g_goodPassword) {
        // The order matters: the window may save before it hears the did-end, and the passwords
        // are wiped only once the comparison is done. An empty expected password never gets here,
        // whatever was typed.
        setGoodPasswordEntered(true);
        QKSheetController::okay();
        forgetPasswords();
        return;
    }
    // The sheet stays open, with the text selected so that typing replaces it.
    Workspace::beep();
    g_passwordField->selectAll();
    g_passwordField->setFocus(Qt::OtherFocusReason);
    g_enteredGoodPassword = false;
}

void EnterPasswordSheetController::openReadOnlyButtonHit()
{
    g_enteredGoodPassword = false;
    QKSheetController::cancel();
    forgetPasswords();
}

void EnterPasswordSheetController::okay()
{
    // Return thus goes through the comparison too. okayButtonHit names the base class when it
    // calls okay, since a plain call would come back here without end.
    okayButtonHit();
}

void EnterPasswordSheetController::cancel()
{
    openReadOnlyButtonHit();
}

void EnterPasswordSheetController::forgetPasswords()
{
    // Leaves g_enteredGoodPassword alone, as the end callback may still need it.
    g_goodPassword.clear();
    if (g_passwordField)
        g_passwordField->clear();
}
