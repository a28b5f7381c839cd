// The datafile password: a moment after a datafile with a password first
// shows, its window asks for the password. A wrong one beeps and the sheet
// stays; the right one lets the window save (and take edits); Open Read-Only
// leaves the window unable to save, taking no edit and no command that
// changes the datafile. The pooled sheet keeps no password once it ends.

#include "../editor/test_fieldtable_support.h"

#include "ActionRouter.h"
#include "EditorStatusBar.h"
#include "FreeformTextView.h"
#include "MenuItem.h"
#include "SubsetSortedData.h"
#include "app/CommandFolders.h"
#include "app/EnterPasswordSheetController.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tabletest;

namespace {

// The file holds this text as its password and each attempt is compared with it letter for letter.
// The data rows of typingThePassword spell variants of it, so a change here needs the same change
// there.
const QString kPassword = QStringLiteral("Secret");

// Finds the field by its object name; null when the sheet has no such child, which
// typingThePassword checks before it types.
QLineEdit *passwordField(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("passwordField"));
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

}  // namespace

class TestPassword : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Goes up with each file written, across tests and data rows, so the first is password1.nv3,
    // the next password2.nv3, and a datafile cannot meet one left by an earlier test.
    int m_files = 0;

    // Puts the password into the settings of the people() fixture before writing it, and returns
    // the path for open() and storedText(). With shared set, the datafile is one that a second
    // copy opens locked, which thePasswordNeverLiftsALock needs.
    QString writeProtected(const QString &password = kPassword, bool shared = false)
    {
        Datafile d = people();
        d.settings->insert(QStringLiteral("Munge"), plist::Value(password));
        if (shared)
            d.settings->insert(QStringLiteral("NetworkShared"), plist::Value(true));
        return write(m_dir.filePath(QStringLiteral("password%1.nv3").arg(++m_files)), d);
    }

    // The window a moment after it showed: its password sheet up (or answered, as scripted).
    static void passTheMoment(TestDriver &driver)
    {
        // Moves the driver's clock instead of waiting. The sheet comes up and is answered within
        // this step, so answerSheet() has to be called before it.
        driver.advanceClock(1.1);
        QVERIFY(driver.waitForIdle());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }
    // Runs after each test and each data row, also when a check has failed and left its window
    // open. The test's own driver is gone by then, so closing takes a new one.
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    void typingThePassword_data()
    {
        QTest::addColumn<QString>("typed");  // each attempt, "|" between them
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the right password") << "Secret" << 0 << true;
        QTest::newRow("other letter case is wrong") << "secret" << 1 << false;
        QTest::newRow("a trailing space is wrong") << "Secret " << 1 << false;
        // Two attempts in one sheet: "Secrets" beeps once and leaves the sheet up, then "Secret"
        // is accepted, hence 1 and true.
        QTest::newRow("wrong, then right") << "Secrets|Secret" << 1 << true;
    }
    void typingThePassword()
    {
        QFETCH(QString, typed);
        QFETCH(int, beeps);
        QFETCH(bool, accepted);
        TestDriver driver;
        const QString path = writeProtected();
        EditorWindowController *wc = open(path);
        QVERIFY(wc);
        // A QPointer turns null when its widget is destroyed, so the check after the sheet has
        // ended also shows that the pool kept the sheet alive.
        QPointer<QWidget> sheet;
        QStringList seen;  // what a person sees after each attempt
        // Runs later, inside passTheMoment(), and writes to these locals by reference. A failed
        // check in here leaves just the lambda, so the attempts are gathered in seen and compared
        // in the test itself.
        driver.answerSheet([&](QWidget *dialog) {
            sheet = dialog;
            QLineEdit *field = passwordField(dialog);
            QVERIFY(field);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QCOMPARE(button(dialog, "okayButton")->isEnabled(), false);
            for (const QString &attempt : typed.split(QLatin1Char('|'))) {
                // Makes the keys replace the former attempt whether or not the sheet had selected
                // it.
                field->selectAll();
                QTest::keyClicks(field, attempt);
                QCOMPARE(button(dialog, "okayButton")->isEnabled(), true);
                QTest::keyClick(field, Qt::Key_Return);
                // After "secret" this gives "up 6 may not": the sheet still up, all six characters
                // selected for retyping, no saving. After "Secret" it gives "gone 0 may save".
                seen.append(
                    QStringLiteral("%1 %2 %3")
                        .arg(dialog->isVisible() ? QStringLiteral("up") : QStringLiteral("gone"))
                        .arg(field->selectedText().size())
                        .arg(wc->session().canSaveChanges() ? QStringLiteral("may save") : QStringLiteral("may not")));
            }
            // A wrong last attempt leaves the sheet up, so it is ended here through Open
            // Read-Only, which accounts for the NSModalResponseCancel in the log.
            if (dialog->isVisible())
                button(dialog, "openReadOnlyButton")->click();
        });
        // The window is unable to save from the start, before the sheet has come up, and not just
        // after a refused password.
        QCOMPARE(wc->session().canSaveChanges(), false);
        passTheMoment(driver);
        // One sheet for all attempts: a wrong password keeps it up rather than raising another.
        QCOMPARE(driver.sheets().size(), 1);
        QCOMPARE(driver.beeps(), beeps);
        QStringList expected;
        for (const QString &attempt : typed.split(QLatin1Char('|')))
            expected.append(attempt == kPassword ? QStringLiteral("gone 0 may save")
                                                 : QStringLiteral("up %1 may not").arg(attempt.size()));
        QCOMPARE(seen, expected);
        QCOMPARE(wc->session().canSaveChanges(), accepted);
        // The pooled sheet forgets what was typed.
        QVERIFY(sheet);
        QCOMPARE(passwordField(sheet)->text(), QString());
        QVERIFY(driver.logLines().contains(accepted ? QStringLiteral("NSModalResponseOK")
                                                    : QStringLiteral("NSModalResponseCancel")));

        // Edits and saving follow.
        typeIntoFreeformText(wc, QStringLiteral("Hello "));
        QCOMPARE(wc->document()->isDocumentEdited(), accepted);
        QCOMPARE(wc->statusBar()->editingRefusedInfo()->isVisibleTo(wc->window()), !accepted);
        // The action is handled in both cases, so its result tells nothing about saving; the text
        // read back from the file does.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("saveDocument:"), nullptr, wc->window()));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(storedText(path, recordId(1)), accepted ? QStringLiteral("Hello Ann met us.\nSecond line.")
                                            : QStringLiteral("Ann met us.\nSecond line."));
        // The gate runs once: the window becoming main again asks nothing.
        wc->windowDidBecomeMain();
        passTheMoment(driver);
        QCOMPARE(driver.sheets().size(), 1);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void openReadOnlyLeavesTheWindowUnableToSave()
    {
        TestDriver driver;
        const QString path = writeProtected();
        EditorWindowController *wc = open(path);
        QVERIFY(wc);
        driver.answerSheet([](QWidget *dialog) { button(dialog, "openReadOnlyButton")->click(); });
        passTheMoment(driver);
        QCOMPARE(wc->session().canSaveChanges(), false);
        // The document itself was opened for writing. It is the session, still without its
        // password, that refuses to save.
        QCOMPARE(wc->document()->openedReadOnly(), false);
        typeIntoFreeformText(wc, QStringLiteral("Hello "));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("Ann met us.\nSecond line."));
        QCOMPARE(wc->statusBar()->editingRefusedInfo()->text(),
                 QStringLiteral("This datafile has a password: changes to it cannot be saved."));
        // No command takes a change either, and closing asks nothing.
        for (const char *action : {"addRecord:", "deleteRecord:", "deleteAllSelectedRecords:", "modifyFields:"}) {
            // Each command is tried twice: its menu item must be disabled, and the action sent
            // past the menu must still be refused by the command itself.
            MenuItem item(QStringLiteral("Command"), QString::fromLatin1(action));
            QVERIFY2(!item.validate(), action);
            QVERIFY(ActionRouter::sendAction(QString::fromLatin1(action), nullptr, wc->window()));
        }
        // One beep for each of the four commands sent, which also means that the refused typing
        // above did not beep.
        QCOMPARE(driver.beeps(), 4);
        QCOMPARE(wc->session().catalog()->count(), qint64(3));
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        wc->window()->close();
        // The close has to finish and the deferred deletes have to run before the documents are
        // counted.
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 0);
        QCOMPARE(driver.alerts().size(), 0);
        QCOMPARE(storedText(path, recordId(1)), QStringLiteral("Ann met us.\nSecond line."));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void theRightPasswordLetsTheCommandsIn()
    {
        TestDriver driver;
        EditorWindowController *wc = open(writeProtected());
        QVERIFY(wc);
        driver.answerSheet([](QWidget *dialog) {
            QTest::keyClicks(passwordField(dialog), kPassword);
            button(dialog, "okayButton")->click();
        });
        passTheMoment(driver);
        MenuItem item(QStringLiteral("New Record"), QStringLiteral("addRecord:"));
        QVERIFY(item.validate());
        QVERIFY(ActionRouter::sendAction(QStringLiteral("addRecord:"), nullptr, wc->window()));
        QCOMPARE(wc->session().catalog()->count(), qint64(4));
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(driver.beeps(), 0);
    }

    // A lock and a missing password each prevent saving. The right password removes its own reason
    // and leaves the lock in force.
    void thePasswordNeverLiftsALock()
    {
        TestDriver driver;
        const QString path = writeProtected(kPassword, true);
        EditorWindowController *first = open(path);
        QVERIFY(first);
        driver.answerSheet([](QWidget *dialog) {
            QTest::keyClicks(passwordField(dialog), kPassword);
            button(dialog, "okayButton")->click();
        });
        passTheMoment(driver);
        QVERIFY(first->session().lockedOnOpening());
        // Another copy: locked, then given the right password.
        DocumentController &controller = DocumentController::sharedDocumentController();
        // Goes through the controller step by step to get a second document for a path that is
        // already open.
        Document *doc = controller.makeDocumentWithContentsOfURLOfTypeError(path, DatafileDocument::desktopTypeName);
        QVERIFY(doc);
        controller.addDocument(doc);
        doc->makeWindowControllers();
        doc->showWindows();
        EditorWindowController *second = datafilefixtures::editorOf(qobject_cast<DatafileDocument *>(doc));
        QVERIFY(second);
        // Two answers are queued, as the second window tells of the lock in an alert and asks for
        // the password in a sheet.
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("This datafile is locked."));
        driver.answerSheet([](QWidget *dialog) {
            QTest::keyClicks(passwordField(dialog), kPassword);
            button(dialog, "okayButton")->click();
        });
        second->windowDidBecomeMain();
        passTheMoment(driver);
        QCOMPARE(driver.sheets().size(), 2);
        QVERIFY(second->document()->openedReadOnly());
        QCOMPARE(second->session().editsCanBeSaved(), false);
        QCOMPARE(second->session().canSaveChanges(), false);
        // The status bar gives the lock as the reason, not the password, which has been answered
        // by now.
        QCOMPARE(second->statusBar()->editingRefusedInfo()->text(),
                 QStringLiteral("This datafile is locked: changes to it cannot be saved."));
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestPassword)
#include "test_password.moc"
