// What the window shows of whether it may save and accept edits (the session
// decides): the password prompt, the lock button and the status line, the
// alerts that say why changes cannot be saved, and the one rule by which the
// commands that change the datafile are refused.

#include "EditorWindowController.h"

#include "Alert.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "EditorStatusBar.h"
#include "EditorValidation.h"
#include "Strings.h"
#include "Timer.h"

#include <QFileInfo>

namespace {

EditorWindowController::PasswordPrompt &passwordPrompt()
{
    static EditorWindowController::PasswordPrompt prompt;
    return prompt;
}

// A sheet with the OK button, on a window that is still shown.
void alertOnShownWindow(QWidget *window, const QString &message, const QString &informative)
{
    if (!window || !window->isVisible())
        return;
    Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(window, [](int) {});
}

}  // namespace

// ---- the password gate

void EditorWindowController::setPasswordPrompt(PasswordPrompt prompt)
{
    passwordPrompt() = std::move(prompt);
}

void EditorWindowController::setCanSaveChanges()
{
    if (m_session->passwordChecked())
        return;
    const QString password = m_session->checkPassword();
    // Without a prompt the password cannot be given: the window stays unable to save.
    if (!password.isEmpty())
        if (const PasswordPrompt &prompt = passwordPrompt())
            prompt(this, password);
    showLockState(m_session->shownRecord());
}

void EditorWindowController::remoteSetCanSaveChanges(bool canSave)
{
    m_session->passwordAnswered(canSave);
    showLockState(m_session->shownRecord());
}

void EditorWindowController::enterPasswordSheetDidEnd(bool goodPasswordEntered, int returnCode)
{
    m_session->passwordSheetEnded(goodPasswordEntered, returnCode);
    showLockState(m_session->shownRecord());
}

// ---- may the window take edits

void EditorWindowController::showLockState(const RecordDataPtr &shown)
{
    if (!m_statusBar)
        return;
    const QString reason = m_session->savingRefusedReason();
    const bool locked = !reason.isEmpty() || (shown && shown->recordLocked());
    m_statusBar->setLockImage(locked ? QStringLiteral("TB_C_recordlocked") : QStringLiteral("TB_C_recordunlocked"));
    m_statusBar->setEditingRefusedReason(reason);
}

bool EditorWindowController::changesDatafile(const QString &action)
{
    // One list for the validation chain and this rule.
    return EditorValidation::writesRecords(action);
}

bool EditorWindowController::editsShownRecord(const QString &action)
{
    return EditorValidation::editsShownRecord(action);
}

bool EditorWindowController::refusesChange(const QString &action) const
{
    if (changesDatafile(action) && !m_session->editsCanBeSaved())
        return true;
    return editsShownRecord(action) && !m_session->shownRecordTakesEdits();
}

// ---- read-only state and the lock file

void EditorWindowController::settleReadOnlyStateAndLockFile()
{
    switch (m_session->settleReadOnlyStateAndLockFile()) {
    case DatafileSession::OpeningState::ReadOnlyWarning:
        Timer::performAfterDelay(0.1, this, [this] { datafileReadOnly(); });
        break;
    case DatafileSession::OpeningState::LockedByAnother:
        Timer::performAfterDelay(0.1, this, [this] { datafileLocked(); });
        break;
    case DatafileSession::OpeningState::Writable:
        break;
    }
}

void EditorWindowController::datafileLocked()
{
    alertOnShownWindow(
        windowIfLoaded(), localizedString(QStringLiteral("This datafile is locked.")),
        Strings::localizedFormat(
            QStringLiteral("It is already in use, so you will not be able to save any changes.\n\nIf you believe "
                           "that it is not actually in use, you can close this datafile, drag \"%@\" to the trash, "
                           "and reopen this datafile"),
            QStringLiteral("Localizable"), QFileInfo(m_session->globalLockFileName()).fileName()));
}

void EditorWindowController::datafileReadOnly()
{
    alertOnShownWindow(windowIfLoaded(), localizedString(QStringLiteral("This datafile is set to always open read-only.")),
                       localizedString(QStringLiteral("You will not be able to save any changes.")));
}
