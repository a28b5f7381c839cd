// Spelling in the editor window, as a person meets it: misspelt words of the
// freeform text and the find box underlined (and not with "Turn off spell
// checking as you type" on, which Preferences applies to the open window at
// once), nothing of the underline in the datafile, the Spelling panel opened
// by its key, the Edit menu and the toolbar and changing a word or learning
// one, the guesses of the context menu, and where the commands are enabled.

#include "EditingTestSupport.h"
#include "ShownTexts.h"
#include "SpellingLooks.h"

#include "app/PreferencesController.h"
#include "editor/EditorTableController.h"
#include "editor/EditorToolbarController.h"
#include "platform/widgets/SpellCheckedLineEdit.h"
#include "platform/SpellChecker.h"
#include "platform/widgets/SpellingPanel.h"
#include "platform/widgets/TextSpellChecking.h"
#include "platform/widgets/Toolbar.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace editingtest;

namespace {

// The setting is stated in the negative: true stops the underlining. A test can therefore write
// its "off" value straight into it.
const QString kSpellCheckerOff = QStringLiteral("GeneralSpellCheckerOff");

// One field, one cell and one record, so the given text is the only freeform text in the datafile,
// and the tests read it back from the file as record 1.
Datafile oneRecord(const QString &text)
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    d.records.append({{QStringLiteral("Ann")}, text, {}});
    return d;
}

// The first line of the freeform text as seen.
QString freeformLine(EditorWindowController *wc, int words)
{
    // The result names the words by position and stars the underlined ones: "the teh cat" with
    // three words gives "w1 w2* w3", and "w1 w2 w3" when nothing is underlined.
    FreeformTextView *view = wc->freeformTextView();
    // The band is measured anew at each call instead of once, so it follows the text if the layout
    // moves. It starts at the top of the line holding position 0, spans the viewport and reaches 4
    // pixels below the cursor's height, which leaves room for an underline beneath the letters.
    // cursorRect is in viewport coordinates, which is why the viewport is the widget looked at.
    const auto band = [view] {
        const QRect first = view->cursorRect(QTextCursor(view->document()));
        return QRect(0, first.top(), view->viewport()->width(), first.height() + 4);
    };
    return spellinglooks::underlinedWords(view->viewport(), band, words, [view] { return view->cursorRect(); });
}

// The find box's counterpart of freeformLine, with the same "w1 w2*" notation. The box holds a
// single line, so its whole rectangle serves as the band.
QString findBoxLine(EditorWindowController *wc, int words)
{
    QLineEdit *box = wc->searchField();
    return spellinglooks::underlinedWords(
        box, [box] { return box->rect(); }, words, [box] { return spellinglooks::caretOf(box); });
}

// Made to be polled with QTRY_VERIFY. A test that expects no underline has to wait for this first,
// or it could pass merely because the check had not run yet.
bool checkedToTheEnd(EditorWindowController *wc)
{
    return wc->freeformTextView()->spellChecking()->isUpToDate();
}

// The character position of the first place of word in the freeform text, in the viewport.
QPoint pointOf(EditorWindowController *wc, const QString &word)
{
    FreeformTextView *view = wc->freeformTextView();
    QTextCursor c(view->document());
    // One past the word's start lies between its first and second letters, so the point falls
    // inside the word and not on its edge: "teh" in "a teh cat" is found at 2 and gives position
    // 3. A word that isn't there gives -1 + 1 = 0, the start of the text, so callers must name one
    // that is.
    c.setPosition(int(view->rawString().indexOf(word)) + 1);
    return view->cursorRect(c).center();
}

void clickInto(EditorWindowController *wc)
{
    // The click gives the text the focus and sets the caret near its top left corner. Tests that
    // look for the next misspelt word count on starting there. It goes to the viewport because
    // that is the widget of a scroll area that receives the mouse.
    QTest::mouseClick(wc->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
}

// Finds the toolbar's Spelling button, first adding the item at the front if the toolbar doesn't
// hold it yet, so a test may call this whatever the toolbar contains. Null when the item has not
// been placed or holds no button.
QToolButton *spellingToolbarButton(EditorWindowController *wc)
{
    Toolbar *toolbar = wc->editorToolbarController()->toolbar();
    if (!toolbar->itemIdentifiers().contains(QStringLiteral("SharedCheckSpelling")))
        toolbar->insertItemWithItemIdentifier(QStringLiteral("SharedCheckSpelling"), 0);
    toolbar->validateVisibleItems();
    // The item's outer widget and the button within it are looked up under the same object name.
    // findChild searches descendants and never returns the object it is called on, so the second
    // search can't yield the outer widget again.
    QWidget *placed = toolbar->toolBarWidget()->findChild<QWidget *>(QStringLiteral("SharedCheckSpelling"));
    return placed ? placed->findChild<QToolButton *>(QStringLiteral("SharedCheckSpelling")) : nullptr;
}

// Opens the Spelling panel the way named, with the focus where it is; the panel, or null.
SpellingPanel *openPanel(EditorWindowController *wc, const QString &how)
{
    // The key press must go to the view the test has just clicked into, since the panel works on
    // the view with the focus. The menu and toolbar branches don't need it.
    QWidget *focus = wc->window()->focusWidget();
    if (how == QLatin1String("key")) {
        QTest::keyClick(focus, Qt::Key_Colon, Qt::ControlModifier);
    } else if (how == QLatin1String("menu item")) {
        // A failure here is reported but does not return, so the check below still runs and also
        // reports a panel that didn't show.
        if (!choose(wc, QStringLiteral("showGuessPanel:")))
            testsupport::fail(QStringLiteral("Edit > Spelling is disabled"));
    } else if (how == QLatin1String("toolbar item")) {
        QToolButton *button = spellingToolbarButton(wc);
        if (!button || !button->isEnabled()) {
            testsupport::fail(QStringLiteral("no enabled Spelling button on the toolbar"));
            return nullptr;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        testsupport::fail(QStringLiteral("unknown way: ") + how);
        return nullptr;
    }
    SpellingPanel *panel = SpellingPanel::existing();
    // Existing is not enough: a panel that is there but hidden, such as one closed earlier, must
    // not pass for one just opened.
    if (!panel || !panel->isVisible())
        testsupport::fail(QStringLiteral("the Spelling panel did not show"));
    return panel;
}

// Finds a control of the panel by its object name and type. A null panel, an unknown name or a
// different type all give null.
template<class T>
T *in(SpellingPanel *panel, const char *name)
{
    return panel ? panel->findChild<T *>(QLatin1String(name)) : nullptr;
}

// Clicks the guess in the panel's list.
bool clickGuess(SpellingPanel *panel, const QString &guess)
{
    // A missing panel or list ends up as an empty result and so as false, the same as a guess that
    // isn't offered. Only an exact match counts, so "the" doesn't pick "then".
    auto *list = in<QListWidget>(panel, "spellingGuesses");
    const auto found = list ? list->findItems(guess, Qt::MatchExactly) : QList<QListWidgetItem *>();
    if (found.isEmpty())
        return false;
    // The item's rectangle is relative to the viewport and lies outside it while the item is
    // scrolled out of sight. Without this step the click would miss a guess far down the list.
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    return true;
}

// The shown context menu's items, and a click on one of them.
QMenu *shownContextMenu()
{
    // Null both when no popup is open and when the open popup is not a menu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Separators become "-" so that a test can compare the grouping of the items along with their
// titles.
QStringList itemsOf(QMenu *menu)
{
    QStringList titles;
    for (QAction *a : menu->actions())
        titles.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return titles;
}

}  // namespace

// Each test opens its own Session, but the spell checker and the panel are reached through static
// functions and are shared by all of them; init and cleanup look after those two. The invented
// words are kept apart for the same reason: "Zorblat" occurs only in the learning test and "Qwix"
// only in the ignoring one, so neither test can change what another expects.
class TestSpelling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, before the first test, so the document types and the commands are
    // registered before any window opens.
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    // Runs before every test and every data row; if it fails, Qt Test doesn't run the test itself.
    // The dictionary must have finished loading before its state is asked for, and it must be
    // en_US because the expected guesses and the path of the learnt words depend on it.
    void init()
    {
        SpellChecker &checker = SpellChecker::shared();
        checker.waitUntilLoaded();
        QVERIFY2(checker.state() == SpellChecker::State::Ready && checker.dictionaryName() == QLatin1String("en_US"),
                 "no en_US dictionary in /usr/share/hunspell: scripts/install-deps installs hunspell-en-us");
    }

    // Runs after a failed test too, so a panel left open by an early return doesn't stay up into
    // the next one.
    void cleanup()
    {
        if (SpellingPanel *panel = SpellingPanel::existing())
            panel->close();
    }

    // Both texts have their misspelling as the second of three words ("teh", "wrod"), so one
    // pattern describes either view: starred when checking is on, plain when it is off.
    void misspeltWordsAreUnderlinedUnlessTurnedOff_data()
    {
        QTest::addColumn<bool>("off");
        QTest::addColumn<QString>("freeform");
        QTest::addColumn<QString>("findBox");
        QTest::newRow("checked as it is typed") << false << "w1 w2* w3" << "w1 w2* w3";
        QTest::newRow("Turn off spell checking as you type") << true << "w1 w2 w3" << "w1 w2 w3";
    }
    void misspeltWordsAreUnderlinedUnlessTurnedOff()
    {
        QFETCH(bool, off);
        QFETCH(QString, freeform);
        QFETCH(QString, findBox);
        Session session;
        // Set before the window opens, so this covers a window that starts with the preference in
        // place. Changing it under an open window is the next test's business.
        UserDefaults::standardUserDefaults().setBoolForKey(off, kSpellCheckerOff);
        EditorWindowController *wc = session.open(QStringLiteral("Spell.nv3"), oneRecord(QStringLiteral("the teh cat")));
        QVERIFY(wc);
        QTRY_VERIFY(checkedToTheEnd(wc));
        QCOMPARE(freeformLine(wc, 3), freeform);
        QTest::mouseClick(wc->searchField(), Qt::LeftButton);
        // The space at the end takes the caret off the last word, so none of the three is still
        // being typed when the box is looked at.
        QTest::keyClicks(wc->searchField(), QStringLiteral("old wrod here "));
        QCOMPARE(findBoxLine(wc, 3), findBox);
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void thePreferenceTakesTheUnderlinesAwayInTheOpenWindow()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Pref.nv3"), oneRecord(QStringLiteral("teh cat")));
        QVERIFY(wc);
        wc->searchField()->setText(QStringLiteral("dgo"));
        // The first look at the freeform text is retried because checking may still be under way
        // after the window opens. The find box is then compared once, without waiting.
        QTRY_COMPARE(freeformLine(wc, 2), QStringLiteral("w1* w2"));
        QCOMPARE(findBoxLine(wc, 1), QStringLiteral("w1*"));
        // Edit > Preferences..., its General pane's box clicked.
        QVERIFY(choose(wc, QStringLiteral("startPreferences:")));
        // The preferences window is reached through the application's controller, not through the
        // editor window, which is how the test shows that a change made there reaches a window
        // already open.
        PreferencesController *prefs = session.controller().preferencesController();
        QVERIFY(prefs && prefs->window()->isVisible());
        auto *box = prefs->window()->findChild<QCheckBox *>(QStringLiteral("spellCheckerOffCheck"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Turn off spell checking as you type"));
        // A check box takes clicks on its box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QTRY_COMPARE(freeformLine(wc, 2), QStringLiteral("w1 w2"));
        QCOMPARE(findBoxLine(wc, 1), QStringLiteral("w1"));
        // A check box takes clicks on its box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QTRY_COMPARE(freeformLine(wc, 2), QStringLiteral("w1* w2"));
        QCOMPARE(findBoxLine(wc, 1), QStringLiteral("w1*"));
        // Underlines have gone and come back by now, and neither may count as a change to the
        // document.
        QVERIFY(!wc->document()->isDocumentEdited());
        // Closed here because cleanup closes only the Spelling panel.
        prefs->window()->close();
    }

    void checkingNeitherEditsTheDatafileNorReachesItsFile()
    {
        Session session;
        const QString path = session.path(QStringLiteral("Kept.nv3"));
        // The file is written before it is opened so that the test knows its path and can read the
        // saved record back from it later.
        write(path, oneRecord(QStringLiteral("the teh cat")));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        QTRY_VERIFY(checkedToTheEnd(wc));
        QCOMPARE(freeformLine(wc, 3), QStringLiteral("w1 w2* w3"));
        QVERIFY(!wc->document()->isDocumentEdited());
        QVERIFY(!wc->window()->isWindowModified());
        // Typed and saved: the text as typed, and no underline in its style.
        clickInto(wc);
        // Ctrl+End sets the caret after "cat"; otherwise the typing would land where the click put
        // it, at the start.
        QTest::keyClick(wc->freeformTextView(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(wc->freeformTextView(), QStringLiteral(" sat on teh mat"));
        // The old "teh" and the newly typed one. This makes sure there are underlines on show at
        // the moment of saving, without which the check of the stored style would prove nothing.
        QCOMPARE(wc->freeformTextView()->spellChecking()->underlinedWords().size(), 2);
        save(wc);
        QVERIFY(!wc->document()->isDocumentEdited());
        const text::AttributedString stored = storedRichText(path, 1);
        QCOMPARE(stored.string(), QStringLiteral("the teh cat sat on teh mat"));
        // Every run of the stored text is looked at, since an underline on a single word would sit
        // in a run of its own.
        for (const text::AttributeRun &run : stored.attributeRuns())
            QCOMPARE(text::underlineOf(run.format), text::UnderlineKind::None);
        // The record also keeps its text as a plain string under this key, so both stored forms
        // are compared.
        QCOMPARE(storedRecord(path, 1)->value(QStringLiteral("TextString")).toString(),
                 QStringLiteral("the teh cat sat on teh mat"));
    }

    // The freeform text is tried with all three ways of opening the panel, the find box with the
    // key alone.
    void theSpellingPanelChangesAWord_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("how");
        QTest::newRow("freeform text, by its key Ctrl+:") << "freeform" << "key";
        QTest::newRow("freeform text, by Edit > Spelling") << "freeform" << "menu item";
        QTest::newRow("freeform text, by the toolbar's Spelling") << "freeform" << "toolbar item";
        QTest::newRow("find box, by its key Ctrl+:") << "find box" << "key";
    }
    void theSpellingPanelChangesAWord()
    {
        QFETCH(QString, view);
        QFETCH(QString, how);
        Session session;
        const QString path = session.path(QStringLiteral("Change.nv3"));
        // Two misspelt words, "teh" and "recieve", so that after the first is changed there is
        // another for the panel to move on to.
        write(path, oneRecord(QStringLiteral("I saw teh cat recieve it")));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        const bool freeform = view == QLatin1String("freeform");
        if (freeform) {
            clickInto(wc);
        } else {
            QTest::mouseClick(wc->searchField(), Qt::LeftButton);
            QTest::keyClicks(wc->searchField(), QStringLiteral("teh cat"));
            // Typing leaves the caret at the end. Home takes it back before "teh", matching the
            // freeform case, where the click sets it near the start.
            QTest::keyClick(wc->searchField(), Qt::Key_Home);
        }
        SpellingPanel *panel = openPanel(wc, how);
        QVERIFY(panel);
        QCOMPARE(panel->windowTitle(), QStringLiteral("Spelling"));
        QCOMPARE(panel->shownWord(), QStringLiteral("teh"));
        QCOMPARE(in<QLineEdit>(panel, "spellingWord")->text(), QStringLiteral("teh"));
        // Only the presence of "the" is asked for, as the other guesses and their order are up to
        // the dictionary.
        QVERIFY2(panel->shownGuesses().contains(QStringLiteral("the")), qPrintable(panel->shownGuesses().join(',')));
        // The word is selected where it is.
        const QString selected = freeform ? wc->freeformTextView()->textCursor().selectedText()
                                          : wc->searchField()->selectedText();
        QCOMPARE(selected, QStringLiteral("teh"));
        QVERIFY(clickGuess(panel, QStringLiteral("the")));
        // Clicking a guess only fills the panel's word field. The text itself changes with the
        // Change button below.
        QCOMPARE(in<QLineEdit>(panel, "spellingWord")->text(), QStringLiteral("the"));
        QTest::mouseClick(in<QPushButton>(panel, "changeButton"), Qt::LeftButton);
        // The find box held a single misspelling, so after the change the panel has nothing left
        // and says so. The freeform text goes on to its second one and is the only case that is
        // saved.
        if (!freeform) {
            QCOMPARE(wc->searchField()->text(), QStringLiteral("the cat"));
            QCOMPARE(panel->message(), QStringLiteral("No misspelt words found."));
            return;
        }
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("I saw the cat recieve it"));
        // On to the next one, and the change is the user's: undone with Undo, saved with Save.
        QCOMPARE(panel->shownWord(), QStringLiteral("recieve"));
        QVERIFY(wc->document()->isDocumentEdited());
        save(wc);
        // "recieve" is still there on purpose: the panel has moved to it but nothing has changed
        // it.
        QCOMPARE(storedRecord(path, 1)->value(QStringLiteral("TextString")).toString(),
                 QStringLiteral("I saw the cat recieve it"));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void checkSpellingSelectsTheNextMisspeltWordRoundTheText()
    {
        Session session;
        EditorWindowController *wc =
            session.open(QStringLiteral("Next.nv3"), oneRecord(QStringLiteral("a teh cat\nwill recieve it")));
        QVERIFY(wc);
        clickInto(wc);
        QStringList selected;
        // Three rounds over two misspelt words: the first two find "teh" and, past the line break,
        // "recieve"; the third has to go round to the start and find "teh" again.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(choose(wc, QStringLiteral("checkSpelling:")));
            selected << wc->freeformTextView()->textCursor().selectedText();
        }
        QCOMPARE(selected, QStringList({"teh", "recieve", "teh"}));
        // Going round the end of the text is not a failure to find anything, so it must not beep.
        QCOMPARE(session.driver().beeps(), 0);
        QVERIFY(!wc->document()->isDocumentEdited());
        // Nothing misspelt: a beep, and the selection stays.
        QTest::mouseClick(wc->searchField(), Qt::LeftButton);
        // The freeform text still has its two misspellings, so the single beep also shows that the
        // command looks only at the view with the focus.
        QTest::keyClicks(wc->searchField(), QStringLiteral("all good"));
        QVERIFY(choose(wc, QStringLiteral("checkSpelling:")));
        QCOMPARE(session.driver().beeps(), 1);
        QCOMPARE(wc->searchField()->text(), QStringLiteral("all good"));
    }

    void theSpellingPanelLearnsAWord()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Learn.nv3"), oneRecord(QStringLiteral("Zorblat sat")));
        QVERIFY(wc);
        QTRY_COMPARE(freeformLine(wc, 2), QStringLiteral("w1* w2"));
        clickInto(wc);
        // With the caret at the end there is nothing misspelt ahead of it, so the panel can find
        // the word only by going round.
        QTest::keyClick(wc->freeformTextView(), Qt::Key_End, Qt::ControlModifier);
        SpellingPanel *panel = openPanel(wc, QStringLiteral("key"));
        QVERIFY(panel);
        // From the end on round to the start.
        QCOMPARE(panel->shownWord(), QStringLiteral("Zorblat"));
        QTest::mouseClick(in<QPushButton>(panel, "learnButton"), Qt::LeftButton);
        // "Zorblat" was the only misspelling, so once it is learnt the search comes up empty.
        QCOMPARE(panel->message(), QStringLiteral("No misspelt words found."));
        QTRY_COMPARE(freeformLine(wc, 2), QStringLiteral("w1 w2"));
        QVERIFY(!wc->document()->isDocumentEdited());
        // Learnt words are kept in a file named after the dictionary, one to a line. Reading the
        // file itself shows that the word was stored and not merely dropped from the current
        // check.
        const QString list = UserDefaults::configFolderPath() + QStringLiteral("/Spelling/en_US");
        QVERIFY(testsupport::fileContents(list).split('\n').contains("Zorblat"));
        // Typed anywhere from now on, it is spelt right.
        QTest::mouseClick(wc->searchField(), Qt::LeftButton);
        QTest::keyClicks(wc->searchField(), QStringLiteral("Zorblat "));
        QCOMPARE(findBoxLine(wc, 1), QStringLiteral("w1"));
    }

    void theContextMenuOfAMisspeltWordOffersItsGuesses_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("freeform text") << "freeform";
        QTest::newRow("find box") << "find box";
    }
    void theContextMenuOfAMisspeltWordOffersItsGuesses()
    {
        QFETCH(QString, view);
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Menu.nv3"), oneRecord(QStringLiteral("a teh cat")));
        QVERIFY(wc);
        const bool freeform = view == QLatin1String("freeform");
        QWidget *target = nullptr;
        QPoint at;
        if (freeform) {
            // The menu is asked for only after the check has finished, so that "teh" is already
            // known to be misspelt.
            QTRY_VERIFY(checkedToTheEnd(wc));
            target = wc->freeformTextView()->viewport();
            at = pointOf(wc, QStringLiteral("teh"));
        } else {
            QTest::mouseClick(wc->searchField(), Qt::LeftButton);
            QTest::keyClicks(wc->searchField(), QStringLiteral("a teh cat"));
            target = wc->searchField();
            auto *box = qobject_cast<SpellCheckedLineEdit *>(wc->searchField());
            QVERIFY(box);
            // Position 3 of "a teh cat" lies between the "t" and the "e", the same place pointOf
            // gives for the freeform text.
            at = QPoint(int(box->xForPosition(3)), box->height() / 2);
        }
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        // sendEvent returns only after the event has been handled, and the menu is looked for
        // straight afterwards. This works only while the view shows its menu without waiting for
        // it to close.
        QApplication::sendEvent(target, &event);
        QMenu *menu = shownContextMenu();
        QVERIFY(menu);
        const QStringList items = itemsOf(menu);
        QVERIFY2(items.first() == QLatin1String("the"), qPrintable(items.join('|')));
        // The guesses stand before the first separator. An index above 0 means there is at least
        // one, and the four entries from there on must be the two spelling commands between their
        // separators.
        const qsizetype separator = items.indexOf(QStringLiteral("-"));
        QVERIFY2(separator > 0 && items.mid(separator, 4) ==
                                      QStringList({"-", "Ignore Spelling", "Learn Spelling", "-"}),
                 qPrintable(items.join('|')));
        // Picks the first guess, "the", which must replace the clicked word alone and leave "a"
        // and "cat" as they were.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().first()).center());
        QCOMPARE(freeform ? wc->freeformTextView()->rawString() : wc->searchField()->text(), QStringLiteral("a the cat"));
    }

    // Both windows hold the same unknown word, so any difference in their underlines can come only
    // from ignoring it in the first.
    void ignoredInItsWindowOnly()
    {
        Session session;
        EditorWindowController *first = session.open(QStringLiteral("One.nv3"), oneRecord(QStringLiteral("Qwix here")));
        EditorWindowController *second = session.open(QStringLiteral("Two.nv3"), oneRecord(QStringLiteral("Qwix there")));
        QVERIFY(first && second);
        QTRY_COMPARE(freeformLine(first, 2), QStringLiteral("w1* w2"));
        QTRY_COMPARE(freeformLine(second, 2), QStringLiteral("w1* w2"));
        // The second window was opened last, so the first has to be brought forward, and the wait
        // makes sure it is active before it is clicked and its menu used.
        first->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(first->window()));
        clickInto(first);
        SpellingPanel *panel = openPanel(first, QStringLiteral("menu item"));
        QVERIFY(panel);
        QCOMPARE(panel->shownWord(), QStringLiteral("Qwix"));
        QTest::mouseClick(in<QPushButton>(panel, "ignoreButton"), Qt::LeftButton);
        QTRY_COMPARE(freeformLine(first, 2), QStringLiteral("w1 w2"));
        // Compared after the first window has lost its underline, so the ignoring has already
        // taken effect by then.
        QCOMPARE(freeformLine(second, 2), QStringLiteral("w1* w2"));
    }

    // The table is the counterexample: it can have the focus but offers no text to check, so the
    // commands must be disabled there.
    void whereTheSpellingCommandsAreEnabled_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("expected");
        QTest::newRow("the freeform text") << "freeform" << true;
        QTest::newRow("the find box") << "find box" << true;
        QTest::newRow("the table") << "table" << false;
    }
    void whereTheSpellingCommandsAreEnabled()
    {
        QFETCH(QString, focus);
        QFETCH(bool, expected);
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Where.nv3"), oneRecord(QStringLiteral("teh")));
        QVERIFY(wc);
        if (focus == QLatin1String("freeform"))
            clickInto(wc);
        else if (focus == QLatin1String("find box"))
            QTest::mouseClick(wc->searchField(), Qt::LeftButton);
        else if (focus == QLatin1String("table"))
            QTest::mouseClick(wc->editorTableController()->basicTableView()->viewport(), Qt::LeftButton, {},
                              QPoint(4, 4));
        else
            QFAIL("unknown focus");
        QCOMPARE(enabled(wc, QStringLiteral("showGuessPanel:")), expected);
        QCOMPARE(enabled(wc, QStringLiteral("checkSpelling:")), expected);
        // Fetched after the focus has moved. The helper has the toolbar validate its items before
        // it looks up the button, so the state read here belongs to the present focus.
        QToolButton *button = spellingToolbarButton(wc);
        QVERIFY(button);
        QCOMPARE(button->isEnabled(), expected);
        // The Edit menu shows the key as it is typed.
        const QStringList edit =
            testsupport::shownInMenu(qobject_cast<QMainWindow *>(wc->window())->menuBar(), QStringLiteral("Edit"));
        const qsizetype item = edit.indexOf(QStringLiteral("Spelling"));
        QVERIFY2(item >= 0, qPrintable(edit.join(QLatin1Char('|'))));
        // The menu is listed as a flat run of texts, with an item's key right after its title.
        // value() gives an empty string past the end, so a missing key shows up as a failed
        // comparison and not as an access out of range.
        QCOMPARE(edit.value(item + 1), QStringLiteral("Ctrl+:"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated code has to be included
// here, after the class.
NORVANE_TEST_MAIN(TestSpelling)
#include "test_spelling.moc"
