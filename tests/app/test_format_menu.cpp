// The Format menu on the Freeform Text Area, and the Window menu: styles put on
// a selection by key and by menu item are in the record's stored rich text
// after saving and opening again; the font and colour choosers, the sizes, the
// alignments and the ruler; the Window menu lists the open datafiles and brings
// one to the front.

#include "EditingTestSupport.h"

#include "platform/widgets/TextFormatting.h"
#include "platform/widgets/TextRuler.h"
#include "platform/widgets/WindowMenu.h"
#include "platform/widgets/WindowTracker.h"
#include "text/TextAttributes.h"

#include "app/MainMenu.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTextBlock>
#include <QToolButton>

using namespace editingtest;

namespace {

// One field, one record, with the given text as the record's freeform text. The tests count
// character offsets in that text, so changing a string passed here means recounting the offsets
// given to selectInFreeform(), formatInView() and attributesAtIndex().
Datafile oneRecord(const QString &text)
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    d.records = {{{QStringLiteral("Ann")}, text, {}}};
    return d;
}

// Names the styles in a fixed order, whatever order they were applied in, so Italic then Bold
// would also read "bold italic". The same function reads formats from the view and from the stored
// text, which lets one expected string serve for both.
QString styleOf(const QTextCharFormat &f)
{
    QStringList s;
    // Any weight from DemiBold up counts as bold, so a face that is heavier or slightly lighter
    // than Bold gives the same answer.
    if (f.fontWeight() >= QFont::DemiBold)
        s << QStringLiteral("bold");
    if (f.fontItalic())
        s << QStringLiteral("italic");
    if (text::underlineOf(f) != text::UnderlineKind::None)
        s << QStringLiteral("underline");
    return s.isEmpty() ? QStringLiteral("plain") : s.join(QLatin1Char(' '));
}

}  // namespace

// Each test opens its own Session and datafile, acts through keys, menu commands or widgets, and
// checks the result in the open window. The tests that concern storage then save and read record 1
// back from the file. Where unexpected() is compared with an empty list, it comes last, so that it
// covers everything the test did.
class TestFormatMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the document types and command
    // folders are registered before any Session opens a datafile.
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    // The "how" column is a list of steps separated by spaces, so a step name cannot itself
    // contain a space. A new name also needs its own branch in the test, which otherwise ends in
    // "unknown step".
    void stylesOnASelectionAreStored_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("style");
        QTest::newRow("Command-B makes it bold") << "Command-B" << "bold";
        QTest::newRow("Command-I makes it italic") << "Command-I" << "italic";
        QTest::newRow("Command-U underlines it") << "Command-U" << "underline";
        QTest::newRow("Format > Font > Bold") << "Bold" << "bold";
        QTest::newRow("Format > Font > Italic") << "Italic" << "italic";
        QTest::newRow("Format > Font > Underline") << "Underline" << "underline";
        QTest::newRow("Bold then Italic") << "Command-B Command-I" << "bold italic";
        // The second press finds the selection already bold and takes the bold off, leaving no
        // style at all.
        QTest::newRow("Bold twice is plain again") << "Command-B Command-B" << "plain";
    }
    void stylesOnASelectionAreStored()
    {
        QFETCH(QString, how);
        QFETCH(QString, style);
        Session session;
        // The path is kept because the saved file is read directly further down and then opened a
        // second time.
        const QString path = write(session.path(QStringLiteral("Styles.nv3")), oneRecord(QStringLiteral("plain word rest")));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        // The end offset is exclusive: "word" occupies 6 to 9, between the spaces at 5 and 10.
        selectInFreeform(wc, 6, 10);  // "word"
        // Nothing is selected again between steps, so each one acts on what the step before left.
        // "Command-B Command-I" therefore adds italic to text that is already bold.
        for (const QString &step : how.split(QLatin1Char(' '))) {
            // Qt's ControlModifier means the Command key on macOS and the Control key on other
            // platforms.
            if (step == QLatin1String("Command-B"))
                QTest::keyClick(wc->freeformTextView(), Qt::Key_B, Qt::ControlModifier);
            else if (step == QLatin1String("Command-I"))
                QTest::keyClick(wc->freeformTextView(), Qt::Key_I, Qt::ControlModifier);
            else if (step == QLatin1String("Command-U"))
                QTest::keyClick(wc->freeformTextView(), Qt::Key_U, Qt::ControlModifier);
            else if (step == QLatin1String("Bold"))
                QVERIFY(choose(wc, QStringLiteral("addFontTrait:"), TextFormatting::BoldTrait));
            else if (step == QLatin1String("Italic"))
                QVERIFY(choose(wc, QStringLiteral("addFontTrait:"), TextFormatting::ItalicTrait));
            else if (step == QLatin1String("Underline"))
                QVERIFY(choose(wc, QStringLiteral("underline:")));
            else
                QFAIL("unknown step");
        }
        // What the person sees: the selection still there, styled; the rest plain.
        QCOMPARE(wc->freeformTextView()->textCursor().selectedText(), QStringLiteral("word"));
        // Offsets 7 and 2 lie inside "word" and "plain", not at their edges, so a neighbouring
        // character's format cannot be mistaken for theirs.
        QCOMPARE(styleOf(formatInView(wc, 7)), style);
        QCOMPARE(styleOf(formatInView(wc, 2)), QStringLiteral("plain"));
        QVERIFY(wc->document()->isDocumentEdited());
        save(wc);

        // From here on the file is examined, not the view. Offset 12 is in "rest" and would show a
        // style that ran on past the end of the selection.
        const text::AttributedString stored = storedRichText(path, 1);
        QCOMPARE(stored.string(), QStringLiteral("plain word rest"));
        QCOMPARE(styleOf(stored.attributesAtIndex(7)), style);
        QCOMPARE(styleOf(stored.attributesAtIndex(2)), QStringLiteral("plain"));
        QCOMPARE(styleOf(stored.attributesAtIndex(12)), QStringLiteral("plain"));

        // Opened again, the text shows the style.
        wc->document()->close();
        // Writes may still be queued after the close, so the test waits up to ten seconds for them
        // before opening the same path again.
        QVERIFY(WriteQueue::waitForAll(10000));
        EditorWindowController *again = session.open(path);
        QVERIFY(again);
        QCOMPARE(styleOf(formatInView(again, 7)), style);
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    // The driver stands in for the person at the chooser: its answer is set before the command
    // that opens the panel, and waitForIdle() lets the panel finish before the view is checked.
    void theFontAndColourChoosersStyleTheSelection()
    {
        Session session;
        const QString path = write(session.path(QStringLiteral("Choosers.nv3")), oneRecord(QStringLiteral("one two")));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        selectInFreeform(wc, 4, 7);  // "two"
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSizeF(20.0);
        session.driver().answerFontPanel(chosen);
        QTest::keyClick(wc->freeformTextView(), Qt::Key_T, Qt::ControlModifier);  // Show Fonts
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(session.driver().fontPanels(), QStringList{QStringLiteral("Fonts")});
        // value(0) gives an empty string when the format names no family, so a missing font fails
        // the comparison and does not index past the end of the list.
        QCOMPARE(formatInView(wc, 5).fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
        QCOMPARE(formatInView(wc, 5).fontPointSize(), 20.0);

        session.driver().answerColorPanel(QColor(200, 0, 0));
        QVERIFY(choose(wc, QStringLiteral("orderFrontColorPanel:")));
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(formatInView(wc, 5).foreground().color(), QColor(200, 0, 0));
        // Cancelled, the chooser changes nothing.
        session.driver().cancelColorPanel();
        // This opens the colour chooser by its key, where the first time it was opened by its
        // command.
        QTest::keyClick(wc->freeformTextView(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(formatInView(wc, 5).foreground().color(), QColor(200, 0, 0));
        // One panel was answered and one cancelled. Without this count, a key that opened nothing
        // would also leave the colour unchanged and pass.
        QCOMPARE(session.driver().colorPanels().size(), 2);
        // The text before the selection kept its own.
        QCOMPARE_NE(formatInView(wc, 1).fontPointSize(), 20.0);

        save(wc);
        const text::AttributedString stored = storedRichText(path, 1);
        // Offset 5 is the "w" of "two". Size and colour came from two separate choosers, so
        // finding both shows that the second did not replace the first.
        QCOMPARE(stored.attributesAtIndex(5).fontPointSize(), 20.0);
        QCOMPARE(stored.attributesAtIndex(5).foreground().color(), QColor(200, 0, 0));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    // Each step is one point. From a size of 12 the selection would go to 14 after two steps up
    // and to 13 after one down.
    void biggerAndSmaller()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Sizes.nv3"), oneRecord(QStringLiteral("small big")));
        QVERIFY(wc);
        selectInFreeform(wc, 6, 9);
        // font() gives a usable size even where the format sets none, while fontPointSize() would
        // return 0 there. Once a command has set a size, fontPointSize() can be read directly.
        const qreal before = formatInView(wc, 7).font().pointSizeF();
        QVERIFY(choose(wc, QStringLiteral("modifyFont:"), TextFormatting::SizeUpFontAction));
        QVERIFY(choose(wc, QStringLiteral("modifyFont:"), TextFormatting::SizeUpFontAction));
        QCOMPARE(formatInView(wc, 7).fontPointSize(), before + 2.0);
        QVERIFY(choose(wc, QStringLiteral("modifyFont:"), TextFormatting::SizeDownFontAction));
        QCOMPARE(formatInView(wc, 7).fontPointSize(), before + 1.0);
        QCOMPARE(formatInView(wc, 1).font().pointSizeF(), before);
    }

    // Left is a row of its own because an untouched paragraph is Natural, a different value, so
    // Align Left also has to change something.
    void alignmentsOfTheSelectedParagraphs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("alignment");
        QTest::newRow("Align Left") << "alignLeft:" << int(text::Alignment::Left);
        QTest::newRow("Center") << "alignCenter:" << int(text::Alignment::Center);
        QTest::newRow("Justify") << "alignJustified:" << int(text::Alignment::Justified);
        QTest::newRow("Align Right") << "alignRight:" << int(text::Alignment::Right);
    }
    void alignmentsOfTheSelectedParagraphs()
    {
        QFETCH(QString, action);
        QFETCH(int, alignment);
        Session session;
        const QString path = write(session.path(QStringLiteral("Align.nv3")), oneRecord(QStringLiteral("first\nsecond")));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        // In "first\nsecond" the second paragraph starts at 6. Alignment belongs to the whole
        // paragraph, so a caret with nothing selected is enough.
        selectInFreeform(wc, 8, 8);  // the caret in the second paragraph
        QVERIFY(choose(wc, action));
        const QTextDocument *doc = wc->freeformTextView()->document();
        QCOMPARE(int(text::alignmentOf(doc->findBlockByNumber(1).blockFormat())), alignment);
        QCOMPARE(int(text::alignmentOf(doc->findBlockByNumber(0).blockFormat())), int(text::Alignment::Natural));
        save(wc);
        const text::AttributedString stored = storedRichText(path, 1);
        // The line break counts as one character in the stored string, so offset 8 falls in the
        // second paragraph here as well.
        QCOMPARE(int(text::alignmentOf(stored.paragraphAttributesAtIndex(8))), alignment);
        QCOMPARE(int(text::alignmentOf(stored.paragraphAttributesAtIndex(1))), int(text::Alignment::Natural));
    }

    // The same two commands are asked about twice: disabled after a click in the search field,
    // enabled once a selection is made in the freeform text.
    void formattingNeedsTheFreeformText()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Focus.nv3"), oneRecord(QStringLiteral("text")));
        QVERIFY(wc);
        QTest::mouseClick(wc->searchField(), Qt::LeftButton);
        QVERIFY(!enabled(wc, QStringLiteral("addFontTrait:"), TextFormatting::BoldTrait));
        QVERIFY(!enabled(wc, QStringLiteral("alignCenter:")));
        selectInFreeform(wc, 0, 2);
        QVERIFY(enabled(wc, QStringLiteral("addFontTrait:"), TextFormatting::BoldTrait));
        QVERIFY(enabled(wc, QStringLiteral("alignCenter:")));
    }

    // Checks both directions: the ruler changes the paragraph that holds the caret, and moving the
    // caret changes what the ruler shows.
    void theRulerShowsAndSetsTheParagraphStyle()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Ruler.nv3"), oneRecord(QStringLiteral("one\ntwo")));
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        // "two" begins at 4, so the caret is in the second paragraph, block 1 in the checks below.
        selectInFreeform(wc, 5, 5);
        QCOMPARE(menuItem(wc, QStringLiteral("toggleRuler:"))->title(), QStringLiteral("Show Ruler"));
        QVERIFY(choose(wc, QStringLiteral("toggleRuler:")));
        // The ruler is looked up once it has been shown, and the pointer is used again after Hide
        // Ruler, so hiding must not destroy it.
        TextRuler *ruler = TextRuler::rulerOf(view);
        QVERIFY(ruler);
        QVERIFY(ruler->isVisible());
        QVERIFY(enabled(wc, QStringLiteral("toggleRuler:")));
        QCOMPARE(menuItem(wc, QStringLiteral("toggleRuler:"))->title(), QStringLiteral("Hide Ruler"));
        // No alignment has been chosen for this paragraph yet, and the ruler shows that as left.
        QVERIFY(ruler->alignmentButton(Qt::AlignLeft)->isChecked());
        QTest::mouseClick(ruler->alignmentButton(Qt::AlignHCenter), Qt::LeftButton);
        QCOMPARE(int(text::alignmentOf(view->document()->findBlockByNumber(1).blockFormat())),
                 int(text::Alignment::Center));
        QVERIFY(ruler->alignmentButton(Qt::AlignHCenter)->isChecked());
        ruler->leftIndentBox()->setValue(36.0);
        // The box holds points and the margin is in pixels: 36 × 96 / 72 = 48.
        QCOMPARE(view->document()->findBlockByNumber(1).blockFormat().leftMargin(), 48.0);  // 36 pt at 96 dpi
        QCOMPARE(view->document()->findBlockByNumber(0).blockFormat().leftMargin(), 0.0);
        // The caret in the first paragraph: the ruler shows its style.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        // The centring and the 36 points belong to the second paragraph, so both controls must
        // fall back to the first one's values.
        QVERIFY(ruler->alignmentButton(Qt::AlignLeft)->isChecked());
        QCOMPARE(ruler->leftIndentBox()->value(), 0.0);
        QVERIFY(choose(wc, QStringLiteral("toggleRuler:")));
        QVERIFY(!ruler->isVisible());
    }

    void theWindowMenuListsTheDatafilesAndBringsOneToTheFront()
    {
        Session session;
        EditorWindowController *first = session.open(QStringLiteral("First.nv3"), oneRecord(QStringLiteral("a")));
        EditorWindowController *second = session.open(QStringLiteral("Second.nv3"), oneRecord(QStringLiteral("b")));
        QVERIFY(first);
        QVERIFY(second);
        QMenu *menu = session.controller().mainMenu()->menuNamed(QStringLiteral("Window"));
        QVERIFY(menu);
        // The menu is never popped up here, so the signal that precedes showing it is emitted by
        // hand to bring its list up to date.
        Q_EMIT menu->aboutToShow();
        QStringList titles;
        QStringList checked;
        for (QAction *a : menu->actions()) {
            // The cast gives null for actions that are not MenuItems, and the action name
            // separates the window entries from the menu's other commands.
            auto *item = qobject_cast<MenuItem *>(a);
            if (!item || item->actionName() != QLatin1String("makeKeyAndOrderFront:"))
                continue;
            titles << item->title();
            // State 1 is the check mark. Second was opened last, so it is the window in front.
            if (item->state() == 1)
                checked << item->title();
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
        QCOMPARE(checked, QStringList{QStringLiteral("Second")});

        // Choosing the first one brings it to the front.
        MenuItem *firstItem = nullptr;
        for (QAction *a : menu->actions())
            if (auto *item = qobject_cast<MenuItem *>(a); item && item->title() == QLatin1String("First"))
                firstItem = item;
        QVERIFY(firstItem);
        QVERIFY(firstItem->isEnabled());
        firstItem->trigger();
        QCOMPARE(WindowTracker::shared().mainWindow(), first->window());
        // The tracker has to name the new main window at once, but the window system may activate
        // it later, so this check is retried until it holds or times out.
        QTRY_VERIFY(first->window()->isActiveWindow());

        // A closed datafile leaves the list.
        second->document()->close();
        QVERIFY(WriteQueue::waitForAll(10000));
        // The list is brought up to date again before reading, and titles is emptied because it
        // still holds the names from the first pass.
        Q_EMIT menu->aboutToShow();
        titles.clear();
        for (QAction *a : menu->actions())
            if (auto *item = qobject_cast<MenuItem *>(a); item && item->actionName() == QLatin1String("makeKeyAndOrderFront:"))
                titles << item->title();
        QCOMPARE(titles, QStringList{QStringLiteral("First")});
        QCOMPARE(session.driver().unexpected(), QStringList());
    }
};

// The class is defined in a .cpp file, so the moc output has to be included after it for the
// Q_OBJECT code to be built.
NORVANE_TEST_MAIN(TestFormatMenu)
#include "test_format_menu.moc"
