// Toolbars are built from their item list, validated through the responder
// chain, arranged in our palette and keep the user's arrangement across runs.

#include "QKImageCategories.h"
#include "QKToolbarCategories.h"
#include "QKToolbarController.h"

#include "platform/widgets/ActionRouter.h"
#include "platform/Log.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/Sheets.h"
#include "platform/widgets/ToolbarCustomizationPalette.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowController.h"

#include "TestDriver.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

using QKToolbarCategories::addToolbarItem;

// Image set 5 is the "TB_C_" set, any other the "TB_M_" one.
class RecordToolbar : public QKToolbarController {
public:
    // Read when addToolbarItems() runs, so a new value shows only after the items have been built
    // again.
    int format = 5;

    QString identifier() const override { return QStringLiteral("TestRecords"); }
    // Fills the list that the delegate methods answer from. The actions of the first two items and
    // of the group's members are those RecordWindowController registers.
    void addToolbarItems() override
    {
        const bool classic = format == 5;
        auto image = [classic](const QString &name) {
            return classic ? QStringLiteral("TB_C_") + name : QStringLiteral("TB_M_") + name + QStringLiteral(".icns");
        };
        addToolbarItem(toolbarItems(), QStringLiteral("NextRecord"), QStringLiteral("Next"),
                       QStringLiteral("Go to Next Record"), QStringLiteral("Go to next record."), image(QStringLiteral("next")),
                       false, nullptr, QStringLiteral("goToNextRecord:"));
        addToolbarItem(toolbarItems(), QStringLiteral("AddRecord"), QStringLiteral("Add"), QStringLiteral("Add Record"),
                       QStringLiteral("Add new record."), image(QStringLiteral("plus")), false, nullptr,
                       QStringLiteral("addRecordWithToggle:"));
        // The two members keep identifiers of their own: button() finds them inside the group,
        // while shownIdentifiers() reports the group as the single name EndsGroup.
        ToolbarItemArray subs{
            QKToolbarCategories::toolbarItemForGroup(QStringLiteral("FirstRecord"), image(QStringLiteral("first")),
                                                     QString(), QStringLiteral("Go to first record."),
                                                     QStringLiteral("goToFirstRecord:")),
            QKToolbarCategories::toolbarItemForGroup(QStringLiteral("LastRecord"), image(QStringLiteral("last")),
                                                     QString(), QStringLiteral("Go to last record."),
                                                     QStringLiteral("goToLastRecord:"))};
        toolbarItems().append(QKToolbarCategories::toolbarItemGroup(QStringLiteral("EndsGroup"), QStringLiteral("Ends"),
                                                                    QStringLiteral("First Last"), subs, 0));
        // RecordWindowController does not register this action, and the default set leaves the
        // item out, so it reaches the bar only when a test puts it there.
        addToolbarItem(toolbarItems(), QStringLiteral("Orphan"), QStringLiteral("Orphan"), QStringLiteral("Orphan"),
                       QString(), QString(), true, nullptr, QStringLiteral("nobodyAnswers:"));
    }
    QStringList toolbarDefaultItemIdentifiers(Toolbar *) override
    {
        // The order is the one a new user sees. The flexible space is a standard identifier and
        // has no entry in addToolbarItems().
        return {QStringLiteral("NextRecord"), QStringLiteral("EndsGroup"), NSToolbarFlexibleSpaceItemIdentifier,
                QStringLiteral("AddRecord")};
    }
    // Lets a test rebuild the toolbar after changing format.
    void showChangedStyle() { buildToolbar(); }
};

// Leaves identifier() alone, so that calling it reaches the base class's assertion.
class ForgetfulToolbar : public QKToolbarController {};

// The window controller answers the record commands.
class RecordWindowController : public WindowController {
public:
    // Validators read this at each validation; setting it does not by itself touch a button.
    bool hasNext = true;
    // The names of the performed actions in the order they arrived, which tells whether a click
    // got through.
    QStringList performed;
    // Null until loadWindow() has run, so the tests call showWindow() before they use it.
    RecordToolbar *toolbarController = nullptr;

    RecordWindowController()
    {
        // Each lambda takes its own copy of the action name, because the local string is gone
        // after its turn of the loop while the lambdas stay registered.
        for (const char *a : {"goToNextRecord:", "addRecordWithToggle:", "goToFirstRecord:", "goToLastRecord:"}) {
            const QString action = QString::fromLatin1(a);
            addAction(
                action, [this, action](QObject *) { performed.append(action); },
                [this, action](ValidatedItem &) {
                    // Next and Last depend on hasNext, First and Add can always be performed. One
                    // flag thus shows both a button that changes and one that must not.
                    return action == QLatin1String("goToNextRecord:") || action == QLatin1String("goToLastRecord:")
                               ? hasNext
                               : true;
                });
        }
    }

protected:
    void loadWindow() override
    {
        auto *w = new QMainWindow;
        w->setCentralWidget(new QLabel(QStringLiteral("record")));
        w->resize(700, 400);
        setWindow(w);
        toolbarController = new RecordToolbar;
        toolbarController->setParent(this);
        // The window and the window controller are handed over before awakeFromNib(), the last
        // step of the set-up; no later call in this class asks for the toolbar.
        toolbarController->setWindow(w);
        toolbarController->setEditorWindowController(this);
        toolbarController->awakeFromNib();
    }
};

QToolBar *toolBarOf(WindowController *c)
{
    // The window must already have a toolbar, as the result of the lookup is used without a check.
    return Toolbar::toolbarForWindow(c->window())->toolBarWidget();
}

QStringList shownIdentifiers(WindowController *c)
{
    QStringList ids;
    QToolBar *bar = toolBarOf(c);
    for (QAction *a : bar->actions()) {
        // The names come out in the order of the bar, because each item's widget carries the item
        // identifier as its object name. Actions without a widget are passed over.
        if (QWidget *w = bar->widgetForAction(a))
            ids.append(w->objectName());
    }
    return ids;
}

QToolButton *button(WindowController *c, const QString &identifier)
{
    // The search goes down through nested widgets, so it also reaches buttons within a group. It
    // gives null when no button has the name, which callers check where the absence is in
    // question.
    const auto buttons = toolBarOf(c)->findChildren<QToolButton *>(identifier);
    return buttons.isEmpty() ? nullptr : buttons.first();
}

}  // namespace

class TestToolbarController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function. An arrangement saved by an earlier test would
    // otherwise count as the user's own and replace the default set in the next one.
    void init()
    {
        UserDefaults::resetStandardUserDefaults();
        UserDefaults::standardUserDefaults().removeObjectForKey(Toolbar::configurationKey(QStringLiteral("TestRecords")));
        UserDefaults::standardUserDefaults().synchronize();
    }

    void identifierMustBeOverridden()
    {
        ForgetfulToolbar t;
        // The exception is caught by hand because its text is compared; the check further down
        // asks only for its type.
        try {
            t.identifier();
            QFAIL("no assertion");
        } catch (const AssertionFailure &failure) {
            QCOMPARE(failure.text(),
                     QStringLiteral("QKToolbarController -identifier -- Forgot to override to specify the toolbar identifier."));
        }
        // Waking the controller needs the identifier too, so a forgotten override shows at set-up
        // and not only when someone asks for the name.
        QVERIFY_THROWS_EXCEPTION(AssertionFailure, t.awakeFromNib());
    }

    void delegateAnswersFromTheItemList()
    {
        RecordToolbar t;
        // The list is filled directly and no toolbar is built; the delegate methods must answer
        // from it even with a null toolbar.
        t.addToolbarItems();
        ToolbarItemPtr first = t.toolbarItems().first();
        // Adds a second item under a name already in the list, to see which of the two a lookup
        // returns.
        addToolbarItem(t.toolbarItems(), QStringLiteral("NextRecord"), QStringLiteral("Again"), QString(), QString(),
                       QString(), true, nullptr, QStringLiteral("x:"));
        // The first of two items with one identifier, the stored object itself.
        QCOMPARE(t.toolbarItemForItemIdentifier(nullptr, QStringLiteral("NextRecord"), true), first);
        // An unknown identifier gives a null item, not an assertion.
        QCOMPARE(t.toolbarItemForItemIdentifier(nullptr, QStringLiteral("Missing"), true), nullptr);
        const QStringList allowed = t.toolbarAllowedItemIdentifiers(nullptr);
        // Taking the last two entries keeps the check independent of how many items of its own the
        // toolbar lists before the standard ones.
        QCOMPARE(allowed.mid(allowed.size() - 2),
                 (QStringList{NSToolbarFlexibleSpaceItemIdentifier, NSToolbarSpaceItemIdentifier}));
        QVERIFY(!allowed.contains(NSToolbarShowFontsItemIdentifier));
        QCOMPARE(allowed.first(), QStringLiteral("NextRecord"));
    }

    void baseItemsAndDefaultSet()
    {
        QKToolbarController base;
        base.addToolbarItems();
        QStringList ids;
        QStringList actions;
        // Identifiers and actions are gathered in step, so comparing the whole lists checks
        // number, order and pairing at once.
        for (const ToolbarItemPtr &i : base.toolbarItems()) {
            ids.append(i->itemIdentifier());
            actions.append(i->action());
        }
        QCOMPARE(ids, (QStringList{QStringLiteral("Check for Updates..."), QStringLiteral("Preferences..."),
                                   QStringLiteral("Feedback")}));
        QCOMPARE(actions, (QStringList{QStringLiteral("checkForUpdates:"), QStringLiteral("startPreferences:"),
                                       QStringLiteral("helpFeedback:")}));
        QCOMPARE(base.toolbarItems().at(2)->paletteLabel(), QStringLiteral("Provide Feedback"));
        QCOMPARE(base.toolbarItems().at(1)->toolTip(), QStringLiteral("Show the Preferences window\nCommand-Comma"));
        // The default set is not drawn from the item list alone: fonts, colours and the flexible
        // space are standard identifiers.
        QCOMPARE(base.toolbarDefaultItemIdentifiers(nullptr),
                 (QStringList{NSToolbarShowFontsItemIdentifier, NSToolbarShowColorsItemIdentifier,
                              NSToolbarFlexibleSpaceItemIdentifier, QStringLiteral("Feedback"), QStringLiteral("User Guide")}));
    }

    void newUserSeesTheDefaultSet()
    {
        RecordWindowController c;
        c.showWindow();
        // With the saved configuration removed by init(), the bar falls back to
        // toolbarDefaultItemIdentifiers(), in that order and with the group as one entry.
        QCOMPARE(shownIdentifiers(&c), (QStringList{QStringLiteral("NextRecord"), QStringLiteral("EndsGroup"),
                                                    NSToolbarFlexibleSpaceItemIdentifier, QStringLiteral("AddRecord")}));
        QCOMPARE_GT(QKToolbarCategories::toolbarHeightForWindow(c.window()), 0);
        c.toolbarController->showHideToolbar();
        // A hidden toolbar takes no height, and neither does a window that never had one, as the
        // bare window below shows.
        QCOMPARE(QKToolbarCategories::toolbarHeightForWindow(c.window()), 0.0f);
        QMainWindow bare;
        QCOMPARE(QKToolbarCategories::toolbarHeightForWindow(&bare), 0.0f);
    }

    void savedArrangementSkipsUnknownItems()
    {
        // The configuration is stored before the window exists, since the toolbar takes up its
        // saved arrangement when it is set up.
        auto config = plist::Dictionary::make();
        // Of the four saved names two remain: Gone has no item, and the second AddRecord repeats
        // one already placed. The bar then holds AddRecord and NextRecord, not the default set.
        config->insert(QStringLiteral("TB Item Identifiers"),
                       plist::Array::fromStrings({QStringLiteral("AddRecord"), QStringLiteral("Gone"),
                                                  QStringLiteral("NextRecord"), QStringLiteral("AddRecord")}));
        config->insert(QStringLiteral("TB Display Mode"), 2);
        UserDefaults::standardUserDefaults().setObjectForKey(config, Toolbar::configurationKey(QStringLiteral("TestRecords")));
        RecordWindowController c;
        c.showWindow();
        QCOMPARE(shownIdentifiers(&c), (QStringList{QStringLiteral("AddRecord"), QStringLiteral("NextRecord")}));
        // The saved mode 2 comes back as icons without text.
        QCOMPARE(button(&c, QStringLiteral("AddRecord"))->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    // Items follow the responder that performs their action; a click sends it.
    void itemsAreValidatedThroughTheChain()
    {
        RecordWindowController c;
        c.showWindow();
        QToolButton *next = button(&c, QStringLiteral("NextRecord"));
        QToolButton *last = button(&c, QStringLiteral("LastRecord"));
        QToolButton *first = button(&c, QStringLiteral("FirstRecord"));
        // button() may return null, so all three are checked before the first is used.
        QVERIFY(next && last && first);
        // Created disabled, enabled once validated.
        QTRY_VERIFY(next->isEnabled());
        // No waiting is needed here: the test relies on the pass that enabled Next having covered
        // the other buttons as well.
        QVERIFY(last->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(first, Qt::LeftButton);
        // LastRecord was enabled but not clicked, so exactly two names are expected, in the order
        // of the clicks.
        QCOMPARE(c.performed, (QStringList{QStringLiteral("goToNextRecord:"), QStringLiteral("goToFirstRecord:")}));

        c.hasNext = false;
        // Changing hasNext tells nobody, so the test asks for a validation, which arrives later
        // through the event loop; hence the retrying check.
        ActionRouter::setNeedsValidation(c.window());
        QTRY_VERIFY(!next->isEnabled());
        QVERIFY(!last->isEnabled());
        // First does not look at hasNext, so it must stay enabled through the same pass.
        QVERIFY(first->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        // The click on the disabled button added nothing to the two actions already recorded.
        QCOMPARE(c.performed.size(), 2);

        // Performing any action revalidates.
        c.hasNext = true;
        // No validation is requested this time: hasNext is already true again, and performing an
        // unrelated action has to be enough to enable Next.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("addRecordWithToggle:"), nullptr, c.window()));
        QTRY_VERIFY(next->isEnabled());
    }

    void viewItemGetsAMenuFormForItsSubmenu()
    {
        ToolbarItemArray items;
        QMenu submenu;
        submenu.addAction(QStringLiteral("Inside"));
        auto *view = new QComboBox;
        ToolbarItemPtr item = addToolbarItem(items, QStringLiteral("Picker"), QStringLiteral("Pick"),
                                             QStringLiteral("Pick One"), QStringLiteral("tip"), view, 10, 20, 30, 40,
                                             nullptr, &submenu, true, nullptr, QStringLiteral("pick:"), 3);
        QCOMPARE(items.size(), 1);
        QCOMPARE(item->view(), view);
        QVERIFY(item->menuFormRepresentation());
        // The menu form takes the label Pick, not the palette label Pick One.
        QCOMPARE(item->menuFormRepresentation()->text(), QStringLiteral("Pick"));
        QCOMPARE(item->menuFormRepresentation()->menu<QMenu *>(), &submenu);
        QCOMPARE(item->tag(), 3);
        // The submenu is declared after the item list and so is destroyed before it. The list
        // still holds the item then, and its menu form must not refer to the menu any more. The
        // cast gives the null pointer its menu type.
        item->menuFormRepresentation()->setMenu(static_cast<QMenu *>(nullptr));
    }

    // A view item's view moves between rebuilds; nothing piles up on the bar.
    void viewItemSurvivesRebuilds()
    {
        // A small delegate replaces the controller, so the test drives a Toolbar directly and
        // decides itself when it rebuilds. Being declared before the toolbar, it outlives it.
        struct Delegate : ToolbarDelegate {
            ToolbarItemArray items;
            ToolbarItemPtr toolbarItemForItemIdentifier(Toolbar *, const QString &id, bool) override
            {
                return QKToolbarCategories::toolbarItemForIdentifier(items, id);
            }
            QStringList toolbarAllowedItemIdentifiers(Toolbar *) override
            {
                return QKToolbarCategories::toolbarItemIdentifiersIncludingStandardItems(items, true);
            }
            QStringList toolbarDefaultItemIdentifiers(Toolbar *) override { return {QStringLiteral("Search")}; }
        } delegate;
        auto *field = new QLineEdit;
        addToolbarItem(delegate.items, QStringLiteral("Search"), QStringLiteral("Search"), QStringLiteral("Search"),
                       QString(), field, 0, 0, 0, 0, nullptr, nullptr, true, nullptr, QString(), 0);
        QMainWindow window;
        Toolbar toolbar(QStringLiteral("TestViews"));
        // The delegate is set before the toolbar joins the window, so there is someone to supply
        // the items from the start.
        toolbar.setDelegate(&delegate);
        Toolbar::setToolbarForWindow(&window, &toolbar);
        window.show();
        // Turns null if a rebuild deletes the field, so the checks below can tell without touching
        // a dead object.
        QPointer<QLineEdit> guard = field;
        int children = 0;
        // Even passes show icon and label, odd ones icon only. Pass 1 and pass 5 both end in icon
        // only, so the count taken at the start of pass 2 can be compared with the one after the
        // loop.
        for (int i = 0; i < 6; ++i) {
            // Widgets released with deleteLater() stay children until their deletion event is
            // delivered; without this they would be counted as leftovers.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // After a pass in the same display mode as the last one.
            if (i == 2)
                children = int(toolbar.toolBarWidget()->findChildren<QObject *>().size());
            toolbar.setDisplayMode(i % 2 ? Toolbar::DisplayModeIconOnly : Toolbar::DisplayModeIconAndLabel);
            // Adding the space and taking it off again makes each pass change the arrangement
            // twice, with the field in use both times.
            toolbar.setItemIdentifiers({QStringLiteral("Search"), NSToolbarSpaceItemIdentifier});
            toolbar.setItemIdentifiers({QStringLiteral("Search")});
        }
        QVERIFY(guard);
        QTRY_VERIFY(field->isVisible());
        QVERIFY(toolbar.toolBarWidget()->isAncestorOf(field));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(int(toolbar.toolBarWidget()->findChildren<QObject *>().size()), children);
        // Taken off the toolbar, the view waits with its item.
        toolbar.setItemIdentifiers({});
        // Emptying the bar must neither delete the view nor leave it a child of the bar, which
        // would delete it along with itself.
        QVERIFY(guard);
        QVERIFY(!field->parentWidget());
    }

    // The two image sets: rebuilding in the other set keeps the user's arrangement.
    void otherImageSetKeepsTheArrangement()
    {
        QTemporaryDir images;
        // Both sets get an image for next, plus and first. The files end in .png, although the
        // names in the TB_M_ set end in .icns.
        for (const char *name : {"TB_C_next", "TB_M_next", "TB_C_plus", "TB_M_plus", "TB_C_first", "TB_M_first"}) {
            QImage img(8, 8, QImage::Format_ARGB32);
            // A new QImage holds undefined pixels until it is filled.
            img.fill(Qt::red);
            QVERIFY(img.save(images.filePath(QString::fromLatin1(name) + QStringLiteral(".png"))));
        }
        // The folder is added before the window is shown, so the first build of the items can
        // already find its images.
        QKImageCategories::addImageSearchPath(images.path());
        RecordWindowController c;
        c.showWindow();
        Toolbar *toolbar = c.toolbarController->toolbar();
        // The chosen order differs from the default set, otherwise a rebuild that lost the
        // arrangement would go unnoticed.
        toolbar->setItemIdentifiers({QStringLiteral("AddRecord"), QStringLiteral("NextRecord")});
        // Looks the item up at every call, so that after the rebuild it reads the list as it
        // stands then, not an item held from before.
        auto nextItem = [&c] {
            return QKToolbarCategories::toolbarItemForIdentifier(c.toolbarController->toolbarItems(),
                                                                 QStringLiteral("NextRecord"));
        };
        QCOMPARE(nextItem()->imageName(), QStringLiteral("TB_C_next"));
        QVERIFY(!nextItem()->image().isNull());
        // Any value but 5 selects the TB_M_ names.
        c.toolbarController->format = 6;
        c.toolbarController->showChangedStyle();
        QCOMPARE(shownIdentifiers(&c), (QStringList{QStringLiteral("AddRecord"), QStringLiteral("NextRecord")}));
        QCOMPARE(nextItem()->imageName(), QStringLiteral("TB_M_next.icns"));
        QVERIFY(!nextItem()->image().isNull());
        // The item having an image is not enough; the button on the bar must have received it too.
        QVERIFY(!button(&c, QStringLiteral("NextRecord"))->icon().isNull());
    }

    // The user arranges the toolbar in the palette; the arrangement survives a restart.
    void paletteArrangementSurvivesARestart()
    {
        {
            // The inner block ends the first run: its controller and window are gone before the
            // defaults are read again.
            TestDriver driver;
            RecordWindowController c;
            c.showWindow();
            // Comes before the command that opens the palette, because the test works the sheet
            // itself.
            driver.leaveSheetOpen();
            MenuItem customize(QStringLiteral("Customize Toolbar..."), QStringLiteral("runToolbarCustomizationPalette:"));
            QVERIFY(customize.validate());
            QVERIFY(customize.perform());
            QVERIFY(driver.waitForIdle());
            auto *palette = qobject_cast<ToolbarCustomizationPalette *>(c.toolbarController->toolbar()->customizationPalette());
            QVERIFY(palette);
            QVERIFY(palette->isVisible());
            QCOMPARE(Sheets::attachedSheet(c.window()), palette);
            // While the palette is open the command is disabled, so it cannot be opened a second
            // time.
            QVERIFY(!customize.validate());

            // Double-click "Orphan" in the palette: it goes at the end.
            QListWidget *allowed = palette->allowedItemsList();
            // value(0) gives null for an empty result, so a missing entry fails the check below
            // instead of reading past the list.
            QListWidgetItem *orphan = allowed->findItems(QStringLiteral("Orphan"), Qt::MatchExactly).value(0);
            QVERIFY(orphan);
            // visualItemRect() is in viewport coordinates, so the clicks go to the viewport and
            // not to the list.
            const QPoint at = allowed->visualItemRect(orphan).center();
            QTest::mouseClick(allowed->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(allowed->viewport(), Qt::LeftButton, {}, at);
            // The bar changes at once, while the palette is still open.
            QCOMPARE(shownIdentifiers(&c).last(), QStringLiteral("Orphan"));

            // Select the group in the arrangement and delete it.
            QListWidget *current = palette->currentItemsList();
            // The palette lists the group under its palette label First Last, while the bar knows
            // it as EndsGroup.
            QListWidgetItem *group = current->findItems(QStringLiteral("First Last"), Qt::MatchExactly).value(0);
            QVERIFY(group);
            // The click selects the row, which the Delete key then acts on.
            QTest::mouseClick(current->viewport(), Qt::LeftButton, {}, current->visualItemRect(group).center());
            QTest::keyClick(current, Qt::Key_Delete);
            QVERIFY(!shownIdentifiers(&c).contains(QStringLiteral("EndsGroup")));

            auto *mode = palette->findChild<QComboBox *>(QStringLiteral("displayMode"));
            mode->setCurrentIndex(mode->findText(QStringLiteral("Text Only")));
            // QComboBox sends activated() only for a choice by the user, not for
            // setCurrentIndex(), so the test sends it itself.
            Q_EMIT mode->activated(mode->currentIndex());
            QCOMPARE(button(&c, QStringLiteral("NextRecord"))->toolButtonStyle(), Qt::ToolButtonTextOnly);

            QTest::mouseClick(palette->findChild<QPushButton *>(QStringLiteral("doneButton")), Qt::LeftButton);
            QVERIFY(!palette->isVisible());
            QVERIFY(!Sheets::hasSheet(c.window()));
            // The defaults must reach the file before the reset below, or the second run would
            // have nothing to read.
            QVERIFY(UserDefaults::standardUserDefaults().synchronize());
            QCOMPARE(driver.unexpected(), QStringList());
        }
        // The default four plus Orphan make five; without EndsGroup four are left.
        const QStringList expected{QStringLiteral("NextRecord"), NSToolbarFlexibleSpaceItemIdentifier,
                                   QStringLiteral("AddRecord"), QStringLiteral("Orphan")};
        // A new run reads the defaults file again.
        UserDefaults::resetStandardUserDefaults();
        // The key is written out here instead of being taken from configurationKey(), so a change
        // to the stored name, which would lose saved arrangements, fails this test.
        const plist::DictionaryPtr saved = UserDefaults::standardUserDefaults().dictionaryForKey(
            QStringLiteral("NSToolbar Configuration TestRecords"));
        QVERIFY(saved);
        QCOMPARE(saved->array(QStringLiteral("TB Item Identifiers"))->strings(), expected);
        RecordWindowController again;
        again.showWindow();
        QCOMPARE(shownIdentifiers(&again), expected);
        // The display mode must come back along with the order of the items.
        QCOMPARE(button(&again, QStringLiteral("NextRecord"))->toolButtonStyle(), Qt::ToolButtonTextOnly);
    }

    void defaultSetReplacesTheArrangement()
    {
        TestDriver driver;
        RecordWindowController c;
        c.showWindow();
        Toolbar *toolbar = c.toolbarController->toolbar();
        // Starts from a single item outside the default set, so that replacing the arrangement
        // cannot be confused with adding to it.
        toolbar->setItemIdentifiers({QStringLiteral("Orphan")});
        driver.leaveSheetOpen();
        c.toolbarController->customizeToolbar();
        QVERIFY(driver.waitForIdle());
        auto *palette = static_cast<ToolbarCustomizationPalette *>(toolbar->customizationPalette());
        QListWidget *defaults = palette->defaultSetList();
        // The first row of this list stands for the whole default set, so one double-click brings
        // in all of it.
        QTest::mouseClick(defaults->viewport(), Qt::LeftButton, {}, defaults->visualItemRect(defaults->item(0)).center());
        QTest::mouseDClick(defaults->viewport(), Qt::LeftButton, {}, defaults->visualItemRect(defaults->item(0)).center());
        QCOMPARE(shownIdentifiers(&c), toolbar->defaultItemIdentifiers());
        // Four entries and no fifth: Orphan was replaced, not kept beside the default set.
        QCOMPARE(palette->currentItemsList()->count(), 4);
        // The driver was told to leave the sheet open, so the test ends it before the window goes
        // away.
        Sheets::endSheet(palette, 1);
    }

    // Two windows with one toolbar identifier share the arrangement.
    void arrangementIsSharedBetweenWindows()
    {
        // Both windows are shown before the change, so the second has to follow it while open and
        // not by reading the defaults later.
        RecordWindowController a, b;
        a.showWindow();
        b.showWindow();
        // Index 0 is NextRecord in the default set.
        a.toolbarController->toolbar()->removeItemAtIndex(0);
        QCOMPARE(shownIdentifiers(&b), shownIdentifiers(&a));
        // Equal lists alone would also pass if the removal had done nothing in either window.
        QVERIFY(!shownIdentifiers(&b).contains(QStringLiteral("NextRecord")));
        a.toolbarController->showHideToolbar();
        // Visibility is shared in the same way as the order of the items.
        QVERIFY(!b.toolbarController->toolbarIsVisible());
    }

    void windowMenuCommandsForTheToolbar()
    {
        RecordWindowController c;
        c.showWindow();
        MenuItem toggle(QStringLiteral("Toolbar"), QStringLiteral("toggleToolbarShown:"));
        QVERIFY(toggle.validate());
        // validate() does more than answer yes or no: it also replaces the title given at
        // construction. Each check of the title therefore follows a fresh validation.
        QCOMPARE(toggle.title(), QStringLiteral("Hide Toolbar"));
        QVERIFY(toggle.perform());
        QVERIFY(!c.toolbarController->toolbarIsVisible());
        QVERIFY(toggle.validate());
        QCOMPARE(toggle.title(), QStringLiteral("Show Toolbar"));
        // The palette is for a shown toolbar only.
        MenuItem customize(QStringLiteral("Customize"), QStringLiteral("runToolbarCustomizationPalette:"));
        // The toolbar is hidden at this point, which alone makes the command unavailable.
        QVERIFY(!customize.validate());
    }
};

NORVANE_TEST_MAIN(TestToolbarController)
#include "test_toolbar_controller.moc"
