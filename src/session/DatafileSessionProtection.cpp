// Whether the session may save and take edits: the password gate, the read-only
// state settled when the datafile opens, the lock file of a shared datafile and
// the record lock. What the user is to be told goes back to the window.

#include "DatafileSession.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "SubsetSortedData.h"

#include "platform/LockFile.h"
#include "platform/Log.h"
#include "platform/Strings.h"

#include <QCoreApplication>
#include <QFileInfo>

// ---- the password gate

QString DatafileSession::userPassword() const
{
    auto s = settings();
    return s ? s->password() : QString();
}

QString DatafileSession::checkPassword()
{
    if (m_passwordChecked)
        return QString();
    m_passwordChecked = true;
    m_saveGateOpen = false;
    if (m_isClone)
        return QString();
    const QString password = userPassword();
    if (password.isEmpty())
        m_saveGateOpen = true;
    return password;
}

void DatafileSession::passwordSheetEnded(bool goodPasswordEntered, int returnCode)
{
    const quint32 code = quint32(returnCode);
    if (code == 0 || code == 1) {
        // The password decides whether this session may save, never whether the file
        // may be written: a read-only state from the settings or the lock stays.
        m_saveGateOpen = goodPasswordEntered && !m_isClone;
        setGlobalLockFileName();
    } else {
        m_saveGateOpen = false;
        if (DatafileDocument *doc = document())
            doc->setOpenedReadOnly(true);
    }
}

// ---- may the session take edits

bool DatafileSession::isReadOnlyState() const
{
    DatafileDocument *doc = document();
    auto s = settings();
    return (doc && doc->openedReadOnly()) || (s && s->readOnly());
}

bool DatafileSession::editsCanBeSaved() const
{
    if (m_isClone || isReadOnlyState())
        return false;
    if (m_saveGateOpen)
        return true;
    // Until the gate has run nothing may be saved; a datafile without a password will be.
    return !m_passwordChecked && userPassword().isEmpty();
}

QString DatafileSession::savingRefusedReason() const
{
    if (m_isClone || editsCanBeSaved())
        return QString();
    if (m_lockedByAnother)
        return localizedString(QStringLiteral("This datafile is locked: changes to it cannot be saved."));
    if (isReadOnlyState())
        return localizedString(QStringLiteral("This datafile is read-only: changes to it cannot be saved."));
    return localizedString(QStringLiteral("This datafile has a password: changes to it cannot be saved."));
}

bool DatafileSession::recordTakesEdits(const RecordData *record) const
{
    if (m_isClone || m_nowSyncing || !editsCanBeSaved())
        return false;
    return !(record && record->recordLocked());
}

// ---- read-only state and the lock file

void DatafileSession::setGlobalLockFileName()
{
    DatafileDocument *doc = document();
    const QString path = doc ? doc->fileURL() : QString();
    // A datafile without a file has no lock beside it.
    if (path.isEmpty()) {
        m_lockName.clear();
        return;
    }
    const QFileInfo file(path);
    m_lockName = file.absolutePath() + QLatin1Char('/') + file.fileName() + QStringLiteral(".lock");
}

DatafileSession::OpeningState DatafileSession::settleReadOnlyStateAndLockFile()
{
    DatafileDocument *doc = document();
    if (!doc)
        return OpeningState::Writable;
    auto s = settings();
    setGlobalLockFileName();
    m_lockedOnOpening = false;
    m_lockedByAnother = false;
    // A clone shares its document's state and never touches the lock.
    if (m_isClone)
        return OpeningState::Writable;
    if (s->readOnly()) {
        doc->setOpenedReadOnly(true);
        return s->readOnlyWarning() ? OpeningState::ReadOnlyWarning : OpeningState::Writable;
    }
    const bool shared =
        !m_lockName.isEmpty() && (s->networkShared() || LockFile::isOnNetworkFileSystem(doc->fileURL()));
    if (!shared) {
        doc->setOpenedReadOnly(false);
        return OpeningState::Writable;
    }
    if (!m_lockFile)
        m_lockFile = std::make_unique<LockFile>();
    QString error;
    switch (m_lockFile->create(m_lockName, QCoreApplication::applicationFilePath().toUtf8(), &error)) {
    case LockFile::Result::Created:
        m_lockedOnOpening = true;
        doc->setOpenedReadOnly(false);
        break;
    case LockFile::Result::AlreadyThere:
        m_lockedByAnother = true;
        doc->setOpenedReadOnly(true);
        return OpeningState::LockedByAnother;
    case LockFile::Result::Failed:
        // Nobody else holds it: the datafile opens as usual, without a lock of this session's.
        Log::warning(QStringLiteral("Unable to create the lock file %1: %2").arg(m_lockName, error));
        doc->setOpenedReadOnly(false);
        break;
    }
    return OpeningState::Writable;
}

void DatafileSession::releaseLockFile()
{
    if (!m_lockedOnOpening)
        return;
    m_lockedOnOpening = false;
    if (m_lockFile)
        m_lockFile->release();
    if (DatafileDocument *doc = document())
        doc->setOpenedReadOnly(false);
}
