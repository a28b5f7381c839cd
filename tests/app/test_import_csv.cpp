// CSV and SSV import through the File menu, as a person runs it: the open panel
// answered, the options sheet worked through its cells, the alerts read; into
// a new datafile, appended to and merged into the datafile in front.

#include "ImportTestSupport.h"

#include "exchange/ImportCSVSheetController.h"
#include "model/DatafileRecordsData.h"
#include "LongJobSheets.h"

#include <QFile>
#include <QScopeGuard>
#include <QSet>

using namespace importtest;

// Each test writes a small file, runs the menu action on it and works the options sheet in a
// callback that import() calls while the sheet is up. Answers to alerts are queued before the
// import starts. Afterwards the test reads the editor, the alerts and the list of open datafiles,
// so that both what was made and what must not have been made are checked. Records are compared as
// text, their values joined with "|".
class ImportCSVTest : public ImportTestBase {
    Q_OBJECT

    // Imports the file through the action's menu item, answering the sheet with work.
private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    // The names column says whether the box for "the first line holds the names" is ticked. The
    // malformed column is the number the alert must report; 0 means that no alert may come.
    void intoANewDatafile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<int>("malformed");

        // Fields without names are numbered from 0, and the first line stays a record.
        QTest::newRow("numbered fields without names")
            << "importCSV:" << QByteArray("a,b,c,d\n1,2,3,4\n") << false << QStringList{"0", "1", "2", "3"}
            << QStringList{"a|b|c|d", "1|2|3|4"} << 0;
        // The comma within quotes belongs to the value, so the last line has two values and not
        // three.
        QTest::newRow("the first line names the fields")
            << "importCSV:" << QByteArray("Name,City\nAnn,Oslo\nBo,\"Rome, IT\"\n") << true
            << QStringList{"Name", "City"} << QStringList{"Ann|Oslo", "Bo|Rome, IT"} << 0;
        // The first line sets three fields. The blank line counts as one empty value with two
        // missing, and the line of five has two too many, which are joined onto its third value: 2
        // + 2 = 4 instances.
        QTest::newRow("missing and extra values are repaired and reported")
            << "importCSV:" << QByteArray("x,y,z\n\nA,B,C,D,E\n") << false << QStringList{"0", "1", "2"}
            << QStringList{"x|y|z", "|<MISSING FIELD>|<MISSING FIELD>", "A|B|C <EXTRA FIELD> D <EXTRA FIELD> E"} << 4;
        // A semicolon does not separate in CSV, so "Name;x" is a single field and the comma in the
        // next line gives one extra value. The byte e9 followed by a comma is not valid UTF-8; the
        // text is read as Windows-1252, where e9 is é and 80 is the euro sign.
        QTest::newRow("Windows-1252 bytes")
            << "importCSV:" << QByteArray("Name;x\r\nRen\xe9,\x80 5\r\n") << true << QStringList{"Name;x"}
            << QStringList{QString::fromUtf16(u"Ren\u00e9 <EXTRA FIELD> \u20ac 5")} << 1;
        // The literal is split after the mark because a hex escape takes in all hex digits that
        // follow, and "a" would be one. The mark must not end up in the first value, and a lone CR
        // has to end a line.
        QTest::newRow("UTF-8 with its mark, CR line ends")
            << "importCSV:" << QByteArray("\xef\xbb\xbf" "a,b\rc,d\r") << false << QStringList{"0", "1"}
            << QStringList{"a|b", "c|d"} << 0;
        // Doubled quotes become single ones even in a value that has no quotes around it: say
        // ""hi"" is read as say "hi".
        QTest::newRow("this program's export: doubled quotes, enclosing quotes only with a comma")
            << "importCSV:" << QByteArray("say \"\"hi\"\",x\n\"a,\"\"b\"\"\",y\n") << false << QStringList{"0", "1"}
            << QStringList{"say \"hi\"|x", "a,\"b\"|y"} << 0;
        // The length is given because the bytes contain NULs, at the first of which QByteArray
        // would otherwise stop: 2 for the mark, 20 for the ten characters of the first line and 12
        // for the six of the second make 34. The e9 is half of a UTF-16 unit here, not a
        // Windows-1252 byte.
        QTest::newRow("UTF-16 by its mark: its NUL bytes are text")
            << "importCSV:" << QByteArray("\xff\xfeN\0a\0m\0e\0,\0C\0i\0t\0y\0\n\0A\0n\0n\0,\0\xe9\0\n\0", 34) << true
            << QStringList{"Name", "City"} << QStringList{QString::fromUtf16(u"Ann|\u00e9")} << 0;
        // Each of the three control characters turns into one space, the one at the end of the
        // line included, while the tab is kept.
        QTest::newRow("control characters no datafile can hold become spaces")
            << "importCSV:" << QByteArray("a\x01" "b,c\x0c" "d\te\x1b\n") << false << QStringList{"0", "1"}
            << QStringList{"a b|c d\te "} << 0;
        // The quotes work as in CSV: the semicolon within them is text, so the line has three
        // values.
        QTest::newRow("SSV: semicolons separate, commas are text")
            << "importSSV:" << QByteArray("a;b,c;\"d;e\"\n") << false << QStringList{"0", "1", "2"}
            << QStringList{"a|b,c|d;e"} << 0;
    }
    void intoANewDatafile()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, file);
        QFETCH(bool, names);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, records);
        QFETCH(int, malformed);

        // The alert is answered only where one is due, so that in the other rows nothing stands
        // ready for an alert that should not come.
        if (malformed)
            m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("malformed"));
        import(action, writeFile(QStringLiteral("people.csv"), file),
               [names](QWidget *dialog) { workSheet(dialog, Mode::CreateNew, names); });
        QCOMPARE(unexpected(), QString());

        QCOMPARE(m_driver->panels().size(), 1);
        const TestDriver::ShownPanel panel = m_driver->panels().first();
        const bool csv = action == QLatin1String("importCSV:");
        QCOMPARE(panel.message, csv ? QStringLiteral("Select a CSV File to Import") : QStringLiteral("Select an SSV File to Import"));
        // Plain text types are allowed for both actions; only the last type differs between CSV
        // and SSV.
        QCOMPARE(panel.allowedFileTypes, (QStringList{"text", "txt", csv ? "csv" : "ssv"}));
        QVERIFY(m_driver->logLines().contains(QStringLiteral("NSModalResponseOK")));

        // The new datafile is the only one open: the sheet's host went with the sheet.
        QCOMPARE(datafiles().size(), 1);
        DatafileDocument *document = datafiles().first();
        EditorWindowController *editor = editorOf(document);
        QVERIFY(editor);
        QCOMPARE(fieldNames(editor), fields);
        QCOMPARE(recordTexts(editor), records);
        QCOMPARE(editor->session().catalog()->count(), qsizetype(records.size()));
        QCOMPARE(editor->recordNumberButton()->text(), QStringLiteral("#1"));
        QVERIFY(editor->window()->isVisible());
        QCOMPARE(WindowTracker::shared().mainWindow(), editor->window());
        // Shown, not saved: its Save panel will propose the file's name.
        QVERIFY(document->fileURL().isEmpty());
        QVERIFY(document->isDocumentEdited());
        // The proposed name is that of the imported file without its ending, "people" from
        // people.csv, while the window's title stays that of an untitled document.
        QCOMPARE(document->defaultDraftName(), QStringLiteral("people"));
        // No other datafile was made for the options sheet: this is the first untitled one.
        QCOMPARE(document->displayName(), QStringLiteral("Untitled"));
        QCOMPARE(m_controller->openDatafileCount(), 1);

        // Rows without malformed data end here. The rest checks that the alert came once, named
        // the right number and was shown as a sheet.
        if (!malformed) {
            QCOMPARE(m_driver->alerts().size(), 0);
            return;
        }
        QCOMPARE(m_driver->alerts().size(), 1);
        const TestDriver::ShownAlert alert = m_driver->alerts().first();
        QCOMPARE(alert.message, QStringLiteral("The imported file contained some malformed data."));
        QCOMPARE(alert.informative, QStringLiteral("There were %1 instances of extra or missing fields.\n\nSearch on "
                                                   "\"<EXTRA FIELD>\" and \"<MISSING FIELD>\" to see them.")
                                        .arg(malformed));
        QVERIFY(alert.sheet);
    }

    // With the open panel cancelled no sheet is expected, so this goes through chooseImport() and
    // not import(), whose callback would have nothing to work on.
    void cancelledOpenPanelMakesNothing()
    {
        m_driver->cancelPanel();
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importCSV:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().size(), 1);
        QVERIFY(m_driver->sheets().isEmpty());
        QVERIFY(m_driver->alerts().isEmpty());
        QVERIFY(datafiles().isEmpty());
    }

    void fileThatGivesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("informative");
        // All but the last of these rows share the first sentence. Where the file could not be
        // read as text, the reason follows after a blank line with the file's name; an empty file
        // gives no further reason.
        QTest::newRow("an empty file") << "empty" << "Either the file was empty, or it had the wrong format.";
        QTest::newRow("a file that has gone")
            << "missing"
            << "Either the file was empty, or it had the wrong format.\n\n\u201cgiven.csv\u201d could not be read: No such "
               "file or directory.";
        QTest::newRow("a picture") << "picture"
                                   << "Either the file was empty, or it had the wrong format.\n\n\u201cgiven.csv\u201d is "
                                      "not a text file: it holds binary data.";
        // The size has a message of its own, in place of the general sentence and not added to it.
        QTest::newRow("a file over 1 GB")
            << "huge" << "The file is too large to import: files of more than 1 GB cannot be imported.";
    }
    void fileThatGivesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, informative);
        const QString path = pathFor(QStringLiteral("given.csv"));
        if (kind == QLatin1String("empty")) {
            writeFile(QStringLiteral("given.csv"), QByteArray());
        } else if (kind == QLatin1String("huge")) {
            QFile file(path);  // sparse: it takes no room on the disk
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte more than 2^30, so the smallest size that is refused.
            QVERIFY(file.resize((qint64(1) << 30) + 1));
        } else if (kind == QLatin1String("picture")) {
            // The picture is given the name given.csv, so it can only be told from a text file by
            // its content.
            QVERIFY(!testsupport::copyFixture(QStringLiteral("exchange/picture.png"), path).isEmpty());
        } else if (kind != QLatin1String("missing")) {
            QFAIL("unknown kind of file");
        }
        m_driver->answerOpenPanel({path});
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importCSV:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("No records were imported. / ") + informative});
        // No host was made, so no sheet and no datafile.
        QVERIFY(m_driver->sheets().isEmpty());
        QVERIFY(datafiles().isEmpty());
        QCOMPARE(m_controller->openDatafileCount(), 0);
    }

    void cancelInTheSheetLeavesNothingOpen()
    {
        // Neither starting value is the one expected below, so the checks also fail if the
        // callback is never called.
        qsizetype openWhileAsked = -1;
        bool menuWindowWhileAsked = false;
        import(QStringLiteral("importCSV:"), writeFile(QStringLiteral("a.csv"), "a,b\n"), [&](QWidget *dialog) {
            openWhileAsked = datafiles().size();
            menuWindowWhileAsked = m_controller->menuHostWindow()->isVisible();
            QTest::mouseClick(sheetOf(dialog)->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(unexpected(), QString());
        // The sheet is shown on its own: no datafile, shown or not, carries it.
        QCOMPARE(openWhileAsked, 0);
        // The window that carries the menu is shown while the sheet asks and again after Cancel,
        // as no datafile window is there to carry it.
        QVERIFY(menuWindowWhileAsked);
        QVERIFY(m_driver->logLines().contains(QStringLiteral("NSModalResponseCancel")));
        QVERIFY(datafiles().isEmpty());
        QCOMPARE(m_controller->openDatafileCount(), 0);
        QVERIFY(m_controller->menuHostWindow()->isVisible());
        QVERIFY(!m_controller->lastDatafileClosing());
    }

    void appendAndMergeAreOfferedForTheSameFieldCount_data()
    {
        QTest::addColumn<int>("frontFields");
        QTest::addColumn<bool>("offered");
        // -1 stands for no datafile at all; 0 or more is the number of fields of the one opened in
        // front.
        QTest::newRow("no datafile open") << -1 << false;
        QTest::newRow("a front datafile of 3 fields, 4 values a line") << 3 << false;
        QTest::newRow("a front datafile of 4 fields, 4 values a line") << 4 << true;
    }
    void appendAndMergeAreOfferedForTheSameFieldCount()
    {
        QFETCH(int, frontFields);
        QFETCH(bool, offered);
        EditorWindowController *front = nullptr;
        if (frontFields >= 0) {
            QStringList fields;
            for (int f = 0; f < frontFields; ++f)
                fields.append(QStringLiteral("F%1").arg(f));
            front = openDatafile(pathFor(QStringLiteral("Front.nv3")), fields, {});
            QVERIFY(front);
        }
        QString seen, prompt;
        import(QStringLiteral("importCSV:"), writeFile(QStringLiteral("four.csv"), "a,b,c,d\n"), [&](QWidget *dialog) {
            seen = sheetState(sheetOf(dialog));
            prompt = sheetOf(dialog)->promptStat()->text();
            QTest::mouseClick(sheetOf(dialog)->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(unexpected(), QString());
        const QString name = offered ? QStringLiteral("Front") : QStringLiteral("<No suitable datafile open>");
        // The parts are the modes, the names box and the datafile offered. For four fields this
        // gives "new - - | - | Front"; otherwise append and merge are marked "x" and the
        // placeholder takes the name's place.
        QCOMPARE(seen, (offered ? QStringLiteral("new - - | - | ") : QStringLiteral("new x x | - | ")) + name);
        // The prompt names the imported file in either case, whether a datafile is offered or not.
        QCOMPARE(prompt, QString::fromUtf16(u"Import the records of \u201cfour.csv\u201d into:"));
    }

    void everyStartBeginsWithANewDatafileAndNoNames()
    {
        EditorWindowController *front =
            openDatafile(pathFor(QStringLiteral("Pairs.nv3")), {QStringLiteral("A"), QStringLiteral("B")}, {{"p", "q"}});
        QVERIFY(front);
        const QString file = writeFile(QStringLiteral("pairs.csv"), "p,q\nr,s\n");
        import(QStringLiteral("importCSV:"), file, [](QWidget *dialog) { workSheet(dialog, Mode::Merge, true); });
        // The file's first line equals the record already there, so the merge keeps one of them:
        // p|q and r|s.
        QCOMPARE(recordTexts(front), (QStringList{"p|q", "r|s"}));

        QString seen;
        import(QStringLiteral("importCSV:"), file, [&seen](QWidget *dialog) {
            seen = sheetState(sheetOf(dialog));
            QTest::mouseClick(sheetOf(dialog)->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(unexpected(), QString());
        // The run before chose Merge and ticked the names box, and the sheet shows neither. Append
        // and merge are offered because Pairs has two fields, as the file has values in a line.
        QCOMPARE(seen, QStringLiteral("new - - | - | Pairs"));
    }

    void appendFollowsTheLastRecordInListView()
    {
        EditorWindowController *front = openDatafile(pathFor(QStringLiteral("Books.nv3")),
                                                     {QStringLiteral("Title"), QStringLiteral("Year")},
                                                     {{"Dune", "1965"}, {"Emma", "1815"}}, QStringLiteral("List"));
        QVERIFY(front);
        // The second record is shown first, so that the move back to "#1" after the import can be
        // seen.
        front->session().showRecordAtIndex(1);
        // In append mode the names box is not looked at: the first line is a record too.
        import(QStringLiteral("importCSV:"), writeFile(QStringLiteral("more.csv"), "Ulysses,1922\nDune,1965\n"),
               [](QWidget *dialog) { workSheet(dialog, Mode::Append, true); });
        QCOMPARE(unexpected(), QString());

        // The last column is the freeform text's.
        QCOMPARE(listRows(front), (QStringList{"Dune|1965|", "Emma|1815|", "Ulysses|1922|", "Dune|1965|"}));
        // All four records are selected, the two old ones and the two just added.
        QCOMPARE(front->session().selectedRecordCount(), qint64(4));
        QCOMPARE(front->recordNumberButton()->text(), QStringLiteral("#1"));
        QVERIFY(front->document()->isDocumentEdited());
        QCOMPARE(datafiles(), QList<DatafileDocument *>{front->document()});
        QVERIFY(m_driver->alerts().isEmpty());
        // The new records carry the import's stamp.
        QVERIFY(front->session().recordAtIndex(2)->needsSync());
        QVERIFY(!front->session().recordAtIndex(0)->needsSync());
    }

    void appendOfManyLinesKeepsTheirOrderInListView()
    {
        // Enough lines that reading them and making their records is shared out
        // over several threads: the rows still come in the file's order, each its own record.
        EditorWindowController *front = openDatafile(pathFor(QStringLiteral("Many.nv3")),
                                                     {QStringLiteral("Name"), QStringLiteral("Number")},
                                                     {{"Dune", "1965"}, {"Emma", "1815"}}, QStringLiteral("List"));
        QVERIFY(front);
        // With the two records there before, the list must come to 45002 rows.
        constexpr int kLines = 45000;
        QByteArray file;
        QStringList expected{"Dune|1965|", "Emma|1815|"};
        int malformed = 0;
        for (int i = 0; i < kLines; ++i) {
            // Now and then a line with a value missing, in different pieces of the file.
            if (i % 4999 == 4998) {
                file += "short " + QByteArray::number(i) + "\r\n";
                expected.append(QStringLiteral("short %1|<MISSING FIELD>|").arg(i));
                ++malformed;
                continue;
            }
            // The comma in the quoted value makes a wrong split show up at once: i = 5 gives
            // "r,5",35 and has to come out as r,5|35.
            file += "\"r," + QByteArray::number(i) + "\"," + QByteArray::number(i * 7) + "\n";
            expected.append(QStringLiteral("r,%1|%2|").arg(i).arg(i * 7));
        }
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("malformed"));
        import(QStringLiteral("importCSV:"), writeFile(QStringLiteral("many.csv"), file),
               [](QWidget *dialog) { workSheet(dialog, Mode::Append); });
        QCOMPARE(unexpected(), QString());

        // Comparing the whole list finds a line that is lost, doubled or out of place anywhere,
        // also where two pieces meet.
        QCOMPARE(listRows(front), expected);
        QCOMPARE(front->session().selectedRecordCount(), qint64(kLines + 2));
        QCOMPARE(front->session().catalog()->count(), qsizetype(kLines + 2));
        QCOMPARE(front->recordNumberButton()->text(), QStringLiteral("#1"));
        QCOMPARE(m_driver->alerts().size(), 1);
        QCOMPARE(m_driver->alerts().first().informative,
                 QStringLiteral("There were %1 instances of extra or missing fields.\n\nSearch on \"<EXTRA FIELD>\" "
                                "and \"<MISSING FIELD>\" to see them.")
                     .arg(malformed));
        // Records made on different threads must not share an identifier: were two the same, the
        // set would be smaller than the number of records.
        QSet<QString> identifiers;
        for (qint64 i = 0; i < front->session().selectedRecordCount(); ++i) {
            const RecordDataPtr record = front->session().recordAtIndex(i);
            identifiers.insert(record->identifier());
            // The two records from before the import come first and carry no stamp; those from
            // index 2 on do.
            QCOMPARE(record->needsSync(), i >= 2);
        }
        QCOMPARE(identifiers.size(), qsizetype(kLines + 2));
        QVERIFY(front->document()->isDocumentEdited());
    }

    // The appended records are the datafile's as any other: saved in the file's
    // order with their values, each found by identity. Few lines are made on this
    // thread; many in pieces on several, stored as each piece is made.
    void appendedRecordsAreSavedInOrder_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("a few") << 3;
        // One line more than 1024, so that a last piece holding a single record is covered.
        QTest::newRow("one past a piece") << 1025;
        QTest::newRow("shared out over threads") << 12001;
    }
    void appendedRecordsAreSavedInOrder()
    {
        QFETCH(int, lines);
        const QString path = pathFor(QStringLiteral("Saved.nv3"));
        EditorWindowController *front = openDatafile(path, {QStringLiteral("Name"), QStringLiteral("Number")},
                                                     {{"Dune", "1965"}}, QStringLiteral("List"));
        QVERIFY(front);
        QByteArray file;
        // The file as read back begins with the field names, joined with a comma, followed by the
        // record that was there before. The loop adds the appended ones after it.
        QStringList expected{QStringLiteral("Name,Number"), QStringLiteral("Dune|1965")};
        for (int i = 0; i < lines; ++i) {
            // The number is in quotes though it contains no comma; the quotes must be gone from
            // the stored value.
            file += "n" + QByteArray::number(i) + ",\"" + QByteArray::number(i * 3) + "\"\n";
            expected.append(QStringLiteral("n%1|%2").arg(i).arg(i * 3));
        }
        import(QStringLiteral("importCSV:"), writeFile(QStringLiteral("lines.csv"), file),
               [](QWidget *dialog) { workSheet(dialog, Mode::Append); });
        QCOMPARE(unexpected(), QString());
        QCOMPARE(front->session().catalog()->count(), qsizetype(lines + 1));
        QCOMPARE(listRows(front).last(), QStringLiteral("n%1|%2|").arg(lines - 1).arg((lines - 1) * 3));

        const std::shared_ptr<DatafileRecordsData> records = front->document()->datafileRecords();
        QCOMPARE(records->count(), qsizetype(lines + 1));
        // The end is included because there are lines + 1 records: the old one at index 0 and the
        // appended ones from 1 to lines.
        for (qint64 i = 0; i <= lines; ++i) {
            const RecordDataPtr record = front->session().recordAtIndex(i);
            // Asks the stored records about the very object the session hands out, so the two have
            // to agree on which record it is, and not only on its values.
            QCOMPARE(records->identifierForRecord(record), record->identifier());
        }
        m_driver->advanceClock(1.1);  // the password gate of a window that became main
        front->document()->saveDocument(nullptr);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        // The edited mark may go a little after the driver is idle, so it is waited for. The file
        // is read only then, when the save has gone through.
        QTRY_VERIFY(!front->document()->isDocumentEdited());
        QCOMPARE(storedDatafile(path), expected);
    }

    // A merge worth a long job finds and takes out the duplicates behind its
    // sheet, without Stop (the records are in by then), and merges as ever.
    void mergeRemovesDuplicatesOldAndNewInSortOrder_data()
    {
        // The column decides whether the same merge is run as a long job; the records must come
        // out the same either way.
        QTest::addColumn<bool>("long_");
        QTest::newRow("here and now") << false;
        QTest::newRow("behind its sheet") << true;
    }
    void mergeRemovesDuplicatesOldAndNewInSortOrder()
    {
        QFETCH(bool, long_);
        EditorWindowController *front = openDatafile(pathFor(QStringLiteral("Merge.nv3")),
                                                     {QStringLiteral("F1"), QStringLiteral("F2")},
                                                     {{"x", "y"}, {"a", "b"}}, QStringLiteral("List"));
        QVERIFY(front);
        // Declared before sheets, so it runs after sheets is gone. It also runs when a failed
        // check leaves the test early, which keeps the changed job settings out of the tests that
        // follow.
        const auto restore = qScopeGuard([] { LongJobSheets::reset(); });
        LongJobSheets sheets;
        // The steps of an import are queued here one by one and not through import(), as in the
        // long row a second sheet comes up after the options.
        m_driver->answerOpenPanel({writeFile(QStringLiteral("merge.csv"), "a,b\nx,y\nq,r\n")});
        m_driver->answerSheet([](QWidget *dialog) { workSheet(dialog, Mode::Merge); });
        if (long_) {
            sheets.note();
            // The five records merged make a long job; the file's few bytes do not.
            LongJob::setItemsForWorkerForTesting(5);
            LongJob::setStartDelayForTesting(std::chrono::milliseconds(800));
            m_driver->leaveSheetOpen();
        }
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importCSV:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        // Two records and three lines make five, of which a|b and x|y are each there twice. Three
        // are left, and they are sorted, not in the order of the file or of the datafile.
        QCOMPARE(listRows(front), (QStringList{"a|b|", "q|r|", "x|y|"}));
        QCOMPARE(front->session().catalog()->count(), qsizetype(3));
        QVERIFY(front->document()->isDocumentEdited());
        // The long row must show the merging sheet exactly once and the short row none.
        QCOMPARE(sheets.shown, long_ ? QStringList{QStringLiteral("Merging… []")} : QStringList());
        // No job's sheet may still be up once the import is over.
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // What is changed in each row happens between the sheet offering a datafile and the choice of
    // Append. The first two make that datafile unfit, the third only puts another one before it.
    void theOfferedDatafileChangedWhileTheSheetWasUp_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("it was closed") << "close";
        QTest::newRow("it got another field") << "field";
        QTest::newRow("another datafile came to the front") << "front";
    }
    void theOfferedDatafileChangedWhileTheSheetWasUp()
    {
        QFETCH(QString, change);
        EditorWindowController *offered =
            openDatafile(pathFor(QStringLiteral("Offered.nv3")), {QStringLiteral("A"), QStringLiteral("B")}, {{"1", "2"}});
        QVERIFY(offered);
        // QPointer becomes null when the document is deleted, so it can still be asked at the end
        // of the test, when the row that closes the datafile has left nothing behind it.
        QPointer<DatafileDocument> offeredDocument = offered->document();
        EditorWindowController *other = nullptr;
        // Queued in all three rows, though the one with another datafile in front must end without
        // an alert; that is checked there.
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        import(QStringLiteral("importCSV:"), writeFile(QStringLiteral("two.csv"), "p,q\n"), [&](QWidget *dialog) {
            if (change == QLatin1String("close")) {
                offeredDocument->close();
            } else if (change == QLatin1String("field")) {
                // Three fields no longer match the two values in a line, which they did when the
                // sheet came up.
                offered->addField(QStringLiteral("C"));
            } else if (change == QLatin1String("front")) {
                // Only the window the sheet named is written into, whatever is in front.
                other = openDatafile(pathFor(QStringLiteral("Other.nv3")), {QStringLiteral("X"), QStringLiteral("Y")},
                                     {{"o", "o"}});
            } else {
                QFAIL("unknown change");
            }
            workSheet(dialog, Mode::Append);
        });
        QCOMPARE(unexpected(), QString());
        // The record went to the datafile the sheet had named, and the one now in front, which
        // would have suited too with its two fields, is unchanged.
        if (change == QLatin1String("front")) {
            QCOMPARE(recordTexts(offered), (QStringList{"1|2", "p|q"}));
            QCOMPARE(recordTexts(other), QStringList{"o|o"});
            QVERIFY(m_driver->alerts().isEmpty());
            return;
        }
        QCOMPARE(alertTexts(), QStringList{QStringLiteral("No records were imported. / The datafile to import into was "
                                                          "closed, or its fields changed, while the import options "
                                                          "were shown.")});
        // Nothing was written: the new field (first in the list) is empty, the records are as they were.
        if (change == QLatin1String("field"))
            QCOMPARE(recordTexts(offered), QStringList{"|1|2"});
        // One datafile is left after the added field, none after the close.
        QCOMPARE(datafiles().size(), offeredDocument ? 1 : 0);
    }

    // With the names box ticked the only line is used up for the fields, so no record is left to
    // import. The alert says so, yet the datafile is made, with the two fields named.
    void aNamesLineAloneMakesFieldsAndOneEmptyRecord()
    {
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        import(QStringLiteral("importCSV:"), writeFile(QStringLiteral("names.csv"), "Name,City\n"),
               [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew, true); });
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral(
                                   "No records were imported. / Either the file was empty, or it had the wrong format.")});
        QCOMPARE(datafiles().size(), 1);
        EditorWindowController *editor = editorOf(datafiles().first());
        QCOMPARE(fieldNames(editor), (QStringList{"Name", "City"}));
        // A single "|" is one record of two empty values.
        QCOMPARE(recordTexts(editor), QStringList{"|"});
    }
};

// The test class is run by the main function this makes, so the file is a program of its own like
// the other tests.
NORVANE_TEST_MAIN(ImportCSVTest)
#include "test_import_csv.moc"
