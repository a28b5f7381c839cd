// Sorting the lines of the Freeform Text Area from the Sort menu, as a person
// does, and taking it back with Edit > Undo (or its key) and bringing it back
// with Redo: the lines keep their styles, the sorted text is written into the
// record, and the sort is refused where typing would be.

#include "selection_test_support.h"

#include "ActionRouter.h"
#include "FreeformLineSort.h"
#include "FreeformTextView.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

using namespace selecttest;

namespace {

// Both Sort items send the same action; the tag alone tells the direction.
constexpr int kAscending = 0;
constexpr int kDescending = 1;

// "Zebra", "apple" in bold and "Mango" in italics, as stored rich text.
QByteArray styledLines()
{
    QTextCharFormat plain, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    // The line breaks are plain and only the words are styled. The last line has no break, so a
    // sort that moved each break along with its line would run Mango and Zebra together.
    text::AttributedString styled(QStringLiteral("Zebra\n"), plain);
    styled.appendString(QStringLiteral("apple"), bold);
    styled.appendString(QStringLiteral("\n"), plain);
    styled.appendString(QStringLiteral("Mango"), italic);
    return text::writeRtfd(styled);
}

Datafile lines()
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    d.mode = QStringLiteral("Basic");
    // The tests pick records by index, so the order matters. Record 0 ends in a line break, record
    // 4 has two lines that differ only in case. Record 1 gives its text twice, plain and as rich
    // text, and the two must agree.
    d.records = {{{"plain"}, "b\na\n"}, {{"styled"}, "Zebra\napple\nMango", QDate(2007, 1, 1), styledLines()}, {{"one"}, "one line"}, {{"empty"}, ""},
                 {{"mixed"}, "Beta\nalpha\nGamma\nbeta"}};
    return d;
}

QString shownText(EditorWindowController *wc)
{
    return wc->freeformTextView()->rawString();
}

// "weight italic" of the character at the position of the shown text.
QString styleAt(EditorWindowController *wc, int position)
{
    QTextCursor cursor(wc->freeformTextView()->document());
    // charFormat() reports on the character before the cursor, so the cursor goes one past the
    // wanted character: for position 0 it stands at 1.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    return QStringLiteral("%1 %2").arg(format.fontWeight() >= QFont::Bold ? QStringLiteral("bold") : QStringLiteral("normal"),
                                       format.fontItalic() ? QStringLiteral("italic") : QStringLiteral("upright"));
}

}  // namespace

// Each test opens a datafile written from lines(), shows one record and sorts through the menu.
// The sort changes the shown text first; the record gets it when the window leaves that record,
// which is why several tests switch records before they look at the stored text or styles.
class TestLineSort : public SelectionTestBase {
    Q_OBJECT

    EditorWindowController *openLines() { return openWritten(QStringLiteral("lines"), lines()); }

    // Switching away also ends the editing of the record shown before. A failing QCOMPARE returns
    // from this helper only, and the calling test runs on, already marked as failed.
    void showRecord(EditorWindowController *wc, int index)
    {
        wc->session().showRecordAtIndex(index);
        QCOMPARE(wc->session().shownRecord()->identifier(), recordId(index));
    }

    // The result tells whether the item could be chosen, so callers wrap it in QVERIFY.
    bool sortLines(EditorWindowController *wc, int tag)
    {
        return choose(wc, QStringLiteral("Sort"), QStringLiteral("sortFreeformTextByLine:"), tag);
    }

private Q_SLOTS:
    void initTestCase() { prepareTestCase(); }
    // Runs before each data row, not just once per test, so no row sees the edits of another.
    void init() { startTest(); }
    void cleanup() { finishTest(); }

    void sortsTheLinesAndUndoes_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("sorted");

        // "b\na\n" splits into "b", "a" and an empty piece. The empty one sorts first, and joining
        // the three gives "\na\nb", with no break at the end.
        QTest::newRow("a final line break sorts first as an empty line") << 0 << kAscending << "\na\nb";
        // The result equals the stored text, and the test still expects an edited document, a new
        // modified date and an undo to take back.
        QTest::newRow("descending: the empty line goes last again") << 0 << kDescending << "b\na\n";
        // Beta and beta count as equal, and Beta is stored first, so it stays first.
        QTest::newRow("case is ignored, equal lines keep their order") << 4 << kAscending << "alpha\nBeta\nbeta\nGamma";
        // The exact reverse of the ascending result, equal lines included: beta now comes before
        // Beta.
        QTest::newRow("descending reverses that order") << 4 << kDescending << "Gamma\nbeta\nBeta\nalpha";
        QTest::newRow("one line sorts to itself") << 2 << kAscending << "one line";
        QTest::newRow("an empty text stays empty") << 3 << kAscending << "";
    }
    void sortsTheLinesAndUndoes()
    {
        QFETCH(int, record);
        QFETCH(int, tag);
        QFETCH(QString, sorted);
        EditorWindowController *wc = openLines();
        QVERIFY(wc);
        showRecord(wc, record);
        const QString before = shownText(wc);
        // Kept because the window moves on to another record below, while this one's date and text
        // are still to be read.
        const RecordDataPtr shown = wc->session().shownRecord();
        const std::optional<plist::Date> modifiedBefore = shown->modifiedDate();
        // The baseline for the check after the sort: opening and showing a record alone must not
        // count as an edit.
        QVERIFY(!wc->document()->isDocumentEdited());

        QVERIFY(sortLines(wc, tag));
        QCOMPARE(shownText(wc), sorted);
        QVERIFY(wc->document()->isDocumentEdited());
        QVERIFY(shown->modifiedDate() != modifiedBefore);
        // The date the sort gave the record; undo and redo below must leave it as it is.
        const std::optional<plist::Date> modifiedBySort = shown->modifiedDate();

        QVERIFY(choose(wc, QStringLiteral("Edit"), QStringLiteral("undo:")));
        QCOMPARE(shownText(wc), before);
        // The whole sort is a single step: one undo empties the list, and one redo brings it all
        // back.
        QVERIFY(!isEnabled(wc, QStringLiteral("Edit"), QStringLiteral("undo:")));
        QVERIFY(choose(wc, QStringLiteral("Edit"), QStringLiteral("redo:")));
        QCOMPARE(shownText(wc), sorted);
        QVERIFY(!isEnabled(wc, QStringLiteral("Edit"), QStringLiteral("redo:")));
        // Undo and redo do not stamp the record again.
        QCOMPARE(shown->modifiedDate(), modifiedBySort);

        // Leaving the record writes the sorted text into it.
        showRecord(wc, record == 0 ? 1 : 0);
        QCOMPARE(shown->textString(), sorted);
        // The undo ends with the record: once another is shown, the sort of the first can no
        // longer be taken back.
        QVERIFY(!isEnabled(wc, QStringLiteral("Edit"), QStringLiteral("undo:")));
    }

    void linesKeepTheirStyles()
    {
        EditorWindowController *wc = openLines();
        QVERIFY(wc);
        showRecord(wc, 1);
        QCOMPARE(shownText(wc), QStringLiteral("Zebra\napple\nMango"));
        // Taken with its styles, so that the undo below is held to more than the plain text.
        const text::AttributedString before = text::AttributedString::fromDocument(wc->freeformTextView()->document());
        // "Zebra\n" takes positions 0 to 5, so 6 is the first letter of apple.
        QCOMPARE(styleAt(wc, 6), QStringLiteral("bold upright"));

        QVERIFY(sortLines(wc, kAscending));
        QCOMPARE(shownText(wc), QStringLiteral("apple\nMango\nZebra"));
        // The sorted lines start at 0, 6 and 12, and each must have brought its own style along:
        // bold apple, italic Mango, plain Zebra.
        QCOMPARE(styleAt(wc, 0), QStringLiteral("bold upright"));
        QCOMPARE(styleAt(wc, 6), QStringLiteral("normal italic"));
        QCOMPARE(styleAt(wc, 12), QStringLiteral("normal upright"));

        // The keys of Undo and Redo, typed in the Freeform Text Area.
        wc->freeformTextView()->setFocus();
        // A widget has the keyboard focus only while its window is active, so the test waits for
        // that before it types.
        QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        QTest::keyClick(wc->freeformTextView(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(text::AttributedString::fromDocument(wc->freeformTextView()->document()).isEqual(before));
        QTest::keyClick(wc->freeformTextView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shownText(wc), QStringLiteral("apple\nMango\nZebra"));
        QCOMPARE(styleAt(wc, 0), QStringLiteral("bold upright"));

        // The sorted styles are what the record keeps.
        showRecord(wc, 0);
        // Coming back fills the view from the record again, so the styles read next are the stored
        // ones and not leftovers in the view.
        showRecord(wc, 1);
        QCOMPARE(styleAt(wc, 0), QStringLiteral("bold upright"));
        QCOMPARE(styleAt(wc, 6), QStringLiteral("normal italic"));
    }

    void typingTakesTheRedoAndIsTakenBackFirst()
    {
        EditorWindowController *wc = openLines();
        QVERIFY(wc);
        showRecord(wc, 4);
        QVERIFY(sortLines(wc, kAscending));
        // Typing after the sort is taken back before the sort is.
        QTextEdit *view = wc->freeformTextView();
        view->setFocus();
        // Moves to the end of the text, so the "!" lands right after Gamma.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("!"));
        QCOMPARE(shownText(wc), QStringLiteral("alpha\nBeta\nbeta\nGamma!"));
        // With the focus out of the text, Undo from the menu must still reach the changes made in
        // it, first the typing and then the sort.
        wc->editorTableController()->basicTableView()->setFocus();
        QVERIFY(choose(wc, QStringLiteral("Edit"), QStringLiteral("undo:")));
        QCOMPARE(shownText(wc), QStringLiteral("alpha\nBeta\nbeta\nGamma"));
        QVERIFY(choose(wc, QStringLiteral("Edit"), QStringLiteral("undo:")));
        QCOMPARE(shownText(wc), QStringLiteral("Beta\nalpha\nGamma\nbeta"));
        // Typing after undoing the sort: the sort cannot be brought back over it.
        view->setFocus();
        QTest::keyClicks(view, QStringLiteral("?"));
        QVERIFY(!isEnabled(wc, QStringLiteral("Edit"), QStringLiteral("redo:")));
        // Only the presence of the character is checked, so the test does not depend on where
        // undoing left the cursor.
        QVERIFY(shownText(wc).contains(QLatin1Char('?')));
    }

    void anUndoneSortAfterASaveLeavesTheDatafileToSave()
    {
        EditorWindowController *wc = openLines();
        QVERIFY(wc);
        showRecord(wc, 0);
        // The password gate lets the window save once it has run.
        m_driver->advanceClock(1.1);
        QVERIFY(sortLines(wc, kAscending));
        QVERIFY(ActionRouter::sendAction(QStringLiteral("saveDocument:"), nullptr, wc->window()));
        // The edited state is read only once the save has had time to finish.
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(!wc->document()->isDocumentEdited());
        // The save wrote "\na\nb". Taking the sort back shows "b\na\n" again, which now differs
        // from the disk although it is the text first opened.
        QVERIFY(choose(wc, QStringLiteral("Edit"), QStringLiteral("undo:")));
        QCOMPARE(shownText(wc), QStringLiteral("b\na\n"));
        QVERIFY2(wc->document()->isDocumentEdited(), "the text on disk is the sorted one: the undo is a change to save");
    }

    void refusedWhereTypingIs_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("a clone window") << "clone";
        QTest::newRow("a locked record") << "locked";
        QTest::newRow("synchronising") << "syncing";
    }
    void refusedWhereTypingIs()
    {
        QFETCH(QString, state);
        EditorWindowController *wc = openLines();
        QVERIFY(wc);
        showRecord(wc, 0);
        if (state == QLatin1String("clone")) {
            wc->setIsClone(true);
        } else if (state == QLatin1String("locked")) {
            wc->session().shownRecord()->setRecordLocked(true);
            // The lock was set on the record behind the window's back; showing it anew lets the
            // window take it up.
            wc->session().reloadShownRecord();
        } else if (state == QLatin1String("syncing")) {
            wc->setNowSyncing(true);
        } else {
            QFAIL("unknown operation");
        }
        QVERIFY(!isEnabled(wc, QStringLiteral("Sort"), QStringLiteral("sortFreeformTextByLine:"), kAscending));
        QVERIFY(!isEnabled(wc, QStringLiteral("Sort"), QStringLiteral("sortFreeformTextByLine:"), kDescending));
        // Not even when sent.
        FreeformLineSort::sortFreeformTextByLine(wc, nullptr);
        wc->setIsClone(false);
        wc->setNowSyncing(false);
        QCOMPARE(shownText(wc), QStringLiteral("b\na\n"));
        // The shown text and the stored one are checked apart, since a sort reaches the view
        // before it reaches the record.
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("b\na\n"));
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    void theTextSplitsAtEachSeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("lines") << "a\nb\nc" << "\n" << QStringList{"a", "b", "c"};
        // The reason a text with a final line break sorts with an empty line: n separators always
        // give n + 1 pieces.
        QTest::newRow("a final separator gives an empty last piece") << "a\n" << "\n" << QStringList{"a", ""};
        QTest::newRow("empty pieces stay") << "\n\n" << "\n" << QStringList{"", "", ""};
        QTest::newRow("an empty text is one empty piece") << "" << "\n" << QStringList{""};
        // Separators are taken from the left: of the three dashes the first two divide, and the
        // third begins the next piece.
        QTest::newRow("a longer separator") << "one--two---three" << "--" << QStringList{"one", "two", "-three"};
    }
    void theTextSplitsAtEachSeparator()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, pieces);
        // The whole text is bold, so each piece cut from it must be bold as well.
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        const text::AttributedString styled(text, bold);
        QStringList seen;
        for (const text::AttributedString &piece :
             FreeformLineSort::componentsOfAttributedStringSeparatedByString(styled, separator)) {
            seen.append(piece.string());
            // An empty piece has no character at index 0 to ask for its style.
            if (!piece.isEmpty())
                QCOMPARE(piece.attributesAtIndex(0).fontWeight(), int(QFont::Bold));
        }
        QCOMPARE(seen, pieces);
    }
};

// As the class with Q_OBJECT lives in this .cpp, its moc output is included after it.
NORVANE_TEST_MAIN(TestLineSort)
#include "test_line_sort.moc"
