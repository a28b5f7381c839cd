// Long freeform texts in the editor window: a text of megabytes shows whole and
// can be edited; one too long to show is shown in part, read-only, with a notice,
// and saved back byte for byte; an unchanged styled text is stored back as it
// came; long paragraphs shown in pieces copy, paste and type like one paragraph.

#include "test_editorwindow_support.h"

#include "ActionRouter.h"
#include "FreeformTextView.h"
#include "text/AttributedString.h"
#include "text/DisplayBreaks.h"
#include "text/FileWrapper.h"
#include "text/Rtfd.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <random>

using namespace editortest;

namespace {

// Drives the freeform text view of a real editor window with clicks, keys and the clipboard, and
// follows the text from the file to the view, into the record and back to the file. Each test
// opens a two-record datafile through open(), which leaves its path in m_path. Edits are looked up
// in the record after moving to the other one, and saved files are read by Python and compared by
// digest. Long paragraphs are split into several document blocks for display, so many checks make
// sure that these breaks don't leak into the raw string, the clipboard or the stored text.
bool send(EditorWindowController *wc, const char *action)
{
    // The result is passed on so that tests can wrap the call in QVERIFY and stop when the action
    // is not carried out.
    return ActionRouter::sendAction(QString::fromLatin1(action), nullptr, wc->window());
}

// About n characters of words; paragraphs of a few lines when paragraphs is set.
QString words(qsizetype n, bool paragraphs)
{
    static const char *const list[] = {"the", "meeting", "caf\u00e9", "invoice", "address", "of", "Tuesday"};
    // A fixed seed gives the same text for the same arguments on each run, so a failure can be
    // repeated.
    std::mt19937 rng(3);
    QString s;
    // The loop stops at the first word that reaches n. The longest word has 7 characters and a
    // separator adds one, so the text ends at n + 7 at most and never outgrows the reserve.
    s.reserve(n + 16);
    int inParagraph = 0;
    while (s.size() < n) {
        // No separator comes before the first word. With paragraphs set, each 60th separator is a
        // newline, so a full paragraph has 60 words; otherwise the && leaves the counter alone and
        // all separators are spaces.
        if (!s.isEmpty())
            s += QLatin1Char(paragraphs && ++inParagraph % 60 == 0 ? '\n' : ' ');
        // The accented letter takes two bytes in UTF-8 but is one character of the QString, so
        // lengths in bytes and in characters differ in these texts.
        s += QString::fromUtf8(list[rng() % std::size(list)]);
    }
    return s;
}

// Gives the whole text a single format, which makes a styled record whose plain string is exactly
// the text.
QByteArray rtfdOf(const QString &text)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Helvetica")});
    f.setFontPointSize(12);
    return text::writeRtfd(text::AttributedString(text, f));
}

// Python's plistlib reads the saved file: digests of the record's text and RTFD.
QString storedDigests(const QString &path, const QString &identifier)
{
    // Reading with another plist implementation keeps a mistake shared by the application's own
    // reader and writer from going unnoticed. A missing key is hashed as empty data.
    const QString script = QStringLiteral(
        "import hashlib, plistlib, sys\n"
        "r = plistlib.load(open(sys.argv[1], 'rb'))['Records'][sys.argv[2]]\n"
        "print(hashlib.sha256(r.get('TextString', '').encode('utf-8')).hexdigest(),"
        " hashlib.sha256(r.get('TextRTFD', b'')).hexdigest())\n");
    QByteArray out, err;
    // The message can't equal a pair of digests, so the caller's QCOMPARE fails and prints what
    // Python reported.
    if (testsupport::runPython(script, {path, identifier}, &out, &err) != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(err);
    return QString::fromUtf8(out).trimmed();
}

// Has to match the script's output: two lowercase hex digests with a space between them, text
// first. Empty RTFD gives the same digest as a missing TextRTFD key, so plain records compare
// equal either way.
QString digests(const QString &text, const QByteArray &rtfd)
{
    auto sha = [](const QByteArray &b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()); };
    return sha(text.toUtf8()) + QLatin1Char(' ') + sha(rtfd);
}

qsizetype longestBlock(const QTextDocument *doc)
{
    qsizetype longest = 0;
    // A block's length includes its separator, which is not part of the text, hence the 1 taken
    // off.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        longest = std::max<qsizetype>(longest, b.length() - 1);
    return longest;
}

void caretAt(FreeformTextView *view, int position)
{
    view->setFocus();
    QTextCursor c(view->document());
    // A new cursor moved with setPosition has no selection, so the next key acts at the position
    // alone and replaces nothing.
    c.setPosition(position);
    view->setTextCursor(c);
}

}  // namespace

class TestFreeformLong : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The file written by the latest open(); tests read it back from here after saving.
    QString m_path;

    // A datafile of two records, the first with the given text, opened at the
    // first: its window, or null with the test failed.
    EditorWindowController *open(const QString &text, const QByteArray &rtfd = {})
    {
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name")};
        spec.records.append(RecordSpec{{QStringLiteral("long")}, text});
        spec.records.last().rtfd = rtfd;
        spec.records.append(RecordSpec{{QStringLiteral("short")}, QStringLiteral("short text")});
        // The data tag keeps the rows of a table apart: "one paragraph" gives
        // longone-paragraph.nv3. Tests without a table have no tag and share long.nv3.
        m_path = m_dir.filePath(QStringLiteral("long%1.nv3").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        // A test without a data tag may find the file of an earlier one under the same name.
        QFile::remove(m_path);
        writeDatafile(m_path, spec);
        EditorWindowController *wc = editorOf(openDatafile(m_path));
        // QVERIFY returns without a value and so can't be used in a function that returns a
        // pointer. The warning tells the reason, and the caller's QVERIFY(wc) fails the test.
        if (!wc) {
            qWarning("%s did not open", qPrintable(m_path));
            return nullptr;
        }
        // The tests type into whatever record is shown and then look at record 1, so starting at
        // another record would make their results meaningless.
        if (wc->session().shownRecord() != wc->session().recordForIdentifier(recordId(1))) {
            qWarning("%s did not open at its first record", qPrintable(m_path));
            return nullptr;
        }
        return wc;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        registerEditor();
    }
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void longTextShowsWholeAndEdits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("styled");
        QTest::newRow("one paragraph") << words(300000, false) << false;
        QTest::newRow("many paragraphs") << words(300000, true) << false;
        // The same text as the first row, but read from RTFD, so splitting has to work for styled
        // input too.
        QTest::newRow("one paragraph stored styled") << words(300000, false) << true;
    }
    void longTextShowsWholeAndEdits()
    {
        QFETCH(QString, text);
        QFETCH(bool, styled);
        TestDriver driver;
        EditorWindowController *wc = open(text, styled ? rtfdOf(text) : QByteArray());
        QVERIFY(wc);
        passGate(driver);
        FreeformTextView *view = wc->freeformTextView();
        // The string has to come back without a trace of the display breaks, even though the next
        // checks require the document to be cut into short blocks.
        QCOMPARE(view->rawString(), text);
        QVERIFY(!view->partNotice()->isVisible());
        QVERIFY(view->editingAllowed());
        QCOMPARE_LE(longestBlock(view->document()), text::kDisplayPieceLength);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        // The end of the text lies in the last piece, so the typed character shows whether an edit
        // there lands at the end of the whole text.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("!"));
        QVERIFY(send(wc, "goToNextRecord:"));
        // Looked up by identifier, because the session now shows the second record.
        const RecordDataPtr first = wc->session().recordForIdentifier(recordId(1));
        QCOMPARE(first->textString(), text + QLatin1Char('!'));
        // After an edit the record has to carry RTFD even in the rows that began with plain text.
        const auto rich = text::attributedStringFromRtfd(first->textRTFD());
        QVERIFY(rich);
        QCOMPARE(rich->string(), text + QLatin1Char('!'));
        // One block for each real paragraph: a text without newlines must give 1. Display breaks
        // written into the RTFD would raise the count.
        QCOMPARE(rich->document()->blockCount(), int(text.count(QLatin1Char('\n'))) + 1);
        QVERIFY(send(wc, "saveDocument:"));
        // Saving may go on after the action returns, and the file must be complete before Python
        // reads it.
        QVERIFY(driver.waitForIdle(60000));
        QCOMPARE(storedDigests(m_path, recordId(1)), digests(text + QLatin1Char('!'), first->textRTFD()));
    }

    void textTooLongToShowIsShownInPartAndKept_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("styled");
        // 100018 characters, of which 100000 form one run without a space, so there is no place
        // inside it where a display break could stand in for one.
        const QString word = QStringLiteral("the start ") + QString(100000, QLatin1Char('x')) + QStringLiteral(" the end");
        QTest::newRow("a word too long to show") << word << false;
        QTest::newRow("a word too long to show, stored styled") << word << true;
        // Short paragraphs split easily, so here the total number of characters is what goes over
        // the limit.
        QTest::newRow("more characters than are shown")
            << words(FreeformTextView::kMostCharactersShown + 5000, true) << false;
    }
    void textTooLongToShowIsShownInPartAndKept()
    {
        QFETCH(QString, text);
        QFETCH(bool, styled);
        TestDriver driver;
        const QByteArray rtfd = styled ? rtfdOf(text) : QByteArray();
        EditorWindowController *wc = open(text, rtfd);
        QVERIFY(wc);
        passGate(driver);
        DatafileDocument *doc = wc->document();
        FreeformTextView *view = wc->freeformTextView();
        const QString shown = view->rawString();
        QCOMPARE_LT(shown.size(), text.size());
        // The part shown has to be an unchanged beginning of the text, not a shortened or
        // rearranged version of it.
        QCOMPARE(shown, text.left(shown.size()));
        QVERIFY(view->partNotice()->isVisible());
        QVERIFY2(view->partNotice()->text().contains(QStringLiteral("too long to show whole")),
                 qPrintable(view->partNotice()->text()));

        // Typing, pasting and cutting change nothing, also once the window became main again.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(view, QStringLiteral("typed"));
            QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(view->rawString().size(), shown.size());
            // Besides leaving the text alone, the refused keys must not mark the document as
            // edited.
            QVERIFY(!doc->isDocumentEdited());
            wc->windowDidBecomeMain();
        }

        // Another record shows whole and takes edits; coming back shows the notice again.
        QVERIFY(send(wc, "goToNextRecord:"));
        QVERIFY(!view->partNotice()->isVisible());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClicks(view, QStringLiteral("edited "));
        // The click near the top left corner puts the caret at the start, so the typed words come
        // before "short text".
        QCOMPARE(view->rawString(), QStringLiteral("edited short text"));
        QVERIFY(send(wc, "goToPreviousRecord:"));
        QVERIFY(view->partNotice()->isVisible());
        QVERIFY(send(wc, "goToNextRecord:"));

        // The edit in the second record gives the document something to save; the first record is
        // then written along with it although it was not changed.
        QVERIFY(doc->isDocumentEdited());
        QVERIFY(send(wc, "saveDocument:"));
        QVERIFY(driver.waitForIdle(60000));
        QVERIFY(!doc->isDocumentEdited());
        // Compared with the full original text and RTFD: if the shown part had been stored in the
        // record on leaving it, both digests would differ.
        QCOMPARE(storedDigests(m_path, recordId(1)), digests(text, rtfd));
        QCOMPARE(wc->session().recordForIdentifier(recordId(2))->textString(), QStringLiteral("edited short text"));
    }

    // Styled text the user did not change goes back as it came, not as this
    // application would write it.
    void unchangedStyledTextIsStoredAsItCame()
    {
        TestDriver driver;
        text::FileWrapper folder = text::FileWrapper::directory();
        // The space after \fs24 and the one after \b end those control words and are not text.
        // What remains is "Hello", three spaces and a bold "world", which matches the plain text
        // given to open().
        folder.setChild(text::rtfdTextFileName(),
                        text::FileWrapper::regularFile("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}\n"
                                                       "\\f0\\fs24 Hello   {\\b world}}"));
        const QByteArray rtfd = folder.serializedRepresentation();
        EditorWindowController *wc = open(QStringLiteral("Hello   world"), rtfd);
        QVERIFY(wc);
        passGate(driver);
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("Hello   world"));
        // The record is shown and left twice without an edit, since either step could write the
        // text back in a new form.
        QVERIFY(send(wc, "goToNextRecord:"));
        QVERIFY(send(wc, "goToPreviousRecord:"));
        QVERIFY(send(wc, "goToNextRecord:"));
        QTest::mouseClick(wc->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        // Changes the other record, so that saving writes the file while the styled record should
        // keep its bytes.
        QTest::keyClicks(wc->freeformTextView(), QStringLiteral("edited "));
        QVERIFY(send(wc, "saveDocument:"));
        QVERIFY(driver.waitForIdle(60000));
        QCOMPARE(storedDigests(m_path, recordId(1)), digests(QStringLiteral("Hello   world"), rtfd));
    }

    void copyingTakesTheSpaces()
    {
        TestDriver driver;
        // Twice the piece length, so the single paragraph needs at least one break.
        const QString text = words(2 * text::kDisplayPieceLength, false);
        EditorWindowController *wc = open(text);
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        // With a single block there would be no break to copy, and the comparison below would
        // prove nothing.
        QCOMPARE_GT(view->document()->blockCount(), 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        // A display break is a block boundary, which Qt normally copies as a newline; here it has
        // to come out as the space it stands for.
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    // A long paragraph pasted shows in pieces, and pasting it is one step to undo.
    void pastingALongParagraph()
    {
        TestDriver driver;
        EditorWindowController *wc = open(QStringLiteral("before"));
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        const QString pasted = words(200000, false);
        QApplication::clipboard()->setText(pasted);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        // Selects "before", so that the paste replaces it and undo has both a removal and an
        // insertion to take back.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(view->rawString(), pasted);
        QCOMPARE_LE(longestBlock(view->document()), text::kDisplayPieceLength);
        // One undo must bring back the old text. If splitting into pieces were an undo step of its
        // own, the pasted text would still be there.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->rawString(), QStringLiteral("before"));
        // Pastes again after the undo, so the record is checked with a text that has been through
        // undo and a second split.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(send(wc, "goToNextRecord:"));
        QCOMPARE(wc->session().recordForIdentifier(recordId(1))->textString(), pasted);
    }

    // Where a piece starts, Backspace takes the space away and Return makes a paragraph.
    void typingWherePiecesMeet()
    {
        TestDriver driver;
        const QString text = words(3 * text::kDisplayPieceLength, false);
        EditorWindowController *wc = open(text);
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        // The breaks are used as indexes into the text, each at the character where one piece
        // ends; the next piece starts one further on.
        const std::vector<qsizetype> breaks = text::displayBreaks(view->document(), {0, text.size()});
        QCOMPARE_GE(breaks.size(), size_t(2));
        // The later break is edited first. Inserting four characters behind it leaves the earlier
        // index valid, while the opposite order would shift second by one.
        const int first = int(breaks.at(0)), second = int(breaks.at(1));
        QCOMPARE(text.at(first), QLatin1Char(' '));

        QString expected = text;
        caretAt(view, second + 1);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, QStringLiteral("new"));
        // The space at the break stays at the end of the old paragraph and the newline comes after
        // it. With "a b" and a break at 1, the caret is at 2 and the result is "a ", a newline and
        // "newb".
        expected.insert(second + 1, QStringLiteral("\nnew"));
        caretAt(view, first + 1);
        QTest::keyClick(view, Qt::Key_Backspace);
        // Backspace at the start of a piece has to delete the space itself and join the two words,
        // not just merge two blocks: "a b" becomes "ab".
        expected.remove(first, 1);
        QCOMPARE(view->rawString(), expected);
        QVERIFY(send(wc, "goToNextRecord:"));
        QCOMPARE(wc->session().recordForIdentifier(recordId(1))->textString(), expected);
        QVERIFY(send(wc, "goToPreviousRecord:"));
        // Coming back loads the text from the record and splits it anew, which must not bring back
        // the removed space or lose the new paragraph.
        QCOMPARE(view->rawString(), expected);
    }
};

NORVANE_TEST_MAIN(TestFreeformLong)
#include "test_freeform_long.moc"
