#pragma once

// The editor window of one open datafile, and the hub through which the rest of
// the application reaches the document, its settings, the catalog and the shown
// record.
//
// The window (a QMainWindow) holds the find box, a splitter with the tables
// above (EditorTableController's mode tabs) and the Freeform Text Area below,
// and a status line (record number, selection count, lock button). Positions
// are selection indexes (positions among the selected catalog entries) unless a
// name says catalog index.
//
// The records side of the window (the catalog in use, the shown record and its
// dirty state, the viewed-record history, the save gate, the synchronising
// flag, moving among, selecting, sorting and cleaning up records) is its
// DatafileSession (src/session/), which it owns and shows: the session asks it,
// as its View, to write back what was typed and to show a record, and tells it
// by signals when the records change. The rest of the logic lives in
// collaborators; this class keeps the API the rest of the application calls.
// Its definitions are spread over files by concern:
//   EditorWindowController.cpp            construction, window, accessors
//   EditorWindowControllerPrepare.cpp     preparation, first record, find box, sort tasks, size warning
//   EditorWindowControllerLife.cpp        notifications, window delegate, closing, clone refresh
//   EditorWindowControllerShownRecord.cpp showing a record in the window, writing back what was typed, status line
//   EditorWindowControllerProtection.cpp  password gate, read-only state, lock file, refused changes
//   EditorWindowControllerLinks.cpp       freeform links, following links, linked records
//   EditorWindowControllerMaintenance.cpp empty records, duplicates, deleted fields (the session's, the table's row)
//   EditorWindowControllerRecords.cpp     navigation and moving commands, the session's view
//   EditorWindowControllerRecordSheets.*  the Go To Record, Move Record and Combine Files sheets
//   EditorWindowControllerSplitter.cpp    splitter, frames, progress sheet, record info
//   EditorWindowControllerSync.cpp        synchronisation state
//   EditorWindowControllerSearch.cpp      the search controller, highlighting the text's ends
//   EditorWindowControllerSelecting.cpp   selecting and sorting commands (the session's), quick sorts, sort tasks
//   EditorWindowControllerLineSort.cpp    the freeform line sort, Edit > Undo and Redo of the window
//   EditorWindowControllerPrinting.cpp    the print commands
//   EditorWindowControllerValidation.cpp  menu and toolbar validation, the toolbar
//   EditorWindowControllerEditing.cpp     editing commands: copies, date stamp, paste variants, blank lines, highlighter
//   EditorWindowControllerFieldKeys.cpp   field keys and focus commands
//   EditorWindowControllerScale.cpp       the Freeform Text Area's scale, the default font commands

#include "DatafileSession.h"
#include "DatafileWindow.h"
#include "RecordData.h"
#include "WindowController.h"
#include "plist/Value.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class DatafileDocument;
class DatafileSettingsData;
class EditorPrintingHook;
class EditorProgressSheet;
class EditorSearchHook;
class EditorSplitter;
class EditorStatusBar;
class EditorTableController;
class EditorToolbarController;
struct EditorValidationState;
class FreeformTextView;
class LockFile;
class MenuItem;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QProgressBar;
class RecordInfoPalette;
class SortCriteriaData;
class SubsetSortCriteriaData;
class SubsetSortedData;
struct Notification;
namespace text {
class AttributedString;
class StoredRtfd;
}

class EditorWindowController : public WindowController, public DatafileWindow, private DatafileSession::View {
    Q_OBJECT
public:
    // Hit positions (lastHitField) that are no field index.
    static constexpr quint64 NoHitField = DatafileSession::NoHitField;
    static constexpr quint64 FreeformTextHitField = DatafileSession::FreeformTextHitField;
    static constexpr quint64 ReverseAllTermsHitField = DatafileSession::ReverseAllTermsHitField;

    explicit EditorWindowController(DatafileDocument *document = nullptr);
    ~EditorWindowController() override;

    // Makes every datafile document open its editor window through this class.
    // The application calls it once at start.
    static void registerWithDocuments();

    // The commands of other folders (record, field, search, import, export and
    // sync commands) join every window's responder chain: each installer runs for
    // every new window controller, and adds its actions with addWindowAction. A
    // folder adds its installer from its one registration function, which the
    // application calls at start; the editor never includes a command folder.
    //
    // How a command is enabled: every menu and toolbar item whose action passes
    // through the window goes through the window's validation chain first
    // (validateAction, see EditorValidation.h): the clone, synchronising,
    // read-only and password, no-record, locked-record, text-area, mobile and
    // per-command rules (fields, Sync ID, selection, history ...) are applied
    // there, for the actions of every folder, by name. Only when the chain lets
    // an item through is the command's own validator asked: it adds what only
    // the folder knows (and need not repeat the chain). An action the chain does
    // not name is enabled by it. A folder whose command writes records adds its
    // name to EditorValidation's list of such commands, so a clone and a window
    // that cannot save refuse it. Sent anyway (by code, not through an item), a
    // command that would write what the window cannot save only beeps.
    using ActionInstaller = std::function<void(EditorWindowController *controller)>;
    static void addActionInstaller(ActionInstaller installer);
    void addWindowAction(const QString &action, Responder::Handler handler, Responder::Validator validator = {});
    // The search commands make each window's search controller, once its window
    // (find box, tables, Freeform Text Area) is built.
    using SearchControllerFactory = std::function<std::unique_ptr<EditorSearchHook>(EditorWindowController *)>;
    static void setSearchControllerFactory(SearchControllerFactory factory);

    // ---- window life
    void setIsClone(bool clone) override;
    bool isClone() const { return m_session->isClone(); }
    // Prepares the window for its document, in the fixed order, and shows the first record.
    void prepare() override;
    // The selection index of the first record to show.
    qint64 recordToOpen();
    void adjustFindBox();
    void setupSortTasksMenu();
    // A Sort Tasks menu item chosen: run its task, or remove it with Option held.
    void sortTasksListHit(MenuItem *item);
    void setSearchOptionLock();
    void warnWhenTooLarge();
    void setupTables();
    void setTextFontToDefault();
    void rebuildCatalog();
    QString windowTitleForDocumentDisplayName(const QString &displayName) const override;

    // Notification handlers (each ignores notifications of other documents).
    // Records added or removed: the session's catalog and history follow; a clone shows them.
    void didAddRecord(const Notification &notification);
    void didDeleteRecord(const Notification &notification);
    // Tell every window of the document of records removed, before and after:
    // one notice for all of them, so that each window updates once.
    static void postWillDeleteRecords(DatafileDocument *document, const QStringList &identifiers);
    static void postDidDeleteRecords(DatafileDocument *document, const QStringList &identifiers);
    void didChangeFieldFormat(const Notification &notification);
    void datafileReverted(const Notification &notification);
    void emptySelectionAlert(const Notification &notification);
    void darkModeChanged();

    // Window delegate answers.
    void windowDidBecomeMain();
    void windowDidMove();
    void windowDidResize();
    QSize windowWillResizeToSize(const QSize &proposedSize);
    void windowDidEndSheet();
    void windowWillClose();
    // Stores the shown record as the one to open to next time, unless the
    // datafile opens to its first or last record (then false).
    bool noteMostRecentRecord();
    // Asked first when the window is to close (its close command or button, a
    // quit): true holds the close, and the holder closes the window itself once
    // it may (a quit waits for the document's writes and sheets meanwhile).
    void setCloseHold(std::function<bool()> hold) { m_closeHold = std::move(hold); }

    // ---- document, settings, catalog
    DatafileDocument *document() const;
    std::shared_ptr<DatafileSettingsData> settings() const;
    std::shared_ptr<DatafileSettingsData> datafileSettings() const { return settings(); }
    // The window's catalog (the document's, shared with a clone window).
    std::shared_ptr<SubsetSortedData> catalog() const { return m_session->catalog(); }
    void setCatalog(const std::shared_ptr<SubsetSortedData> &catalog) { m_session->setCatalog(catalog); }
    // The records side of the window: what it shows, where it is among the records.
    DatafileSession &session() const { return *m_session; }
    // The document's own catalog.
    std::shared_ptr<SubsetSortedData> datafileCatalog() const;
    bool isMobile() const;
    bool hasClone() const;
    bool hasSyncID() const;

    // ---- outlets (null once the window is gone)
    QMainWindow *mainWindow();
    EditorTableController *editorTableController() const { return m_editorTableController; }
    EditorToolbarController *editorToolbarController() const { return m_editorToolbarController; }
    FreeformTextView *freeformTextView() const;
    // The find box.
    QLineEdit *searchField() const;
    // The row that holds the find box, where its buttons go.
    QWidget *findBoxBar() const;
    // The find box's buttons and searches; null when no search commands registered.
    EditorSearchHook *editorSearchController() const { return m_editorSearchController.get(); }
    EditorSplitter *splitterView() const;
    QWidget *splitterTopBox() const;
    QWidget *splitterBottomBox() const;
    QWidget *freeformScrollView() const;
    EditorStatusBar *statusBar() const;
    QAbstractButton *recordNumberButton() const;
    QAbstractButton *selectionButton() const;
    QAbstractButton *recordLockedButton() const;
    QLabel *scaleInfo() const;
    EditorProgressSheet *progressPanel() const;
    QProgressBar *progressBar() const;
    void setProgressBar(QProgressBar *bar);
    QLabel *progressMessage() const;
    void setProgressMessage(QLabel *message);

    // ---- which part of the window is active (the focus widget)
    bool searchFieldAreaActive() const;
    bool freeformTextAreaActive() const;
    // Neither the find box nor the Freeform Text Area: a table or its field editor.
    bool fieldTextActive() const;
    bool tableViewActive() const;

    // ---- the shown record
    RecordDataPtr currentRecord() const { return m_session->shownRecord(); }
    // Sets it without loading anything.
    void setCurrentRecord(const RecordDataPtr &record) { m_session->setShownRecord(record); }
    bool currentRecordDirty() const { return m_session->shownRecordDirty(); }
    void setCurrentRecordDirty(bool dirty) override;
    quint64 lastHitField() const { return m_session->lastHitField(); }
    void setLastHitField(quint64 field) { m_session->setLastHitField(field); }
    bool fieldsDeleted() const { return m_session->fieldsDeleted(); }
    void setFieldsDeleted(bool deleted) { m_session->setFieldsDeleted(deleted); }

    // ---- records (reads only)
    RecordDataPtr recordAtIndex(qint64 index) const override;
    RecordDataPtr recordAtCatalogIndex(qint64 index) const;
    RecordDataPtr recordForIdentifier(const QString &identifier) const;
    QList<RecordDataPtr> recordsForIdentifiers(const QStringList &identifiers) const;
    QStringList identifiersForRecords(const QList<RecordDataPtr> &records) const;
    // 0 when the shown record is not selected or there is none.
    qint64 indexOfCurrentRecord() const;
    // QKNotFound when not selected.
    qint64 indexOfRecordWithIdentifier(const QString &identifier) const;
    // The number of selected records minus 1 (-1 when none is selected).
    qint64 lastIndex() const;
    qint64 selectedRecordCount() const;
    bool isValidRecord(const RecordDataPtr &record) const;
    // Every field value missing or empty and the plain freeform text empty.
    bool isEmpty(const RecordDataPtr &record) const;
    qint64 currentRecordNumberOfFields() const;
    // The field definition at a position of the field list, or nothing.
    plist::DictionaryPtr fieldInformationAtIndex(qint64 index) const;
    QString fieldNameForIdentifier(const QString &identifier) const;
    QStringList fieldNames() const;
    // The positions of the fields empty in every selected record (all of them when none is selected).
    QList<qint64> emptyFieldList() const;
    QString addressBlockText() const;

    // ---- showing and writing back
    // Shows the record at the index (the first selected one when that is no valid record)
    // and enters it in the viewed-record history.
    void loadRecordAtIndex(qint64 index);
    // Shows the record when it is valid, else the record at index 0; no history entry.
    void loadRecord(const RecordDataPtr &record);
    void loadCurrentRecord();
    void _privateLoadValidatedRecord(const RecordDataPtr &record);
    // Writes the shown record back before record is shown; with nothing, writes it back in
    // place and returns to the cell being edited.
    void saveIfDifferentRecord(const RecordDataPtr &record) override;
    // Copies the Freeform Text Area into the shown record (after ending table editing).
    void updateCurrentRecord();
    // Commits the tables' field editor.
    void endEditing() override;
    bool isEditingField() const override;

    // ---- marks and saving
    void setDatafileChanged();
    void autoSaveChanges(bool force);
    // While suspended, autoSaveChanges does nothing: a synchronisation holds it
    // from its merge to its end, so no half-merged datafile reaches the disk.
    void setAutoSaveSuspended(bool suspended) { m_session->setAutoSaveSuspended(suspended); }
    bool autoSaveSuspended() const { return m_session->autoSaveSuspended(); }

    // ---- password gate, read-only state and lock file
    // The password gate's flag; never while another copy holds the datafile's lock
    // (nothing of this window's, not even its settings, is written over that file).
    bool canSaveChanges() const override { return m_session->saveGateOpen() && !m_lockedByAnother; }
    // The password sheet says the right password was entered (before it ends).
    void remoteSetCanSaveChanges(bool canSave);
    // The password gate: runs once per window, a moment after it first becomes main.
    // With a password the application's password prompt asks for it.
    void setCanSaveChanges();
    // The password sheet ended with OK (code 1); goodPasswordEntered is its flag.
    void enterPasswordSheetDidEnd(bool goodPasswordEntered, int returnCode);
    QString userPassword() const;
    // The application's password sheet, begun on the window with the password to
    // compare with; it answers through remoteSetCanSaveChanges and
    // enterPasswordSheetDidEnd. The application sets it at start (the editor does
    // not know the application's sheets); without one a password cannot be given.
    using PasswordPrompt = std::function<void(EditorWindowController *window, const QString &password)>;
    static void setPasswordPrompt(PasswordPrompt prompt);
    // The lock file's path: the datafile's path with ".lock" appended (empty without a file).
    void setGlobalLockFileName();
    QString globalLockFileName() const { return g_lockName; }
    // This window made the lock file (and deletes it when it closes).
    bool lockedOnOpening() const { return g_lockedOnOpening; }
    // The alerts that say why changes cannot be saved (shown only on a visible window).
    void datafileLocked();
    void datafileReadOnly();
    // Whether an edit made now could be saved from this window: not in a clone, not
    // in a read-only datafile (its settings, or a lock another copy holds), and only
    // once the password was given. Every editor of the window (cells and the
    // freeform text) refuses edits otherwise: an edit that can never be saved would
    // be lost without a word.
    bool editsCanBeSaved() const override;
    // Why edits are refused, as the status line says it; empty when they can be saved
    // (a clone window refuses edits for its own reason and says nothing).
    QString savingRefusedReason() const;
    // The commands that change the datafile's records, fields, their order or its
    // text (EditorValidation::writesRecords). A window whose edits cannot be saved
    // refuses them: the validation chain disables their items and, sent anyway,
    // they only beep (addWindowAction).
    static bool changesDatafile(const QString &action);
    // The commands that change the shown record's text or fields in place.
    static bool editsShownRecord(const QString &action);
    // A change the window could not save, or an edit of a locked shown record.
    bool refusesChange(const QString &action) const;
    // The record lock, the one rule every path that changes a record asks (the
    // cells, the Freeform Text Area, drops, validation, the commands): whether
    // the record may be changed from this window now. Never in a window whose
    // edits cannot be saved, a clone, or while synchronising; never a locked
    // record. Without a record only the window is asked.
    bool recordTakesEdits(const RecordData *record) const;
    bool recordTakesEdits(const RecordDataPtr &record) const { return recordTakesEdits(record.get()); }
    bool shownRecordTakesEdits() const { return recordTakesEdits(m_session->shownRecord()); }
    // The lock button and the status line shown again for the shown record's lock.
    void showShownRecordLockState() { showLockState(m_session->shownRecord()); }

    // ---- links
    // Marks the links of the Freeform Text Area (web, e-mail, file, telephone and
    // record links); the record keeps only the characters.
    void activateFreeformLinks();
    // A link clicked in the Freeform Text Area or in a cell (its raw address): a
    // record link shows its record (loadLinkedRecord) and enters it in the history;
    // any other goes to openLink. True when handled.
    bool textViewClickedOnLinkAtIndex(const QString &link, int index);
    // Hands a web, mail, telephone or file link to the desktop. A file link to a
    // program, a script or a desktop entry shows its folder instead; one to a
    // missing file gets the alert. Other schemes do nothing (false).
    bool openLink(const QString &link);
    // Shows a linked record: at once when selected; otherwise after asking to select
    // it; a missing record (nothing) gets the alert.
    void loadLinkedRecord(const RecordDataPtr &record);
    void loadLinkedRecordDidEnd(int returnCode, const RecordDataPtr &record);

    // ---- status line
    void reloadStatusBar();

    // ---- record maintenance
    void deleteIfEmptyRecordAtIndex(qint64 index);
    void sortDatafileByWholeRecord();
    qint64 stripDuplicateRecords(bool compareRTFD);
    void removeDeletedFields();

    // ---- hit position and the find box
    // Selects the find box's text; the hit position becomes none.
    void freshenWindowContentSettings();
    void activateFindBox() override;
    // Gives the Freeform Text Area the focus, keeping its selection.
    void activateFreeformText(QObject *sender = nullptr);

    // ---- the Freeform Text Area's delegate
    bool textShouldBeginEditing() const;
    bool textViewShouldChangeText() const;
    void textDidChange();

    // ---- the search controller's requests
    // Selects the first (or last) character of the Freeform Text Area, scrolled
    // into view; nothing when it is empty.
    void highlightBeginningOfCurrentRecord();
    void highlightEndOfCurrentRecord();

    // ---- selecting and sorting
    // Whether the records may be reselected or reordered now: never while
    // synchronising, nor while a sheet is up on this window.
    bool canReorderRecords() const;
    // Fewer records are selected than the catalog holds.
    bool haveCurrentSelection() const;
    // What was typed into the shown record goes into it (cells committed, the
    // Freeform Text Area copied), before a command reads or reorders the records.
    void writeBackShownRecord() override;
    // Omits the shown record and shows the one that moved into its place (the
    // first when it was the last) ("deselectCurrentRecord:").
    void deselectCurrentRecord(QObject *sender = nullptr);
    // The selection before the last one ("revertToPreviousSelection:").
    void revertToPreviousSelection(QObject *sender = nullptr);
    // Selects exactly the omitted records; a beep when none is omitted ("switchToOmitted:").
    void switchToOmitted(QObject *sender = nullptr);
    // Every record selected again, the stored selection criteria reset, the shown
    // record shown again ("selectAllRecords:").
    void selectAllRecords(QObject *sender = nullptr);
    // Whether the Select Records sheet selects from the omitted records.
    bool fromOmitted() const { return m_session->fromOmitted(); }
    void setFromOmitted(bool fromOmitted) { m_session->setFromOmitted(fromOmitted); }
    // The Select Records sheet's OK: the criteria stored in the settings (when
    // given) and selected with, from the selected records or, by fromOmitted(),
    // from the omitted ones; the first selected record shown.
    void selectRecordsWithCriteria(const std::shared_ptr<SubsetSortCriteriaData> &criteria);
    // Sorts the catalog by the criteria (nothing: no sort), shows the first
    // record and marks the datafile changed.
    void sortRecordsWithCriteria(const std::shared_ptr<SortCriteriaData> &criteria);
    // A quick sort: the field at the sort column, or the freeform text at the
    // field count (or beyond), with that sort kind; the stored criteria stay.
    void sortDatafileByCriterionDescending(qint64 kind, bool descending);
    // Stores the criteria as the named sort task of the title (replacing one of
    // the same title) and rebuilds the Sort Tasks menu; nothing for an empty title.
    void addCriteriaWithTitle(const std::shared_ptr<SortCriteriaData> &criteria, const QString &title);

    // ---- the freeform line sort
    // Sorts the lines of the Freeform Text Area by their text, case-insensitively
    // (descending for a sender with tag 1), as one step Edit > Undo takes back
    // ("sortFreeformTextByLine:").
    void sortFreeformTextByLine(QObject *sender = nullptr);
    // Only where typing into the shown record's text may change it.
    bool canSortFreeformTextByLine() const;
    // The pieces between the separators, attributes kept; empty pieces stay, and a
    // text ending in a separator ends in an empty piece.
    static QList<text::AttributedString> componentsOfAttributedStringSeparatedByString(const text::AttributedString &string,
                                                                                       const QString &separator);

    // ---- printing
    // What printing does; without it the print commands are disabled.
    static void setPrintingHook(std::shared_ptr<EditorPrintingHook> hook);
    bool canPrint() const;
    void printCurrentRecord(QObject *sender = nullptr);
    void printAllIndividualBasicViewRecords(QObject *sender = nullptr);
    void printAllContinuousBasicViewRecords(QObject *sender = nullptr);
    void printAllListViewRecords(QObject *sender = nullptr);

    // ---- splitter and frames
    float currentSplitHeight() const;
    void setCurrentSplitHeight(float height);
    QString currentViewFrame() const;
    void setCurrentViewFrame(const QString &frame);
    void setupSplitterView();
    // Switches between Basic and List view ("switchView:").
    void switchView(QObject *sender = nullptr);
    // Applies the current view's stored frame and keeps the window on its screen.
    void applyViewFrame();
    void keepWindowOnScreen();
    // A view setting changed: the settings are written on close (not in a clone).
    void markViewSettingChanged();
    void changeSplitViewForNewFBDatafile();
    // The splitter's delegate.
    void splitViewDidResizeSubviews();

    // ---- other window state
    double currentScale() const { return g_currentScale; }
    quint64 sortColumn() const { return g_sortColumn; }
    void setSortColumn(quint64 column) { g_sortColumn = column; }
    // Inserts a field definition at the front of the field list.
    void addField(const QString &name);
    // The shown record's dates, names and size text (seven strings).
    QStringList recordInfo() const;
    static quint64 recordSize(const RecordDataPtr &record);
    // Bytes up to 1000, then kilobytes and megabytes with at most two decimals ("1.5 KB").
    static QString recordSizeText(quint64 size);

    // ---- editing commands (their menu items come with registerWithDocuments)
    // The shown record's address block as plain text on the clipboard ("copyAddressBlock:").
    void copyAddressBlock(QObject *sender = nullptr);
    // "uuid://" and the shown record's identifier on the clipboard ("copyRecordIdentifierToPasteboard:").
    void copyRecordIdentifierToPasteboard(QObject *sender = nullptr);
    // The text selected in the Freeform Text Area or a cell becomes the find box's text
    // ("copySelectionToFindBox:"); a beep when there is none.
    void copySelectionToFindBox(QObject *sender = nullptr);
    // Flips "MagnifyingGlassDisabled" ("toggleSearchOptionLock:").
    void toggleSearchOptionLock(QObject *sender = nullptr);
    // "&&" in place of the find box's selection ("insertAmpersand:").
    void insertAmpersand(QObject *sender = nullptr);
    // The date stamp at the caret of the focused text ("insertDateTime:").
    void insertDateTime(QObject *sender = nullptr);
    // The stamp of a moment, as the user defaults ask for it (date style, time, seconds).
    static QString dateTimeStamp(const QDateTime &moment);
    // Pastes into the Freeform Text Area in the style at its selection ("pasteAndMatchStyle:"),
    // or in the datafile's font and colours ("pastePlainText:").
    void pasteAndMatchStyle(QObject *sender = nullptr);
    void pastePlainText(QObject *sender = nullptr);
    // The font and ruler pasteboards onto the Freeform Text Area ("pasteFTAStyle:", "pasteFTARuler:").
    void pasteFTAStyle(QObject *sender = nullptr);
    void pasteFTARuler(QObject *sender = nullptr);
    // Removes the line breaks that begin the freeform text of every selected record
    // ("removeBlankLines:"); the shown record is written back first.
    void removeBlankLines(QObject *sender = nullptr);
    // Paints the selection with the highlighter colour, or back with the datafile's
    // background colour when it is highlighted ("toggleHighlighter:").
    void toggleHighlighter(QObject *sender = nullptr);
    // Shows or hides the Freeform Text Area's ruler ("toggleFreeformRuler:").
    void toggleFreeformRuler(QObject *sender = nullptr);
    // "updateLineWrapping:": the Basic table's wrapped rows again.
    void updateLineWrapping(QObject *sender = nullptr);

    // ---- field keys and focus
    // Edit the next or previous field of the shown record, wrapping; in List view the
    // freeform text column is passed over ("selectNextField:", "selectPreviousField:").
    void selectNextField(QObject *sender = nullptr);
    void selectPreviousField(QObject *sender = nullptr);
    // Show the next or previous record and edit the same field ("selectNextRecord:", "selectPreviousRecord:").
    void selectNextRecord(QObject *sender = nullptr);
    void selectPreviousRecord(QObject *sender = nullptr);
    // Edit the current field ("activateField:"); in the next record ("activateFieldInNextRecord:").
    void activateField(QObject *sender = nullptr);
    void activateFieldInNextRecord(QObject *sender = nullptr);

    // ---- the Freeform Text Area's scale and default font
    static constexpr quint64 ScaleStepCount = 14;
    static constexpr quint64 HundredPercentScaleIndex = 4;
    // The factor and label of a step (1.0 and no label outside the table).
    static double scaleFactorAt(quint64 index);
    static QString scaleLabelAt(quint64 index);
    // The application's Scale menu gets its fourteen items (tagged with their steps) once.
    static void fillScaleMenu(QMenu *menu);
    quint64 currentScaleIndex() const { return g_currentScaleIndex; }
    void applyScaleFactor(quint64 index);
    // A Scale menu item chosen ("scaleFTA:").
    void scaleFTA(QObject *sender);
    // One step up or down; a beep at the ends ("increaseScale:", "decreaseScale:").
    void increaseScale(QObject *sender = nullptr);
    void decreaseScale(QObject *sender = nullptr);
    void setScaleToOneHundred();
    // The current step again (the window became main).
    void resetScaleMenu();
    // Background colours out of every selected record's text ("stripAnomalousBackgroundColors:").
    void stripAnomalousBackgroundColors(QObject *sender = nullptr);
    // The datafile's font and no colours, underline or shadow: every selected record
    // ("changeAllToDefaultFont:"), the shown one ("changeCurrentRecordToDefaultFont:", shadows
    // stay), or the selected text with the default paragraph style too
    // ("changeSelectedTextToDefaultFontAndRuler:").
    void changeAllToDefaultFont(QObject *sender = nullptr);
    void changeCurrentRecordToDefaultFont(QObject *sender = nullptr);
    void changeSelectedTextToDefaultFontAndRuler(QObject *sender = nullptr);

    // ---- the record info palette
    // The application gives the palette through a provider that makes it on first
    // use; without one there is no palette.
    using RecordInfoPaletteProvider = std::function<RecordInfoPalette *()>;
    static void setRecordInfoPaletteProvider(RecordInfoPaletteProvider provider);
    RecordInfoPalette *recordInfoPaletteController() const;
    // Gives the palette this window's recordInfo(): after every load and when the
    // window becomes main.
    void updateRecordInfoPalette();
    // The shown record was edited or written back in this window: the palette
    // follows when this is the main window.
    void shownRecordEdited();

    // ---- progress sheet
    void startIndeterminateProgressPanel(const QString &message);
    void startUnthreadedIndeterminateProgressPanel(const QString &message);
    void incrementProgressPanel(const QString &message);
    void startMailProgressPanel(const QString &message);
    void incrementMailProgressPanel(const QString &message, quint64 fileCount);
    void endIndeterminateProgressPanel();

    // ---- synchronisation state
    bool nowSyncing() const override { return m_session->nowSyncing(); }
    // Turning it on paints the find box black.
    void setNowSyncing(bool syncing);
    bool remoteSyncFileClosing() const { return g_remoteSyncFileClosing; }
    void setRemoteSyncFileClosing(bool closing) { g_remoteSyncFileClosing = closing; }
    WindowController *synchronizationController() const { return g_synchronizationController; }
    void setSynchronizationController(WindowController *controller) { g_synchronizationController = controller; }
    EditorWindowController *remoteWindowController() const { return g_remoteWindowController; }
    void setRemoteWindowController(EditorWindowController *controller) { g_remoteWindowController = controller; }
    EditorWindowController *originalWindowController() const { return g_originalWindowController; }
    void setOriginalWindowController(EditorWindowController *controller) { g_originalWindowController = controller; }
    QUrl originalDatafileURL() const { return g_originalDatafileURL; }
    void setOriginalDatafileURL(const QUrl &url) { g_originalDatafileURL = url; }
    // Stops the network discovery of a synchronisation: what the synchronisation
    // folder gives setNetServicesShutdown at its registration (nothing without one).
    void shutDownNetServices();
    static void setNetServicesShutdown(std::function<void(EditorWindowController *controller)> shutdown);

    // ---- viewed-record history
    void insertInViewedRecordList(const RecordDataPtr &record) { m_session->insertInViewedRecordList(record); }
    // Removes every entry of the record (a deleted one).
    void removeFromViewedRecordList(const RecordDataPtr &record)
    {
        if (record)
            m_session->removeFromViewedRecordList({record->identifier()});
    }
    QStringList viewedRecordList() const { return m_session->viewedRecordList(); }
    qint64 currentRecordInList() const { return m_session->currentRecordInList(); }
    void setMovingInViewedRecordList(bool moving) { m_session->setMovingInViewedRecordList(moving); }

    // ---- record navigation and moving (actions "goToNextRecord:" ...)
    void goToFirstRecord(QObject *sender = nullptr);
    void goToLastRecord(QObject *sender = nullptr);
    void goToNextRecord() override { goToNextRecord(nullptr); }
    void goToNextRecord(QObject *sender);
    void goToPreviousRecord(QObject *sender = nullptr);
    void goBackOneRecord(QObject *sender = nullptr);
    void goForwardOneRecord(QObject *sender = nullptr);
    void goToRecordNumber(QObject *sender = nullptr);
    // n: the record number entered minus one.
    void gotoRecordSheetDidEnd(qint64 n);
    void makeThisTheFirstRecord(QObject *sender = nullptr);
    void makeThisTheLastRecord(QObject *sender = nullptr);
    void moveAfterRecordNumber(QObject *sender = nullptr);
    // n: the record number entered minus one; the shown record goes right after that record.
    void moveAfterRecordSheetDidEndReturnCode(qint64 n, int returnCode);

    // ---- menu and toolbar validation, the toolbar
    // The chain over the window's present state (EditorValidation).
    bool validateAction(const QString &action) const;
    bool validateMenuItem(ValidatedItem &item) const;
    bool validateToolbarItem(ValidatedItem &item) const;
    // Every item whose action passes through the window: the chain decides first.
    bool allowsAction(ValidatedItem &item) override;
    EditorValidationState validationState() const;
    // The "SwitchView" item shows the other view's image, in the current image set.
    void setToolbarViewButton(const QString &mode);
    // "toggleToolbarStyle:": the other image set ("GeneralToolbarFormat" 5 or 6) in every window.
    void toggleToolbarStyle(QObject *sender = nullptr);
    // "customizeToolbar:": the toolbar's customisation palette.
    void customizeToolbar(QObject *sender = nullptr);

Q_SIGNALS:
    // A record was shown (after every load).
    void recordShown(const RecordDataPtr &record);

protected:
    void loadWindow() override;
    bool windowShouldClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void makeSearchController();
    void registerActions();
    void registerSelectingActions();
    void registerToolbarActions();
    void registerEditingActions();
    static void addEditingMenuItems();
    // The settings' default font onto a range of the Freeform Text Area, as the
    // user's edit, without underline: pasted text is painted in the datafile's
    // colours, and loses its shadow; reset text loses its colours and its
    // shadow, unless the shadow is kept.
    enum class DefaultFontUse { Paste, Reset, KeepShadow };
    void applyDefaultFontToFreeformRange(int from, int to, DefaultFontUse use);
    // Pastes the clipboard at the Freeform Text Area's selection and restyles what
    // came in (its range), as one step to undo; answers the range.
    std::pair<int, int> pasteIntoFreeformText(const std::function<void(int from, int to)> &restyle);
    void registerObservers();
    bool isOwnDocument(const Notification &notification) const;
    void refreshFromMainWindow();
    EditorWindowController *mainWindowController() const;
    bool isDarkMode() const;
    void applyDarkMode();
    // The text and the find box check their spelling as it is typed unless the user turned it off.
    void applySpellCheckingPreference();
    // The Freeform Text Area written into the record (plain text and, unless mobile, RTFD).
    void copyFreeformTextIntoRecord(const RecordDataPtr &record);
    void showFreeformTextOfRecord(const RecordDataPtr &record);
    // ---- what the session asks of its view
    void writeBackTypedText() override;
    void writeBackTypedTextInPlace() override;
    void presentRecord(const RecordDataPtr &record) override;
    void didMoveToRecord() override;
    bool mayWriteDatafile() const override;
    void scheduleClose();
    // The lock button and the status line: the record shown locked, or edits refused.
    void showLockState(const RecordDataPtr &shown);
    bool isReadOnlyState() const;
    // Opening: the read-only state from the settings, or the lock file of a shared datafile.
    void settleReadOnlyStateAndLockFile();
    // Closing: the lock file this window made goes.
    void releaseLockFile();
    // A line sort's text, before or after it, shown in the Freeform Text Area.
    void showLineSortedText(const text::AttributedString &text);
    // A person's edit of the text ends what Edit > Redo could bring back.
    void endRedoOfDocument();
    bool canUndoInWindow() const;
    bool canRedoInWindow() const;
    void undoInWindow();
    void redoInWindow();

    // ---- state
    // The records side; made with the window, for its document.
    std::unique_ptr<DatafileSession> m_session;
    quint64 g_sortColumn = 0;
    double g_totalIncrements = 0.0;
    bool g_lockedOnOpening = false;
    bool g_splitViewPrefsSet = false;
    bool g_remoteSyncFileClosing = false;
    bool g_windowWillResize = false;
    bool g_preparing = false;
    QSize g_currentFrameSize;
    QSize g_proposedFrameSize;
    QString g_lockName;
    double g_currentScale = 1.0;
    QPointer<MenuItem> g_currentScaleMenuItem;
    quint64 g_currentScaleIndex = 4;

    // Synchronisation state, set by the synchronisation.
    QPointer<WindowController> g_synchronizationController;
    QPointer<EditorWindowController> g_originalWindowController;
    QUrl g_originalDatafileURL;
    QPointer<EditorWindowController> g_remoteWindowController;

    // ---- outlets
    // Children of this controller, made with it.
    EditorTableController *m_editorTableController = nullptr;
    EditorToolbarController *m_editorToolbarController = nullptr;
    // The window's widgets: the window owns them, and they clear when it goes.
    QPointer<FreeformTextView> m_freeformTextView;
    QPointer<QLineEdit> m_searchField;
    QPointer<QWidget> m_findBoxBar;
    QPointer<EditorSplitter> m_splitterView;
    QPointer<EditorStatusBar> m_statusBar;
    QPointer<QLabel> m_scaleInfo;
    QPointer<EditorProgressSheet> m_progressPanel;

    QPointer<DatafileDocument> m_document;
    // The lock file this window made, when it made one.
    std::unique_ptr<LockFile> m_lockFile;
    // The datafile opened read-only because another copy holds its lock.
    bool m_lockedByAnother = false;
    std::unique_ptr<EditorSearchHook> m_editorSearchController;
    // The shown record's RTFD as loaded: stored back as it came while the text is unchanged.
    std::unique_ptr<text::StoredRtfd> m_loadedRtfd;
    // The Freeform Text Area's revision when the shown record was loaded, and when
    // its text was last copied into a record (which one, then).
    quint64 m_freeformLoadedRevision = 0;
    quint64 m_freeformCopiedRevision = 0;
    std::weak_ptr<RecordData> m_freeformCopiedInto;
    bool m_countedOpen = false;
    bool m_closeSteps = false;
    std::function<bool()> m_closeHold;
    bool m_loadingRecord = false;
    // The palette was given the shown record's first freeform edit since it was loaded.
    bool m_recordInfoShowsEdit = false;
};
