#pragma once

// The conflict window: the records changed in both copies, one row each, shown
// one at a time in the local window (editable) and in the remote window (the
// other copy, read-only, offset and titled "-REMOTE"). The user makes the local
// record right, marks it finished, and once none is left, Done finishes the
// synchronisation: the local datafile is written over the other copy and saved
// (each step checked, see SyncCommit); over WiFi the phone takes it first. Cancel, or closing either window, ends it
// with nothing written: the merge's changes stay unsaved in the local window.
//
// The table's column 0 shows a record's position among the local window's
// selected records, column 1 among the remote window's, counting from 1.

#include "EditorWindowController.h"
#include "WindowController.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
struct SyncSession;

class SynchronizationController : public WindowController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("SynchronizationController"); }
    // A new conflict window (one per conflict hand-over); it deletes itself once it closed.
    static SynchronizationController *controller();

    // The synchronisation Done finishes and Cancel abandons.
    void setSession(const std::shared_ptr<SyncSession> &session) { m_session = session; }
    // Both windows in Basic view (when the datafile has fields), the first
    // conflict shown, the remote window in front and the conflict window shown.
    void initSyncController(EditorWindowController *local, EditorWindowController *remote, const QStringList &recordList,
                            qint32 creationMethod, EditorWindowController *sender);

    // Selects the row of _IDindex and shows its record in both windows.
    void selectCurrentRow();
    void clickedNextButton();
    void clickedPreviousButton();
    void clickedRecordFinishedButton();
    // A row clicked: that record is shown.
    void clickedTable();
    void clickedDoneButton();
    void clickedCancelButton();

    // The table's data.
    qint64 numberOfRowsInTableView() const { return _unresolvedRecordIDs.size(); }
    // "%ld" of the record's position plus one in the local (column 0) or remote window; "" when it is not there.
    QString objectValueForTableColumnRow(int column, qint64 row) const;

    QStringList unresolvedRecordIDs() const { return _unresolvedRecordIDs; }
    qint64 currentIndex() const { return _IDindex; }

    // ---- outlets
    QTableWidget *recordListTable() const { return m_recordListTable; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *recordFinishedButton() const { return m_recordFinishedButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QPushButton *previousButton() const { return m_previousButton; }

protected:
    void loadWindow() override;

private:
    SynchronizationController();
    void reloadTable();
    // Ends the synchronisation without writing anything (Cancel, or a window closed).
    void abandon();

    QStringList _unresolvedRecordIDs;
    qint64 _IDindex = 0;
    qint32 g_creationMethod = 3;
    QPointer<EditorWindowController> gLocalDatafile;
    QPointer<EditorWindowController> gRemoteDatafile;
    QPointer<EditorWindowController> g_sender;
    std::shared_ptr<SyncSession> m_session;
    bool m_finished = false;

    QTableWidget *m_recordListTable = nullptr;
    QPushButton *m_doneButton = nullptr;
    QPushButton *m_recordFinishedButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_previousButton = nullptr;
};
