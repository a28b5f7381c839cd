// Styled text written as RTF, RTFD data and an RTFD folder, then read back:
// the same characters, and the same attributes at the same UTF-16 ranges.

#include "TestSupport.h"
#include "TextTestHelpers.h"

#include "platform/text/AttributedString.h"
#include "platform/text/Rtf.h"
#include "platform/text/Rtfd.h"

#include <QTemporaryDir>
#include <QTextDocument>

using namespace text;

namespace {

QTextCharFormat font(const QString &family, qreal size)
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(size);
    return f;
}

// Takes the format by value, so the change is made to a copy and the shared base format stays
// plain for the next run.
QTextCharFormat with(QTextCharFormat f, const std::function<void(QTextCharFormat &)> &change)
{
    change(f);
    return f;
}

// Starts from a default block format, so a paragraph carries only the attributes its lambda sets.
QTextBlockFormat paragraph(const std::function<void(QTextBlockFormat &)> &change)
{
    QTextBlockFormat b;
    change(b);
    return b;
}

// Every attribute the text layer keeps, links of each kind, characters outside
// the BMP, and (with attachments) an image and a file.
AttributedString richSample(bool attachments)
{
    // Plain runs in this format stand between the styled ones, so an attribute that spills past
    // the end of its range shows up as a difference.
    const QTextCharFormat base = font(QStringLiteral("Helvetica"), 12);
    AttributedString s;
    auto add = [&](const QString &t, const QTextCharFormat &f) { s.appendString(t, f); };
    add(QStringLiteral("Plain, "), base);
    add(QStringLiteral("bold"), with(base, [](auto &f) { f.setFontWeight(QFont::Bold); }));
    add(QStringLiteral(" and "), base);
    add(QStringLiteral("italic"), with(base, [](auto &f) { f.setFontItalic(true); }));
    add(QStringLiteral(" in Menlo 14"), font(QStringLiteral("Menlo"), 14));
    add(QStringLiteral(", half 12.5"), font(QStringLiteral("Times"), 12.5));
    add(QStringLiteral("\n"), base);
    add(QStringLiteral("underlined"), with(base, [](auto &f) { setUnderline(f, UnderlineKind::Single); }));
    add(QStringLiteral(" double"), with(base, [](auto &f) {
            setUnderline(f, UnderlineKind::Double);
            f.setUnderlineColor(QColor(0, 0, 255));
        }));
    add(QStringLiteral(" struck"), with(base, [](auto &f) {
            f.setFontStrikeOut(true);
            f.setProperty(StrikeColorProperty, QColor(255, 0, 0));
        }));
    add(QStringLiteral(" red"), with(base, [](auto &f) { f.setForeground(QColor(255, 0, 0)); }));
    // 0.3 * 255 is 76.5 and 0.05 * 255 is 12.75, so unlike the other colours this one falls
    // between the 8-bit steps of an RTF colour table.
    add(QStringLiteral(" chip colour"), with(base, [](auto &f) { f.setForeground(QColor::fromRgbF(0.3f, 0.05f, 0.2f)); }));
    // The highlighted run goes across a paragraph break and has to keep its background on both
    // sides of it.
    add(QStringLiteral(" highlighted\nacross lines"), with(base, [](auto &f) { f.setBackground(QColor(255, 255, 0)); }));
    add(QStringLiteral(" x"), base);
    add(QStringLiteral("2"), with(base, [](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
    add(QStringLiteral(" H"), base);
    add(QStringLiteral("2"), with(base, [](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
    // An offset in points, kept in a property of its own, apart from the superscript and subscript
    // alignments above.
    add(QStringLiteral("O raised"), with(base, [](auto &f) { f.setProperty(BaselineOffsetProperty, 3.0); }));
    add(QStringLiteral(" spaced"), with(base, [](auto &f) {
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            // Lengths are given in twips, twentieths of a point, because RTF stores whole twips:
            // 30 is 1.5 points and comes back without rounding.
            f.setFontLetterSpacing(twipsToUnits(30));
            f.setFontKerning(false);
        }));
    add(QStringLiteral(" shadowed"), with(base, [](auto &f) {
            setShadow(f, Shadow{QPointF(1, -1), 2, QColor(0, 0, 0, 85)});
        }));
    add(QStringLiteral("\n"), base);

    // Besides the kinds of link, these bring in characters that clash with the field syntax or its
    // escapes: quotes, a backslash, a space, percent signs and letters outside ASCII.
    const QStringList links = {
        QStringLiteral("uuid://6F9619FF-8B86-D011-B42D-00C04FC964FF"),
        QStringLiteral("tel://5551234"),
        QStringLiteral("tel://+1-555-1234"),
        QStringLiteral("file:///Users/me/My%20Notes.txt"),
        QStringLiteral("file:///tmp/a b/\"quoted\"\\back.txt"),
        QStringLiteral("http://www.example.com/a?b=c&d=e#frag"),
        QStringLiteral("https://example.org/caf\u00e9/\u65e5\u672c"),
        QStringLiteral("mailto:someone@example.com"),
    };
    for (const QString &l : links) {
        add(QStringLiteral("link "), base);
        s.appendString(l.left(12), with(base, [&](auto &f) { setLink(f, l); }));
        s.appendString(QStringLiteral("!"), with(base, [&](auto &f) {
                           setLink(f, l);
                           f.setFontWeight(QFont::Bold);
                       }));
        add(QStringLiteral("\n"), base);
    }
    // The first two symbols take two UTF-16 units each. Counting them as one would move the ranges
    // of all that follows, including the attachments and the paragraph attributes.
    add(QStringLiteral("Beyond the BMP: \U0001F600 \U0001D11E, caf\u00e9 \u20ac \u0105 \u65e5\u672c"), base);
    // Braces and backslashes are RTF syntax and need escaping, while the no-break space, the line
    // separator and the tab must not come back as a plain space or a new paragraph.
    add(QStringLiteral("\u00a0no-break\u2028line\tafter tab {braces} \\back"), base);
    add(QStringLiteral("\n"), base);
    if (attachments) {
        add(QStringLiteral("Image: "), base);
        // fromImage() gives a pointer to const, and the cast allows the display size to be set
        // before the attachment goes into the text.
        auto image = std::const_pointer_cast<TextAttachment>(TextAttachment::fromImage(texttest::sampleImage(), QStringLiteral("Pasted Graphic.png")));
        image->setDisplaySize(QSizeF(40, 30));
        s.insertAttachment(image, s.length());
        add(QStringLiteral(" file: "), base);
        auto file = std::make_shared<TextAttachment>(FileWrapper::regularFile("some notes\n"), QStringLiteral("notes.txt"));
        s.insertAttachment(file, s.length());
        add(QStringLiteral(" end\n"), base);
    }
    add(QStringLiteral("Centred"), base);
    // Eight paragraphs counted back from the end: Last is 1, the empty one 2, Right to left 3, and
    // so on up to Centred at 8. Adding or removing one here shifts the numbers given to para()
    // below.
    add(QStringLiteral("\nRight\nJustified text\nLeft\nIndented with tabs\tone\ttwo\nRight to left\n\nLast"), base);

    // The ranges are taken once, before the loop of changes; setting paragraph attributes does not
    // alter the characters, so they stay right throughout.
    const auto lines = s.paragraphRuns();
    const qsizetype n = qsizetype(lines.size());
    // Counts from the end, so the text before, which is longer when there are attachments, does
    // not matter. A value of 1 is the last paragraph, and fromEnd must stay between 1 and n.
    auto para = [&](qsizetype fromEnd, const QTextBlockFormat &b) {
        s.setParagraphAttributes(b, lines[size_t(n - fromEnd)].range);
    };
    para(8, paragraph([](auto &b) { setAlignment(b, Alignment::Center); }));
    para(7, paragraph([](auto &b) {
             setAlignment(b, Alignment::Right);
             b.setRightMargin(twipsToUnits(200));
         }));
    para(6, paragraph([](auto &b) {
             setAlignment(b, Alignment::Justified);
             b.setTopMargin(twipsToUnits(120));
             b.setBottomMargin(twipsToUnits(240));
             b.setProperty(LineHeightMultipleProperty, 1.5);
         }));
    para(5, paragraph([](auto &b) {
             setAlignment(b, Alignment::Left);
             b.setProperty(MinimumLineHeightProperty, 14.0);
             b.setProperty(MaximumLineHeightProperty, 18.0);
             b.setProperty(LineSpacingProperty, 2.0);
         }));
    // A hanging indent: the first line starts at 720 - 360 = 360 twips and the others at 720. The
    // tab stops cover all four kinds, at steps of one inch (1440 twips), next to a default
    // interval that differs from them.
    para(4, paragraph([](auto &b) {
             b.setLeftMargin(twipsToUnits(720));
             b.setTextIndent(twipsToUnits(-360));
             b.setProperty(DefaultTabIntervalProperty, twipsToUnits(560));
             QList<QTextOption::Tab> tabs;
             tabs << QTextOption::Tab(twipsToUnits(1440), QTextOption::LeftTab)
                  << QTextOption::Tab(twipsToUnits(2880), QTextOption::RightTab)
                  << QTextOption::Tab(twipsToUnits(4320), QTextOption::CenterTab)
                  << QTextOption::Tab(twipsToUnits(5760), QTextOption::DelimiterTab, QLatin1Char('.'));
             b.setTabPositions(tabs);
         }));
    para(3, paragraph([](auto &b) { b.setLayoutDirection(Qt::RightToLeft); }));
    return s;
}

// Sets page size, two of the margins, view controls and info entries. The title has a letter
// outside ASCII, so the info group needs escaping just as the text does.
DocumentAttributes sampleDocumentAttributes()
{
    DocumentAttributes d;
    d.setPaperSize(QSizeF(595, 842));
    d.setMargin(Qt::LeftEdge, 72);
    d.setMargin(Qt::RightEdge, 72);
    d.setControl("vieww", 11520);
    d.setControl("viewh", 8400);
    d.setControl("viewkind", 0);
    d.setInfo("title", QStringLiteral("Caf\u00e9 notes"));
    d.setInfo("author", QStringLiteral("Ann"));
    return d;
}

// Travels through the test table as an int, which Qt Test can store without registering a type.
enum class Form { Rtf, RtfdData, RtfdFolder };

}  // namespace

class TestRichTextRoundTrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("RTF") << int(Form::Rtf);
        QTest::newRow("RTFD data") << int(Form::RtfdData);
        QTest::newRow("RTFD folder") << int(Form::RtfdFolder);
    }

    void roundTrip()
    {
        QFETCH(int, form);
        // Plain RTF drops attachments, as rtfLeavesAttachmentsOut() shows, so the sample for that
        // form is made without them; otherwise the texts could not match.
        const bool attachments = Form(form) != Form::Rtf;
        const AttributedString original = richSample(attachments);
        const DocumentAttributes attrs = sampleDocumentAttributes();
        DocumentAttributes readAttrs;
        std::optional<AttributedString> back;
        switch (Form(form)) {
        case Form::Rtf:
            back = attributedStringFromRtf(writeRtf(original, attrs), &readAttrs);
            break;
        case Form::RtfdData:
            back = attributedStringFromRtfd(writeRtfd(original, attrs), &readAttrs);
            break;
        case Form::RtfdFolder: {
            // The temporary folder lives only until the end of this case and is then deleted.
            // Reading has to happen inside it, and the attachment checks after the switch also
            // show that their contents no longer depend on the files.
            QTemporaryDir dir;
            const QString path = dir.path() + QStringLiteral("/Sample.rtfd");
            QString error;
            QVERIFY2(writeRtfdFolder(original, path, attrs, &error), qPrintable(error));
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/TXT.rtf")));
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/Pasted Graphic.png")));
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/notes.txt")));
            back = readRtfdFolder(path, &readAttrs);
            break;
        }
        }
        // Stops the test when reading failed, before the optional is dereferenced below.
        QVERIFY(back.has_value());
        TEXT_COMPARE_SAME(*back, original);
        QCOMPARE(back->links(), original.links());
        QCOMPARE(readAttrs, attrs);
        if (attachments) {
            // The image is the first attachment, so the first object replacement character is its
            // place.
            const qsizetype imageAt = original.string().indexOf(QChar::ObjectReplacementCharacter);
            const AttachmentPtr image = back->attachmentAtIndex(imageAt);
            QVERIFY(image);
            QCOMPARE(image->image().pixelColor(1, 1), QColor(10, 200, 30));
            // The file's place is 8 further on: one character for the image and seven for " file:
            // ".
            QCOMPARE(back->attachmentAtIndex(imageAt + 8)->fileWrapper().regularFileContents(), QByteArray("some notes\n"));
        }
    }

    // Writing what was read gives the same bytes: nothing drifts on each save.
    void writeIsStable_data()
    {
        QTest::addColumn<bool>("rtfd");
        QTest::newRow("RTF") << false;
        QTest::newRow("RTFD") << true;
    }

    void writeIsStable()
    {
        QFETCH(bool, rtfd);
        const AttributedString original = richSample(rtfd);
        // No document attributes are passed on either write, so the bytes depend on the text
        // alone.
        const QByteArray first = rtfd ? writeRtfd(original) : writeRtf(original);
        const auto back = rtfd ? attributedStringFromRtfd(first) : attributedStringFromRtf(first);
        QVERIFY(back);
        QCOMPARE(rtfd ? writeRtfd(*back) : writeRtf(*back), first);
    }

    // A NUL in a link address, however it came (hex byte 00 from a file, word u0 from an
    // older write, or put there by a program), reads and writes as nothing, so a
    // second round trip changes nothing.
    void nulInALinkAddressReadsAndWritesAlike_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        const QByteArray head = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}\\f0 ";
        QTest::newRow("hex byte") << head + "{\\field{\\*\\fldinst{HYPERLINK \"http://a\\'00b/\"}}{\\fldrslt x}}}";
        QTest::newRow("unicode word") << head + "{\\field{\\*\\fldinst{HYPERLINK \"http://a\\u0?b/\"}}{\\fldrslt x}}}";
        QTest::newRow("hex byte in the text") << head + "y\\'00z{\\field{\\*\\fldinst{HYPERLINK \"http://ab/\"}}{\\fldrslt x}}}";
    }
    void nulInALinkAddressReadsAndWritesAlike()
    {
        QFETCH(QByteArray, rtf);
        const auto read = attributedStringFromRtf(rtf);
        QVERIFY(read);
        QCOMPARE(read->links().size(), size_t(1));
        QCOMPARE(read->links().front().address, QStringLiteral("http://ab/"));
        const QByteArray first = writeRtf(*read);
        // Neither spelling of NUL may be written. Were it only dropped on reading, the file would
        // still carry it.
        QVERIFY2(!first.contains("\\u0?") && !first.contains("\\'00"), first.constData());
        const auto again = attributedStringFromRtf(first);
        QVERIFY(again);
        QCOMPARE(again->links(), read->links());
        QCOMPARE(writeRtf(*again), first);
    }
    void nulPutInALinkAddressIsNotWritten()
    {
        AttributedString s(QStringLiteral("link"), font(QStringLiteral("Helvetica"), 12));
        // Puts the NUL in through the program's own call instead of a file, so here it is the
        // writer that has to leave it out.
        s.addLink(QStringLiteral("http://a") + QChar(0) + QStringLiteral("b/"), TextRange{0, 4});
        const QByteArray written = writeRtf(s);
        QVERIFY2(!written.contains("\\u0?"), written.constData());
        const auto back = attributedStringFromRtf(written);
        QVERIFY(back);
        // The link still covers all four characters of "link"; only the address is shorter.
        QCOMPARE(back->links(), (std::vector<LinkRun>{{{0, 4}, QStringLiteral("http://ab/")}}));
        QCOMPARE(writeRtf(*back), written);
    }

    // RTF holds no attachments: writing drops them and nothing else.
    void rtfLeavesAttachmentsOut()
    {
        AttributedString s(QStringLiteral("a"), font(QStringLiteral("Helvetica"), 12));
        // Position 1 is the end of the text at this point, so the attachment ends up between "a"
        // and "b" and its placeholder character must vanish as well.
        s.insertAttachment(TextAttachment::fromImage(texttest::sampleImage(), QStringLiteral("x.png")), 1);
        s.appendString(QStringLiteral("b"), font(QStringLiteral("Helvetica"), 12));
        const auto back = attributedStringFromRtf(writeRtf(s));
        QVERIFY(back);
        QCOMPARE(back->string(), QStringLiteral("ab"));
    }

    // A range of the text, as the copy commands write it.
    void rangeRoundTrip()
    {
        const AttributedString original = richSample(true);
        const qsizetype from = original.string().indexOf(QStringLiteral("link tel"));
        // Starts at the second link and ends 9 characters into "Image: ": seven for those letters,
        // one for the image and one for the space after it. The range thus holds the image but not
        // the file, and stops in the middle of a paragraph.
        const TextRange range{from, original.string().indexOf(QStringLiteral("Image")) - from + 9};
        const auto back = attributedStringFromRtfd(writeRtfd(original, range));
        QVERIFY(back);
        TEXT_COMPARE_SAME(*back, original.attributedSubstring(range));
    }

    // Texts read one after another into the document a thread keeps read as into a
    // new document: nothing of one (its formats, its first paragraph's attributes,
    // its attachments, an edit made to it) is left in the next.
    void keptDocumentReadsAsANewOne()
    {
        AttributedString centred(QStringLiteral("Centred heading\nbody"), font(QStringLiteral("Times"), 18));
        centred.setParagraphAttributes(paragraph([](auto &b) { b.setAlignment(Qt::AlignHCenter); }), {0, 1});
        // Mixes both formats, texts rich in styles and attachments, a plain one and an empty
        // document. The poor ones matter most as the second text, since they set little that could
        // cover up leftovers.
        const QList<QByteArray> texts = {
            writeRtfd(richSample(true), sampleDocumentAttributes()),
            writeRtf(centred),
            testsupport::readFixture(QStringLiteral("text/libreoffice-table-image.rtf")),
            testsupport::readFixture(QStringLiteral("text/pandoc-styles.rtf")),
            writeRtf(AttributedString(QStringLiteral("plain"))),
            QByteArray("{\\rtf1 }"),
        };
        // Chooses the reader by looking at the data, as the list holds RTF and RTFD side by side.
        const auto read = [](const QByteArray &data, QTextDocument *document, DocumentAttributes *attributes) {
            return looksLikeRtf(data) ? readRtf(data, document, attributes) : readRtfd(data, document, attributes);
        };
        // Goes through all 36 ordered pairs, a text followed by itself included: b is read first,
        // then a is read into the same document.
        for (qsizetype b = 0; b < texts.size(); ++b) {
            for (qsizetype a = 0; a < texts.size(); ++a) {
                const QTextDocument *kept = nullptr;
                {
                    // The inner block ends the life of this ScratchText, so that its document is
                    // free to be handed to the next one.
                    ScratchText before;
                    QVERIFY(read(texts[b], before.document(), nullptr));
                    // The min() keeps the range inside the text for the empty document, where the
                    // edit is a plain insertion at 0.
                    before.replaceCharacters({0, std::min<qsizetype>(2, before.length())}, QStringLiteral("edit"));
                    kept = before.document();
                }
                ScratchText after;
                // Proves that the document really was used again. With a new one the comparisons
                // below would pass without testing anything.
                QCOMPARE(after.document(), kept);
                DocumentAttributes keptAttributes, newAttributes;
                QVERIFY(read(texts[a], after.document(), &keptAttributes));
                // The yardstick: the same data read into the document of a new AttributedString,
                // which had no earlier text.
                AttributedString fresh;
                QVERIFY(read(texts[a], fresh.document(), &newAttributes));
                const QByteArray row = QByteArray::number(b) + " then " + QByteArray::number(a);
                TEXT_COMPARE_SAME(after, fresh);
                QCOMPARE(after.attachmentAtIndex(0) != nullptr, fresh.attachmentAtIndex(0) != nullptr);
                // Comparing the written bytes catches leftovers in whatever the writer puts out,
                // beyond what the text comparison covers. The message, such as "0 then 5", names
                // the pair.
                QVERIFY2(writeRtfd(after, keptAttributes) == writeRtfd(fresh, newAttributes), row.constData());
            }
        }
    }

    // A view's document, through the copy a write-back takes, comes back the same.
    void viewDocumentRoundTrip()
    {
        const AttributedString original = richSample(true);
        QTextDocument view;
        // The text goes into a document, out as a snapshot, through RTFD data and into a second
        // document. It is compared after the snapshot and at the end, so a failure shows which
        // half lost something.
        original.copyInto(&view);
        const AttributedString snapshot = AttributedString::fromDocument(&view);
        TEXT_COMPARE_SAME(snapshot, original);
        QTextDocument other;
        QVERIFY(readRtfd(writeRtfd(snapshot), &other));
        TEXT_COMPARE_SAME(TextStorage(&other), original);
    }
};

// As the class is declared in this .cpp, its moc output is included after it; without that the
// Q_OBJECT members would have no definitions.
NORVANE_TEST_MAIN(TestRichTextRoundTrip)
#include "test_richtext_roundtrip.moc"
