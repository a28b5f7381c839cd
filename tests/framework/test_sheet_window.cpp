// A small window with a menu, a toolbar and two sheets, used as a person
// would: commands are refused while they cannot apply, a second sheet waits
// for the first, OK hands the results to the window and Cancel changes nothing.

#include "QKSheetController.h"
#include "QKToolbarCategories.h"
#include "QKToolbarController.h"

#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/MenuBuilder.h"
#include "platform/widgets/Sheets.h"
#include "platform/widgets/Toolbar.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowController.h"

#include "TestDriver.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class RecordWindow;

// The rename sheet lets OK through only while the field holds a name. beginRenameSheet reads
// nameField straight away, so buildContents must have run before it is called; until then the
// pointer is null.
class RenameRecordSheet : public QKSheetController {
public:
    static QString nibName() { return QStringLiteral("RenameRecordSheet"); }
    QLineEdit *nameField = nullptr;

    void beginRenameSheet(const QString &current, QWidget *parent, std::function<void(RenameRecordSheet *)> didEnd)
    {
        // Only an empty field takes the current name. Text left in the field from an earlier
        // showing is kept, even if the window's name has changed since.
        if (nameField->text().isEmpty())
            nameField->setText(current);
        // OK's state is worked out here from whatever the field now holds, since the line above
        // may have left the text alone.
        maintainButtons();
        // The static_cast is right only because the controller handed back is the one that began
        // the sheet. Nothing checks the type at run time.
        beginSheetForWindow(parent, [didEnd](QKSheetController *c) { didEnd(static_cast<RenameRecordSheet *>(c)); });
    }
    bool maintainButtons() override
    {
        // The base class is asked first, and its refusal is final. Trimming affects only this
        // test: "   " keeps OK disabled, while " a " enables it and reaches the window with its
        // spaces.
        const bool ok = QKSheetController::maintainButtons() && !nameField->text().trimmed().isEmpty();
        okayButton()->setEnabled(ok);
        return ok;
    }

protected:
    void buildContents(QWidget *content) override
    {
        auto *layout = new QVBoxLayout(content);
        nameField = new QLineEdit(content);
        nameField->setObjectName(QStringLiteral("nameField"));
        layout->addWidget(nameField);
    }
};

// No colour is passed in and the selection is not reset on beginning, so a reused sheet opens on
// the choice it was left with.
class ColourSheet : public QKSheetController {
public:
    static QString nibName() { return QStringLiteral("ColourSheet"); }
    QComboBox *colours = nullptr;

    void beginColourSheet(QWidget *parent, std::function<void(ColourSheet *)> didEnd)
    {
        beginSheetForWindow(parent, [didEnd](QKSheetController *c) { didEnd(static_cast<ColourSheet *>(c)); });
    }

protected:
    void buildContents(QWidget *content) override
    {
        auto *layout = new QVBoxLayout(content);
        colours = new QComboBox(content);
        colours->setObjectName(QStringLiteral("colours"));
        // The order counts, because the test picks by index: 2 is Blue. Adding items to an empty
        // combo box selects the first, so a new sheet starts on Red.
        colours->addItems({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
        layout->addWidget(colours);
    }
};

// The buttons do nothing by themselves. Each carries an action name that must match, colon
// included, one registered by RecordWindowController, which is how a button and a menu item come
// to share one handler and one validator.
class RecordToolbarController : public QKToolbarController {
public:
    QString identifier() const override { return QStringLiteral("TestRecordWindow"); }
    void addToolbarItems() override
    {
        QKToolbarCategories::addToolbarItem(toolbarItems(), QStringLiteral("Rename"), QStringLiteral("Rename"),
                                            QStringLiteral("Rename Record"), QStringLiteral("Rename the record"),
                                            QString(), false, nullptr, QStringLiteral("renameRecord:"));
        QKToolbarCategories::addToolbarItem(toolbarItems(), QStringLiteral("Colour"), QStringLiteral("Colour"),
                                            QStringLiteral("Record Colour"), QStringLiteral("Colour the record"),
                                            QString(), false, nullptr, QStringLiteral("chooseColour:"));
    }
    // These identifiers must be the ones given in addToolbarItems, and toolButton finds the
    // buttons by them.
    QStringList toolbarDefaultItemIdentifiers(Toolbar *) override
    {
        return {QStringLiteral("Rename"), QStringLiteral("Colour")};
    }
};

// Holds the record's state and the two commands that change it. Commands only begin a sheet and
// return; the new value arrives later through the callback, which captures this, so the controller
// must still exist when the sheet ends.
class RecordWindowController : public WindowController {
public:
    bool hasRecord = false;
    QString name = QStringLiteral("Untitled record");
    QString colour;
    QLabel *label = nullptr;

    RecordWindowController()
    {
        // The validator reads hasRecord each time it is asked, so changing the flag is enough to
        // change the answer and the actions need not be added again.
        const Validator needsRecord = [this](ValidatedItem &) { return hasRecord; };
        addAction(QStringLiteral("renameRecord:"), [this](QObject *) { renameRecord(); }, needsRecord);
        addAction(QStringLiteral("chooseColour:"), [this](QObject *) { chooseColour(); }, needsRecord);
    }
    QMainWindow *mainWindow() { return static_cast<QMainWindow *>(window()); }

    void renameRecord()
    {
        // The callback looks at no result code. It relies on being called for OK alone, and the
        // Cancel step in the test holds the sheets to that.
        QKSheetController::controller<RenameRecordSheet>()->beginRenameSheet(name, window(), [this](RenameRecordSheet *s) {
            name = s->nameField->text();
            label->setText(name);
        });
    }
    void chooseColour()
    {
        QKSheetController::controller<ColourSheet>()->beginColourSheet(window(), [this](ColourSheet *s) {
            colour = s->colours->currentText();
        });
    }

protected:
    void loadWindow() override
    {
        auto *w = new QMainWindow;
        label = new QLabel(name, w);
        w->setCentralWidget(label);
        MenuBuilder::buildMenuBar(w->menuBar(), {MenuItemSpec::menu(QStringLiteral("Record"), {
            MenuItemSpec::item(QStringLiteral("Rename..."), QStringLiteral("renameRecord:"), QStringLiteral("r")),
            MenuItemSpec::item(QStringLiteral("Colour..."), QStringLiteral("chooseColour:"), QStringLiteral("K")),
            MenuItemSpec::separator(),
            MenuItemSpec::item(QStringLiteral("Close"), QStringLiteral("performClose:"), QStringLiteral("w")),
        })});
        w->resize(640, 420);
        setWindow(w);
        // Being a child of this controller, the toolbar controller is deleted with it. The window
        // and the editor controller are set before awakeFromNib, so both are in place when it
        // runs.
        auto *toolbar = new RecordToolbarController;
        toolbar->setParent(this);
        toolbar->setWindow(w);
        toolbar->setEditorWindowController(this);
        toolbar->awakeFromNib();
    }
};

// Looks the button up by object name, and gives null if the toolbar has none with that identifier.
QToolButton *toolButton(RecordWindowController &c, const QString &id)
{
    return Toolbar::toolbarForWindow(c.window())->toolBarWidget()->findChild<QToolButton *>(id);
}

MenuItem *menuItem(RecordWindowController &c, const QString &action)
{
    return MenuBuilder::itemWithAction(c.mainWindow()->menuBar(), action);
}

// Clicks the middle of the first menu title, as a person would, and waits for the popup, so
// callers read the items' enabled states from an open menu.
void openRecordMenu(RecordWindowController &c)
{
    QMenuBar *bar = c.mainWindow()->menuBar();
    QAction *recordMenu = bar->actions().first();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(recordMenu).center());
    QTRY_VERIFY(recordMenu->menu<QMenu *>()->isVisible());
}

void closeRecordMenu(RecordWindowController &c)
{
    QMenu *menu = c.mainWindow()->menuBar()->actions().first()->menu<QMenu *>();
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
}

}  // namespace

class TestSheetWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function, so settings stored by one do not reach the
    // next.
    void init() { UserDefaults::resetStandardUserDefaults(); }

    void commandsMenuToolbarAndSheets()
    {
        TestDriver driver;
        RecordWindowController c;
        c.showWindow();
        // Qt delivers shortcuts to the active window, so the Ctrl+R below would prove nothing
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(c.window()));

        // Nothing to rename yet: refused everywhere.
        openRecordMenu(c);
        QVERIFY(!menuItem(c, QStringLiteral("renameRecord:"))->isEnabled());
        QVERIFY(!menuItem(c, QStringLiteral("chooseColour:"))->isEnabled());
        QVERIFY(menuItem(c, QStringLiteral("performClose:"))->isEnabled());
        closeRecordMenu(c);
        // The menu has to be closed by now, because an open popup takes the keys itself.
        QTest::keyClick(c.window(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!Sheets::hasSheet(c.window()));
        QToolButton *rename = toolButton(c, QStringLiteral("Rename"));
        QVERIFY(rename);
        QTRY_VERIFY(!rename->isEnabled());

        c.hasRecord = true;
        // Setting the flag tells nobody. This call asks for the toolbar to be validated again, and
        // the button's state is polled because it need not change at once.
        ActionRouter::setNeedsValidation(c.window());
        QTRY_VERIFY(rename->isEnabled());

        // The toolbar button begins the first sheet.
        driver.leaveSheetOpen();
        QTest::mouseClick(rename, Qt::LeftButton);
        QVERIFY(driver.waitForIdle());
        // With no sheet attached the dynamic_cast gives null and the static_cast keeps it null, so
        // the check below catches that case. That it is the rename sheet follows from the button
        // clicked.
        RenameRecordSheet *shown = static_cast<RenameRecordSheet *>(
            dynamic_cast<QKSheetController *>(WindowController::controllerForWidget(Sheets::attachedSheet(c.window()))));
        QVERIFY(shown);
        QVERIFY(shown->isInUse());
        QCOMPARE(shown->nameField->text(), QStringLiteral("Untitled record"));
        // The window cannot close while its sheet is up.
        QVERIFY(!menuItem(c, QStringLiteral("performClose:"))->validate());

        // The second sheet waits for the first.
        driver.leaveSheetOpen();
        // Unlike Close, this command stays valid while a sheet is up: it is accepted and queued.
        QVERIFY(menuItem(c, QStringLiteral("chooseColour:"))->validate());
        menuItem(c, QStringLiteral("chooseColour:"))->trigger();
        QCOMPARE(Sheets::queuedCount(c.window()), 1);
        auto *colourSheet = dynamic_cast<ColourSheet *>(QKSheetController::sharedSheetControllers().last());
        QVERIFY(colourSheet);
        QVERIFY(!colourSheet->window()->isVisible());

        // Without the selection the typed text would be added to "Untitled record" instead of
        // replacing it.
        shown->nameField->selectAll();
        QTest::keyClicks(shown->nameField, QStringLiteral("Invoice 7"));
        QTest::mouseClick(shown->okayButton(), Qt::LeftButton);
        // Checked without waiting: the callback, and the showing of the queued sheet, must both
        // happen inside the click on OK.
        QCOMPARE(c.label->text(), QStringLiteral("Invoice 7"));
        QVERIFY(colourSheet->window()->isVisible());
        QVERIFY(driver.waitForIdle());

        // Cancel changes nothing.
        colourSheet->colours->setCurrentIndex(2);
        QTest::mouseClick(colourSheet->cancelButton(), Qt::LeftButton);
        QCOMPARE(c.colour, QString());
        // One response for each sheet, in the order they ended: rename with OK, then colour with
        // Cancel.
        QCOMPARE(driver.logLines(), (QStringList{QStringLiteral("NSModalResponseOK"), QStringLiteral("NSModalResponseCancel")}));

        // Both sheets show what they showed last time.
        driver.leaveSheetOpen();
        QTest::mouseClick(toolButton(c, QStringLiteral("Colour")), Qt::LeftButton);
        QVERIFY(driver.waitForIdle());
        // The same window comes back, so the controller was reused. That is why Blue, chosen
        // before Cancel, is still selected although the record's colour never took it.
        QCOMPARE(Sheets::attachedSheet(c.window()), colourSheet->window());
        QCOMPARE(colourSheet->colours->currentText(), QStringLiteral("Blue"));
        QTest::mouseClick(colourSheet->okayButton(), Qt::LeftButton);
        QCOMPARE(c.colour, QStringLiteral("Blue"));
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

// The test class has Q_OBJECT and is declared in a .cpp, so moc's output must be included after
// it.
NORVANE_TEST_MAIN(TestSheetWindow)
#include "test_sheet_window.moc"
