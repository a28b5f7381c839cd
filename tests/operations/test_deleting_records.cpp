// Deleting the shown record after the question (or without one), and every
// selected record after the question and a backup; the Sync ID's list of
// deleted records; refusals; windows that still show a deleted record.

#include "records_test_support.h"

#include "NotificationCenter.h"
#include "WriteQueue.h"

#include <QAbstractButton>
#include <QDirIterator>

using namespace recordstest;

namespace {

// The tests compare both questions whole, so a change to the wording or line breaks in the program
// has to be repeated here. The sync question ends with the same sentence as the plain one.
const QString kSingleQuestion = QStringLiteral("Are you sure you want to delete the current record?");
const QString kSyncQuestion = QStringLiteral(
    "When this datafile is synchronized, this record will also be deleted on the other sync file.\n\n"
    "Are you sure you want to delete the current record?");

// Makes one record name out of each character, so "ACD" stands for three records named A, C and D.
// An empty string gives an empty list, which the tests use for a datafile without records.
QStringList names(const QString &letters)
{
    QStringList list;
    for (const QChar c : letters)
        list.append(QString(c));
    return list;
}

// Lists the files directly inside Backups, without going into subfolders. A folder that does not
// exist gives an empty list, so "no backup was made" needs no special case. The list is sorted
// because QDirIterator promises no order.
QStringList backupFiles()
{
    QStringList files;
    QDirIterator it(datafilesFolder() + QStringLiteral("/Backups"), QDir::Files);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

void removeBackups()
{
    QDir(datafilesFolder() + QStringLiteral("/Backups")).removeRecursively();
}

}  // namespace

// Each test opens a datafile of one-letter records, runs a deletion through the menu action or
// straight on EditorWindowRecordsController, and compares the names left in the catalog. Alerts
// are answered by the test's TestDriver: an answer has to be queued before waitForIdle, which lets
// the sheet be answered and the command finish. The datafiles folder, the backup preference and
// the Backups folder outlive a single test, so init() sets them again before every test and every
// data row.
class TestDeletingRecords : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("del")};

    EditorWindowController *open(const DatafileSpec &spec, QString *path = nullptr) { return m_files.open(spec, path); }

private Q_SLOTS:
    void initTestCase()
    {
        // Texts such as "3 of 3 selected" are compared literally, so the default locale is fixed
        // instead of being taken from the machine.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerEditor();
    }
    void init()
    {
        // aBackupThatFailsStopsTheDeletion points this setting at another path, so it is set anew
        // before every test.
        setDatafilesFolder(datafilesFolder());
        // theBackupCanBeSwitchedOff stores values here, and a 1 or 2 left behind would suppress
        // the backups that other tests count. The key must be spelled exactly as it is there.
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("NoBackupForDelectedSelectedRecords"));
        // The tests expect an exact number of backups, so files from an earlier test or run must
        // be gone.
        removeBackups();
    }
    void cleanup()
    {
        // QtTest calls cleanup() even after a failed check has left a test early. The test's own
        // driver is gone by then, so closing the windows gets a new one.
        TestDriver driver;
        closeAllDocuments(driver);
    }

    // ---- one record

    void theQuestionAnsweredBothWays_data()
    {
        // "shown" is an index from zero, while the status text counts from one. Deleting index 2
        // of ABCDE removes C, D moves up into index 2, and the status stays "#3". After the last
        // record there is nothing to move up, so the display goes round to A, "#1".
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("status");
        QTest::newRow("OK on the third: the fourth follows") << 2 << "OK" << "ABDE" << "D" << "#3";
        QTest::newRow("OK on the last: the first follows") << 4 << "OK" << "ABCD" << "A" << "#1";
        QTest::newRow("OK on the first") << 0 << "OK" << "BCDE" << "B" << "#1";
        QTest::newRow("Cancel keeps it") << 2 << "Cancel" << "ABCDE" << "C" << "#3";
    }
    void theQuestionAnsweredBothWays()
    {
        QFETCH(int, shown);
        QFETCH(QString, button);
        QFETCH(QString, left);
        QFETCH(QString, shownAfter);
        QFETCH(QString, status);
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords(names("ABCDE")));
        QVERIFY(wc);
        wc->session().showRecordAtIndex(shown);
        // Holding the pointer keeps the record's data alive, so its identifier can still be read
        // after the record has left the datafile.
        const RecordDataPtr doomed = wc->session().shownRecord();
        driver.answerAlertButton(button, kSingleQuestion);
        QVERIFY(perform(wc, QStringLiteral("deleteRecord:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        const TestDriver::ShownAlert &alert = driver.alerts().first();
        QCOMPARE(alert.message, kSingleQuestion);
        QCOMPARE(alert.buttons, (QStringList{"OK", "Cancel"}));
        QCOMPARE(alert.style, Alert::Style::Critical);
        QVERIFY(alert.sheet);
        QCOMPARE(catalogNames(wc), names(left));
        QCOMPARE(shownName(wc), shownAfter);
        QCOMPARE(wc->recordNumberButton()->text(), status);
        // The remaining checks follow from the button: after OK the identifier finds no record and
        // the document is edited, after Cancel the record is still found and the document is
        // unchanged.
        const bool deleted = button == QLatin1String("OK");
        QCOMPARE(wc->session().recordForIdentifier(doomed->identifier()) == nullptr, deleted);
        // The history keeps its first entry whatever it names.
        if (shown > 0)
            QCOMPARE(wc->session().viewedRecordList().contains(doomed->identifier()), !deleted);
        QCOMPARE(wc->document()->isDocumentEdited(), deleted);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Three commands with one record and with none make six rows. None of them may remove the last
    // record.
    void theCommandsWithOneOrNoRecord_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("command");
        for (const char *command : {"deleteRecord", "deleteRecordWithToggle", "deleteRecordWithoutWarning"}) {
            QTest::addRow("%s with one record", command) << "A" << QString::fromLatin1(command);
            QTest::addRow("%s with none", command) << "" << QString::fromLatin1(command);
        }
    }
    // Each command is tried twice: through its menu action, which must be refused, and then by
    // calling the controller directly, which gets past the menu's check and reaches the
    // controller's own refusal.
    void theCommandsWithOneOrNoRecord()
    {
        QFETCH(QString, letters);
        QFETCH(QString, command);
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords(names(letters)));
        QVERIFY(wc);
        QVERIFY(!perform(wc, command + QLatin1Char(':')));  // the menu item is disabled
        // Shift and Option are passed to the toggle so that it takes the path without a question;
        // the refusal has to hold there too.
        if (command == QLatin1String("deleteRecord"))
            EditorWindowRecordsController::deleteRecord(wc);
        else if (command == QLatin1String("deleteRecordWithToggle"))
            EditorWindowRecordsController::deleteRecordWithToggle(wc, Qt::ShiftModifier | Qt::AltModifier);
        else if (command == QLatin1String("deleteRecordWithoutWarning"))
            EditorWindowRecordsController::deleteRecordWithoutWarning(wc);
        else
            QFAIL(qPrintable(QStringLiteral("unknown command ") + command));
        QVERIFY(driver.waitForIdle());
        // The count covers both attempts: the disabled action and the direct call together beep
        // once.
        QCOMPARE(driver.beeps(), 1);
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(catalogNames(wc), names(letters));
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void theToggleAsksUnlessShiftAndOptionAreHeld_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("asks");
        QTest::newRow("none") << int(Qt::NoModifier) << true;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << true;
        QTest::newRow("Option") << int(Qt::AltModifier) << true;
        QTest::newRow("Shift and Option") << int(Qt::ShiftModifier | Qt::AltModifier) << false;
    }
    // The middle record B is shown, so every row ends with A and C left and C shown, whether or
    // not a question came first. What differs is the number of alerts, one or zero.
    void theToggleAsksUnlessShiftAndOptionAreHeld()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, asks);
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords(names("ABC")));
        QVERIFY(wc);
        wc->session().showRecordAtIndex(1);
        if (asks)
            driver.answerAlertButton(QStringLiteral("OK"), kSingleQuestion);
        EditorWindowRecordsController::deleteRecordWithToggle(wc, Qt::KeyboardModifiers(modifiers));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), asks ? 1 : 0);
        QCOMPARE(catalogNames(wc), names("AC"));
        QCOMPARE(shownName(wc), QStringLiteral("C"));
    }

    // While synchronising, both the menu action and the direct call leave the records alone, and
    // without a beep, unlike the refusal for a single record. Once the flag is cleared, the first
    // record, A, is deleted. The names are compared without waitForIdle, so the deletion must be
    // complete when perform returns.
    void withoutWarningDeletesAtOnceButNotWhileSynchronising()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords(names("ABC")));
        QVERIFY(wc);
        wc->setNowSyncing(true);
        QVERIFY(!perform(wc, QStringLiteral("deleteRecordWithoutWarning:")));
        EditorWindowRecordsController::deleteRecordWithoutWarning(wc);
        QCOMPARE(catalogNames(wc), names("ABC"));
        QCOMPARE(driver.beeps(), 0);
        wc->setNowSyncing(false);
        QVERIFY(perform(wc, QStringLiteral("deleteRecordWithoutWarning:")));
        QCOMPARE(catalogNames(wc), names("BC"));
        QCOMPARE(driver.alertMessages(), QStringList());
    }

    void deletingTheOnlySelectedRecordSelectsAllAgain()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords(names("ABCD")));
        QVERIFY(wc);
        // The pattern has one digit per record in catalog order, 1 for selected: "0010" on ABCD
        // selects C alone. Deleting C would leave an empty selection, so the three remaining
        // records are all selected and the first is shown.
        selectOnly(wc, QStringLiteral("0010"));
        QCOMPARE(shownName(wc), QStringLiteral("C"));
        EditorWindowRecordsController::deleteRecordWithoutWarning(wc);
        QCOMPARE(selectedNames(wc), names("ABD"));
        QCOMPARE(shownName(wc), QStringLiteral("A"));
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("3 of 3 selected"));
    }

    void theDeletionItselfIsSaved()
    {
        TestDriver driver;
        QString path;
        DatafileSpec spec = namedRecords(names("ABC"));
        spec.settings->insert(QStringLiteral("AutoSaveChanges"), plist::Value(true));
        EditorWindowController *wc = open(spec, &path);
        QVERIFY(wc);
        driver.advanceClock(1.1);
        wc->session().showRecordAtIndex(1);
        EditorWindowRecordsController::deleteRecordWithoutWarning(wc);
        QVERIFY(driver.waitForIdle());
        // No save command was sent, so an unedited document here means that the automatic save
        // covered the deletion.
        QVERIFY(!wc->document()->isDocumentEdited());
        // The file is read by Python rather than by the program's own reader, so the check does
        // not depend on the code under test. Record identifiers count from one, so recordId(2) is
        // B.
        const QJsonDocument json = readWithPython(path, QStringLiteral("sorted(d['Records'].keys())"));
        QCOMPARE(json.array().size(), 2);
        QVERIFY(!json.array().contains(recordId(2)));
    }

    // A datafile with a Sync ID remembers what was deleted, and its questions say so.
    void theSyncIDRemembersDeletions_data()
    {
        QTest::addColumn<QString>("syncID");
        QTest::newRow("with a Sync ID") << "5C1D0000-0000-4000-A000-000000000001";
        QTest::newRow("without") << "";
    }
    void theSyncIDRemembersDeletions()
    {
        QFETCH(QString, syncID);
        TestDriver driver;
        QString path;
        DatafileSpec spec = namedRecords(names("ABCDEF"));
        // Without a Sync ID the setting is left out altogether rather than stored as an empty
        // text.
        if (!syncID.isEmpty())
            spec.settings->insert(QStringLiteral("SyncID"), plist::Value(syncID));
        EditorWindowController *wc = open(spec, &path);
        QVERIFY(wc);
        driver.advanceClock(1.1);

        wc->session().showRecordAtIndex(1);
        // No expected text is given with the answer because the question differs between the rows;
        // the message is compared after the alert has closed.
        driver.answerAlertButton(QStringLiteral("OK"));
        QVERIFY(perform(wc, QStringLiteral("deleteRecord:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().last().message, syncID.isEmpty() ? kSingleQuestion : kSyncQuestion);

        // B is already gone, so the five digits apply to A, C, D, E and F.
        selectOnly(wc, QStringLiteral("01101"));  // C, D, F
        driver.answerAlertButton(QStringLiteral("Delete"));
        QVERIFY(perform(wc, QStringLiteral("deleteAllSelectedRecords:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().last().message, QStringLiteral("Delete All Selected Records?"));
        // How many go, then the question.
        QCOMPARE(driver.alerts().last().informative,
                 QStringLiteral("3 selected records will be deleted.\n\n") +
                     (syncID.isEmpty()
                          ? QStringLiteral("Are you sure you want to delete all currently selected records?")
                          : QStringLiteral("When this datafile is synchronized, These records will also be deleted on "
                                           "the other sync file.\n\nAre you sure you want to delete all currently "
                                           "selected records?")));
        QCOMPARE(catalogNames(wc), names("AE"));

        wc->document()->saveDocument(nullptr);
        // Save gives the window back at once; the file is read once it is written.
        QVERIFY(WriteQueue::waitForAll(10000));
        // The value is wrapped in a list so that a missing setting arrives as one JSON null, which
        // can be told apart from a failed read that gives no element at all.
        const QJsonDocument json = readWithPython(path, QStringLiteral("[d['Settings'].get('DeletedRecords')]"));
        QCOMPARE(json.array().size(), 1);
        const QJsonValue stored = json.array().at(0);
        if (syncID.isEmpty()) {
            QVERIFY(stored.isNull());
        } else {
            QStringList deleted;
            for (const QJsonValue &v : stored.toArray())
                deleted.append(v.toString());
            // The bulk deletion goes from the last selected record to the first.
            QCOMPARE(deleted, (QStringList{recordId(2), recordId(6), recordId(4), recordId(3)}));
        }
    }

    // ---- every selected record

    void deletingTheSelectedRecordsAfterABackup()
    {
        TestDriver driver;
        QString path;
        EditorWindowController *wc = open(namedRecords(names("ABCDEFGHIJ")), &path);
        QVERIFY(wc);
        selectOnly(wc, QStringLiteral("0100100100"));  // B, E, H
        QVERIFY(perform(wc, QStringLiteral("deleteAllSelectedRecords:")));
        // Shown is a sheet; nothing is deleted before it is answered.
        driver.answerAlertButton(QStringLiteral("Delete"), QStringLiteral("Delete All Selected Records?"));
        // perform returns while the sheet is still up, so all ten records must be there until
        // waitForIdle lets the answer through.
        QCOMPARE(wc->session().catalog()->count(), 10);
        QVERIFY(driver.waitForIdle());
        const TestDriver::ShownAlert alert = driver.alerts().first();
        QCOMPARE(alert.buttons, (QStringList{"Delete", "Cancel"}));
        QCOMPARE(alert.style, Alert::Style::Critical);

        QCOMPARE(catalogNames(wc), names("ACDFGIJ"));
        // The deletion took every selected record, so the seven that remain become the selection.
        QCOMPARE(selectedNames(wc), names("ACDFGIJ"));
        QCOMPARE(shownName(wc), QStringLiteral("A"));
        QCOMPARE(wc->selectionButton()->text(), QStringLiteral("7 of 7 selected"));
        QVERIFY(wc->document()->isDocumentEdited());

        // The backup holds the datafile as it was before.
        const QStringList backups = backupFiles();
        QCOMPARE(backups.size(), 1);
        const QString name = QFileInfo(backups.first()).fileName();
        QVERIFY2(name.startsWith(QFileInfo(path).completeBaseName() + QLatin1Char(' ')), qPrintable(name));
        QVERIFY(name.endsWith(QLatin1String(".nv3")));
        // The expression follows the Catalog list and looks up each entry's record by its
        // identifier, so the names come out in catalog order and the comparison checks order as
        // well as content.
        const QJsonDocument json = readWithPython(
            backups.first(), QStringLiteral("[d['Records'][e['Identifier']]['Fields']['%1'] for e in d['Catalog']]")
                                 .arg(fieldId(1)));
        QStringList before;
        for (const QJsonValue &v : json.array())
            before.append(v.toString());
        QCOMPARE(before, names("ABCDEFGHIJ"));
        // The document's own file is untouched.
        QCOMPARE(readWithPython(path, QStringLiteral("[len(d['Records'])]")).array().at(0).toInt(), 10);
    }

    void cancellingTheBulkQuestionDeletesNothing()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords(names("ABCD")));
        QVERIFY(wc);
        selectOnly(wc, QStringLiteral("0110"));
        driver.answerAlertButton(QStringLiteral("Cancel"));
        QVERIFY(perform(wc, QStringLiteral("deleteAllSelectedRecords:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(catalogNames(wc), names("ABCD"));
        // The backup belongs to the confirmed deletion: Cancel must not leave one behind.
        QCOMPARE(backupFiles(), QStringList());
    }

    // A newly opened datafile has all its records selected, and the command is refused then. With
    // three of four selected it is allowed; the test asks for validation alone, so no sheet opens.
    void theBulkCommandNeedsASubset()
    {
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords(names("ABCD")));
        QVERIFY(wc);
        QVERIFY(!perform(wc, QStringLiteral("deleteAllSelectedRecords:")));
        selectOnly(wc, QStringLiteral("1110"));
        QVERIFY(EditorWindowRecordsController::validateAction(wc, QStringLiteral("deleteAllSelectedRecords:")));
    }

    void theBackupCanBeSwitchedOff_data()
    {
        QTest::addColumn<int>("noBackup");
        QTest::addColumn<int>("backups");
        // -1 is a mark for this test meaning that the preference is not stored at all. Any stored
        // value other than zero in these rows turns the backup off.
        QTest::newRow("missing: a backup") << -1 << 1;
        QTest::newRow("0: a backup") << 0 << 1;
        QTest::newRow("1: none") << 1 << 0;
        QTest::newRow("2: none") << 2 << 0;
    }
    void theBackupCanBeSwitchedOff()
    {
        QFETCH(int, noBackup);
        QFETCH(int, backups);
        if (noBackup >= 0)
            UserDefaults::standardUserDefaults().setIntegerForKey(noBackup,
                                                                  QStringLiteral("NoBackupForDelectedSelectedRecords"));
        TestDriver driver;
        EditorWindowController *wc = open(namedRecords(names("ABC")));
        QVERIFY(wc);
        selectOnly(wc, QStringLiteral("010"));
        // Calls the handler for the answered question directly, so no alert has to be answered.
        // The first button is Delete, as the order of the sheet's buttons shows.
        EditorWindowRecordsController::deleteAllSelectedRecordsDidEnd(wc, Alert::FirstButtonReturn);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(catalogNames(wc), names("AC"));
        QCOMPARE(backupFiles().size(), backups);
    }

    void aBackupThatFailsStopsTheDeletion()
    {
        TestDriver driver;
        // The folder is never created, so the backup cannot be written there.
        setDatafilesFolder(m_files.filePath(QStringLiteral("no such folder")));
        EditorWindowController *wc = open(namedRecords(names("ABC")));
        QVERIFY(wc);
        selectOnly(wc, QStringLiteral("110"));
        driver.answerAlertButton(QStringLiteral("Delete"));
        // Two answers are queued because two alerts follow each other: the question, then the
        // report that the backup failed.
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("not deleted"));
        QVERIFY(perform(wc, QStringLiteral("deleteAllSelectedRecords:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 2);
        QCOMPARE(driver.alerts().at(1).message, QStringLiteral("The selected records were not deleted."));
        QVERIFY2(driver.alerts().at(1).informative.contains(QLatin1String("nothing was deleted")),
                 qPrintable(driver.alerts().at(1).informative));
        QCOMPARE(catalogNames(wc), names("ABC"));
        // After the failure the user can try again from the same state: the records, the selection
        // of A and B and the unedited document are as before.
        QCOMPARE(selectedNames(wc), names("AB"));
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // A second window showing a record the bulk deletion removes shows what is left, as after a single deletion.
    void aWindowStillShowingADeletedRecord()
    {
        TestDriver driver;
        EditorWindowController *main = open(namedRecords(names("ABC")));
        QVERIFY(main);
        DatafileDocument *doc = main->document();
        auto *clone = new EditorWindowController(doc);
        doc->addWindowController(clone);
        clone->setIsClone(true);
        clone->prepare();
        clone->showWindow();
        clone->session().showRecordAtIndex(1);
        // A weak pointer lets the test watch B without keeping it alive itself.
        std::weak_ptr<RecordData> shownInClone = clone->session().shownRecord();
        QCOMPARE(shownName(clone), QStringLiteral("B"));

        // The clone refuses every deletion.
        for (const char *command : {"deleteRecord:", "deleteRecordWithoutWarning:", "deleteAllSelectedRecords:"})
            QVERIFY(!perform(clone, QString::fromLatin1(command)));
        // The direct calls get past the menu's check, so the controller has to refuse a clone on
        // its own. The three records seen through the main window show that it did.
        EditorWindowRecordsController::deleteRecordWithoutWarning(clone);
        EditorWindowRecordsController::deleteAllSelectedRecordsDidEnd(clone, Alert::FirstButtonReturn);
        QCOMPARE(main->session().catalog()->count(), 3);

        selectOnly(main, QStringLiteral("011"));
        EditorWindowRecordsController::deleteAllSelectedRecordsDidEnd(main, Alert::FirstButtonReturn);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(catalogNames(main), names("A"));
        QCOMPARE(shownName(clone), QStringLiteral("A"));
        // Once the clone has moved on to A, nothing may still hold B. A window that kept its old
        // record would keep this pointer from expiring.
        QVERIFY(shownInClone.expired());
    }
};

NORVANE_TEST_MAIN(TestDeletingRecords)
#include "test_deleting_records.moc"
