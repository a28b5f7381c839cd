/*
 * Checks alerts, sheets, file panels, page setup and desktop services, both with scripted answers
 * and on real widgets. Tests that make a TestDriver line up answers first, then open the dialog,
 * let waitForIdle() deliver what is due, and read back what the driver recorded. Tests without a
 * driver find the real dialog under its window, click or press keys in it, and wait for the
 * callback. The current presenter and the clock are shared by the whole process, so a driver or a
 * counting presenter lives only inside the test that needs it. Alert buttons answer by the order
 * they were added, from 1000 up.
 */
#include "Alert.h"
#include "ButtonOrder.h"
#include "FilePanel.h"
#include "Log.h"
#include "ModalPresenter.h"
#include "PrintPanel.h"
#include "QtModalPresenter.h"
#include "Sheets.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// A small dialog of the kind sheet controllers pool: a text field and OK/Cancel.
class NameDialog : public QDialog {
public:
    // OK and Cancel end the sheet through Sheets::endSheet() with 1 and 0 instead of calling
    // accept() or reject(). Escape takes another way, as QDialog rejects itself, and tests below
    // expect that to arrive as 0 too.
    NameDialog()
    {
        auto *layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        // A scripted answer is handed a plain QWidget, so it looks the field up by this name.
        field->setObjectName(QStringLiteral("name"));
        layout->addWidget(field);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        ok = buttons->button(QDialogButtonBox::Ok);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Sheets::endSheet(this, 1); });
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { Sheets::endSheet(this, 0); });
    }
    // Both widgets belong to the dialog as its children; the pointers are valid as long as the
    // dialog is.
    QLineEdit *field;
    QPushButton *ok;
};

// The application's presenter, counting its beeps, for as long as it lives.
class CountingPresenter : public QtModalPresenter {
public:
    // The presenter is installed by pointer, so the destructor has to take it out again. It sets
    // null and does not put back whichever presenter was current before, so do not make one while
    // another is meant to stay in force.
    CountingPresenter() { ModalPresenter::setCurrent(this); }
    ~CountingPresenter() override { ModalPresenter::setCurrent(nullptr); }
    // Counts without calling the base class, so no real beep is asked for.
    void beep() override { ++beeps; }
    int beeps = 0;
};

// Counts the activations of a window.
class ActivationCounter : public QObject {
public:
    // Make the counter after the activation that comes with showing the window, or that one is
    // counted too. Qt drops the filter by itself when the counter is destroyed.
    explicit ActivationCounter(QWidget *window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++count;
        // The event goes on to the window, which must react to its activation as usual.
        return false;
    }
};

// Presses keys where the keyboard is, as a person does, once window has it;
// false when it never gets it.
bool pressInActiveWindow(QWidget *window, const QKeySequence &keys)
{
    // The window system grants activation some time after a window is shown, so this runs the
    // event loop until it has happened or the wait times out.
    if (!QTest::qWaitFor([window] { return window->isActiveWindow(); }))
        return false;
    QWidget *focus = QApplication::focusWidget();
    // An active window may still have no focus widget, and then a key press would reach nothing.
    // Failing here tells a missing keyboard apart from a key that was ignored.
    if (!focus || focus->window() != window)
        return false;
    // The keys go to the focus widget and not to the window, so they pass through the text field
    // or button first, as real typing does.
    QTest::keySequence(focus, keys);
    return true;
}

// Titles get their codes in list order: {"Save", "Cancel", "Don't Save"} answer 1000, 1001 and
// 1002. With an empty list no button is added and the alert keeps its implicit OK, which answers
// 1000.
Alert makeAlert(const QString &message, const QStringList &buttons)
{
    Alert a;
    a.setMessageText(message);
    a.setInformativeText(QStringLiteral("info"));
    for (const QString &b : buttons)
        a.addButtonWithTitle(b);
    return a;
}

}  // namespace

// There is no shared fixture: each test makes its own windows, dialogs and driver as locals. Their
// order of declaration matters, since a sheet and its window are destroyed in the reverse of it.
class TestModal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void alertCodesInOrder()
    {
        Alert a;
        // The implicit OK stands in only until a button is added. It uses up no code, so the first
        // button added below still gets 1000.
        QCOMPARE(a.buttonTitles(), QStringList{"OK"});
        QCOMPARE(a.addButtonWithTitle(QStringLiteral("Save")), 1000);
        QCOMPARE(a.addButtonWithTitle(QStringLiteral("Cancel")), 1001);
        QCOMPARE(a.addButtonWithTitle(QStringLiteral("Don't Save")), 1002);
        // Escape goes by the title Cancel and not by position: the last button here is 1002.
        QCOMPARE(a.escapeCode(), 1001);
        // Without a Cancel button Escape answers the last one, here the implicit OK.
        QCOMPARE(Alert().escapeCode(), 1000);
        QCOMPARE(a.suppressionButtonTitle(), QStringLiteral("Do not show this message again"));
    }

    void scriptedAlertIsAnsweredAndRecorded_data()
    {
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<int>("expected");
        QTest::newRow("by code") << false << 1002;
        QTest::newRow("by title") << true << 1001;
    }
    void scriptedAlertIsAnsweredAndRecorded()
    {
        QFETCH(bool, byTitle);
        QFETCH(int, expected);
        TestDriver driver;
        // The second argument need only occur in the alert's message: "Pick" matches "Pick one".
        // The title "Two" is the second button, so the answer is 1001.
        if (byTitle)
            driver.answerAlertButton(QStringLiteral("Two"), QStringLiteral("Pick"));
        else
            driver.answerAlert(1002, QStringLiteral("Pick"));
        Alert a = makeAlert(QStringLiteral("Pick one"), {"One", "Two", "Three"});
        a.setAlertStyle(Alert::Style::Critical);
        QCOMPARE(a.runModal(), expected);
        QCOMPARE(driver.alerts().size(), 1);
        const auto &shown = driver.alerts().first();
        QCOMPARE(shown.message, QStringLiteral("Pick one"));
        QCOMPARE(shown.informative, QStringLiteral("info"));
        QCOMPARE(shown.buttons, (QStringList{"One", "Two", "Three"}));
        QCOMPARE(shown.style, Alert::Style::Critical);
        QVERIFY(!shown.sheet);
        QCOMPARE(shown.answer, expected);
        QCOMPARE(driver.unexpected(), QStringList());
        // An answer still pending would mean that the alert had been settled without the script.
        QCOMPARE(driver.pendingAnswers(), 0);
    }

    void unscriptedOrMismatchedAlertFails_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("scriptMatch");  // empty: nothing scripted
        QTest::addColumn<int>("expected");
        // An alert nobody scripted gets its escape code. Here Cancel is second and wins over the
        // last button, giving 1001; the next row has no Cancel, so the last of two gives 1001 as
        // well; the implicit OK gives 1000. In the mismatch row Cancel is third, so 1002 shows
        // that the scripted 1000 was not used.
        QTest::newRow("nothing scripted, Cancel button") << QStringList{"Save", "Cancel", "Don't Save"} << "" << 1001;
        QTest::newRow("nothing scripted, no Cancel: last") << QStringList{"Correct the Problem", "Don't Correct"} << "" << 1001;
        QTest::newRow("nothing scripted, implicit OK") << QStringList{} << "" << 1000;
        QTest::newRow("script expects other text") << QStringList{"A", "B", "Cancel"} << "Other" << 1002;
    }
    void unscriptedOrMismatchedAlertFails()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QString, scriptMatch);
        QFETCH(int, expected);
        TestDriver driver;
        // The unexpected alert is the point of this test, so the driver is told to note it and not
        // to fail the test over it.
        driver.setFailOnUnexpected(false);
        if (!scriptMatch.isEmpty())
            driver.answerAlert(1000, scriptMatch);
        QCOMPARE(makeAlert(QStringLiteral("Surprise"), buttons).runModal(), expected);
        QCOMPARE(driver.unexpected().size(), 1);
        QVERIFY2(driver.unexpected().first().contains(QStringLiteral("Surprise")),
                 qPrintable(driver.unexpected().first()));
        // A mismatched answer stays for the alert it was meant for.
        QCOMPARE(driver.pendingAnswers(), scriptMatch.isEmpty() ? 0 : 1);
    }

    void scriptedCodeWithoutButtonFails()
    {
        TestDriver driver;
        driver.setFailOnUnexpected(false);
        // Two buttons have the codes 1000 and 1001, so 1005 fits neither. The alert falls back to
        // Cancel, 1001, and the driver reports the bad script.
        driver.answerAlert(1005);
        QCOMPARE(makeAlert(QStringLiteral("Two buttons"), {"A", "Cancel"}).runModal(), 1001);
        QCOMPARE(driver.unexpected().size(), 1);
    }

    void suppressionStateReadableAfter()
    {
        TestDriver driver;
        // The third argument ticks the suppression box along with the answer. The alert's own
        // state stays false until it has run, and the caller reads it from the same object
        // afterwards.
        driver.answerAlert(1000, QString(), true);
        Alert a = makeAlert(QStringLiteral("Note"), {"OK"});
        a.setShowsSuppressionButton(true);
        QVERIFY(!a.suppressionButtonState());
        a.runModal();
        QVERIFY(a.suppressionButtonState());
        QVERIFY(driver.alerts().first().showsSuppression);
    }

    void alertSheetsAnswerLaterAndOneAtATime()
    {
        TestDriver driver;
        QWidget window;
        window.show();
        driver.answerAlert(1001, QStringLiteral("First"));
        driver.answerAlert(1000, QStringLiteral("Second"));
        QStringList order;
        // This Alert is a temporary that is gone at the end of the statement, while its answer
        // comes later. What the sheet and its callback need must therefore not live in the Alert
        // object alone.
        makeAlert(QStringLiteral("First"), {"A", "B"}).beginSheetModalForWindow(&window, [&](int code) {
            order << QStringLiteral("first %1").arg(code);
        });
        makeAlert(QStringLiteral("Second"), {"A", "B"}).beginSheetModalForWindow(&window, [&](int code) {
            order << QStringLiteral("second %1").arg(code);
        });
        // Marks the moment both calls have returned. It comes first in the expected order, which
        // proves that no callback runs from inside beginSheetModalForWindow(), even with an answer
        // already scripted.
        order << QStringLiteral("begun");
        QVERIFY(Sheets::hasSheet(&window));
        // The count leaves out the sheet that is showing: First is up, so Second alone is queued.
        QCOMPARE(Sheets::queuedCount(&window), 1);
        // Answering First brings up Second, so one wait has to carry on through both.
        QVERIFY(driver.waitForIdle());
        QCOMPARE(order, (QStringList{"begun", "first 1001", "second 1000"}));
        QVERIFY(!Sheets::hasSheet(&window));
        QCOMPARE(driver.alerts().size(), 2);
        QVERIFY(driver.alerts().first().sheet);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void sheetWorkedThroughItsWidgets()
    {
        TestDriver driver;
        QWidget window;
        window.show();
        NameDialog dialog;  // owned here, as a pooled controller owns its sheet
        // The script works the dialog as a person would: it types into the field and clicks OK,
        // whose handler ends the sheet with 1. It runs during waitForIdle(), which is why result
        // is still -1 before that.
        driver.answerSheet([](QWidget *d) {
            auto *field = d->findChild<QLineEdit *>(QStringLiteral("name"));
            QTest::keyClicks(field, QStringLiteral("Ada"));
            QTest::mouseClick(static_cast<NameDialog *>(d)->ok, Qt::LeftButton);
        });
        int result = -1;
        QString name;
        QVERIFY(Sheets::presentSheet(&window, &dialog, [&](int code) {
            result = code;
            name = dialog.field->text();
        }));
        QVERIFY(dialog.isVisible());
        // While it is a sheet the dialog is a child of the window; ending it must undo that, as
        // the null parent further down checks.
        QCOMPARE(dialog.parentWidget(), &window);
        QCOMPARE(Sheets::attachedSheet(&window), &dialog);
        QCOMPARE(result, -1);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(result, 1);
        QCOMPARE(name, QStringLiteral("Ada"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.parentWidget(), nullptr);  // given back its own parent
        QVERIFY(!Sheets::isSheet(&dialog));
        // The same dialog can be a sheet again.
        driver.answerSheetWithCode(7);
        QVERIFY(Sheets::presentSheet(&window, &dialog, [&](int code) { result = code; }));
        // Refused because the dialog is already up. The sheet in progress is untouched and still
        // delivers its 7 to the callback of the first call.
        QVERIFY(!Sheets::presentSheet(&window, &dialog));  // not twice
        QVERIFY(driver.waitForIdle());
        QCOMPARE(result, 7);
    }

    void secondSheetWaitsForTheFirst()
    {
        TestDriver driver;
        QWidget window, other;
        window.show();
        other.show();
        NameDialog first, second, elsewhere;
        // Answers are used in the order the sheets appear, not the order they were asked for.
        // first is left open, elsewhere takes the 1 because its own window is free, and second
        // takes the 0 once first has ended.
        driver.leaveSheetOpen();
        driver.answerSheetWithCode(1);  // for elsewhere (shown first: its window is free)
        driver.answerSheetWithCode(0);  // for second
        QStringList order;
        Sheets::presentSheet(&window, &first, [&](int c) { order << QStringLiteral("first %1").arg(c); });
        Sheets::presentSheet(&window, &second, [&](int c) { order << QStringLiteral("second %1").arg(c); });
        Sheets::presentSheet(&other, &elsewhere, [&](int c) { order << QStringLiteral("elsewhere %1").arg(c); });
        QVERIFY(first.isVisible());
        QVERIFY(!second.isVisible());
        QVERIFY(driver.waitForIdle());
        // Queues are kept per window: first holds back second on the same window, but not the
        // sheet on the other one.
        QCOMPARE(order, QStringList{"elsewhere 1"});
        QVERIFY(first.isVisible());
        QCOMPARE(Sheets::queuedCount(&window), 1);
        // The person presses Escape in the first sheet: the QDialog rejects itself.
        QTest::keyClick(&first, Qt::Key_Escape);
        QVERIFY(driver.waitForIdle());
        // first was closed by QDialog's own rejection, without a call to endSheet(), and still
        // reports 0. That also frees the window for second.
        QCOMPARE(order, (QStringList{"elsewhere 1", "first 0", "second 0"}));
        QCOMPARE(driver.sheets().size(), 3);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void unscriptedSheetIsCancelled()
    {
        TestDriver driver;
        driver.setFailOnUnexpected(false);
        QWidget window;
        window.show();
        NameDialog dialog;
        int result = -1;
        Sheets::presentSheet(&window, &dialog, [&](int c) { result = c; });
        QVERIFY(driver.waitForIdle());
        // A sheet without a script ends with 0, the code of Cancel, so a test with a missing
        // answer goes on instead of hanging.
        QCOMPARE(result, 0);
        QCOMPARE(driver.unexpected().size(), 1);
    }

    void dialogOutlivesItsWindow()
    {
        TestDriver driver;
        driver.leaveSheetOpen();
        NameDialog dialog;
        // The dialog is a local, and a QWidget deletes its children when it is destroyed. If the
        // window took the dialog along, a stack object would be deleted; the guard turns null if
        // that happens.
        QPointer<QDialog> guard = &dialog;
        auto window = std::make_unique<QWidget>();
        window->show();
        Sheets::presentSheet(window.get(), &dialog, {});
        QVERIFY(driver.waitForIdle());
        // Without this the test would prove nothing: the dialog has to be the window's child at
        // the moment the window goes.
        QCOMPARE(dialog.parentWidget(), window.get());
        window.reset();
        QVERIFY(guard);
        QCOMPARE(dialog.parentWidget(), nullptr);
        QVERIFY(!Sheets::isSheet(&dialog));
    }

    void panels_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("asSheet");
        QTest::addColumn<QStringList>("answer");  // empty: cancel
        QTest::addColumn<QStringList>("expectedPaths");
        // A name without an allowed extension gets the first allowed type added, here nv3.
        QTest::newRow("save adds the extension") << true << false << QStringList{"/tmp/x/New Datafile"}
                                                 << QStringList{"/tmp/x/New Datafile.nv3"};
        // The extension is compared without regard to case and kept as typed, so nothing is added
        // to a.NV3.
        QTest::newRow("save keeps an allowed extension") << true << true << QStringList{"/tmp/x/a.NV3"}
                                                         << QStringList{"/tmp/x/a.NV3"};
        // An extension that is not allowed stays part of the name, and the right one goes after
        // it: a.txt becomes a.txt.nv3.
        QTest::newRow("save of another extension") << true << false << QStringList{"/tmp/x/a.txt"}
                                                   << QStringList{"/tmp/x/a.txt.nv3"};
        // A bare name is taken from the panel's directory, /tmp/start, set in the test below.
        QTest::newRow("save relative to the directory") << true << false << QStringList{"b.nv3"}
                                                        << QStringList{"/tmp/start/b.nv3"};
        QTest::newRow("save cancelled") << true << true << QStringList{} << QStringList{};
        // Open panels hand back the chosen paths unchanged and in order.
        QTest::newRow("open several") << false << false << QStringList{"/tmp/a.nv3", "/tmp/b.nvm"}
                                      << QStringList{"/tmp/a.nv3", "/tmp/b.nvm"};
        QTest::newRow("open cancelled") << false << true << QStringList{} << QStringList{};
    }
    void panels()
    {
        QFETCH(bool, save);
        QFETCH(bool, asSheet);
        QFETCH(QStringList, answer);
        QFETCH(QStringList, expectedPaths);
        TestDriver driver;
        if (answer.isEmpty())
            driver.cancelPanel();
        else
            driver.answerOpenPanel(answer);
        OpenPanel open;
        open.setAllowsMultipleSelection(true);
        // The copy keeps only the SavePanel part of the OpenPanel. The kind has to travel in that
        // part, since the open rows still expect Kind::Open from the driver.
        SavePanel panel = save ? SavePanel() : static_cast<SavePanel>(open);
        panel.setTitle(QStringLiteral("Title"));
        panel.setPrompt(QStringLiteral("Select"));
        panel.setMessage(QStringLiteral("Message"));
        panel.setDirectory(QStringLiteral("/tmp/start"));
        panel.setNameFieldStringValue(QStringLiteral("New Datafile"));
        // One type is given with its dot and one without. The panel stores both without it, as the
        // recorded list shows.
        panel.setAllowedFileTypes({QStringLiteral(".nv3"), QStringLiteral("nvm")});
        int result = -1;
        if (asSheet) {
            QWidget window;
            window.show();
            panel.beginSheetModalForWindow(&window, [&](int r) { result = r; });
            // As with alerts, a panel shown as a sheet answers after the call has returned. The
            // window lives in this block, so the wait must end before the block does.
            QCOMPARE(result, -1);
            QVERIFY(driver.waitForIdle());
        } else {
            result = panel.runModal();
        }
        QCOMPARE(result, expectedPaths.isEmpty() ? SavePanel::Cancel : SavePanel::OK);
        QCOMPARE(panel.paths(), expectedPaths);
        QCOMPARE(driver.panels().size(), 1);
        const auto &shown = driver.panels().first();
        QCOMPARE(shown.kind, save ? SavePanel::Kind::Save : SavePanel::Kind::Open);
        QCOMPARE(shown.title, QStringLiteral("Title"));
        QCOMPARE(shown.prompt, QStringLiteral("Select"));
        QCOMPARE(shown.directory, QStringLiteral("/tmp/start"));
        QCOMPARE(shown.allowedFileTypes, (QStringList{"nv3", "nvm"}));
        QCOMPARE(shown.sheet, asSheet);
    }

    void unscriptedPanelIsCancelled()
    {
        TestDriver driver;
        driver.setFailOnUnexpected(false);
        SavePanel panel;
        QCOMPARE(panel.runModal(), SavePanel::Cancel);
        // A cancelled panel leaves no paths behind, so a caller that reads them anyway finds an
        // empty list.
        QCOMPARE(panel.paths(), QStringList());
        QCOMPARE(driver.unexpected().size(), 1);
    }

    void desktopServicesAndLogAreRecorded()
    {
        TestDriver driver;
        // While the driver lives these calls are recorded and reported as successful, so the test
        // opens no browser or file manager.
        Workspace::beep();
        Workspace::beep();
        QVERIFY(Workspace::openURL(QStringLiteral("https://example.org/a?b")));
        QVERIFY(Workspace::openFile(QStringLiteral("/tmp/a.txt")));
        QVERIFY(Workspace::revealFile(QStringLiteral("/tmp/b.nv3")));
        Log::system(QStringLiteral("system line"));
        Log::trace(QStringLiteral("trace line"));
        QCOMPARE(driver.beeps(), 2);
        QCOMPARE(driver.openedURLs(), QStringList{"https://example.org/a?b"});
        QCOMPARE(driver.openedFiles(), QStringList{"/tmp/a.txt"});
        QCOMPARE(driver.revealedFiles(), QStringList{"/tmp/b.nv3"});
        // The two logs are kept apart: a trace must not show up among the system lines, nor the
        // other way round.
        QCOMPARE(driver.logLines(), QStringList{"system line"});
        QCOMPARE(driver.traceLines(), QStringList{"trace line"});
    }

    // A telephone address goes to the dialler with its number whole; parsed
    // with its "//" the number became a host name.
    void desktopURLKeepsTheNumber_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("handed");
        QTest::newRow("digits") << "tel://5551234" << "tel:5551234";
        QTest::newRow("upper case") << "TEL://5551234" << "tel:5551234";
        // The escaped space must come through as %20, neither decoded nor escaped a second time to
        // %2520.
        QTest::newRow("punctuated") << "tel://(555)%20123-4567" << "tel:(555)%20123-4567";
        QTest::newRow("already bare") << "tel:5551234" << "tel:5551234";
        QTest::newRow("web") << "https://example.org/a?b" << "https://example.org/a?b";
        QTest::newRow("file") << "file:///tmp/a%20b.txt" << "file:///tmp/a%20b.txt";
    }

    void desktopURLKeepsTheNumber()
    {
        QFETCH(QString, address);
        QFETCH(QString, handed);
        // desktopURL() is static and just builds the address, so it can be checked without handing
        // anything to the desktop.
        QCOMPARE(QtModalPresenter::desktopURL(address).toString(QUrl::FullyEncoded), handed);
    }

    // The application's presenter, on real widgets (sheets only: nothing here may
    // block). The buttons stand where the desktop puts them; each answers by the
    // order it was added in, which callers rely on.
    void qtAlertSheetLaysButtonsOutForTheDesktop_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Windows order (the plain X11 desktop)")
            << int(QDialogButtonBox::WinLayout) << "Save | Don't Save | Cancel";
        QTest::newRow("KDE order") << int(QDialogButtonBox::KdeLayout) << "Save | Don't Save | Cancel";
        QTest::newRow("GNOME order") << int(QDialogButtonBox::GnomeLayout) << "Don't Save | Cancel | Save";
        QTest::newRow("macOS order") << int(QDialogButtonBox::MacLayout) << "Don't Save | Cancel | Save";
    }
    void qtAlertSheetLaysButtonsOutForTheDesktop()
    {
        QFETCH(int, layout);
        QFETCH(QString, shown);
        // Nothing reads this object again; it has to stay alive through the loop so that each
        // message box below is laid out in the chosen order.
        const buttonorder::DesktopOrder order{QDialogButtonBox::ButtonLayout(layout)};
        // The codes follow the order of adding, Save, Cancel, Don't Save, and are the same in each
        // row, whatever the layout. Escape has to match Cancel.
        const QList<std::pair<QString, int>> presses{
            {"Save", 1000}, {"Cancel", 1001}, {"Don't Save", 1002}, {"Escape", 1001}};
        for (const auto &[press, expected] : presses) {
            QWidget window;
            window.show();
            // The callback reads the suppression state from this object, so it must outlive the
            // sheet; a temporary would not do here.
            Alert alert = makeAlert(QStringLiteral("Do you want to save?"), {"Save", "Cancel", "Don't Save"});
            alert.setShowsSuppressionButton(true);
            int code = -1;
            bool suppressed = false;
            alert.beginSheetModalForWindow(&window, [&](int c) {
                code = c;
                suppressed = alert.suppressionButtonState();
            });
            QMessageBox *box = window.findChild<QMessageBox *>();
            QVERIFY(box);
            QVERIFY(box->isVisible());
            QCOMPARE(box->windowModality(), Qt::WindowModal);
            QCOMPARE(box->text(), QStringLiteral("Do you want to save?"));
            QCOMPARE(buttonorder::leftToRight(box), shown);
            // The default button is the first one added, wherever it stands: in the GNOME order
            // Save is at the far right and still answers Return.
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("Save"));
            // Ticked before the answer is given. The state has to reach the alert before the
            // callback runs, for Escape just as for a button.
            box->checkBox()->setChecked(true);
            if (press == QLatin1String("Escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                QAbstractButton *button = nullptr;
                for (QAbstractButton *b : box->buttons()) {
                    if (b->text() == press)
                        button = b;
                }
                QVERIFY2(button, qPrintable(QStringLiteral("no button ") + press));
                QTest::mouseClick(button, Qt::LeftButton);
            }
            // The answer may arrive in a later turn of the event loop, so this waits for it
            // instead of comparing at once.
            QTRY_COMPARE(code, expected);
            QVERIFY(suppressed);
            QVERIFY(!Sheets::hasSheet(&window));
        }
    }

    void qtSavePanelSheet()
    {
        QTemporaryDir dir;
        QWidget window;
        window.show();
        SavePanel panel;
        panel.setDirectory(dir.path());
        panel.setAllowedFileTypes({QStringLiteral("nv3")});
        // Given without an extension; the path expected at the end has .nv3 added by the panel.
        panel.setNameFieldStringValue(QStringLiteral("New Datafile"));
        panel.setPrompt(QStringLiteral("Save"));
        int result = -1;
        panel.beginSheetModalForWindow(&window, [&](int r) { result = r; });
        QFileDialog *dialog = window.findChild<QFileDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QAbstractButton *accept = nullptr;
        for (QAbstractButton *b : buttons->buttons()) {
            // The button is found by its role, because its text is what is being tested: it must
            // show the panel's prompt.
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                accept = b;
        }
        QVERIFY(accept);
        QCOMPARE(accept->text(), QStringLiteral("Save"));
        QTest::mouseClick(accept, Qt::LeftButton);
        QTRY_COMPARE(result, SavePanel::OK);
        QCOMPARE(panel.path(), QDir(dir.path()).filePath(QStringLiteral("New Datafile.nv3")));
    }

    void qtPageSetupOfAPdfFile()
    {
        // Qt's own page setup dialog refuses a PDF printer; the paper and its orientation are still offered.
        QWidget window;
        window.show();
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Starts from Letter, upright, so that both the paper and the orientation have to change
        // for the final size to be right.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
        // The callback gives a bool, so -1 means it has not run yet, 0 that the person cancelled
        // and 1 that they accepted.
        int result = -1;
        PageLayoutPanel::begin(&printer, &window, [&](bool ok) { result = ok; });
        auto *dialog = window.findChild<QDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        auto *paper = dialog->findChild<QComboBox *>(QStringLiteral("paperPopup"));
        QVERIFY(paper);
        QCOMPARE(paper->currentText(), QPageSize::name(QPageSize::Letter));
        paper->setCurrentIndex(paper->findText(QPageSize::name(QPageSize::A4)));
        QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("landscapeButton")), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_COMPARE(result, 1);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
        // A4 is 595 by 842 points; lying on its side it is 842 by 595. fullRect() leaves margins
        // out of account, so they cannot disturb the figures.
        QCOMPARE(printer.pageLayout().fullRect(QPageLayout::Point).size().toSize(), QSize(842, 595));
    }

    void qtDialogSheet()
    {
        QWidget window;
        window.setGeometry(300, 200, 600, 400);
        window.show();
        NameDialog dialog;
        // Each time, also after it was moved away: the sheet opens over its window.
        for (int time = 1; time <= 2; ++time) {
            // Puts the dialog in the corner before both rounds, so the second shows that the sheet
            // is placed afresh and does not reopen where it was left.
            dialog.move(0, 0);
            int result = -1;
            Sheets::presentSheet(&window, &dialog, [&](int c) { result = c; });
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.windowModality(), Qt::WindowModal);
            // The distance is the horizontal and vertical offsets added together. Up to 4 pixels
            // are allowed, which leaves room for the rounding of centres.
            QVERIFY2((dialog.geometry().center() - window.geometry().center()).manhattanLength() <= 4,
                     qPrintable(QStringLiteral("time %1: the sheet at %2,%3, its window's centre at %4,%5")
                                    .arg(time)
                                    .arg(dialog.geometry().center().x())
                                    .arg(dialog.geometry().center().y())
                                    .arg(window.geometry().center().x())
                                    .arg(window.geometry().center().y())));
            QTest::keyClicks(dialog.field, QStringLiteral("x"));
            QTest::mouseClick(dialog.ok, Qt::LeftButton);
            // Compared without waiting: the OK click calls endSheet(), which runs the callback
            // before it returns.
            QCOMPARE(result, 1);
            QVERIFY(!dialog.isVisible());
        }
    }

    // Every alert has the keyboard when it shows, answers Return with its first
    // button, and Escape and its close box (Ctrl+W) with Cancel, else its last.
    void qtAlertsAnswerTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("expected");
        const QStringList ok{"OK"};
        const QStringList deleteOrCancel{"Delete", "Cancel"};
        const QKeySequence closeKey(Qt::CTRL | Qt::Key_W);
        QTest::newRow("a notice: Return") << ok << true << QKeySequence(Qt::Key_Return) << 1000;
        QTest::newRow("a notice: Escape") << ok << true << QKeySequence(Qt::Key_Escape) << 1000;
        QTest::newRow("a notice: Ctrl+W") << ok << true << closeKey << 1000;
        QTest::newRow("a question: Return is its first button")
            << deleteOrCancel << true << QKeySequence(Qt::Key_Return) << 1000;
        QTest::newRow("a question: Escape is Cancel") << deleteOrCancel << true << QKeySequence(Qt::Key_Escape) << 1001;
        QTest::newRow("a question: Ctrl+W is Cancel") << deleteOrCancel << true << closeKey << 1001;
        // With no button called Cancel, Escape falls to the last one: "Do Not Set" is second,
        // hence 1001.
        QTest::newRow("no Cancel: Escape is the last button")
            << QStringList{"Set", "Do Not Set"} << true << QKeySequence(Qt::Key_Escape) << 1001;
        QTest::newRow("application-modal notice: Return") << ok << false << QKeySequence(Qt::Key_Return) << 1000;
        QTest::newRow("application-modal question: Escape")
            << deleteOrCancel << false << QKeySequence(Qt::Key_Escape) << 1001;
    }
    void qtAlertsAnswerTheKeyboard()
    {
        QFETCH(QStringList, buttons);
        QFETCH(bool, sheet);
        QFETCH(QKeySequence, keys);
        QFETCH(int, expected);
        QWidget window;
        window.setGeometry(200, 200, 500, 300);
        window.show();
        // The window has the keyboard first, so the alert must really take it over for the key
        // press to get through.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Alert alert = makeAlert(QStringLiteral("1 duplicate record(s) removed."), buttons);
        int code = -1;
        if (sheet) {
            alert.beginSheetModalForWindow(&window, [&](int c) { code = c; });
            auto *box = window.findChild<QMessageBox *>();
            QVERIFY(box);
            QVERIFY2(pressInActiveWindow(box, keys), "the alert has the keyboard");
            QTRY_COMPARE(code, expected);
            return;
        }
        bool pressed = false;
        // runModal() does not return until the alert is answered, so the key press is queued
        // beforehand and runs inside the alert's own event loop. If the keys cannot be delivered,
        // the box is closed there, or the test would hang.
        QTimer::singleShot(0, &window, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            pressed = box && pressInActiveWindow(box, keys);
            // Nothing may wait for a person.
            if (!pressed && box)
                box->done(0);
        });
        code = alert.runModal();
        QVERIFY2(pressed, "the alert has the keyboard");
        QCOMPARE(code, expected);
    }

    // A click on a sheet's window (the window manager activates that window)
    // brings the sheet forward with the keyboard, as an attached sheet would.
    void aSheetTakesTheKeyboardBackFromItsWindow()
    {
        QWidget window;
        window.setGeometry(200, 200, 500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        NameDialog dialog;
        QVERIFY(Sheets::presentSheet(&window, &dialog));
        QTRY_VERIFY(dialog.isActiveWindow());
        // Installed once the sheet has the keyboard, so the window's own first activation is not
        // counted.
        ActivationCounter activations(&window);
        window.activateWindow();
        // Makes sure the window did become active. Without this the next check could pass merely
        // because the sheet had never lost the keyboard.
        QTRY_VERIFY(activations.count > 0);
        QTRY_VERIFY(dialog.isActiveWindow());
        // The keyboard must return to the field that had it, so that typing can go on, and not
        // just to the dialog.
        QCOMPARE(QApplication::focusWidget(), dialog.field);
        QVERIFY(Sheets::endSheet(&dialog, 0));
    }

    void keysInASheet_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("disableOK");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("result");  // -1: the sheet is still up
        QTest::newRow("Return is OK") << QKeySequence(Qt::Key_Return) << false << 0 << 1;
        QTest::newRow("Escape is Cancel") << QKeySequence(Qt::Key_Escape) << false << 0 << 0;
        QTest::newRow("Ctrl+W is the close box, Cancel") << QKeySequence(Qt::CTRL | Qt::Key_W) << false << 0 << 0;
        // A key the sheet cannot use beeps once and leaves it up. Return must not slip past the
        // disabled OK button and end the sheet anyway.
        QTest::newRow("Return with OK disabled beeps") << QKeySequence(Qt::Key_Return) << true << 1 << -1;
        QTest::newRow("Ctrl+Q beeps: the menus are out of reach")
            << QKeySequence(Qt::CTRL | Qt::Key_Q) << false << 1 << -1;
        // Here the sheet stays up without a beep, because the field uses the key itself to select
        // its text.
        QTest::newRow("Ctrl+A belongs to the text field") << QKeySequence(Qt::CTRL | Qt::Key_A) << false << 0 << -1;
    }
    void keysInASheet()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(bool, disableOK);
        QFETCH(int, beeps);
        QFETCH(int, result);
        // Declared first and so destroyed last: it is the current presenter from before the sheet
        // opens until the window and dialog are gone.
        CountingPresenter presenter;
        QWidget window;
        window.setGeometry(200, 200, 500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        NameDialog dialog;
        dialog.field->setText(QStringLiteral("abc"));
        int ended = -1;
        QVERIFY(Sheets::presentSheet(&window, &dialog, [&](int code) { ended = code; }));
        dialog.ok->setEnabled(!disableOK);
        QVERIFY2(pressInActiveWindow(&dialog, keys), "the sheet has the keyboard");
        QCOMPARE(presenter.beeps, beeps);
        QCOMPARE(ended, result);
        // The sheet must be gone exactly when a result has arrived.
        QCOMPARE(dialog.isVisible(), result == -1);
        // In the rows where the sheet stays up it is ended here, before the dialog and its window
        // go out of scope.
        if (result == -1)
            QVERIFY(Sheets::endSheet(&dialog, 0));
    }

    void driverOwnsTheClockWhileItLives()
    {
        int calls = 0;
        {
            TestDriver driver;
            QObject context;
            Timer::performAfterDelay(0.1, &context, [&] { ++calls; });
            // Waiting for idle does not move the clock, so the delayed call is still pending
            // afterwards.
            QVERIFY(driver.waitForIdle());
            QCOMPARE(calls, 0);
            QCOMPARE(driver.pendingTimers(), QList<double>{0.1});
            // Returns how many timers came due: a delay of 0.1 is due when the clock has moved by
            // exactly 0.1.
            QCOMPARE(driver.advanceClock(0.1), 1);
            QCOMPARE(calls, 1);
        }
        // With the driver gone, timers must run on real time again and a presenter must still be
        // in place, or later code could show no dialog.
        QVERIFY(!Timer::manualClock());
        QVERIFY(ModalPresenter::current());
    }
};

NORVANE_TEST_MAIN(TestModal)
#include "test_modal.moc"
