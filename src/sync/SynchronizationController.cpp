/*
 * Lets the user settle the records changed in both copies, then commits or abandons the
 * synchronisation. initSyncController takes the two editor windows and the list of record IDs;
 * from then on the table, the stepping buttons and both editor windows follow _unresolvedRecordIDs
 * and _IDindex through selectCurrentRow. Record Finished shortens the list, and Done acts only
 * once it is empty. An end goes either through clickedDoneButton or through abandon(), and
 * m_finished, set first in both, keeps one from setting off the other.
 */
#include "SynchronizationController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "EditorWindowSyncController.h"
#include "QKNotFound.h"
#include "QKSharedController.h"
#include "Strings.h"
#include "SyncCommit.h"
#include "SyncSession.h"
#include "WindowTracker.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kBasic = QStringLiteral("Basic");

// Beside the other window where the screen has room, so that neither copy's record is hidden.
void placeBeside(QWidget *window, QWidget *other)
{
    QScreen *screen = other->screen() ? other->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = other->frameGeometry();
    // With the other window's right edge at 1000 the left edge becomes 1012. For a window 320 wide
    // on a screen ending at 1279, 1332 is too far, so it moves back to 959 and overlaps. qMax
    // keeps the left edge visible when the window is wider than the screen.
    QPoint at(frame.right() + 12, frame.top());
    if (at.x() + window->frameGeometry().width() > available.right())
        at.setX(qMax(available.left(), available.right() - window->frameGeometry().width()));
    window->move(at);
}

void switchToBasicView(EditorWindowController *window)
{
    const auto settings = window ? window->settings() : nullptr;
    // A window already in this mode is left alone, so its settings are not marked as changed for
    // nothing.
    if (!settings || settings->mode() == kBasic)
        return;
    settings->setMode(kBasic);
    settings->setDatafileSettingsDidChange(true);
    if (EditorTableController *tables = window->editorTableController())
        tables->changeMode(kBasic);
}

}  // namespace

SynchronizationController::SynchronizationController()
{
    // Cancel, Done and the window's own close button all arrive here; only Done has set m_finished
    // by then, so the others abandon. Deletion is deferred because callers such as
    // clickedDoneButton are still running on this object.
    connect(this, &WindowController::windowWillClose, this, [this] {
        if (!m_finished)
            abandon();
        deleteLater();
    });
}

// The object has no parent and frees itself when its window closes, so the caller must not delete
// it.
SynchronizationController *SynchronizationController::controller()
{
    return new SynchronizationController;
}

void SynchronizationController::loadWindow()
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(nibName());
    window->setWindowTitle(localizedString(QStringLiteral("Synchronization")));
    auto *layout = new QVBoxLayout(window);
    auto *prompt = new QLabel(localizedString(QStringLiteral(
                                  "These records were changed in both copies. Make each local record right, then "
                                  "click Record Finished.")),
                              window);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    m_recordListTable = new QTableWidget(0, 2, window);
    m_recordListTable->setObjectName(QStringLiteral("recordListTable"));
    m_recordListTable->setHorizontalHeaderLabels(
        {localizedString(QStringLiteral("Local")), localizedString(QStringLiteral("Remote"))});
    m_recordListTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_recordListTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_recordListTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_recordListTable->horizontalHeader()->setSectionsClickable(false);
    m_recordListTable->horizontalHeader()->setStretchLastSection(true);
    m_recordListTable->verticalHeader()->hide();
    layout->addWidget(m_recordListTable, 1);

    auto *stepping = new QHBoxLayout;
    // Titles are translated, while object names stay the same in every language so that a button
    // can be found by name.
    const auto button = [window](const QString &title, const QString &name) {
        auto *b = new QPushButton(localizedString(title), window);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_previousButton = button(QStringLiteral("Previous"), QStringLiteral("previousButton"));
    m_nextButton = button(QStringLiteral("Next"), QStringLiteral("nextButton"));
    m_recordFinishedButton = button(QStringLiteral("Record Finished"), QStringLiteral("recordFinishedButton"));
    stepping->addWidget(m_previousButton);
    stepping->addWidget(m_nextButton);
    stepping->addStretch(1);
    stepping->addWidget(m_recordFinishedButton);
    layout->addLayout(stepping);
    auto *ending = new QHBoxLayout;
    m_cancelButton = button(QStringLiteral("Cancel"), QStringLiteral("cancelButton"));
    m_doneButton = button(QStringLiteral("Done"), QStringLiteral("doneButton"));
    ending->addStretch(1);
    ending->addWidget(m_cancelButton);
    ending->addWidget(m_doneButton);
    layout->addLayout(ending);

    connect(m_previousButton, &QPushButton::clicked, this, [this] { clickedPreviousButton(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { clickedNextButton(); });
    connect(m_recordFinishedButton, &QPushButton::clicked, this, [this] { clickedRecordFinishedButton(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { clickedCancelButton(); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { clickedDoneButton(); });
    // The click is listened to rather than a change of selection: selectCurrentRow selects a row
    // itself and would otherwise come back here.
    connect(m_recordListTable, &QTableWidget::cellClicked, this, [this] { clickedTable(); });
    window->resize(320, 300);
    // The application's keys (Quit, Close) work from it as from every window.
    if (QKSharedController *app = QKSharedController::mainController())
        app->installMainMenu(window);
    setWindow(window);
}

// ---- starting

void SynchronizationController::initSyncController(EditorWindowController *local, EditorWindowController *remote,
                                                   const QStringList &recordList, qint32 creationMethod,
                                                   EditorWindowController *sender)
{
    // 1.
    g_creationMethod = creationMethod;
    g_sender = sender;
    gLocalDatafile = local;
    gRemoteDatafile = remote;
    // Called for its effect: the table and the buttons must exist before they are filled and
    // disabled below.
    window();
    // Closing the other copy's window abandons the synchronisation like Cancel.
    if (remote)
        connect(remote, &WindowController::windowWillClose, this, [this] {
            // clickedDoneButton and abandon() set m_finished before they close the other copy, so
            // its window closing then does not call close() a second time.
            if (!m_finished)
                close();
        });
    // 2.
    const auto fields = local ? local->settings()->fields() : nullptr;
    // The local field list decides for both windows; when it is missing or empty, neither window's
    // mode is touched.
    if (fields && !fields->isEmpty()) {
        switchToBasicView(local);
        switchToBasicView(remote);
    }
    // 3.
    _unresolvedRecordIDs = recordList;
    _IDindex = 0;
    reloadTable();
    selectCurrentRow();
    // 4.
    if (remote)
        remote->showWindow();
    // Done opens again only in clickedRecordFinishedButton, when the last record leaves the list.
    m_doneButton->setEnabled(false);
    // The other window is shown before this, since placeBeside measures its frame.
    if (QWidget *beside = remote ? remote->windowIfLoaded() : nullptr)
        placeBeside(window(), beside);
    showWindow();
}

// ---- showing and stepping

void SynchronizationController::reloadTable()
{
    // A row's number is also its index in _unresolvedRecordIDs, which clickedTable relies on, so
    // the table must stay unsorted.
    m_recordListTable->setRowCount(int(_unresolvedRecordIDs.size()));
    for (int row = 0; row < m_recordListTable->rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            // The table takes ownership of the item and deletes the one it replaces, so reloading
            // does not pile them up.
            auto *item = new QTableWidgetItem(objectValueForTableColumnRow(column, row));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_recordListTable->setItem(row, column, item);
        }
    }
}

QString SynchronizationController::objectValueForTableColumnRow(int column, qint64 row) const
{
    EditorWindowController *window = column == 0 ? gLocalDatafile.data() : gRemoteDatafile.data();
    if (!window || row < 0 || row >= _unresolvedRecordIDs.size())
        return QString();
    // The same record may stand at different places in the two copies: index 4 locally and 6
    // remotely show as 5 and 7. A record that is not found leaves its cell blank.
    const qint64 position = window->session().indexOfRecordWithIdentifier(_unresolvedRecordIDs.at(row));
    return position == QKNotFound ? QString() : Strings::stringWithFormat(QStringLiteral("%ld"), position + 1);
}

// Brings the table and both editor windows to the record at _IDindex. Each window looks the ID up
// in its own session, because a position in one copy says nothing about the other. An empty list
// or an index out of range changes nothing.
void SynchronizationController::selectCurrentRow()
{
    if (_IDindex < 0 || _IDindex >= _unresolvedRecordIDs.size())
        return;
    m_recordListTable->selectRow(int(_IDindex));
    const QString identifier = _unresolvedRecordIDs.at(_IDindex);
    for (EditorWindowController *window : {gLocalDatafile.data(), gRemoteDatafile.data()}) {
        if (window)
            window->session().showRecordAtIndex(window->session().indexOfRecordWithIdentifier(identifier));
    }
}

void SynchronizationController::clickedNextButton()
{
    if (_unresolvedRecordIDs.isEmpty())
        return;
    // Stepping wraps round: with three records, index 2 is followed by 0, and Previous goes from 0
    // to 2.
    _IDindex = _IDindex + 1 >= _unresolvedRecordIDs.size() ? 0 : _IDindex + 1;
    selectCurrentRow();
}

void SynchronizationController::clickedPreviousButton()
{
    if (_unresolvedRecordIDs.isEmpty())
        return;
    _IDindex = _IDindex <= 0 ? _unresolvedRecordIDs.size() - 1 : _IDindex - 1;
    selectCurrentRow();
}

void SynchronizationController::clickedTable()
{
    const QList<QTableWidgetItem *> selected = m_recordListTable->selectedItems();
    if (selected.isEmpty())
        return;
    // Whole rows are selected, one at a time, so whichever selected cell comes first gives the
    // right row.
    _IDindex = selected.first()->row();
    selectCurrentRow();
}

// Takes the current record off the list without writing anything to either copy. _IDindex then
// points at the following record: from A, B, C at index 1, B goes and C is shown. Finishing C, now
// last at index 1, wraps to A at 0.
void SynchronizationController::clickedRecordFinishedButton()
{
    if (_unresolvedRecordIDs.isEmpty())
        return;
    // 1.
    _unresolvedRecordIDs.removeAt(_IDindex);
    // 2.
    if (_unresolvedRecordIDs.isEmpty()) {
        // _IDindex needs no reset here, since stepping and selecting return early on an empty
        // list.
        reloadTable();
        m_doneButton->setEnabled(true);
        return;
    }
    // 3.
    if (_IDindex >= _unresolvedRecordIDs.size())
        _IDindex = 0;
    reloadTable();
    selectCurrentRow();
}

// ---- ending

void SynchronizationController::clickedDoneButton()
{
    if (m_finished || !_unresolvedRecordIDs.isEmpty())
        return;
    // Must come before closeOtherCopy and close(), whose window-closing handlers would otherwise
    // abandon what is being committed.
    m_finished = true;
    EditorWindowController *local = gLocalDatafile;
    // This shared hold keeps the session, and the deletedBefore passed on below, alive until the
    // method returns, whatever else lets go of it.
    const std::shared_ptr<SyncSession> session = m_session;
    // 2. and 3.
    const QString remotePath = session ? session->remotePath : QString();
    // The other copy's document is closed before its file is written over, so the path is read
    // from the session and not from the document.
    SyncCommit::closeOtherCopy(gRemoteDatafile ? gRemoteDatafile->document() : nullptr);
    if (local) {
        local->setSynchronizationController(nullptr);
        local->setRemoteWindowController(nullptr);
    }
    // 4. Over WiFi the phone takes the merged datafile first, then it is saved.
    if (local && session && session->method == EditorWindowSyncController::WiFiSyncMethod) {
        // Neither commit nor endSession is called from this branch; the rest of the ending is left
        // to the window's sync controller.
        if (EditorWindowSyncController *sync = EditorWindowSyncController::forWindow(local))
            sync->finishWiFiSynchronization();
    } else if (local && session && !remotePath.isEmpty()) {
        // 1., 5.: the flags cleared, the other copy written, then the datafile saved.
        const QPointer<EditorWindowController> window(local);
        // The callback captures only the guarded window pointer, not this object, which closes
        // just below and may be deleted before the commit reports. Its result is ignored: the
        // session ends either way, as commit itself puts things back and shows the alert on
        // failure.
        SyncCommit::commit(local, remotePath, session->deletedBefore, [window](bool) {
            if (EditorWindowSyncController *sync = EditorWindowSyncController::forWindow(window))
                sync->endSession();
        });
    }
    // 6.
    close();
}

void SynchronizationController::clickedCancelButton()
{
    // Closing is enough: the windowWillClose handler finds m_finished unset and calls abandon().
    close();
}

void SynchronizationController::abandon()
{
    // Set first, because closing the other copy's window would otherwise lead back into close().
    m_finished = true;
    SyncCommit::closeOtherCopy(gRemoteDatafile ? gRemoteDatafile->document() : nullptr);
    EditorWindowController *local = gLocalDatafile;
    // Without the local window there is no list to restore and no session holder to tell, but the
    // other copy has been closed by now.
    if (!local)
        return;
    local->endIndeterminateProgressPanel();
    local->setSynchronizationController(nullptr);
    local->setRemoteWindowController(nullptr);
    // The merge's changes stay unsaved and its flags as they are; the deletions it
    // took off the list go back on it, for the next synchronisation.
    if (m_session && local->document())
        SyncBookkeeping::putBackDeletions(local->document(), m_session->deletedBefore);
    // Nothing is written when abandoning, so the session ends at once instead of waiting for a
    // callback as after Done.
    if (EditorWindowSyncController *sync = EditorWindowSyncController::forWindow(local))
        sync->endSession();
}
