/*
 * Builds a datafile's editor window, joins it to the session that holds its records, and answers
 * which part of it is in use. The constructor makes the session, registers the window's actions,
 * runs the installers collected beforehand and asks for the window last, so installers have to be
 * added before a datafile opens. Commands pass through addWindowAction(), which puts a refusal
 * check before those that write; record changes come back as the session's signal and refresh the
 * tables and status line. The widget pointers clear with the window, so the accessors can answer
 * null.
 */
#include "EditorWindowController.h"

#include "ActionRouter.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorEditingCommands.h"
#include "EditorImages.h"
#include "EditorProgressSheet.h"
#include "EditorSearchHook.h"
#include "EditorSessionCommands.h"
#include "EditorSplitter.h"
#include "EditorStatusBar.h"
#include "EditorTableController.h"
#include "EditorToolbarController.h"
#include "EditorValidation.h"
#include "FreeformLinks.h"
#include "FreeformTextView.h"
#include "MenuItem.h"
#include "ModalPresenter.h"
#include "QKSharedController.h"
#include "QKWindowCategories.h"
#include "SpellCheckedLineEdit.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "WindowTracker.h"
#include "text/Rtfd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

// The print commands of the File menu.
QList<MenuItemSpec> printMenuItems()
{
    using S = MenuItemSpec;
    // The closing separator belongs to the group: it parts the print commands from whatever
    // follows them in the menu.
    return {
        S::item(localizedString(QStringLiteral("Print Current Record...")), QStringLiteral("printCurrentRecord:"),
                QStringLiteral("p")),
        S::item(localizedString(QStringLiteral("Print Selected Records One by One...")),
                QStringLiteral("printAllIndividualBasicViewRecords:")),
        S::item(localizedString(QStringLiteral("Print Selected Records Continuously...")),
                QStringLiteral("printAllContinuousBasicViewRecords:")),
        S::item(localizedString(QStringLiteral("Print List View...")), QStringLiteral("printAllListViewRecords:")),
        S::separator(),
    };
}

// A function-local static is made on first use, so a folder can add its installer at any moment of
// the start, whatever order the program's files are initialised in.
QList<EditorWindowController::ActionInstaller> &actionInstallers()
{
    static QList<EditorWindowController::ActionInstaller> installers;
    return installers;
}

}  // namespace

// Reaches only controllers constructed afterwards, since the constructor runs the list once. Empty
// installers are dropped here, which lets that loop call each entry without a test.
void EditorWindowController::addActionInstaller(ActionInstaller installer)
{
    if (installer)
        actionInstallers().append(std::move(installer));
}

void EditorWindowController::addWindowAction(const QString &action, Responder::Handler handler,
                                             Responder::Validator validator)
{
    // Whether a command needs the check is settled once, by its name, at registration. The capture
    // moves the given handler into the wrapper before the wrapper is assigned over it.
    if (changesDatafile(action) || editsShownRecord(action)) {
        // A change the window could not save is refused here, for every command folder.
        handler = [this, action, handler = std::move(handler)](QObject *sender) {
            // Asked each time the command is sent, so a lock set or lifted after registration
            // counts at once.
            if (refusesChange(action)) {
                Workspace::beep();
                return;
            }
            // The wrapper is never empty, even when the handler it holds is, so the test for an
            // empty handler has to be made here.
            if (handler)
                handler(sender);
        };
    }
    addAction(action, std::move(handler), std::move(validator));
}

EditorWindowController::EditorWindowController(DatafileDocument *document)
    : WindowController(static_cast<QObject *>(nullptr)), m_session(std::make_unique<DatafileSession>(document)),
      m_document(document)
{
    m_session->setView(this);
    // Records added or removed, reselected or reordered by the session: the tables and the status line follow.
    connect(m_session.get(), &DatafileSession::recordsChanged, this, [this] {
        // The session exists before buildWindow() has made the table controller, so a change
        // announced in between finds none.
        if (m_editorTableController)
            m_editorTableController->reload();
        reloadStatusBar();
    });
    EditorImages::registerThemeIcons();
    registerActions();
    registerToolbarActions();
    // Installers run before the window is built and so find the outlets still null. An installer
    // must not add another one from here: the append could move the list while the loop walks it.
    for (const ActionInstaller &install : std::as_const(actionInstallers()))
        install(this);
    // The closing steps run before the document lets go of this controller.
    connect(this, &WindowController::windowWillClose, this, [this] { windowWillClose(); });
    // A copy saved under a new name is no longer read-only, nor held by another's
    // lock: the status line says so.
    if (document)
        connect(document, &Document::fileURLChanged, this, [this] {
            m_session->setLockedByAnother(false);
            showLockState(m_session->shownRecord());
        });
    // The tracker is shared by all windows, so the signal may name another one, or none. Without
    // the test of main, a null main window would equal a window not loaded yet and count as this
    // one.
    connect(&WindowTracker::shared(), &WindowTracker::mainWindowChanged, this, [this](QWidget *main) {
        if (main && main == windowIfLoaded())
            windowDidBecomeMain();
    });
    // Called for its effect, not its result: the window is made now, once the session and the
    // actions it relies on are in place.
    window();
}

EditorWindowController::~EditorWindowController()
{
    // The search controller goes while the session still has its catalog and record; left to
    // member destruction, it would outlast both calls below. The session is emptied here, while
    // this object is still whole as its view.
    m_editorSearchController.reset();
    m_session->setCatalog(nullptr);
    m_session->setShownRecord(nullptr);
}

void EditorWindowController::registerWithDocuments()
{
    EditorEditingCommands::addMenuItems();
    DatafileDocument::setWindowControllerFactory(
        [](DatafileDocument *document) -> WindowController * { return new EditorWindowController(document); });
    // What a datafile's reading asks shows as an alert, before its window exists.
    DatafileDocument::setQuestionAsker([](Alert question) { return question.runModal(); });
    // A second call sets the factory and the asker again, but must not put the same items into the
    // menus twice.
    static bool menuAdded = false;
    if (!menuAdded) {
        menuAdded = true;
        QKSharedController::addMainMenuItems(QStringLiteral("File"), printMenuItems(), QStringLiteral("quit:"));
        QKSharedController::addMainMenuItems(QStringLiteral("Records"), EditorSessionCommands::recordsMenuItems());
        using S = MenuItemSpec;
        QKSharedController::addMainMenuItems(
            QStringLiteral("View"),
            {S::item(localizedString(QStringLiteral("Switch View")), QStringLiteral("switchView:"), QStringLiteral("V")),
             S::separator(),
             S::item(localizedString(QStringLiteral("Hide Toolbar")), QStringLiteral("toggleToolbarShown:")),
             S::item(localizedString(QStringLiteral("Customize Toolbar...")), QStringLiteral("customizeToolbar:")),
             S::item(localizedString(QStringLiteral("Toggle Toolbar Style")), QStringLiteral("toggleToolbarStyle:"))});
    }
}

// ---- the window

void EditorWindowController::loadWindow()
{
    buildWindow();
}

// Makes the widgets from the top down, then the parts that need them. The QMainWindow starts
// without a parent and owns the widgets placed in it.
void EditorWindowController::buildWindow()
{
    auto *w = new QMainWindow;
    w->setObjectName(QStringLiteral("EditorWindow"));
    w->resize(720, 640);

    auto *central = new QWidget(w);
    central->setObjectName(QStringLiteral("editorContent"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->setSpacing(4);

    m_findBoxBar = new QWidget(central);
    m_findBoxBar->setObjectName(QStringLiteral("findBoxBar"));
    auto *findBoxLayout = new QHBoxLayout(m_findBoxBar);
    findBoxLayout->setContentsMargins(0, 0, 0, 0);
    findBoxLayout->setSpacing(2);
    m_searchField = new SpellCheckedLineEdit(m_findBoxBar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setClearButtonEnabled(true);
    // The stretch of 1 gives the field the width left over by the buttons that are put into this
    // row later.
    findBoxLayout->addWidget(m_searchField, 1);
    layout->addWidget(m_findBoxBar);

    m_splitterView = new EditorSplitter(central);
    // Only the splitter has a stretch, so it takes the height gained: a window pulled from 640 to
    // 740 gives it the 100 more, while the find box and status line keep theirs.
    layout->addWidget(m_splitterView, 1);

    // Both splitter boxes must already have a layout, as the tab view and the text view are added
    // to it directly.
    m_editorTableController = new EditorTableController(this, m_splitterView->topBox());
    m_splitterView->topBox()->layout()->addWidget(m_editorTableController->modeTabView());

    m_freeformTextView = new FreeformTextView(m_splitterView->bottomBox());
    m_splitterView->bottomBox()->layout()->addWidget(m_freeformTextView);
    // Both questions must be answered yes before an edit goes in; the second is not asked once the
    // first has refused.
    m_freeformTextView->setEditingGate([this] { return textShouldBeginEditing() && textViewShouldChangeText(); });
    connect(m_freeformTextView, &FreeformTextView::textDidChange, this, [this] { textDidChange(); });
    connect(m_freeformTextView, &FreeformTextView::linkClicked, this,
            [this](const QString &link, int index) { FreeformLinks::textViewClickedOnLinkAtIndex(this, link, index); });

    m_statusBar = new EditorStatusBar(central);
    // The label belongs to the status bar; this is a second pointer to it, which clears when the
    // bar goes.
    m_scaleInfo = m_statusBar->scaleInfo();
    layout->addWidget(m_statusBar);
    // The lock button sends its command along the window's chain, to whichever folder serves it.
    connect(m_statusBar->recordLockedButton(), &QAbstractButton::clicked, this, [this] {
        ActionRouter::sendAction(QStringLiteral("toggleRecordLocked:"), m_statusBar->recordLockedButton(),
                                 windowIfLoaded());
    });

    w->setCentralWidget(central);

    m_progressPanel = new EditorProgressSheet(w);
    m_progressPanel->setParentWindow(w);

    // Connected after the boxes are filled, so resizing during the build does not reach the
    // handler.
    connect(m_splitterView, &EditorSplitter::didResizeSubviews, this, [this] { splitViewDidResizeSubviews(); });

    // Without a main controller the window is simply left without the main menu.
    if (QKSharedController *app = QKSharedController::mainController())
        app->installMainMenu(w);
    m_editorToolbarController = new EditorToolbarController(this, this);
    m_editorToolbarController->setWindow(w);
    m_editorToolbarController->awakeFromNib();
    // Until this call the base class does not know the window, so code run by the steps above
    // cannot get it from windowIfLoaded(). The search controller comes after it, to start from a
    // complete window.
    setWindow(w);
    makeSearchController();
}

// This controller's own window, not the one that is main in the application; null if it is not a
// QMainWindow.
QMainWindow *EditorWindowController::mainWindow()
{
    return qobject_cast<QMainWindow *>(window());
}

// Watches without consuming: the base class decides first, and its answer is returned unchanged,
// so moves and resizes still reach the window. What it has handled is not looked at again.
bool EditorWindowController::eventFilter(QObject *watched, QEvent *event)
{
    const bool handled = WindowController::eventFilter(watched, event);
    if (watched == windowIfLoaded() && !handled) {
        switch (event->type()) {
        case QEvent::Move:
            windowDidMove();
            break;
        case QEvent::Resize:
            windowDidResize();
            break;
        // Either event can announce a switch between light and dark. When both arrive,
        // darkModeChanged() runs twice, so it has to bear repeating.
        case QEvent::ThemeChange:
        case QEvent::ApplicationPaletteChange:
            darkModeChanged();
            break;
        default:
            break;
        }
    }
    return handled;
}

// ---- document, settings, catalog

DatafileDocument *EditorWindowController::document() const
{
    // The base class's document comes first. The constructor hands its document to m_document and
    // not to the base, so the fallback serves until the base has one, and turns null when that
    // document is destroyed.
    if (auto *own = qobject_cast<DatafileDocument *>(WindowController::document()))
        return own;
    return m_document.data();
}

// Without a document the answer is the general settings instead of null, unlike datafileCatalog(),
// whose callers must test for null.
std::shared_ptr<DatafileSettingsData> EditorWindowController::settings() const
{
    DatafileDocument *doc = document();
    return doc ? doc->datafileSettings() : DatafileSettingsData::settings();
}

std::shared_ptr<SubsetSortedData> EditorWindowController::datafileCatalog() const
{
    DatafileDocument *doc = document();
    return doc ? doc->datafileCatalog() : nullptr;
}

bool EditorWindowController::isMobile() const
{
    DatafileDocument *doc = document();
    return doc && doc->isMobile();
}

// Counts the document's windows, so it is true in the original and the clone alike: one controller
// gives false, two give true. Which of them is the clone is known to the session's isClone().
bool EditorWindowController::hasClone() const
{
    DatafileDocument *doc = document();
    return doc && doc->windowControllers().size() >= 2;
}

bool EditorWindowController::hasSyncID() const
{
    return !settings()->syncID().isEmpty();
}

void EditorWindowController::setIsClone(bool clone)
{
    m_session->setIsClone(clone);
}

// With the mark untranslated, "Books" becomes "Books-CLONE" in a clone and stays "Books"
// elsewhere; the document's own name is not touched.
QString EditorWindowController::windowTitleForDocumentDisplayName(const QString &displayName) const
{
    // A clone keeps its mark whenever the title follows the document's name.
    return m_session->isClone() ? displayName + localizedString(QStringLiteral("-CLONE")) : displayName;
}

// ---- outlets

FreeformTextView *EditorWindowController::freeformTextView() const
{
    return m_freeformTextView.data();
}

QLineEdit *EditorWindowController::searchField() const
{
    return m_searchField.data();
}

QWidget *EditorWindowController::findBoxBar() const
{
    return m_findBoxBar.data();
}

EditorSplitter *EditorWindowController::splitterView() const
{
    return m_splitterView.data();
}

EditorStatusBar *EditorWindowController::statusBar() const
{
    return m_statusBar.data();
}

QLabel *EditorWindowController::scaleInfo() const
{
    return m_scaleInfo.data();
}

EditorProgressSheet *EditorWindowController::progressPanel() const
{
    return m_progressPanel.data();
}

QWidget *EditorWindowController::splitterTopBox() const
{
    return m_splitterView ? m_splitterView->topBox() : nullptr;
}

QWidget *EditorWindowController::splitterBottomBox() const
{
    return m_splitterView ? m_splitterView->bottomBox() : nullptr;
}

// The text view scrolls itself, through its viewport, and so stands for its own scroll view.
QWidget *EditorWindowController::freeformScrollView() const
{
    return m_freeformTextView;
}

QAbstractButton *EditorWindowController::recordNumberButton() const
{
    return m_statusBar ? m_statusBar->recordNumberButton() : nullptr;
}

QAbstractButton *EditorWindowController::selectionButton() const
{
    return m_statusBar ? m_statusBar->selectionButton() : nullptr;
}

QAbstractButton *EditorWindowController::recordLockedButton() const
{
    return m_statusBar ? m_statusBar->recordLockedButton() : nullptr;
}

QProgressBar *EditorWindowController::progressBar() const
{
    return m_progressPanel ? m_progressPanel->progressBar() : nullptr;
}

// With the panel gone the bar is not taken, and progressBar() goes on answering null.
void EditorWindowController::setProgressBar(QProgressBar *bar)
{
    if (m_progressPanel)
        m_progressPanel->setProgressBar(bar);
}

QLabel *EditorWindowController::progressMessage() const
{
    return m_progressPanel ? m_progressPanel->progressMessage() : nullptr;
}

void EditorWindowController::setProgressMessage(QLabel *message)
{
    if (m_progressPanel)
        m_progressPanel->setProgressMessage(message);
}

// ---- which part is active

namespace {
// Qt's focusWidget() remembers the window's last focused child even while another window is
// active, so the tests below also hold for a window in the background.
QWidget *firstResponderOf(QWidget *window)
{
    return window ? window->focusWidget() : nullptr;
}
}  // namespace

bool EditorWindowController::searchFieldAreaActive() const
{
    QWidget *focus = firstResponderOf(windowIfLoaded());
    return focus && focus == m_searchField;
}

bool EditorWindowController::freeformTextAreaActive() const
{
    QWidget *focus = firstResponderOf(windowIfLoaded());
    // The focus may rest on the view or on the viewport inside it; both count as the text area.
    return focus && m_freeformTextView && (focus == m_freeformTextView || focus == m_freeformTextView->viewport());
}

bool EditorWindowController::fieldTextActive() const
{
    return tableViewActive();
}

// Decided by elimination: any focused widget that is neither the find box nor the text area
// counts, a focused button included. isEditingField() is the narrower question, whether a cell is
// being edited.
bool EditorWindowController::tableViewActive() const
{
    QWidget *focus = firstResponderOf(windowIfLoaded());
    // A window with no focus widget has no table in editing either.
    return focus && !searchFieldAreaActive() && !freeformTextAreaActive();
}

bool EditorWindowController::isEditingField() const
{
    return m_editorTableController && m_editorTableController->isEditing();
}

// ---- the find box and focus

void EditorWindowController::freshenWindowContentSettings()
{
    if (m_searchField)
        m_searchField->selectAll();
    // Reset even when the find box is gone, as the hit position belongs to the session.
    m_session->setLastHitField(DatafileSession::NoHitField);
}

// Moves the focus as well as selecting, where freshenWindowContentSettings() leaves the focus
// alone.
void EditorWindowController::activateFindBox()
{
    if (!m_searchField)
        return;
    m_searchField->setFocus(Qt::OtherFocusReason);
    m_searchField->selectAll();
}

void EditorWindowController::activateFreeformText(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_freeformTextView)
        m_freeformTextView->setFocus(Qt::OtherFocusReason);
}

// Without a table controller, editing is ended by force anywhere in the window. windowIfLoaded()
// is asked, not window(), so that ending an edit does not build a window.
void EditorWindowController::endEditing()
{
    if (m_editorTableController)
        m_editorTableController->endEditing();
    else if (QWidget *w = windowIfLoaded())
        QKWindowCategories::forceEndEditingForView(w, nullptr);
}

void EditorWindowController::setupTables()
{
    if (m_editorTableController)
        m_editorTableController->setupTables();
}
