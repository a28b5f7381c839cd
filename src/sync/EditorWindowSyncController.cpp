// The window's sync controller: its making, its actions and their validation,
// its menu items, the sync-file default and the trace lines.

#include "EditorWindowSyncController.h"

#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "Log.h"
#include "ParseAhead.h"
#include "QKFilePathStringCategories.h"
#include "Strings.h"
#include "SyncCommit.h"
#include "SyncSession.h"
#include "UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace {

// These three strings are the action names shared by menuItems(), actions() and validateAction();
// a menu entry reaches its handler and its validation through the same spelling.
const QString kSynchronize = QStringLiteral("synchronizeDatafiles:");
const QString kSaveAsNewSyncFile = QStringLiteral("saveAsNewSyncFile:");
const QString kRemoveSyncID = QStringLiteral("removeSyncID:");

// An empty path means that nothing was downloaded, as in a synchronisation with a local file, and
// the call then does nothing.
void removeDownloadedCopy(SyncSession &session)
{
    if (session.downloadedCopy.isEmpty())
        return;
    // Withdrawn first, while the session still holds the download; the reset after it gives up
    // that hold.
    ParseAhead::withdraw(session.downloadedCopy);
    session.download.reset();
}

}  // namespace

// The window is the QObject parent, so it owns the controller and forWindow() can find it again
// among the window's children.
EditorWindowSyncController::EditorWindowSyncController(EditorWindowController *window)
    : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("EditorWindowSyncController"));
    // The hook captures this object unguarded and so relies on the controller living as long as
    // its window. A true result from holdClose() holds the close back.
    window->setCloseHold([this] { return holdClose(); });
}

// Unlike endSession(), this leaves the session's window alone: when the window deletes its
// children, its own part has already been destroyed.
EditorWindowSyncController::~EditorWindowSyncController()
{
    if (m_session)
        removeDownloadedCopy(*m_session);
}

EditorWindowSyncController *EditorWindowSyncController::forWindow(EditorWindowController *window)
{
    // The search goes by type and not by object name, and stops at direct children, so a
    // controller deeper in the object tree is not taken for this window's own.
    return window ? window->findChild<EditorWindowSyncController *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Each path that gives up or completes a synchronisation must come through here, since this is
// what lifts the auto-save suspension set when it began. Without a session it does nothing.
void EditorWindowSyncController::endSession()
{
    if (m_session && m_session->local)
        m_session->local->session().setAutoSaveSuspended(false);
    // The phone keeps its own copy: the one downloaded is never left behind.
    if (m_session)
        removeDownloadedCopy(*m_session);
    // This drops the controller's own share only. A caller that copied the shared pointer
    // beforehand can still read the session's paths and lists.
    m_session.reset();
}

// A merge step asks this before it uses the window, the document or the session; after a false
// result all three are there.
bool EditorWindowSyncController::abandonedWhileOpening(DatafileDocument *remote)
{
    DatafileDocument *document = m_window ? m_window->document() : nullptr;
    if (document && m_session)
        return false;
    // The open may have handed back the window's own document, which must stay open. With the
    // window gone, document is null and an opened copy is closed.
    if (remote != document)
        SyncCommit::closeOtherCopy(remote);
    endSession();
    return true;
}

// Returning true stops this close; the save's completion then starts a second one, which goes
// through.
bool EditorWindowSyncController::holdClose()
{
    DatafileDocument *document = m_window ? m_window->document() : nullptr;
    // The exchange clears the request before anything else is tested. On the first close the flag
    // is true and the save starts; when performClose() leads back here the flag is false, so the
    // close is not held again, even after a failed save.
    if (!std::exchange(m_saveBeforeClosing, false) || !document || !document->isDocumentEdited())
        return false;
    const QPointer<EditorWindowController> window(m_window);
    SyncWriter::current().saveLocal(document, [window](bool, const QString &) {
        // A save that failed has told why; the close then asks as ever.
        if (window)
            window->performClose();
    });
    return true;
}

void EditorWindowSyncController::saveBeforeClosing()
{
    DatafileDocument *document = m_window ? m_window->document() : nullptr;
    if (!document)
        return;
    m_saveBeforeClosing = true;
    // A repeated call replaces the earlier watch instead of adding a second one. Before the first
    // call the connection is empty and disconnecting it does nothing.
    disconnect(m_savedWatch);
    // Once the document reports itself unedited, the merge no longer needs saving and a later
    // close takes its usual course.
    m_savedWatch = connect(document, &Document::documentEditedChanged, this, [this](bool edited) {
        if (!edited)
            m_saveBeforeClosing = false;
    });
}

// ---- actions and menus

bool EditorWindowSyncController::validateAction(EditorWindowController *window, const QString &action)
{
    // While the window is synchronising, every command checked here is refused, as it is without a
    // window.
    if (!window || window->session().nowSyncing())
        return false;
    if (action == kSynchronize || action == kRemoveSyncID)
        return window->hasSyncID();
    // Save As New Sync File ends up here whether or not there is a Sync ID; saveAsNewSyncFile()
    // makes that test itself.
    return true;
}

QList<EditorWindowAction> EditorWindowSyncController::actions(EditorWindowController *window)
{
    // The handlers and validators may be kept longer than the window. With the window gone, the
    // validators answer false and the handlers find no controller.
    const QPointer<EditorWindowController> w(window);
    const auto validator = [w](const QString &action) {
        return [w, action](ValidatedItem &) { return validateAction(w, action); };
    };
    // Turns a member function into a handler. The controller is looked up when the command runs,
    // so the handler holds no pointer to it.
    const auto run = [w](void (EditorWindowSyncController::*command)()) {
        return [w, command](QObject *) {
            if (EditorWindowSyncController *sync = forWindow(w))
                (sync->*command)();
        };
    };
    return {
        {kSynchronize, run(&EditorWindowSyncController::synchronizeDatafiles), validator(kSynchronize)},
        {kSaveAsNewSyncFile, run(&EditorWindowSyncController::saveAsNewSyncFile), validator(kSaveAsNewSyncFile)},
        {kRemoveSyncID, run(&EditorWindowSyncController::removeSyncID), validator(kRemoveSyncID)},
    };
}

void EditorWindowSyncController::installActions(EditorWindowController *window, const EditorWindowActionAdder &add)
{
    if (!window || !add)
        return;
    // Installing twice keeps the first controller with its running session. A new one needs no
    // variable here, as its parent owns it.
    if (!forWindow(window))
        new EditorWindowSyncController(window);
    for (const EditorWindowAction &action : actions(window))
        add(action.name, action.handler, action.validator);
}

QList<MenuItemSpec> EditorWindowSyncController::menuItems()
{
    using S = MenuItemSpec;
    return {
        S::item(localizedString(QStringLiteral("Synchronize")), kSynchronize),
        S::item(localizedString(QStringLiteral("Save As New Sync File...")), kSaveAsNewSyncFile),
        S::item(localizedString(QStringLiteral("Remove Sync ID...")), kRemoveSyncID),
        S::separator(),
    };
}

// ---- the sync-file default

QString EditorWindowSyncController::syncFileDefaultKey(const QString &datafilePath)
{
    // For "/data/Notes.nv3" the key is "/data/Notes.nv3-sync". The key holds the path as given, so
    // a datafile that has moved finds no entry under its new path.
    return Strings::stringWithFormat(QStringLiteral("%@%@"), datafilePath, QStringLiteral("-sync"));
}

QString EditorWindowSyncController::syncFileForDatafile(const QString &datafilePath)
{
    if (datafilePath.isEmpty())
        return QString();
    const QString stored = UserDefaults::standardUserDefaults().stringForKey(syncFileDefaultKey(datafilePath));
    if (stored.isEmpty())
        return QString();
    // The default holds a file URL, as setSyncFileForDatafile() writes it, while the callers here
    // work with plain paths.
    const QString path = QKFilePathStringCategories::pathForFileURL(stored);
    if (path.isEmpty())
        return QString();
    // canonicalFilePath() follows links but gives an empty string for a file that does not exist.
    // The stored path is then returned, so the open panel can still propose its name and folder.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

void EditorWindowSyncController::setSyncFileForDatafile(const QString &datafilePath, const QString &syncFilePath)
{
    if (datafilePath.isEmpty())
        return;
    UserDefaults::standardUserDefaults().setURLForKey(QUrl::fromLocalFile(syncFilePath).toString(QUrl::FullyEncoded),
                                                      syncFileDefaultKey(datafilePath));
}

void EditorWindowSyncController::removeSyncFileForDatafile(const QString &datafilePath)
{
    // Without this test a datafile that has no path yet would use the bare key "-sync", shared by
    // all such datafiles.
    if (!datafilePath.isEmpty())
        UserDefaults::standardUserDefaults().removeObjectForKey(syncFileDefaultKey(datafilePath));
}

// ---- traces

void EditorWindowSyncController::updateMinorStatus(const QString &status)
{
    Log::trace(QStringLiteral("  ") + status);
}
