// The assistant's steps, the chooser step and the do-not-ask-again confirmation.

#include "QKAssistantController.h"
#include "QKChooserIntern.h"
#include "QKConfirmationController.h"
#include "QKEditableBrowserCell.h"

#include "platform/NotificationCenter.h"
#include "platform/widgets/Sheets.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowController.h"

#include "TestDriver.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeView>

namespace {

// A step whose answers the test sets.
class FixedIntern : public QKInternProtocol {
public:
    // Settings may be null, as the tests for the buttons pass them; the name is then empty. The
    // label has no parent until the assistant shows it.
    explicit FixedIntern(const plist::DictionaryPtr &settings) : m_view(new QLabel(QStringLiteral("fixed")))
    {
        m_name = settings ? settings->string(QStringLiteral("Name")) : QString();
        m_settings = settings;
    }
    // The label may by now belong to a window that has deleted it. The QPointer is null in that
    // case and the delete does nothing, so the label is not freed twice.
    ~FixedIntern() override { delete m_view.data(); }
    QString name() const override { return m_name; }
    QWidget *containerView() const override { return m_view.data(); }
    // Decides the text of the OK button, "Finish" for true and "Next" for false, while
    // canProceed() decides whether the button can be pressed.
    bool willFinish() const override { return finishes; }
    bool canProceed() const override { return proceeds; }
    QString nextInternClass() const override { return QString(); }
    QString operation() const override { return QStringLiteral("Fixed"); }
    plist::DictionaryPtr settings() const override { return m_settings; }
    QObject *delegate() const override { return m_delegate; }
    void setDelegate(QObject *d) override { m_delegate = d; }

    // Plain members that tell nobody when they change, so a test has to set them before it hands
    // the step to the assistant.
    bool finishes = true;
    bool proceeds = true;

private:
    QString m_name;
    plist::DictionaryPtr m_settings;
    QPointer<QLabel> m_view;
    QObject *m_delegate = nullptr;
};

class Window : public WindowController {
protected:
    void loadWindow() override
    {
        auto *w = new QMainWindow;
        w->resize(600, 500);
        setWindow(w);
    }
};

// A chooser: a group with two lines, one naming a registered step, one naming nothing.
plist::DictionaryPtr chooserSettings()
{
    // The group is filled after it has been added to the settings. This works because
    // addLineToSettings() returns the shared dictionary of the new group, so lines added to it
    // later show up in the whole.
    plist::DictionaryPtr settings = QKChooserIntern::settingsWithName(QStringLiteral("Choose a kind"));
    plist::DictionaryPtr group = QKChooserIntern::addLineToSettings(settings, QKChooserIntern::settingsWithName(QString()),
                                                                    QStringLiteral("Kinds"), QString(), QString(), QString());
    QKChooserIntern::addLineToSettings(group, nullptr, QStringLiteral("Fixed step"), QStringLiteral("fixed"),
                                       QStringLiteral("FixedIntern"), QStringLiteral("Goes on to a fixed step."));
    QKChooserIntern::addLineToSettings(group, nullptr, QStringLiteral("Done here"), QStringLiteral("done"), QString(),
                                       QStringLiteral("Finishes at once."));
    // Names a class that initTestCase() does not register, for the case where a line promises a
    // step that cannot be made.
    QKChooserIntern::addLineToSettings(group, nullptr, QStringLiteral("Lost"), QStringLiteral("lost"),
                                       QStringLiteral("NoSuchClass"), QString());
    return settings;
}

QModelIndex lineNamed(QTreeView *view, const QString &name)
{
    // The search has to be recursive, since the lines sit inside a group. It stops at the first
    // hit, so names must be unique in the list.
    const QModelIndexList found =
        view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchExactly);
    // Gives an invalid index when nothing was found, where at(0) would fail on the empty list.
    return found.value(0);
}

void clickLine(QTreeView *view, const QString &name)
{
    const QModelIndex index = lineNamed(view, name);
    // A failure here leaves this function but not the test that called it, which goes on without
    // the click.
    QVERIFY(index.isValid());
    // The rows are drawn on the viewport, and visualRect() is in its coordinates. A row inside a
    // closed group has an empty rectangle, so the click needs the groups to be open.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

}  // namespace

// The assistant is one shared controller holding a stack of steps: a step is added on top,
// Previous takes it off, and the buttons follow the answers of the step on top. The chooser is
// such a step, whose selected line decides what comes next. The tests drive both with real mouse
// clicks; the confirmation tests do the same with a sheet that stores its answer in the user
// defaults.
class TestAssistantController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Steps are made from a class name held in the settings, so a name has to be registered
        // before addInternWithClass() or a chooser line can use it. Once for all tests is enough.
        QKInternClassRegistry::registerClass(QStringLiteral("FixedIntern"), [](const plist::DictionaryPtr &settings) {
            return std::make_unique<FixedIntern>(settings);
        });
        QKInternClassRegistry::registerClass(QStringLiteral("QKChooserIntern"), [](const plist::DictionaryPtr &settings) {
            return std::make_unique<QKChooserIntern>(settings);
        });
    }
    void init() { UserDefaults::resetStandardUserDefaults(); }
    // The controllers are shared, so without this the steps of one test would still be on the
    // stack in the next and internCount() would be wrong.
    void cleanup() { QKSheetController::resetSharedSheetControllers(); }

    void previousFollowsTheNumberOfSteps()
    {
        QKAssistantController *assistant = QKSheetController::controller<QKAssistantController>();
        QCOMPARE(assistant->window()->objectName(), QStringLiteral("QKAssistant"));
        auto first = std::make_unique<FixedIntern>(nullptr);
        first->proceeds = false;
        // The assistant takes over the step, so a plain pointer is kept for the comparison below.
        // It stays valid because the first step is still on the stack after Previous.
        FixedIntern *firstStep = first.get();
        assistant->addIntern(std::move(first));
        QVERIFY(!assistant->previousButton()->isEnabled());
        QVERIFY(!assistant->okayButton()->isEnabled());
        // Can proceed but does not finish, so OK is enabled and reads "Next".
        auto second = std::make_unique<FixedIntern>(nullptr);
        second->finishes = false;
        assistant->addIntern(std::move(second));
        QVERIFY(assistant->previousButton()->isEnabled());
        QVERIFY(assistant->okayButton()->isEnabled());
        QCOMPARE(assistant->okayButton()->text(), QStringLiteral("Next"));
        // Takes the second step off the stack. Both buttons must then be worked out again from the
        // first step, which cannot proceed and finishes, instead of keeping the state of the one
        // removed.
        QTest::mouseClick(assistant->previousButton(), Qt::LeftButton);
        QCOMPARE(assistant->internCount(), 1);
        QCOMPARE(assistant->intern(), firstStep);
        QVERIFY(!assistant->previousButton()->isEnabled());
        QVERIFY(!assistant->okayButton()->isEnabled());
        QCOMPARE(assistant->okayButton()->text(), QStringLiteral("Finish"));
    }

    void chooserDecidesWhatOkDoes()
    {
        TestDriver driver;
        Window parent;
        parent.showWindow();
        QKAssistantController *assistant = QKSheetController::controller<QKAssistantController>();
        assistant->addInternWithClass(QStringLiteral("QKChooserIntern"), chooserSettings());
        auto *chooser = dynamic_cast<QKChooserIntern *>(assistant->intern());
        QVERIFY(chooser);
        QCOMPARE(assistant->prompt(), QStringLiteral("Choose a kind"));
        QCOMPARE(assistant->internOperation(), QStringLiteral("QKChooser"));
        // A list, not a single value, so that a second call with an end code would be noticed.
        QList<int> ends;
        // Asked for before the sheet goes up, because the test presses the buttons itself.
        driver.leaveSheetOpen();
        Sheets::presentSheet(parent.window(), assistant->window(), [&ends](int code) { ends.append(code); });
        QVERIFY(driver.waitForIdle());
        QTreeView *list = chooser->listOutlineView();
        // Groups show in bold and are not choosable.
        QVERIFY(lineNamed(list, QStringLiteral("Kinds")).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!lineNamed(list, QStringLiteral("Done here")).data(Qt::FontRole).value<QFont>().bold());
        // A group can be clicked but is no choice, so OK stays disabled.
        clickLine(list, QStringLiteral("Kinds"));
        QVERIFY(!assistant->okayButton()->isEnabled());

        // This line names no class, so there is nothing to go on to and OK finishes.
        clickLine(list, QStringLiteral("Done here"));
        QVERIFY(assistant->okayButton()->isEnabled());
        QCOMPARE(assistant->okayButton()->text(), QStringLiteral("Finish"));
        QCOMPARE(chooser->descriptionTextView()->toPlainText(), QStringLiteral("Finishes at once."));

        // A line naming a step goes on to it; the sheet stays up.
        clickLine(list, QStringLiteral("Fixed step"));
        QCOMPARE(assistant->okayButton()->text(), QStringLiteral("Next"));
        QTest::mouseClick(assistant->okayButton(), Qt::LeftButton);
        QCOMPARE(assistant->internCount(), 2);
        QCOMPARE(assistant->prompt(), QStringLiteral("Fixed step"));
        // The new step gets the settings of the chosen line, with the identifier that
        // chooserSettings() gave it.
        QCOMPARE(assistant->internSettings()->string(QStringLiteral("Identifier")), QStringLiteral("fixed"));
        QCOMPARE(ends, QList<int>());
        // Back to the chooser, which stayed on the stack, so chooser and list are still valid.
        QTest::mouseClick(assistant->previousButton(), Qt::LeftButton);

        // A line naming an unknown class finishes.
        clickLine(list, QStringLiteral("Lost"));
        QVERIFY(assistant->okayButton()->isEnabled());
        QTest::mouseClick(assistant->okayButton(), Qt::LeftButton);
        // Finishing ends the sheet once with code 1. Going on to the fixed step and back has added
        // no code.
        QCOMPARE(ends, QList<int>{1});
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void doubleClickGoesOn()
    {
        QKAssistantController *assistant = QKSheetController::controller<QKAssistantController>();
        assistant->addInternWithClass(QStringLiteral("QKChooserIntern"), chooserSettings());
        auto *chooser = dynamic_cast<QKChooserIntern *>(assistant->intern());
        // Shown as a plain window; the rows need a place on screen before they can be clicked.
        assistant->window()->show();
        QTreeView *list = chooser->listOutlineView();
        const QPoint at = list->visualRect(lineNamed(list, QStringLiteral("Fixed step"))).center();
        // The first click selects the line, so the double click finds a choice to go on with.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(assistant->internCount(), 2);
        // A notification from a step that is not current is ignored.
        NotificationCenter::defaultCenter().post(QKAssistantWantNextInternNotification,
                                                 static_cast<const QKInternProtocol *>(chooser));
        QCOMPARE(assistant->internCount(), 2);
        assistant->window()->hide();
    }

    // Both panes have a least height of 75. A drop at 50 is nearer to 75 than to the edge and is
    // moved there; a drop at 10 is below half of it, 37.5, and closes the pane. Negative values
    // count from the bottom in the same way.
    void dividerKeepsItsDistance_data()
    {
        QTest::addColumn<int>("drop");
        QTest::addColumn<int>("expected");  // negative: from the bottom
        QTest::newRow("close to the top") << 50 << 75;
        QTest::newRow("close to the bottom") << -50 << -75;
        QTest::newRow("past half the distance: the top pane collapses") << 10 << 0;
        QTest::newRow("past half the distance: the bottom pane collapses") << -10 << -0;
        QTest::newRow("in between") << 150 << 150;
    }
    void dividerKeepsItsDistance()
    {
        QFETCH(int, drop);
        QFETCH(int, expected);
        QKChooserIntern chooser(chooserSettings());
        QWidget *view = chooser.containerView();
        view->resize(300, 400);
        view->show();
        QSplitter *splitter = chooser.splitter();
        QTRY_COMPARE(splitter->height(), 400);
        // The sum of the panes, which leaves out the handle, so it can be less than the 400 of the
        // splitter. Distances from the bottom are counted from it.
        const int height = splitter->sizes().at(0) + splitter->sizes().at(1);
        QSplitterHandle *handle = splitter->handle(1);
        const int target = drop >= 0 ? drop : height + drop;
        const QPoint grab = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        // Mouse positions are relative to the handle, so the way to go is the target less the
        // present height of the top pane: from 200 to 150 is -50.
        QTest::mouseMove(handle, QPoint(grab.x(), grab.y() + target - splitter->sizes().at(0)));
        // Worked out anew, because the handle has moved with the pane. With the divider held at 75
        // and a target of 50 the offset is now -25.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(grab.x(), grab.y() + target - splitter->sizes().at(0)));
        // An int has no negative zero, so the row that closes the bottom pane can be told from the
        // other one only by its drop. The top pane then has the full height.
        const bool fromBottom = expected < 0 || drop < 0;
        QCOMPARE(splitter->sizes().at(0), fromBottom ? height + expected : expected);
        // The limits alone, without a widget: 0 + 75 at the top and 400 - 75 = 325 at the bottom.
        QCOMPARE(QKChooserIntern::splitViewConstrainMinCoordinate(0, 0), 75.0);
        QCOMPARE(QKChooserIntern::splitViewConstrainMaxCoordinate(400, 400, 0), 325.0);
    }

    // The stored value answers "ask again?", the reverse of the box: box on stores 0, box off
    // stores 1.
    void confirmationStoresTheChoice_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<bool>("asks");
        QTest::newRow("box on: do not ask") << true << qint64(0) << false;
        QTest::newRow("box off again: ask") << false << qint64(1) << true;
    }
    void confirmationStoresTheChoice()
    {
        QFETCH(bool, check);
        QFETCH(qint64, stored);
        QFETCH(bool, asks);
        TestDriver driver;
        Window parent;
        parent.showWindow();
        const QString key = QStringLiteral("TestConfirmDelete");
        UserDefaults::standardUserDefaults().removeObjectForKey(key);
        QKConfirmationController confirm(QStringLiteral("Delete?"), QStringLiteral("Really delete?"), key);
        QCOMPARE(confirm.titleStat()->text(), QStringLiteral("Delete?"));
        // Neither 0 nor 1, so a callback that is not called cannot pass for an answer.
        int answer = -1;
        driver.leaveSheetOpen();
        confirm.beginSheetForWindow(parent.window(), [&answer](int code) { answer = code; });
        QVERIFY(driver.waitForIdle());
        QCheckBox *box = confirm.dontAskAgainCheck();
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton);
        // The box starts unchecked, so a second click takes the mark off again and shows that the
        // last state counts, not the fact that it was touched.
        if (!check)
            QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(confirm.yesButton(), Qt::LeftButton);
        QCOMPARE(answer, 1);
        QVERIFY(!confirm.window()->isVisible());
        // Written at once: a new run reads it from the file.
        UserDefaults::resetStandardUserDefaults();
        QCOMPARE(UserDefaults::standardUserDefaults().integerForKey(key), stored);
        QCOMPARE(QKConfirmationController::shouldAskForPreference(key), asks);
    }

    void confirmationWithoutKeyHasNoBox()
    {
        TestDriver driver;
        Window parent;
        parent.showWindow();
        QKConfirmationController confirm(QStringLiteral("Go?"), QStringLiteral("Go on?"), QString());
        // An empty key leaves nowhere to store the choice, so the box is absent, not merely
        // hidden; the search through the window's children confirms it.
        QVERIFY(!confirm.dontAskAgainCheck());
        QCOMPARE(confirm.window()->findChildren<QCheckBox *>().size(), 0);
        int answer = -1;
        driver.leaveSheetOpen();
        confirm.beginSheetForWindow(parent.window(), [&answer](int code) { answer = code; });
        QVERIFY(driver.waitForIdle());
        QTest::keyClick(confirm.window(), Qt::Key_Escape);
        QCOMPARE(answer, 0);
        // A key that was not stored must lead to asking, although a stored 0 means do not ask. The
        // two cases have to be told apart, which reading the number alone may not do.
        QVERIFY(QKConfirmationController::shouldAskForPreference(QStringLiteral("NeverStored")));
    }

    // The editor starts after the image and a gap of 3: 10 + 16 + 3 = 29. Without an image the gap
    // goes too and it starts at the cell's own left edge.
    void browserCellEditsRightOfItsImage_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("left");
        QTest::newRow("16-wide image") << QSize(16, 16) << 10 + 19;
        QTest::newRow("no image") << QSize(0, 0) << 10;
    }
    void browserCellEditsRightOfItsImage()
    {
        QFETCH(QSize, image);
        QFETCH(int, left);
        const QRect r = QKEditableBrowserCell::editingRect(QRect(10, 5, 200, 20), image);
        QCOMPARE(r.left(), left);
        // QRect::right() is left + width - 1, so 10 + 200 - 1 = 209. The right edge stays put: the
        // image makes the editor narrower and does not push it out of the cell.
        QCOMPARE(r.right(), 209);
    }
};

NORVANE_TEST_MAIN(TestAssistantController)
#include "test_assistant_controller.moc"
