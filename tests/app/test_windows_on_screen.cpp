// Windows, sheets and menus whole on a small screen and on a scaled one (a
// screen of 1400x1000 at scale 2 is one of 700x500): the Preferences window
// with a frame stored at the screen's corner, a new datafile's sheet and
// window, datafiles saved on a larger screen or on one that is gone, the
// Settings sheet, the menu window while no datafile is open and the Records
// menu.

#include "EditingTestSupport.h"
#include "FakeScreen.h"

#include "app/PreferencesController.h"
#include "platform/widgets/Sheets.h"
#include "platform/widgets/WindowTracker.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

using namespace editingtest;
using testsupport::FakeScreen;

namespace {

// Both areas start at 0,0, so a window placed exactly at the corner has its title bar above the
// screen. Sizes are in the units of QWidget::geometry(), so the screen at scale 2 is simply a
// smaller one here.
const QRect kSmallScreen(0, 0, 1024, 700);
const QRect kScaledScreen(0, 0, 700, 500);

// Shared by the _data functions of three tests, each of which then runs once per row. QFETCH looks
// columns up by name and type, so "available" and "margins" must stay a QRect and a QMargins in
// every test that uses this.
void addScreens()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("margins");
    QTest::newRow("a small screen") << kSmallScreen << testsupport::kTitleBarMargins;
    QTest::newRow("a screen at scale 2") << kScaledScreen << testsupport::kScaledTitleBarMargins;
}

// Used in failure messages only: kSmallScreen comes out as "0,0 1024x700".
QString described(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where the window's frame sticks out of the screen ("" when it is whole on it).
QString offScreen(const QWidget *window, const QMargins &margins, const QRect &available)
{
    // A missing window gives a text instead of a crash, so a comparison with the empty string
    // fails and says why.
    if (!window)
        return QStringLiteral("no window");
    // geometry() leaves out the window frame. The margins stand for the title bar and borders,
    // which must be on the screen too.
    if (testsupport::frameInside(window->geometry(), margins, available))
        return QString();
    // The message shows the rectangle with the margins added, so a window at y 0 is reported with
    // the negative y of its title bar.
    return window->windowTitle() + QStringLiteral(": frame at ") + described(window->geometry().marginsAdded(margins)) +
           QStringLiteral(" on ") + described(available);
}

// Looks the window up by object name among the top-level widgets. A hidden one counts as absent,
// so callers check for null before they send keys to it.
QWidget *menuWindow()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->objectName() == QLatin1String("MenuHostWindow") && w->isVisible())
            return w;
    }
    return nullptr;
}

// One field, and so one value in each record: enough for a window with content, while the tests
// look only at sizes and places.
Datafile twoRecords()
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    d.records = {Record{{QStringLiteral("Ann")}, QStringLiteral("one"), {}},
                 Record{{QStringLiteral("Bob")}, QStringLiteral("two"), {}}};
    return d;
}

}  // namespace

// The tests on a small screen declare the Session first and the FakeScreen second, then open the
// window they measure. The screen must be in place before that window is laid out, and by the
// order of declaration it goes away before the Session does. The last two tests use the screen of
// the test platform itself.
class TestWindowsOnScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so document types and commands are registered
    // by the time a Session opens a datafile or a shortcut is sent.
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    void preferencesStoredAtTheCornerOpenWithTheirTitleBarOnScreen_data() { addScreens(); }
    // The stored frame is 506 high. That fits the 700 of the small screen but not the 500 of the
    // scaled one, so there a move alone cannot bring the window onto the screen.
    void preferencesStoredAtTheCornerOpenWithTheirTitleBarOnScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, margins);
        Session session;
        const FakeScreen screen(available, margins);
        // The frame has to be in the defaults before the shortcut below opens the window that uses
        // it.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("{{0, 0}, {560, 506}}")),
                                                             QStringLiteral("NSWindow Frame PreferencesController"));
        QWidget *menus = menuWindow();
        QVERIFY(menus);
        // A key reaches a shortcut only in the active window; without this wait Ctrl+Comma could
        // be lost.
        QVERIFY(QTest::qWaitForWindowActive(menus));
        QTest::keyClick(menus, Qt::Key_Comma, Qt::ControlModifier);
        PreferencesController *preferences = session.controller().preferencesController();
        QVERIFY(preferences);
        QVERIFY(QTest::qWaitForWindowExposed(preferences->window()));
        // The window may still be moved after it is exposed, so the check is repeated until it
        // passes or times out. On failure the comparison prints where the frame was.
        QTRY_COMPARE(offScreen(preferences->window(), margins, available), QString());
    }

    void aNewDatafileAndItsSheetAreWholeOnScreen_data() { addScreens(); }
    void aNewDatafileAndItsSheetAreWholeOnScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, margins);
        Session session;
        const FakeScreen screen(available, margins);
        // Both start values are failures: if the sheet never appears, the handler does not run and
        // the checks after waitForIdle() fail.
        QString sheetOffScreen = QStringLiteral("no sheet");
        bool emptyBand = true;
        // The answer is prepared before Ctrl+N brings up the sheet. The lambda writes to locals by
        // reference, so the test has to wait for it within this function.
        session.driver().answerSheet([&](QWidget *dialog) {
            sheetOffScreen = offScreen(dialog, margins, available);
            // Nothing to say above the fields, nothing about a Sync ID below them.
            emptyBand = dialog->findChild<QWidget *>(QStringLiteral("promptStat"))->isVisible() ||
                        dialog->findChild<QWidget *>(QStringLiteral("syncIDwarning"))->isVisible();
            // The click ends the sheet, so everything measured on it is read before this line.
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okayButton")), Qt::LeftButton);
        });
        // Also prepared ahead of the shortcut. The document is expected below under its untitled
        // name, not under that of a file.
        session.driver().cancelPanel();
        QWidget *menus = menuWindow();
        QVERIFY(menus);
        QVERIFY(QTest::qWaitForWindowActive(menus));
        QTest::keyClick(menus, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(session.driver().unexpected(), QStringList());
        QCOMPARE(sheetOffScreen, QString());
        QVERIFY2(!emptyBand, "the New Datafile sheet shows no empty band");
        const QList<Document *> documents = DocumentController::sharedDocumentController().documents();
        QCOMPARE(documents.size(), 1);
        // The first new datafile of the run is the first untitled one.
        QCOMPARE(documents.first()->displayName(), QStringLiteral("Untitled"));
        QWidget *window = documents.first()->windowControllers().first()->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(offScreen(window, margins, available), QString());
    }

    // "size" is the window's size without its frame, as QWidget::size() gives it; the frame string
    // holds x and y, then width and height.
    void aDatafileFromAnotherScreenOpensWholeOnThisOne_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QSize>("size");
        // 720x640 is larger than 700x500 both ways, so the window is shrunk to 696x487. The 4 and
        // 13 left over are room for the frame.
        QTest::newRow("saved at scale 1, opened at scale 2: as large as fits")
            << "{{342, 220}, {720, 640}}" << kScaledScreen << testsupport::kScaledTitleBarMargins << QSize(696, 487);
        // x 2500 is far to the right of a screen 1024 wide, but 600x400 fits, so only the position
        // may change.
        QTest::newRow("saved on a screen that is gone: its size kept")
            << "{{2500, 300}, {600, 400}}" << kSmallScreen << testsupport::kTitleBarMargins << QSize(600, 400);
        // 700x500 fits into 1024x700 even with a title bar, so moving the window is enough and
        // shrinking it would be an error.
        QTest::newRow("saved with its title bar above the screen")
            << "{{0, 0}, {700, 500}}" << kSmallScreen << testsupport::kTitleBarMargins << QSize(700, 500);
    }
    void aDatafileFromAnotherScreenOpensWholeOnThisOne()
    {
        QFETCH(QString, frame);
        QFETCH(QRect, available);
        QFETCH(QMargins, margins);
        QFETCH(QSize, size);
        Session session;
        const FakeScreen screen(available, margins);
        Datafile d = twoRecords();
        // The frame goes into the settings before the datafile is opened, since the window takes
        // its place from there.
        d.settings->insert(QStringLiteral("BasicViewFrame"), plist::Value(frame));
        EditorWindowController *wc = session.open(QStringLiteral("Elsewhere.nv3"), d);
        QVERIFY(wc);
        QTRY_COMPARE(offScreen(wc->window(), margins, available), QString());
        // A plain comparison is enough here, as the line above has waited for the window to
        // settle. It catches a window that fits only because it was made smaller than needed.
        QCOMPARE(wc->window()->size(), size);
    }

    void theSettingsSheetHasItsTitleAndFitsItsWindow_data() { addScreens(); }
    void theSettingsSheetHasItsTitleAndFitsItsWindow()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, margins);
        Session session;
        const FakeScreen screen(available, margins);
        EditorWindowController *wc = session.open(QStringLiteral("Settings.nv3"), twoRecords());
        QVERIFY(wc);
        QString title, sheetOffScreen;
        QSize sheetSize;
        // Title, size and position are copied while the sheet is open; Escape then ends it, sent
        // to the widget with the focus as a typed key would be.
        session.driver().answerSheet([&](QWidget *dialog) {
            title = dialog->windowTitle();
            sheetSize = dialog->size();
            sheetOffScreen = offScreen(dialog, margins, available);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QVERIFY(choose(wc, QStringLiteral("editDatafileSettings:")));
        QVERIFY(session.driver().waitForIdle());
        // This check also proves that the handler ran: the start values of the other two would
        // pass, an empty title does not.
        QCOMPARE(title, QStringLiteral("Datafile Settings"));
        QCOMPARE(sheetOffScreen, QString());
        QVERIFY2(sheetSize.height() <= wc->window()->height(),
                 qPrintable(QStringLiteral("the sheet %1 high on a window %2 high")
                                .arg(sheetSize.height())
                                .arg(wc->window()->height())));
    }

    void theMenuWindowShowsEveryMenu()
    {
        Session session;
        QWidget *menus = menuWindow();
        QVERIFY(menus);
        QVERIFY(QTest::qWaitForWindowExposed(menus));
        auto *bar = menus->findChild<QMenuBar *>();
        QVERIFY(bar);
        const QList<QAction *> titles = bar->actions();
        // last() needs a list that is not empty.
        QVERIFY(!titles.isEmpty());
        // The ampersand marks the mnemonic. text() returns a copy, so removing it leaves the menu
        // as it is.
        QCOMPARE(titles.last()->text().remove(QLatin1Char('&')), QStringLiteral("Help"));
        // No menu waits behind the overflow button: Help, which the first-start notice names, shows.
        auto *overflow = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
        // Having no such button is as good as having a hidden one.
        QVERIFY(!overflow || !overflow->isVisible());
        // The last title lies inside the bar, so it is not cut off at the edge either.
        QVERIFY(bar->rect().contains(bar->actionGeometry(titles.last())));
    }

    void theRecordsMenuOpensUnderItsTitleAndFitsTheScreen()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Menus.nv3"), twoRecords());
        QVERIFY(wc);
        auto *window = qobject_cast<QMainWindow *>(wc->window());
        QVERIFY(window && window->menuBar());
        QMenuBar *bar = window->menuBar();
        QAction *records = nullptr;
        for (QAction *a : bar->actions()) {
            if (a->text().remove(QLatin1Char('&')) == QLatin1String("Records"))
                records = a;
        }
        QVERIFY(records && records->menu());
        QMenu *menu = records->menu();
        const QRect screen = bar->screen()->availableGeometry();
        // A precondition of the test: a short menu would fit anywhere and prove nothing. On a
        // screen 700 high it has to be over 350.
        QVERIFY2(menu->sizeHint().height() > screen.height() / 2, "the Records menu is a long one");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(records).center());
        QTRY_VERIFY(menu->isVisible());
        // QRect::bottomLeft() is the last row inside the rectangle: a title 20 high at y 0 ends at
        // 19. One more gives 20, the first row under the title.
        const QPoint under = bar->mapToGlobal(bar->actionGeometry(records).bottomLeft() + QPoint(0, 1));
        // Together with the next check this rules out a menu that fits only because it was pushed
        // up over its title.
        QCOMPARE(menu->geometry().topLeft(), under);
        QVERIFY2(screen.contains(menu->geometry()), qPrintable(described(menu->geometry())));
        // Its last item is reached, and shown, from the keyboard.
        QTest::keyClick(menu, Qt::Key_End);
        // Ends as the last item that can be chosen. Separators and hidden or disabled items are
        // passed over, as the End key does.
        QAction *last = nullptr;
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator() && a->isVisible() && a->isEnabled())
                last = a;
        }
        QCOMPARE(menu->activeAction(), last);
        // In a menu that scrolls, an item can be active and still lie outside the visible part.
        QVERIFY(menu->rect().contains(menu->actionGeometry(last)));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    }
};

NORVANE_TEST_MAIN(TestWindowsOnScreen)
#include "test_windows_on_screen.moc"
