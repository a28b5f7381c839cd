// RTF as other programs write it: the platform's own idioms (hand-written samples),
// files LibreOffice and pandoc wrote, and input that is broken on purpose.

#include "TestSupport.h"
#include "TextTestHelpers.h"

#include "platform/text/Rtf.h"
#include "platform/text/Rtfd.h"

#include <QRandomGenerator>
#include <QTextDocument>

using namespace text;

namespace {

// The name is relative to the text/ fixtures. Callers check the result for emptiness before they
// parse it, because empty input is also refused by the reader and would look like a parse failure.
QByteArray fixture(const QString &name)
{
    return testsupport::readFixture(QStringLiteral("text/") + name);
}

// Each check is "substring|tokens": every character of the substring's first
// occurrence has attributes whose description has a word starting with each
// token ("!token": none does).
void verifyChecks(const AttributedString &s, const QStringList &checks)
{
    // A failed QVERIFY2 returns only from this helper. The failure is recorded, but the calling
    // test goes on with its next statement, so whatever follows the call must not depend on the
    // checks having held.
    const QString str = s.string();
    for (const QString &check : checks) {
        const QString sub = check.section(QLatin1Char('|'), 0, 0);
        // Only the first bar separates, so the substring itself cannot contain one. Tokens are
        // split at spaces and so cannot hold a space: a font called "MS Mincho" is checked as
        // "font=MS", and a link to "My File.txt" only up to "My".
        const QStringList tokens = check.section(QLatin1Char('|'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only the first occurrence is looked at, so the sample texts are laid out to make short
        // substrings unambiguous. In "u d s sup b", the check for "s" lands on the single letter
        // at index 4 and not on the one in "sup".
        const qsizetype at = str.indexOf(sub);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("no \"%1\" in \"%2\"").arg(sub, str)));
        for (qsizetype i = at; i < at + sub.size(); ++i) {
            const QString d = texttest::describe(s.attributesAtIndex(i));
            for (const QString &t : tokens) {
                const bool negate = t.startsWith(QLatin1Char('!'));
                const QString token = negate ? t.mid(1) : t;
                const QStringList parts = d.split(QLatin1Char(' '));
                // Matching is by prefix, which lets "!link=" refuse a link to anything and
                // "font=Courier" accept longer family names. It also means that "size=1" would
                // accept size 12, so numbers are best written out in full.
                const bool has = std::any_of(parts.begin(), parts.end(), [&](const QString &p) { return p.startsWith(token); });
                // Passes when presence and negation differ: a plain token must be found, a negated
                // one must not. For "!bold" on bold text both are true, so the check fails.
                QVERIFY2(has != negate, qPrintable(QStringLiteral("\"%1\" at %2: %3 (wanted %4)").arg(sub).arg(i).arg(d, t)));
            }
        }
    }
}

// The header leaves its outer group open and ends with the space that terminates \cf0, so a body
// starts directly with text. The first colour entry is empty, which makes \cf0 the automatic
// colour and puts red at 2, blue at 3 and yellow at 4. The expanded table gives red as different
// numbers from the plain table, so a test can tell which of the two was used. \fs24 counts half
// points, hence 12 point text.
const char kPlatformHeader[] =
    "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n\\cocoatextscaling0\\cocoaplatform0"
    "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fswiss\\fcharset0 Helvetica-Bold;\\f2\\fnil\\fcharset0 Menlo-Regular;}\n"
    "{\\colortbl;\\red255\\green255\\blue255;\\red251\\green2\\blue7;\\red0\\green0\\blue233;\\red255\\green255\\blue0;}\n"
    "{\\*\\expandedcolortbl;;\\cssrgb\\c100000\\c14913\\c0;\\csgenericrgb\\c0\\c0\\c91373;\\csgenericrgb\\c100000\\c100000\\c0;}\n"
    "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
    "\\pard\\tx566\\tx1133\\tx1700\\tx2267\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 ";

// Adds the brace that closes the header's group, so the braces in the body must balance by
// themselves. The body is a C string and ends at its first NUL; samples with NUL bytes have to be
// built as a QByteArray with a length.
QByteArray platformRtf(const char *body)
{
    return QByteArray(kPlatformHeader) + body + "}";
}

}  // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. The test then runs once per row.
class TestRtfReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void platformIdioms_data()
    {
        // Column names and types must agree with the QFETCH lines in platformIdioms(), which look
        // them up by name at run time.
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("checks");

        // One space after a control word belongs to the word, so "\b0  and" yields exactly one
        // space of text. \f1 names a bold face, yet the family must still come out as Helvetica,
        // with the face kept as the separate ps name. \fs22 is 11 points.
        QTest::newRow("fonts and faces")
            << platformRtf("Hello \\f1\\b bold\\f0\\b0  and \\f2\\fs22 code")
            << QStringLiteral("Hello bold and code")
            << QStringList{QStringLiteral("Hello|font=Helvetica size=12 !bold !ps=Helvetica-Bold"),
                           QStringLiteral("bold|font=Helvetica ps=Helvetica-Bold bold"),
                           QStringLiteral("code|font=Menlo ps=Menlo-Regular size=11 !bold")};
        QTest::newRow("code page and unicode escapes")
            << platformRtf("caf\\'e9 \\'80 \\'93q\\'94 \\uc0\\u8364 \\u55357 \\u56832  {\\uc1\\u261 ? \\u-3913 ?}|{\\uc2\\u26085 xx}!")
            << QStringLiteral("caf\u00e9 \u20ac \u201cq\u201d \u20ac\U0001F600 \u0105 \uf0b7|\u65e5!")
            << QStringList{};
        // A backslash before a line feed ends the paragraph, and two in a row leave an empty one.
        // Bare line feeds, like those in the header, add nothing to the text.
        QTest::newRow("paragraphs by backslash-newline")
            << platformRtf("one\\\ntwo\\\n\\\nfour")
            << QStringLiteral("one\ntwo\n\nfour") << QStringList{};
        // The expanded table wins over the plain one: red's green part is 14913 of 100000, and
        // 0.14913 × 255 is 38, or hex 26, where the plain table has 2. The background check
        // includes the line feed, so the highlight has to survive the paragraph end.
        QTest::newRow("colours, expanded table and background across a paragraph end")
            << platformRtf("\\cf2 red\\cf3  blue\\cf0  plain \\cb4 marked\\\nline\\cb0  off")
            << QStringLiteral("red blue plain marked\nline off")
            << QStringList{QStringLiteral("red|fg=#ffff2600"), QStringLiteral("blue|fg=#ff0000e9"),
                           QStringLiteral("plain|!fg=#ffff2600 !fg=#ff0000e9"), QStringLiteral("marked\nline|bg=#ffffff00"),
                           QStringLiteral("off|!bg=#ffffff00")};
        QTest::newRow("character styles")
            << platformRtf("\\ul u\\ulnone  \\uldb d\\ulnone  \\strike s\\strike0  \\super sup\\nosupersub  \\sub b\\nosupersub "
                     " \\up6 r\\up0  \\expnd-2\\expndtw-10\\kerning0 k\\expnd0\\expndtw0\\kerning1  "
                     "\\shad\\shadx40\\shady-40\\shadr20\\shadc2 h\\shad0  \\i i\\i0  end")
            << QStringLiteral("u d s sup b r k h i end")
            << QStringList{QStringLiteral("u|underline=1"), QStringLiteral("d|underline=2"), QStringLiteral("s|strike"),
                           QStringLiteral("sup|super"), QStringLiteral("b|sub"), QStringLiteral("r|up=3"),
                           QStringLiteral("k|spacing=-10 kerning=0"), QStringLiteral("h|shadow=2,-2,1,#ffff2600"),
                           QStringLiteral("i|italic"),
                           QStringLiteral("end|!underline=1 !strike !super !sub !italic !kerning=0 !spacing=-10")};
        // Control words such as \tab swallow the space after them, while symbols such as \~ and \-
        // take no delimiter. \line has to stay inside its paragraph, so it becomes U+2028 and not
        // a line feed.
        QTest::newRow("special characters")
            << platformRtf("a\\tab b\\line c\\~d\\-e\\_f\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\page g\\{\\}\\\\")
            << QStringLiteral("a\tb\u2028c\u00a0d\u00ade\u2011f\u2014\u2013\u2018\u2019\u201c\u201d\u2022\fg{}\\")
            << QStringList{};
        // Backslashes are undone twice, once as RTF and once as field instruction: the eight in
        // the C++ literal are four bytes in the file, two after RTF unescaping and one in the
        // link. By the same rule the \l switch arrives as two backslash bytes, and its bookmark
        // becomes "#part2". Instructions may be quoted or bare, and split over several groups. A
        // field that is no hyperlink keeps its result as ordinary text. The underline set inside a
        // result ends with that group.
        QTest::newRow("links of each kind")
            << platformRtf("{\\field{\\*\\fldinst{HYPERLINK \"uuid://6F9619FF-8B86-D011-B42D-00C04FC964FF\"}}{\\fldrslt record}} "
                     "{\\field{\\*\\fldinst{HYPERLINK \"tel://+1-555-1234\"}}{\\fldrslt \\cf3 \\ul \\ulc3 call}}\\cf0  "
                     "{\\field{\\*\\fldinst {HYPERLINK }{\"file:///tmp/a%20b/My File.txt\"}}{\\fldrslt file}} "
                     "{\\field{\\fldinst HYPERLINK http://www.example.com/?a=1&b=2}{\\fldrslt web}} "
                     "{\\field{\\*\\fldinst{HYPERLINK \"C:\\\\\\\\dir\\\\\\\\x.doc\"}}{\\fldrslt path}} "
                     "{\\field{\\*\\fldinst{HYPERLINK \\\\l \"part2\"}}{\\fldrslt mark}} "
                     "{\\field{\\*\\fldinst{PAGE}}{\\fldrslt 7}} after")
            << QStringLiteral("record call file web path mark 7 after")
            << QStringList{QStringLiteral("record|link=uuid://6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                           QStringLiteral("call|link=tel://+1-555-1234 underline=1"),
                           QStringLiteral("file|link=file:///tmp/a%20b/My"),
                           QStringLiteral("web|link=http://www.example.com/?a=1&b=2"),
                           QStringLiteral("path|link=C:\\dir\\x.doc"), QStringLiteral("mark|link=#part2"),
                           QStringLiteral("7|!link="), QStringLiteral("after|!link= !underline=1")};
        // \bin4 takes the four bytes after its delimiter space as data, so only the fifth brace
        // closes the group. Counting those braces as structure would close the document early and
        // lose "}more". The style sheet carries no \* mark and still must not show up as text.
        QTest::newRow("unknown words and destinations are skipped")
            << platformRtf("\\foo \\bar12 {\\*\\baz {deep {x}} y}text{\\stylesheet{\\s1 Normal;}}{\\*\\blob\\bin4 }}}}}\\}\\unknownword more")
            << QStringLiteral("text}more") << QStringList{};
        // The three bytes "{{}" are data, so "b" follows directly. In the skipped group two braces
        // are data and the third closes it. The count therefore has to be honoured inside skipped
        // destinations as well.
        QTest::newRow("binary data is skipped by count")
            << platformRtf("a\\bin3 {{}b{\\*\\x\\bin2 }}}c")
            << QStringLiteral("abc") << QStringList{};
        // \plain resets character styles such as bold, but the link belongs to the enclosing field
        // and lasts until the field ends.
        QTest::newRow("plain keeps the link") << platformRtf("{\\field{\\*\\fldinst{HYPERLINK \"http://a.b/\"}}{\\fldrslt \\b x\\plain y}}")
                                              << QStringLiteral("xy")
                                              << QStringList{QStringLiteral("x|bold link=http://a.b/"),
                                                             QStringLiteral("y|!bold link=http://a.b/")};
        // The byte AC after the graphic's group stands for the attachment and must give a single
        // U+FFFC, not the "¬" it is in code page 1252. Sizes are twentieths of a point: 2400 / 20
        // = 120 and 1800 / 20 = 90. With no folder to look in, the attachment still keeps its
        // name.
        QTest::newRow("attachment named without its folder")
            << platformRtf("see {{\\NeXTGraphic Pasted Graphic.tiff \\width2400 \\height1800 \\appleattachmentpadding0\n}\xac} here")
            << QStringLiteral("see \ufffc here")
            << QStringList{QStringLiteral("\ufffc|attachment=Pasted display=120x90")};
        // When no placeholder byte follows the graphic, the reader has to supply the U+FFFC
        // itself, or the attachment would have no character to sit on.
        QTest::newRow("attachment without a placeholder character")
            << platformRtf("a{{\\NeXTGraphic x.png}}b")
            << QStringLiteral("a\ufffcb") << QStringList{QStringLiteral("\ufffc|attachment=x.png")};
        // \mac changes how every \' byte is decoded. Read as code page 1252, the same three bytes
        // would be "Ž¥Ò".
        QTest::newRow("Mac Roman")
            << QByteArray("{\\rtf1\\mac\\deff0{\\fonttbl\\f0\\fnil Geneva;}\\f0 \\'8e\\'a5\\'d2}") << QStringLiteral("\u00e9\u2022\u201c")
            << QStringList{QStringLiteral("\u00e9|font=Geneva")};
        // The charset of the current font overrides \ansicpg, so C0 is a Cyrillic letter under \f0
        // and "À" under \f2. In the Japanese font two successive \' escapes form one character,
        // which means that a lead byte has to be held until its partner arrives. The partner 7B is
        // also the code of "{", yet here it is only half a character.
        QTest::newRow("font charsets")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset204 Arial Cyr;}{\\f1\\fnil\\fcharset128 MS Mincho;}"
                          "{\\f2\\fnil\\fcharset0 Arial;}}\\f0 \\'c0\\'e1 \\f1 \\'93\\'fa\\'96\\'7b\\f2  \\'c0}")
            << QStringLiteral("\u0410\u0431 \u65e5\u672c \u00c0") << QStringList{QStringLiteral("\u65e5|font=MS")};
        // The text selects no font and no size: \deff1 picks the second font, and the size falls
        // back to 24 half points, which is 12.
        QTest::newRow("default font and size")
            << QByteArray("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Times;}{\\f1 Courier;}}text}") << QStringLiteral("text")
            << QStringList{QStringLiteral("text|font=Courier size=12")};
        // Each \cell becomes a tab, the last one in the row included, and \row becomes the line
        // end. That is why a tab stands before the first line feed.
        QTest::newRow("word-processor tables become tabs and lines")
            << QByteArray("{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard c\\par}")
            << QStringLiteral("a\tb\t\nc\n") << QStringList{};
        // The bullet in the list table is a definition and has to be skipped, while the one in
        // \listtext is what the reader of the document sees. Raw tab bytes count as text, so each
        // item starts with tab, bullet, tab.
        QTest::newRow("list text stays as text")
            << QByteArray("{\\rtf1\\ansi{\\*\\listtable{\\list\\listtemplateid1{\\listlevel{\\leveltext \\'01\\u8226 ;}}}}"
                          "\\pard\\li720\\fi-360{\\listtext\t\\uc0\\u8226 \t}one\\\n{\\listtext\t\\uc0\\u8226 \t}two}")
            << QStringLiteral("\t\u2022\tone\n\t\u2022\ttwo") << QStringList{};
    }

    void platformIdioms()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(QStringList, checks);
        const auto s = attributedStringFromRtf(rtf);
        // The optional is dereferenced on the next lines, so an unreadable sample has to stop
        // here. The text is compared before the attributes because the checks find their ranges by
        // searching in it.
        QVERIFY(s.has_value());
        QCOMPARE(s->string(), text);
        verifyChecks(*s, checks);
    }

    // Each description begins with start+length, and the length counts the paragraph's line feed:
    // "first" is 0+6, while "left", the last one, is 30+4. \pard drops the previous paragraph's
    // settings, and the first paragraph shows the tabs from the header. A word such as \tqr
    // changes only the next \tx. \sl288 with \slmult1 is 288 / 240 = 1.2 lines; leading and line
    // limits are twentieths of a point, so 40, 300 and 400 give 2, 15 and 20. Natural alignment
    // (0) stays distinct from an explicit \ql (1).
    void paragraphFormats()
    {
        const auto s = attributedStringFromRtf(platformRtf(
            "first\\\n\\pard\\tx560\\tqr\\tx2880\\tqc\\tx4320\\tqdec\\tx5000\\li720\\fi-360\\ri180\\sb120\\sa240\\qc\\pardirnatural\\partightenfactor0\n"
            "centred\\\n\\pard\\qj\\sl288\\slmult1\\pardeftab560 justified\\\n\\pard\\qr\\rtlpar\\slleading40\\slminimum300\\slmaximum400 right\\\n"
            "\\pard\\ql left"));
        QVERIFY(s);
        const QStringList paras = texttest::describedParagraphs(*s);
        // The count is checked before the entries so that a missing paragraph fails here and not
        // as an index out of range.
        QCOMPARE(paras.size(), 5);
        QCOMPARE(paras.at(0), QStringLiteral("0+6 align=0 tab=0@566 tab=0@1133 tab=0@1700 tab=0@2267"));
        QCOMPARE(paras.at(1), QStringLiteral("6+8 align=3 li=720 ri=180 fi=-360 sb=120 sa=240 tab=0@560 tab=1@2880 tab=2@4320 tab=3@5000"));
        QCOMPARE(paras.at(2), QStringLiteral("14+10 align=4 line0=1.2 deftab=560"));
        QCOMPARE(paras.at(3), QStringLiteral("24+6 align=2 line1=2 line2=15 line3=20 dir=1"));
        QCOMPARE(paras.at(4), QStringLiteral("30+4 align=1"));
    }

    void documentAttributes()
    {
        // Page measures are twentieths of a point: 11900 / 20 = 595, 16840 / 20 = 842, and the
        // right margin 1080 / 20 = 54. The info strings go through the same \' decoding as body
        // text but must not leak into it, so the body is just "x". A date group has number words
        // and no text, so asking for it as a string gives an empty one.
        DocumentAttributes attrs;
        const auto s = attributedStringFromRtf(
            QByteArray("{\\rtf1\\ansi\\cocoartf2639{\\info{\\title Caf\\'e9 list}{\\author Ann}{\\*\\company Acme}{\\creatim\\yr2020}}"
                       "\\paperw11900\\paperh16840\\margl1440\\margr1080\\vieww9000\\viewh8400\\viewkind0\\deftab720 x}"),
            &attrs);
        QVERIFY(s);
        QCOMPARE(s->string(), QStringLiteral("x"));
        QCOMPARE(attrs.paperSize(), std::optional<QSizeF>(QSizeF(595, 842)));
        QCOMPARE(attrs.margin(Qt::RightEdge), std::optional<qreal>(54));
        QCOMPARE(attrs.control("viewkind"), std::optional<int>(0));
        QCOMPARE(attrs.info("title"), QStringLiteral("Caf\u00e9 list"));
        QCOMPARE(attrs.info("author"), QStringLiteral("Ann"));
        QCOMPARE(attrs.info("company"), QStringLiteral("Acme"));
        QCOMPARE(attrs.info("creatim"), QString());
    }

    void foreignFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("checks");
        // Both word-processor samples contain this same line, so they must decode to the same
        // characters whichever escapes each program used.
        const QString accents = QStringLiteral("Accents: caf\u00e9, na\u00efve, Z\u00fcrich; euro \u20ac; Polish \u0105; "
                                               "Japanese \u65e5\u672c\u8a9e; emoji \U0001F600.");
        // The check on " here", with its leading space, pins the end of the link to the character
        // right after "site". The text ends with a line feed because the last paragraph is
        // terminated too.
        QTest::newRow("LibreOffice") << QStringLiteral("libreoffice-styles.rtf")
                                     << QStringLiteral("Plain text, bold words, italic words and underlined.\nRed centred\n"
                                                       "A link to the example site here.\n")
                                            + accents + QStringLiteral("\nCourier 14\n")
                                     << QStringList{QStringLiteral("bold words|bold"), QStringLiteral("italic words|italic !bold"),
                                                    QStringLiteral("underlined|underline=1"), QStringLiteral("Red centred|fg=#ffff0000"),
                                                    QStringLiteral("the example site|link=http://www.example.com/path?a=1&b=2"),
                                                    QStringLiteral(" here|!link="), QStringLiteral("Courier 14|font=Courier size=14")};
        QTest::newRow("LibreOffice table and image")
            << QStringLiteral("libreoffice-table-image.rtf")
            << QStringLiteral("Before the table.\nName\tPhone\t\nAnn\t555-1234\t\n\u2022\tfirst point\n\u2022\tsecond point\n"
                              "An image: \ufffc after it.\n")
            << QStringList{QStringLiteral("\ufffc|attachment=image")};
        QTest::newRow("pandoc") << QStringLiteral("pandoc-styles.rtf")
                                << QStringLiteral("Plain text, bold words, italic words and more.\nA link to the example site here.\n")
                                       + accents + QStringLiteral("\n\u2022\tfirst item\n\u2022\tsecond item\n")
                                << QStringList{QStringLiteral("bold words|bold"), QStringLiteral("italic words|italic"),
                                               QStringLiteral("the example site|link=http://www.example.com/path?a=1&b=2 underline=1"),
                                               QStringLiteral("Plain|font=Helvetica size=12")};
    }

    void foreignFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QStringList, checks);
        const QByteArray data = fixture(file);
        // Stops on an empty sample before parsing, so that it is not mistaken for a file the
        // reader refuses.
        QVERIFY(!data.isEmpty());
        const auto s = attributedStringFromRtf(data);
        QVERIFY(s);
        QCOMPARE(s->string(), text);
        verifyChecks(*s, checks);
        // Chosen by file name, so a new sample with "image" in its name must hold the same 8 × 6
        // picture. Testing one pixel shows that the picture's data was decoded and not just its
        // size read.
        if (file.contains(QLatin1String("image"))) {
            const AttachmentPtr image = s->attachmentAtIndex(s->string().indexOf(QChar::ObjectReplacementCharacter));
            QVERIFY(image);
            QCOMPARE(image->image().size(), QSize(8, 6));
            QCOMPARE(image->image().pixelColor(3, 3), QColor(20, 120, 220));
        }
        // The alignment may carry other flags, so only the horizontal centre bit is compared.
        // Paragraph 1 is the second one, "Red centred".
        if (file.contains(QLatin1String("libreoffice-styles")))
            QCOMPARE(s->paragraphRuns().at(1).format.alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    }

    // An RTFD folder as the platform leaves it: attachments found by name, the
    // placeholder byte written raw.
    void rtfdFolderFromThePlatform()
    {
        const QString path = testsupport::fixturePath(QStringLiteral("text/Notes.rtfd"));
        const auto s = readRtfdFolder(path);
        QVERIFY2(s, qPrintable(QStringLiteral("cannot read ") + path));
        QCOMPARE(s->string(), QStringLiteral("Picture: \ufffc\nFile: \ufffc done"));
        // "Picture: " is nine characters, so the first placeholder is at 9. The line feed is at 10
        // and "File: " fills 11 to 16, which puts the second placeholder at 17.
        const AttachmentPtr picture = s->attachmentAtIndex(9);
        QVERIFY(picture && !picture->isMissing());
        QCOMPARE(picture->fileName(), QStringLiteral("Pasted Graphic.png"));
        QCOMPARE(picture->displaySize(), QSizeF(8, 6));
        QCOMPARE(picture->image().size(), QSize(8, 6));
        const AttachmentPtr file = s->attachmentAtIndex(17);
        QVERIFY(file);
        QCOMPARE(file->fileWrapper().regularFileContents(), QByteArray("Call Ann back.\n"));
        // An attachment that is no picture has a null image, while its contents stay available
        // through the file wrapper.
        QVERIFY(file->image().isNull());
    }

    void notRtf_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        // The signature is present but not at the start, and only white space or a byte order mark
        // may come before it.
        QTest::newRow("plain text") << QByteArray("hello {\\rtf1 x}");
        QTest::newRow("almost") << QByteArray("{\\rt");
        QTest::newRow("html") << QByteArray("<html><body>x</body></html>");
    }

    void notRtf()
    {
        QFETCH(QByteArray, data);
        QTextDocument doc;
        // The document starts with text so that the test can tell a refusal from a read that
        // cleared it first. Input has to be recognised as RTF before the document is touched.
        doc.setPlainText(QStringLiteral("kept"));
        QVERIFY(!readRtf(data, &doc));
        QCOMPARE(doc.toPlainText(), QStringLiteral("kept"));
        QVERIFY(!attributedStringFromRtf(data));
    }

    void brokenInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("byte order mark and spaces first") << QByteArray("\xef\xbb\xbf \n{\\rtf1 x}") << QStringLiteral("x");
        // The end of the data closes whatever groups are open, and the text read so far counts as
        // the result.
        QTest::newRow("truncated in a group") << QByteArray("{\\rtf1 {\\b bold") << QStringLiteral("bold");
        QTest::newRow("truncated escape") << QByteArray("{\\rtf1 a\\'") << QStringLiteral("a");
        QTest::newRow("truncated control word") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
        // Only the \' is dropped when no hex digits follow. The two characters after it are kept
        // as text, hence "azzb".
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zzb}") << QStringLiteral("azzb");
        QTest::newRow("huge parameters") << QByteArray("{\\rtf1\\fs99999999999999999999 a\\u99999999 b\\uc-5\\u66 c\\li-99999999999 d}")
                                         << QStringLiteral("aBcd");
        // A count beyond the data takes everything that is left, so "bc" is lost but nothing past
        // the buffer is read.
        QTest::newRow("binary past the end") << QByteArray("{\\rtf1 a\\bin999999999 bc}") << QStringLiteral("a");
        // The document ends when its outermost group closes, and whatever follows is ignored.
        QTest::newRow("unbalanced closing") << QByteArray("{\\rtf1 a}}}b") << QStringLiteral("a");
        QTest::newRow("line breaks in escapes are paragraphs, CR LF one, across a style change too")
            << QByteArray("{\\rtf1\\uc0 a\\u13\\u10 b\\u10 c\\u13 d\\u13 {\\b\\u10 e}}") << QStringLiteral("a\nb\nc\nd\ne");
        QTest::newRow("nul bytes") << QByteArray("{\\rtf1 a\0b\\u0  c}", 17) << QStringLiteral("abc");
        QTest::newRow("field without result") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}} y}") << QStringLiteral(" y");
        QTest::newRow("result outside a field") << QByteArray("{\\rtf1 {\\fldrslt hidden} y}") << QStringLiteral(" y");
        QTest::newRow("graphic name traversal") << QByteArray("{\\rtf1 {{\\NeXTGraphic ../../etc/passwd}\xac}}") << QStringLiteral("\ufffc");
        // A reader that used a call frame for each group could exhaust the stack at this depth.
        // The text in the innermost group still has to come through.
        QTest::newRow("deep nesting") << QByteArray(200000, '{').prepend("{\\rtf1 ").append("deep").append(QByteArray(200000, '}'))
                                      << QStringLiteral("deep");
        QTest::newRow("deep nesting never closed") << QByteArray(200000, '{').prepend("{\\rtf1 a").append("\\b b")
                                                   << QStringLiteral("ab");
    }

    void brokenInput()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        const auto s = attributedStringFromRtf(data);
        QVERIFY(s);
        QCOMPARE(s->string(), text);
    }

    // Tables past the limits are cut, not grown without end.
    void tableLimits()
    {
        // 20000 entries in each table, then a reference to the last of each and to a low one. The
        // far references only have to leave the text intact; the low ones must still resolve
        // correctly.
        QByteArray rtf = "{\\rtf1{\\fonttbl";
        for (int i = 0; i < 20000; ++i)
            rtf += "\\f" + QByteArray::number(i) + " F" + QByteArray::number(i) + ";";
        rtf += "}{\\colortbl;";
        for (int i = 0; i < 20000; ++i)
            rtf += "\\red1\\green2\\blue3;";
        rtf += "}\\f19999\\cf19999 x\\f3\\cf2 y}";
        const auto s = attributedStringFromRtf(rtf);
        QVERIFY(s);
        QCOMPARE(s->string(), QStringLiteral("xy"));
        const QString described = texttest::describe(s->attributesAtIndex(1));
        // The space after F3 keeps F30 and its like from matching. The leading ";" in the colour
        // table makes entry 0 automatic, so \cf2 is the second of the identical colours, 1, 2, 3.
        QVERIFY2(described.contains(QLatin1String("font=F3 ")), qPrintable(described));
        QVERIFY2(described.contains(QLatin1String("fg=#ff010203")), qPrintable(described));
    }

    // Mangled copies of real samples read without a crash or a hang (sanitizers watch the memory).
    void mangledSamples()
    {
        const QList<QByteArray> seeds = {fixture(QStringLiteral("libreoffice-table-image.rtf")),
                                         fixture(QStringLiteral("pandoc-styles.rtf")),
                                         platformRtf("{\\field{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt y}}{{\\NeXTGraphic a.png}\xac}\\uc1\\u300 ?")};
        // A fixed seed makes every run produce the same mangled inputs, so a failure can be
        // repeated.
        QRandomGenerator rng(20240601);
        for (const QByteArray &seed : seeds) {
            QVERIFY(!seed.isEmpty());
            for (int round = 0; round < 300; ++round) {
                QByteArray d = seed;
                const int edits = 1 + int(rng.bounded(8));
                // Between one and eight edits are made. Removals can empty the data, and then
                // there is no valid position left to draw, so the loop has to stop.
                for (int e = 0; e < edits && !d.isEmpty(); ++e) {
                    const qsizetype at = qsizetype(rng.bounded(quint32(d.size())));
                    switch (rng.bounded(4)) {
                    case 0:
                        d[at] = char(rng.bounded(256));
                        break;
                    case 1:
                        d.remove(at, qsizetype(rng.bounded(16)));
                        break;
                    case 2:
                        // Opens two groups that are never closed here and lets \bin4 swallow the
                        // next four bytes, which upsets the balance of everything after it.
                        d.insert(at, "{\\*\\x{\\bin4 ");
                        break;
                    default:
                        // Copies up to 32 bytes from a random place to another, which can repeat
                        // or split groups and control words.
                        d.insert(at, d.mid(qsizetype(rng.bounded(quint32(d.size()))), 32));
                        break;
                    }
                }
                const auto s = attributedStringFromRtf(d);
                // Either outcome is fine, since an edit may have hit the signature. What was read
                // is also written out again, so that the writer meets the odd attributes such
                // input leaves behind.
                if (s)
                    (void)writeRtf(*s);
            }
        }
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so the generated .moc file has to be
// included after it. Without that the meta-object code would be missing at link time.
NORVANE_TEST_MAIN(TestRtfReader)
#include "test_rtf_reader.moc"
