// The editing commands of the editor window's menus, chosen as a person
// chooses them: what lands on the clipboard, in the find box, in the text and
// its selection, in the shown record and in the file saved.

#include "EditingTestSupport.h"
#include "ShownTexts.h"

#include "FreeformLinks.h"
#include "text/TextAttributes.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>

using namespace editingtest;

namespace {

// Makes one record per text, so the caller's list sets the count: the dateStamps test passes one
// text, the removeBlankLines tests up to four. Names count from 1 while the list counts from 0, so
// texts.at(0) belongs to "Person 1". The last member of each record stays empty; a test that needs
// rich text sets rtfd itself.
Datafile threeRecords(const QStringList &texts)
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    for (int i = 0; i < texts.size(); ++i)
        d.records.append({{QStringLiteral("Person %1").arg(i + 1)}, texts.at(i), {}});
    return d;
}

// The click gives the view the focus but leaves the caret wherever the point falls, so Ctrl+End
// has to come after it. With an empty string nothing is typed and the call just puts the caret
// after the last character, which dateStamps relies on.
void typeAtTheEnd(EditorWindowController *wc, const QString &typed)
{
    FreeformTextView *view = wc->freeformTextView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, typed);
}

}  // namespace

// Each test opens a datafile of its own through a Session, acts by menu item or key, and then
// reads the view, the session's record or the file. A check on the file needs save() first,
// because storedRecord and storedRichText read from the path. Those two and recordId count records
// from 1, whereas recordAtIndex and indexOfShownRecord count from 0.
class TestEditingCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the registrations are in place for every
    // session opened below.
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    // The block ends at the first blank line: of "Ann Lee\n1 Main St\n\nnotes" the clipboard gets
    // the first two lines, with no line break at the end. Nothing is saved between typing and
    // copying, so the command must see the typing, and the record must hold it afterwards.
    void copyAddressBlockTakesWhatWasJustTyped()
    {
        Session session;
        EditorWindowController *wc =
            session.open(QStringLiteral("Address.nv3"), threeRecords({QStringLiteral("1 Main St\n\nnotes")}));
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        // Moves the caret in front of the "1", since the click may have landed further along the
        // line. Return then pushes the old first line down to become the second.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("Ann Lee"));
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(choose(wc, QStringLiteral("copyAddressBlock:")));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Ann Lee\n1 Main St"));
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("Ann Lee\n1 Main St\n\nnotes"));
    }

    void copyRecordLinkGivesALinkToTheShownRecord()
    {
        Session session;
        EditorWindowController *wc =
            session.open(QStringLiteral("Link.nv3"), threeRecords({QStringLiteral("one"), QStringLiteral("two")}));
        QVERIFY(wc);
        // Shows index 1, the second record, whose identifier is recordId(2). Ctrl+; below goes
        // back to the first, so the link is pasted into a record other than the one it names.
        QTest::keyClick(wc->window(), Qt::Key_Apostrophe, Qt::ControlModifier);  // Go to Next Record
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(1));
        QVERIFY(choose(wc, QStringLiteral("copyRecordIdentifierToPasteboard:")));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("uuid://") + recordId(2));
        // Pasted into the other record, it is a link that shows this one again.
        QTest::keyClick(wc->window(), Qt::Key_Semicolon, Qt::ControlModifier);
        typeAtTheEnd(wc, QStringLiteral(" "));
        QTest::keyClick(wc->freeformTextView(), Qt::Key_V, Qt::ControlModifier);
        FreeformLinks::activateFreeformLinks(wc);
        // A missing link gives -1, and a link at 0 would mean the record's own text is gone; the
        // check for more than 0 refuses both. Reading the format at + 3 lands inside the link, on
        // the "d" of "uuid".
        const int at = int(wc->freeformTextView()->rawString().indexOf(QStringLiteral("uuid://")));
        QVERIFY(at > 0);
        QCOMPARE(text::linkOf(formatInView(wc, at + 3)), QStringLiteral("uuid://") + recordId(2));
    }

    void copySelectionToFindBox()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Find.nv3"), threeRecords({QStringLiteral("find this word")}));
        QVERIFY(wc);
        QLineEdit *findBox = wc->searchField();
        findBox->setText(QStringLiteral("old"));
        // The end is exclusive: in "find this word" the last word takes positions 10 to 13, so 10
        // to 14 selects just "word".
        selectInFreeform(wc, 10, 14);
        QTest::keyClick(wc->freeformTextView(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(findBox->text(), QStringLiteral("word"));
        // The find box gets its new text without any field being noted as the last hit.
        QCOMPARE(wc->session().lastHitField(), DatafileSession::NoHitField);
        // Nothing selected, or the find box itself: a beep and nothing else.
        selectInFreeform(wc, 3, 3);
        QTest::keyClick(wc->freeformTextView(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(findBox->text(), QStringLiteral("word"));
        // The driver's count runs on through the test, so the first refusal brings it to 1 and the
        // one from the find box to 2.
        QCOMPARE(session.driver().beeps(), 1);
        QTest::mouseClick(findBox, Qt::LeftButton);
        findBox->selectAll();
        QVERIFY(choose(wc, QStringLiteral("copySelectionToFindBox:")));
        QCOMPARE(findBox->text(), QStringLiteral("word"));
        QCOMPARE(session.driver().beeps(), 2);
    }

    // The find box holds two ampersands for one use of the command, so "ann", the command and
    // "lee" give "ann&&lee". The key is pressed with the caret still after "lee" and so adds its
    // pair at the end.
    void insertAmpersandAndTheSearchOptionLock()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Amp.nv3"), threeRecords({QStringLiteral("x")}));
        QVERIFY(wc);
        QLineEdit *findBox = wc->searchField();
        QTest::mouseClick(findBox, Qt::LeftButton);
        QTest::keyClicks(findBox, QStringLiteral("ann"));
        QVERIFY(choose(wc, QStringLiteral("insertAmpersand:")));
        QTest::keyClicks(findBox, QStringLiteral("lee"));
        QCOMPARE(findBox->text(), QStringLiteral("ann&&lee"));
        // The Edit menu shows the item's key as it is pressed, and the key inserts the same.
        const QStringList edit = testsupport::shownInMenu(qobject_cast<QMainWindow *>(wc->window())->menuBar(),
                                                          QStringLiteral("Edit"));
        const qsizetype item = edit.indexOf(QStringLiteral("Insert && for And Search"));
        // The list gives an item's key right after its title, hence item + 1 below. A title that
        // is not found gives -1, and the lookup would then read entry 0, so the index is checked
        // first.
        QVERIFY2(item >= 0, qPrintable(edit.join(QLatin1Char('|'))));
        QCOMPARE(edit.value(item + 1), QStringLiteral("Ctrl+&"));
        QTest::keyClick(findBox, Qt::Key_Ampersand, Qt::ControlModifier);
        QCOMPARE(findBox->text(), QStringLiteral("ann&&lee&&"));

        // The title names what choosing the item would do next, not the present state: it reads
        // "Disable" while the default is false and "Enable" once it is true. The item is toggled
        // twice, to see the title follow in both directions and to leave the default false.
        MenuItem *lock = menuItem(wc, QStringLiteral("toggleSearchOptionLock:"));
        QVERIFY(lock);
        QCOMPARE(lock->title(), QStringLiteral("Disable Search Option Button"));
        QVERIFY(choose(wc, QStringLiteral("toggleSearchOptionLock:")));
        QVERIFY(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("MagnifyingGlassDisabled")));
        QCOMPARE(lock->title(), QStringLiteral("Enable Search Option Button"));
        QVERIFY(choose(wc, QStringLiteral("toggleSearchOptionLock:")));
        QVERIFY(!UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("MagnifyingGlassDisabled")));
        QCOMPARE(lock->title(), QStringLiteral("Disable Search Option Button"));
    }

    // The stamp depends on the moment the test runs, so a row names the shape to look for instead
    // of an expected text. The formats run from 0, no date, through 1 short, 2 medium and 3 long
    // to 4 full.
    void dateStamps_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<QString>("shape");  // what the stamp is made of
        QTest::newRow("no date style, no time: nothing") << 0 << false << false << "empty";
        QTest::newRow("no date style, with the time: the time alone") << 0 << true << false << "time";
        QTest::newRow("the time with seconds") << 0 << true << true << "seconds";
        QTest::newRow("2 is the medium style: a short month name") << 2 << false << false << "short month";
        QTest::newRow("3 is the long style: the month's name, no weekday") << 3 << false << false << "long month";
        QTest::newRow("4 is the full style: with the weekday") << 4 << false << false << "weekday";
        QTest::newRow("short date and time") << 1 << true << false << "date and time";
    }
    void dateStamps()
    {
        QFETCH(int, format);
        QFETCH(bool, time);
        QFETCH(bool, seconds);
        QFETCH(QString, shape);
        Session session;
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        // All three settings are written for every row, so none keeps a value from the row before,
        // and they are in place before the datafile is opened.
        defaults.setIntegerForKey(format, QStringLiteral("GeneralDateTimeFormat"));
        defaults.setBoolForKey(time, QStringLiteral("GeneralTimeInDateStamp"));
        defaults.setBoolForKey(seconds, QStringLiteral("GeneralShowSecondsInTimeStamp"));
        const QString path = write(session.path(QStringLiteral("Stamp.nv3")), threeRecords({QStringLiteral("Note: ")}));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        typeAtTheEnd(wc, QString());
        const QDate today = QDate::currentDate();
        QTest::keyClick(wc->freeformTextView(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        // "Note: " is six characters long, so what follows position 6 is the stamp alone.
        const QString stamp = wc->freeformTextView()->rawString().mid(6);
        const QLocale locale;
        // Matches a digit, a colon and two digits, as in 9:05 or 14:30. It also matches a time
        // with seconds, so the colons are counted to tell the two apart: one without seconds, two
        // with them.
        const QRegularExpression clock(QStringLiteral("\\d:\\d\\d"));
        if (shape == QLatin1String("empty")) {
            QCOMPARE(stamp, QString());
        } else if (shape == QLatin1String("time")) {
            QVERIFY2(stamp.contains(clock) && stamp.count(QLatin1Char(':')) == 1, qPrintable(stamp));
            QVERIFY2(!stamp.contains(QString::number(today.year() % 100)) || today.year() % 100 < 60, qPrintable(stamp));
        } else if (shape == QLatin1String("seconds")) {
            QCOMPARE(stamp.count(QLatin1Char(':')), 2);
        } else if (shape == QLatin1String("short month")) {
            QVERIFY2(stamp.contains(locale.monthName(today.month(), QLocale::ShortFormat)), qPrintable(stamp));
            QVERIFY2(!stamp.contains(locale.dayName(today.dayOfWeek())), qPrintable(stamp));
            // A long name often contains the short one, as "January" contains "Jan", so finding
            // the short name does not rule out the long style; the long name must be absent too.
            // Where both are the same, as with "May" in English, that cannot be asked, and the
            // first half lets the row pass.
            QVERIFY2(locale.monthName(today.month()) == locale.monthName(today.month(), QLocale::ShortFormat) ||
                         !stamp.contains(locale.monthName(today.month())),
                     qPrintable(stamp));
        } else if (shape == QLatin1String("long month")) {
            QVERIFY2(stamp.contains(locale.monthName(today.month())), qPrintable(stamp));
            // The month's name appears in the full style as well; the missing weekday is what
            // tells the long style from it.
            QVERIFY2(!stamp.contains(locale.dayName(today.dayOfWeek())), qPrintable(stamp));
        } else if (shape == QLatin1String("weekday")) {
            QVERIFY2(stamp.contains(locale.dayName(today.dayOfWeek())), qPrintable(stamp));
        } else if (shape == QLatin1String("date and time")) {
            QVERIFY2(stamp.contains(clock) && stamp.contains(QString::number(today.day())), qPrintable(stamp));
        } else {
            QFAIL("unknown shape");
        }
        // Holds for every row, the one with an empty stamp included.
        QVERIFY(wc->document()->isDocumentEdited());
        save(wc);
        QCOMPARE(storedRecord(path, 1)->string(QStringLiteral("TextString")), QStringLiteral("Note: ") + stamp);
    }

    // With the full style and no time, the weekday's name is enough to recognise the stamp. The
    // cell's text is selected when editing starts, so the stamp must replace "Person 1" and not
    // join it, which the last check confirms.
    void aDateStampInACell()
    {
        Session session;
        UserDefaults::standardUserDefaults().setIntegerForKey(4, QStringLiteral("GeneralDateTimeFormat"));
        UserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("GeneralTimeInDateStamp"));
        const QString path = write(session.path(QStringLiteral("Cell.nv3")), threeRecords({QStringLiteral("x")}));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        QVERIFY(choose(wc, QStringLiteral("selectNextField:")));  // the Name cell, its text selected
        QVERIFY(choose(wc, QStringLiteral("insertDateTime:")));
        // Return ends the editing of the cell, so that the value can be read from the record and
        // not from the field editor.
        QTest::keyClick(wc->window()->focusWidget(), Qt::Key_Return);
        const QString value = wc->session().shownRecord()->fields()->string(fieldId(1));
        QVERIFY2(value.contains(QLocale().dayName(QDate::currentDate().dayOfWeek())), qPrintable(value));
        QVERIFY(!value.contains(QStringLiteral("Person")));
    }

    void pasteAndMatchStyleAndPasteInTheDatafileFont()
    {
        Session session;
        Datafile d = threeRecords({QStringLiteral("before after")});
        d.settings->insert(QStringLiteral("TextFontName"), plist::Value(QStringLiteral("DejaVu Serif")));
        d.settings->insert(QStringLiteral("TextFontSize"), plist::Value(qint64(17)));
        EditorWindowController *wc = session.open(QStringLiteral("Paste.nv3"), d);
        QVERIFY(wc);
        // Offers the same words as HTML and as plain text, so a paste that took the HTML's look
        // would show 30 points and red. The clipboard takes ownership of the mime data, so each
        // call makes a new object.
        const auto putOnClipboard = [] {
            auto *mime = new QMimeData;
            mime->setHtml(QStringLiteral("<span style=\"font-size:30pt; color:#ff0000; background:#00ff00\">big red</span>"));
            mime->setText(QStringLiteral("big red"));
            QApplication::clipboard()->setMimeData(mime);
        };
        // The word at the selection made italic: the pasted text takes that style.
        selectInFreeform(wc, 0, 6);
        QTest::keyClick(wc->freeformTextView(), Qt::Key_I, Qt::ControlModifier);
        putOnClipboard();
        QVERIFY(choose(wc, QStringLiteral("pasteAndMatchStyle:")));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("big red after"));
        QCOMPARE(wc->freeformTextView()->textCursor().selectedText(), QStringLiteral("big red"));
        QTextCharFormat pasted = formatInView(wc, 2);
        QVERIFY(pasted.fontItalic());
        QCOMPARE_NE(pasted.fontPointSize(), 30.0);
        QCOMPARE_NE(pasted.foreground().color(), QColor(Qt::red));

        // In the datafile's font and colours.
        selectInFreeform(wc, 8, 13);  // "after"
        putOnClipboard();
        QVERIFY(choose(wc, QStringLiteral("pastePlainText:")));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("big red big red"));
        pasted = formatInView(wc, 10);
        QCOMPARE(pasted.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Serif"));
        QCOMPARE(pasted.fontPointSize(), 17.0);
        QCOMPARE(pasted.foreground().color(), QColor(Qt::black));
        QCOMPARE(pasted.background().color(), wc->settings()->backgroundFTAcolor());
        QVERIFY(!pasted.fontItalic());
        // One Undo takes the whole paste back.
        QTest::keyClick(wc->freeformTextView(), Qt::Key_Z, Qt::ControlModifier);
        // The undone paste had replaced a selection, so this one step must both remove the new
        // words and bring "after" back.
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("big red after"));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    // Each record is a case of its own: line feeds at the start go, and so do CR LF pairs; a line
    // of spaces counts as text and stops the removal, so "\n  \nx" loses just its first break;
    // blank lines inside the text stay. The command works on all the records, not just the shown
    // one.
    void removeBlankLinesLeavesOnlyWhatFollowsThem()
    {
        Session session;
        const QString path = write(session.path(QStringLiteral("Blank.nv3")),
                                   threeRecords({QStringLiteral("\n\nfirst"), QStringLiteral("\r\n\r\nword"),
                                                 QStringLiteral("\n  \nx"), QStringLiteral("in\n\nside")}));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        // Typed into the shown record and not yet written back: kept.
        typeAtTheEnd(wc, QStringLiteral("!"));
        QVERIFY(choose(wc, QStringLiteral("removeBlankLines:")));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("first!"));
        QCOMPARE(wc->session().recordAtIndex(0)->textString(), QStringLiteral("first!"));
        QCOMPARE(wc->session().recordAtIndex(1)->textString(), QStringLiteral("word"));
        QCOMPARE(wc->session().recordAtIndex(2)->textString(), QStringLiteral("  \nx"));
        QCOMPARE(wc->session().recordAtIndex(3)->textString(), QStringLiteral("in\n\nside"));
        save(wc);
        QCOMPARE(storedRecord(path, 2)->string(QStringLiteral("TextString")), QStringLiteral("word"));
        // The rich text in the file must have lost its blank lines as well as the plain text.
        QCOMPARE(storedRichText(path, 1).string(), QStringLiteral("first!"));
    }

    // The styled record is the second, while the first is on show, so its rich text is changed
    // without passing through the view. After saving, the rich and the plain form must hold the
    // same words.
    void removeBlankLinesKeepsTheStylesOfRichText()
    {
        Session session;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        const text::AttributedString rich(QStringLiteral("\n\nbold text"), bold);
        Datafile d = threeRecords({QStringLiteral("shown"), QStringLiteral("\n\nbold text")});
        d.records[1].rtfd = text::writeRtfd(rich);
        const QString path = write(session.path(QStringLiteral("Rich.nv3")), d);
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        QVERIFY(choose(wc, QStringLiteral("removeBlankLines:")));
        save(wc);
        const text::AttributedString stored = storedRichText(path, 2);
        QCOMPARE(stored.string(), QStringLiteral("bold text"));
        // Accepts any weight from DemiBold up, so the bold need not come back from the file with
        // the exact number it was given.
        QVERIFY(stored.attributesAtIndex(0).fontWeight() >= QFont::DemiBold);
        QCOMPARE(storedRecord(path, 2)->string(QStringLiteral("TextString")), QStringLiteral("bold text"));
    }

    void theHighlighterPaintsAndUnpaints()
    {
        Session session;
        const QString path = write(session.path(QStringLiteral("Marker.nv3")), threeRecords({QStringLiteral("mark this up")}));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        // In "mark this up" the range 5 to 9 is "this". Position 6 lies inside it, and position 2,
        // in "mark", shows that the paint stays within the selection.
        selectInFreeform(wc, 5, 9);
        QVERIFY(choose(wc, QStringLiteral("toggleHighlighter:")));
        QCOMPARE(formatInView(wc, 6).background().color(), QColor(Qt::yellow));
        QCOMPARE(formatInView(wc, 2).background().style(), Qt::NoBrush);
        // The caret after the selection.
        QVERIFY(!wc->freeformTextView()->textCursor().hasSelection());
        // 9 is the end of the old selection, so typing would go on right after the highlighted
        // word.
        QCOMPARE(wc->freeformTextView()->textCursor().position(), 9);
        QVERIFY(wc->session().shownRecordDirty());
        // Again on it: the datafile's background colour, painted.
        selectInFreeform(wc, 5, 9);
        QVERIFY(choose(wc, QStringLiteral("toggleHighlighter:")));
        QCOMPARE(formatInView(wc, 6).background().color(), wc->settings()->backgroundFTAcolor());
        // And again: highlighted once more, and left selected when the user asks for that.
        UserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("GeneralLeaveTextSelected"));
        // The earlier toggle dropped the selection, so it is made again before each use; this time
        // the setting must keep it.
        selectInFreeform(wc, 5, 9);
        QVERIFY(choose(wc, QStringLiteral("toggleHighlighter:")));
        QCOMPARE(formatInView(wc, 6).background().color(), QColor(Qt::yellow));
        QCOMPARE(wc->freeformTextView()->textCursor().selectedText(), QStringLiteral("this"));
        save(wc);
        QCOMPARE(storedRichText(path, 1).attributesAtIndex(6).background().color(), QColor(Qt::yellow));
    }
};

// The class is defined in a .cpp file, so the moc output for its Q_OBJECT has to be included here,
// after the class.
NORVANE_TEST_MAIN(TestEditingCommands)
#include "test_editing_commands.moc"
