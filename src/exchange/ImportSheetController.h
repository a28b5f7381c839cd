#pragma once

// The frame every import runs, as the base of the importers' options sheets.
//
// A start operation keeps the application controller that started it, runs the
// open panel, reads the file and begins the options sheet, on its own (no
// datafile window carries it), with its import mode: a new datafile (the
// default at every start), or appending to or merging into the datafile that
// was the main window then. The new datafile and its window are made only
// after OK, and the records go in through its session.
// Append and merge are offered only for a datafile window that can take new
// records (no clone, not synchronising, its edits can be saved) and, for the
// importers that test it, whose field count equals the incoming one.
//
// The did-end writes into the window that was offered, never into whatever
// window is main by then: when that window has gone or its field count has
// changed, nothing is written and "No records were imported." is shown.

#include "EditorWindowController.h"
#include "QKSharedController.h"
#include "QKSheetController.h"
#include "formats/ImportTextReading.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;

class ImportSheetController : public QKSheetController {
    Q_OBJECT
public:
    // Cancel (the button or Escape) lets go of what the start kept, as OK does after its did-end.
    void cancel() override;

    bool appendToCurrentIsOn() const;
    bool createNewIsOn() const;
    bool mergeIntoCurrentIsOn() const;

    // ---- outlets
    QRadioButton *appendToCurrent() const { return m_appendToCurrent; }
    QRadioButton *createNew() const { return m_createNew; }
    QRadioButton *mergeIntoCurrent() const { return m_mergeIntoCurrent; }
    QLabel *currentDatafileName() const { return m_currentDatafileName; }
    // The first-record-holds-the-names box of the importers that have one (null otherwise).
    QCheckBox *namesInFirstRecord() const { return m_namesInFirstRecord; }
    bool namesInFirstRecordIsOn() const;

    // The application controller that started the import (it makes the new datafile).
    QKSharedController *sender() const { return g_sender; }
    // The window that append and merge were offered for; null when they were not.
    EditorWindowController *offeredWindow() const { return m_offeredWindow; }

    // "No records were imported.": a sheet on the window when one is given, else
    // modal; why, when it is known, follows the usual informative text.
    static void showNoRecordsAlert(QWidget *sheetWindow, const QString &why = QString());
    // The alert for a file that gave nothing to import, by what its reading
    // answered: too large, unreadable (with reason), no text file, or empty.
    // mailbox: a mailbox file, whose reading limit is its own.
    static void showReadFailureAlert(const QString &path, ImportTextReading::Status status, const QString &reason,
                                     QWidget *sheetWindow, bool mailbox = false);
    // Why a file or folder could not be read, as the alerts say it.
    static QString unreadableReason(const QString &path, const QString &reason);

    // "Some files were not imported." as a sheet on the window, when some were skipped.
    // A line for each kind of skipped file, for an alert's informative text.
    static QString skippedFilesText(const ImportTextReading::SkippedFiles &skipped);
    static void showSkippedFilesAlert(EditorWindowController *window, const ImportTextReading::SkippedFiles &skipped);
    // The application's main window, for the alerts shown as sheets on it (null when none).
    static QWidget *mainWindow();
    // Where an alert goes: the main window for a sheet (modal when there is none), or modal.
    static QWidget *alertWindow(bool asSheet) { return asSheet ? mainWindow() : nullptr; }

protected:
    ImportSheetController() = default;

    // The mode cells and the name of the offered datafile, then addOptions().
    void buildContents(QWidget *contentView) override;
    virtual void addOptions(QVBoxLayout *layout) { Q_UNUSED(layout); }
    void addNamesInFirstRecordBox(QVBoxLayout *layout);
    // Lets go of what the start kept for the did-end, once the sheet has ended
    // (the content of a large file is not held until the next import).
    virtual void releaseImportState() {}

    // ---- the start, step by step
    // Keeps the sender and forgets the previous import of this kind.
    void startImport(QKSharedController *sender);
    // What the open panel offers: files (links followed), a file or a folder, or
    // one folder (the last two take links as they are).
    enum class PanelChoice { Files, FileOrFolder, Folder };
    // One file (or folder); its path, or empty after anything but OK.
    QString runOpenPanel(const QString &message, const QStringList &extensions,
                         PanelChoice choice = PanelChoice::Files);
    // The file's text; empty after the alert when it is too large, unreadable, no text file or empty.
    static QString readTextOrAlert(const QString &path, bool alertAsSheet);
    // The alert for a file larger than the reading limit (mailbox: the mailbox limit).
    static void showTooLargeAlert(QWidget *sheetWindow, bool mailbox = false);
    // The main window when it is a datafile window that can take new records and,
    // when incomingFieldCount is given (0 or more), has that many fields.
    static EditorWindowController *suitableMainWindow(qint64 incomingFieldCount);
    static bool canTakeRecords(EditorWindowController *window);
    // The incoming field count of tab-delimited text: the pieces of its first line.
    static qint32 firstLinePieceCount(const QString &content);
    // Resets the cells (create new on, the names box off), offers append and merge
    // for offered (when not null), and begins the sheet on its own; didEnd runs
    // after OK. What the start kept goes once the sheet has ended.
    void beginOptionsSheet(EditorWindowController *offered, std::function<void()> didEnd);

    // ---- the did-end
    // Create new: the new datafile's window (made here with the names and draft
    // name; null when none could be made). Append and merge: the offered window,
    // when it can still take records and, with fieldCountTested, has the field
    // count it was offered with; null otherwise, after the alert (as a sheet on
    // the main window when alertAsSheet).
    EditorWindowController *importTarget(const QStringList &fieldNames, const QString &draftName,
                                         bool fieldCountTested, bool alertAsSheet,
                                         const QString &textName = QString());
    // Brings the new datafile's window to the front; with save, lets it save (the
    // password gate settled) and saves it.
    static void bringNewDatafileToFront(EditorWindowController *target, bool save);

private:
    QPointer<QKSharedController> g_sender;
    QString m_fileName;  // the chosen file's, for the sheet's prompt
    QPointer<EditorWindowController> m_offeredWindow;
    qint64 m_offeredFieldCount = -1;

    QButtonGroup *m_modeGroup = nullptr;
    QRadioButton *m_createNew = nullptr;
    QRadioButton *m_appendToCurrent = nullptr;
    QRadioButton *m_mergeIntoCurrent = nullptr;
    QLabel *m_currentDatafileName = nullptr;
    QCheckBox *m_namesInFirstRecord = nullptr;
};
