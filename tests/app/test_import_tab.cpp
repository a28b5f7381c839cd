// Tab-delimited and contacts-export import through the File menu: the open
// panel and the options sheet answered as a person answers them, the new
// datafile saved through its Save panel and read back from the disk, and the
// records appended to or merged into the datafile in front.

#include "ImportTestSupport.h"

#include "platform/widgets/Sheets.h"

#include <QFile>

using namespace importtest;

// Drives the import commands by action name and checks what they leave behind. A typical test
// writes a small source file, queues any alert answer, and calls import() with a lambda that works
// the options sheet. It then reads the driver's record of panels, alerts and sheets, and the
// records in the editor or the saved datafile. The comparison of unexpected() with an empty string
// comes straight after import(), so a run that went astray stops there and not at a later, less
// telling check. Tests with a _data function run once per row.
class ImportTabTest : public ImportTestBase {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test and each data row, so datafiles, panels
    // and alerts start from nothing. Checks such as datafiles().size() being 1 depend on that.
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    // In "stored" the first string is the field names joined by commas, and each later string is
    // one record with its values joined by "|".
    void tabIntoANewDatafile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QStringList>("stored");

        // With names off the first line still sets the field count, but is kept as data: "a b c d"
        // gives fields 1 to 4 and is also the first record.
        QTest::newRow("numbered fields from 1")
            << QByteArray("a\tb\tc\td\n1\t2\t3\t4\n") << false << QStringList{"1,2,3,4", "a|b|c|d", "1|2|3|4"};
        QTest::newRow("the first line names the fields")
            << QByteArray("Name\tCity\r\nAnn\tOslo\r\n") << true << QStringList{"Name,City", "Ann|Oslo"};
        QTest::newRow("quotes and commas are ordinary characters")
            << QByteArray("\"x,y\"\t'q'\n") << false << QStringList{"1,2", "\"x,y\"|'q'"};
        // Three tabs split "a", "", "c", "", so four fields are made and the record reads "a||c|".
        QTest::newRow("two tabs make an empty value, a last tab another")
            << QByteArray("a\t\tc\t\n") << false << QStringList{"1,2,3,4", "a||c|"};
        // The first line has three pieces and fixes three fields, so "v" and "w" of the five-piece
        // second line have nowhere to go.
        QTest::newRow("pieces past the fields are dropped")
            << QByteArray("p\tq\tr\ns\tt\tu\tv\tw\n") << false << QStringList{"1,2,3", "p|q|r", "s|t|u"};
    }
    void tabIntoANewDatafile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, names);
        QFETCH(QStringList, stored);
        const QString saved = pathFor(QStringLiteral("Saved.nv3"));
        import(QStringLiteral("importTabDelimited:"), writeFile(QStringLiteral("list.tab"), file),
               [names](QWidget *dialog) { workSheet(dialog, Mode::CreateNew, names); }, saved);
        QCOMPARE(unexpected(), QString());

        // One open panel and one Save panel. The count is checked first because a failed QCOMPARE
        // leaves the test before at(0) and at(1) are reached.
        QCOMPARE(m_driver->panels().size(), 2);
        QCOMPARE(m_driver->panels().at(0).message, QStringLiteral("Select a Tab-delimited File to Import"));
        QCOMPARE(m_driver->panels().at(0).allowedFileTypes, QStringList{"tab"});
        // Saved at once, under the name the Save panel proposed and the user kept.
        QCOMPARE(m_driver->panels().at(1).name, QStringLiteral("list"));
        // Compares what reached the disk, while the checks below look at the window that stays
        // open.
        QCOMPARE(storedDatafile(saved), stored);
        QCOMPARE(datafiles().size(), 1);
        EditorWindowController *editor = editorOf(datafiles().first());
        QVERIFY(!editor->document()->isDocumentEdited());
        QCOMPARE(WindowTracker::shared().mainWindow(), editor->window());
        QCOMPARE(editor->recordNumberButton()->text(), QStringLiteral("#1"));
        QVERIFY(m_driver->alerts().isEmpty());
    }

    void tabAppendAndMergeSkipTheNamesLine_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::newRow("append") << false;
        QTest::newRow("merge") << true;
    }
    // The file holds a names line, a new record and a copy of the record already there. Append
    // adds both records, giving three rows; merge adds only "Cy|Rome" and leaves "Ann|Oslo" once,
    // giving two.
    void tabAppendAndMergeSkipTheNamesLine()
    {
        QFETCH(bool, merge);
        EditorWindowController *front =
            openDatafile(pathFor(QStringLiteral("Cities.nv3")), {QStringLiteral("Name"), QStringLiteral("City")},
                         {{"Ann", "Oslo"}}, QStringLiteral("List"));
        QVERIFY(front);
        import(QStringLiteral("importTabDelimited:"),
               writeFile(QStringLiteral("more.tab"), "Name\tCity\nCy\tRome\nAnn\tOslo\n"),
               [merge](QWidget *dialog) { workSheet(dialog, merge ? Mode::Merge : Mode::Append, true); });
        QCOMPARE(unexpected(), QString());
        QCOMPARE(listRows(front),
                 merge ? (QStringList{"Ann|Oslo|", "Cy|Rome|"}) : (QStringList{"Ann|Oslo|", "Cy|Rome|", "Ann|Oslo|"}));
        // The records are added in memory only, so the front datafile must be left marked as
        // edited.
        QVERIFY(front->document()->isDocumentEdited());
        // Nothing new was made, so nothing asked to be saved.
        QCOMPARE(m_driver->panels().size(), 1);
    }

    void tabAppendIsOfferedForTheFirstLinesPieceCount_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("offered");
        QTest::newRow("4 pieces for 4 fields") << QByteArray("a\tb\tc\td\n") << true;
        QTest::newRow("5 pieces for 4 fields") << QByteArray("a\tb\tc\td\te\n") << false;
    }
    // An open datafile of four fields is a target for a first line of four pieces. With five
    // pieces the sheet names no datafile, and the two marks after "new" change from "-" to "x".
    void tabAppendIsOfferedForTheFirstLinesPieceCount()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, offered);
        QVERIFY(openDatafile(pathFor(QStringLiteral("Four.nv3")), {"A", "B", "C", "D"}, {}));
        QString seen;
        import(QStringLiteral("importTabDelimited:"), writeFile(QStringLiteral("x.tab"), file), [&seen](QWidget *dialog) {
            // The state is read before Cancel is clicked, while the sheet is still up. It is
            // compared after import() because a failed QCOMPARE inside the lambda would leave only
            // the lambda, not the test.
            seen = sheetState(sheetOf(dialog));
            QTest::mouseClick(sheetOf(dialog)->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(unexpected(), QString());
        QCOMPARE(seen, offered ? QStringLiteral("new - - | - | Four")
                               : QStringLiteral("new x x | - | <No suitable datafile open>"));
    }

    // The single line is used up as field names, so no record is left to import. The alert
    // appears, the Save panel does not, and the new datafile stays open with its two named fields.
    void tabNamesLineAloneIsNotSaved()
    {
        // The answer is queued ahead because the alert comes up while import() is still running.
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        import(QStringLiteral("importTabDelimited:"), writeFile(QStringLiteral("names.tab"), "Name\tCity\n"),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew, true); });
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->alerts().size(), 1);
        QVERIFY(!m_driver->alerts().first().sheet);
        QCOMPARE(m_driver->panels().size(), 1);
        EditorWindowController *editor = editorOf(datafiles().first());
        QCOMPARE(fieldNames(editor), (QStringList{"Name", "City"}));
        // Two empty values joined by "|": one blank record, not an empty list.
        QCOMPARE(recordTexts(editor), QStringList{"|"});
    }

    // The first line names four fields without the sheet being told so. In the six-piece line "a"
    // to "c" fill the first three fields, "f" becomes the text, and "d" and "e" are dropped. The
    // two-piece line puts both pieces in fields and gets no text.
    void contactsIntoANewDatafile()
    {
        const QString saved = pathFor(QStringLiteral("Contacts.nv3"));
        import(QStringLiteral("importEntourageContacts:"),
               writeFile(QStringLiteral("contacts.txt"),
                         "First\tLast\tPhone\tMemo\nAnn\tLee\t555\tlikes tea\na\tb\tc\td\te\tf\nBo\tKim\n"),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, saved);
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).message, QStringLiteral("Select a Contacts File to Import"));
        // No file type is asked for here, unlike the tab import, which limits the panel to "tab".
        QVERIFY(m_driver->panels().at(0).allowedFileTypes.isEmpty());
        // The proposed name is fixed, not taken from contacts.txt as the tab import takes "list"
        // from list.tab.
        QCOMPARE(m_driver->panels().at(1).name, QStringLiteral("Entourage Contacts"));
        // The last column goes into the freeform text; its field stays empty.
        QCOMPARE(storedDatafile(saved),
                 (QStringList{"First,Last,Phone,Memo", "Ann|Lee|555| / likes tea", "a|b|c| / f", "Bo|Kim||"}));
        // The work ran under the window's progress sheet, which has gone again.
        bool progressShown = false;
        // Searches the sheets recorded during the run, since the progress sheet is no longer
        // attached by now. The options sheet may be among them, hence the match by object name; an
        // entry without a dialog is passed over.
        for (const TestDriver::ShownSheet &s : m_driver->sheets())
            progressShown = progressShown || (s.dialog && s.dialog->objectName() == QLatin1String("progressPanel"));
        QVERIFY(progressShown);
        QVERIFY(!Sheets::hasSheet(editorOf(datafiles().first())->window()));
    }

    // Differs from the tab import of a names line alone: the same alert is shown, but the datafile
    // is still saved, with its one blank record.
    void contactsHeaderAloneIsSavedWithOneEmptyRecord()
    {
        const QString saved = pathFor(QStringLiteral("Empty.nv3"));
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        import(QStringLiteral("importEntourageContacts:"), writeFile(QStringLiteral("header.txt"), "First\tLast\n"),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, saved);
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral(
                                   "No records were imported. / Either the file was empty, or it had the wrong format.")});
        QCOMPARE(storedDatafile(saved), (QStringList{"First,Last", "|"}));
    }

    // No names option is passed to the sheet, yet the header must not turn up as a record between
    // Zoe and Ann. The memo goes to the freeform text here too, leaving the fourth field empty.
    void contactsAppendNeverTakesTheHeader()
    {
        EditorWindowController *front = openDatafile(pathFor(QStringLiteral("People.nv3")),
                                                     {"First", "Last", "Phone", "Memo"}, {{"Zoe", "Ng", "1", ""}},
                                                     QStringLiteral("List"));
        import(QStringLiteral("importEntourageContacts:"),
               writeFile(QStringLiteral("contacts.txt"), "First\tLast\tPhone\tMemo\nAnn\tLee\t555\tlikes tea\n"),
               [](QWidget *dialog) { workSheet(dialog, Mode::Append); });
        QCOMPARE(unexpected(), QString());
        QCOMPARE(recordTexts(front), (QStringList{"Zoe|Ng|1|", "Ann|Lee|555| / likes tea"}));
        QCOMPARE(m_driver->panels().size(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after it
// for the test to link.
NORVANE_TEST_MAIN(ImportTabTest)
#include "test_import_tab.moc"
