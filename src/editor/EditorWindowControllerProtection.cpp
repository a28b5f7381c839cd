// Whether the window may save and accept edits: the password gate, the
// read-only state settled when the window opens, the lock file of a shared
// datafile, the alerts that say why changes cannot be saved, and the one rule
// by which the commands that change the datafile are refused.

#include "EditorWindowController.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorStatusBar.h"
#include "EditorValidation.h"
#include "LockFile.h"
#include "Log.h"
#include "Strings.h"
#include "Timer.h"

#include <QCoreApplication>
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

QString EditorWindowController::userPassword() const
{
    auto s = settings();
    return s ? s->password() : QString();
}

void EditorWindowController::setCanSaveChanges()
{
    if (m_session->passwordChecked())
        return;
    m_session->setPasswordChecked(true);
    m_session->setSaveGateOpen(false);
    if (!m_session->isClone()) {
        const QString password = userPassword();
        if (password.isEmpty())
            m_session->setSaveGateOpen(true);
        else if (const PasswordPrompt &prompt = passwordPrompt())
            prompt(this, password);
        // Without a prompt the password cannot be given: the window stays unable to save.
    }
    showLockState(m_session->shownRecord());
}

void EditorWindowController::remoteSetCanSaveChanges(bool canSave)
{
    m_session->setSaveGateOpen(canSave && !m_session->isClone());
    showLockState(m_session->shownRecord());
}

void EditorWindowController::enterPasswordSheetDidEnd(bool goodPasswordEntered, int returnCode)
{
    const quint32 code = quint32(returnCode);
    if (code == 0 || code == 1) {
        // The password decides whether this window may save, never whether the file
        // may be written: a read-only state from the settings or the lock stays.
        m_session->setSaveGateOpen(goodPasswordEntered && !m_session->isClone());
        setGlobalLockFileName();
    } else {
        m_session->setSaveGateOpen(false);
        if (DatafileDocument *doc = document())
            doc->setOpenedReadOnly(true);
    }
    showLockState(m_session->shownRecord());
}

// ---- may the window take edits

bool EditorWindowController::isReadOnlyState() const
{
    DatafileDocument *doc = document();
    auto s = settings();
    return (doc && doc->openedReadOnly()) || (s && s->readOnly());
}

bool EditorWindowController::editsCanBeSaved() const
{
    if (m_session->isClone() || isReadOnlyState())
        return false;
    if (m_session->saveGateOpen())
        return true;
    // Until the gate has run no window may save; one without a password will.
    return !m_session->passwordChecked() && userPassword().isEmpty();
}

QString EditorWindowController::savingRefusedReason() const
{
    if (m_session->isClone() || editsCanBeSaved())
        return QString();
    if (m_lockedByAnother)
        return localizedString(QStringLiteral("This datafile is locked: changes to it cannot be saved."));
    if (isReadOnlyState())
        return localizedString(QStringLiteral("This datafile is read-only: changes to it cannot be saved."));
    return localizedString(QStringLiteral("This datafile has a password: changes to it cannot be saved."));
}

void EditorWindowController::showLockState(const RecordDataPtr &shown)
{
    if (!m_statusBar)
        return;
    const QString reason = savingRefusedReason();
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
    if (changesDatafile(action) && !editsCanBeSaved())
        return true;
    return editsShownRecord(action) && !shownRecordTakesEdits();
}

bool EditorWindowController::recordTakesEdits(const RecordData *record) const
{
    if (m_session->isClone() || m_session->nowSyncing() || !editsCanBeSaved())
        return false;
    return !(record && record->recordLocked());
}

// ---- read-only state and the lock file

void EditorWindowController::setGlobalLockFileName()
{
    DatafileDocument *doc = document();
    const QString path = doc ? doc->fileURL() : QString();
    // A datafile without a file has no lock beside it.
    if (path.isEmpty()) {
        g_lockName.clear();
        return;
    }
    const QFileInfo file(path);
    g_lockName = file.absolutePath() + QLatin1Char('/') + file.fileName() + QStringLiteral(".lock");
}

void EditorWindowController::settleReadOnlyStateAndLockFile()
{
    DatafileDocument *doc = document();
    if (!doc)
        return;
    auto s = settings();
    setGlobalLockFileName();
    g_lockedOnOpening = false;
    m_lockedByAnother = false;
    // A clone window shares its document's state and never touches the lock.
    if (m_session->isClone())
        return;
    if (s->readOnly()) {
        doc->setOpenedReadOnly(true);
        if (s->readOnlyWarning())
            Timer::performAfterDelay(0.1, this, [this] { datafileReadOnly(); });
        return;
    }
    const bool shared = !g_lockName.isEmpty() &&
                        (s->networkShared() || LockFile::isOnNetworkFileSystem(doc->fileURL()));
    if (!shared) {
        doc->setOpenedReadOnly(false);
        return;
    }
    if (!m_lockFile)
        m_lockFile = std::make_unique<LockFile>();
    QString error;
    switch (m_lockFile->create(g_lockName, QCoreApplication::applicationFilePath().toUtf8(), &error)) {
    case LockFile::Result::Created:
        g_lockedOnOpening = true;
        doc->setOpenedReadOnly(false);
        break;
    case LockFile::Result::AlreadyThere:
        m_lockedByAnother = true;
        doc->setOpenedReadOnly(true);
        Timer::performAfterDelay(0.1, this, [this] { datafileLocked(); });
        break;
    case LockFile::Result::Failed:
        // Nobody else holds it: the datafile opens as usual, without a lock of this window's.
        Log::warning(QStringLiteral("Unable to create the lock file %1: %2").arg(g_lockName, error));
        doc->setOpenedReadOnly(false);
        break;
    }
}

void EditorWindowController::releaseLockFile()
{
    if (!g_lockedOnOpening)
        return;
    g_lockedOnOpening = false;
    if (m_lockFile)
        m_lockFile->release();
    if (DatafileDocument *doc = document())
        doc->setOpenedReadOnly(false);
}

void EditorWindowController::datafileLocked()
{
    alertOnShownWindow(
        windowIfLoaded(), localizedString(QStringLiteral("This datafile is locked.")),
        Strings::localizedFormat(
            QStringLiteral("It is already in use, so you will not be able to save any changes.\n\nIf you believe "
                           "that it is not actually in use, you can close this datafile, drag \"%@\" to the trash, "
                           "and reopen this datafile"),
            QStringLiteral("Localizable"), QFileInfo(g_lockName).fileName()));
}

void EditorWindowController::datafileReadOnly()
{
    alertOnShownWindow(windowIfLoaded(), localizedString(QStringLiteral("This datafile is set to always open read-only.")),
                       localizedString(QStringLiteral("You will not be able to save any changes.")));
}
