// Find and Replace as a person uses it: the panel's text views typed into, its
// boxes and "Search in" pop-up set, its buttons clicked; and what then shows in
// the List view, the Freeform Text Area and the alert that counts the changes,
// or the beep of a refusal.

#include "selection_test_support.h"

#include "EditorSearchController.h"
#include "FieldEditor.h"
#include "FindAndReplaceController.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

using namespace selecttest;

namespace {

// "a cat here, a cat there", both cats bold.
QByteArray boldCatsRtfd()
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The pieces join to "a cat here, a cat there", with bold at offsets 2 to 4 and 14 to 16;
    // boldMarked shows it as "a [cat] here, a [cat] there".
    text::AttributedString s(QStringLiteral("a "));
    s.appendString(QStringLiteral("cat"), bold);
    s.appendString(QStringLiteral(" here, a "), QTextCharFormat());
    s.appendString(QStringLiteral("cat"), bold);
    s.appendString(QStringLiteral(" there"), QTextCharFormat());
    return text::writeRtfd(s);
}

// The characters of a text with those in bold in brackets: "a [dog] here".
QString boldMarked(const QTextDocument *document)
{
    const text::AttributedString s = text::AttributedString::fromDocument(document);
    QString marked;
    bool inBold = false;
    // A bracket goes in where boldness changes, before the character that changes it. In "a dog
    // here" with dog bold, offset 2 adds "[" and offset 5 adds "]".
    for (qsizetype i = 0; i < s.length(); ++i) {
        // Weights heavier than Bold count as bold too.
        const bool bold = s.attributesAtIndex(i).fontWeight() >= QFont::Bold;
        if (bold != inBold)
            marked += bold ? QLatin1Char('[') : QLatin1Char(']');
        inBold = bold;
        marked += s.string().at(i);
    }
    // Bold that runs to the end has no later character to close it, so its bracket is added here.
    return inBold ? marked + QLatin1Char(']') : marked;
}

}  // namespace

// A test writes and opens a small datafile, works the panel through fillPanel and click, then
// compares the list, the text view, the record, the alerts and the beeps. The panel is made at a
// test's first fillPanel and kept until cleanup, so a second fillPanel in the same test meets the
// state the first one left.
class TestReplace : public SelectionTestBase {
    Q_OBJECT

    std::unique_ptr<FindAndReplaceController> m_panel;

    EditorWindowController *openDatafile(const Datafile &spec) { return openWritten(QStringLiteral("replace"), spec); }

    // The panel brought up as the Edit menu's item does, the texts typed into it
    // and the boxes ("case", "whole", "record") and "Search in" item set.
    FindAndReplaceController *fillPanel(const QString &find, const QString &replacement, const QString &options = {},
                                        const QString &searchIn = {})
    {
        if (!m_panel)
            m_panel = std::make_unique<FindAndReplaceController>();
        // Runs on later calls too, so a test that fills the panel twice brings the same panel up
        // again.
        m_panel->openFindAndReplaceDialog();
        FindAndReplaceController *p = m_panel.get();
        // Select All and Delete come first because a reused panel still holds the earlier text. An
        // empty text types nothing and so leaves the view empty.
        const auto type = [](QPlainTextEdit *view, const QString &text) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_Delete);
            QTest::keyClicks(view, text);
        };
        type(p->findWhatView(), find);
        type(p->replaceWithView(), replacement);
        // With the default empty options the list is empty, and the loop below leaves all three
        // boxes unticked.
        const QStringList on = options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A click toggles a box, so it is given only where the state differs from the wanted one.
        // This also unticks what an earlier call ticked.
        for (const auto &[box, name] : {std::pair{p->caseSensitive(), "case"}, std::pair{p->wholeWord(), "whole"},
                                        std::pair{p->limitToCurrentRecord(), "record"}})
            if (box->isChecked() != on.contains(QString::fromLatin1(name)))
                clickOn(box);
        // Without a name the pop-up keeps its present item. selectField runs only when chooseItem
        // reports that the item was chosen.
        if (!searchIn.isEmpty()) {
            if (chooseItem(p->searchIn(), searchIn))
                p->selectField();
        }
        // m_panel keeps ownership; the pointer is good until cleanup resets it.
        return p;
    }

    // Waits after the click because Replace All may do its work on a worker, and the results must
    // be in before the caller compares them. A failed QVERIFY marks the test as failed but returns
    // from this helper only, not from its caller.
    void click(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(m_driver->waitForIdle());
    }

    // The record's text in the Freeform Text Area once it is shown.
    static QString shownText(EditorWindowController *wc) { return wc->freeformTextView()->toPlainText(); }

private Q_SLOTS:
    void initTestCase() { prepareTestCase(); }
    void init()
    {
        startTest();
        // With this preference off, a Next that has nothing to find stays silent, as a row of
        // refusalsBeep shows. Turning it on gives the checks for zero beeps their meaning.
        UserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("GeneralBeepWhenFindFails"));
    }
    void cleanup()
    {
        // Dropping the panel here makes the next test's fillPanel build a new one, with no texts
        // or boxes carried over from this test.
        m_panel.reset();
        finishTest();
    }

    void replaceAllCountsEveryChange_data()
    {
        // Both records get the same note and text, so the number in the message is twice the
        // changes made in one record.
        QTest::addColumn<QString>("note");  // the field of the two records
        QTest::addColumn<QString>("text");  // their freeform text
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("searchIn");
        QTest::addColumn<QString>("noteAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QString>("message");

        // From the end, "aa" is first met at offsets 1 and 2, which gives "ab"; a walk from the
        // start would give "ba". The single "a" left over matches nothing, so each record counts
        // one change.
        QTest::newRow("overlapping: the walk starts at the end") << "aaa" << "" << "aa" << "b" << "" << ""
                                                                 << "ab" << "" << "Number of changes made: 2";
        // Each of the three letters turns into two, so a record ends with six letters after three
        // changes. Searching the new text again would find more "a" without end.
        QTest::newRow("a replacement holding the string is not searched again")
            << "aaa" << "" << "a" << "aa" << "" << "" << "aaaaaa" << "" << "Number of changes made: 6";
        // Two hits in the note and one in the text make three for a record, six in all.
        QTest::newRow("case ignored") << "Cat or CAT" << "cat" << "cat" << "dog" << "" << ""
                                      << "dog or dog" << "dog" << "Number of changes made: 6";
        // Also the row where the datafile must stay unedited.
        QTest::newRow("case counts") << "Cat" << "Cat" << "cat" << "dog" << "case" << "" << "Cat" << "Cat"
                                     << "No changes were made.";
        // The "cat" that ends "concat" has a letter before it and so is no whole word. Two hits in
        // each note make four.
        QTest::newRow("whole words: concat stays") << "cat concat cat" << "concat" << "cat" << "dog" << "whole" << ""
                                                   << "dog concat dog" << "concat" << "Number of changes made: 4";
        // After the last "cat" has become "x", the first still ends at the hyphen and so remains a
        // whole word.
        QTest::newRow("a whole word next to the new text") << "cat-cat" << "" << "cat" << "x" << "whole" << ""
                                                           << "x-x" << "" << "Number of changes made: 4";
        QTest::newRow("the freeform text only") << "cat" << "a cat" << "cat" << "dog" << "" << "Freeform Text Area"
                                                << "cat" << "a dog" << "Number of changes made: 2";
        QTest::newRow("one field only") << "cat" << "a cat" << "cat" << "dog" << "" << "Note" << "dog" << "a cat"
                                        << "Number of changes made: 2";
        // The space before the removed word stays, so the note ends as "a " and not "a".
        QTest::newRow("replaced by nothing") << "a cat" << "" << "cat" << "" << "" << "" << "a " << ""
                                             << "Number of changes made: 2";
    }
    void replaceAllCountsEveryChange()
    {
        QFETCH(QString, note);
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, options);
        QFETCH(QString, searchIn);
        QFETCH(QString, noteAfter);
        QFETCH(QString, textAfter);
        QFETCH(QString, message);
        Datafile spec;
        spec.fields = {QStringLiteral("Name"), QStringLiteral("Note")};
        // The names "one" and "two" hold none of the strings searched for, so the Name field adds
        // nothing to the counts.
        spec.records = {{{"one", note}, text}, {{"two", note}, text}};
        EditorWindowController *wc = openDatafile(spec);
        QVERIFY(wc);
        FindAndReplaceController *panel = fillPanel(find, replacement, options, searchIn);
        QCOMPARE(panel->datafileNameLabel()->text(), WindowController::displayedTitle(wc->window()));
        // The answer is set before the click, since the alert comes up while click is still
        // waiting.
        m_driver->answerAlert(Alert::FirstButtonReturn);
        click(panel->replaceAllButton());
        QCOMPARE(m_driver->alertMessages(), QStringList{message});
        // Column 0 is Name, column 1 is Note.
        QCOMPARE(listColumn(wc, 1), (QStringList{noteAfter, noteAfter}));
        QCOMPARE(shownText(wc), textAfter);
        // The edited mark must follow real changes: a run that finds nothing leaves it unset.
        QCOMPARE(wc->document()->isDocumentEdited(), message != QLatin1String("No changes were made."));
        QCOMPARE(m_driver->beeps(), 0);
    }

    void replaceAllKeepsTheStylesAroundTheReplacedText()
    {
        Datafile spec;
        spec.fields = {QStringLiteral("Name")};
        // The styled record has two hits and the plain one has one, which makes the three changes
        // expected below; neither name contains "cat".
        spec.records = {{{"rich"}, "a cat here, a cat there", QDate(2007, 1, 1), boldCatsRtfd()}, {{"plain"}, "cat"}};
        EditorWindowController *wc = openDatafile(spec);
        QVERIFY(wc);
        // Checked before replacing, so that bold lost in writing or opening is not taken for a
        // fault of Replace All.
        QCOMPARE(boldMarked(wc->freeformTextView()->document()), QStringLiteral("a [cat] here, a [cat] there"));
        FindAndReplaceController *panel = fillPanel(QStringLiteral("cat"), QStringLiteral("dog"));
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("Number of changes made: 3"));
        click(panel->replaceAllButton());
        QCOMPARE(boldMarked(wc->freeformTextView()->document()), QStringLiteral("a [dog] here, a [dog] there"));
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("a dog here, a dog there"));
        // The record keeps the styled text.
        const std::optional<text::AttributedString> stored =
            text::attributedStringFromRtfd(wc->session().shownRecord()->textRTFD());
        // Here the characters read back from the stored RTFD are compared; the bold was checked
        // through the text view above.
        QVERIFY(stored);
        QCOMPARE(stored->string(), QStringLiteral("a dog here, a dog there"));
        // With a single field, column 1 is the one after Name and shows the freeform text.
        QCOMPARE(listColumn(wc, 1), (QStringList{"a dog here, a dog there", "dog"}));
    }

    void replaceAllPassesOverWhatItMayNotChange()
    {
        Datafile spec;
        spec.fields = {QStringLiteral("Name")};
        spec.records = {{{"cat one"}, ""}, {{"cat two"}, ""}, {{"cat three"}, ""}, {{"cat four"}, ""}};
        EditorWindowController *wc = openDatafile(spec);
        QVERIFY(wc);
        // The second record locked, the fourth omitted, the third shown.
        wc->session().recordAtIndex(1)->setRecordLocked(true);
        // Omitting works on the current record, so the fourth is shown first. Moving on to the
        // third afterwards means that the first record being shown later can only come from the
        // replacing.
        wc->session().showRecordAtIndex(3);
        QVERIFY(choose(wc, QStringLiteral("Select"), QStringLiteral("deselectCurrentRecord:")));
        wc->session().showRecordAtIndex(2);
        FindAndReplaceController *panel = fillPanel(QStringLiteral("cat"), QStringLiteral("dog"));
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("Number of changes made: 2"));
        click(panel->replaceAllButton());
        // Three rows, because the omitted record is not listed. "cat two" stays as it was because
        // its record is locked.
        QCOMPARE(listColumn(wc), (QStringList{"dog one", "cat two", "dog three"}));
        // Replacing starts from the first record, and shows it.
        QCOMPARE(shownName(wc), QStringLiteral("dog one"));
        // This record only: the shown one.
        wc->session().showRecordAtIndex(2);
        // "dog one" also contains the string, so its staying unchanged shows that the limit to the
        // current record holds.
        fillPanel(QStringLiteral("dog"), QStringLiteral("cow"), QStringLiteral("record"));
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("Number of changes made: 1"));
        click(panel->replaceAllButton());
        QCOMPARE(listColumn(wc), (QStringList{"dog one", "cat two", "cow three"}));
        QCOMPARE(shownName(wc), QStringLiteral("cow three"));
        QCOMPARE(m_driver->alerts().size(), 2);
    }

    void aDatafileWithoutFieldsReplacesInItsText()
    {
        Datafile spec;
        spec.mode = QStringLiteral("Basic");
        // The field list is empty; the record has nothing but its text.
        spec.records = {{{}, "the cat sat"}};
        EditorWindowController *wc = openDatafile(spec);
        QVERIFY(wc);
        FindAndReplaceController *panel = fillPanel(QStringLiteral("cat"), QStringLiteral("dog"));
        // popUpItems gives titles with their numbers. Whole Record has the same 1001 that Freeform
        // Text Area has in searchInFollowsTheMainDatafile.
        QCOMPARE(popUpItems(panel->searchIn()), QStringLiteral("Whole Record=1001"));
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("Number of changes made: 1"));
        click(panel->replaceAllButton());
        QCOMPARE(shownText(wc), QStringLiteral("the dog sat"));
    }

    void replaceAndReplaceThenFindInAField()
    {
        Datafile spec;
        spec.fields = {QStringLiteral("Name"), QStringLiteral("Note")};
        // The first record's text has no "cat", so after its note is done the next hit is in the
        // second record.
        spec.records = {{{"one", "Cat and cat"}, "no pets"}, {{"two", "a cat"}, ""}};
        EditorWindowController *wc = openDatafile(spec);
        QVERIFY(wc);
        FindAndReplaceController *panel = fillPanel(QStringLiteral("cAT"), QStringLiteral("dog"));
        click(panel->findNextButton());
        FieldEditor *editor = wc->editorTableController()->fieldEditor();
        QVERIFY2(editor, "the hit is being edited");
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("Cat"));
        // Replace & Find: this hit replaced (the case does not count), then the next one in the same field.
        click(panel->replaceThenFindButton());
        QCOMPARE(listColumn(wc, 1), (QStringList{"dog and cat", "a cat"}));
        // The editor is fetched again after the click, as the earlier pointer need not be the one
        // now in use.
        editor = wc->editorTableController()->fieldEditor();
        QVERIFY(editor);
        QCOMPARE(editor->string(), QStringLiteral("dog and cat"));
        // In "dog and cat" the second hit starts at offset 8.
        QCOMPARE(editor->selectedRange().location, qsizetype(8));
        click(panel->replaceButton());
        QCOMPARE(listColumn(wc, 1), (QStringList{"dog and dog", "a cat"}));
        QVERIFY(wc->document()->isDocumentEdited());
        // A selection that is no longer the found text is left alone.
        click(panel->findNextButton());
        QCOMPARE(shownName(wc), QStringLiteral("two"));
        editor = wc->editorTableController()->fieldEditor();
        QVERIFY(editor);
        // This selects the "a" of "a cat". Replace then changes nothing and, unlike the refusals
        // in refusalsBeep, makes no beep.
        editor->setSelectedRange({0, 1});
        click(panel->replaceButton());
        QCOMPARE(listColumn(wc, 1), (QStringList{"dog and dog", "a cat"}));
        QCOMPARE(m_driver->beeps(), 0);
    }

    void replaceInTheTextKeepsItsStyleAndIsUndone()
    {
        Datafile spec;
        spec.fields = {QStringLiteral("Name")};
        spec.records = {{{"rich"}, "a cat here, a cat there", QDate(2007, 1, 1), boldCatsRtfd()}};
        EditorWindowController *wc = openDatafile(spec);
        QVERIFY(wc);
        FindAndReplaceController *panel = fillPanel(QStringLiteral("cat"), QStringLiteral("dog"));
        click(panel->findNextButton());
        // The name "rich" does not match, so the first hit lies in the freeform text, where
        // replacing goes through the text view instead of a field editor.
        QCOMPARE(wc->session().lastHitField(), DatafileSession::FreeformTextHitField);
        click(panel->replaceThenFindButton());
        QCOMPARE(boldMarked(wc->freeformTextView()->document()), QStringLiteral("a [dog] here, a [cat] there"));
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("a dog here, a cat there"));
        // The replacing has moved on to the second "cat", yet the undo below takes back the first
        // one's change, bold included.
        QCOMPARE(wc->freeformTextView()->textCursor().selectedText(), QStringLiteral("cat"));
        // Edit > Undo takes the replacement back.
        QVERIFY(choose(wc, QStringLiteral("Edit"), QStringLiteral("undo:")));
        QCOMPARE(boldMarked(wc->freeformTextView()->document()), QStringLiteral("a [cat] here, a [cat] there"));
    }

    void refusalsBeep_data()
    {
        // The preference governs only a failed find: Next with nothing to find beeps or not
        // according to it. The refused replacements beep once even with it off.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("beepPreference");
        QTest::addColumn<int>("beeps");

        QTest::newRow("Replace All in a clone, the preference off") << "clone" << "all" << false << 1;
        QTest::newRow("Replace in a clone") << "clone" << "replace" << false << 1;
        QTest::newRow("Replace & Find while synchronising") << "syncing" << "then" << false << 1;
        QTest::newRow("Replace All with nothing to find") << "empty" << "all" << false << 1;
        QTest::newRow("Replace with nothing to find") << "empty" << "replace" << false << 1;
        QTest::newRow("Next with nothing to find, the preference off") << "empty" << "next" << false << 0;
        QTest::newRow("Next with nothing to find") << "empty" << "next" << true << 1;
        QTest::newRow("Replace on a locked record") << "locked" << "replace" << false << 1;
        QTest::newRow("Replace All in a read-only datafile") << "read-only" << "all" << false << 1;
    }
    void refusalsBeep()
    {
        QFETCH(QString, state);
        QFETCH(QString, button);
        QFETCH(bool, beepPreference);
        QFETCH(int, beeps);
        Datafile spec;
        spec.fields = {QStringLiteral("Name")};
        // The string stands in both the field and the text, so a change that slips through shows
        // in one of the last two comparisons.
        spec.records = {{{"cat"}, "cat"}};
        if (state == QLatin1String("read-only"))
            spec.settings->insert(QStringLiteral("ReadOnly"), plist::Value(true));
        EditorWindowController *wc = openDatafile(spec);
        QVERIFY(wc);
        // Overrides the value that init set for the test.
        UserDefaults::standardUserDefaults().setBoolForKey(beepPreference, QStringLiteral("GeneralBeepWhenFindFails"));
        // Drops what the driver noted while the datafile was opened, so the counts below start
        // from here.
        if (state == QLatin1String("read-only"))
            m_driver->clearRecords();
        FindAndReplaceController *panel = fillPanel(state == QLatin1String("empty") ? QString() : QStringLiteral("cat"),
                                                    QStringLiteral("dog"));
        // The find comes before the lock, so Replace has a hit to work on and is refused because
        // of the lock rather than for want of a hit.
        if (state == QLatin1String("locked")) {
            click(panel->findNextButton());
            wc->session().shownRecord()->setRecordLocked(true);
        }
        if (state == QLatin1String("clone"))
            wc->setIsClone(true);
        if (state == QLatin1String("syncing"))
            wc->setNowSyncing(true);
        if (button == QLatin1String("all"))
            click(panel->replaceAllButton());
        else if (button == QLatin1String("replace"))
            click(panel->replaceButton());
        else if (button == QLatin1String("then"))
            click(panel->replaceThenFindButton());
        else if (button == QLatin1String("next"))
            click(panel->findNextButton());
        else
            QFAIL("unknown operation");
        // Both flags are cleared before the comparisons, because a failing QCOMPARE returns at
        // once and would leave the window a clone or synchronising during cleanup.
        wc->setIsClone(false);
        wc->setNowSyncing(false);
        QCOMPARE(m_driver->beeps(), beeps);
        QCOMPARE(m_driver->alerts().size(), 0);
        QCOMPARE(listColumn(wc), QStringList{QStringLiteral("cat")});
        QCOMPARE(shownText(wc), QStringLiteral("cat"));
    }

    void searchInFollowsTheMainDatafile()
    {
        Datafile four;
        four.fields = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
        four.records = {{{"a", "b", "c", "d"}, ""}};
        EditorWindowController *first = openDatafile(four);
        QVERIFY(first);
        FindAndReplaceController *panel = fillPanel(QStringLiteral("x"), QString(), QString(), QStringLiteral("C"));
        // Fields are numbered from 0, so C, the third, is 2.
        QCOMPARE(panel->fieldsToSearchIn(), quint64(2));
        Datafile one;
        one.fields = {QStringLiteral("Only")};
        one.records = {{{"x"}, ""}};
        EditorWindowController *second = openDatafile(one);
        QVERIFY(second);
        // The panel made key takes the datafile now main; its fourth item is gone.
        m_panel->window()->activateWindow();
        // Activation is asynchronous; the pop-up and label are read only once the panel's window
        // is active.
        QVERIFY(QTest::qWaitForWindowActive(m_panel->window()));
        QCOMPARE(popUpItems(panel->searchIn()), QStringLiteral("All Fields=1002 | - | Only=0 | Freeform Text Area=1001"));
        // The one field of the second datafile is number 0, so the earlier choice of 2 has no item
        // and the pop-up falls back to its first, All Fields.
        QCOMPARE(panel->searchIn()->currentIndex(), 0);
        QCOMPARE(panel->datafileNameLabel()->text(), WindowController::displayedTitle(second->window()));
        // Every datafile closed: the panel closes at its next use.
        datafilefixtures::closeAllDocuments(*m_driver);
        // Closing the documents does not touch the panel; this click makes it notice, hide its
        // window and beep once. The controller itself lives on until cleanup.
        click(panel->findNextButton());
        QVERIFY(!m_panel->window()->isVisible());
        QCOMPARE(m_driver->beeps(), 1);
    }
};

// The moc file is included below because a class with Q_OBJECT is declared in this .cpp and not in
// a header.
NORVANE_TEST_MAIN(TestReplace)
#include "test_replace.moc"
