// Actions named by selector travel the responder chain; menu items are
// validated before their menu opens and before their key equivalent fires.

#include "ActionRouter.h"
#include "Document.h"
#include "MenuBuilder.h"
#include "WindowController.h"
#include "WindowTracker.h"

#include "ShownTexts.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// Records which responder performed what.
struct Journal {
    // One entry for each call, the responder's name and the action, as in "controller
    // goToNextRecord:". The tests compare the whole list, so a second call or a call on the wrong
    // responder fails them too.
    QStringList performed;
};

// Registration is left to the add callback, so one function serves all the classes here: those
// that must spell out Responder::addAction and those that can call addAction as it is.
void addRecordingActions(Responder *r, Journal *journal, const QString &who, const QStringList &actions,
                         std::function<void(const QString &, Responder::Handler)> add)
{
    (void)r;
    // The handler runs long after this loop has ended, so it holds its own copies of who and a.
    // The journal is held by pointer and has to outlive the responder.
    for (const QString &a : actions)
        add(a, [journal, who, a](QObject *) { journal->performed.append(who + QLatin1Char(' ') + a); });
}

class FocusField : public QLineEdit, public Responder {
public:
    FocusField(Journal *j, QWidget *parent) : QLineEdit(parent)
    {
        // QWidget has an addAction of its own. With two base classes offering the name, an
        // unqualified call would be ambiguous, hence Responder::addAction.
        addRecordingActions(this, j, QStringLiteral("focus"), {QStringLiteral("focusAction:")},
                            [this](const QString &a, Handler h) { Responder::addAction(a, h); });
    }
};

// A window with two text fields that differ in kind: field is a Responder that records what it
// performs, plain is an ordinary QLineEdit. The window itself answers only windowAction:.
class TestWindow : public QMainWindow, public Responder {
public:
    explicit TestWindow(Journal *j)
    {
        addRecordingActions(this, j, QStringLiteral("window"), {QStringLiteral("windowAction:")},
                            [this](const QString &a, Handler h) { Responder::addAction(a, h); });
        auto *central = new QWidget(this);
        auto *layout = new QVBoxLayout(central);
        field = new FocusField(j, central);
        field->setObjectName(QStringLiteral("field"));
        plain = new QLineEdit(central);
        plain->setObjectName(QStringLiteral("plain"));
        layout->addWidget(field);
        layout->addWidget(plain);
        setCentralWidget(central);
        // The items cover three cases: goToNextRecord: has a validator in TestController,
        // goToPreviousRecord: has a handler but no validator, and orphanAction: is added by no
        // responder here. The one-character keys become Ctrl shortcuts, so "'" is pressed as
        // Ctrl+' in the tests.
        MenuBuilder::buildMenuBar(menuBar(), {MenuItemSpec::menu(QStringLiteral("Go"), {
            MenuItemSpec::item(QStringLiteral("Next Record"), QStringLiteral("goToNextRecord:"), QStringLiteral("'")),
            MenuItemSpec::item(QStringLiteral("Previous Record"), QStringLiteral("goToPreviousRecord:"), QStringLiteral(";")),
            MenuItemSpec::separator(),
            MenuItemSpec::item(QStringLiteral("Nobody Answers"), QStringLiteral("orphanAction:"), QStringLiteral("k")),
        })});
        resize(400, 300);
    }
    // Has the focus once makeWindow() is done, so it is where the search for a responder starts.
    // Both fields belong to the central widget and go with the window.
    FocusField *field = nullptr;
    QLineEdit *plain = nullptr;
};

// Stands between window and document in the chain. It shares sharedAction: with TestDocument and
// AppResponder, so the journal shows which of the three was asked first.
class TestController : public WindowController {
public:
    explicit TestController(Journal *j) : m_journal(j)
    {
        addRecordingActions(this, j, QStringLiteral("controller"),
                            {QStringLiteral("controllerAction:"), QStringLiteral("sharedAction:"),
                             QStringLiteral("goToPreviousRecord:")},
                            [this](const QString &a, Handler h) { addAction(a, h); });
        // Added apart from the actions above because it takes a second function, the validator.
        // Both functions capture this and read the members when called, so a test can change
        // canGoNext at any time after the window is made.
        addAction(
            QStringLiteral("goToNextRecord:"),
            [this](QObject *) { m_journal->performed.append(QStringLiteral("controller goToNextRecord:")); },
            [this](ValidatedItem &item) {
                // Keeps the tag of the item being validated, which shows that the validator was
                // given the menu's own item.
                lastValidatedTag = item.tag();
                return canGoNext;
            });
    }
    bool canGoNext = true;
    // Stays -1 until the validator first runs; the test that reads it sets the item's tag to 7.
    int lastValidatedTag = -1;
    // The cast holds because loadWindow() below sets nothing but a TestWindow.
    TestWindow *testWindow() { return static_cast<TestWindow *>(window()); }

protected:
    // Uses m_journal, which the constructor's initializer list has set before any action is added
    // or any window is asked for.
    void loadWindow() override { setWindow(new TestWindow(m_journal)); }

private:
    Journal *m_journal;
};

class TestDocument : public Document {
public:
    explicit TestDocument(Journal *j)
    {
        addRecordingActions(this, j, QStringLiteral("document"),
                            {QStringLiteral("documentAction:"), QStringLiteral("sharedAction:")},
                            [this](const QString &a, Handler h) { addAction(a, h); });
    }
};

// Last in the chain. QObject has no addAction, so unlike in the widget classes the plain name is
// unambiguous here.
class AppResponder : public QObject, public Responder {
public:
    explicit AppResponder(Journal *j)
    {
        addRecordingActions(this, j, QStringLiteral("app"), {QStringLiteral("appAction:"), QStringLiteral("sharedAction:")},
                            [this](const QString &a, Handler h) { addAction(a, h); });
    }
};

// Searches every menu of the bar for the action's name. The callers use the result at once, so the
// action has to be in one of the menus.
MenuItem *menuItem(QMainWindow *w, const QString &action)
{
    return MenuBuilder::itemWithAction(w->menuBar(), action);
}

// Opens the menu the way a person does, by clicking its title, and closes it again.
void openAndCloseMenu(QMainWindow *w, const QString &title)
{
    // The texts that shownInMenu() returns are not needed here, only the opening, which validates
    // the items. keyEquivalentsMapToCtrlAltMeta() compares the texts.
    testsupport::shownInMenu(w->menuBar(), title);
}

}  // namespace

class TestResponderChain : public QObject {
    Q_OBJECT

private:
    // The responders below write to it through pointers. Members are destroyed in reverse order,
    // so being declared first it outlives document and app.
    Journal journal;
    std::unique_ptr<TestDocument> document;
    std::unique_ptr<AppResponder> app;
    // Becomes null when the controller is destroyed, whoever deletes it, so cleanup() can delete
    // through it even if the controller is already gone.
    QPointer<TestController> controller;

    // Builds the full chain: focused field, window, controller, document, application. Each test
    // calls it first, since init() does not exist here and the rows of a data-driven test each
    // need an empty journal and new responders.
    void makeWindow()
    {
        // Assigned in place: the journal is emptied but keeps its address, which the responders
        // made next take.
        journal = Journal();
        document = std::make_unique<TestDocument>(&journal);
        app = std::make_unique<AppResponder>(&journal);
        ActionRouter::setApplicationResponder(app.get());
        controller = new TestController(&journal);
        // Links the controller to the document, which is how an action that neither window nor
        // controller answers gets on to the document.
        document->addWindowController(controller);
        controller->showWindow();
        // Key presses and the search for a responder depend on the active window, so nothing goes
        // on before the window system has made it active.
        QVERIFY(QTest::qWaitForWindowActive(controller->window()));
        controller->testWindow()->field->setFocus();
        // Retries while events are processed, as the focus may settle only after setFocus() has
        // returned.
        QTRY_COMPARE(controller->window()->focusWidget(), controller->testWindow()->field);
    }

private Q_SLOTS:
    void cleanup()
    {
        // The controller goes before its document, while the document still exists. This runs
        // after each row as well as each plain test, and a test that has already reset app leaves
        // only a null pointer to reset.
        delete controller.data();
        document.reset();
        app.reset();
    }

    // The first five rows go down the chain one responder at a time, each with an action that only
    // that responder has. The shared row has three candidates and the nearest wins. An empty
    // performedBy means that nobody answers.
    void actionReachesFirstResponderThatResponds_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("performedBy");
        QTest::newRow("focus widget") << "focusAction:" << "focus";
        QTest::newRow("window") << "windowAction:" << "window";
        QTest::newRow("window controller") << "controllerAction:" << "controller";
        QTest::newRow("document") << "documentAction:" << "document";
        QTest::newRow("application controller") << "appAction:" << "app";
        QTest::newRow("controller before document and application") << "sharedAction:" << "controller";
        QTest::newRow("nobody") << "noSuchAction:" << "";
    }
    void actionReachesFirstResponderThatResponds()
    {
        QFETCH(QString, action);
        QFETCH(QString, performedBy);
        makeWindow();
        const bool sent = ActionRouter::sendAction(action, nullptr);
        // sendAction() tells whether a responder was found: true for "sharedAction:", false for
        // "noSuchAction:", where the journal has to stay empty as well.
        QCOMPARE(sent, !performedBy.isEmpty());
        const QStringList expected = performedBy.isEmpty() ? QStringList() : QStringList{performedBy + QLatin1Char(' ') + action};
        QCOMPARE(journal.performed, expected);
    }

    // The validator decides with the state at the moment the key is pressed, not
    // the state the menu had when it was last opened.
    void keyEquivalentIsValidatedBeforeItFires_data()
    {
        // The first two rows change the state between opening the menu and pressing the key. They
        // tell a fresh validation from a remembered one: with true then false, an item that kept
        // its old state would still fire. The last two are the controls.
        QTest::addColumn<bool>("stateWhenMenuOpened");
        QTest::addColumn<bool>("stateWhenKeyPressed");
        QTest::addColumn<bool>("performed");
        QTest::newRow("enabled, then refused") << true << false << false;
        QTest::newRow("refused, then enabled") << false << true << true;
        QTest::newRow("enabled throughout") << true << true << true;
        QTest::newRow("refused throughout") << false << false << false;
    }
    void keyEquivalentIsValidatedBeforeItFires()
    {
        QFETCH(bool, stateWhenMenuOpened);
        QFETCH(bool, stateWhenKeyPressed);
        QFETCH(bool, performed);
        makeWindow();
        TestWindow *w = controller->testWindow();
        controller->canGoNext = stateWhenMenuOpened;
        openAndCloseMenu(w, QStringLiteral("Go"));
        // Makes sure the menu really left the item in the first state before that state is changed
        // behind its back.
        QCOMPARE(menuItem(w, QStringLiteral("goToNextRecord:"))->isEnabled(), stateWhenMenuOpened);
        controller->canGoNext = stateWhenKeyPressed;
        // Ctrl+' is the shortcut of Next Record. It is sent to the field, as when someone is
        // typing there.
        QTest::keyClick(w->field, Qt::Key_Apostrophe, Qt::ControlModifier);
        const QStringList expected =
            performed ? QStringList{QStringLiteral("controller goToNextRecord:")} : QStringList();
        QCOMPARE(journal.performed, expected);
    }

    // A character typed with Shift comes with Shift held (Ctrl+Shift+& where "&"
    // is Shift-7), and a keyboard's shortcut map fires the item of Ctrl+& for it:
    // the item is validated for that key too. Offscreen Qt fires exact keys
    // only, so what is seen is the state the key leaves the item in.
    void keyTypedWithShiftIsValidatedAsItsCharacter_data()
    {
        // The key travels as an int and is cast back to Qt::Key where it is pressed. validated is
        // the enabled state expected after the key, not whether the action was performed.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("validated");
        QTest::newRow("& typed with Shift") << "&" << int(Qt::Key_Ampersand) << true;
        QTest::newRow("+ typed with Shift") << "+" << int(Qt::Key_Plus) << true;
        QTest::newRow("a letter with Shift is another key") << "n" << int(Qt::Key_N) << false;
    }
    void keyTypedWithShiftIsValidatedAsItsCharacter()
    {
        QFETCH(QString, key);
        QFETCH(int, typed);
        QFETCH(bool, validated);
        makeWindow();
        TestWindow *w = controller->testWindow();
        MenuBuilder::buildMenuBar(w->menuBar(), {MenuItemSpec::menu(QStringLiteral("Keys"), {
            MenuItemSpec::item(QStringLiteral("Next"), QStringLiteral("goToNextRecord:"), key),
        })});
        // Looks only in the last menu, the one just built, since the window's Go menu was given an
        // item with the same action.
        MenuItem *item = MenuBuilder::itemWithAction(w->menuBar()->actions().last()->menu<QMenu *>(),
                                                     QStringLiteral("goToNextRecord:"));
        QVERIFY(item);
        // The item is first left disabled, then the validator's answer is turned to true without
        // opening the menu. If the item is enabled at the end, only the key press can have
        // validated it.
        controller->canGoNext = false;
        openAndCloseMenu(w, QStringLiteral("Keys"));
        QVERIFY(!item->isEnabled());
        controller->canGoNext = true;
        QTest::keyClick(w->field, Qt::Key(typed), Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl+Shift+& counts as the key "&", so the item is validated and ends enabled.
        // Ctrl+Shift+N is not "n", so the item keeps the disabled state from the menu.
        QCOMPARE(item->isEnabled(), validated);
    }

    void openingMenuValidatesEveryItem()
    {
        makeWindow();
        TestWindow *w = controller->testWindow();
        MenuItem *next = menuItem(w, QStringLiteral("goToNextRecord:"));
        // Any value other than the initial -1 would do: it proves that the validator ran and was
        // handed this item.
        next->setTag(7);
        controller->canGoNext = false;
        openAndCloseMenu(w, QStringLiteral("Go"));
        QVERIFY(!next->isEnabled());
        QCOMPARE(controller->lastValidatedTag, 7);
        // The controller has a handler for it and no validator, and that is enough to enable the
        // item.
        QVERIFY(menuItem(w, QStringLiteral("goToPreviousRecord:"))->isEnabled());
        // No responder answers it: disabled, and its key does nothing.
        QVERIFY(!menuItem(w, QStringLiteral("orphanAction:"))->isEnabled());
        QTest::keyClick(w->field, Qt::Key_K, Qt::ControlModifier);
        controller->canGoNext = true;
        openAndCloseMenu(w, QStringLiteral("Go"));
        QVERIFY(next->isEnabled());
        // A click on the menu item performs its action once.
        next->trigger();
        // The one entry also covers the Ctrl+K press above, which would have come before it in the
        // journal had it performed anything.
        QCOMPARE(journal.performed, QStringList{QStringLiteral("controller goToNextRecord:")});
    }

    // The key as the item's menu shows it, and pressed, the item's command.
    void keyEquivalentsMapToCtrlAltMeta_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<uint>("mask");
        QTest::addColumn<QKeySequence>("sequence");
        QTest::addColumn<QStringList>("shown");
        // The texts expected in the open menu: the item's title, then its key as shown, so
        // item("Ctrl+N") gives "Try" and "Ctrl+N".
        const auto item = [](const char *keyText) { return QStringList{"Try", QString::fromLatin1(keyText)}; };
        QTest::newRow("default is Command") << "n" << 0u << QKeySequence(Qt::CTRL | Qt::Key_N) << item("Ctrl+N");
        // Shift is not in the mask: it comes from the letter's case, so "N" with mask 0 gives
        // Ctrl+Shift+N where "n" gives Ctrl+N.
        QTest::newRow("upper case adds Shift")
            << "N" << 0u << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) << item("Ctrl+Shift+N");
        QTest::newRow("digit") << "3" << 0u << QKeySequence(Qt::CTRL | Qt::Key_3) << item("Ctrl+3");
        QTest::newRow("Option is Alt") << "t" << uint(CommandKeyMask | AlternateKeyMask)
                                       << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T) << item("Ctrl+Alt+T");
        QTest::newRow("Control is Meta") << ";" << uint(CommandKeyMask | ControlKeyMask)
                                         << QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Semicolon) << item("Meta+Ctrl+;");
        // Ctrl is the default only for mask 0. A mask that names other keys is taken as it is, so
        // ControlKeyMask alone gives Meta+G without Ctrl.
        QTest::newRow("mask without Command")
            << "g" << uint(ControlKeyMask) << QKeySequence(Qt::META | Qt::Key_G) << item("Meta+G");
        // An item without a key shows its title alone, and the test ends before the key press.
        QTest::newRow("none") << "" << 0u << QKeySequence() << QStringList{"Try"};
        QTest::newRow("function key F5")
            << QString(QChar(0xF708)) << 0u << QKeySequence(Qt::CTRL | Qt::Key_F5) << item("Ctrl+F5");
        // "&" marks a mnemonic in a menu's texts: the key's text keeps it all the same.
        QTest::newRow("ampersand") << "&" << 0u << QKeySequence(Qt::CTRL | Qt::Key_Ampersand) << item("Ctrl+&");
    }
    void keyEquivalentsMapToCtrlAltMeta()
    {
        QFETCH(QString, key);
        QFETCH(uint, mask);
        QFETCH(QKeySequence, sequence);
        QFETCH(QStringList, shown);
        // The mapping is checked by itself first, then through a real menu, both as shown and as
        // pressed.
        QCOMPARE(MenuItem::keySequenceFor(key, mask), sequence);

        makeWindow();
        TestWindow *w = controller->testWindow();
        MenuBuilder::buildMenuBar(w->menuBar(), {MenuItemSpec::menu(QStringLiteral("Keys"), {
            MenuItemSpec::item(QStringLiteral("Try"), QStringLiteral("controllerAction:"), key, mask),
        })});
        QCOMPARE(testsupport::shownInMenu(w->menuBar(), QStringLiteral("Keys")), shown);
        if (sequence.isEmpty())
            return;
        // The sequence has a single key combination, taken apart for keyClick(): Ctrl+Shift+N
        // becomes Key_N with the Ctrl and Shift modifiers.
        QTest::keyClick(w->field, sequence[0].key(), sequence[0].keyboardModifiers());
        QCOMPARE(journal.performed, QStringList{QStringLiteral("controller controllerAction:")});
    }

    void textFieldsAnswerTheEditingActions_data()
    {
        // copy, cut and paste are the expected answers of validation for a field of this kind.
        // Copying and cutting need a selection, cutting and pasting need an editable field, and a
        // password is neither copied nor cut.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("paste");
        QTest::newRow("editable, nothing selected") << "editable" << false << false << false << true;
        QTest::newRow("editable, selection") << "editable" << true << true << true << true;
        QTest::newRow("read-only, selection") << "readonly" << true << true << false << false;
        QTest::newRow("password, selection") << "password" << true << false << false << true;
    }
    void textFieldsAnswerTheEditingActions()
    {
        QFETCH(QString, kind);
        QFETCH(bool, selected);
        QFETCH(bool, copy);
        QFETCH(bool, cut);
        QFETCH(bool, paste);
        makeWindow();
        // With text on the clipboard, a refused paste can only be due to the field. "clip" also
        // differs from the typed "hello", so the copy at the end is seen to replace it.
        QApplication::clipboard()->setText(QStringLiteral("clip"));
        QLineEdit *plain = controller->testWindow()->plain;
        plain->setFocus();
        QTRY_COMPARE(controller->window()->focusWidget(), plain);
        // Typed before the field is made read-only, because a read-only QLineEdit ignores typed
        // text.
        QTest::keyClicks(plain, QStringLiteral("hello"));
        if (kind == QLatin1String("readonly"))
            plain->setReadOnly(true);
        else if (kind == QLatin1String("password"))
            plain->setEchoMode(QLineEdit::Password);
        else if (kind != QLatin1String("editable"))
            QFAIL(qPrintable(QStringLiteral("unknown kind of field ") + kind));
        // Goes through the router, not QLineEdit::selectAll(), so it also shows that an ordinary
        // text field with the focus answers actions without being a Responder.
        if (selected)
            QVERIFY(ActionRouter::sendAction(QStringLiteral("selectAll:"), nullptr));
        QCOMPARE(plain->hasSelectedText(), selected);

        // The item is in no menu and has no target, so validate() has to find the focused field by
        // itself.
        auto enabled = [](const QString &action) {
            MenuItem item(action, action);
            return item.validate();
        };
        QCOMPARE(enabled(QStringLiteral("copy:")), copy);
        QCOMPARE(enabled(QStringLiteral("cut:")), cut);
        QCOMPARE(enabled(QStringLiteral("paste:")), paste);
        QVERIFY(enabled(QStringLiteral("selectAll:")));
        if (copy) {
            QVERIFY(ActionRouter::sendAction(QStringLiteral("copy:"), nullptr));
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello"));
        }
    }

    // While a sheet (or a panel) is key, actions go on to the main window's chain.
    void keySheetPassesActionsToMainWindow()
    {
        makeWindow();
        // A child of the main window, with a FocusField of its own but no responder for
        // controllerAction:.
        auto *sheet = new QDialog(controller->window());
        auto *sheetField = new FocusField(&journal, sheet);
        sheet->show();
        // Only the key window changes; the main window has to stay the controller's, as compared
        // below, since the second half of the search starts there.
        WindowTracker::shared().makeKeyWindow(sheet);
        sheetField->setFocus();
        QCOMPARE(WindowTracker::shared().keyWindow(), sheet);
        QCOMPARE(WindowTracker::shared().mainWindow(), controller->window());
        // The first action is answered within the sheet. The second finds no responder there and
        // goes on to the main window's controller.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("focusAction:"), nullptr));
        QVERIFY(ActionRouter::sendAction(QStringLiteral("controllerAction:"), nullptr));
        QCOMPARE(journal.performed,
                 (QStringList{QStringLiteral("focus focusAction:"), QStringLiteral("controller controllerAction:")}));
        // The sheet's own field answered, not the main window's.
        QCOMPARE(sheetField->parentWidget(), sheet);
        // Deleted here, before cleanup() deletes the controller.
        delete sheet;
    }

    void explicitTargetIsUsedAlone()
    {
        makeWindow();
        MenuItem item(QStringLiteral("Shared"), QStringLiteral("sharedAction:"));
        // Without a target, sharedAction: would go to the controller, which comes before the
        // application in the chain.
        item.setTarget(app.get());
        QVERIFY(item.validate());
        QVERIFY(item.perform());
        QCOMPARE(journal.performed, QStringList{QStringLiteral("app sharedAction:")});
        // A target that does not respond disables the item.
        item.setActionName(QStringLiteral("controllerAction:"));
        // The controller in the chain does have controllerAction:, so the refusal shows that an
        // item with a target never falls back to the chain.
        QVERIFY(!item.validate());
        QVERIFY(!item.perform());
    }

    void destroyedApplicationResponderLeavesTheChain()
    {
        makeWindow();
        // Only the object is destroyed, setApplicationResponder() is not called again: the router
        // has to notice by itself, or it would keep a dangling pointer.
        app.reset();
        QCOMPARE(ActionRouter::applicationResponder(), nullptr);
        QVERIFY(!ActionRouter::sendAction(QStringLiteral("appAction:"), nullptr));
    }
};

NORVANE_TEST_MAIN(TestResponderChain)
#include "test_responder_chain.moc"
