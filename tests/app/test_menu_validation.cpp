// The validation chain of an editor window, seen where a person sees it: the
// items of the window's menus as they open and the items of its toolbar, for
// each command in the states that enable and disable it. The application is
// the real one, with every command folder registered, so an item whose command
// a later folder brings stays disabled until that command exists.

#include "AppTestSupport.h"
#include "DatafileFixtures.h"
#include "TestDriver.h"
#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "editor/EditorToolbarController.h"
#include "editor/EditorWindowController.h"
#include "editor/FreeformTextView.h"
#include "model/SubsetSortedData.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/MenuBuilder.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/Toolbar.h"
#include "platform/WriteQueue.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using datafilefixtures::fieldId;
using datafilefixtures::recordId;

// What the datafile of a state holds.
struct Shape {
    // The defaults are the plain datafile that most states use: two fields, three records, nothing
    // locked, no special settings. A state changes only what makes it different.
    int fields = 2;
    int records = 3;
    bool lockFirst = false;
    // The initialiser runs for every Shape constructed, so a setting inserted for one state does
    // not reach the datafile of another.
    plist::DictionaryPtr settings = plist::Dictionary::make();
};

// Covers the states that live in the file itself. A name not listed here, such as "subset",
// "history" or "clone", falls through to the default shape, and windowInState brings it about once
// the window is open. A misspelt state would therefore quietly test the plain datafile.
Shape shapeFor(const QString &state)
{
    Shape shape;
    if (state == QLatin1String("no record"))
        shape.records = 0;
    else if (state == QLatin1String("one record"))
        shape.records = 1;
    else if (state == QLatin1String("no fields"))
        shape.fields = 0;
    else if (state == QLatin1String("locked record"))
        shape.lockFirst = true;
    else if (state == QLatin1String("Sync ID"))
        shape.settings->insert(QStringLiteral("SyncID"), plist::Value(QStringLiteral("5C4D3E2F-0000-4000-8000-000000000001")));
    else if (state == QLatin1String("read-only"))
        shape.settings->insert(QStringLiteral("ReadOnly"), plist::Value(true));
    else if (state == QLatin1String("password not given"))
        shape.settings->insert(QStringLiteral("Munge"), plist::Value(QStringLiteral("secret")));
    return shape;
}

// Fields and records are numbered from 1, the same numbers windowInState and the tests rely on
// when they name a record by recordId. A count of zero skips its loop and leaves that list empty.
QString writeShape(const QString &path, const Shape &shape)
{
    QList<plist::DictionaryPtr> fields;
    for (int f = 1; f <= shape.fields; ++f)
        fields.append(datafilefixtures::fieldDictionary(fieldId(f), QStringLiteral("Field %1").arg(f), 150.0));
    QList<datafilefixtures::CatalogRecord> records;
    for (int r = 1; r <= shape.records; ++r) {
        auto values = plist::Dictionary::make();
        // Each value names its own place, so record 2 holds "r2 f1" and "r2 f2". With no fields
        // the dictionary stays empty but the record is still written.
        for (int f = 1; f <= shape.fields; ++f)
            values->insert(fieldId(f), plist::Value(QStringLiteral("r%1 f%2").arg(r).arg(f)));
        auto record = datafilefixtures::recordDictionary(recordId(r), values, QStringLiteral("text of %1").arg(r));
        // The key is written for every record, as false where it does not apply. Only record 1 can
        // be locked, because that is the record the "locked record" rows expect to be shown.
        record->insert(QStringLiteral("RecordLocked"), plist::Value(shape.lockFirst && r == 1));
        // Every record gets a different date, rising with its number: 1700000001 for the first,
        // 1700000003 for the third.
        datafilefixtures::setRecordDates(record, 1700000000.0 + r);
        records.append({record, true});
    }
    return datafilefixtures::writeDatafile(path, shape.settings, fields, records);
}

// Every toolbar item (group members included) that sends the action.
ToolbarItemArray toolbarItemsFor(EditorWindowController *wc, const QString &action)
{
    ToolbarItemArray found;
    for (const ToolbarItemPtr &item : wc->editorToolbarController()->toolbarItems()) {
        // An item and its subitems are tested separately, so a group can match by itself, through
        // its members, or both. The search goes one level down, and an empty result means the
        // toolbar has no item for the action.
        if (item->action() == action)
            found.append(item);
        for (const ToolbarItemPtr &sub : item->subitems())
            if (sub->action() == action)
                found.append(sub);
    }
    return found;
}

}  // namespace

// Each data row gets a freshly launched application and a datafile of its own, so no state carries
// over from row to row. The first test compares the window's answer with its menu and toolbar
// items; the second checks that a shortcut obeys the same answer.
class TestMenuValidation : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The driver is created before the controller and released after it, so it is there for the
    // controller's whole life, launch and teardown included.
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;

    // Opens a datafile in the state and answers the window whose items are looked at.
    EditorWindowController *windowInState(const QString &state)
    {
        // The counter runs on through all rows of the process, giving v1.nv3, v2.nv3 and so on, so
        // no two rows share a file name even though the folder is also new each time.
        static int n = 0;
        const QString path = writeShape(m_dir->filePath(QStringLiteral("v%1.nv3").arg(++n)), shapeFor(state));
        // Filled in by the callback and read straight after the call, so the open has to finish
        // before the call returns. If it fails, the pointer stays null, the cast below gives null
        // too, and the row is reported as failed.
        Document *opened = nullptr;
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [&](Document *document, bool, const QString &) { opened = document; });
        auto *doc = qobject_cast<DatafileDocument *>(opened);
        if (!doc || doc->windowControllers().isEmpty()) {
            // qFail records the failure but does not leave the function. The null return is what
            // lets the caller's QVERIFY end the test before the window is used.
            QTest::qFail(qPrintable(path + " did not open in an editor window"), __FILE__, __LINE__);
            return nullptr;
        }
        auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
        // The password gate runs a second after the window became main.
        if (state != QLatin1String("password not given"))
            m_driver->advanceClock(1.1);
        if (state == QLatin1String("subset")) {
            // Leaving out record 3 keeps two of the three records selected, which separates the
            // commands that need the full selection from those that need a partial one.
            wc->session().catalog()->omitIdentifierRebuild(recordId(3), true);
            wc->session().showRecordAtIndex(0);
        } else if (state == QLatin1String("history")) {
            // One step forward from the first record gives Back somewhere to go and leaves Forward
            // with nothing, as the two "history" rows expect.
            ActionRouter::sendAction(QStringLiteral("goToNextRecord:"), nullptr, wc->window());
        } else if (state == QLatin1String("synchronising")) {
            // Only the flag is raised; no synchronisation is started here. The tests lower it
            // again at their end, before cleanup closes the document.
            wc->setNowSyncing(true);
        } else if (state == QLatin1String("text area")) {
            // A real click moves the keyboard focus into the text, which the commands for styling
            // text depend on. It goes to the viewport because that is the widget that receives
            // mouse events in a Qt scroll area.
            QTest::mouseClick(wc->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        } else if (state == QLatin1String("find box")) {
            QTest::mouseClick(wc->searchField(), Qt::LeftButton);
        } else if (state == QLatin1String("clone")) {
            // The clone is a second window on the document that is already open, next to its first
            // one. It is marked as a clone before it is prepared and shown, so both steps run with
            // the mark in place.
            auto *clone = new EditorWindowController(doc);
            doc->addWindowController(clone);
            clone->setIsClone(true);
            clone->prepare();
            clone->showWindow();
            // From here on the checks look at the clone, not at the document's first window.
            wc = clone;
        }
        return wc;
    }

    // What a person sees of the menu item: its menu is opened, it is validated.
    static std::optional<bool> menuItemEnabled(EditorWindowController *wc, const QString &action)
    {
        auto *window = qobject_cast<QMainWindow *>(wc->window());
        // No main window or no item for the action gives an empty answer rather than false, so the
        // caller can tell "not in the menus" from "disabled".
        MenuItem *item = window ? MenuBuilder::itemWithAction(window->menuBar(), action) : nullptr;
        if (!item)
            return std::nullopt;
        // An action can sit in several menus and in other widgets as well. Each menu among them is
        // told that it is about to show; the rest are passed over.
        const auto shownIn = item->associatedObjects();
        for (QObject *o : shownIn) {
            if (auto *menu = qobject_cast<QMenu *>(o))
                Q_EMIT menu->aboutToShow();
        }
        // Read only after the signals, since the enabled state from before them may belong to an
        // earlier moment.
        return item->isEnabled();
    }

private Q_SLOTS:
    // Runs once for the whole class, before any row launches a controller, so the document types
    // and command folders are already registered at every launch.
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }
    void init()
    {
        apptest::resetDefaults();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY2(m_dir->isValid(), qPrintable(m_dir->errorString()));
        m_driver = std::make_unique<TestDriver>();
        // This has to stand between the reset, which would wipe it, and the launch, which is to
        // find it already set.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->launch();
        // Runs the timers that are already due after the launch, so they do not go off in the
        // middle of a row.
        m_driver->fireDueTimers();
    }
    void cleanup()
    {
        for (Document *document : DocumentController::sharedDocumentController().documents())
            document->close();
        // Closing comes first so that writes it may queue are waited for as well, for up to ten
        // seconds, while the temporary folder still exists.
        QVERIFY(WriteQueue::waitForAll(10000));
        m_driver->processDeferredDeletes();
        m_controller.reset();
        // Checked after the controller is gone, so that anything unexpected during its teardown
        // counts too, and before the driver holding the list is released.
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        m_dir.reset();
        // Deletions posted by the last steps are carried out now instead of during the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void everyItemFollowsTheChain_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("chain");  // the chain's answer
        QTest::addColumn<bool>("item");   // the items, once the command exists
        // Leaving out the last argument means the items answer as the chain does; an optional is
        // used so that an explicit false differs from nothing given. The row is named after action
        // and state, so each pair should appear once.
        const auto row = [](const char *action, const char *state, bool chain, std::optional<bool> item = {}) {
            QTest::addRow("%s %s", action, state) << QString::fromLatin1(action) << QString::fromLatin1(state) << chain
                                                  << item.value_or(chain);
        };
        // Navigation: everywhere but while synchronising; Back and Forward by the history.
        row("goToNextRecord:", "all selected", true);
        row("goToNextRecord:", "clone", true);
        row("goToNextRecord:", "synchronising", false);
        row("goToFirstRecord:", "synchronising", false);
        row("goBackOneRecord:", "all selected", false);
        row("goBackOneRecord:", "history", true);
        row("goForwardOneRecord:", "history", false);
        row("goToRecordNumber:", "clone", true);
        row("goToNextRecord:", "read-only", true);
        // Moving records needs every record selected and a window that can save.
        row("makeThisTheFirstRecord:", "all selected", true);
        row("makeThisTheFirstRecord:", "subset", false);
        row("makeThisTheFirstRecord:", "clone", false);
        row("makeThisTheLastRecord:", "no record", false);
        row("moveAfterRecordNumber:", "all selected", true);
        row("moveAfterRecordNumber:", "password not given", false);
        row("moveAfterRecordNumber:", "read-only", false);
        // Adding and deleting.
        row("addRecord:", "all selected", true);
        // An empty datafile still accepts its first record, while deleting there is refused.
        row("addRecord:", "no record", true);
        row("addRecord:", "clone", false);
        row("addRecord:", "password not given", false);
        row("addRecord:", "read-only", false);
        row("addRecord:", "synchronising", false);
        row("addRecordWithToggle:", "clone", false);
        row("deleteRecord:", "all selected", true);
        // Deleting needs a record to remain: it is allowed with three records and refused with one
        // or none.
        row("deleteRecord:", "one record", false);
        row("deleteRecord:", "no record", false);
        row("deleteRecord:", "clone", false);
        row("deleteRecord:", "read-only", false);
        row("deleteRecordWithToggle:", "all selected", true);
        row("deleteRecordWithToggle:", "one record", false);
        // This is the mirror of moving records: refused while everything is selected, allowed once
        // a subset is.
        row("deleteAllSelectedRecords:", "all selected", false);
        row("deleteAllSelectedRecords:", "subset", true);
        row("selectAllRecords:", "subset", true);
        row("selectAllRecords:", "all selected", false);
        // Fields.
        row("modifyFields:", "all selected", true);
        // Defining fields stays possible when there are none, unlike filling or totalling them.
        row("modifyFields:", "no fields", true);
        row("modifyFields:", "clone", false);
        row("modifyFields:", "read-only", false);
        row("fillEmptyFields:", "all selected", true);
        row("fillEmptyFields:", "no fields", false);
        row("totalFieldContents:", "no fields", false);
        row("addFieldWithContent:", "all selected", true);
        row("addFieldWithContent:", "Sync ID", false);
        row("moveTextElements:", "Sync ID", false);
        row("moveTextElements:", "clone", false);
        // The view and the toolbar.
        row("switchView:", "all selected", true);
        row("switchView:", "no fields", false);
        row("switchView:", "clone", true);
        row("switchView:", "synchronising", false);
        row("customizeToolbar:", "all selected", true);
        row("toggleToolbarStyle:", "synchronising", false);
        row("toggleToolbarShown:", "synchronising", false);
        // Saving, copying and quitting.
        row("saveDocument:", "clone", false);
        row("saveDocument:", "password not given", false);
        row("saveDocument:", "read-only", true);  // offers Save As
        row("saveDocument:", "synchronising", false);
        // The one row where the two answers differ: the chain lets the command through, but the
        // item is disabled on its own account.
        row("copy:", "synchronising", true, false);  // nothing selected to copy
        row("quit:", "synchronising", true);
        row("quit:", "clone", true);
        row("paste:", "clone", false);
        // The application's commands pass through the window too.
        row("helpGuide:", "all selected", true);
        row("helpGuide:", "synchronising", false);
        row("startPreferences:", "clone", true);
        row("startPreferences:", "synchronising", false);
        row("orderFrontColorPanel:", "clone", false);
        // Synchronisation.
        row("synchronizeDatafiles:", "Sync ID", true);
        row("synchronizeDatafiles:", "all selected", false);
        row("removeSyncID:", "Sync ID", true);
        row("removeSyncID:", "all selected", false);
        // The text area's commands.
        row("orderFrontFontPanel:", "all selected", false);
        row("orderFrontFontPanel:", "text area", true);
        row("orderFrontFontPanel:", "clone", false);
        row("alignLeft:", "text area", true);
        row("alignLeft:", "find box", false);
        row("removeLink:", "text area", false);  // nothing selected
        row("insertFileLink:", "text area", true);
        // The find box holds the focus here, and that alone turns the command off; with nothing
        // clicked, the next row expects it to be enabled.
        row("insertFileLink:", "find box", false);
        row("insertFileLink:", "all selected", true);
        row("insertFileLink:", "no fields", false);
        row("insertAmpersand:", "all selected", true);
        // The shown record.
        row("toggleHighlighter:", "all selected", true);
        row("toggleHighlighter:", "locked record", false);
        row("toggleHighlighter:", "clone", false);
        row("insertDateTime:", "locked record", false);
        row("pasteAndMatchStyle:", "clone", false);
        // Unlike the other commands that change the shown record, this one must stay available on
        // a locked record, since it is also the way to unlock it.
        row("toggleRecordLocked:", "locked record", true);
        row("toggleRecordLocked:", "clone", false);
        row("printDocument:", "all selected", true);
        row("printDocument:", "no record", false);
        row("openCloneWindow:", "all selected", true);
        row("openCloneWindow:", "clone", false);
        row("exportAsCSV:", "all selected", true);
        row("exportAsCSV:", "clone", false);
        row("exportAsCSV:", "read-only", true);
        row("toggleHighlighter:", "read-only", false);
        row("createLinksForAllTelephoneNumbers:", "clone", false);
        // The web grabs make a new record: a locked shown record does not stop them.
        row("grabURL:", "all selected", true);
        row("grabURL:", "locked record", true);
        row("grabURLWithToggle:", "locked record", true);
        row("grabURL:", "clone", false);
        row("grabURLPastePlainText:", "synchronising", false);
        row("grabURLWithPaste:", "read-only", false);
        row("grabURLWithoutPaste:", "password not given", false);
    }
    void everyItemFollowsTheChain()
    {
        QFETCH(QString, action);
        QFETCH(QString, state);
        QFETCH(bool, chain);
        QFETCH(bool, item);
        EditorWindowController *wc = windowInState(state);
        QVERIFY(wc);
        // The window is asked directly first, and this answer is expected whether or not anything
        // performs the command yet.
        QCOMPARE(wc->validateAction(action), chain);

        // A command that no responder performs yet keeps its items disabled.
        const bool exists = ActionRouter::targetForAction(action, wc->window()) != nullptr;
        // Both must hold. A row whose item answer is true still expects a disabled item while the
        // action has no target, and a false answer stays false once it has one.
        const bool expected = item && exists;
        if (const std::optional<bool> menu = menuItemEnabled(wc, action))
            QCOMPARE(*menu, expected);
        // An action with neither a menu item nor a toolbar item passes on the chain's answer
        // alone.
        for (const ToolbarItemPtr &toolbarItem : toolbarItemsFor(wc, action)) {
            QCOMPARE(toolbarItem->validate(wc->window()), expected);
            // Validation must also leave its result on the item, not just return it, because the
            // stored state is what the toolbar shows.
            QCOMPARE(toolbarItem->isEnabled(), expected);
        }
        wc->setNowSyncing(false);
    }

    void aKeyEquivalentIsValidatedBeforeItFires_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("recordsAfter");
        // The datafile starts with three records, so one accepted keystroke makes four and a
        // refused one leaves three.
        QTest::newRow("all selected: a record is added") << "all selected" << 4;
        QTest::newRow("clone: nothing is added") << "clone" << 3;
        QTest::newRow("synchronising: nothing is added") << "synchronising" << 3;
        QTest::newRow("password not given: nothing is added") << "password not given" << 3;
    }
    void aKeyEquivalentIsValidatedBeforeItFires()
    {
        QFETCH(QString, state);
        QFETCH(int, recordsAfter);
        EditorWindowController *wc = windowInState(state);
        QVERIFY(wc);
        // Qt delivers shortcuts to the active window, so without this wait the key could go
        // nowhere and the rows expecting no new record would pass for the wrong reason.
        wc->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        // New Record: Command-Equal.
        QTest::keyClick(wc->window(), Qt::Key_Equal, Qt::ControlModifier);
        QVERIFY(m_driver->waitForIdle());
        // The count is read once the application is idle, so work set off by the key is included.
        // The cast is there because QCOMPARE wants both sides to have the same type.
        QCOMPARE(wc->session().catalog()->count(), qsizetype(recordsAfter));
        wc->setNowSyncing(false);
    }
};

// The moc include below has to stay, since a Q_OBJECT class defined in a source file needs its
// generated code compiled into the same file.
NORVANE_TEST_MAIN(TestMenuValidation)
#include "test_menu_validation.moc"
