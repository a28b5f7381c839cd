// Key and main windows change at once when the application says so; frames
// are written as "{{x, y}, {w, h}}" and saved under an autosave name; closing a
// document's last window asks the document's question; sheets outlive the
// window they were on.

#include "Document.h"
#include "Sheets.h"
#include "UserDefaults.h"
#include "WindowController.h"
#include "WindowFrame.h"
#include "WindowTracker.h"

#include "TestDriver.h"
#include "TestSupport.h"

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QUndoStack>

#include <memory>

// Lets QTest carry the optional in a data column, which needs a registered meta type. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// The smallest controller that can load a window. It counts the calls of its hooks and lets a test
// refuse closing at will; it has no document unless a test adds it to one.
class PlainController : public WindowController {
public:
    int loads = 0;
    int didLoads = 0;
    bool refuseClose = false;

protected:
    void loadWindow() override
    {
        ++loads;
        auto *w = new QMainWindow;
        // A known starting size that differs from the frame saved later, so a restored frame can't
        // be mistaken for the default.
        w->resize(320, 240);
        setWindow(w);
    }
    void windowDidLoad() override { ++didLoads; }
    bool windowShouldClose() override { return !refuseClose; }
};

// Gives the document a fixed name, so the window title can be compared with a known text.
class NamedDocument : public Document {
public:
    QString displayName() const override { return QStringLiteral("Accounts"); }
};

}  // namespace

// Covers the tracker, the controller, the frame strings and the sheets with real widgets. Where a
// change has to take effect at once, the check is a plain QCOMPARE with no event loop in between;
// QTRY_COMPARE or the TestDriver is used where events must be handled first.
class TestWindowTracking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init() before each test function and each data row, so every one starts with its
    // user defaults reset.
    void init() { UserDefaults::resetStandardUserDefaults(); }

    void frameStringsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QRect>>("rect");
        QTest::newRow("plain") << "{{10, 20}, {300, 200}}" << std::optional<QRect>(QRect(10, 20, 300, 200));
        QTest::newRow("negative origin") << "{{-40, 5}, {800, 600}}" << std::optional<QRect>(QRect(-40, 5, 800, 600));
        // Each number is rounded to the nearest integer by itself, with halves going up here: 10.4
        // gives 10, 20.6 gives 21, 300.5 gives 301 and 199.5 gives 200.
        QTest::newRow("fractions round") << "{{10.4, 20.6}, {300.5, 199.5}}" << std::optional<QRect>(QRect(10, 21, 301, 200));
        QTest::newRow("no spaces") << "{{1,2},{3,4}}" << std::optional<QRect>(QRect(1, 2, 3, 4));
        // From here on the text must be refused. An empty optional stands for "no frame", which
        // can't be confused with a real rectangle.
        QTest::newRow("empty") << "" << std::optional<QRect>();
        QTest::newRow("zero width") << "{{1, 2}, {0, 4}}" << std::optional<QRect>();
        QTest::newRow("negative height") << "{{1, 2}, {3, -4}}" << std::optional<QRect>();
        QTest::newRow("words") << "{{a, b}, {c, d}}" << std::optional<QRect>();
        QTest::newRow("missing part") << "{{1, 2}, {3}}" << std::optional<QRect>();
        // 1e300 is a valid floating-point number but far outside the range of int, so it has to be
        // refused before any conversion.
        QTest::newRow("absurd size") << "{{0, 0}, {1e300, 10}}" << std::optional<QRect>();
        // Like 1e300, nan can be read as a floating-point number, so parsing alone doesn't rule it
        // out.
        QTest::newRow("not a number") << "{{nan, 0}, {10, 10}}" << std::optional<QRect>();
        // The whole text has to match; a valid frame at its start is not enough.
        QTest::newRow("trailing text") << "{{1, 2}, {3, 4}} x" << std::optional<QRect>();
    }
    void frameStringsRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QRect>, rect);
        QCOMPARE(WindowFrame::rectFromString(text), rect);
        // Only text already in the written form can come back unchanged. Fractions have been
        // rounded and "{{1,2},{3,4}}" would gain spaces, so those rows check reading only.
        if (rect && !text.contains(QLatin1Char('.')) && text.contains(QLatin1String(", ")))
            QCOMPARE(WindowFrame::stringFromRect(*rect), text);
    }

    void keyAndMainWindowFollowAtOnce()
    {
        WindowTracker &tracker = WindowTracker::shared();
        QMainWindow a, b;
        tracker.makeKeyAndOrderFront(&a);
        QCOMPARE(tracker.keyWindow(), &a);
        tracker.makeKeyAndOrderFront(&b);
        // No event loop has run: the tracker already knows.
        QCOMPARE(tracker.keyWindow(), &b);
        QCOMPARE(tracker.mainWindow(), &b);
        // Front to back: the window ordered front last comes first. The tracker is shared, so only
        // the first two entries are compared.
        QCOMPARE(tracker.orderedWindows().mid(0, 2), (QList<QWidget *>{&b, &a}));

        // A dialog becomes key, never main.
        QDialog panel(&b);
        panel.show();
        tracker.makeKeyWindow(&panel);
        QCOMPARE(tracker.keyWindow(), &panel);
        QCOMPARE(tracker.mainWindow(), &b);
        // With the dialog gone, key returns to the main window behind it.
        tracker.orderOut(&panel);
        QCOMPARE(tracker.keyWindow(), &b);

        // Ordering out the window that is both key and main passes both roles to the next one, and
        // the window leaves the ordered list although it still exists.
        tracker.orderOut(&b);
        QCOMPARE(tracker.keyWindow(), &a);
        QCOMPARE(tracker.mainWindow(), &a);
        QVERIFY(!tracker.orderedWindows().contains(&b));

        // Activation by the windowing system (a click) is followed too.
        tracker.makeKeyAndOrderFront(&b);
        // This goes through the platform rather than the tracker, so the change arrives as an
        // event and has to be waited for.
        a.activateWindow();
        QTRY_COMPARE(tracker.keyWindow(), &a);
    }

    void windowLoadsOnceOnDemand()
    {
        PlainController c;
        QVERIFY(!c.isWindowLoaded());
        // The first call of window() loads it. The second must return the same widget without
        // running loadWindow() or windowDidLoad() again, hence both counts of 1.
        QWidget *w = c.window();
        QVERIFY(w);
        QCOMPARE(c.window(), w);
        QCOMPARE(c.loads, 1);
        QCOMPARE(c.didLoads, 1);
        QCOMPARE(WindowController::controllerForWidget(w), &c);
    }

    void frameIsSavedAndRestoredUnderItsName()
    {
        // The autosave name is stored behind a fixed prefix, so this is the exact key for
        // "TestFrame".
        const QString key = QStringLiteral("NSWindow Frame TestFrame");
        {
            PlainController c;
            c.setWindowFrameAutosaveName(QStringLiteral("TestFrame"));
            c.showWindow();
            c.window()->setGeometry(120, 90, 420, 330);
            // Read while the controller is still alive: the frame is saved when the geometry
            // changes, not only when the controller goes away.
            QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(key), QStringLiteral("{{120, 90}, {420, 330}}"));
        }
        PlainController again;
        // Here the name is set before the window is loaded, so the saved frame must replace the
        // 320x240 that loadWindow() gives.
        again.setWindowFrameAutosaveName(QStringLiteral("TestFrame"));
        QCOMPARE(again.window()->geometry(), QRect(120, 90, 420, 330));

        // A damaged value leaves the window as it is.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("{{x}}")), key);
        PlainController third;
        // The opposite order from above: asking for the geometry loads the window first, and the
        // name is set on a window that already exists.
        const QRect before = third.window()->geometry();
        third.setWindowFrameAutosaveName(QStringLiteral("TestFrame"));
        QCOMPARE(third.window()->geometry(), before);
    }

    void titleFollowsTheDocument()
    {
        NamedDocument doc;
        // Allocated on the heap because the document disposes of its controllers when it closes,
        // as closeButtonAsksTheDocument checks.
        auto *c = new PlainController;
        doc.addWindowController(c);
        c->showWindow();
        // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as written,
        // and whether the mark shows depends on isWindowModified().
        QCOMPARE(c->window()->windowTitle(), QStringLiteral("Accounts[*]"));
        QVERIFY(!c->window()->isWindowModified());
        doc.updateChangeCount(Document::ChangeType::Done);
        QVERIFY(c->window()->isWindowModified());
        doc.close();
    }

    // The close button of a document's last window asks the document's question.
    void closeButtonAsksTheDocument_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel keeps it open") << "Cancel" << false;
        QTest::newRow("don't save closes") << "Don't Save" << true;
    }
    void closeButtonAsksTheDocument()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        TestDriver driver;
        auto *doc = new NamedDocument;
        // A QPointer becomes null when the controller is destroyed, so the test can check that
        // without touching a deleted object.
        QPointer<PlainController> c = new PlainController;
        doc->addWindowController(c);
        c->showWindow();
        // Makes the document modified, so that closing it has something to ask about.
        doc->updateChangeCount(Document::ChangeType::Done);
        QSignalSpy willClose(c.data(), &WindowController::windowWillClose);
        // The answer is arranged before close(), because the question comes up as a result of that
        // call.
        driver.answerAlertButton(answer, QStringLiteral("Do you want to save"));
        c->window()->close();
        QVERIFY(driver.waitForIdle());
        // Exactly one question, whichever answer is given.
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(willClose.count(), closed ? 1 : 0);
        QCOMPARE(doc->isClosed(), closed);
        if (!closed) {
            QVERIFY(c->window()->isVisible());
            // After "Cancel" the document is still open, so it is closed directly here and both
            // rows reach the same end state for the checks below.
            doc->close();
        }
        // The controller is not deleted within the close itself but by a deferred delete, which
        // has to be processed before the pointer can be null.
        driver.processDeferredDeletes();
        QVERIFY(c.isNull());
        delete doc;
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void windowThatRefusesStaysOpen()
    {
        PlainController c;
        c.refuseClose = true;
        c.showWindow();
        QSignalSpy willClose(&c, &WindowController::windowWillClose);
        // close() delivers its event before it returns, so the refusal can be checked straight
        // away. A refused close must not announce windowWillClose either.
        c.window()->close();
        QVERIFY(c.window()->isVisible());
        QCOMPARE(willClose.count(), 0);
        // The same controller must close normally afterwards: a refusal leaves nothing behind, and
        // the signal comes exactly once.
        c.refuseClose = false;
        c.window()->close();
        QVERIFY(!c.window()->isVisible());
        QCOMPARE(willClose.count(), 1);
    }

    // A dialog kept for reuse survives the window it was shown on.
    void sheetSurvivesItsWindow()
    {
        TestDriver driver;
        // Tells the driver that this test leaves a sheet up on purpose, so that waiting for idle
        // below works with it still attached.
        driver.leaveSheetOpen();
        auto *c = new PlainController;
        c->showWindow();
        auto *dialog = new QDialog;
        auto *field = new QLineEdit(dialog);
        field->setText(QStringLiteral("kept"));
        // Starts at -1 so that the later 0 can only have come from the callback.
        int ended = -1;
        QVERIFY(Sheets::presentSheet(c->window(), dialog, [&](int code) { ended = code; }));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(Sheets::attachedSheet(c->window()), dialog);
        QPointer<QDialog> guard = dialog;
        // Deleted with the sheet still attached. The checks follow with no event loop in between,
        // so by the time this returns the sheet must have been detached and its callback called
        // with 0.
        delete c;
        QVERIFY(guard);
        QCOMPARE(ended, 0);
        QVERIFY(!Sheets::isSheet(dialog));
        QCOMPARE(field->text(), QStringLiteral("kept"));
        // The dialog no longer belongs to any window, so the test has to delete it, and its field
        // with it.
        delete dialog;
    }
};

NORVANE_TEST_MAIN(TestWindowTracking)
#include "test_window_tracking.moc"
