// The styled-text API: positions in UTF-16 units of the raw text, attributes by
// range, links with their raw addresses, attachments, and the plain text.

#include "TestSupport.h"
#include "TextTestHelpers.h"

#include "platform/text/AttributedString.h"
#include "platform/text/ControlCharacters.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace text;

namespace {

// Each test starts from the same font and size, and the callback then changes only what the test
// is about. Without a callback the std::function is empty and must not be called, hence the check.
QTextCharFormat fmt(const std::function<void(QTextCharFormat &)> &change = {})
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Helvetica")});
    f.setFontPointSize(12);
    if (change)
        change(f);
    return f;
}

QTextCharFormat bold()
{
    return fmt([](auto &f) { f.setFontWeight(QFont::Bold); });
}

QTextCharFormat red()
{
    return fmt([](auto &f) { f.setForeground(QColor(255, 0, 0)); });
}

}  // namespace

// Qt Test runs each private slot as a test, and calls a slot once for every row that the slot with
// the same name and "_data" adds. The columns are fetched by name and type, so a change to
// addColumn() needs the same change in the matching QFETCH. Every test builds its own texts, so
// none depends on the order in which they run.
class TestAttributedString : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("string");
        QTest::newRow("line feeds") << QStringLiteral("a\nb\n\nc\n") << QStringLiteral("a\nb\n\nc\n");
        // The pair \r\n counts as one break: the six units put in become five, and every position
        // after the pair moves down by one.
        QTest::newRow("carriage returns become one break") << QStringLiteral("a\r\nb\rc") << QStringLiteral("a\nb\nc");
        // QTextDocument::toPlainText() would turn the no-break space into a space and the line
        // separator into a line feed, so string() cannot simply return that.
        QTest::newRow("no-break space and line separator stay") << QStringLiteral("a\u00a0b\u2028c\td")
                                                              << QStringLiteral("a\u00a0b\u2028c\td");
        // Each of the two symbols is a surrogate pair, so with the x between them the length is 5,
        // not 3.
        QTest::newRow("beyond the BMP") << QStringLiteral("\U0001F600x\U0001D11E") << QStringLiteral("\U0001F600x\U0001D11E");
        QTest::newRow("empty") << QString() << QString();
    }

    void plainText()
    {
        QFETCH(QString, input);
        QFETCH(QString, string);
        const AttributedString s(input, fmt());
        QCOMPARE(s.string(), string);
        QCOMPARE(s.length(), string.size());
        // Positions are the view's cursor positions.
        QTextCursor c(s.document());
        // The end position leaves out the final block separator that a QTextDocument always has,
        // so it equals the length even for an empty text.
        c.movePosition(QTextCursor::End);
        QCOMPARE(qsizetype(c.position()), s.length());
    }

    // As string() == text, also for a text longer than the pieces it is read in.
    void hasString_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("holds");
        // 2,500,004 characters, so that differences can be put far from the start as well as at
        // the very end.
        const QString longText = QString(2500000, QLatin1Char('a')) + QStringLiteral("\nend");
        QTest::newRow("the same") << QStringLiteral("a\nb") << QStringLiteral("a\nb") << true;
        QTest::newRow("a carriage return reads as a line feed") << QStringLiteral("a\rb") << QStringLiteral("a\nb") << true;
        // The input is stored as "a\nb", so asking for the form with the carriage return must fail
        // although the text was made from it.
        QTest::newRow("the stored carriage return is not held") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb")
                                                                << false;
        QTest::newRow("a prefix") << QStringLiteral("abc") << QStringLiteral("ab") << false;
        QTest::newRow("empty") << QString() << QString() << true;
        QTest::newRow("long, the same") << longText << longText << true;
        // The length stays the same, so comparing lengths is not enough to find the difference.
        QTest::newRow("long, another last character") << longText << longText.chopped(1) + QLatin1Char('x') << false;
        // Only the character at index 1,500,000 is replaced; everything before and after it
        // matches.
        QTest::newRow("long, another character in the middle piece")
            << longText << longText.first(1500000) + QLatin1Char('b') + longText.sliced(1500001) << false;
    }

    void hasString()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(bool, holds);
        const AttributedString s(input, fmt());
        // The expected answer is first checked against a plain comparison of strings, so a wrong
        // row cannot pass unnoticed; hasString() must then agree with it.
        QCOMPARE(s.string() == text, holds);
        QCOMPARE(s.hasString(text), holds);
    }

    void attributesByRange()
    {
        // The emoji takes units 0 and 1 and the space 2, so "one" is {3, 3}, the separator is 6
        // and "two" starts at 7. The length is 10.
        AttributedString s(QStringLiteral("\U0001F600 one\ntwo"), fmt());
        s.addAttributes(bold(), {3, 3});
        // Plain up to 3, bold up to 6, then plain again across the separator.
        QCOMPARE(texttest::describedRuns(s).size(), size_t(3));
        TextRange effective;
        QCOMPARE(s.attributesAtIndex(4, &effective).fontWeight(), QFont::Bold);
        // The effective range is the whole run around the index, not just what follows it: asking
        // at 4 gives a range that starts at 3.
        QCOMPARE(effective, (TextRange{3, 3}));
        QCOMPARE_NE(s.attributesAtIndex(2).fontWeight(), QFont::Bold);
        // The paragraph separator has attributes of its own.
        s.addAttributes(red(), {6, 2});
        QCOMPARE(s.attributesAtIndex(6).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(s.attributesAtIndex(7).foreground().color(), QColor(255, 0, 0));
        // The red range {6, 2} covers the separator and the "t"; the "w" at 8 must be untouched.
        QVERIFY(!s.attributesAtIndex(8).hasProperty(QTextFormat::ForegroundBrush));
        // Out of range: nothing, and no crash.
        QCOMPARE(s.attributesAtIndex(-1).properties().size(), 0);
        QCOMPARE(s.attributesAtIndex(100).properties().size(), 0);
        // A range that runs past the end is cut to the text, here to {5, 5}, and still applied.
        s.addAttributes(bold(), {5, 1000});
        QCOMPARE(s.attributesAtIndex(s.length() - 1).fontWeight(), QFont::Bold);
    }

    void removeAttribute_data()
    {
        // "gone" must disappear from the description and "kept" must stay in it, so a removal that
        // clears too much fails as well.
        QTest::addColumn<int>("attribute");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("kept");
        QTest::newRow("underline with its kind and colour") << int(Attribute::Underline) << QStringLiteral("underline=")
                                                            << QStringLiteral("fg=");
        QTest::newRow("foreground") << int(Attribute::ForegroundColor) << QStringLiteral("fg=") << QStringLiteral("bg=");
        QTest::newRow("background") << int(Attribute::BackgroundColor) << QStringLiteral("bg=") << QStringLiteral("shadow=");
        QTest::newRow("shadow") << int(Attribute::Shadow) << QStringLiteral("shadow=") << QStringLiteral("underline=");
        QTest::newRow("link") << int(Attribute::Link) << QStringLiteral("link=") << QStringLiteral("bg=");
        // The row names the family because describe() writes "font=" for every format, even one
        // without a font.
        QTest::newRow("font") << int(Attribute::Font) << QStringLiteral("font=Menlo") << QStringLiteral("link=");
    }

    void removeAttribute()
    {
        QFETCH(int, attribute);
        QFETCH(QString, gone);
        QFETCH(QString, kept);
        // One format carries all the attributes the rows name, so that each removal happens next
        // to the others.
        const QTextCharFormat everything = fmt([](auto &f) {
            f.setFontFamilies({QStringLiteral("Menlo")});
            setUnderline(f, UnderlineKind::Double);
            f.setUnderlineColor(QColor(0, 0, 255));
            f.setForeground(QColor(1, 2, 3));
            f.setBackground(QColor(255, 255, 0));
            setShadow(f, Shadow{QPointF(1, 1), 1, QColor(0, 0, 0)});
            setLink(f, QStringLiteral("tel://5551234"));
        });
        // "before" takes units 0 to 5, so index 7 below lies inside "styled". The removal also
        // runs over this first part, which does not have most of the attributes.
        AttributedString s(QStringLiteral("before"), fmt());
        s.appendString(QStringLiteral("styled"), everything);
        s.removeAttribute(Attribute(attribute), {0, s.length()});
        const QString d = texttest::describe(s.attributesAtIndex(7));
        QVERIFY2(!d.contains(gone), qPrintable(d));
        QVERIFY2(d.contains(kept), qPrintable(d));
        // describe() learns about the underline only through underlineOf(), so the stored property
        // is checked directly too.
        if (Attribute(attribute) == Attribute::Underline)
            QVERIFY(!s.attributesAtIndex(7).hasProperty(UnderlineKindProperty));
    }

    // New characters take the attributes of the first character they replace,
    // or of the one before; an attachment's never.
    void replaceCharacters_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("bold");
        // The text is "abcdEFgh" with only E and F bold, at 4 and 5. {2, 3} covers c, d and E, so
        // c decides; {4, 3} covers E, F and g, so E decides.
        QTest::newRow("replacing plain then bold takes plain") << 2 << 3 << false;
        QTest::newRow("replacing bold then plain takes bold") << 4 << 3 << true;
        QTest::newRow("inserting after bold takes bold") << 6 << 0 << true;
        // There is no character before position 0, so the one after it gives the attributes.
        QTest::newRow("inserting at the start takes the first") << 0 << 0 << false;
    }

    void replaceCharacters()
    {
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(bool, bold);
        AttributedString s(QStringLiteral("abcd"), fmt());
        // The fetched column hides the function of the same name, so the global one has to be
        // named with "::".
        s.appendString(QStringLiteral("EF"), ::bold());
        s.appendString(QStringLiteral("gh"), fmt());
        s.replaceCharacters({location, length}, QStringLiteral("XY"));
        QCOMPARE(s.attributesAtIndex(location).fontWeight() == QFont::Bold, bold);
        // Both new characters are checked, so attributes that reach only the first one are
        // noticed.
        QCOMPARE(s.attributesAtIndex(location + 1).fontWeight() == QFont::Bold, bold);

        AttributedString withAttachment(QStringLiteral("a"), fmt());
        withAttachment.insertAttachment(TextAttachment::fromImage(texttest::sampleImage(), QStringLiteral("i.png")), 1);
        withAttachment.replaceCharacters({1, 1}, QStringLiteral("z"));
        QCOMPARE(withAttachment.string(), QStringLiteral("az"));
        QVERIFY(!withAttachment.attachmentAtIndex(1));
        // Had the "z" inherited the attachment's format, it would be an ordinary letter that the
        // document still treats as an object.
        QCOMPARE(withAttachment.attributesAtIndex(1).objectType(), int(QTextFormat::NoObject));
    }

    // Text from outside loses its NULs and has its other control characters
    // (but tab and line ends) as spaces; the others keep their attributes.
    void controlCharactersGo()
    {
        // The length is passed because fromUtf16() would otherwise stop at the first NUL.
        AttributedString s(QString::fromUtf16(u"a\u0000\u0000b", 4), fmt());
        s.appendString(QString::fromUtf16(u"c\u0001\u0002d\u0000", 5), ::bold());
        s.appendString(QString::fromUtf16(u"\te\u000c\nf"), fmt());
        // Two units go from the first part and one from the second, so the runs move: plain is now
        // 0 and 1, bold 2 to 5, and plain from 6 on.
        makeStorable(s);
        QCOMPARE(s.string(), QStringLiteral("abc  d\te \nf"));
        QString weights;
        for (qsizetype i = 0; i < s.length(); ++i)
            weights += s.attributesAtIndex(i).fontWeight() == QFont::Bold ? QLatin1Char('B') : QLatin1Char('-');
        // The two spaces in the middle of the bold part are the replaced control characters, and
        // they are still bold. The four B stand for "c", both spaces and "d".
        QCOMPARE(weights, QStringLiteral("--BBBB-----"));
        // On a plain string the line ends stay as they are: \r\n is not reduced to \n here.
        QCOMPARE(storableText(QString::fromUtf16(u"x\u0000y\u0007\r\n", 6)), QStringLiteral("xy \r\n"));
    }

    // Styled text inserted into a paragraph: a paragraph the insertion starts takes
    // the inserted paragraph's attributes, one it continues keeps its own.
    void insertParagraphs()
    {
        AttributedString target(QStringLiteral("x1x2"), fmt());
        QTextBlockFormat centred;
        setAlignment(centred, Alignment::Center);
        // The range covers one character, but paragraph attributes apply to the whole paragraph it
        // touches.
        target.setParagraphAttributes(centred, {0, 1});
        AttributedString inserted(QStringLiteral("A1\nA2"), bold());
        QTextBlockFormat right;
        setAlignment(right, Alignment::Right);
        // Position 3 is the "A" of "A2", so only the second inserted paragraph is aligned right.
        inserted.setParagraphAttributes(right, {3, 1});
        target.insert(inserted, 2);
        QCOMPARE(target.string(), QStringLiteral("x1A1\nA2x2"));
        // "A1" continues the paragraph of "x1", which stays centred.
        QCOMPARE(alignmentOf(target.paragraphAttributesAtIndex(0)), Alignment::Center);
        // The break came with the insertion, so the paragraph after it is aligned right, and the
        // rest of the target, "x2", now belongs to it.
        QCOMPARE(alignmentOf(target.paragraphAttributesAtIndex(6)), Alignment::Right);
        QCOMPARE(target.attributesAtIndex(2).fontWeight(), QFont::Bold);
        QCOMPARE(target.attributesAtIndex(4).fontWeight(), QFont::Bold);  // the separator
        // Joining a paragraph changes its alignment but not the characters: "x2" starts at 7 and
        // keeps its own weight.
        QCOMPARE_NE(target.attributesAtIndex(7).fontWeight(), QFont::Bold);

        AttributedString atStart(QStringLiteral("tail"), fmt());
        atStart.insert(inserted, 0);
        QCOMPARE(atStart.string(), QStringLiteral("A1\nA2tail"));
        // At position 0 the insertion starts both paragraphs, so "tail" ends up in the right
        // aligned one.
        QCOMPARE(alignmentOf(atStart.paragraphAttributesAtIndex(0)), Alignment::Natural);
        QCOMPARE(alignmentOf(atStart.paragraphAttributesAtIndex(4)), Alignment::Right);
    }

    void substringsAndCopies()
    {
        AttributedString s(QStringLiteral("one "), fmt());
        s.appendString(QStringLiteral("two\nthree"), red());
        const AttributedString sub = s.attributedSubstring({4, 5});
        QCOMPARE(sub.string(), QStringLiteral("two\nt"));
        // Index 3 of the substring is the separator, which must bring its colour along.
        QCOMPARE(sub.attributesAtIndex(3).foreground().color(), QColor(255, 0, 0));
        AttributedString copy = s;
        // Editing the copy must leave the source alone, which the next check on s shows.
        copy.deleteCharacters({0, 4});
        QCOMPARE(s.string(), QStringLiteral("one two\nthree"));
        QCOMPARE(copy.string(), QStringLiteral("two\nthree"));
        QVERIFY(!copy.isEqual(sub));
        AttributedString moved = std::move(copy);
        QCOMPARE(moved.string(), QStringLiteral("two\nthree"));
        QVERIFY(AttributedString(s).isEqual(s));
        s.append(moved);
        // Appending adds no break: the first appended paragraph continues the last one, giving
        // "threetwo".
        QCOMPARE(s.string(), QStringLiteral("one two\nthreetwo\nthree"));

        // A little of a long text, across a change of attributes and a paragraph end.
        AttributedString longText(QString(60, QLatin1Char('a')), fmt());
        longText.appendString(QStringLiteral("red\nb"), red());
        longText.appendString(QString(60, QLatin1Char('c')), fmt());
        // Positions 58 and 59 are the last two "a", 60 to 64 are "red", the break and "b", and 65
        // is the first "c". In the piece, red therefore runs from 2 to 6.
        const AttributedString piece = longText.attributedSubstring({58, 8});
        QCOMPARE(piece.string(), QStringLiteral("aared\nbc"));
        QCOMPARE_NE(piece.attributesAtIndex(1).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(piece.attributesAtIndex(2).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(piece.attributesAtIndex(5).foreground().color(), QColor(255, 0, 0));  // the separator
        QCOMPARE_NE(piece.attributesAtIndex(7).foreground().color(), QColor(255, 0, 0));
    }

    // Links keep their raw address: QUrl would lower-case "uuid://" identifiers and
    // turn "tel://5551234" into an IP address.
    void rawLinkAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("record") << QStringLiteral("uuid://6F9619FF-8B86-D011-B42D-00C04FC964FF");
        QTest::newRow("phone") << QStringLiteral("tel://5551234");
        QTest::newRow("phone with plus") << QStringLiteral("tel://+1-555-1234");
        QTest::newRow("file with escapes") << QStringLiteral("file:///Users/me/My%20File.txt");
        // The space must not become %20 on the way in or out, just as the escape in the row above
        // must not be decoded.
        QTest::newRow("file with a raw space") << QStringLiteral("file:///tmp/a b.txt");
        QTest::newRow("web") << QStringLiteral("http://www.Example.com/A?b=C#D");
    }

    void rawLinkAddresses()
    {
        QFETCH(QString, address);
        AttributedString s(QStringLiteral("go to it now"), fmt());
        // {3, 5} is "to it", from 3 to 7, so 8 is the first position without the link.
        s.addLink(address, {3, 5});
        TextRange range;
        QCOMPARE(s.linkAtIndex(5, &range), address);
        // The range covers the whole link although the question was asked at position 5, in its
        // middle.
        QCOMPARE(range, (TextRange{3, 5}));
        QCOMPARE(s.linkAtIndex(8), QString());
        QCOMPARE(s.links(), (std::vector<LinkRun>{{{3, 5}, address}}));
    }

    void linkRuns()
    {
        AttributedString s(QStringLiteral("aa bb cc"), fmt());
        s.addLink(QStringLiteral("http://x/"), {0, 2});
        // The address is the same as that of the first link, but the space at 2 has none, so the
        // two must stay separate links.
        s.addLink(QStringLiteral("http://x/"), {3, 2});
        s.addAttributes(bold(), {1, 3});  // splits the first link's run
        // The attachment goes in at 6 and pushes "cc" to 7 and 8. The next link is set over all
        // three, but only {7, 2} may report it.
        s.insertAttachment(TextAttachment::fromImage(texttest::sampleImage(), QStringLiteral("i.png")), 6);
        s.addLink(QStringLiteral("tel://1"), {6, 3});
        // The bold text cuts through both links, yet links() gives each one whole: it goes by the
        // address and not by the stored runs.
        QCOMPARE(s.links(), (std::vector<LinkRun>{{{0, 2}, QStringLiteral("http://x/")},
                                                  {{3, 2}, QStringLiteral("http://x/")},
                                                  {{7, 2}, QStringLiteral("tel://1")}}));
        QVERIFY(s.attachmentAtIndex(6));  // the attachment took no link
        s.removeLinks({0, 4});
        QCOMPARE(s.links().size(), size_t(2));
        // The removal ends in the middle of "bb", so the character at 4 keeps its link. The link
        // on "cc" is the other one left.
        QCOMPARE(s.links().front().range, (TextRange{4, 1}));
    }

    void attachments()
    {
        AttributedString s(QStringLiteral("ab"), red());
        const AttachmentPtr image = TextAttachment::fromImage(texttest::sampleImage(), QStringLiteral("p.png"));
        s.insertAttachment(image, 1);
        QCOMPARE(s.string(), QStringLiteral("a\ufffcb"));
        // The pointers are compared: the text hands back the very attachment it was given.
        QCOMPARE(s.attachmentAtIndex(1), image);
        // The inserted attachment takes the colour of the text around it.
        QCOMPARE(s.attributesAtIndex(1).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(image->image().size(), QSize(4, 3));
        // Setting attributes over it leaves it an attachment.
        s.setAttributes(bold(), {0, 3});
        QCOMPARE(s.attachmentAtIndex(1), image);
        QCOMPARE(s.attributesAtIndex(1).fontWeight(), QFont::Bold);
        QVERIFY(!s.attachmentAtIndex(0));
    }

    // A view's document goes in and out whole, and images a view took from HTML
    // become attachments that can be stored.
    void viewDocuments()
    {
        AttributedString s(QStringLiteral("first\nsecond"), red());
        QTextDocument view;
        view.setPlainText(QStringLiteral("old text"));
        s.copyInto(&view);
        QCOMPARE(TextStorage(&view).string(), s.string());
        // Undo in the view must not be able to bring "old text" back.
        QVERIFY(!view.isUndoAvailable());

        QTextDocument html;
        // The image is known only to this document and only under this name, so the snapshot has
        // to fetch it here and keep it in the attachment.
        html.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:dot")), texttest::sampleImage());
        QTextCursor c(&html);
        c.insertText(QStringLiteral("pic "));
        QTextImageFormat img;
        img.setName(QStringLiteral("mem:dot"));
        c.insertImage(img);
        const AttributedString snapshot = AttributedString::fromDocument(&html);
        QCOMPARE(snapshot.string(), QStringLiteral("pic \ufffc"));
        const AttachmentPtr a = snapshot.attachmentAtIndex(4);
        QVERIFY(a);
        QCOMPARE(a->image().size(), QSize(4, 3));
    }

    // HTML from a mail message: styles and raw link addresses come through, images only
    // from the message itself, never from a file or the network it names.
    void fromHtml()
    {
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer has to be open before save() can write the PNG into it.
        buffer.open(QIODevice::WriteOnly);
        texttest::sampleImage().save(&buffer, "PNG");
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("secret.png"));
        // The file really exists and can be read, so a missing image below means that it was not
        // loaded, not that it was not there.
        texttest::sampleImage().save(local);
        // The same path is used twice, once as a file address and once as a bare path, since each
        // could lead to the file in its own way.
        const QString html = QStringLiteral(
                                 "<html><body><p><b>Bold</b> and <a href=\"tel://5551234\">call</a></p>"
                                 "<p>inline <img src=\"data:image/png;base64,%1\"> local <img src=\"file://%2\"> "
                                 "relative <img src=\"%2\"> remote <img src=\"http://example.com/x.png\"> end</p></body></html>")
                                 .arg(QString::fromLatin1(png.toBase64()), local);
        const AttributedString s = AttributedString::fromHtml(html);
        // Images that are not taken in leave nothing behind, so the spaces on both sides of them
        // meet, as in "local  relative".
        QCOMPARE(s.string(), QStringLiteral("Bold and call\ninline \ufffc local  relative  remote  end"));
        QCOMPARE(s.attributesAtIndex(0).fontWeight(), QFont::Bold);
        QCOMPARE(s.linkAtIndex(10), QStringLiteral("tel://5551234"));
        // "Bold and call" and its break take 14 units and "inline " takes 7 more, which puts the
        // image at 21.
        const AttachmentPtr inlined = s.attachmentAtIndex(21);
        QVERIFY(inlined);
        QCOMPARE(inlined->image().size(), QSize(4, 3));
        // Counting the object characters shows that the other images did not leave an empty
        // attachment either.
        QCOMPARE(s.string().count(QChar::ObjectReplacementCharacter), 1);
    }
};

// The moc include has to follow the class, since a class with Q_OBJECT in a .cpp file gets its
// generated code compiled in here.
NORVANE_TEST_MAIN(TestAttributedString)
#include "test_attributed_string.moc"
