// Copies of a datafile as the other type, its selected records to a new file,
// splitting it, the clone window and showing the file in the file manager:
// each command from its menu item, the new files read back by Python's
// plistlib, the source as it is left.

#include "records_test_support.h"

#include "EditorWindowDatafileController.h"
#include "FreeformTextView.h"

#include <QFileInfo>
#include <QLineEdit>

using namespace recordstest;

namespace {

// Makes one record per character: "AB" gives the names A and B, with "city of A" and "text of A"
// for the first. Single letters let a whole catalog be compared as one short string. A sync ID
// goes into the settings only when one is given.
DatafileSpec letters(const QString &names, const QString &syncID = QString())
{
    DatafileSpec spec;
    spec.fieldNames = {QStringLiteral("Name"), QStringLiteral("City")};
    for (const QChar c : names)
        spec.records.append(RecordSpec{{QString(c), QStringLiteral("city of ") + c}, QStringLiteral("text of ") + c});
    if (!syncID.isEmpty())
        spec.settings->insert(QStringLiteral("SyncID"), plist::Value(syncID));
    return spec;
}

// The first field of every record of a written datafile, in catalog order (plistlib).
QString namesOnDisk(const QString &path)
{
    // Follows the catalog and not the record dictionary, so both order and membership are checked.
    // A record without the field shows as "?", while an entry naming no record raises an error in
    // Python.
    const QJsonDocument json = readWithPython(
        path, QStringLiteral("[''.join(d['Records'][e['Identifier']]['Fields'].get('%1', '?') for e in d['Catalog'])]")
                  .arg(fieldId(1)));
    // Without a string in the answer, the placeholder makes the comparison fail with something
    // readable, where an empty text could be taken for an empty datafile.
    return json.array().at(0).toString(QStringLiteral("(unreadable)"));
}

// The counterpart of namesOnDisk() for the open window: the same form, but read from memory, so
// the two can be held against the same expected string.
QString names(EditorWindowController *wc)
{
    return catalogNames(wc).join(QString());
}

// Compares QFileInfo objects and not strings, so two spellings of one path still match. The result
// is null when the file is not open, which the tests use to prove that a source was closed.
DatafileDocument *documentAt(const QString &path)
{
    for (Document *document : DocumentController::sharedDocumentController().documents()) {
        if (QFileInfo(document->fileURL()) == QFileInfo(path))
            return qobject_cast<DatafileDocument *>(document);
    }
    return nullptr;
}

}  // namespace

class TestDatafileCopies : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("copies")};
    // Lives for exactly one test. It is a member, and not a local as in a single test, so that
    // open() can move its clock and cleanup() can check it after the windows are closed.
    std::unique_ptr<TestDriver> m_driver;

    // Hands back the path of the written file on request, for tests that look at the source on
    // disk later.
    EditorWindowController *open(const DatafileSpec &spec, QString *path = nullptr)
    {
        EditorWindowController *wc = m_files.open(spec, path);
        // The password gate has run: the window may save.
        m_driver->advanceClock(1.1);
        return wc;
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void init()
    {
        setDatafilesFolder(datafilesFolder());
        QVERIFY(QDir().mkpath(datafilesFolder()));
        m_driver = std::make_unique<TestDriver>();
    }
    // The documents close before the check, so a question raised by closing counts as unexpected
    // too. This covers each test here, which is why none of them checks it on its own.
    void cleanup()
    {
        closeAllDocuments(*m_driver);
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
    }

    // The extension is only looked for in the last six characters. In "a.nv3 list" those are "3
    // list", so the title stays whole, and "A.nv3" has just five characters and keeps its
    // extension in front of "-Selected". For selected records only .nv3 is dropped; "Notes.nvm"
    // keeps its ending.
    void theSuggestedNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("copy");
        QTest::addColumn<QString>("suggested");
        using C = EditorWindowDatafileController::Copy;
        QTest::newRow("a desktop title as a mobile one") << "Addresses.nv3" << int(C::Mobile) << "Addresses.nvm";
        QTest::newRow("a mobile title as a desktop one") << "Notes.nvm" << int(C::Desktop) << "Notes.nv3";
        QTest::newRow("selected records of a desktop title") << "Addresses.nv3" << int(C::Selected)
                                                             << "Addresses-Selected";
        QTest::newRow("selected records of a mobile title") << "Notes.nvm" << int(C::Selected) << "Notes.nvm-Selected";
        QTest::newRow("a title without extension") << "Addresses" << int(C::Mobile) << "Addresses";
        QTest::newRow(".nv3 before the last six characters stays") << "a.nv3 list" << int(C::Mobile) << "a.nv3 list";
        QTest::newRow("a title shorter than six characters") << "A.nv3" << int(C::Selected) << "A.nv3-Selected";
    }
    void theSuggestedNames()
    {
        QFETCH(QString, title);
        // The kind of copy travels through the data table as an int, which needs no registration
        // with Qt's meta-type system, and is cast back for the call.
        QFETCH(int, copy);
        QFETCH(QString, suggested);
        QCOMPARE(EditorWindowDatafileController::suggestedName(title, EditorWindowDatafileController::Copy(copy)),
                 suggested);
    }

    // 1024 * 1000 bytes are 0.976 of a megabyte of 1024 * 1024 bytes, so the first value is
    // 450.976. Cutting gives 450.9 where rounding would give 451.0. A whole number still gets its
    // one decimal.
    void theMobileSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("cut, not rounded") << qint64(450 * 1024 * 1024 + 1024 * 1000) << "450.9";
        QTest::newRow("a whole number") << qint64(401LL * 1024 * 1024) << "401.0";
    }
    void theMobileSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(EditorWindowDatafileController::megabytesText(bytes), text);
    }

    // ---- copies as the other type

    void aMobileCopyTakesTheTextAndClosesTheSource()
    {
        // The source has a sync ID and a Windows line ending, both of which must not reach the
        // copy as they are.
        DatafileSpec spec = letters(QStringLiteral("AB"), QStringLiteral("5C4D3E2F-0000-4000-8000-000000000001"));
        spec.records[1].text = QStringLiteral("one\r\ntwo");
        QString source;
        EditorWindowController *wc = open(spec, &source);
        QVERIFY(wc);
        // An edit not yet written back goes into the copy.
        wc->freeformTextView()->setPlainText(QStringLiteral("typed into A"));
        const QString copy = m_files.filePath(QStringLiteral("mobile-copy.nvm"));
        // Both answers are queued before the command: first the panel for the copy, then the
        // question about the source, which has unsaved typing when it is closed.
        m_driver->answerSavePanel(copy);
        m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("save"));
        QVERIFY(perform(wc, QStringLiteral("saveAsOtherFormatDatafile:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->panels().size(), 1);
        // The panel offers only the other type, so the copy's extension and its contents agree.
        QCOMPARE(m_driver->panels().at(0).allowedFileTypes, QStringList{QStringLiteral("nvm")});

        // One expression fetches four things in a list: the data version, the sync ID or an empty
        // text, the texts in catalog order, and whether any record has styled text that is not
        // empty.
        const QJsonDocument json = readWithPython(
            copy, QStringLiteral("[d['Settings']['DataVersion'], d['Settings'].get('SyncID', ''), "
                                 "[d['Records'][e['Identifier']]['TextString'] for e in d['Catalog']], "
                                 "any('TextRTFD' in r and len(r['TextRTFD']) for r in d['Records'].values())]"));
        // The mobile type is written as version 2; the desktop copy in the next test has 1.
        QCOMPARE(json.array().at(0).toInt(), 2);
        // The copy must not carry the source's sync ID, or the two files would share one identity.
        QCOMPARE(json.array().at(1).toString(), QString());
        QCOMPARE(json.array().at(2).toArray().at(0).toString(), QStringLiteral("typed into A"));
        // Each of the two characters of "\r\n" becomes a line feed of its own, hence the empty
        // line between the words.
        QCOMPARE(json.array().at(2).toArray().at(1).toString(), QStringLiteral("one\n\ntwo"));
        QCOMPARE(json.array().at(3).toBool(), false);
        // The copy is open; the source went through its own close.
        QVERIFY(documentAt(copy));
        // "Don't Save" closed the source without writing the typed text to it; that text lives on
        // in the copy.
        QCOMPARE(documentAt(source), nullptr);
        QCOMPARE(documentAt(copy)->isMobile(), true);
    }

    void aDesktopCopyOfAMobileDatafile()
    {
        QString source;
        DatafileSpec spec = letters(QStringLiteral("AB"));
        // The file is written and opened by hand here because the test needs a name with the
        // mobile extension. That bypasses open(), so the clock has to be moved here as well.
        const QString path = m_files.filePath(QStringLiteral("phone.nvm"));
        QVERIFY(!writeDatafile(path, spec).isEmpty());
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        m_driver->advanceClock(1.1);
        const QString copy = m_files.filePath(QStringLiteral("phone.nv3"));
        m_driver->answerSavePanel(copy);
        // The same command as in the mobile test; the direction follows from the type of the
        // datafile in the window. No answer for a save question is queued, because nothing was
        // edited and the source should close without one.
        QVERIFY(perform(wc, QStringLiteral("saveAsOtherFormatDatafile:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->panels().at(0).allowedFileTypes, QStringList{QStringLiteral("nv3")});
        QCOMPARE(namesOnDisk(copy), QStringLiteral("AB"));
        QCOMPARE(readWithPython(copy, QStringLiteral("[d['Settings']['DataVersion']]")).array().at(0).toInt(), 1);
        QCOMPARE(documentAt(path), nullptr);
        QVERIFY(documentAt(copy));
    }

    // ---- the selected records, deleting them, splitting

    void theSelectedRecordsToANewFileLeaveTheSourceOpen()
    {
        QString source;
        EditorWindowController *wc = open(letters(QStringLiteral("ABCDE")), &source);
        QVERIFY(wc);
        // One digit per record in catalog order, 1 for selected: "01101" picks B, C and E out of
        // ABCDE.
        selectOnly(wc, QStringLiteral("01101"));
        const QString copy = m_files.filePath(QStringLiteral("selected.nv3"));
        m_driver->answerSavePanel(copy);
        QVERIFY(perform(wc, QStringLiteral("saveSelectedAs:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->panels().at(0).title, QStringLiteral("Save Selected Records to New File"));
        QCOMPARE(namesOnDisk(copy), QStringLiteral("BCE"));
        QVERIFY(documentAt(copy));
        // Unlike a copy as the other type, this command leaves the source open with its records
        // untouched.
        QCOMPARE(names(wc), QStringLiteral("ABCDE"));
        QCOMPARE(documentAt(source), wc->document());
    }

    // Seven records do not divide evenly: three stay (ABC) and the larger part of four moves
    // (DEFG).
    void splittingInHalfMovesTheSecondHalf()
    {
        QString source;
        EditorWindowController *wc = open(letters(QStringLiteral("ABCDEFG")), &source);
        QVERIFY(wc);
        const QString half = m_files.filePath(QStringLiteral("half.nv3"));
        // A newly opened datafile has all its records selected, so there is no subset to move and
        // the command asks first. The panel for the new file follows.
        m_driver->answerAlertButton(QStringLiteral("Split in half"), QStringLiteral("All records are selected."));
        m_driver->answerSavePanel(half);
        QVERIFY(perform(wc, QStringLiteral("splitDatafile:")));
        QVERIFY(m_driver->waitForIdle());
        // The split also saves the source without being told to. Both files have to be finished
        // before Python reads them.
        QVERIFY(WriteQueue::waitForAll(10000));
        QCOMPARE(names(wc), QStringLiteral("ABC"));
        QCOMPARE(wc->session().selectedRecordCount(), 3);
        QCOMPARE(namesOnDisk(half), QStringLiteral("DEFG"));
        QCOMPARE(namesOnDisk(source), QStringLiteral("ABC"));
        QVERIFY(documentAt(half));
    }

    // The column "left" is what the source must hold afterwards. Only a written new file may lead
    // to a deletion: in the other three rows all five records remain.
    void splittingASubset_data()
    {
        QTest::addColumn<QString>("target");  // "new", "cancel", "unwritable", "source"
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("alert");
        QTest::newRow("the subset moves") << "new" << "ACE" << "";
        QTest::newRow("a cancelled panel deletes nothing") << "cancel" << "ABCDE" << "";
        QTest::newRow("a failed write deletes nothing") << "unwritable" << "ABCDE" << "could not be written";
        QTest::newRow("the source itself is refused") << "source" << "ABCDE" << "is an open datafile";
    }
    void splittingASubset()
    {
        QFETCH(QString, target);
        QFETCH(QString, left);
        QFETCH(QString, alert);
        QString source;
        EditorWindowController *wc = open(letters(QStringLiteral("ABCDE")), &source);
        QVERIFY(wc);
        selectOnly(wc, QStringLiteral("01010"));
        // The target is part of the name, so no row can find a file that an earlier row left
        // behind.
        const QString moved = m_files.filePath(QStringLiteral("moved-%1.nv3").arg(target));
        if (target == QLatin1String("new"))
            m_driver->answerSavePanel(moved);
        else if (target == QLatin1String("cancel"))
            m_driver->cancelPanel();
        else if (target == QLatin1String("unwritable"))
            m_driver->answerSavePanel(m_files.filePath(QStringLiteral("no such folder/moved.nv3")));
        else if (target == QLatin1String("source"))
            m_driver->answerSavePanel(source);
        else
            QFAIL("unknown target");
        // Just the failed write and the refused source raise an alert; a cancelled panel must end
        // the command silently.
        if (!alert.isEmpty())
            m_driver->answerAlertButton(QStringLiteral("OK"), alert);
        QVERIFY(perform(wc, QStringLiteral("splitDatafile:")));
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(WriteQueue::waitForAll(10000));
        QCOMPARE(names(wc), left);
        // The count covers all the records left, 3 after the move and 5 otherwise, although only B
        // and D were selected before the command.
        QCOMPARE(wc->session().selectedRecordCount(), qint64(left.size()));
        if (target == QLatin1String("new")) {
            QCOMPARE(namesOnDisk(moved), QStringLiteral("BD"));
            QCOMPARE(namesOnDisk(source), QStringLiteral("ACE"));
        } else {
            // Read from disk as well, because a deletion in memory followed by a save would lose
            // records whose copy does not exist.
            QCOMPARE(namesOnDisk(source), QStringLiteral("ABCDE"));
        }
    }

    // A synced datafile has to remember which records went away. The identifiers are listed from
    // the back, so C (3) comes before B (2).
    void movedRecordsOfASyncedDatafileAreListedAsDeleted()
    {
        EditorWindowController *wc =
            open(letters(QStringLiteral("ABC"), QStringLiteral("5C4D3E2F-0000-4000-8000-000000000001")));
        QVERIFY(wc);
        selectOnly(wc, QStringLiteral("011"));
        m_driver->answerSavePanel(m_files.filePath(QStringLiteral("synced-part.nv3")));
        QVERIFY(perform(wc, QStringLiteral("splitDatafile:")));
        QVERIFY(m_driver->waitForIdle());
        const plist::ArrayPtr deleted = wc->settings()->deletedIdentifiers();
        QStringList listed;
        // The array may be null when nothing was listed. The loop is then skipped, and the
        // comparison fails on an empty list instead of a crash.
        for (qsizetype i = 0; deleted && i < deleted->size(); ++i)
            listed.append(deleted->value(i).toString());
        QCOMPARE(listed, (QStringList{recordId(3), recordId(2)}));
    }

    // Neither half could hold a record, so the command is refused outright. No answer is queued,
    // so a panel or question would be reported by cleanup().
    void aOneRecordDatafileIsNotSplit()
    {
        EditorWindowController *wc = open(letters(QStringLiteral("A")));
        QVERIFY(wc);
        QCOMPARE(perform(wc, QStringLiteral("splitDatafile:")), false);
        QCOMPARE(names(wc), QStringLiteral("A"));
    }

    // ---- the clone window

    void theCloneWindowFollowsAndRefusesEdits()
    {
        EditorWindowController *wc = open(letters(QStringLiteral("ABCD")));
        QVERIFY(wc);
        // The index counts from 0, so this shows C. The clone has to open on the same record and
        // not on the first one.
        wc->session().showRecordAtIndex(2);
        QVERIFY(perform(wc, QStringLiteral("openCloneWindow:")));
        QCOMPARE(wc->document()->windowControllers().size(), 2);
        // The main window was added to the document first, so the clone is the second controller.
        auto *clone = qobject_cast<EditorWindowController *>(wc->document()->windowControllers().at(1));
        QVERIFY(clone);
        QVERIFY(clone->session().isClone());
        // As the title bar shows it (without the edited mark's placeholder).
        QCOMPARE(clone->window()->windowTitle().remove(QStringLiteral("[*]")),
                 wc->window()->windowTitle().remove(QStringLiteral("[*]")) + QStringLiteral("-CLONE"));
        QCOMPARE(shownName(clone), QStringLiteral("C"));
        QCOMPARE(clone->searchField()->palette().color(QPalette::Base), QColor::fromRgbF(0.8f, 0.9f, 1.0f));
        // While a clone is open, the main window's free-form text is read-only as well.
        QCOMPARE(wc->freeformTextView()->isReadOnly(), true);
        // No second clone, and none of the editing commands in the clone.
        QCOMPARE(perform(wc, QStringLiteral("openCloneWindow:")), false);
        // A result of false means that the command was refused. Moving between records stays
        // allowed, because it changes nothing in the datafile.
        QCOMPARE(perform(clone, QStringLiteral("addRecord:")), false);
        QCOMPARE(perform(clone, QStringLiteral("splitDatafile:")), false);
        QCOMPARE(perform(clone, QStringLiteral("mergeDatafiles:")), false);
        QCOMPARE(perform(clone, QStringLiteral("goToNextRecord:")), true);
        // A bulk deletion in the main window: the clone shows what is left.
        selectOnly(wc, QStringLiteral("0011"));
        // C and D are about to move to this file. The clone stands on D by now, after the step to
        // the next record, so the record it shows is among those that disappear.
        m_driver->answerSavePanel(m_files.filePath(QStringLiteral("clone-part.nv3")));
        QVERIFY(perform(wc, QStringLiteral("splitDatafile:")));
        QVERIFY(m_driver->waitForIdle());
        // The deletion was made through the main window, yet the clone's catalog has shrunk with
        // it.
        QCOMPARE(names(clone), QStringLiteral("AB"));
        // Either remaining record will do. What matters is that the clone no longer shows one that
        // has been deleted.
        QVERIFY2(shownName(clone) == QLatin1String("A") || shownName(clone) == QLatin1String("B"),
                 qPrintable(shownName(clone)));
    }

    void theFileIsShownInTheFileManager()
    {
        QString source;
        EditorWindowController *wc = open(letters(QStringLiteral("A")), &source);
        QVERIFY(wc);
        // The driver records the request, so the test can compare the path it was given with that
        // of the open datafile.
        QVERIFY(perform(wc, QStringLiteral("revealInFinder:")));
        QCOMPARE(m_driver->revealedFiles(), QStringList{source});
    }
};

NORVANE_TEST_MAIN(TestDatafileCopies)
#include "test_datafile_copies.moc"
