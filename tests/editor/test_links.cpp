// Links: which text becomes a link (web and e-mail addresses, file, telephone
// and record links), marked in the Freeform Text Area when a record is shown and
// in a cell when it is put into editing; what a click on one does: a record
// link shows its record (asking first when it is not selected), others go to
// the desktop, never a program; and the record keeps only its characters.

#include "test_fieldtable_support.h"

#include "FieldEditor.h"
#include "FreeformTextView.h"
#include "text/LinkDetection.h"
#include "SubsetSortedData.h"
#include "text/AttributedString.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>

using namespace tabletest;

namespace {

// "text=>url" for each link, in order, joined by " | ".
QString describe(const QString &text, const std::vector<text::FoundLink> &found)
{
    QStringList parts;
    for (const text::FoundLink &link : found)
        parts.append(text.mid(link.range.location, link.range.length) + QStringLiteral("=>") + link.url);
    return parts.join(QStringLiteral(" | "));
}

// Describes the links marked in a document in the same form as the found ones above. It only reads
// marks and detects nothing, so text that merely looks like a link gives "". TextStorage takes a
// pointer to a document that may be changed, hence the cast; only reads follow.
QString describe(const QTextDocument *document)
{
    const text::TextStorage storage(const_cast<QTextDocument *>(document));
    QStringList parts;
    for (const text::LinkRun &link : storage.links())
        parts.append(storage.substring(link.range) + QStringLiteral("=>") + link.address);
    return parts.join(QStringLiteral(" | "));
}

// Clicks the character at position of a text view, as a person clicks a link.
void clickAt(QTextEdit *view, int position)
{
    // This cursor is separate from the view's own, so placing it does not move the caret a person
    // would see.
    QTextCursor c(view->document());
    c.setPosition(position);
    view->ensureCursorVisible();
    // cursorRect gives the caret in front of the character, so its centre lies on the edge between
    // two characters; two pixels to the right lie inside the one at position. The rectangle is in
    // viewport coordinates, which is why the viewport gets the click and not the text view.
    const QPoint at = view->cursorRect(c).center() + QPoint(2, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The part's cases side by side: what each kind of text becomes.
const char *const kMixedText =
    "Visit www.example.com. Mail me@example.com, or see http://x.org/a] and (http://y.org/b). "
    "Call tel://555-1234!";

}  // namespace

// The detection tests work on strings and bare documents; the later ones write a datafile, open it
// in an editor window and read or click the marks there. Qt Test runs the private slots on one
// object, and a test takes its rows from the slot of the same name ending in "_data".
class TestLinks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the datafiles, so that every window opened through openSpec has a file of its own,
    // also from one data row to the next.
    int m_files = 0;

    // Writes spec to a new datafile and opens that. When no window comes, it names the file in a
    // warning and returns null, so callers check the result before using it. path, if given,
    // receives the file name in both cases.
    EditorWindowController *openSpec(const Datafile &spec, QString *path = nullptr)
    {
        const QString file = write(m_dir.filePath(QStringLiteral("links%1.nv3").arg(++m_files)), spec);
        if (path)
            *path = file;
        EditorWindowController *wc = open(file);
        if (!wc)
            qWarning("could not open %s", qPrintable(file));
        return wc;
    }

    // Three records, the first holding text; the third is omitted once the window is open.
    EditorWindowController *openLinking(const QString &text)
    {
        Datafile d = people();
        d.records[0].text = text;
        EditorWindowController *wc = openSpec(d);
        if (!wc)
            return nullptr;
        // Leaves two of the three records selected while the third still exists, which is the
        // state in which a link to it has to ask first.
        wc->session().catalog()->omitIdentifierRebuild(recordId(3), true);
        // Comes after the change of selection, so that each click starts from the first record and
        // the viewed list starts with it.
        wc->session().showRecordAtIndex(0);
        return wc;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every datafile and link target is made in this directory, so nothing below can run
        // without it.
        QVERIFY(m_dir.isValid());
        registerEditor();
    }
    // Qt Test calls this after each test and each data row, also when a failed check has left the
    // test early, so windows are closed here and not at the end of the tests. The test's own
    // driver is gone by then, so closing gets a new one.
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    void detection_data()
    {
        // inCell picks the set of characters a link may hold, which differs between a cell and the
        // freeform text. links is in the form that describe() returns, with "" for no link.
        QTest::addColumn<bool>("inCell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("links");
        QTest::newRow("www. at the end of a sentence: no full stop, http:// in front")
            << false << "Visit www.example.com." << "www.example.com=>http://www.example.com";
        QTest::newRow("a bare e-mail address before a comma")
            << false << "mail me@example.com, now" << "me@example.com=>mailto:me@example.com";
        QTest::newRow("an e-mail address in a cell") << true << "mail bob@example.org now"
                                                     << "bob@example.org=>mailto:bob@example.org";
        QTest::newRow("letters, @ and letters without a full stop") << true << "bob@example" << "";
        // Compare the next row: "a@.b" has both an @ and a full stop, but nothing between them,
        // and that is not enough for an address.
        QTest::newRow("@ right before the full stop") << false << "a@.b" << "";
        QTest::newRow("a full stop between @ and the last character") << false << "ab@cd.ef"
                                                                       << "ab@cd.ef=>mailto:ab@cd.ef";
        QTest::newRow("@ among the last two characters") << true << "ab@c." << "";
        // Two links in one text come out in text order. Both already carry a prefix, so address
        // and text are the same and nothing is put in front.
        QTest::newRow("a record link before a web address")
            << false << "uuid://0A1B1C00-0000-4000-9000-000000000002 then http://y.org"
            << "uuid://0A1B1C00-0000-4000-9000-000000000002=>uuid://0A1B1C00-0000-4000-9000-000000000002 | "
               "http://y.org=>http://y.org";
        // The "]" is the last character of its link and still stays, so it does not count as a
        // trailing mark the way a full stop does.
        QTest::newRow("brackets and parentheses belong to freeform links")
            << false << "see http://x.org/a] and (http://y.org/b)"
            << "http://x.org/a]=>http://x.org/a] | http://y.org/b)=>http://y.org/b)";
        QTest::newRow("a bracketed number in the freeform text") << false << "http://x.org/a[1]"
                                                                 << "http://x.org/a[1]=>http://x.org/a[1]";
        // The same text as in the row before, with the other character set: in a cell "[" ends the
        // link, so a number in brackets after an address stays outside it.
        QTest::newRow("a bracketed number in a cell") << true << "http://x.org/a[1]"
                                                      << "http://x.org/a=>http://x.org/a";
        // Only the last "!" goes; the one before it stays in both the text and the address.
        QTest::newRow("one trailing mark is left off") << false << "Call tel://555-1234!!"
                                                       << "tel://555-1234!=>tel://555-1234!";
        QTest::newRow("a file link ends at the space") << false << "file:///tmp/a b"
                                                       << "file:///tmp/a=>file:///tmp/a";
        QTest::newRow("www. followed by no address is the address www") << false << "www. is" << "www=>http://www";
        // "zz" are not hexadecimal digits, so the whole candidate is dropped and not just cut at
        // the "%". The next row shows that a valid escape is kept as written, not decoded.
        QTest::newRow("a broken percent escape makes no URL") << false << "http://x.org/%zz" << "";
        QTest::newRow("a whole percent escape") << false << "http://x.org/%41" << "http://x.org/%41=>http://x.org/%41";
        QTest::newRow("prefixes are compared as written") << false << "HTTP://EXAMPLE.ORG" << "";
        QTest::newRow("a letter beyond ASCII ends the address") << false << "http://ex\u00e4mple.org"
                                                                << "http://ex=>http://ex";
        QTest::newRow("a prefix alone") << false << "ftp:// then" << "ftp://=>ftp://";
        QTest::newRow("no text") << false << "" << "";
    }
    void detection()
    {
        QFETCH(bool, inCell);
        QFETCH(QString, text);
        QFETCH(QString, links);
        const auto set = inCell ? text::URLCharacters::FieldTable : text::URLCharacters::Freeform;
        QCOMPARE(describe(text, text::linksInString(text, set)), links);
    }

    // A long text is looked through a piece at a time: the links found are those of
    // the whole text, also one across the end of a piece, one whose "@" sits just
    // after it, and an address longer than a piece.
    void longTextLinksAreTheWholeTextsLinks()
    {
        // 262,144 characters. The positions below are reckoned from multiples of this number, so
        // they meet the ends of pieces only while linksInDocument works with pieces of the same
        // size.
        constexpr qsizetype kPiece = qsizetype(1) << 18;
        // Each round moves the first two links one character further, so that the end of a piece
        // falls at a different place in them.
        for (qsizetype shift = 0; shift < 4; ++shift) {
            QString text;
            // Pads the text to exactly size characters and adds a space, so the next link starts
            // at size + 1 and is parted from the filler. A line break goes in whenever the length
            // is a multiple of 7, which gives many short paragraphs. size must not be below the
            // present length, or truncate would cut into a link already added.
            const auto fillTo = [&](qsizetype size) {
                while (text.size() < size)
                    text += (text.size() % 7 == 0) ? QStringLiteral("\n") : QStringLiteral("words ");
                text.truncate(size);
                text += u' ';
            };
            fillTo(kPiece - 8 + shift);
            text += QStringLiteral("http://across.example.org/page");
            // The name starts at 2 * kPiece - 3 + shift, so its "@", four characters on, is at 2 *
            // kPiece + 1 + shift. With shift 0 three letters of the name lie in the piece before;
            // with shift 3 the name begins exactly with the new piece.
            fillTo(2 * kPiece - 4 + shift);
            text += QStringLiteral("name@mail.example.org");
            // The address starts 99 characters before the end of the third piece and is kPiece +
            // 67 characters long, so no single piece can hold it.
            fillTo(3 * kPiece - 100);
            text += QStringLiteral("www.long.example/") + QString(kPiece + 50, u'a');
            fillTo(text.size() + 1000);
            // Nothing follows this link, so it also checks a link that is ended by the end of the
            // text.
            text += QStringLiteral("last ftp://end.example");
            QTextDocument document;
            QTextCursor(&document).insertText(text);
            // The text is read back from the document and not taken from the string above, so both
            // searches see the same characters where paragraphs end.
            const std::vector<text::FoundLink> whole =
                text::linksInString(text::TextStorage(&document).string(), text::URLCharacters::Freeform);
            const std::vector<text::FoundLink> pieces =
                text::linksInDocument(&document, text::URLCharacters::Freeform);
            // Fixes the number of links first; otherwise two searches that both find nothing would
            // agree and pass. The next check has to come before the loop, which uses one index for
            // both lists.
            QCOMPARE(whole.size(), size_t(4));
            QCOMPARE(pieces.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i) {
                QCOMPARE(pieces[i].range.location, whole[i].range.location);
                QCOMPARE(pieces[i].range.length, whole[i].range.length);
                QCOMPARE(pieces[i].url, whole[i].url);
            }
        }
    }

    void candidateInARange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("candidate");  // "start length http mailto"
        // The range covers only "@example.org". The result still starts at 0 and has all 16
        // characters, since the name in front of the "@" belongs to the address.
        QTest::newRow("an e-mail address is walked back past the range")
            << "name@example.org" << 4 << 12 << "0 16 0 1";
        QTest::newRow("the range ends the address") << "see http://example.org" << 0 << 15 << "4 11 0 0";
        // The range covers 2 to 6, so its end is 7. A length of 0 is the sign that nothing was
        // found.
        QTest::newRow("nothing in the range: its end, no length") << "plain words" << 2 << 5 << "7 0 0 0";
        QTest::newRow("www. before a later prefix") << "www.a.org http://b" << 0 << 18 << "0 9 1 0";
        QTest::newRow("@ before every prefix") << "a@b.cd http://x" << 0 << 15 << "0 6 0 1";
    }
    void candidateInARange()
    {
        QFETCH(QString, text);
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(QString, candidate);
        const text::LinkCandidate c =
            text::urlRangeInString(text, text::TextRange{location, length}, text::URLCharacters::Freeform);
        // All four values go into one string, so a failure shows the whole candidate at once.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(c.range.location)
                     .arg(c.range.length)
                     .arg(int(c.needHttp))
                     .arg(int(c.needMailto)),
                 candidate);
    }

    void freeformLinksAreMarkedWhenARecordIsShown_data()
    {
        QTest::addColumn<bool>("enabled");  // the datafile's "AutomaticallyEnableLinks"
        QTest::newRow("links enabled") << true;
        QTest::newRow("links not enabled") << false;
    }
    void freeformLinksAreMarkedWhenARecordIsShown()
    {
        QFETCH(bool, enabled);
        TestDriver driver;
        Datafile spec = people();
        spec.records[0].text = QString::fromUtf8(kMixedText);
        // Set before the datafile is written, so the window finds the setting when it shows its
        // first record.
        spec.settings->insert(QStringLiteral("AutomaticallyEnableLinks"), plist::Value(enabled));
        QString path;
        EditorWindowController *wc = openSpec(spec, &path);
        QVERIFY(wc);
        const QString expected = enabled ? QStringLiteral("www.example.com=>http://www.example.com | "
                                                          "me@example.com=>mailto:me@example.com | "
                                                          "http://x.org/a]=>http://x.org/a] | "
                                                          "http://y.org/b)=>http://y.org/b) | "
                                                          "tel://555-1234=>tel://555-1234")
                                         : QString();
        QCOMPARE(describe(wc->freeformTextView()->document()), expected);
        // Shown again after another record: marked again, from the same characters.
        wc->session().showRecordAtIndex(1);
        // The marks of the record shown before must not remain when the text is replaced.
        QCOMPARE(describe(wc->freeformTextView()->document()), QString());
        wc->session().showRecordAtIndex(0);
        QCOMPARE(describe(wc->freeformTextView()->document()), expected);
        // Marking is no edit: nothing is stamped, nothing to save, nothing to undo.
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        QCOMPARE(wc->session().shownRecordDirty(), false);
        // If marking could be undone, the first Undo after showing a record would take away marks
        // and not something typed.
        QCOMPARE(wc->freeformTextView()->document()->isUndoAvailable(), false);
        QCOMPARE(wc->session().shownRecord()->textString(), QString::fromUtf8(kMixedText));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void cellLinksAreMarkedWhenEditingStarts()
    {
        TestDriver driver;
        Datafile spec = people();
        // The second field's value has an address in the middle, one before a full stop, and a
        // bracketed number that must stay plain.
        spec.records[0].values[1] = QStringLiteral("mail bob@example.org or www.example.com. [1]");
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        // In Basic view each field has a row and its value is in column 1, so row 1 is the field
        // filled above.
        doubleClickCell(tc->basicTableView(), 1, 1);
        QVERIFY(tc->isEditing());
        QCOMPARE(describe(tc->fieldEditor()->document()),
                 QStringLiteral("bob@example.org=>mailto:bob@example.org | www.example.com=>http://www.example.com"));
        // The value keeps its characters; nothing was typed.
        tc->endEditing();
        // Ending the edit hands the editor's text back to the record, so an address with its added
        // prefix would show up here if it replaced the characters.
        QCOMPARE(fieldValue(wc->session().shownRecord(), 1),
                 QStringLiteral("mail bob@example.org or www.example.com. [1]"));
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void clickingARecordLinkInTheText_data()
    {
        QTest::addColumn<int>("linked");      // the record linked to (0: a deleted one)
        QTest::addColumn<QString>("answer");  // to the question
        QTest::addColumn<QString>("alert");   // the alert's message ("" none)
        QTest::addColumn<QString>("shown");   // the record shown afterwards
        QTest::addColumn<QString>("history");
        // The history lists record numbers in the order viewed. A selected record is shown without
        // a question, so no answer is set up.
        QTest::newRow("a selected record") << 2 << "" << "" << "Bob Baker" << "1 2";
        QTest::newRow("an omitted record, OK: selected and shown")
            << 3 << "OK" << "You have linked to a record that is not currently selected." << "Cy Cole" << "1 3";
        QTest::newRow("an omitted record, Cancel: nothing shown, the history has it")
            << 3 << "Cancel" << "You have linked to a record that is not currently selected." << "Ann Archer"
            << "1 3";
        // The record cannot be shown, so unlike after Cancel the history does not get it either.
        QTest::newRow("a deleted record") << 0 << "OK" << "You have linked to a record that no longer exists."
                                          << "Ann Archer" << "1";
    }
    void clickingARecordLinkInTheText()
    {
        QFETCH(int, linked);
        QFETCH(QString, answer);
        QFETCH(QString, alert);
        QFETCH(QString, shown);
        QFETCH(QString, history);
        TestDriver driver;
        // For 0 the identifier has the right form but belongs to none of the three records.
        const QString identifier = linked ? recordId(linked) : QStringLiteral("7B000000-0000-4000-9000-000000000099");
        EditorWindowController *wc = openLinking(QStringLiteral("See uuid://") + identifier + QStringLiteral("."));
        QVERIFY(wc);
        // The answer has to be waiting before the click, since the click is what brings up the
        // alert.
        if (!answer.isEmpty())
            driver.answerAlertButton(answer, alert);
        clickAt(wc->freeformTextView(), 10);
        QVERIFY(driver.waitForIdle());
        // Checked before the alert is read, as at(0) needs an alert to be there.
        QCOMPARE(driver.alerts().size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty()) {
            QCOMPARE(driver.alerts().at(0).message, alert);
            QVERIFY(driver.alerts().at(0).sheet);
        }
        QCOMPARE(fieldValue(wc->session().shownRecord(), 0), shown);
        // openLinking leaves two records selected, and only OK for an existing record adds the
        // third. The deleted record is also answered with OK but adds nothing, hence the test of
        // linked.
        QCOMPARE(wc->session().selectedRecordCount(), qint64(answer == QLatin1String("OK") && linked ? 3 : 2));
        // The last two digits of an identifier are the record's number here, so "02" becomes "2"
        // and the list can be compared with a short text such as "1 2".
        QStringList entries;
        for (const QString &entry : wc->session().viewedRecordList())
            entries.append(QString::number(entry.right(2).toInt()));
        QCOMPARE(entries.join(QLatin1Char(' ')), history);
        // A record link is followed inside the editor and must not be handed to the desktop as
        // well.
        QCOMPARE(driver.openedURLs(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void clickingOtherLinks_data()
    {
        QTest::addColumn<QString>("link");     // "file:<what>" names a file made here
        QTest::addColumn<QString>("opened");   // "url", "file", "revealed" or "" nothing
        QTest::addColumn<QString>("alert");    // the alert's informative text ("" none)
        QTest::newRow("a web address") << "https://example.org/a?b=c" << "url" << "";
        QTest::newRow("a mail address") << "mailto:ann@example.org" << "url" << "";
        // The address is passed on with its two slashes, exactly as it stands in the text.
        QTest::newRow("a telephone link keeps its address") << "tel://+1-555-1234" << "url" << "";
        QTest::newRow("an ftp address") << "ftp://example.org/f" << "url" << "";
        QTest::newRow("a document") << "file:notes.txt" << "file" << "";
        QTest::newRow("a folder") << "file:folder" << "file" << "";
        QTest::newRow("a program is not run: its folder is shown") << "file:program" << "revealed" << "";
        // This file and the next get no execute permission, so it is the name alone that keeps
        // them from being opened.
        QTest::newRow("a script by its name") << "file:setup.sh" << "revealed" << "";
        QTest::newRow("a desktop entry") << "file:app.desktop" << "revealed" << "";
        // Only whether alert is empty matters to the test; the full message is put together there
        // from the path.
        QTest::newRow("a missing file") << "file:gone.txt" << "" << "gone.txt";
        QTest::newRow("another scheme does nothing") << "smb://server/share" << "" << "";
        QTest::newRow("a script address does nothing") << "javascript:alert(1)" << "" << "";
    }
    void clickingOtherLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        QFETCH(QString, alert);
        TestDriver driver;
        QString path;
        if (link.startsWith(QLatin1String("file:"))) {
            const QString what = link.mid(5);
            // A folder of their own keeps the link targets apart from the numbered datafiles.
            path = m_dir.filePath(QStringLiteral("targets/") + what);
            QDir().mkpath(m_dir.filePath(QStringLiteral("targets")));
            if (what == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(path));
            } else if (what != QLatin1String("gone.txt")) {
                QFile f(path);
                QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
                // Every file gets the same script line, also notes.txt, which is still opened as a
                // document. So the contents do not decide; the execute permission or the name
                // does.
                f.write("#!/bin/sh\n");
                f.close();
                if (what == QLatin1String("program"))
                    QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
            }
            link = QStringLiteral("file://") + path;
        }
        EditorWindowController *wc = openLinking(link + QStringLiteral(" is here"));
        QVERIFY(wc);
        QTextDocument *doc = wc->freeformTextView()->document();
        // A link of a kind the text never makes came with the record's styled text.
        if (describe(doc).isEmpty()) {
            // The guard marks the change as made by the program for as long as it lives, so it has
            // to be in place before addLink touches the document.
            FreeformTextView::ProgrammaticEdit guard(wc->freeformTextView());
            text::TextStorage(doc).addLink(link, text::TextRange{0, link.size()});
        }
        // Whether found or added, the link now covers its whole address from position 0, so the
        // click at 3 below is sure to hit it.
        QCOMPARE(describe(doc), link + QStringLiteral("=>") + link);
        if (!alert.isEmpty())
            driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Could not find the file at:"));
        clickAt(wc->freeformTextView(), 3);
        QVERIFY(driver.waitForIdle());
        // All three lists are compared in every row, so a link that went to the right place and to
        // a second one as well would fail. For "revealed" the list holds the program's own path,
        // not that of its folder.
        QCOMPARE(driver.openedURLs(), opened == QLatin1String("url") ? QStringList{link} : QStringList());
        QCOMPARE(driver.openedFiles(), opened == QLatin1String("file") ? QStringList{path} : QStringList());
        QCOMPARE(driver.revealedFiles(), opened == QLatin1String("revealed") ? QStringList{path} : QStringList());
        QCOMPARE(driver.alerts().size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty())
            QCOMPARE(driver.alerts().at(0).informative,
                     path + QStringLiteral("\n\nYou should update the link or remove it."));
        QCOMPARE(fieldValue(wc->session().shownRecord(), 0), QStringLiteral("Ann Archer"));
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
NORVANE_TEST_MAIN(TestLinks)
#include "test_links.moc"
