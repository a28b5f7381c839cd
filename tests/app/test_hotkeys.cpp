// The Datafile Hot Keys window, driven through its buttons: choosing, clearing,
// saving and cancelling, and what lands in "HotKeySettings" and the menu.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/DatafilesFolder.h"
#include "app/HotKeyController.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/WindowTracker.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// setStored(), stored() and the check of the written entry share this key, so a seeded list and
// the one read back cannot drift apart.
const QString kHotKeySettings = QStringLiteral("HotKeySettings");

// Builds one stored entry. The key goes into both "Mode" and "KeyEquivalent", as in the entries
// the window writes, and nothing checks that it is a digit: clearingWritesAtOnce() passes "x" on
// purpose.
plist::DictionaryPtr entry(const QString &key, const QString &path)
{
    auto e = plist::Dictionary::make();
    e->insert(QStringLiteral("Mode"), plist::Value(key));
    e->insert(QStringLiteral("Path"), plist::Value(path));
    e->insert(QStringLiteral("KeyEquivalent"), plist::Value(key));
    return e;
}

// The stored list as "digit=path" items, in order.
QStringList stored()
{
    QStringList r;
    const plist::ArrayPtr list = UserDefaults::standardUserDefaults().arrayForKey(kHotKeySettings);
    // A list that was never written reads as empty, so a test comparing with QStringList() does
    // not tell a missing list from one stored with no entries.
    if (!list)
        return r;
    for (const plist::Value &v : std::as_const(*list)) {
        const plist::DictionaryPtr d = v.toDictionary();
        // "Mode" is left out of the item; only chooseAndSave() looks at it, on the raw entry.
        r << d->string(QStringLiteral("KeyEquivalent")) + QLatin1Char('=') + d->string(QStringLiteral("Path"));
    }
    return r;
}

// A failed QVERIFY returns from this helper alone: the test is marked as failed, but its caller
// goes on. A null button, as findChild() gives for a wrong name, is stopped here before it is
// clicked.
void click(QPushButton *button)
{
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

// Each test runs the whole application: init() launches a fresh controller on reset defaults, and
// the test seeds the stored list if it needs one, opens the window through the menu and clicks.
// Panels are answered by m_driver, whose answers are queued before the click that needs them.
// Results are read from the defaults, the path fields and the menu.
class HotKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDriver> m_driver;
    // Made after m_driver and reset before it, so that the driver is there for as long as the
    // application can show a panel or an alert.
    std::unique_ptr<MainController> m_controller;

    // The absolute form, for files and panel answers. The window shows and stores the same place
    // in the form tilde() gives, so choosing folder() + "/alpha.nv3" has to turn up as
    // tilde("alpha.nv3").
    static QString folder() { return QDir::homePath() + QStringLiteral("/Documents/Norvane/Norvane Pro Datafiles"); }
    static QString tilde(const QString &name)
    {
        return QStringLiteral("~/Documents/Norvane/Norvane Pro Datafiles/") + name;
    }

    // Replaces the whole stored list. Call it before openWindow(), as the window takes its rows
    // from the list when it opens.
    void setStored(const QList<plist::DictionaryPtr> &entries)
    {
        auto list = plist::Array::make();
        for (const auto &e : entries)
            list->append(plist::Value(e));
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(list), kHotKeySettings);
    }

    HotKeyController *openWindow()
    {
        MenuItem *item = m_controller->mainMenu()->itemWithAction(QStringLiteral("startDatafileHotKeys:"));
        item->trigger();
        HotKeyController *hotKeys = m_controller->hotKeyController();
        return hotKeys;
    }

    // Clicks a digit's button and answers its open panel with a datafile (or cancels).
    void choose(HotKeyController *hotKeys, int digit, const QString &name)
    {
        // An empty name stands for Cancel in the panel. Either answer has to be queued before the
        // click below, which brings the panel up.
        if (name.isEmpty())
            m_driver->cancelPanel();
        else
            m_driver->answerOpenPanel({folder() + QLatin1Char('/') + name});
        click(hotKeys->hotKeyButton(digit));
        QVERIFY(m_driver->waitForIdle());
    }

private Q_SLOTS:
    void init()
    {
        apptest::resetDefaults();
        m_driver = std::make_unique<TestDriver>();
        // Has to be stored before the launch below, which is then run with the guide already
        // marked as seen.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->applicationDidFinishLaunching();
        for (const char *name : {"alpha.nv3", "beta.nv3", "gamma.nvm"}) {
            // Opening for writing creates an empty file but no directory, so folder() must exist
            // by now. The window needs only the names, not readable datafiles.
            QFile f(folder() + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    void cleanup()
    {
        // The application goes first, so that whatever it asks while closing is still noted by the
        // driver and counted in the check that follows.
        m_controller.reset();
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        for (const QString &name : QDir(folder()).entryList(QDir::Files))
            QFile::remove(folder() + QLatin1Char('/') + name);
        // Objects given to deleteLater() wait for an event loop, which may not run again between
        // tests; they are deleted here so that none reaches into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void chooseAndSave()
    {
        HotKeyController *hotKeys = openWindow();
        QVERIFY(hotKeys);
        QVERIFY(hotKeys->window()->isVisible());
        QCOMPARE(hotKeys->hotKeyButton(3)->text(), QStringLiteral("Ctrl+3"));
        choose(hotKeys, 3, QStringLiteral("alpha.nv3"));

        const TestDriver::ShownPanel &panel = m_driver->panels().first();
        QVERIFY(panel.sheet);
        QCOMPARE(panel.kind, SavePanel::Kind::Open);
        QCOMPARE(panel.allowedFileTypes, (QStringList{"nv3", "nvm"}));
        QCOMPARE(panel.directory, folder());
        QCOMPARE(hotKeys->pathField(3)->text(), tilde("alpha.nv3"));
        QCOMPARE(stored(), QStringList());  // nothing written before Save

        click(hotKeys->window()->findChild<QPushButton *>(QStringLiteral("saveButton")));
        QCOMPARE(stored(), QStringList{"3=" + tilde("alpha.nv3")});
        const plist::DictionaryPtr written = UserDefaults::standardUserDefaults().arrayForKey(kHotKeySettings)->at(0).toDictionary();
        // stored() does not show "Mode", so it is checked here: it holds the digit, the same as
        // "KeyEquivalent".
        QCOMPARE(written->string(QStringLiteral("Mode")), QStringLiteral("3"));

        // The Datafiles menu carries the key at once.
        MenuItem *alpha = nullptr;
        // The menu shows the name without its ending. If the action found is no MenuItem the cast
        // gives null, which the check after the loop reports.
        for (QAction *a : m_controller->datafilesMenu()->actions()) {
            if (a->text() == QLatin1String("alpha"))
                alpha = qobject_cast<MenuItem *>(a);
        }
        QVERIFY(alpha);
        QCOMPARE(alpha->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    }

    // Save is the window's default button, as in a dialog, though the window is none.
    void returnSaves()
    {
        HotKeyController *hotKeys = openWindow();
        QVERIFY(hotKeys);
        choose(hotKeys, 3, QStringLiteral("alpha.nv3"));
        // The key goes to a path field and not to the button, so the save shows that Return
        // reaches Save from elsewhere in the window.
        QTest::keyClick(hotKeys->pathField(3), Qt::Key_Return);
        QCOMPARE(stored(), QStringList{"3=" + tilde("alpha.nv3")});
    }

    // Choosing for a digit drops its old entry first, and Cancel in the panel does not bring it
    // back. Of 3=beta and 4=gamma only 4=gamma is left, and it is stored without a click on Save.
    void cancelledChoiceLeavesTheDigitEmpty()
    {
        setStored({entry(QStringLiteral("3"), tilde("beta.nv3")), entry(QStringLiteral("4"), tilde("gamma.nvm"))});
        HotKeyController *hotKeys = openWindow();
        QCOMPARE(hotKeys->pathField(3)->text(), tilde("beta.nv3"));
        choose(hotKeys, 3, QString());
        QCOMPARE(stored(), QStringList{"4=" + tilde("gamma.nvm")});
        QCOMPARE(hotKeys->pathField(3)->text(), QString());
    }

    void clearingWritesAtOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("digit five") << "5" << 5 << QStringList{"1=" + tilde("beta.nv3")};
        // An entry whose key is "x" is removed by the trash button of 0, as text that is no number
        // reads as 0.
        QTest::newRow("not a number counts as zero") << "x" << 0 << QStringList{"1=" + tilde("beta.nv3")};
        QTest::newRow("another digit stays") << "5" << 6 << QStringList{"5=" + tilde("alpha.nv3"), "1=" + tilde("beta.nv3")};
    }
    void clearingWritesAtOnce()
    {
        QFETCH(QString, key);
        QFETCH(int, button);
        QFETCH(QStringList, left);
        setStored({entry(key, tilde("alpha.nv3")), entry(QStringLiteral("1"), tilde("beta.nv3"))});
        HotKeyController *hotKeys = openWindow();
        if (key == QLatin1String("x")) {
            // Shown in no row.
            for (int d = 0; d < 10; ++d)
                QCOMPARE_NE(hotKeys->pathField(d)->text(), tilde("alpha.nv3"));
        }
        click(hotKeys->trashButton(button));
        QCOMPARE(stored(), left);
    }

    void cancelDropsTheChoices()
    {
        HotKeyController *hotKeys = openWindow();
        choose(hotKeys, 1, QStringLiteral("alpha.nv3"));
        choose(hotKeys, 2, QStringLiteral("gamma.nvm"));
        // The array takes in choices before they are saved: starting from no stored entries, two
        // choices make two.
        QCOMPARE(hotKeys->originalDatafileListArray()->size(), 2);
        click(hotKeys->window()->findChild<QPushButton *>(QStringLiteral("cancelButton")));
        QVERIFY(!hotKeys->window()->isVisible());
        QCOMPARE(stored(), QStringList());

        // The next window starts again from the stored list.
        HotKeyController *again = openWindow();
        QCOMPARE(again->pathField(1)->text(), QString());
        QVERIFY(again->window()->isVisible());
    }

    // A new choice goes in front of the stored ones whatever its digit: 7 comes before 1, so the
    // order is by age and not by number.
    void newestEntryFirst()
    {
        setStored({entry(QStringLiteral("1"), tilde("beta.nv3"))});
        HotKeyController *hotKeys = openWindow();
        choose(hotKeys, 7, QStringLiteral("gamma.nvm"));
        click(hotKeys->window()->findChild<QPushButton *>(QStringLiteral("saveButton")));
        QCOMPARE(stored(), (QStringList{"7=" + tilde("gamma.nvm"), "1=" + tilde("beta.nv3")}));
    }

    void helpOpensItsPage()
    {
        HotKeyController *hotKeys = openWindow();
        click(hotKeys->window()->findChild<QPushButton *>(QStringLiteral("helpButton")));
        QCOMPARE(m_driver->openedURLs(), QStringList{testsupport::guidePageURL(QStringLiteral("DatafilesHotKeys.html"))});
        // F1 is the help button's key.
        WindowTracker::shared().makeKeyAndOrderFront(hotKeys->window());
        QVERIFY(QTest::qWaitForWindowActive(hotKeys->window()));
        QTest::keyClick(hotKeys->window(), Qt::Key_F1);
        // The list keeps the page opened by the click, so the one F1 opens makes two. The wait
        // allows for the key taking effect a little later.
        QTRY_COMPARE(m_driver->openedURLs().size(), 2);
        QCOMPARE(m_driver->openedURLs().last(), testsupport::guidePageURL(QStringLiteral("DatafilesHotKeys.html")));
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so its meta-object code has to be
// included at the end of this same file.
NORVANE_TEST_MAIN(HotKeysTest)
#include "test_hotkeys.moc"
