// Sheets come from the registry by exact class, keep their controls' values
// between uses, commit the value being typed before they end, log every end
// and call the did-end on OK only.

#include "QKSheetController.h"

#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/widgets/Sheets.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowController.h"
#include "platform/widgets/WindowTracker.h"

#include "ButtonOrder.h"
#include "TestDriver.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Drives sheet controllers through real Qt windows and synthetic clicks and keys, and compares
// what the controllers, the sheet queue and the TestDriver record afterwards. A test usually makes
// a driver, a parent window and a delegate, gets a NameSheet from the shared registry, tells the
// driver how to treat the coming sheet, then begins it. When a sheet ends with OK, a lambda passes
// the controller to the delegate, which copies the field and cell texts into a list the test can
// inspect. The registry outlives a single test, so it is emptied after each one.
class NameSheet;

// Receives the did-ends and reads the results from the controller it is handed.
class NameSheetDelegate : public QObject {
public:
    // A snapshot of one did-end. The texts are copied because the controller goes back to the
    // registry and its controls can change later; the controller pointer serves for identity and
    // is not owned.
    struct End {
        QKSheetController *controller;
        QString name;
        QString cell;
    };
    QList<End> ends;
    void nameSheetDidEnd(NameSheet *sheet);
};

class NameSheet : public QKSheetController {
public:
    // Static, so it can be asked of the class before there is an instance. A subclass hides it
    // rather than overriding it, which means the class named in the registry call decides which
    // one is used.
    static QString nibName() { return QStringLiteral("NameSheet"); }

    QLineEdit *nameField = nullptr;
    QTableWidget *table = nullptr;
    // Makes validate() refuse OK while the button is still enabled, which separates a refusal from
    // an empty name.
    bool refuseValidation = false;
    // Counts setup() calls. It must stay at 1 when a controller is handed out again, since a
    // second setup would mean the sheet was prepared anew.
    int setups = 0;

    // Adds the rule that a name is needed to the base class's own verdict. The button is set from
    // the combined result, so a base refusal also disables OK when the field has text. It reads
    // nameField, so buildContents() must have run.
    bool maintainButtons() override
    {
        const bool ok = QKSheetController::maintainButtons() && !nameField->text().isEmpty();
        okayButton()->setEnabled(ok);
        return ok;
    }
    bool validate() override { return !refuseValidation; }

    // The buttons are brought up to date first because a reused sheet keeps its text: with "Carol"
    // left in the field OK starts enabled, with an empty field it starts disabled. The lambda
    // holds a plain delegate pointer, so the delegate is also passed as the last argument, and
    // goneDelegateIsNotCalled() checks that the callback is skipped once it is deleted. The
    // downcast holds because the controller handed back is the one that began the sheet.
    void beginNameSheet(QWidget *parent, NameSheetDelegate *delegate)
    {
        maintainButtons();
        beginSheetForWindow(
            parent, [delegate](QKSheetController *c) { delegate->nameSheetDidEnd(static_cast<NameSheet *>(c)); },
            delegate);
    }

protected:
    void setup() override { ++setups; }
    // The controls are children of content, so Qt deletes them with it. The table is two rows by
    // one column and only the top cell gets an item, "old", which the commit test must see
    // replaced.
    void buildContents(QWidget *content) override
    {
        auto *layout = new QVBoxLayout(content);
        nameField = new QLineEdit(content);
        nameField->setObjectName(QStringLiteral("nameField"));
        layout->addWidget(nameField);
        table = new QTableWidget(2, 1, content);
        table->setObjectName(QStringLiteral("table"));
        table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("old")));
        layout->addWidget(table);
    }
};

// A subclass with its own window: never handed out for NameSheet, nor the reverse.
class RenameSheet : public NameSheet {
public:
    // The one difference from NameSheet. The registry test expects this name as the window's
    // object name.
    static QString nibName() { return QStringLiteral("RenameSheet"); }
};

// Has no nibName() of its own, so the inherited one answers. classWithoutNibNameFails() expects
// that to raise an AssertionFailure.
class ForgotNibSheet : public QKSheetController {};

// Defined here because it needs the complete NameSheet. A cell with no item yields an empty string
// instead of a null dereference. The cell is read from its item, so text still sitting in an open
// editor would not appear here.
void NameSheetDelegate::nameSheetDidEnd(NameSheet *sheet)
{
    const QTableWidgetItem *item = sheet->table->item(0, 0);
    ends.append({sheet, sheet->nameField->text(), item ? item->text() : QString()});
}

class DocWindowController : public WindowController {
protected:
    void loadWindow() override
    {
        auto *w = new QMainWindow;
        w->resize(500, 400);
        setWindow(w);
    }
};

// A window for sheets to go on; the test driver leaves each sheet up.
struct Parent {
    // Owned by this struct: the destructor deletes it, which lets a test take the parent away by
    // ending a scope or deleting the Parent while a sheet is still up.
    DocWindowController *controller = new DocWindowController;
    Parent() { controller->showWindow(); }
    ~Parent() { delete controller; }
    QWidget *window() { return controller->window(); }
};

}  // namespace

// The slots are found through Qt's meta-object system, and a slot ending in _data supplies the
// rows for the slot of the same name. As the class is declared in a source file, its moc output
// has to be included at the end.
class TestSheetController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { UserDefaults::resetStandardUserDefaults(); }
    // Qt Test runs this after each test function and after each data row. Without it, controllers
    // from an earlier test would upset the registry sizes and the first setup count.
    void cleanup() { QKSheetController::resetSharedSheetControllers(); }

    void registryHandsOutTheFreeControllerOfExactlyTheClass()
    {
        TestDriver driver;
        // Two windows, because a second sheet on the same window would be queued instead of shown.
        Parent a, b;
        NameSheetDelegate delegate;
        NameSheet *first = QKSheetController::controller<NameSheet>();
        QCOMPARE(first->setups, 1);
        driver.leaveSheetOpen();
        first->beginNameSheet(a.window(), &delegate);
        // Asked again while the first is up: a second one.
        NameSheet *second = QKSheetController::controller<NameSheet>();
        QCOMPARE_NE(second, first);
        driver.leaveSheetOpen();
        second->beginNameSheet(b.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        QTest::mouseClick(first->cancelButton(), Qt::LeftButton);
        QTest::mouseClick(second->cancelButton(), Qt::LeftButton);
        // Both free: the oldest first, every time.
        QCOMPARE(QKSheetController::controller<NameSheet>(), first);
        QCOMPARE(QKSheetController::controller<NameSheet>(), first);
        // Being handed out again did not run setup() a second time.
        QCOMPARE(first->setups, 1);

        // A free NameSheet is not a RenameSheet, and the reverse.
        RenameSheet *rename = QKSheetController::controller<RenameSheet>();
        QCOMPARE_NE(static_cast<QKSheetController *>(rename), first);
        QCOMPARE_NE(static_cast<QKSheetController *>(rename), second);
        QCOMPARE(QKSheetController::controller<RenameSheet>(), rename);
        QCOMPARE(QKSheetController::controller<NameSheet>(), first);
        // The three are first, second and rename. The repeated requests above found free
        // controllers and added none.
        QCOMPARE(QKSheetController::sharedSheetControllers().size(), 3);
        QCOMPARE(rename->window()->objectName(), QStringLiteral("RenameSheet"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // A sheet waiting behind another on the same window is in use.
    void queuedSheetIsNotHandedOutAgain()
    {
        TestDriver driver;
        Parent p;
        NameSheetDelegate delegate;
        RenameSheet *front = QKSheetController::controller<RenameSheet>();
        driver.leaveSheetOpen();
        front->beginNameSheet(p.window(), &delegate);
        // Now the only NameSheet in the registry. A different pointer from the request further
        // down therefore proves that a queued sheet counts as in use even though it is hidden.
        NameSheet *waiting = QKSheetController::controller<NameSheet>();
        waiting->beginNameSheet(p.window(), &delegate);
        QCOMPARE(Sheets::queuedCount(p.window()), 1);
        QVERIFY(!waiting->window()->isVisible());
        QCOMPARE_NE(QKSheetController::controller<NameSheet>(), waiting);

        // It shows when the one before ends.
        driver.leaveSheetOpen();
        // The driver was told to leave the next sheet open before this click, because the waiting
        // sheet appears during it: visibility is checked straight afterwards, with no wait
        // between.
        QTest::mouseClick(front->cancelButton(), Qt::LeftButton);
        QVERIFY(waiting->window()->isVisible());
        QCOMPARE(Sheets::attachedSheet(p.window()), waiting->window());
        QVERIFY(driver.waitForIdle());
        QTest::mouseClick(waiting->cancelButton(), Qt::LeftButton);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void sheetWaitingBehindAnAlertIsFreedWithItsWindow_data()
    {
        QTest::addColumn<bool>("closedByTheAnswer");  // else the window is destroyed while the alert is up
        QTest::newRow("the alert's answer closes the window") << true;
        QTest::newRow("the window is destroyed under the alert") << false;
    }
    void sheetWaitingBehindAnAlertIsFreedWithItsWindow()
    {
        QFETCH(bool, closedByTheAnswer);
        TestDriver driver;
        NameSheetDelegate delegate;
        auto parent = std::make_unique<Parent>();
        Alert question;
        question.setMessageText(QStringLiteral("Do you want to save the changes?"));
        question.addButtonWithTitle(QStringLiteral("Save"));
        question.addButtonWithTitle(QStringLiteral("Don't Save"));
        // Set before the alert begins, so the answer is ready when it appears.
        driver.answerAlertButton(QStringLiteral("Don't Save"));
        // The handler can run after the controller has been deleted. The QPointer is null by then,
        // where a plain pointer would dangle.
        QPointer<DocWindowController> owner = parent->controller;
        question.beginSheetModalForWindow(parent->window(), [owner](int) {
            if (owner)
                owner->close();
        });
        NameSheet *waiting = QKSheetController::controller<NameSheet>();
        waiting->beginNameSheet(parent->window(), &delegate);
        // Only the NameSheet is counted. The alert is already on the window, not waiting for it.
        QCOMPARE(Sheets::queuedCount(parent->window()), 1);
        // Should it ever show, it stays up as a person would leave it.
        driver.leaveSheetOpen();

        if (!closedByTheAnswer)
            delete parent->window();
        QVERIFY(driver.waitForIdle());
        // Deletes the window controller, then runs the pending deleteLater() calls, so the checks
        // below see the state after everything belonging to the window is gone.
        parent.reset();
        driver.processDeferredDeletes();

        QCOMPARE(driver.sheets().size(), 0);
        QCOMPARE(delegate.ends.size(), 0);
        // The row flag doubles as the expected value: a Cancel line is logged when the answer
        // closes the window, and none when the window is destroyed under the alert.
        QCOMPARE(driver.logLines().contains(QStringLiteral("NSModalResponseCancel")), closedByTheAnswer);
        // Free again: the registry hands out the same controller, and it works on the next window.
        QCOMPARE(QKSheetController::controller<NameSheet>(), waiting);
        Parent next;
        // Drops what the first window left in the records, so the single sheet counted below is
        // the one begun next.
        driver.clearRecords();
        waiting->beginNameSheet(next.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.sheets().size(), 1);
        QTest::keyClicks(waiting->nameField, QStringLiteral("Dora"));
        QTest::mouseClick(waiting->okayButton(), Qt::LeftButton);
        QCOMPARE(delegate.ends.size(), 1);
    }

    void cancelKeepsControlsAndCallsNothing()
    {
        TestDriver driver;
        Parent p;
        NameSheetDelegate delegate;
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        // Identifier, object and user info belong to one use, unlike the control values. They are
        // set here so that finding them empty after the next request proves they were cleared.
        sheet->setIdentifier(QStringLiteral("tag"));
        sheet->setObject(QVariant(42));
        sheet->setUserInfo(plist::Dictionary::make());
        driver.leaveSheetOpen();
        sheet->beginNameSheet(p.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        // The new sheet's name is empty, so the update in beginNameSheet() has disabled OK.
        QVERIFY(!sheet->okayButton()->isEnabled());
        QTest::keyClicks(sheet->nameField, QStringLiteral("Alice"));
        // The OK button follows the typing.
        QVERIFY(sheet->okayButton()->isEnabled());
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QCOMPARE(delegate.ends.size(), 0);
        QCOMPARE(driver.logLines(), QStringList{QStringLiteral("NSModalResponseCancel")});
        QVERIFY(!sheet->window()->isVisible());

        NameSheet *again = QKSheetController::controller<NameSheet>();
        QCOMPARE(again, sheet);
        // The typed text outlives a Cancel, while the checks after it expect the settings of the
        // use to be back at their defaults: no object, no delegate, modal and not altering.
        QCOMPARE(again->nameField->text(), QStringLiteral("Alice"));
        QCOMPARE(again->identifier(), QString());
        QVERIFY(!again->object().isValid());
        QVERIFY(!again->userInfo());
        QVERIFY(!again->delegate());
        QVERIFY(again->isModal());
        QVERIFY(!again->isAltering());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void valueBeingTypedIsCommittedBeforeTheEnd_data()
    {
        // A real click moves the focus, which by itself makes Qt's cell editor commit. The rows
        // without it are the harder ones, since there the controller has to commit the open
        // editor.
        QTest::addColumn<bool>("clickMovesFocus");
        QTest::addColumn<bool>("otherWindowActive");
        QTest::newRow("OK clicked") << true << false;
        // As by a keyboard equivalent: the focus stays in the cell editor.
        QTest::newRow("OK activated, focus stays") << false << false;
        // Edited while another window is active: no focus change reaches the editor.
        QTest::newRow("edited in an inactive window") << false << true;
    }
    void valueBeingTypedIsCommittedBeforeTheEnd()
    {
        QFETCH(bool, clickMovesFocus);
        QFETCH(bool, otherWindowActive);
        TestDriver driver;
        Parent p;
        NameSheetDelegate delegate;
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        driver.leaveSheetOpen();
        sheet->beginNameSheet(p.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        // A name is needed, or OK would stay disabled and the click would do nothing.
        QTest::keyClicks(sheet->nameField, QStringLiteral("Bob"));
        Parent other;
        if (otherWindowActive) {
            other.window()->activateWindow();
            // Activation comes from the window system some time after the request, so the test
            // waits before relying on the sheet being inactive.
            QVERIFY(QTest::qWaitForWindowActive(other.window()));
            QVERIFY(!sheet->window()->isActiveWindow());
        }
        QTableWidget *table = sheet->table;
        // The rectangle is in viewport coordinates, so the clicks are sent to the viewport and not
        // to the table itself.
        const QRect cell = table->visualItemRect(table->item(0, 0));
        // A double click is a press and a release, then the second press.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        // For a cell being edited this returns the open editor. Null would mean the double click
        // started no editing.
        QWidget *editor = table->indexWidget(table->currentIndex());
        QVERIFY(editor);
        auto *line = qobject_cast<QLineEdit *>(editor);
        QVERIFY(line);
        // Selected so that the typing replaces the old text: the cell must become "typed", not
        // "oldtyped".
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("typed"));
        // OK without leaving the cell.
        if (clickMovesFocus)
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        else
            sheet->okayButton()->click();
        QCOMPARE(delegate.ends.size(), 1);
        // The item receives the text only when the editor commits. Had the did-end run first, it
        // would have read "old".
        QCOMPARE(delegate.ends.at(0).cell, QStringLiteral("typed"));
        QCOMPARE(delegate.ends.at(0).name, QStringLiteral("Bob"));
        QCOMPARE(delegate.ends.at(0).controller, static_cast<QKSheetController *>(sheet));
        QCOMPARE(driver.logLines(), QStringList{QStringLiteral("NSModalResponseOK")});
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void endsLogAndCallTheDidEndOnOkOnly_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("didEnds");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("OK") << 1 << 1 << QStringList{QStringLiteral("NSModalResponseOK")};
        QTest::newRow("Cancel") << 0 << 0 << QStringList{QStringLiteral("NSModalResponseCancel")};
        // A code that is neither OK nor Cancel leaves no log line and no did-end, yet the
        // controller must still become free.
        QTest::newRow("other code") << 2 << 0 << QStringList();
    }
    void endsLogAndCallTheDidEndOnOkOnly()
    {
        QFETCH(int, code);
        QFETCH(int, didEnds);
        QFETCH(QStringList, log);
        TestDriver driver;
        Parent p;
        NameSheetDelegate delegate;
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        // The driver ends the sheet with the given code, so no name has to be typed to enable OK.
        driver.answerSheetWithCode(code);
        sheet->beginNameSheet(p.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(delegate.ends.size(), didEnds);
        QCOMPARE(driver.logLines(), log);
        QVERIFY(!sheet->isInUse());
        QCOMPARE(QKSheetController::controller<NameSheet>(), sheet);
    }

    void refusedValidationKeepsTheSheetOpen()
    {
        TestDriver driver;
        Parent p;
        NameSheetDelegate delegate;
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        sheet->refuseValidation = true;
        driver.leaveSheetOpen();
        sheet->beginNameSheet(p.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        // Enables OK, so what keeps the sheet open below is validate() and not a disabled button.
        QTest::keyClicks(sheet->nameField, QStringLiteral("x"));
        QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        QVERIFY(sheet->window()->isVisible());
        QCOMPARE(delegate.ends.size(), 0);
        QCOMPARE(driver.logLines(), QStringList());
        sheet->refuseValidation = false;
        // Return in the field acts as OK. The earlier refusal left the sheet usable, and the count
        // of 1 shows that the refused attempt added no did-end.
        QTest::keyClick(sheet->nameField, Qt::Key_Return);
        QCOMPARE(delegate.ends.size(), 1);
    }

    void escapeIsCancel()
    {
        TestDriver driver;
        Parent p;
        NameSheetDelegate delegate;
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        driver.leaveSheetOpen();
        sheet->beginNameSheet(p.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        QTest::keyClicks(sheet->nameField, QStringLiteral("x"));
        // Sent to the field that was being typed in, so Escape has to work from inside a control.
        QTest::keyClick(sheet->nameField, Qt::Key_Escape);
        QVERIFY(!sheet->window()->isVisible());
        QCOMPARE(delegate.ends.size(), 0);
        QCOMPARE(driver.logLines(), QStringList{QStringLiteral("NSModalResponseCancel")});
    }

    // Help, OK and Cancel stand where the desktop puts them; OK still ends the sheet with OK.
    void theButtonsStandInTheDesktopsOrder_data()
    {
        // The layout travels as an int and is cast back in the test. The expected text lists the
        // buttons from left to right, with "?" for Help.
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Windows order (the plain X11 desktop)") << int(QDialogButtonBox::WinLayout) << "OK | Cancel | ?";
        QTest::newRow("KDE order") << int(QDialogButtonBox::KdeLayout) << "? | OK | Cancel";
        QTest::newRow("GNOME order") << int(QDialogButtonBox::GnomeLayout) << "? | Cancel | OK";
        QTest::newRow("macOS order") << int(QDialogButtonBox::MacLayout) << "? | Cancel | OK";
    }
    void theButtonsStandInTheDesktopsOrder()
    {
        QFETCH(int, layout);
        QFETCH(QString, shown);
        // Made before the controller is requested and kept as a named local until the test ends.
        // The registry is emptied between rows, so each row builds its sheet under its own layout.
        const buttonorder::DesktopOrder order{QDialogButtonBox::ButtonLayout(layout)};
        TestDriver driver;
        Parent p;
        NameSheetDelegate delegate;
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        driver.leaveSheetOpen();
        sheet->beginNameSheet(p.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(buttonorder::leftToRight(sheet->window()), shown);
        QTest::keyClicks(sheet->nameField, QStringLiteral("x"));
        QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        QCOMPARE(delegate.ends.size(), 1);
        QCOMPARE(driver.logLines(), QStringList{QStringLiteral("NSModalResponseOK")});
    }

    // The did-end is not called on a delegate that went away meanwhile.
    void goneDelegateIsNotCalled()
    {
        TestDriver driver;
        Parent p;
        // On the heap, so it can be deleted while the sheet is still up.
        auto *delegate = new NameSheetDelegate;
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        driver.leaveSheetOpen();
        sheet->beginNameSheet(p.window(), delegate);
        QVERIFY(driver.waitForIdle());
        delete delegate;
        QTest::keyClicks(sheet->nameField, QStringLiteral("x"));
        QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        // The end is logged as OK even though nobody is left to be told. Calling the did-end here
        // would have used a deleted object.
        QCOMPARE(driver.logLines(), QStringList{QStringLiteral("NSModalResponseOK")});
    }

    void poolSurvivesTheParentWindow()
    {
        TestDriver driver;
        NameSheetDelegate delegate;
        auto *parent = new Parent;
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        driver.leaveSheetOpen();
        sheet->beginNameSheet(parent->window(), &delegate);
        QVERIFY(driver.waitForIdle());
        QTest::keyClicks(sheet->nameField, QStringLiteral("Carol"));
        // Becomes null if the window is deleted, which shows whether the sheet's window was
        // destroyed along with its parent.
        QPointer<QWidget> sheetWindow = sheet->window();
        delete parent;
        QVERIFY(sheetWindow);
        QVERIFY(!sheetWindow->isVisible());
        // Still registered, and still the only one: losing the parent neither removed the
        // controller nor produced a replacement.
        QCOMPARE(QKSheetController::sharedSheetControllers(), QList<QKSheetController *>{sheet});
        NameSheet *again = QKSheetController::controller<NameSheet>();
        QCOMPARE(again, sheet);
        QCOMPARE(again->window(), sheetWindow.data());
        QCOMPARE(again->nameField->text(), QStringLiteral("Carol"));
        QCOMPARE(delegate.ends.size(), 0);

        // And it works on the next window.
        Parent next;
        driver.leaveSheetOpen();
        again->beginNameSheet(next.window(), &delegate);
        QVERIFY(driver.waitForIdle());
        QVERIFY(sheetWindow->isVisible());
        // Nothing is typed this time. The field still holds "Carol", so OK is already enabled when
        // the sheet begins again.
        QTest::mouseClick(again->okayButton(), Qt::LeftButton);
        QCOMPARE(delegate.ends.size(), 1);
    }

    void classWithoutNibNameFails()
    {
        QVERIFY_THROWS_EXCEPTION(AssertionFailure, QKSheetController::controller<ForgotNibSheet>());
        try {
            QKSheetController::controller<ForgotNibSheet>();
        } catch (const AssertionFailure &failure) {
            QCOMPARE(failure.text(), QStringLiteral("Must override +nibName"));
        }
        // Neither of the two failed requests left a half-made controller in the registry.
        QCOMPARE(QKSheetController::sharedSheetControllers(), QList<QKSheetController *>());
    }

    void helpOpensTheSheetsPage_data()
    {
        // An empty base means that no default is set and the installed guide is expected.
        // Otherwise the expected address is the base followed by index.html.
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("opened");
        // A sheet the guide has no page of opens its start page.
        QTest::newRow("installed guide") << QString() << testsupport::guidePageURL(QStringLiteral("index.html"));
        QTest::newRow("guide from the defaults") << "https://guide.example/"
                                                 << "https://guide.example/index.html";
    }
    void helpOpensTheSheetsPage()
    {
        QFETCH(QString, base);
        QFETCH(QString, opened);
        TestDriver driver;
        if (!base.isEmpty())
            UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(base), QStringLiteral("UserGuideURL"));
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        // The sheet was never begun, so Help has to work without a parent window or a shown sheet.
        QTest::mouseClick(sheet->helpButton(), Qt::LeftButton);
        QCOMPARE(driver.openedURLs(), QStringList{opened});
    }

    void modelessUseFindsTheOpenControllerForAnObject()
    {
        TestDriver driver;
        QList<int> codes;
        NameSheetDelegate delegate;
        // Records the end code and checks that the context given at the start comes back
        // unchanged.
        auto didEnd = [&codes](QWidget *, int code, const QVariant &context) {
            QCOMPARE(context, QVariant(QStringLiteral("ctx")));
            codes.append(code);
        };
        NameSheet *open = QKSheetController::controllerForObject<NameSheet>(QVariant(7), &delegate, didEnd,
                                                                            QVariant(QStringLiteral("ctx")));
        QVERIFY(!open->isModal());
        QVERIFY(open->isAltering());
        QVERIFY(open->window()->isVisible());
        // Same object: the open one comes forward; another object: a new one.
        QCOMPARE(QKSheetController::controllerForObject<NameSheet>(QVariant(7)), open);
        // Objects are matched by value: the separately made QVariant(7) above found the open
        // controller, while 8 matches none and gets a new one.
        NameSheet *other = QKSheetController::controllerForObject<NameSheet>(QVariant(8));
        QCOMPARE_NE(other, open);
        // Looks up without creating, so it can return null, as it does below for the subclass and
        // after the window has closed.
        QCOMPARE(QKSheetController::findControllerForObject<NameSheet>(QVariant(7)), open);
        // A subclass's open window does not count, nor a hidden one.
        QCOMPARE(QKSheetController::findControllerForObject<RenameSheet>(QVariant(7)), nullptr);
        QTest::keyClicks(open->nameField, QStringLiteral("z"));
        QTest::mouseClick(open->okayButton(), Qt::LeftButton);
        // The 1 is the code for OK, the same as in the table of sheet ends.
        QCOMPARE(codes, QList<int>{1});
        QCOMPARE(QKSheetController::findControllerForObject<NameSheet>(QVariant(7)), nullptr);
        // The first window is closed, so the one for object 8 is the only NameSheet left open.
        // Cancelling it leaves nothing to find.
        QCOMPARE(QKSheetController::topmostController<NameSheet>(), other);
        other->cancel();
        QCOMPARE(QKSheetController::topmostController<NameSheet>(), nullptr);
        // No log lines for the modeless ends, no sheets.
        QCOMPARE(driver.logLines(), QStringList());
    }

    void presentationSettersKeepWhatIsShownForNothing()
    {
        NameSheet *sheet = QKSheetController::controller<NameSheet>();
        sheet->setPrompt(QStringLiteral("Name the record"));
        sheet->setOkayTitle(QStringLiteral("Rename"));
        // A null string means no change, so the texts set just before must survive both calls.
        sheet->setPrompt(QString());
        sheet->setOkayTitle(QString());
        QCOMPARE(sheet->prompt(), QStringLiteral("Name the record"));
        QCOMPARE(sheet->okayTitle(), QStringLiteral("Rename"));
        // Set before the titles are given. The first four arguments below are for adding and the
        // last four for altering, so with this on the window takes "Change" and "Change the name"
        // rather than "Add" and "Add a name".
        sheet->setAltering(true);
        sheet->setAddWindowTitle(QStringLiteral("Add"), QStringLiteral("Add a name"), QStringLiteral("Add"), QString(),
                                 QStringLiteral("Change"), QStringLiteral("Change the name"), QStringLiteral("Change"),
                                 QString());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Change"));
        QCOMPARE(sheet->prompt(), QStringLiteral("Change the name"));
        QCOMPARE(sheet->okayTitle(), QStringLiteral("Change"));
    }
};

NORVANE_TEST_MAIN(TestSheetController)
#include "test_sheet_controller.moc"
