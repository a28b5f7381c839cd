// The Preferences window, used as a person uses it: opened from the Edit menu,
// panes switched from its toolbar, controls clicked. What lands in the user
// defaults (and in the file on disk, read by Python's plistlib), what a new
// launch shows, and the factory settings of each pane.

#include "AppTestSupport.h"
#include "DatafileFixtures.h"
#include "TestDriver.h"

#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "app/PreferencesController.h"
#include "app/PreferencesToolbarController.h"
#include "editor/EditorTableController.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/ColorWell.h"
#include "platform/widgets/MenuItem.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Toolbar.h"
#include "platform/widgets/WindowTracker.h"
#include "platform/plist/KeyedArchive.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Fetches the shared object on each call because relaunch() resets it. Don't keep the reference
// across a relaunch.
UserDefaults &defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The ten settings the General pane's checkboxes and format write together.
const QStringList kGeneralTen{
    "GeneralSpellCheckerOff",    "GeneralHighlightFindField",     "GeneralBeepWhenFindFails",
    "GeneralNoUpdateForViewChanges", "GeneralLeaveTextSelected",  "GeneralHighlightFieldText",
    "GeneralQuitAfterLastFile",  "GeneralTimeInDateStamp",        "GeneralShowSecondsInTimeStamp",
    "GeneralDateTimeFormat"};

// The user's own value of a key as "type value" ("bool 1", "int 2", "none").
QString stored(const QString &key)
{
    // Reads the user's own values alone, so a key that has just a factory value gives "none". The
    // type is part of the text because some switches are stored as booleans and others as
    // integers: "bool 1" and "int 1" must not pass for each other.
    const plist::Value v = defaults().valueInPersistentDomain(key);
    if (v.isNull())
        return QStringLiteral("none");
    if (v.isBool())
        return QStringLiteral("bool ") + (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    if (v.isInteger())
        return QStringLiteral("int ") + QString::number(v.toInteger());
    if (v.isData())
        return QStringLiteral("data");
    return QStringLiteral("other");
}

// Gives an invalid colour when the data cannot be unarchived, which is unequal to any real colour
// a test expects. The alpha part is left out.
QColor storedColor(const QString &key)
{
    const std::optional<plist::ArchivedColor> c = plist::unarchiveColor(defaults().dataForKey(key));
    return c ? QColor::fromRgbF(float(c->r), float(c->g), float(c->b)) : QColor();
}

// A check box or radio button takes clicks on its box and title only: it is clicked on its box.
void click(QAbstractButton *button)
{
    // Checked first, because the message of the next check already uses the button.
    QVERIFY(button);
    QVERIFY2(button->isVisible(), qPrintable(button->objectName() + " is not on screen"));
    // A null point makes QTest click the middle of the widget. A check box stretched across its
    // pane can have its middle beyond the end of its title, where a click does nothing, so boxed
    // buttons are clicked 8 pixels from the left edge.
    const bool boxed = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, boxed ? QPoint(8, button->height() / 2) : QPoint());
}

// Chooses an item of a pop-up as the mouse does: the activated signal comes with it.
void choose(QComboBox *popup, int index)
{
    QVERIFY(popup);
    QVERIFY(popup->isEnabled());
    // Setting the index from code does not emit activated, which QComboBox keeps for the user's
    // own choices. It is emitted by hand so that whatever listens for a choice hears of it.
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

// Types into a field as a person does: clicked, its text selected, the keys, then Return.
void typeInto(QAbstractSpinBox *field, const QString &text)
{
    QVERIFY(field);
    QVERIFY2(field->isVisible(), qPrintable(field->objectName() + " is not on screen"));
    // The click gives the field the focus, Ctrl+A makes the keys replace the old number instead of
    // adding digits to it, and Return makes the spin box take the text as its value.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Three digits in the order query, WiFi, local: "010" means that WiFi alone is chosen and "000"
// that none is. One comparison thus also catches two buttons chosen together.
QString radios(PreferencesController *p)
{
    QString r;
    for (const char *name : {"querySyncMethod", "WiFiSyncMethod", "localSyncMethod"})
        r += p->window()->findChild<QRadioButton *>(QLatin1String(name))->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return r;
}

}  // namespace

// Each test starts with emptied defaults, a new driver and a freshly launched controller, all made
// in init(). A test changes settings through the window's controls or directly in the defaults,
// then checks both the stored value and what is shown. After relaunch() the window and its
// controls have to be looked up again.
class PreferencesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDriver> m_driver;
    // Declared after the driver, so it is destroyed before it; cleanup() keeps the same order.
    std::unique_ptr<MainController> m_controller;

    // Assigning to the pointer builds the new controller before the old one is destroyed. That is
    // why relaunch() and cleanup() empty it first: otherwise two controllers would exist for a
    // moment.
    void launch()
    {
        m_controller = std::make_unique<MainController>();
        m_controller->applicationDidFinishLaunching();
    }
    // A later launch: the defaults are written out and read again from disk.
    void relaunch()
    {
        // The order matters. The old controller goes first, then the values are written, and then
        // the shared defaults are dropped. Dropping them before the write could lose what the test
        // has just changed.
        m_controller.reset();
        QVERIFY(defaults().synchronize());
        UserDefaults::resetStandardUserDefaults();
        launch();
    }

    // Edit > Preferences...
    PreferencesController *openPreferences()
    {
        // Takes the way through the menu, so a missing or disabled item shows up as a failure. The
        // result is null in those two cases, and callers check it before they go on. A window that
        // did not show is reported too, but its controller is still returned.
        MenuItem *item = m_controller->mainMenu()->itemWithAction(QStringLiteral("startPreferences:"));
        if (!item) {
            testsupport::fail(QStringLiteral("no Preferences item in the menus"));
            return nullptr;
        }
        // Brings the item's enabled state up to date before it is read, as opening the menu would.
        item->validate();
        if (!item->isEnabled()) {
            testsupport::fail(QStringLiteral("the Preferences item is disabled"));
            return nullptr;
        }
        item->trigger();
        PreferencesController *p = m_controller->preferencesController();
        if (!p || !p->window()->isVisible())
            testsupport::fail(QStringLiteral("the Preferences window did not show"));
        return p;
    }

    // Looks in the whole window by type and object name, so controls of the pane behind are found
    // as well. Reading them works at any time, but clicking one needs its pane in front, since
    // click() insists on a visible button.
    template<class T>
    static T *control(PreferencesController *p, const char *name)
    {
        T *found = p->window()->findChild<T *>(QLatin1String(name));
        if (!found)
            testsupport::fail(QStringLiteral("no control ") + QLatin1String(name));
        return found;
    }

    // Relies on each toolbar button having its item's identifier as object name. Null when the
    // toolbar or the button is missing, which click() then reports.
    static QToolButton *paneButton(PreferencesController *p, const QString &identifier)
    {
        Toolbar *toolbar = Toolbar::toolbarForWindow(p->window());
        return toolbar ? toolbar->toolBarWidget()->findChild<QToolButton *>(identifier) : nullptr;
    }

    static void showSpecial(PreferencesController *p)
    {
        // Pane 0 is General and pane 1 Special. The index is checked here so that a failed switch
        // is reported at its cause and not at the first hidden control.
        click(paneButton(p, QStringLiteral("Special")));
        QCOMPARE(p->prefsTabView()->currentIndex(), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCommandFolders();
    }
    void init()
    {
        // The steps depend on their order: the defaults are emptied, the driver is put in place
        // before anything can ask a question, and TransitionGuideSeen is set after the emptying,
        // which would remove it, and before the launch.
        apptest::resetDefaults();
        m_driver = std::make_unique<TestDriver>();
        defaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        launch();
    }
    void cleanup()
    {
        // The controller ends while the driver is still there, so an alert or sheet raised on the
        // way out is counted among the unexpected ones.
        m_controller.reset();
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        // Objects handed to deleteLater() wait for an event loop to delete them. Sending these
        // events now keeps one test's widgets from living on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void menuOpensOneWindowWithItsPanes()
    {
        MenuItem *item = m_controller->mainMenu()->itemWithAction(QStringLiteral("startPreferences:"));
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        QCOMPARE(p->window()->windowTitle(), QStringLiteral("General"));
        QCOMPARE(p->prefsTabView()->currentIndex(), 0);
        // True just when the window is on screen and General is the pane in front, so this checks
        // more than the index does.
        QVERIFY(control<QCheckBox>(p, "beepWhenFindFailsCheck")->isVisible());

        Toolbar *toolbar = Toolbar::toolbarForWindow(p->window());
        QVERIFY(toolbar);
        QCOMPARE(toolbar->identifier(), QStringLiteral("PreferencesToolbar"));
        QCOMPARE(toolbar->itemIdentifiers(), (QStringList{"General", "Special", "Telephone"}));
        QVERIFY(!toolbar->allowsUserCustomization());
        QCOMPARE(toolbar->toolBarWidget()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // Each pane's icon is there, though no datafile window has been opened yet.
        for (const QString &pane : {QStringLiteral("General"), QStringLiteral("Special"), QStringLiteral("Telephone")}) {
            QToolButton *button = paneButton(p, pane);
            QVERIFY2(button && !button->icon().isNull(), qPrintable(pane));
        }
        // Nothing of it is stored: it is not the user's to arrange.
        QCOMPARE(stored(Toolbar::configurationKey(QStringLiteral("PreferencesToolbar"))), QStringLiteral("none"));

        showSpecial(p);
        QCOMPARE(p->window()->windowTitle(), QStringLiteral("Special"));
        QVERIFY(control<QCheckBox>(p, "confirmQuitCheck")->isVisible());
        QVERIFY(!control<QCheckBox>(p, "beepWhenFindFailsCheck")->isVisible());

        // The toolbar cannot be hidden from the menu.
        MenuItem hide(QStringLiteral("Hide Toolbar"), QStringLiteral("toggleToolbarShown:"));
        // The item must be refused when it is validated. The action is then sent all the same, as
        // disabling a menu item does not stop an action sent directly, and the toolbar has to
        // stay.
        MenuItemValidation validation(&hide);
        QVERIFY(!ActionRouter::validateItem(validation, p->window()));
        ActionRouter::sendAction(QStringLiteral("toggleToolbarShown:"), &hide, p->window());
        QVERIFY(toolbar->isVisible());

        // It carries the application's menus; Close closes it.
        auto *window = qobject_cast<QMainWindow *>(p->window());
        // A QMainWindow makes an empty menu bar when asked for one it lacks, so a bar alone proves
        // little. The comparison of the first menus shows that it holds the application's own.
        QVERIFY(window && window->menuBar());
        QCOMPARE(window->menuBar()->actions().first()->menu(), m_controller->mainMenu()->menus().first());
        MenuItem *close = m_controller->mainMenu()->itemWithAction(QStringLiteral("performClose:"));
        QVERIFY(close);
        // Close acts on the window in front, so this one is made key before the item is validated.
        WindowTracker::shared().makeKeyAndOrderFront(p->window());
        close->validate();
        QVERIFY(close->isEnabled());
        close->trigger();
        QVERIFY(!p->window()->isVisible());

        // The same window again, brought to the front.
        QCOMPARE(openPreferences(), p);
        // Closing has hidden the window without ending its controller, and the menu shows that
        // same window again.
        QVERIFY(p->window()->isVisible());
        click(paneButton(p, QStringLiteral("General")));
        QCOMPARE(p->window()->windowTitle(), QStringLiteral("General"));
    }

    void paneSwitchKeepsTheTopEdge_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("content");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1600, 1000);
        // The new height is the content plus 40 for what lies above the pane: 294 + 40 = 334. The
        // top stays at 100.
        QTest::newRow("shrinks from the bottom") << QRect(100, 100, 560, 600) << 294 << QRect(100, 100, 560, 334);
        QTest::newRow("grows downwards") << QRect(100, 100, 560, 334) << 556 << QRect(100, 100, 560, 596);
        // The new bottom would be 398 + 596 = 994 on a screen 1000 high. That leaves 6 pixels, one
        // more than the 5 that must stay free, so the top does not move.
        QTest::newRow("6 pixels above the bottom stays") << QRect(100, 398, 560, 334) << 556 << QRect(100, 398, 560, 596);
        // Keeping the top would put the bottom at 600 + 596 = 1196, off the screen. The window
        // moves up until 5 pixels are free below it: 1000 - 5 - 596 = 399.
        QTest::newRow("nearer the bottom stops 5 above it") << QRect(100, 600, 560, 334) << 556 << QRect(100, 399, 560, 596);
    }
    void paneSwitchKeepsTheTopEdge()
    {
        QFETCH(QRect, frame);
        QFETCH(int, content);
        QFETCH(QRect, expected);
        // The frame is worked out from its arguments alone, so the edge cases can be tried on a
        // made-up screen without a window. The 40 stands for the height above the pane.
        QCOMPARE(PreferencesController::frameForContentHeight(frame, content, 40, QRect(0, 0, 1600, 1000)), expected);
    }

    void paneSwitchResizesTheWindow()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        QWidget *w = p->window();
        w->move(120, 80);
        // Read back after the move, so the test does not depend on the window having landed
        // exactly where it was asked to go.
        const int top = w->geometry().top();
        const int width = w->width();
        // The pane gets at least its planned height below the menu bar and toolbar.
        const auto paneHeight = [p, w] {
            // A resize leaves the layout to be redone later. Activating it now makes the height
            // below the pane's present one and not a stale one.
            w->layout()->activate();
            return p->prefsTabView()->height();
        };
        showSpecial(p);
        QCOMPARE(w->geometry().top(), top);
        QCOMPARE(w->width(), width);
        const int special = w->height();
        QVERIFY2(paneHeight() >= PreferencesController::specialContentHeight, qPrintable(QString::number(paneHeight())));
        click(paneButton(p, QStringLiteral("General")));
        QCOMPARE(w->geometry().top(), top);
        // On the way back the height must match exactly, so nothing of Special's size may be left
        // over.
        QCOMPARE(paneHeight(), PreferencesController::generalContentHeight);
        QCOMPARE_NE(w->height(), special);
    }

    void eachGeneralClickWritesAllTen_data()
    {
        QTest::addColumn<QString>("outlet");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("after");
        // Each row gives the value after one click from the factory state. The beep is on to begin
        // with, so its click stores "bool 0"; a switch that starts off stores "bool 1".
        QTest::newRow("beep off") << "beepWhenFindFailsCheck" << "GeneralBeepWhenFindFails" << "bool 0";
        QTest::newRow("spell checking off") << "spellCheckerOffCheck" << "GeneralSpellCheckerOff" << "bool 1";
        QTest::newRow("find box text not selected") << "highlightFindFieldCheck" << "GeneralHighlightFindField" << "bool 0";
        QTest::newRow("view changes unmarked") << "noUpdateForViewChangesCheck" << "GeneralNoUpdateForViewChanges" << "bool 1";
        QTest::newRow("text left selected") << "leaveTextSelectedCheck" << "GeneralLeaveTextSelected" << "bool 1";
        QTest::newRow("field text not selected") << "highlightFieldTextCheck" << "GeneralHighlightFieldText" << "bool 0";
        QTest::newRow("quit after the last file") << "quitWhenLastFileClosedCheck" << "GeneralQuitAfterLastFile" << "bool 1";
        QTest::newRow("no time in stamps") << "timeInDateStampCheck" << "GeneralTimeInDateStamp" << "bool 0";
        QTest::newRow("seconds in stamps") << "showSecondsInTimeStampCheck" << "GeneralShowSecondsInTimeStamp" << "bool 1";
        // The format is a radio button and stores the number of its choice, 3 for the long format,
        // where the check boxes store booleans.
        QTest::newRow("long date format") << "dateFormatLong" << "GeneralDateTimeFormat" << "int 3";
    }
    void eachGeneralClickWritesAllTen()
    {
        QFETCH(QString, outlet);
        QFETCH(QString, key);
        QFETCH(QString, after);
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        // Opening the window must store nothing. Without this check, values written on opening
        // could pass for the work of the click.
        for (const QString &k : kGeneralTen)
            QCOMPARE(stored(k), QStringLiteral("none"));
        // Looked up as QAbstractButton because the rows name both check boxes and a radio button.
        click(p->window()->findChild<QAbstractButton *>(outlet));
        QCOMPARE(stored(key), after);
        // The others are written as the controls show them: their factory values.
        for (const QString &k : kGeneralTen) {
            if (k == key)
                continue;
            // The expected value is taken from the registered factory settings and not spelled out
            // here, so a changed factory value needs no change in this loop. The clicked key is
            // left out because it has just moved away from its factory value.
            const plist::Value factory = defaults().valueInRegistrationDomain(k);
            const QString expected = factory.isBool() ? QStringLiteral("bool ") + QString::number(factory.toBool() ? 1 : 0)
                                                      : QStringLiteral("int ") + QString::number(factory.toInteger());
            QCOMPARE(stored(k), expected);
        }
        // Colours and the alternating rows are not among them.
        QCOMPARE(stored(QStringLiteral("GeneralUseAlternatingColors")), QStringLiteral("none"));
        QCOMPARE(stored(QStringLiteral("GeneralHighlighterColor")), QStringLiteral("none"));
    }

    void specialControlsStoreTheirKinds()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        showSpecial(p);
        // No sync method is chosen until the user picks one, so all three buttons start off.
        QCOMPARE(radios(p), QStringLiteral("000"));
        click(control<QCheckBox>(p, "confirmQuitCheck"));
        QCOMPARE(stored(QStringLiteral("SharedConfirmQuit")), QStringLiteral("int 1"));
        // The click on one check box has also written its neighbours as they stand. Note the
        // kinds: confirm quit and no backup are stored as integers, restoring the session as a
        // boolean.
        QCOMPARE(stored(QStringLiteral("NoBackupForDelectedSelectedRecords")), QStringLiteral("int 0"));
        QCOMPARE(stored(QStringLiteral("RestorePreviousSession")), QStringLiteral("bool 0"));
        click(control<QCheckBox>(p, "noBackupAfterDeleteSelectedCheck"));
        click(control<QCheckBox>(p, "restorePreviousSessionCheck"));
        QCOMPARE(stored(QStringLiteral("NoBackupForDelectedSelectedRecords")), QStringLiteral("int 1"));
        QCOMPARE(stored(QStringLiteral("RestorePreviousSession")), QStringLiteral("bool 1"));
        click(control<QCheckBox>(p, "confirmQuitCheck"));
        // Switching it off stores 0; the key is not removed. Removing keys is left to the factory
        // settings button.
        QCOMPARE(stored(QStringLiteral("SharedConfirmQuit")), QStringLiteral("int 0"));

        // WiFi stores 2, local 3 and query 1. The last step clicks a button that is already
        // chosen: it must stay chosen and keep its number instead of switching off.
        const struct {
            const char *radio;
            const char *shown;
            const char *method;
        } steps[] = {{"WiFiSyncMethod", "010", "int 2"}, {"localSyncMethod", "001", "int 3"},
                     {"querySyncMethod", "100", "int 1"}, {"querySyncMethod", "100", "int 1"}};
        for (const auto &s : steps) {
            click(control<QRadioButton>(p, s.radio));
            QCOMPARE(radios(p), QString::fromLatin1(s.shown));
            QCOMPARE(stored(QStringLiteral("DefaultSynchMethod")), QString::fromLatin1(s.method));
        }
    }

    // The port the web grab asks: a port or nothing is taken from what is typed.
    void webGrabPortTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("after");
        QTest::newRow("a port") << "9333" << "9333" << "int 9333";
        QTest::newRow("the highest port") << "65535" << "65535" << "int 65535";
        // The field takes 7, 70, 700 and 7000, then refuses the last 0 because 70000 is above
        // 65535. Return therefore stores 7000.
        QTest::newRow("a digit past the highest port is refused") << "70000" << "7000" << "int 7000";
        // Return finds a number that is no port, so the field goes back to 9222. As the port has
        // not changed, nothing is stored.
        QTest::newRow("0 is no port: the port stays") << "0" << "9222" << "none";
        QTest::newRow("letters are refused") << "abc" << "9222" << "none";
    }
    void webGrabPortTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        showSpecial(p);
        auto *field = control<QSpinBox>(p, "webGrabPortField");
        QVERIFY(field);
        // The usual port is shown although the user has stored none, so the two have to be checked
        // apart.
        QCOMPARE(field->text(), QStringLiteral("9222"));
        QCOMPARE(stored(QStringLiteral("WebGrabDebuggingPort")), QStringLiteral("none"));
        typeInto(field, typed);
        QCOMPARE(field->text(), shown);
        QCOMPARE(stored(QStringLiteral("WebGrabDebuggingPort")), after);
    }

    void webGrabPortFromTheDefaults()
    {
        // One the field cannot show is the port the grab asks instead: the usual one.
        defaults().setIntegerForKey(0, QStringLiteral("WebGrabDebuggingPort"));
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        showSpecial(p);
        auto *field = control<QSpinBox>(p, "webGrabPortField");
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("9222"));
        // Showing 9222 does not correct the stored 0. The value stays as it is until the user
        // types another port.
        QCOMPARE(stored(QStringLiteral("WebGrabDebuggingPort")), QStringLiteral("int 0"));

        typeInto(field, QStringLiteral("9444"));
        // The window and the field belong to the launch that ends here, so both are fetched again
        // below.
        relaunch();
        p = openPreferences();
        QVERIFY(p);
        showSpecial(p);
        field = control<QSpinBox>(p, "webGrabPortField");
        QCOMPARE(field->text(), QStringLiteral("9444"));
        // The pane's factory settings take it back to the usual port.
        click(control<QPushButton>(p, "specialFactorySettingsButton"));
        // The key is removed, not set to 9222, so the field is back to showing the usual port.
        QCOMPARE(stored(QStringLiteral("WebGrabDebuggingPort")), QStringLiteral("none"));
        QCOMPARE(field->text(), QStringLiteral("9222"));
    }

    void confirmQuitTakesEffectAtTheNextQuit()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        showSpecial(p);
        click(control<QCheckBox>(p, "confirmQuitCheck"));
        // Queued before the question is asked, because applicationShouldTerminate() has its answer
        // by the time it returns. Cancel makes that answer no.
        m_driver->answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("Are you sure you want to quit?"));
        // Asked of the same controller with no relaunch between, so the setting is read at the
        // time of quitting and not kept from the launch.
        QVERIFY(!m_controller->applicationShouldTerminate());
        QCOMPARE(m_driver->alertMessages(), QStringList{"Are you sure you want to quit?"});
    }

    void colourWellsStoreArchivedColours()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        auto *highlighter = control<ColorWell>(p, "colorWell");
        auto *hits = control<ColorWell>(p, "searchHitColorWell");
        // Nothing is stored yet, so these are the colours shown by default.
        QCOMPARE(highlighter->color(), QColor(Qt::yellow));
        QCOMPARE(hits->color(), QColor(Qt::red));

        m_driver->answerColorPanel(QColor(0, 128, 255));
        click(highlighter);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->colorPanels(), QStringList{"Highlighter Color"});
        // Compared by name, which rounds each part to 8 bits: 0, 128, 255 gives #0080ff. The
        // colour has passed through fractions in the archive, so an exact comparison could fail on
        // a tiny difference.
        QCOMPARE(storedColor(QStringLiteral("GeneralHighlighterColor")).name(), QStringLiteral("#0080ff"));
        QCOMPARE(highlighter->color().name(), QStringLiteral("#0080ff"));

        // A cancelled chooser changes nothing.
        m_driver->cancelColorPanel();
        click(hits);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(stored(QStringLiteral("GeneralSearchHitColor")), QStringLiteral("none"));
        QCOMPARE(hits->color(), QColor(Qt::red));

        // Unreadable data shows the default colour.
        defaults().setObjectForKey(plist::Value(QByteArray("not an archive")), QStringLiteral("GeneralSearchHitColor"));
        // Data that cannot be read must not stand in the way of a new choice: the chooser still
        // opens and its colour replaces the data.
        m_driver->answerColorPanel(QColor(Qt::green));
        click(hits);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(storedColor(QStringLiteral("GeneralSearchHitColor")), QColor(Qt::green));
        defaults().setObjectForKey(plist::Value(QByteArray("not an archive")), QStringLiteral("GeneralSearchHitColor"));
        // Loads the controls from the defaults again without a relaunch. The well showed green a
        // moment ago, so red proves that it falls back to its default and does not just keep its
        // last colour.
        p->awakeFromNib();
        QCOMPARE(hits->color(), QColor(Qt::red));
    }

    void alternatingRowsAnnounced()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        int heard = 0;
        const void *sender = nullptr;
        QObject observer;
        // Listens to every sender, so that the check below can tell whether it was the Preferences
        // controller that sent it. The lambda holds heard and sender by reference, and the
        // observer, declared after them, is destroyed before they are.
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("UseAlternatingColorChanged"), nullptr,
                                                        [&](const Notification &n) {
                                                            ++heard;
                                                            sender = n.object;
                                                        });
        click(control<QCheckBox>(p, "useAlternatingRowColorsCheck"));
        QCOMPARE(stored(QStringLiteral("GeneralUseAlternatingColors")), QStringLiteral("bool 1"));
        QCOMPARE(heard, 1);
        QCOMPARE(sender, static_cast<const void *>(p));
        // Back to the factory value: announced too, so open windows redraw.
        click(control<QPushButton>(p, "generalFactorySettingsButton"));
        // Two in all: one for the click and one for the factory settings, which must announce the
        // change just as the check box does.
        QCOMPARE(heard, 2);
        QVERIFY(!control<QCheckBox>(p, "useAlternatingRowColorsCheck")->isChecked());
    }

    void openWindowsFollowTheAlternatingRows()
    {
        QTemporaryDir dir;
        using namespace datafilefixtures;
        // The smallest datafile that will do: one field, one record, and the List mode, so that
        // the editor has a list whose rows can alternate.
        auto fields = plist::Dictionary::make();
        fields->insert(fieldId(1), plist::Value("Ann"));
        auto settings = plist::Dictionary::make();
        settings->insert(QStringLiteral("Mode"), plist::Value("List"));
        EditorWindowController *editor =
            openEditor(writeDatafile(dir.filePath(QStringLiteral("rows.nv3")), settings,
                                     {fieldDictionary(fieldId(1), QStringLiteral("Name"), 150)},
                                     {{recordDictionary(recordId(1), fields, QString())}}));
        QVERIFY(editor);
        QAbstractItemView *list = editor->editorTableController()->listTableView();
        QVERIFY(!list->alternatingRowColors());
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        click(control<QCheckBox>(p, "useAlternatingRowColorsCheck"));
        // Checked right after the click with no wait, so the open window has to follow within the
        // click itself.
        QVERIFY(list->alternatingRowColors());
        click(control<QCheckBox>(p, "useAlternatingRowColorsCheck"));
        QVERIFY(!list->alternatingRowColors());
        // The editor is closed here, while its temporary directory and the controller still exist.
        closeAllDocuments(*m_driver);
    }

    void settingsSurviveARestart()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        click(control<QCheckBox>(p, "beepWhenFindFailsCheck"));
        click(control<QRadioButton>(p, "dateFormatFull"));
        m_driver->answerColorPanel(QColor(0, 255, 0));
        click(control<ColorWell>(p, "colorWell"));
        QVERIFY(m_driver->waitForIdle());
        showSpecial(p);
        click(control<QCheckBox>(p, "confirmQuitCheck"));
        click(control<QRadioButton>(p, "WiFiSyncMethod"));
        // Automatic checking is on from the factory, so this click turns it off. It explains the
        // SoftwareUpdateMode of 0 on disk and the disabled frequency pop-up after the relaunch.
        click(control<QCheckBox>(p, "automaticCheck"));

        relaunch();
        // What is on disk, read by another reader.
        QByteArray out, err;
        // The script gets the path first and then the keys, and prints each key with its Python
        // type and value, which tells a stored boolean from an integer. An archived colour is
        // reduced to whether it has any bytes.
        const int rc = testsupport::runPython(
            QStringLiteral("import plistlib, sys\n"
                           "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                           "for k in sys.argv[2:]:\n"
                           "    v = d.get(k)\n"
                           "    print(k, type(v).__name__, v if not isinstance(v, bytes) else len(v) > 0)\n"),
            {UserDefaults::defaultPersistentDomainPath(), "GeneralBeepWhenFindFails", "GeneralDateTimeFormat",
             "GeneralTimeInDateStamp", "SharedConfirmQuit", "DefaultSynchMethod", "SoftwareUpdateMode",
             "GeneralHighlighterColor"},
            &out, &err);
        // Compared before the exit code, so that a script that fails shows its own message in the
        // test's output.
        QCOMPARE(QString::fromUtf8(err), QString());
        QCOMPARE(rc, 0);
        // GeneralTimeInDateStamp was not clicked; it is there because a click in General writes
        // all ten settings. The full date format is stored as 4 and WiFi as 2.
        QCOMPARE(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"GeneralBeepWhenFindFails bool False", "GeneralDateTimeFormat int 4",
                              "GeneralTimeInDateStamp bool True", "SharedConfirmQuit int 1", "DefaultSynchMethod int 2",
                              "SoftwareUpdateMode int 0", "GeneralHighlighterColor bytes True"}));

        // What the next launch shows.
        p = openPreferences();
        QVERIFY(p);
        QVERIFY(!control<QCheckBox>(p, "beepWhenFindFailsCheck")->isChecked());
        QVERIFY(control<QCheckBox>(p, "timeInDateStampCheck")->isChecked());
        QVERIFY(control<QRadioButton>(p, "dateFormatFull")->isChecked());
        QCOMPARE(control<ColorWell>(p, "colorWell")->color(), QColor(0, 255, 0));
        showSpecial(p);
        QVERIFY(control<QCheckBox>(p, "confirmQuitCheck")->isChecked());
        QCOMPARE(radios(p), QStringLiteral("010"));
        QVERIFY(!control<QCheckBox>(p, "automaticCheck")->isChecked());
        // How often to check has no meaning while automatic checking is off, so the pop-up is
        // disabled with it.
        QVERIFY(!control<QComboBox>(p, "frequencyPopup")->isEnabled());
    }

    void factorySettingsPerPane()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        auto *generalFactory = control<QPushButton>(p, "generalFactorySettingsButton");
        // Keys without a factory value (the colours) count as changed: always enabled.
        QVERIFY(generalFactory->isEnabled());
        click(control<QCheckBox>(p, "beepWhenFindFailsCheck"));
        click(control<QRadioButton>(p, "dateFormatMedium"));
        showSpecial(p);
        click(control<QCheckBox>(p, "confirmQuitCheck"));
        click(control<QRadioButton>(p, "localSyncMethod"));
        // Daily, where the factory setting is weekly, so that the updates part has something to
        // restore.
        choose(control<QComboBox>(p, "frequencyPopup"), 0);
        auto *updatesFactory = control<QPushButton>(p, "updatesFactorySettingsButton");
        QVERIFY(updatesFactory->isEnabled());

        // General: its keys go, the others stay; the controls show the factory values.
        click(paneButton(p, QStringLiteral("General")));
        click(generalFactory);
        for (const QString &k : kGeneralTen)
            QCOMPARE(stored(k), QStringLiteral("none"));
        QVERIFY(control<QCheckBox>(p, "beepWhenFindFailsCheck")->isChecked());
        QVERIFY(control<QRadioButton>(p, "dateFormatShort")->isChecked());
        QVERIFY(generalFactory->isEnabled());
        // The value set in Special survives the factory settings of General, and so does the
        // update frequency in the next check.
        QCOMPARE(stored(QStringLiteral("SharedConfirmQuit")), QStringLiteral("int 1"));
        QCOMPARE(stored(QStringLiteral("SoftwareUpdateFrequency")), QStringLiteral("int 0"));

        // Special: no method chosen any more, and none shown.
        showSpecial(p);
        auto *specialFactory = control<QPushButton>(p, "specialFactorySettingsButton");
        click(specialFactory);
        QCOMPARE(stored(QStringLiteral("SharedConfirmQuit")), QStringLiteral("none"));
        QCOMPARE(stored(QStringLiteral("DefaultSynchMethod")), QStringLiteral("none"));
        // There is no user's value left and reading the key gives 0, which none of the three
        // methods uses (they are 1 to 3), so no button is chosen.
        QCOMPARE(defaults().integerForKey(QStringLiteral("DefaultSynchMethod")), 0);
        QCOMPARE(radios(p), QStringLiteral("000"));
        QVERIFY(!control<QCheckBox>(p, "confirmQuitCheck")->isChecked());
        QVERIFY(specialFactory->isEnabled());
        // Special and the updates share a pane but each has its own button, so restoring one
        // leaves the other alone.
        QCOMPARE(stored(QStringLiteral("SoftwareUpdateFrequency")), QStringLiteral("int 0"));

        // Updates: back to weekly, and nothing left to restore.
        click(updatesFactory);
        QCOMPARE(stored(QStringLiteral("SoftwareUpdateFrequency")), QStringLiteral("none"));
        // The item's data is compared, not its place in the list: 1 is weekly.
        QCOMPARE(control<QComboBox>(p, "frequencyPopup")->currentData().toInt(), 1);
        QVERIFY(!updatesFactory->isEnabled());

        // Restored settings are on disk at once.
        UserDefaults reread(UserDefaults::defaultPersistentDomainPath());
        QVERIFY(reread.valueInPersistentDomain(QStringLiteral("SharedConfirmQuit")).isNull());
        QVERIFY(reread.valueInPersistentDomain(QStringLiteral("SoftwareUpdateFrequency")).isNull());
    }

    void valuesOutsideTheirChoicesAreNotWrittenBack()
    {
        // Three numbers that none of the controls offers, put in before the window opens so that
        // it meets them when it loads.
        defaults().setIntegerForKey(9, QStringLiteral("GeneralDateTimeFormat"));
        defaults().setIntegerForKey(7, QStringLiteral("DefaultSynchMethod"));
        defaults().setIntegerForKey(5, QStringLiteral("SoftwareUpdateFrequency"));
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        // A button group gives -1 when none of its buttons is checked, so a 9 is shown as no
        // choice at all and not as the nearest one.
        QCOMPARE(control<QButtonGroup>(p, "dateFormatMatrix")->checkedId(), -1);
        click(control<QCheckBox>(p, "spellCheckerOffCheck"));
        QCOMPARE(stored(QStringLiteral("GeneralSpellCheckerOff")), QStringLiteral("bool 1"));
        // A click in General writes all ten settings as the controls show them, but here no format
        // button is checked. The stored 9 must stay, and neither -1 nor a factory value may
        // replace it.
        QCOMPARE(stored(QStringLiteral("GeneralDateTimeFormat")), QStringLiteral("int 9"));
        showSpecial(p);
        QCOMPARE(radios(p), QStringLiteral("000"));
        // The pop-up has no item for 5 and shows none, even though the schedule takes a 5 as
        // weekly (see updateStatus).
        QCOMPARE(control<QComboBox>(p, "frequencyPopup")->currentIndex(), -1);
        click(control<QCheckBox>(p, "confirmQuitCheck"));
        QCOMPARE(stored(QStringLiteral("DefaultSynchMethod")), QStringLiteral("int 7"));
    }

    void updateStatus_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("frequencyEnabled");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("statusText");
        const QString welcome = QStringLiteral("Welcome!  Please check for an update.");
        // With checks off there is no next date and the pop-up is disabled, although a frequency
        // is stored. Status 0 comes with no message, so the welcome text stands in for it.
        QTest::newRow("off: no next check") << 0 << 1 << 0 << QString() << false << QString() << "Status:" << welcome;
        // Each next date counts from the last check on 1 January 2025 at 08:00 UTC. Daily gives
        // the 2nd; below, four weeks adds 28 days and gives the 29th.
        QTest::newRow("daily") << 1 << 0 << 2 << "Up to date" << true << "Next scheduled: 2025-01-02 08:00:00 +0000"
                               << "Last Check:" << "Up to date";
        // Status 3 turns the title into "Last Attempt:", where status 2 has "Last Check:". Both
        // show the stored message.
        QTest::newRow("every four weeks") << 1 << 2 << 3 << "Failed." << true
                                          << "Next scheduled: 2025-01-29 08:00:00 +0000" << "Last Attempt:" << "Failed.";
        // An unknown frequency adds 7 days, from the 1st to the 8th. Status 1 without a message
        // shows the welcome text, as status 0 does.
        QTest::newRow("5 reads as weekly") << 1 << 5 << 1 << QString() << true
                                           << "Next scheduled: 2025-01-08 08:00:00 +0000" << "Status:" << welcome;
    }
    void updateStatus()
    {
        QFETCH(int, mode);
        QFETCH(int, frequency);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, frequencyEnabled);
        QFETCH(QString, next);
        QFETCH(QString, title);
        QFETCH(QString, statusText);
        const plist::Date lastCheck = plist::Date::fromDateTime(QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC));
        // All of this is stored before the window opens, as the labels are filled from the
        // defaults then.
        defaults().setIntegerForKey(mode, QStringLiteral("SoftwareUpdateMode"));
        defaults().setIntegerForKey(frequency, QStringLiteral("SoftwareUpdateFrequency"));
        defaults().setIntegerForKey(status, QStringLiteral("SoftwareUpdateStatus"));
        defaults().setObjectForKey(plist::Value(lastCheck), QStringLiteral("SoftwareUpdateLastCheck"));
        defaults().setObjectForKey(plist::Value(lastCheck), QStringLiteral("SoftwareUpdateLastAttempt"));
        // A row without a message leaves the key unset, which is not the same as storing an empty
        // text.
        if (!message.isEmpty())
            defaults().setObjectForKey(plist::Value(message), QStringLiteral("SoftwareUpdateLastMessage"));
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        // Special is not brought to the front: whether a control is enabled and what a label says
        // can be read from a hidden pane too.
        QCOMPARE(control<QComboBox>(p, "frequencyPopup")->isEnabled(), frequencyEnabled);
        QCOMPARE(control<QLabel>(p, "nextScheduledStat")->text(), next);
        QCOMPARE(control<QLabel>(p, "statusTitleStat")->text(), title);
        QCOMPARE(control<QLabel>(p, "lastStatusStat")->text(), statusText);
        // Check and attempt have the same date here, so the label reads the same in all rows,
        // whichever of the two it shows.
        QCOMPARE(control<QLabel>(p, "lastDateStat")->text(), QStringLiteral("2025-01-01 08:00:00 +0000"));
    }

    void updateControlsWriteAtOnce()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        showSpecial(p);
        auto *frequency = control<QComboBox>(p, "frequencyPopup");
        click(control<QCheckBox>(p, "automaticCheck"));
        // The first click turns automatic checking off, as it is on from the factory, and the
        // second turns it on again.
        QCOMPARE(stored(QStringLiteral("SoftwareUpdateMode")), QStringLiteral("int 0"));
        QVERIFY(!frequency->isEnabled());
        click(control<QCheckBox>(p, "automaticCheck"));
        QCOMPARE(stored(QStringLiteral("SoftwareUpdateMode")), QStringLiteral("int 1"));
        choose(frequency, 2);
        QCOMPARE(stored(QStringLiteral("SoftwareUpdateFrequency")), QStringLiteral("int 2"));
        choose(control<QComboBox>(p, "levelPopup"), 1);
        QCOMPARE(stored(QStringLiteral("SoftwareUpdateLevel")), QStringLiteral("int 1"));

        // Check Now runs the update check (here against an address it refuses, so
        // nothing leaves this machine); the help buttons open their pages.
        defaults().setObjectForKey(plist::Value("ftp://refused.invalid/"), QStringLiteral("UpdateVersionFileURL"));
        int asked = 0;
        QObject observer;
        // Hears just the notifications sent by this controller. The lambda counts the requests, so
        // one click must give exactly one.
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("CheckForUpdates"), p,
                                                        [&](const Notification &) { ++asked; });
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Unable to check for updates"));
        click(control<QPushButton>(p, "checkNowButton"));
        // The request is sent within the click and can be checked at once. The alert about its
        // outcome may come later, so the next line keeps trying for a while.
        QCOMPARE(asked, 1);
        QTRY_COMPARE(m_driver->alertMessages(), QStringList{"Unable to check for updates"});
        // The trace shows that the check stopped at the address itself, so the alert is not that
        // of some other failure.
        QCOMPARE(m_driver->traceLines(), QStringList{"Update check: refused address ftp://refused.invalid/"});
        // Empties the driver's record, so that what follows is checked without the traces and
        // alerts of the update check.
        m_driver->clearRecords();
        click(control<QPushButton>(p, "specialHelpButton"));
        click(control<QPushButton>(p, "updatesHelpButton"));
        QCOMPARE(m_driver->openedURLs(), (QStringList{testsupport::guidePageURL("Preferences.html#special"),
                                                      testsupport::guidePageURL("Preferences.html#updates")}));
    }

    void helpKeyOpensThePaneInFront()
    {
        PreferencesController *p = openPreferences();
        QVERIFY(p);
        WindowTracker::shared().makeKeyAndOrderFront(p->window());
        // A shortcut such as F1 is taken by the active window alone, so the key is not sent before
        // the window is active.
        QVERIFY(QTest::qWaitForWindowActive(p->window()));
        // The same key is pressed in both panes and must follow the one in front. The help button
        // of General then has to open the very page that F1 opened there, which makes the first
        // and third addresses alike.
        QTest::keyClick(p->window(), Qt::Key_F1);
        showSpecial(p);
        QTest::keyClick(p->window(), Qt::Key_F1);
        click(paneButton(p, QStringLiteral("General")));
        click(control<QPushButton>(p, "generalHelpButton"));
        QCOMPARE(m_driver->openedURLs(), (QStringList{testsupport::guidePageURL("Preferences.html#general"),
                                                      testsupport::guidePageURL("Preferences.html#special"),
                                                      testsupport::guidePageURL("Preferences.html#general")}));
    }
};

NORVANE_TEST_MAIN(PreferencesTest)
#include "test_preferences.moc"
