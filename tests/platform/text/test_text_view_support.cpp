// What a rich-text view shows beside its document, driven as a person would:
// temporary colours that change nothing, links that typing does not extend.

#include "TestSupport.h"
#include "TextTestHelpers.h"

#include "platform/text/AttributedString.h"
#include "platform/text/DisplayBreaks.h"
#include "platform/widgets/TextViewSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QSignalSpy>
#include <QTextEdit>

using namespace text;

namespace {

// The explicit 12-point size gives the tests a known base, so that text set in another size, such
// as the 20-point link further down, can be told from it.
QTextCharFormat plain()
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Helvetica")});
    f.setFontPointSize(12);
    return f;
}

// A shown view holding "see link here" with a link on "link".
struct LinkedView {
    // Shared by the tests that need a small link at known places: "see " takes positions 0 to 3,
    // the link 4 to 7, and position 8 is just after it.
    QTextEdit view;
    TextViewSupport *support;
    // The text is copied in before the support is attached, so the support meets a document that
    // already holds its link.
    LinkedView()
    {
        AttributedString s(QStringLiteral("see link here"), plain());
        s.addLink(QStringLiteral("uuid://6F9619FF-8B86-D011-B42D-00C04FC964FF"), {4, 4});
        s.copyInto(view.document());
        support = new TextViewSupport(&view);
        view.resize(400, 200);
        view.show();
    }
    // Goes through the view's own cursor and key events instead of inserting into the document,
    // because the format given to typed text is what these tests are about. Setting one position
    // leaves nothing selected, so the keys insert and replace nothing.
    void typeAt(int position, const QString &keys)
    {
        view.setFocus();
        QTextCursor c = view.textCursor();
        c.setPosition(position);
        view.setTextCursor(c);
        QTest::keyClicks(&view, keys);
    }
    // Reads the link stored in the document; the look drawn over it plays no part in the answer.
    QString linkAt(int i) const { return TextStorage(view.document()).linkAtIndex(i); }
};

}  // namespace

// Each test builds its own view and support and the class holds no fields, so the tests do not
// depend on their order.
class TestTextViewSupport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void temporaryColorsChangeNothing()
    {
        QTextEdit view;
        // The two hits start at 9 and 27, three characters each; the ranges below count on these
        // places.
        AttributedString(QStringLiteral("find the hit and the other hit"), plain()).copyInto(view.document());
        view.document()->setUndoRedoEnabled(true);
        TextViewSupport support(&view);
        // The snapshots and spies are set up once the text is in and the support attached, so what
        // they record comes from the colour calls alone.
        const QString before = view.document()->toHtml();
        const int undoSteps = view.document()->availableUndoSteps();
        QSignalSpy textChanged(&view, &QTextEdit::textChanged);
        // contentsChange reports format changes as well as typed text, so a colour written into
        // the document would be counted here.
        QSignalSpy contents(view.document(), &QTextDocument::contentsChange);
        QSignalSpy modified(view.document(), &QTextDocument::modificationChanged);

        support.addTemporaryColor({9, 3}, QColor(255, 0, 0));
        support.addTemporaryColor({27, 3}, QColor(255, 0, 0), QColor(255, 255, 0));
        QCOMPARE(support.temporaryColors().size(), 2);
        QCOMPARE(support.temporaryColors().at(1).range, (TextRange{27, 3}));
        QCOMPARE(support.temporaryColors().at(1).background, QColor(255, 255, 0));
        // Looks through all the selections for the red one at 9, so the order in which the view
        // holds them does not matter.
        bool shown = false;
        for (const QTextEdit::ExtraSelection &s : view.extraSelections())
            shown = shown || (s.cursor.selectionStart() == 9 && s.format.foreground().color() == QColor(255, 0, 0));
        QVERIFY(shown);

        // Removing position 10 from the range 9 to 11 leaves one character at 9 and one at 11;
        // with the untouched hit at 27 that makes three ranges.
        support.removeTemporaryColors({10, 1});  // splits the first hit
        QCOMPARE(support.temporaryColors().size(), 3);
        support.clearTemporaryColors();
        QCOMPARE(support.temporaryColors().size(), 0);
        // The text has no links, whose looks are extra selections too, so nothing may be left
        // here.
        QCOMPARE(view.extraSelections().size(), 0);

        QCOMPARE(textChanged.count(), 0);
        QCOMPARE(contents.count(), 0);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(view.document()->availableUndoSteps(), undoSteps);
        QCOMPARE(view.document()->toHtml(), before);
    }

    // A colour follows its text when the user types before it.
    void temporaryColorsFollowEdits()
    {
        QTextEdit view;
        view.setPlainText(QStringLiteral("abc hit"));
        TextViewSupport support(&view);
        support.addTemporaryColor({4, 3}, QColor(255, 0, 0));
        view.show();
        view.setFocus();
        view.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&view, QStringLiteral("xy"));
        // "hit" began at 4 and two characters went in before it, so it now begins at 6 with its
        // length unchanged. value(0) gives a default entry when the list is empty, so a lost
        // colour fails the comparison without an index out of range.
        QCOMPARE(support.temporaryColors().value(0).range, (TextRange{6, 3}));
    }

    // Positions count in "see link here". Position 8 is the case that needs help: Qt gives typed
    // text the format of the character before the cursor, which there is the last letter of the
    // link. At 4 that character is a space, and at 6 the typing splits the word into "lizznk", all
    // of it linked.
    void typingAroundLinks_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("linked");
        QTest::newRow("just after the link") << 8 << false;
        QTest::newRow("inside the link") << 6 << true;
        QTest::newRow("just before the link") << 4 << false;
    }

    void typingAroundLinks()
    {
        QFETCH(int, position);
        QFETCH(bool, linked);
        LinkedView v;
        v.typeAt(position, QStringLiteral("zz"));
        // First makes sure the keys arrived where they were meant to. Both letters are then
        // checked for the link, since the second takes its format from the first.
        QCOMPARE(TextStorage(v.view.document()).string().mid(position, 2), QStringLiteral("zz"));
        QCOMPARE(!v.linkAt(position).isEmpty(), linked);
        QCOMPARE(!v.linkAt(position + 1).isEmpty(), linked);
        // The link itself keeps its raw address.
        const auto links = TextStorage(v.view.document()).links();
        QVERIFY(!links.empty());
        // The capitals matter: QUrl lower-cases a host, so an address passed through it would no
        // longer match. The range is not compared because it varies with the row; typing at 4, for
        // one, moves the link to 6.
        QCOMPARE(links.front().address, QStringLiteral("uuid://6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    }

    // After clicking to the end of a link, then typing, the typed text is plain
    // and keeps the rest of the link's look.
    void typingAfterALinkAtTheEnd()
    {
        QTextEdit view;
        QTextCharFormat big = plain();
        big.setFontPointSize(20);
        // "call " takes 0 to 4 and the number 5 to 11, so the link ends the document and no plain
        // text follows it.
        AttributedString s(QStringLiteral("call "), plain());
        s.appendString(QStringLiteral("5551234"), big);
        s.addLink(QStringLiteral("tel://5551234"), {5, 7});
        s.copyInto(view.document());
        TextViewSupport support(&view);
        view.show();
        view.setFocus();
        view.moveCursor(QTextCursor::End);
        QTest::keyClicks(&view, QStringLiteral(" ok"));
        const TextStorage t(view.document());
        QCOMPARE(t.string(), QStringLiteral("call 5551234 ok"));
        QCOMPARE(t.links(), (std::vector<LinkRun>{{{5, 7}, QStringLiteral("tel://5551234")}}));
        // Index 13 is the "o" of the typed " ok". A size of 20 shows that only the link was
        // dropped from the format; falling back to the plain format would give 12.
        QCOMPARE(t.attributesAtIndex(13).fontPointSize(), 20.0);
    }

    void linksLookLikeLinks()
    {
        LinkedView v;
        const auto selections = v.view.extraSelections();
        QCOMPARE(selections.size(), 1);
        QCOMPARE(selections.first().cursor.selectionStart(), 4);
        QCOMPARE(selections.first().cursor.selectionEnd(), 8);
        QVERIFY(selections.first().format.fontUnderline());
        QCOMPARE(selections.first().format.foreground().color(), v.support->linkColor());
        // The look is not stored.
        QVERIFY(!TextStorage(v.view.document()).attributesAtIndex(5).fontUnderline());
        // Turning the looks off empties the list, as the link's look was the only selection.
        v.support->setShowsLinks(false);
        QCOMPARE(v.view.extraSelections().size(), 0);
    }

    // A long text with a link on every line: the view draws the looks of the links it
    // shows, and scrolling brings the others in.
    void linksLookLikeLinksWhereTheyAreInSight()
    {
        QTextEdit view;
        AttributedString s;
        for (int line = 0; line < 2000; ++line) {
            const qsizetype at = s.length();
            s.appendString(QStringLiteral("line %1 see link\n").arg(line, 4, 10, QLatin1Char('0')), plain());
            s.addLink(QStringLiteral("uuid://line%1").arg(line), {at + 14, 4});
        }
        s.copyInto(view.document());
        TextViewSupport support(&view);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Names each drawn look by its text and its line's digits, such as "link@0000", so the
        // checks can tell which lines have theirs.
        const auto lookedAt = [&view] {
            QStringList lines;
            for (const QTextEdit::ExtraSelection &e : view.extraSelections())
                lines.append(e.cursor.selectedText() + QLatin1Char('@') +
                             e.cursor.block().text().mid(5, 4));
            return lines;
        };
        view.moveCursor(QTextCursor::Start);
        view.verticalScrollBar()->setValue(0);
        QTRY_VERIFY(lookedAt().contains(QStringLiteral("link@0000")));
        // The limit is a loose one, as the number of lines in sight depends on the font; it only
        // has to be far below 2000.
        QVERIFY2(lookedAt().size() < 40, qPrintable(lookedAt().join(QLatin1Char(' '))));
        QVERIFY(!lookedAt().contains(QStringLiteral("link@1999")));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        // Retried while events run, because the looks may follow the scrolling a little later.
        QTRY_VERIFY(lookedAt().contains(QStringLiteral("link@1999")));
        QVERIFY2(lookedAt().size() < 40, qPrintable(lookedAt().join(QLatin1Char(' '))));
        QVERIFY(!lookedAt().contains(QStringLiteral("link@0000")));
    }

    // A long text with many links put into a shown view while its layout waits, as
    // a record's text is shown: the looks asked for meanwhile cover no link (none
    // has a place yet), and once the change is over the links in sight get theirs.
    void linksLookLikeLinksOnceATextReplacedWhileTheLayoutWaitsIsLaidOut()
    {
        QTextEdit view;
        // Attached while the view is still empty, so the links arrive through a change to a
        // document the support already has.
        TextViewSupport support(&view);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AttributedString s;
        for (int line = 0; line < 2000; ++line) {
            const qsizetype at = s.length();
            s.appendString(QStringLiteral("line %1 see link\n").arg(line, 4, 10, QLatin1Char('0')), plain());
            s.addLink(QStringLiteral("uuid://line%1").arg(line), {at + 14, 4});
        }
        {
            // The pause lasts to the end of this block; both the copy and the request for
            // selections must happen inside it.
            const LayoutPause pause(view.document());
            s.copyInto(view.document());
            support.setOtherSelections({});
            QCOMPARE(view.extraSelections().size(), 0);
        }
        QTRY_VERIFY(!view.extraSelections().isEmpty());
        QVERIFY2(view.extraSelections().size() < 40, qPrintable(QString::number(view.extraSelections().size())));
        QCOMPARE(view.extraSelections().first().cursor.selectedText(), QStringLiteral("link"));
    }

    // A view given a new document shows its attachments too.
    void attachmentsAreDrawn()
    {
        QTextEdit view;
        TextViewSupport support(&view);
        QImage tall(10, 300, QImage::Format_RGB32);
        tall.fill(Qt::blue);
        AttributedString s(QStringLiteral("x"), plain());
        s.insertAttachment(TextAttachment::fromImage(tall, QStringLiteral("tall.png")), 1);
        auto *doc = new QTextDocument(&view);
        // The document is replaced after the support was attached and filled only then, so the
        // attachment has to be laid out in a document the support was not created with.
        view.setDocument(doc);
        s.copyInto(doc);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The image alone is 300 high and the document's margins add to it; without the image the
        // height would be about one line of text.
        QCOMPARE_GT(doc->documentLayout()->documentSize().height(), 300);
    }

    void plainFieldEditor()
    {
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("field value"));
        TextViewSupport support(&editor);
        // Created after the text is set, so that setting it is not counted.
        QSignalSpy changed(&editor, &QPlainTextEdit::textChanged);
        // The range covers all 11 characters of "field value", here in a QPlainTextEdit, which
        // keeps its own list of extra selections.
        support.addTemporaryColor({0, 11}, QColor(255, 0, 0));
        QCOMPARE(editor.extraSelections().size(), 1);
        QCOMPARE(changed.count(), 0);
    }
};

NORVANE_TEST_MAIN(TestTextViewSupport)
#include "test_text_view_support.moc"
