// Long texts in a view: over-long paragraphs shown in pieces read exactly as they
// were (text, attributes, paragraphs, copies and RTF), whatever styling is done
// to them; and the RTF reader, which puts long texts in in parts and can stop at
// a number of characters.

#include "TestSupport.h"
#include "TextTestHelpers.h"

#include "platform/text/AttributedString.h"
#include "platform/text/DisplayBreaks.h"
#include "platform/text/Rtf.h"

#include <QTextBlock>
#include <QTextDocument>

#include <random>

using namespace text;

namespace {

using texttest::helvetica12;

// About n characters of words in paragraphs of about paragraphLength (0: one
// paragraph), with a bold word now and then, a link and a centred paragraph.
AttributedString wordyText(qsizetype n, qsizetype paragraphLength)
{
    static const char *const words[] = {"the", "meeting", "caf\u00e9", "invoice", "\U0001F600", "address", "of"};
    std::mt19937 rng(5);
    QTextCharFormat bold = helvetica12();
    bold.setFontWeight(QFont::Bold);
    AttributedString s;
    // In one edit block: a cursor outside one lays out its paragraph at every move.
    QTextCursor c(s.document());
    c.beginEditBlock();
    qsizetype inParagraph = 0, length = 0;
    while (length < n) {
        if (length > 0) {
            const bool breaks = paragraphLength > 0 && inParagraph > paragraphLength;
            c.insertText(breaks ? QStringLiteral("\n") : QStringLiteral(" "), helvetica12());
            inParagraph = breaks ? 0 : inParagraph + 1;
            ++length;
        }
        const QString word = QString::fromUtf8(words[rng() % std::size(words)]);
        c.insertText(word, rng() % 50 == 0 ? bold : helvetica12());
        inParagraph += word.size();
        length += word.size();
    }
    c.endEditBlock();
    s.addLink(QStringLiteral("uuid://6F9619FF-8B86-D011-B42D-00C04FC964FF"), {n / 2, 40});
    QTextBlockFormat centred;
    setAlignment(centred, Alignment::Center);
    s.setParagraphAttributes(centred, {0, 1});
    return s;
}

qsizetype longestBlock(const QTextDocument *doc)
{
    qsizetype longest = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        longest = std::max<qsizetype>(longest, b.length() - 1);
    return longest;
}

}  // namespace

class TestDisplayBreaks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void piecesReadAsTheParagraphWas_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<qsizetype>("paragraphLength");
        QTest::addColumn<int>("addedBlocks");
        QTest::newRow("one paragraph of 100,000 characters")
            << qsizetype(100000) << qsizetype(0) << int(100000 / kDisplayPieceLength);
        QTest::newRow("paragraphs of 3,000 stay whole") << qsizetype(100000) << qsizetype(3000) << 0;
        QTest::newRow("paragraphs of 40,000")
            << qsizetype(120000) << qsizetype(40000) << 3 * int(40000 / kDisplayPieceLength);
        QTest::newRow("exactly one piece") << qsizetype(kDisplayPieceLength) << qsizetype(0) << 0;
    }
    void piecesReadAsTheParagraphWas()
    {
        QFETCH(qsizetype, length);
        QFETCH(qsizetype, paragraphLength);
        QFETCH(int, addedBlocks);
        const AttributedString original = wordyText(length, paragraphLength);
        AttributedString shown = original;
        QCOMPARE(splitLongParagraphs(shown.document(), {0, shown.length()}), qsizetype(-1));
        QVERIFY2(std::abs(shown.document()->blockCount() - original.document()->blockCount() - addedBlocks) <= 2,
                 qPrintable(QStringLiteral("%1 blocks").arg(shown.document()->blockCount())));
        QCOMPARE_LE(longestBlock(shown.document()), kDisplayPieceLength);
        QCOMPARE(shown.length(), original.length());
        TEXT_COMPARE_SAME(shown, original);
        QCOMPARE(shown.links(), original.links());
        QCOMPARE(writeRtf(shown), writeRtf(original));
        // Copies hold the spaces, not the breaks.
        const AttributedString copied = AttributedString::fromDocument(shown.document());
        QCOMPARE(copied.document()->blockCount(), original.document()->blockCount());
        TEXT_COMPARE_SAME(copied, original);
        QCOMPARE(shown.substring({100, 9000}), original.substring({100, 9000}));
        QVERIFY(shown.hasString(original.string()));
    }

    // A run of 70,000 characters without a space cannot be broken small enough:
    // splitting stops where its piece starts.
    void aParagraphWithoutSpacesStopsTheSplitting()
    {
        const QString start = QStringLiteral("a few words ");
        const QString text = start + QString(70000, QLatin1Char('x')) + QStringLiteral(" end");
        AttributedString shown(text, helvetica12());
        QCOMPARE(splitLongParagraphs(shown.document(), {0, shown.length()}), start.size());
        QCOMPARE(shown.string(), text);
        // A shorter run is one long piece of its own.
        const QString shorter = QStringLiteral("a few words ") + QString(30000, QLatin1Char('x')) + QStringLiteral(" end");
        AttributedString fits(shorter, helvetica12());
        QCOMPARE(splitLongParagraphs(fits.document(), {0, fits.length()}), qsizetype(-1));
        QCOMPARE(fits.document()->blockCount(), 3);
        QCOMPARE(fits.string(), shorter);
    }

    // Styling over the pieces styles the text and leaves the paragraph one paragraph.
    void stylingKeepsThePieces()
    {
        const AttributedString original = wordyText(4 * kDisplayPieceLength + 100, 0);
        AttributedString shown = original;
        splitLongParagraphs(shown.document(), {0, shown.length()});
        const std::vector<qsizetype> breaks = displayBreaks(shown.document(), {0, shown.length()});
        QCOMPARE(breaks.size(), size_t(4));
        const TextRange across{breaks.at(1) - 10, 20};
        QTextCharFormat red = helvetica12();
        red.setForeground(QColor(Qt::red));
        AttributedString expected = original;
        for (TextStorage *t : {static_cast<TextStorage *>(&shown), static_cast<TextStorage *>(&expected)}) {
            t->setAttributes(red, across);
            t->removeAttribute(Attribute::ForegroundColor, {across.location, 5});
            t->addAttributes(red, {breaks.at(2), 1});
            QTextBlockFormat right;
            setAlignment(right, Alignment::Right);
            t->setParagraphAttributes(right, {breaks.at(3) + 5, 1});
        }
        QCOMPARE(displayBreaks(shown.document(), {0, shown.length()}), breaks);
        TEXT_COMPARE_SAME(shown, expected);
        for (QTextBlock b = shown.document()->begin(); b.isValid(); b = b.next())
            QCOMPARE(alignmentOf(b.blockFormat()), Alignment::Right);
    }

    void readingStopsAtALimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("cut");
        QTest::newRow("shorter than the limit") << "one\ntwo" << qsizetype(100) << "one\ntwo" << false;
        QTest::newRow("as long as the limit") << "one\ntwo" << qsizetype(7) << "one\ntwo" << false;
        QTest::newRow("cut in the second paragraph") << "one\ntwo" << qsizetype(5) << "one\nt" << true;
        QTest::newRow("never half a surrogate pair") << "ab\U0001F600cd" << qsizetype(3) << "ab" << true;
        QTest::newRow("no limit") << "one\ntwo" << qsizetype(-1) << "one\ntwo" << false;
    }
    void readingStopsAtALimit()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QString, read);
        QFETCH(bool, cut);
        const QByteArray rtf = writeRtf(AttributedString(text, helvetica12()));
        QTextDocument doc;
        ReadLimit reading{limit};
        QVERIFY(readRtf(rtf, &doc, nullptr, nullptr, &reading));
        QCOMPARE(TextStorage(&doc).string(), read);
        QCOMPARE(reading.cut, cut);
    }

    // Text of more than a million characters goes into the document in parts: it
    // reads as a short one would, paragraphs, styles and all, and a limit past the
    // first part still cuts where it says.
    void longTextReadsInParts()
    {
        const AttributedString original = wordyText(1200000, 700);
        const QByteArray rtf = writeRtf(original);
        AttributedString read;
        QVERIFY(readRtf(rtf, read.document()));
        TEXT_COMPARE_SAME(read, original);
        QTextDocument cut;
        ReadLimit reading{1100000};
        QVERIFY(readRtf(rtf, &cut, nullptr, nullptr, &reading));
        QVERIFY(reading.cut);
        QCOMPARE(TextStorage(&cut).string(), original.substring({0, 1100000}));
    }
};

NORVANE_TEST_MAIN(TestDisplayBreaks)
#include "test_display_breaks.moc"
