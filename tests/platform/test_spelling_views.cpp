// Spelling checked as it is typed, in a text view and a line edit, as a person
// sees it: the red wavy line under the misspelt words only, none under the
// word still being typed, none under a link, none left once checking is off,
// nothing of it in the document; and the panel without a dictionary.

#include "ActionRouter.h"
#include "SpellCheckedLineEdit.h"
#include "SpellChecker.h"
#include "SpellingPanel.h"
#include "TextSpellChecking.h"

#include "SpellingLooks.h"
#include "TestDriver.h"
#include "TestSupport.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A window with a text view and a line edit that check their spelling.
struct Views {
    // The order matters: the window is shown, waited for until it is active, and only then is
    // checking turned on, because the tests depend on which widget has the keyboard focus.
    // QTest::qFail records a failure without leaving the constructor, so the test function that
    // made the Views still runs on after it.
    Views()
    {
        window.setObjectName(QStringLiteral("spellingWindow"));
        auto *central = new QWidget(&window);
        auto *layout = new QVBoxLayout(central);
        line = new SpellCheckedLineEdit(central);
        text = new QTextEdit(central);
        // Both widgets get one fixed font in place of the desktop's default, so the places where
        // words are looked for do not move with the desktop's settings.
        text->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        line->setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        checking = new TextSpellChecking(text);
        layout->addWidget(line);
        layout->addWidget(text);
        window.setCentralWidget(central);
        window.resize(520, 320);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            QTest::qFail("the window did not become active", __FILE__, __LINE__);
        checking->setContinuous(true);
        line->setContinuousSpellChecking(true);
    }

    // The first line of the text view as seen.
    QString textLine(int words) const
    {
        // The cursor rectangle at document position 0 gives the top and height of the first line.
        // The band spans the whole viewport and reaches 4 pixels lower, to take in a wave drawn
        // beneath the letters. It is a callable, so it can be worked out again from the current
        // layout.
        const auto band = [this] {
            const QRect first = text->cursorRect(QTextCursor(text->document()));
            return QRect(0, first.top(), text->viewport()->width(), first.height() + 4);
        };
        // The answer names the words by number and puts a star after an underlined one: "w1 w2*
        // w3" means that only the second of three is marked. The caller passes how many words it
        // expects on the line.
        return spellinglooks::underlinedWords(text->viewport(), band, words, [this] { return text->cursorRect(); });
    }
    QString lineEditLine(int words) const
    {
        // A line edit has a single line, so its whole rectangle serves as the band.
        return spellinglooks::underlinedWords(
            line, [this] { return line->rect(); }, words, [this] { return spellinglooks::caretOf(line); });
    }

    // The line edit and the text view are children of the central widget and so go when the window
    // does. The pointers below are good only as long as this struct lives.
    QMainWindow window;
    SpellCheckedLineEdit *line = nullptr;
    QTextEdit *text = nullptr;
    TextSpellChecking *checking = nullptr;
};

}  // namespace

// Each test builds its own Views, types or sets text, and compares either what is drawn (textLine,
// lineEditLine) or the positions that TextSpellChecking reports. The checker alone is shared
// between tests.
class TestSpellingViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and data row. The checker is one object for the whole
    // process, and thePanelWithoutADictionarySaysSo leaves it pointing at an empty folder, so the
    // folders are set back and the load waited for each time. A failed check here makes QtTest
    // skip the test function.
    void init()
    {
        SpellChecker &checker = SpellChecker::shared();
        checker.setDictionaryFolders(SpellChecker::defaultDictionaryFolders());
        checker.reload();
        checker.waitUntilLoaded();
        QVERIFY2(checker.state() == SpellChecker::State::Ready,
                 "no en_US dictionary in /usr/share/hunspell: scripts/install-deps installs hunspell-en-us");
    }

    void misspeltWordsAreUnderlinedAndNothingReachesTheDocument()
    {
        Views v;
        QSignalSpy changes(v.text->document(), &QTextDocument::contentsChange);
        v.text->setPlainText(QStringLiteral("the teh cat recieve"));
        // Setting the text reports changes of its own, so the count is taken after it; only
        // changes made by the checking would raise it further.
        const qsizetype changed = changes.size();
        // The text view is checked some time after the text is set, so the comparison is retried
        // while the event loop runs.
        QTRY_COMPARE(v.textLine(4), QStringLiteral("w1 w2* w3 w4*"));
        QTRY_VERIFY(v.checking->isUpToDate());
        // Drawn only: no change, no step to undo, no style in the text.
        QCOMPARE(changes.size(), changed);
        QVERIFY(!v.text->document()->isModified());
        QVERIFY(!v.text->document()->isUndoAvailable());
        QVERIFY(!v.text->document()->toHtml().contains(QLatin1String("wave")));
        QTextCursor c(v.text->document());
        // charFormat() describes the character before the cursor. Position 5 is just after the "t"
        // of "teh", which starts at 4, so this looks inside a word that is drawn underlined.
        c.setPosition(5);
        QCOMPARE(c.charFormat().underlineStyle(), QTextCharFormat::NoUnderline);

        QTest::mouseClick(v.line, Qt::LeftButton);
        QTest::keyClicks(v.line, QStringLiteral("good wrod here "));
        QCOMPARE(v.lineEditLine(3), QStringLiteral("w1 w2* w3"));
    }

    void theWordBeingTypedWaitsForTheCaretToLeaveIt_data()
    {
        QTest::addColumn<bool>("lineEdit");
        QTest::newRow("text view") << false;
        QTest::newRow("line edit") << true;
    }
    void theWordBeingTypedWaitsForTheCaretToLeaveIt()
    {
        QFETCH(bool, lineEdit);
        Views v;
        // Keys go to the widget itself, but a click on a text view has to go to its viewport, the
        // child that takes its mouse events. The cast gives both branches of the choice one type.
        QWidget *target = lineEdit ? static_cast<QWidget *>(v.line) : v.text;
        const auto seen = [&](int words) { return lineEdit ? v.lineEditLine(words) : v.textLine(words); };
        QTest::mouseClick(lineEdit ? target : v.text->viewport(), Qt::LeftButton);
        // The caret stands right after "teh", so the word still counts as being typed and has no
        // star yet; the space that follows ends it.
        QTest::keyClicks(target, QStringLiteral("I saw teh"));
        QCOMPARE(seen(3), QStringLiteral("w1 w2 w3"));
        QTest::keyClick(target, Qt::Key_Space);
        QCOMPARE(seen(3), QStringLiteral("w1 w2 w3*"));
        // Typed again at its end, and left by the arrow key.
        QTest::keyClick(target, Qt::Key_Backspace);
        // The space is gone and the word is now "tehh", still misspelt. With the caret at its end
        // again the mark must disappear.
        QTest::keyClicks(target, QStringLiteral("h"));
        QCOMPARE(seen(3), QStringLiteral("w1 w2 w3"));
        // The caret only steps back before the last "h" and is still inside "tehh", yet the word
        // gets its mark: moving the caret ends the typing, even without leaving the word's
        // letters.
        QTest::keyClick(target, Qt::Key_Left);
        QCOMPARE(seen(3), QStringLiteral("w1 w2 w3*"));
        // Left by the focus going elsewhere.
        QTest::keyClick(target, Qt::Key_End);
        // The space closes the third word, which keeps its mark, and "cta" takes over as the word
        // being typed until the focus moves to the other widget.
        QTest::keyClicks(target, QStringLiteral(" cta"));
        QCOMPARE(seen(4), QStringLiteral("w1 w2 w3* w4"));
        (lineEdit ? static_cast<QWidget *>(v.text) : v.line)->setFocus();
        QCOMPARE(seen(4), QStringLiteral("w1 w2 w3* w4*"));
    }

    void theLineEditUnderlinesWhereItShowsTheWord_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("seen");
        QTest::newRow("scrolled to the end of a long text") << "scrolled" << "w1 w2* w3";
        QTest::newRow("aligned right") << "right" << "w1 w2* w3";
        QTest::newRow("aligned in the middle") << "centre" << "w1 w2* w3";
    }
    // The underline has to follow the text to where the line edit really shows it, so the same
    // three words are looked at after scrolling and under two alignments. A row with an unknown
    // way of showing fails instead of quietly testing the default.
    void theLineEditUnderlinesWhereItShowsTheWord()
    {
        QFETCH(QString, shown);
        QFETCH(QString, seen);
        Views v;
        if (shown == QLatin1String("right"))
            v.line->setAlignment(Qt::AlignRight);
        else if (shown == QLatin1String("centre"))
            v.line->setAlignment(Qt::AlignHCenter);
        else if (shown != QLatin1String("scrolled"))
            QFAIL("unknown way of showing");
        QTest::mouseClick(v.line, Qt::LeftButton);
        // Two hundred hyphens are wider than the 520 pixel window, so the line edit scrolls to
        // keep the caret in view and the words typed next appear at a shifted place.
        if (shown == QLatin1String("scrolled"))
            QTest::keyClicks(v.line, QString(200, QLatin1Char('-')));
        QTest::keyClicks(v.line, QStringLiteral(" wide tset here"));
        // Only the end is in sight: its three words.
        const auto end = [&] {
            // "wide tset here" is 14 characters long, so counting 14 back from the end gives the
            // position of its "w". The band runs from there to the right edge and leaves out
            // whatever comes before.
            const int start = int(v.line->xForPosition(int(v.line->text().size()) - 14));
            return QRect(start, 0, v.line->width() - start, v.line->height());
        };
        QCOMPARE(spellinglooks::underlinedWords(v.line, end, 3, [&] { return spellinglooks::caretOf(v.line); }), seen);
    }

    void aLinkIsNoMisspeltWord()
    {
        Views v;
        QTextCursor c(v.text->document());
        c.insertText(QStringLiteral("see "));
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("http://exampel.org"));
        c.insertText(QStringLiteral("exampel"), link);
        // The empty format is passed on purpose: without it the cursor would go on inserting in
        // the link's format, and the second "exampel" would be part of the link.
        c.insertText(QStringLiteral(" or exampel"), QTextCharFormat());
        QTRY_VERIFY(v.checking->isUpToDate());
        // "see " takes positions 0 to 3, the link 4 to 10 and " or " 11 to 14, so the plain
        // "exampel" starts at 15 and is 7 long. The same spelling inside the link, at 4, is not
        // listed.
        QCOMPARE(v.checking->underlinedWords(), QList<SpellingWord>({{15, 7}}));
    }

    void checkingOffTakesTheUnderlinesAway()
    {
        Views v;
        v.text->setPlainText(QStringLiteral("the teh cat"));
        v.line->setText(QStringLiteral("teh cat"));
        QTRY_COMPARE(v.textLine(3), QStringLiteral("w1 w2* w3"));
        QCOMPARE(v.lineEditLine(2), QStringLiteral("w1* w2"));
        // The text laid out now: taking the underlines away lays it out again, and changes nothing of it.
        QSignalSpy changes(v.text->document(), &QTextDocument::contentsChange);
        v.checking->setContinuous(false);
        v.line->setContinuousSpellChecking(false);
        // Turning checking off must clear marks already drawn, not just stop new ones. The text
        // view is then switched on again, and its mark must come back without the text being
        // touched.
        QTRY_COMPARE(v.textLine(3), QStringLiteral("w1 w2 w3"));
        QCOMPARE(v.lineEditLine(2), QStringLiteral("w1 w2"));
        v.checking->setContinuous(true);
        QTRY_COMPARE(v.textLine(3), QStringLiteral("w1 w2* w3"));
        QCOMPARE(changes.size(), 0);
        QVERIFY(!v.text->document()->isUndoAvailable());
    }

    void aLongTextIsCheckedToItsEndAndEditsKeepTheRest()
    {
        Views v;
        QString text;
        // Every one of these lines is spelt correctly, so the single word to be listed lies at the
        // far end and is found only if the checking gets through the whole text.
        for (int i = 0; i < 6000; ++i)
            text += QStringLiteral("Some words of a long text on a line of its own.\n");
        text += QStringLiteral("The last line has a mistaek.");
        v.text->setPlainText(text);
        QTRY_VERIFY(v.checking->isUpToDate());
        // Each line break counts as one position in the document just as it is one character in
        // the string, so the index in the string is also the document position.
        const int last = int(text.lastIndexOf(QLatin1String("mistaek")));
        QCOMPARE(v.checking->underlinedWords(), QList<SpellingWord>({{last, 7}}));
        // Typing at the start checks that line and leaves the far one as it was.
        QTextCursor start(v.text->document());
        v.text->setTextCursor(start);
        v.text->setFocus();
        // Eight characters go in at the start, so the far word must be reported at last + 8. The
        // closing space ends "Misteak", which is therefore listed at 0. The result is compared
        // without waiting, so an edit has to be checked at once.
        QTest::keyClicks(v.text, QStringLiteral("Misteak "));
        QCOMPARE(v.checking->underlinedWords(), QList<SpellingWord>({{0, 7}, {last + 8, 7}}));
        QVERIFY(v.checking->isUpToDate());
    }

    void thePanelWithoutADictionarySaysSo()
    {
        SpellChecker &checker = SpellChecker::shared();
        QTemporaryDir empty;
        checker.setDictionaryFolders({empty.path()});
        // The driver has to exist before the reload, because its list of unexpected events is
        // compared with an empty one at the end.
        TestDriver driver;
        checker.reload();
        Views v;
        v.text->setPlainText(QStringLiteral("teh cat"));
        v.text->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&v.window));
        QVERIFY(ActionRouter::sendAction(QStringLiteral("showGuessPanel:"), nullptr, &v.window));
        // existing() is asked after the action was sent, so a panel found here shows that the
        // action brought it up. The pointer is tested before it is used, since there may be no
        // panel.
        SpellingPanel *panel = SpellingPanel::existing();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->message(), QStringLiteral("No dictionary is installed for checking spelling."));
        const auto buttons = panel->findChildren<QPushButton *>();
        // The count is checked first, because a loop over an empty list would pass without testing
        // a single button.
        QCOMPARE(buttons.size(), 4);
        for (QPushButton *b : buttons)
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        // "teh" is misspelt, but without a dictionary no word may be marked, not even with
        // continuous checking on.
        QCOMPARE(v.checking->underlinedWords(), QList<SpellingWord>());
        panel->close();
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the class.
NORVANE_TEST_MAIN(TestSpellingViews)
#include "test_spelling_views.moc"
