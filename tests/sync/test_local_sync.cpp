// Synchronising with a local sync file as a person does it: Save As New Sync
// File (the method sheet, the save panel), edits in both copies, Synchronize
// (the sheet, the open panel), the conflict window resolved either way or
// cancelled, Remove Sync ID, and the refusals, each seen in the alerts and on
// disk.

#include "sync_test_support.h"

#include "FieldEditor.h"
#include "PhoneServiceFinder.h"
#include "ServiceDiscovery.h"
#include "Sheets.h"
#include "SyncChoiceNewSheetController.h"
#include "SynchronizationController.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>

using namespace synctest;

namespace {

// Defaults key that holds the synchronisation method as an integer. For Synchronize the tests rely
// on four values: 0 only beeps, 1 asks in the sheet, 2 goes to WiFi and 3 to the local open panel
// without asking.
const QString kMethod = QStringLiteral("DefaultSynchMethod");
const QString kCannot = QStringLiteral("Cannot synchronize");

// The method sheet answered by clicking one of its buttons.
void chooseInSheet(TestDriver &driver, const QString &button, bool alwaysUse = false)
{
    // Only queues the answer, so it must be called before the command that shows the sheet. The
    // lambda copies its captures because it runs after this function has returned, when the
    // caller's temporary string is gone.
    driver.answerSheet([button, alwaysUse](QWidget *dialog) {
        // The checkbox is clicked before the button, because the button's click answers the sheet
        // and its choice is taken then.
        if (alwaysUse)
            QTest::mouseClick(dialog->findChild<QCheckBox *>(QStringLiteral("alwaysUseCheckbox")), Qt::LeftButton);
        auto *b = dialog->findChild<QPushButton *>(button);
        // A failed check here leaves only the lambda: the failure is recorded, but the test
        // function goes on to its next line.
        QVERIFY2(b && b->isEnabled(), qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
    });
}

// Reads the conflict table as one string per row: the record's position in this copy, then in the
// other. "3|2" is a record that is third here and second there. Both cells must be filled, since
// item() answers null for an empty one.
QStringList rowsOf(SynchronizationController *conflicts)
{
    QStringList rows;
    QTableWidget *table = conflicts->recordListTable();
    for (int r = 0; r < table->rowCount(); ++r)
        rows.append(table->item(r, 0)->text() + QLatin1Char('|') + table->item(r, 1)->text());
    return rows;
}

}  // namespace

// One object serves all the tests, so the temporary folder and the members below outlive each
// test, while init() and cleanup() reset the method, the open documents and the sheets. A test
// usually writes a pair, opens the local copy, queues its answers, performs a command and waits
// for idle before it looks at the results.
class TestLocalSync : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the pairs written, to give each its own names: Addresses1.nv3 with
    // stick1/Addresses.nv3, then Addresses2.nv3 with stick2/Addresses.nv3. The remembered sync
    // file is stored under the datafile's path, so a fresh path also keeps one test's memory out
    // of the next.
    int m_files = 0;
    // Paths of the latest pair, replaced by each writePair(). They hold what writeSide() answered
    // and not what it was given, because a mobile side ends up under another extension (.nvm).
    QString m_local;
    QString m_other;

    // A paired local datafile and sync file.
    void writePair(const QString &local, const QString &other, const Side &side = Side())
    {
        ++m_files;
        m_local = writeSide(m_dir.filePath(QStringLiteral("Addresses%1.nv3").arg(m_files)), local, side);
        // The other copy lives in a numbered folder, so its own name can stay "Addresses.nv3" for
        // every pair. The folder has to exist before writeSide() writes into it.
        QDir().mkpath(m_dir.filePath(QStringLiteral("stick%1").arg(m_files)));
        m_other = writeSide(m_dir.filePath(QStringLiteral("stick%1/Addresses.nv3").arg(m_files)), other, side);
    }
    // Answers null for a null window, for a window with no synchronisation going on, and for a
    // controller of another class, so callers can check the result with one QVERIFY.
    static SynchronizationController *conflictWindowOf(EditorWindowController *wc)
    {
        return wc ? qobject_cast<SynchronizationController *>(wc->synchronizationController()) : nullptr;
    }
    // Synchronize from the menu, the sync file chosen in the open panel.
    void synchronize(TestDriver &driver, EditorWindowController *wc, const QString &syncFile)
    {
        // The answer is queued before the command because the panel is answered while the command
        // runs. When the local method is set to ask, chooseInSheet() has to be called before this
        // helper. A failed QVERIFY leaves only the helper, not the calling test.
        driver.answerOpenPanel({syncFile});
        QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
        QVERIFY(driver.waitForIdle());
    }
    // Edits record of the other copy in its own window, saves and closes it.
    void editOtherCopy(TestDriver &driver, int record, const QString &value)
    {
        // record counts from zero and the value always goes into the first field. Since
        // writePair() can write both sides unflagged, this edit through the real window is what
        // gives the other copy something to synchronise.
        EditorWindowController *other = openWindow(driver, m_other);
        QVERIFY(other);
        other->session().showRecordAtIndex(record);
        typeIntoField(other, 0, value);
        QVERIFY(save(driver, other));
        // The document is closed and its deferred deletions are run, so that the synchronisation
        // which follows opens the other copy from disk and does not meet a window left over from
        // this edit.
        other->document()->close();
        driver.processDeferredDeletes();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixed before any window is made, so the results do not depend on the language and
        // formats of the machine. A failure in this function makes Qt Test skip all the tests of
        // the object.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerSyncEditor();
        QVERIFY(m_dir.isValid());
    }
    void init()
    {
        // With 3 stored, a test that says nothing about the method gets the open or save panel
        // directly, with no sheet to answer. Tests about the sheet overwrite or remove the value
        // at their start. The value comes first in this call, then the key.
        UserDefaults::standardUserDefaults().setIntegerForKey(3, kMethod);
    }
    void cleanup()
    {
        // Runs after failed tests too, so windows left open or unsaved do not reach the next one.
        // It needs a driver of its own, because the test's driver was destroyed with the test
        // function.
        TestDriver driver;
        closeAllDocuments(driver);
        QKSheetController::resetSharedSheetControllers();
    }

    // ---- making a sync file

    void saveAsNewSyncFileAsksTheMethodThenMakesTheCopy()
    {
        TestDriver driver;
        // Takes away the 3 stored by init(), leaving the state of a person who has never chosen.
        // Synchronize only beeps when no method is chosen, but this command asks.
        UserDefaults::standardUserDefaults().removeObjectForKey(kMethod);
        // The null Sync ID makes writeSide() leave the key out, so the datafile starts unpaired.
        // Record A is flagged so that the test can see the flag cleared once the copy is made.
        writePair(QStringLiteral("A=Ann* B=Bob"), QString(), Side{{"1", "2"}, QString()});
        // writePair() always writes both files. Removing this one keeps its folder and its path,
        // which is where the save panel is told to put the new file.
        QFile::remove(m_other);
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc);
        QVERIFY(!isEnabled(wc, QStringLiteral("synchronizeDatafiles:")));  // no Sync ID yet

        // Cancel in the sheet makes nothing, but the method becomes "ask".
        driver.answerSheetWithCode(0);
        QVERIFY(perform(wc, QStringLiteral("saveAsNewSyncFile:")));
        QVERIFY(driver.waitForIdle());
        // The value was absent a moment ago, so the 1 was stored by the command itself although
        // the sheet was cancelled. No panel may have followed, and no Sync ID may have been given.
        QCOMPARE(UserDefaults::standardUserDefaults().integerForKey(kMethod), 1);
        QCOMPARE(driver.panels().size(), 0);
        QCOMPARE(wc->hasSyncID(), false);

        chooseInSheet(driver, QStringLiteral("localButton"));
        driver.answerSavePanel(m_other);
        QVERIFY(perform(wc, QStringLiteral("saveAsNewSyncFile:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.panels().size(), 1);
        const TestDriver::ShownPanel &panel = driver.panels().first();
        QCOMPARE(panel.kind, SavePanel::Kind::Save);
        QCOMPARE(panel.title, QStringLiteral(" "));
        // The suggested name is the datafile's base name without its extension, for example
        // "Addresses1" for Addresses1.nv3; the extension comes from the allowed file types.
        QCOMPARE(panel.name, QStringLiteral("Addresses%1").arg(m_files));
        QCOMPARE(panel.allowedFileTypes, QStringList{QStringLiteral("nv3")});
        // Both files paired, with nothing to synchronise yet; the datafile saved.
        QVERIFY(wc->hasSyncID());
        // The ID is new in each run, so the files are compared with the window and not with a
        // constant. The hasSyncID() check has to come first: a missing ID reads as an empty string
        // on both sides and would compare equal.
        QCOMPARE(syncIDOfFile(m_other), wc->settings()->syncID());
        QCOMPARE(syncIDOfFile(m_local), wc->settings()->syncID());
        QCOMPARE(describeFile(m_other), QStringLiteral("A=Ann B=Bob"));
        QCOMPARE(describeFile(m_local), QStringLiteral("A=Ann B=Bob"));
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(m_local + QStringLiteral("-sync")),
                 QUrl::fromLocalFile(m_other).toString());
        // Once paired, the command does nothing.
        QVERIFY(perform(wc, QStringLiteral("saveAsNewSyncFile:")));
        QVERIFY(driver.waitForIdle());
        // Two sheets in the whole test: the cancelled one and the one answered with Local. A third
        // would mean that the command asked again for a datafile that is already paired.
        QCOMPARE(driver.sheets().size(), 2);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The folder named in the save panel does not exist, so writing the copy fails. No sheet is
    // answered here because init() chose the local method.
    void aNewSyncFileThatCannotBeWrittenLeavesTheDatafileUnpaired()
    {
        TestDriver driver;
        writePair(QStringLiteral("A=Ann* B"), QString(), Side{{"1", "2"}, QString()});
        QFile::remove(m_other);
        const QByteArray before = testsupport::fileContents(m_local);
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.answerSavePanel(m_dir.filePath(QStringLiteral("no such folder/copy.nv3")));
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("The sync file could not be made."));
        QVERIFY(perform(wc, QStringLiteral("saveAsNewSyncFile:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().first().message, QStringLiteral("The sync file could not be made."));
        // The failure must leave no half-made pairing: no ID in the window, no change on disk and
        // no remembered sync file. The flag on A must also survive, because with it cleared that
        // edit would be missing from a later synchronisation.
        QCOMPARE(wc->hasSyncID(), false);
        QCOMPARE(describe(wc), QStringLiteral("A=Ann* B"));
        QCOMPARE(testsupport::fileContents(m_local), before);
        QCOMPARE(UserDefaults::standardUserDefaults().objectForKey(m_local + QStringLiteral("-sync")).isNull(), true);
    }

    // ---- synchronising

    void bothCopiesEditedEndIdentical()
    {
        TestDriver driver;
        UserDefaults::standardUserDefaults().setIntegerForKey(1, kMethod);
        // Both copies start equal and unflagged. The other copy then changes record B and this one
        // record A, so no record is changed on both sides and the merge needs no conflict window:
        // Anne comes from here, Robert from there, and Cy is untouched.
        writePair(QStringLiteral("A=Ann B=Bob C=Cy"), QStringLiteral("A=Ann B=Bob C=Cy"));
        editOtherCopy(driver, 1, QStringLiteral("Robert"));
        EditorWindowController *wc = openWindow(driver, m_local);
        typeIntoField(wc, 0, QStringLiteral("Anne"));
        QVERIFY(save(driver, wc));
        // This pair was written straight to disk, so no command has remembered the sync file. It
        // must be set before synchronising for the open panel to start at its folder and name.
        EditorWindowSyncController::setSyncFileForDatafile(m_local, m_other);

        chooseInSheet(driver, QStringLiteral("localButton"));
        synchronize(driver, wc, m_other);
        // The open panel starts at the remembered sync file.
        const TestDriver::ShownPanel &panel = driver.panels().last();
        QCOMPARE(panel.kind, SavePanel::Kind::Open);
        QCOMPARE(panel.message, QStringLiteral("Select a Datafile for Synchronization"));
        QCOMPARE(panel.name, QStringLiteral("Addresses.nv3"));
        QCOMPARE(panel.directory, QFileInfo(m_other).absolutePath());
        QCOMPARE(panel.allowedFileTypes, (QStringList{QStringLiteral("nv3"), QStringLiteral("nvm")}));

        QCOMPARE(describeFile(m_local), QStringLiteral("A=Anne B=Robert C=Cy"));
        QCOMPARE(describeFile(m_other), describeFile(m_local));
        // The datafile was opened again, and the sync file is closed.
        EditorWindowController *reopened = windowOf(m_local);
        // The window is looked up again by path, because wc belonged to the document as it was
        // before being opened again and must not be used from here on.
        QVERIFY(reopened);
        QCOMPARE(describe(reopened), QStringLiteral("A=Anne B=Robert C=Cy"));
        QCOMPARE(windowOf(m_other), nullptr);
        // The trace messages are checked word for word, with their leading spaces and the number,
        // so the text in the synchronisation code and the text here have to change together.
        QVERIFY(driver.traceLines().contains(QStringLiteral("  Exited syncDatafileLocally2 Line 2594")));
        QVERIFY(driver.traceLines().contains(QStringLiteral("  toggleOriginalDatafile succeeded")));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aConflictResolved_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("result");
        // The resolution is either "finish", which accepts what this window shows, or "type "
        // followed by the text to enter first. The result is expected in both files and in the
        // window.
        QTest::newRow("keeping this copy's version") << "finish" << "A=Anne B=Bob";
        QTest::newRow("taking the other copy's version, typed in") << "type Annie" << "A=Annie B=Bob";
    }
    void aConflictResolved()
    {
        QFETCH(QString, resolution);
        QFETCH(QString, result);
        TestDriver driver;
        writePair(QStringLiteral("A=Ann B=Bob"), QStringLiteral("A=Ann B=Bob"));
        // Both copies change the same record, Ann to Annie there and Ann to Anne here, which is
        // what makes a conflict. The local edit is saved before synchronising, because a datafile
        // with unsaved changes is refused.
        editOtherCopy(driver, 0, QStringLiteral("Annie"));
        EditorWindowController *wc = openWindow(driver, m_local);
        typeIntoField(wc, 0, QStringLiteral("Anne"));
        QVERIFY(save(driver, wc));
        const QByteArray otherBefore = testsupport::fileContents(m_other);

        synchronize(driver, wc, m_other);
        SynchronizationController *conflicts = conflictWindowOf(wc);
        QVERIFY(conflicts);
        QVERIFY(conflicts->window()->isVisible());
        QCOMPARE(rowsOf(conflicts), QStringList{QStringLiteral("1|1")});
        // Done stays disabled while a row is unfinished. With a single conflict, one Record
        // Finished enables it.
        QCOMPARE(conflicts->doneButton()->isEnabled(), false);
        // The other copy beside it, read-only and marked.
        EditorWindowController *remote = wc->remoteWindowController();
        QVERIFY(remote);
        // "[*]" is Qt's placeholder for the modified mark. windowTitle() answers it as it was set,
        // even though it is not shown on the screen.
        QCOMPARE(remote->window()->windowTitle(), QStringLiteral("Addresses-REMOTE[*]"));
        QVERIFY(remote->session().nowSyncing());
        QCOMPARE(perform(remote, QStringLiteral("addRecord:")), false);
        QCOMPARE(shownName(remote), QStringLiteral("Annie"));
        QCOMPARE(shownName(wc), QStringLiteral("Anne"));
        // Nothing is written while the conflict is open.
        QCOMPARE(testsupport::fileContents(m_other), otherBefore);

        // The text is typed into this copy's window, since the other one is read-only. mid(5)
        // drops the five characters of "type ", leaving "Annie". The last branch catches a
        // misspelt data row, which would otherwise pass as "finish".
        if (resolution.startsWith(QLatin1String("type ")))
            typeIntoField(wc, 0, resolution.mid(5));
        else if (resolution != QLatin1String("finish"))
            QFAIL("unknown resolution");
        clickButton(conflicts->recordFinishedButton());
        QCOMPARE(conflicts->doneButton()->isEnabled(), true);
        // The QPointer turns null when the controller is destroyed, which is how its deletion is
        // seen. The plain pointer must not be used after Done, and the deferred deletions have to
        // run before the check.
        const QPointer<SynchronizationController> guard(conflicts);
        clickButton(conflicts->doneButton());
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();

        QCOMPARE(guard.isNull(), true);
        QCOMPARE(describeFile(m_local), result);
        QCOMPARE(describeFile(m_other), result);
        // The datafile stays open in its window, saved, with nothing left to synchronise.
        QCOMPARE(windowOf(m_local), wc);
        QCOMPARE(describe(wc), result);
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        QCOMPARE(windowOf(m_other), nullptr);
        QCOMPARE(wc->synchronizationController(), nullptr);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void cancelInTheConflictWindowWritesNothing()
    {
        TestDriver driver;
        // One record for each case: A is changed on both sides and conflicts, B only in the other
        // copy, C nowhere, and D is deleted here but still present there. After the merge the
        // window holds A=Ann*, B=Robert, C and the waiting deletion of D.
        writePair(QStringLiteral("A=Ann* B=Bob C -D"), QStringLiteral("A=Annie* B=Robert* C D"));
        const QByteArray localBefore = testsupport::fileContents(m_local);
        const QByteArray otherBefore = testsupport::fileContents(m_other);
        EditorWindowController *wc = openWindow(driver, m_local);
        // Turned on before synchronising, so that when nothing is written later it is because
        // auto-save is suspended and not because it was off.
        wc->settings()->setAutoSaveChanges(true);
        synchronize(driver, wc, m_other);
        SynchronizationController *conflicts = conflictWindowOf(wc);
        QVERIFY(conflicts);
        // Auto-save is off while the conflict is open: moving on saves nothing.
        wc->session().showRecordAtIndex(2);
        wc->session().autoSaveChanges(true);
        clickButton(conflicts->cancelButton());
        QVERIFY(driver.waitForIdle());

        QCOMPARE(testsupport::fileContents(m_local), localBefore);
        QCOMPARE(testsupport::fileContents(m_other), otherBefore);
        QCOMPARE(windowOf(m_other), nullptr);
        // The merge stays in the window, unsaved; the deletion still waits for the next synchronisation.
        QCOMPARE(describe(wc), QStringLiteral("A=Ann* B=Robert C -D"));
        QCOMPARE(wc->document()->isDocumentEdited(), true);
        // The merged but unsaved window is itself a reason to refuse the next synchronisation.
        // Only the alert gets an answer, since the refusal comes before any panel.
        driver.answerAlertButton(QStringLiteral("OK"), kCannot);
        QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().last().informative,
                 QStringLiteral("This datafile has unsaved changes. Save them first, then synchronize."));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void closingTheOtherCopysWindowIsCancel()
    {
        TestDriver driver;
        writePair(QStringLiteral("A=Ann* B"), QStringLiteral("A=Annie* B"));
        const QByteArray otherBefore = testsupport::fileContents(m_other);
        EditorWindowController *wc = openWindow(driver, m_local);
        synchronize(driver, wc, m_other);
        QVERIFY(conflictWindowOf(wc));
        // Closing the remote window has to end the whole synchronisation, as Cancel does.
        // Otherwise this window would keep a controller whose other copy is gone.
        wc->remoteWindowController()->performClose();
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QCOMPARE(wc->synchronizationController(), nullptr);
        QCOMPARE(windowOf(m_other), nullptr);
        QCOMPARE(testsupport::fileContents(m_other), otherBefore);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Three conflicts: stepping wraps, and Record Finished on the last row goes to the first.
    void steppingThroughConflicts()
    {
        TestDriver driver;
        // The other copy holds the records in reverse, so each conflict has two different
        // positions. C is third here and second there, B second and third, A first and fourth; D
        // is unflagged and gives no row.
        writePair(QStringLiteral("A=a* B=b* C=c* D"), QStringLiteral("D C=c2* B=b2* A=a2*"));
        EditorWindowController *wc = openWindow(driver, m_local);
        synchronize(driver, wc, m_other);
        SynchronizationController *conflicts = conflictWindowOf(wc);
        QVERIFY(conflicts);
        // In the other copy's order, with each copy's own positions.
        QCOMPARE(rowsOf(conflicts), (QStringList{"3|2", "2|3", "1|4"}));
        EditorWindowController *remote = wc->remoteWindowController();
        // The two names are joined to check both windows at once: "c" from this copy and "c2" from
        // the other. Each step must move both windows to the same record.
        QCOMPARE(shownName(wc) + shownName(remote), QStringLiteral("cc2"));
        // From row 0, Previous wraps to row 2, the record A, and Next then wraps back to row 0.
        clickButton(conflicts->previousButton());
        QCOMPARE(conflicts->currentIndex(), 2);
        QCOMPARE(shownName(wc) + shownName(remote), QStringLiteral("aa2"));
        clickButton(conflicts->nextButton());
        QCOMPARE(conflicts->currentIndex(), 0);
        QTableWidget *table = conflicts->recordListTable();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
        QCOMPARE(conflicts->currentIndex(), 1);
        QCOMPARE(shownName(wc) + shownName(remote), QStringLiteral("bb2"));
        // Next moves from row 1 to row 2, the last. Finishing that row removes it, and the
        // selection goes to row 0 instead of to the new last row. Two conflicts are left, so Done
        // is still disabled.
        clickButton(conflicts->nextButton());
        clickButton(conflicts->recordFinishedButton());
        QCOMPARE(rowsOf(conflicts), (QStringList{"3|2", "2|3"}));
        QCOMPARE(conflicts->currentIndex(), 0);
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(shownName(wc) + shownName(remote), QStringLiteral("cc2"));
        QCOMPARE(conflicts->doneButton()->isEnabled(), false);
        clickButton(conflicts->cancelButton());
        QVERIFY(driver.waitForIdle());
    }

    // ---- Remove Sync ID

    void removeSyncID_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Remove It") << "Remove It";
        QTest::newRow("Cancel") << "Cancel";
    }
    void removeSyncID()
    {
        QFETCH(QString, button);
        TestDriver driver;
        // The flagged record and the waiting deletion are there to show that removing the ID
        // touches neither of them.
        writePair(QStringLiteral("A* B -C"), QStringLiteral("A B"));
        EditorWindowController *wc = openWindow(driver, m_local);
        // Remembered by hand so that the test can see it forgotten after "Remove It" and kept
        // after "Cancel".
        EditorWindowSyncController::setSyncFileForDatafile(m_local, m_other);
        // Only part of the alert's message is given here; the full text is compared below. The
        // alert is not a sheet, and it is already answered when perform() returns, so no wait
        // follows.
        driver.answerAlertButton(button, QStringLiteral("remove the Synchronization ID"));
        QVERIFY(perform(wc, QStringLiteral("removeSyncID:")));
        QCOMPARE(driver.alerts().size(), 1);
        const TestDriver::ShownAlert &alert = driver.alerts().first();
        QCOMPARE(alert.message, QStringLiteral("Are you sure that you want to remove the Synchronization ID?"));
        QCOMPARE(alert.informative,
                 QStringLiteral("Once the Sync ID has been removed, this datafile will no longer synchronize with its "
                                "current Sync File.\n\nThis change will become permanent the next time you save "
                                "changes to the datafile."));
        QCOMPARE(alert.buttons, (QStringList{"Remove It", "Cancel"}));
        QCOMPARE(alert.sheet, false);
        // One value drives the checks for both rows. Removal takes the ID, marks the document
        // edited, forgets the sync file and disables Synchronize; Cancel leaves all four as they
        // were.
        const bool removed = button == QLatin1String("Remove It");
        QCOMPARE(wc->hasSyncID(), !removed);
        QCOMPARE(wc->document()->isDocumentEdited(), removed);
        QCOMPARE(EditorWindowSyncController::syncFileForDatafile(m_local).isEmpty(), removed);
        // The flags and deletions stay as they were.
        QCOMPARE(describe(wc), QStringLiteral("A* B -C"));
        QCOMPARE(isEnabled(wc, QStringLiteral("synchronizeDatafiles:")), !removed);
    }

    // The sync file a datafile remembers, in each form its default may hold.
    void rememberedSyncFile_data()
    {
        QTest::addColumn<QString>("stored");  // the sync file as "{url}" we write it, "{path}", "{escaped}" path
        QTest::addColumn<bool>("found");
        QTest::newRow("as it is written") << "{url}" << true;
        QTest::newRow("on localhost") << "file://localhost{escaped}" << true;
        QTest::newRow("a plain path") << "{path}" << true;
        // The same existing path is given with a foreign host name, so it must be refused because
        // of the host and not because the file is missing.
        QTest::newRow("on another machine") << "file://server{escaped}" << false;
    }
    void rememberedSyncFile()
    {
        QFETCH(QString, stored);
        QFETCH(bool, found);
        // The spaces in the names make the escaped form differ from the plain one
        // ("Address%20Book.nv3"), so a lookup that forgot to decode would fail.
        const QString path = m_dir.filePath(QStringLiteral("On the Stick/Address Book.nv3"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The file has to exist: canonicalFilePath() answers an empty string for a missing one,
        // and the expected value would then be empty as well.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        stored.replace(QStringLiteral("{url}"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded))
            .replace(QStringLiteral("{escaped}"), QString::fromLatin1(QUrl::toPercentEncoding(path, "/")))
            .replace(QStringLiteral("{path}"), path);
        const QString datafile = m_dir.filePath(QStringLiteral("Addresses.nv3"));
        // Written directly under the key, because setSyncFileForDatafile() would not produce the
        // other forms. The datafile itself is not created; its path only serves to build the key.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(stored),
                                                             EditorWindowSyncController::syncFileDefaultKey(datafile));
        QCOMPARE(EditorWindowSyncController::syncFileForDatafile(datafile),
                 found ? QFileInfo(path).canonicalFilePath() : QString());
    }

    // ---- the method

    void theMethodChoice_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("button");  // in the sheet; empty: no sheet
        QTest::addColumn<bool>("alwaysUse");
        QTest::addColumn<int>("methodAfter");
        QTest::addColumn<QString>("seen");
        QTest::newRow("none chosen: a beep, nothing else") << 0 << "" << false << 0 << "beep";
        QTest::newRow("ask, Local: the open panel") << 1 << "localButton" << false << 1 << "open panel";
        // The stored method changes only where "always use" is ticked: Local turns 1 into 3 and
        // WiFi turns 1 into 2. Without the tick it stays 1 and the next synchronisation asks
        // again.
        QTest::newRow("ask, Local, always: the method is kept") << 1 << "localButton" << true << 3 << "open panel";
        QTest::newRow("ask, WiFi: no phone answers") << 1 << "wifiButton" << false << 1 << "no phone";
        QTest::newRow("ask, WiFi, always") << 1 << "wifiButton" << true << 2 << "no phone";
        QTest::newRow("WiFi without asking: no phone answers") << 2 << "" << false << 2 << "no phone";
        QTest::newRow("local without asking: the open panel") << 3 << "" << false << 3 << "open panel";
    }
    void theMethodChoice()
    {
        QFETCH(int, method);
        QFETCH(QString, button);
        QFETCH(bool, alwaysUse);
        QFETCH(int, methodAfter);
        QFETCH(QString, seen);
        TestDriver driver;
        UserDefaults::standardUserDefaults().setIntegerForKey(method, kMethod);
        writePair(QStringLiteral("A B"), QStringLiteral("A B"));
        EditorWindowController *wc = openWindow(driver, m_local);
        if (!button.isEmpty())
            chooseInSheet(driver, button, alwaysUse);
        if (seen == QLatin1String("open panel"))
            driver.cancelPanel();
        if (seen == QLatin1String("no phone"))
            driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("No Norvane Mobile Server Detected"));
        // No phone on this network: the search gives up at once.
        ServiceDiscovery::setFactoryForTesting([](QObject *parent) { return new StaticServiceDiscovery(QString(), parent); });
        PhoneServiceFinder::setSearchTimeoutMs(50);
        QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
        QVERIFY(driver.waitForIdle());
        // The alert comes when the search gives up after 50 ms, which may be later than the moment
        // the driver becomes idle. The test therefore waits for it, for at most three seconds.
        if (seen == QLatin1String("no phone"))
            QVERIFY(QTest::qWaitFor([&driver] { return !driver.alerts().isEmpty(); }, 3000));
        // Put back before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the replacement in place for later rows.
        ServiceDiscovery::setFactoryForTesting({});
        PhoneServiceFinder::setSearchTimeoutMs(10000);
        QCOMPARE(driver.sheets().size(), button.isEmpty() ? 0 : 1);
        QCOMPARE(driver.beeps(), seen == QLatin1String("beep") ? 1 : 0);
        QCOMPARE(driver.panels().size(), seen == QLatin1String("open panel") ? 1 : 0);
        QCOMPARE(driver.alerts().size(), seen == QLatin1String("no phone") ? 1 : 0);
        QCOMPARE(UserDefaults::standardUserDefaults().integerForKey(kMethod), methodAfter);
        // No answer may be left over: one still queued would mean that an expected sheet, panel or
        // alert was never shown.
        QCOMPARE(driver.pendingAnswers(), 0);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aMobileDatafileCannotChooseWiFi()
    {
        TestDriver driver;
        UserDefaults::standardUserDefaults().setIntegerForKey(1, kMethod);
        Side side;
        side.mobile = true;
        // writeSide() renames both files to .nvm for a mobile side, and that extension is in
        // m_local when the window is opened.
        writePair(QStringLiteral("A B"), QStringLiteral("A B"), side);
        EditorWindowController *wc = openWindow(driver, m_local);
        QVERIFY(wc->isMobile());
        // Starts as true so that the comparison below also fails if the sheet was never shown.
        // Ending the sheet with 0 cancels it, which is why no panel may follow.
        bool wifiEnabled = true;
        driver.answerSheet([&wifiEnabled](QWidget *dialog) {
            wifiEnabled = dialog->findChild<QPushButton *>(QStringLiteral("wifiButton"))->isEnabled();
            Sheets::endSheet(dialog, 0);
        });
        QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(wifiEnabled, false);
        QCOMPARE(driver.panels().size(), 0);
    }

    // ---- refusals

    void refusedUpFront_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("informative");
        QTest::newRow("opened read-only") << "opened read-only" << "The datafile is read-only.";
        QTest::newRow("read-only in its settings") << "settings" << "The datafile is read-only.";
        QTest::newRow("its password not entered")
            << "password" << "This datafile has a password: changes to it cannot be saved.";
    }
    void refusedUpFront()
    {
        QFETCH(QString, why);
        QFETCH(QString, informative);
        TestDriver driver;
        // The other copy has a flagged change to A. If the refusal came too late and a merge ran,
        // the window would read "A=x B" instead of "A B".
        writePair(QStringLiteral("A B"), QStringLiteral("A=x* B"));
        // Opened without openWindow(), so each branch advances the clock itself before it sets the
        // state that must cause the refusal.
        EditorWindowController *wc = editorOf(openDatafile(m_local));
        if (why == QLatin1String("opened read-only")) {
            driver.advanceClock(1.5);
            wc->document()->setOpenedReadOnly(true);
        } else if (why == QLatin1String("settings")) {
            driver.advanceClock(1.5);
            wc->settings()->setReadOnly(true);
        } else if (why == QLatin1String("password")) {
            // The password set and not entered: the window may not save.
            driver.advanceClock(1.5);
            wc->settings()->setPassword(QStringLiteral("secret"));
            // Set after the clock was advanced, since that wait is what lets a newly opened window
            // save and could undo an earlier false.
            wc->remoteSetCanSaveChanges(false);
        } else {
            QFAIL("unknown reason");
        }
        driver.answerAlertButton(QStringLiteral("OK"), kCannot);
        QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().first().informative, informative);
        // The refusal must come before the person is asked for a file.
        QCOMPARE(driver.panels().size(), 0);
        QCOMPARE(describe(wc), QStringLiteral("A B"));
    }

    void refusedAfterOpeningTheOtherCopy_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");
        QTest::newRow("the datafile itself")
            << "itself" << "You cannot synchronize a datafile with itself."
            << "Perhaps you intended to synchronize with a file with the same name, but in a different location.";
        QTest::newRow("the datafile itself through a link")
            << "link" << "You cannot synchronize a datafile with itself."
            << "Perhaps you intended to synchronize with a file with the same name, but in a different location.";
        QTest::newRow("another field structure") << "fields" << "Cannot synchronize"
                                                 << "The field structure of the selected datafile does not match.";
        QTest::newRow("another Sync ID")
            << "sync id" << "Cannot synchronize"
            << "The selected datafile is not the sync file of this datafile: the two files have different Sync IDs.";
        // An empty informative text means that it is not compared for this row; only the message
        // is.
        QTest::newRow("no datafile there") << "missing" << "Cannot synchronize" << "";
    }
    void refusedAfterOpeningTheOtherCopy()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, message);
        QFETCH(QString, informative);
        TestDriver driver;
        // A merge would show in every record: A would become "x", B would be added and C deleted.
        // "A C" at the end therefore proves that nothing was taken over.
        writePair(QStringLiteral("A C"), QStringLiteral("A=x* B=y* -C"));
        QString path = m_other;
        if (chosen == QLatin1String("itself")) {
            path = m_local;
        } else if (chosen == QLatin1String("link")) {
            path = m_dir.filePath(QStringLiteral("link%1.nv3").arg(m_files));
            // The link has its own path but leads to the same file, so comparing path strings
            // would miss it. The pair's number keeps the link's name unique.
            QVERIFY(QFile::link(m_local, path));
        } else if (chosen == QLatin1String("fields")) {
            Side side;
            // Fields 1 and 3 instead of 1 and 2, under the same Sync ID, so that the field
            // structure is the only ground for refusal. The file is rewritten in place and m_other
            // stays valid.
            side.fieldOrder = {"1", "3"};
            writeSide(m_other, QStringLiteral("A=x* -C"), side);
        } else if (chosen == QLatin1String("sync id")) {
            Side side;
            side.syncID = QStringLiteral("5A5A5A5A-0000-4000-8000-0000000000FF");
            writeSide(m_other, QStringLiteral("A=x* -C"), side);
        } else if (chosen == QLatin1String("missing")) {
            path = m_dir.filePath(QStringLiteral("gone.nv3"));
        } else {
            QFAIL("unknown choice");
        }
        // Read after the branches above, since two of them rewrite the file. In the "missing" and
        // "itself" rows it is a file that was not chosen and must stay unchanged too.
        const QByteArray otherBefore = testsupport::fileContents(m_other);
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.answerAlertButton(QStringLiteral("OK"), message);
        synchronize(driver, wc, path);
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().first().message, message);
        if (!informative.isEmpty())
            QCOMPARE(driver.alerts().first().informative, informative);
        QCOMPARE(describe(wc), QStringLiteral("A C"));
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        QCOMPARE(windowOf(m_other), nullptr);
        QCOMPARE(testsupport::fileContents(m_other), otherBefore);
        // Auto-save is suspended during a synchronisation. A refusal has to lift that again, or
        // the window would go on without saving changes by itself.
        QCOMPARE(wc->session().autoSaveSuspended(), false);
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

// Only registers a factory while the program's static objects are set up; the test object is made
// later, when this file's name is asked for. The .moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
NORVANE_TEST_MAIN(TestLocalSync)
#include "test_local_sync.moc"
