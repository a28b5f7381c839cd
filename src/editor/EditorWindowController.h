#pragma once

// The editor window of one open datafile, and the hub through which the rest of
// the application reaches the document, its settings and its records' session.
//
// The window (a QMainWindow) holds the find box, a splitter with the tables
// above (EditorTableController's mode tabs) and the Freeform Text Area below,
// and a status line (record number, selection count, lock button). Positions
// are selection indexes (positions among the selected catalog entries) unless a
// name says catalog index.
//
// The records side of the window (the catalog in use, the shown record and its
// dirty state, the viewed-record history, the save gate and lock, the
// synchronising flag, moving among, selecting, sorting and cleaning up records)
// is its DatafileSession (src/session/), which it owns and observes: the session
// asks it, as its View, to write back what was typed and to show a record, and
// tells it by signals when the records change. Record commands work on the
// session (window->session()); the window keeps its widgets, the find box, the
// splitter, the scale, validation and the printing hooks. The editor's own
// commands live in collaborators that install their actions on each window:
//   EditorSessionCommands   the Records menu, selecting and quick sorts, routed to the session
//   EditorEditingCommands   copies, date stamp, paste variants, blank lines, highlighter, default font
//   EditorFieldKeys         the field keys and the commands that edit a field
//   FreeformLineSort        the freeform line sort, Edit > Undo and Redo of the window
//   FreeformLinks           the Freeform Text Area's links, following links, linked records
//   SortTasksMenu           the Sort Tasks menu
//   RecordNumberSheets      the Go To Record, Move Record and Combine Files sheets
// Its definitions are spread over files by concern:
//   EditorWindowController.cpp            construction, window, accessors, focus and the find box
//   EditorWindowControllerPrepare.cpp     preparation, first record, find box, size warning
//   EditorWindowControllerLife.cpp        actions, notifications, window delegate, closing, clone refresh
//   EditorWindowControllerShownRecord.cpp showing a record in the window, writing back what was typed, status line
//   EditorWindowControllerProtection.cpp  the password prompt, the lock button, lock alerts, refused changes
//   EditorWindowControllerMaintenance.cpp deleted fields (the session's, the table's row)
//   EditorWindowControllerRecords.cpp     what the session asks of its view
//   EditorWindowControllerSplitter.cpp    splitter, frames, progress sheet, record info palette, adding a field
//   EditorWindowControllerSync.cpp        synchronisation state
//   EditorWindowControllerSearch.cpp      the search controller, highlighting the text's ends
//   EditorWindowControllerPrinting.cpp    the print commands
//   EditorWindowControllerValidation.cpp  menu and toolbar validation, the toolbar
//   EditorWindowControllerScale.cpp       the Freeform Text Area's scale
//   EditorWindowControllerViewSwitch.cpp  switching between Basic and List view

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
class MenuItem;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QProgressBar;
class RecordInfoPalette;
class SubsetSortedData;
struct Notification;
namespace text {
class StoredRtfd;
}

class EditorWindowController : public WindowController, public DatafileWindow, private DatafileSession::View {
    Q_OBJECT
public:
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
    // Prepares the window for its document, in the fixed order, and shows the first record.
    void prepare() override;
    void adjustFindBox();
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
    void didChangeFieldFormat(const Notification &notification);
    void datafileReverted(const Notification &notification);
    void emptySelectionAlert(const Notification &notification);
    void darkModeChanged();

    // Window delegate answers.
    void windowDidBecomeMain();
    void windowDidMove();
    void windowDidResize();
    QSize windowWillResizeToSize(const QSize &proposedSize);
    void windowDidEndSheet() override;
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
    // The records side of the window: the catalog in use, the shown record, where
    // it is among the records, the save gate. Record commands work on it.
    DatafileSession &session() const { return *m_session; }
    DatafileRecordSession *recordSession() override { return m_session.get(); }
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

    // ---- writing back (showing a record is the session's)
    // Writes the shown record back before record is shown; with nothing, writes it back in
    // place and returns to the cell being edited.
    void saveIfDifferentRecord(const RecordDataPtr &record);
    // Shows a valid record (as the session asks of its view; a followed link too):
    // its lock, its text, the tables, the status line, the palette.
    void presentRecord(const RecordDataPtr &record) override;
    // Copies the Freeform Text Area into the shown record (after ending table editing).
    void updateCurrentRecord();
    // Commits the tables' field editor.
    void endEditing() override;
    bool isEditingField() const override;

    // ---- password gate, read-only state and lock file (the session's; the window asks and tells)
    // The password sheet says the right password was entered (before it ends).
    void remoteSetCanSaveChanges(bool canSave);
    // The password gate: runs once per window, a moment after it first becomes main.
    // With a password the application's password prompt asks for it.
    void setCanSaveChanges();
    // The password sheet ended with OK (code 1); goodPasswordEntered is its flag.
    void enterPasswordSheetDidEnd(bool goodPasswordEntered, int returnCode);
    // The application's password sheet, begun on the window with the password to
    // compare with; it answers through remoteSetCanSaveChanges and
    // enterPasswordSheetDidEnd. The application sets it at start (the editor does
    // not know the application's sheets); without one a password cannot be given.
    using PasswordPrompt = std::function<void(EditorWindowController *window, const QString &password)>;
    static void setPasswordPrompt(PasswordPrompt prompt);
    // The alerts that say why changes cannot be saved (shown only on a visible window).
    void datafileLocked();
    void datafileReadOnly();
    // The commands that change the datafile's records, fields, their order or its
    // text (EditorValidation::writesRecords). A window whose edits cannot be saved
    // refuses them: the validation chain disables their items and, sent anyway,
    // they only beep (addWindowAction).
    static bool changesDatafile(const QString &action);
    // The commands that change the shown record's text or fields in place.
    static bool editsShownRecord(const QString &action);
    // A change the window could not save, or an edit of a locked shown record.
    // Every editor of the window (cells and the freeform text) asks the session's
    // record lock too: an edit that can never be saved would be lost without a word.
    bool refusesChange(const QString &action) const;
    // The lock button and the status line shown again for the shown record's lock.
    void showShownRecordLockState() { showLockState(m_session->shownRecord()); }

    // ---- status line
    void reloadStatusBar();

    // ---- record maintenance
    // The values of deleted fields go (the session's), the Basic table's first row selected.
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

    // ---- the Freeform Text Area's scale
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

    // ---- the record info palette
    // The application gives the palette through a provider that makes it on first
    // use; without one there is no palette.
    using RecordInfoPaletteProvider = std::function<RecordInfoPalette *()>;
    static void setRecordInfoPaletteProvider(RecordInfoPaletteProvider provider);
    RecordInfoPalette *recordInfoPaletteController() const;
    // Gives the palette the session's shownRecordInfo(): after every load and when the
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

    // ---- synchronisation state (the session's flag)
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
    void registerToolbarActions();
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
    void writeBackShownRecord() override;
    void writeBackTypedTextKeepingEditing() override { saveIfDifferentRecord(nullptr); }
    void didMoveToRecord() override;
    bool showsSheet() const override;
    void scheduleClose();
    // The lock button and the status line: the record shown locked, or edits refused.
    void showLockState(const RecordDataPtr &shown);
    // Opening: the session settles the read-only state and the lock file; the window tells why.
    void settleReadOnlyStateAndLockFile();

    // ---- state
    // The records side; made with the window, for its document.
    std::unique_ptr<DatafileSession> m_session;
    quint64 g_sortColumn = 0;
    double g_totalIncrements = 0.0;
    bool g_splitViewPrefsSet = false;
    bool g_remoteSyncFileClosing = false;
    bool g_windowWillResize = false;
    bool g_preparing = false;
    QSize g_currentFrameSize;
    QSize g_proposedFrameSize;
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
