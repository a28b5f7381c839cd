// How a hit is shown: a field in editing with the hit selected and the field
// coloured, a freeform hit selected, coloured and scrolled to; colours that are
// never stored; the List view; the empty record a reverse search leaves; and
// the options the Find and Replace panel passes (one field, whole words, the
// shown record only, no wrap, no beep for Multi-File Find).

#include "search_test_support.h"

#include "plist/KeyedArchive.h"

#include <QScrollBar>
#include <QUndoStack>

using namespace searchtest;

namespace {

// The offsets asserted below come from these strings: "tan" sits at 2 in "Catania", "cat" at 0 in
// "Catania" and at 3 in "Concat". Changing a value here shifts expected results in several tests.
// Phone is the hidden field, and the last record has neither a city nor a text.
Datafile towns()
{
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Phone")};
    d.hidden = {false, false, true};
    d.records = {{{QStringLiteral("Ann"), QStringLiteral("Catania"), QStringLiteral("555-0101")}, QStringLiteral("x")},
                 {{QStringLiteral("Bob"), QStringLiteral("Concat"), QStringLiteral("555-0202")}, QStringLiteral("y")},
                 {{QStringLiteral("yyxa-a-a"), QString(), QString()}, QString()}};
    return d;
}

// Each colour becomes its range and hex name, such as "0,7 #ff0000". An empty list gives an empty
// string, which is how a test checks that no colour is left.
QString colours(const QList<text::TemporaryColor> &list)
{
    QStringList out;
    for (const text::TemporaryColor &c : list)
        out.append(rangeText(c.range.location, c.range.length) + QLatin1Char(' ') + c.foreground.name());
    return out.join(QStringLiteral("; "));
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the slot it is named after.
class TestFindHits : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counted up before each file is written, so every data row gets its own name, starting with
    // hits1.nv3, in the one directory the tests share.
    int m_files = 0;

    EditorWindowController *openDatafile(const Datafile &spec)
    {
        return open(write(m_dir.filePath(QStringLiteral("hits%1.nv3").arg(++m_files)), spec));
    }

private Q_SLOTS:
    void initTestCase() { registerAll(); }
    // Runs after every data row as well as every plain test. The stored colour has to go, or a
    // blue left by one row would reach the later tests that expect #ff0000.
    void cleanup()
    {
        TestDriver driver;
        datafilefixtures::closeAllDocuments(driver);
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("GeneralSearchHitColor"));
    }

    void theHitColour_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("colour");
        QTest::newRow("none stored: red") << QByteArray() << "#ff0000";
        QTest::newRow("an archived colour") << plist::archiveColor({0.0, 0.0, 1.0, 1.0}) << "#0000ff";
        QTest::newRow("data that is no colour: red") << QByteArray("not an archive") << "#ff0000";
    }
    void theHitColour()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, colour);
        // An empty array stands for no stored value at all, so the default is left unset rather
        // than set to empty data. The third row does store bytes, which must then fail to
        // unarchive.
        if (!stored.isEmpty())
            UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(stored), QStringLiteral("GeneralSearchHitColor"));
        QCOMPARE(EditorSearchController::searchHitColor().name(), colour);
    }

    // The cell is in editing with the hit's range selected; the whole field
    // shows the hit colour; nothing is stored or marked.
    void aFieldHit()
    {
        TestDriver driver;
        EditorWindowController *wc = openDatafile(towns());
        // Capitals against "Catania" show that a search from the find box ignores case. The match
        // starts at 2 and is 3 long.
        typeIntoFindBox(wc, QStringLiteral("TAN"));
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(hitShown(wc), QStringLiteral("R0 F1 2,3"));
        EditorTableController *tc = wc->editorTableController();
        QCOMPARE(tc->fieldEditor()->string(), QStringLiteral("Catania"));
        // Rows of the Basic view are fields, so row 1 is City. In the List view tests a row is a
        // record.
        QCOMPARE(tc->basicTableView()->selectedRow(), 1);
        // The colour covers all 7 characters of the field although only 3 are selected.
        QCOMPARE(colours(tc->fieldEditor()->support()->temporaryColors()), QStringLiteral("0,7 #ff0000"));
        QCOMPARE(wc->session().lastHitField(), quint64(1));
        // Read from the record rather than the field editor, to show that being in editing has not
        // altered the stored value.
        QCOMPARE(wc->session().shownRecord()->fields()->value(fieldId(2)).toString(), QStringLiteral("Catania"));
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(wc->document()->undoManager()->count(), 0);
    }

    // Selected, coloured, scrolled into view; the colour goes when the selection
    // next changes and was never part of the text.
    void aFreeformHit()
    {
        TestDriver driver;
        Datafile spec = towns();
        QStringList lines;
        // Enough lines to push the needle out of view. The scroll bar is checked at 0 before the
        // search, so a later value above 0 can only come from showing the hit.
        for (int i = 0; i < 200; ++i)
            lines.append(QStringLiteral("line %1").arg(i));
        lines.append(QStringLiteral("the needle"));
        spec.records[0].text = lines.join(QLatin1Char('\n'));
        EditorWindowController *wc = openDatafile(spec);
        FreeformTextView *text = wc->freeformTextView();
        const QString before = text->rawString();
        QCOMPARE(text->verticalScrollBar()->value(), 0);
        typeIntoFindBox(wc, QStringLiteral("needle"));
        pressInFindBox(wc, Qt::Key_Return);
        // The 200 lines hold 60 + 630 + 800 characters and 200 line breaks, 1690 in all, and "the
        // " adds 4, so the needle starts at 1694.
        const qsizetype at = before.indexOf(QStringLiteral("needle"));
        QCOMPARE(hitShown(wc), QStringLiteral("R0 text %1,6 (%1,6)").arg(at));
        QCOMPARE(colours(text->support()->temporaryColors()), QStringLiteral("%1,6 #ff0000").arg(at));
        QVERIFY(text->verticalScrollBar()->value() > 0);
        // A moved scroll bar alone would not prove that the hit is visible, so the cursor must
        // also lie inside the viewport.
        QVERIFY(text->viewport()->rect().contains(text->cursorRect().center()));
        QCOMPARE(wc->session().lastHitField(), DatafileSession::FreeformTextHitField);
        QCOMPARE(text->rawString(), before);
        // A colour applied as a character format of the document would be an undoable change, so
        // an empty undo stack shows that it was not made that way.
        QVERIFY(!text->document()->isUndoAvailable());
        QVERIFY(!wc->document()->isDocumentEdited());
        // A click or a key moves the selection: the colour is gone.
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Left);
        QCOMPARE(colours(text->support()->temporaryColors()), QString());
        QCOMPARE(text->rawString(), before);
    }

    void theListView()
    {
        TestDriver driver;
        Datafile spec = towns();
        spec.settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        EditorWindowController *wc = openDatafile(spec);
        EditorTableController *tc = wc->editorTableController();
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        // A field the List view shows: its cell, in the record's row.
        typeIntoFindBox(wc, QStringLiteral("concat"));
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(hitShown(wc), QStringLiteral("R1 column 1 0,6"));
        QCOMPARE(tc->listTableView()->selectedRow(), 1);
        // A hidden field: only the row is selected, the find box keeps the focus.
        typeIntoFindBox(wc, QStringLiteral("0101"));
        // The search goes on from the hit in record 1, and "0101" occurs only in the phone number
        // of record 0, so it has to wrap to get there.
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(shownRecord(wc), QStringLiteral("R0"));
        QVERIFY(!tc->isEditing());
        QCOMPARE(tc->listTableView()->selectedRow(), 0);
        QVERIFY(wc->searchFieldAreaActive());
        // The hidden field is still remembered as the last hit, even though no cell could be shown
        // for it.
        QCOMPARE(wc->session().lastHitField(), quint64(2));
    }

    // Leaving an empty record for a hit elsewhere deletes it, backward only;
    // the window follows the found record to its new position.
    void theEmptyStartingRecord_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("hit");
        QTest::addColumn<QString>("status");
        // The R number names the record by its place in the file as written: the hit stays R2
        // although only two records are left and the status counts it as #2.
        QTest::newRow("reverse: deleted") << "Basic" << true << "R2 text 0,3 (0,3)" << "#2|2 of 2 selected";
        QTest::newRow("reverse, List view: the found row moved up") << "List" << true << "R2 column 0 0,3"
                                                                    << "#2|2 of 2 selected";
        QTest::newRow("forward: kept") << "Basic" << false << "R2 text 0,3 (0,3)" << "#3|3 of 3 selected";
    }
    void theEmptyStartingRecord()
    {
        QFETCH(QString, mode);
        QFETCH(bool, reverse);
        QFETCH(QString, hit);
        QFETCH(QString, status);
        TestDriver driver;
        Datafile spec;
        spec.fields = {QStringLiteral("Name")};
        // Record 0 is empty in both its field and its text, which is what lets it be deleted.
        // Record 1 holds "x" and so survives between it and the hit.
        spec.records = {{{QString()}, QString()}, {{QStringLiteral("x")}, QString()}, {{QString()}, QStringLiteral("cat")}};
        // The List view needs the hit in a field it can show as a cell, so "cat" moves from the
        // text to Name.
        if (mode == QLatin1String("List"))
            spec.records[2] = {{QStringLiteral("cat")}, QString()};
        spec.settings->insert(QStringLiteral("Mode"), plist::Value(mode));
        EditorWindowController *wc = openDatafile(spec);
        QCOMPARE(shownRecord(wc), QStringLiteral("R0"));
        typeIntoFindBox(wc, QStringLiteral("cat"));
        // Shift with Return searches backward. From record 0 that wraps straight to the last
        // record, where the hit is.
        pressInFindBox(wc, Qt::Key_Return, reverse ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(hitShown(wc), hit);
        QCOMPARE(wc->recordNumberButton()->text() + QLatin1Char('|') + wc->selectionButton()->text(), status);
        QCOMPARE(wc->session().lastHitField(),
                 mode == QLatin1String("List") ? quint64(0) : DatafileSession::FreeformTextHitField);
        // The only List row of the table is a reverse one, so the found record has always moved
        // from row 2 to row 1 here.
        if (mode == QLatin1String("List"))
            QCOMPARE(wc->editorTableController()->listTableView()->selectedRow(), 1);
        QCOMPARE(wc->document()->datafileRecords()->count(), reverse ? 2 : 3);
    }

    // The options the Find and Replace panel and Multi-File Find pass.
    void panelOptions_data()
    {
        QTest::addColumn<QString>("term");
        // A row carries one option at most, because the test compares the whole string with each
        // word.
        QTest::addColumn<QString>("options");  // scope N, word, limit, nowrap, multifile
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one field: the next hit in that field, then the wrap")
            << "cat" << "scope 1" << 0 << 3 << "R0 F1 0,3 | R1 F1 3,3 | R0 F1 0,3";
        // In "yyxa-a-a" the first "a-a" starts at 3, right after the x, and is no whole word. The
        // next starts at 5, inside the rejected one, so the search must resume one character on
        // and not after the candidate's end.
        QTest::newRow("whole words: the one overlapping a rejected candidate") << "a-a" << "word" << 0 << 1
                                                                              << "R2 F0 5,3";
        QTest::newRow("whole words: none") << "con" << "word" << 0 << 1 << "R0 - beep";
        QTest::newRow("the shown record only") << "bob" << "limit" << 0 << 1 << "R0 - beep";
        // The second search fails because "ann" occurs once in the record and the limit keeps it
        // from coming round to the same hit again.
        QTest::newRow("the shown record only: its hit") << "ann" << "limit" << 0 << 2
                                                        << "R0 F0 0,3 | R0 - beep";
        // Starts at record 1, so the only "ann" lies behind the search and could be reached only
        // by wrapping.
        QTest::newRow("no wrap") << "ann" << "nowrap" << 1 << 1 << "R1 - beep";
        QTest::newRow("Multi-File Find: no beep") << "zebra" << "multifile" << 0 << 1 << "R0 -";
        // The name in record 2 also contains a y, which this scope must pass over. The second
        // search wraps and finds the same single hit again.
        QTest::newRow("the text only") << "y" << "scope 1001" << 0 << 2 << "R1 text 0,1 (0,1) | R1 text 0,1 (0,1)";
    }
    void panelOptions()
    {
        QFETCH(QString, term);
        QFETCH(QString, options);
        QFETCH(int, start);
        QFETCH(int, times);
        QFETCH(QString, expected);
        TestDriver driver;
        EditorWindowController *wc = openDatafile(towns());
        wc->session().showRecordAtIndex(start);
        EditorSearchController *search = EditorSearchController::of(wc);
        quint64 scope = EditorSearchController::AllFieldsScope;
        // The number starts after the 6 characters of "scope ", so "scope 1" gives field 1. Any
        // other option leaves all fields in scope.
        if (options.startsWith(QLatin1String("scope ")))
            scope = options.mid(6).toULongLong();
        QStringList seen;
        for (int i = 0; i < times; ++i) {
            // The driver's count keeps growing, so a beep in this step shows only as a rise over
            // the count taken before the search.
            const int beeps = driver.beeps();
            const bool found = search->forwardSearchForString(term, wc, false, options == QLatin1String("word"), false,
                                                              scope, options != QLatin1String("nowrap"),
                                                              options == QLatin1String("limit"),
                                                              options == QLatin1String("multifile"));
            QString step = hitShown(wc);
            if (driver.beeps() > beeps)
                step += QStringLiteral(" beep");
            // A dash in the step means that no hit is shown, so the returned value has to agree
            // with what the window displays.
            QCOMPARE(found, !step.contains(QLatin1String(" -")));
            seen.append(step);
        }
        QCOMPARE(seen.join(QStringLiteral(" | ")), expected);
    }

    // An empty string finds nothing and changes nothing: no beep, no focus.
    void anEmptyStringChangesNothing()
    {
        TestDriver driver;
        EditorWindowController *wc = openDatafile(towns());
        EditorSearchController *search = EditorSearchController::of(wc);
        // The remembered field and the focus are set to known values first, so that a change made
        // by any of the four calls below would show.
        wc->session().setLastHitField(1);
        wc->freeformTextView()->setFocus();
        QVERIFY(!search->forwardSearchForString(QString(), wc, false, false, true, 1002, true, false, false));
        QVERIFY(!search->reverseSearchForString(QString(), wc, false, false, true, 1002));
        QVERIFY(!search->forwardSearchForArrayOfStrings({}, wc, false, false, true, 1002, true, false));
        QVERIFY(!search->reverseSearchForArrayOfStrings({}, wc, false, false, true, 1002));
        QCOMPARE(wc->session().lastHitField(), quint64(1));
        QVERIFY(wc->freeformTextAreaActive());
        QCOMPARE(driver.beeps(), 0);
    }
};

// The class is defined in a source file, so the moc output must be included here, after the class
// it refers to.
NORVANE_TEST_MAIN(TestFindHits)
#include "test_find_hits.moc"
