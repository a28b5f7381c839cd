// The freeform text format expanded for a record: every token replaced by its
// field's value, every other character copied once, a line that only held
// tokens of empty fields dropped with its line feed; the styled variant adds
// the record's own styled text after a blank line.

#include "exchange/FreeformTokens.h"

#include "TestSupport.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QMap>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <QTest>

namespace {

// In the tables a token is written T(name); everything else is typed text.
const QChar kOpen(0x1D);
// Ends the name that kOpen begins. fill() finds the end by searching for this mark, so a name in
// the tables must not contain it. Ordinary brackets are free for use in names, as one row does.
const QChar kClose(0x1E);
QString T(const QString &name) { return kOpen + name + kClose; }

// The format as the sheet holds it: typed text (each piece in another font, as a
// person may type it), line feeds as paragraph breaks, tokens as objects.
void fill(QTextDocument *document, const QString &spec)
{
    QTextCursor cursor(document);
    int piece = 0;
    for (qsizetype i = 0; i < spec.size();) {
        if (spec.at(i) == kOpen) {
            // Each opening mark needs its closing one. For T(Name) at i = 0, close is 5 and the
            // name is the 4 characters between. T() of an empty name gives close = 1 and length 0.
            const qsizetype close = spec.indexOf(kClose, i);
            const QString name = spec.mid(i + 1, close - i - 1);
            // A token is one object character in the document. The field's name and identifier are
            // in its character format, not in the text.
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              FreeformFormat::tokenFormat(name, QStringLiteral("ID-") + name));
            i = close + 1;
            continue;
        }
        qsizetype end = i;
        while (end < spec.size() && spec.at(end) != kOpen)
            ++end;
        QTextCharFormat typed;
        // Neighbouring pieces differ in weight and colour, so the document keeps them as separate
        // runs. An expansion that copies a paragraph's text once for each run would repeat
        // characters and fail.
        typed.setFontWeight(piece % 2 ? QFont::Bold : QFont::Normal);
        typed.setForeground(piece % 2 ? Qt::blue : Qt::black);
        ++piece;
        const QStringList lines = spec.mid(i, end - i).split(QLatin1Char('\n'));
        for (qsizetype l = 0; l < lines.size(); ++l) {
            // A paragraph is started before each line but the first. "b\nc" becomes b, a break and
            // c, and a final line feed leaves an empty last paragraph.
            if (l)
                cursor.insertBlock();
            cursor.insertText(lines.at(l), typed);
        }
        i = end;
    }
}

}  // namespace

class FreeformFormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void expansion_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expanded");
        // In the record used by expansion(), Name is "Ann", Mail is "ann@x" and Tel is empty, so
        // tel is the token that can make a line disappear.
        const QString name = T("Name"), tel = T("Tel"), mail = T("Mail");
        QTest::newRow("one token a line, the middle one empty")
            << name + "\n" + tel + "\n" + mail + "\n" << "Ann\nann@x\n";
        QTest::newRow("a label keeps its line") << name + "\nTel: " + tel + "\n" + mail << "Ann\nTel: \nann@x";
        // The first line holds only empty tokens and goes with its line feed. The second line is
        // empty but never had a token, so it stays, giving a line feed and X.
        QTest::newRow("two empty tokens: one line feed goes, the empty line stays")
            << tel + tel + "\n\nX" << "\nX";
        QTest::newRow("an empty token first leaves no blank line") << tel + "\nX" << "X";
        QTest::newRow("a value's own line feeds stay") << T("Note") + "\nZ" << "A\nB\nZ";
        QTest::newRow("a space keeps the line") << " " + tel + "\nX" << " \nX";
        QTest::newRow("an empty token after a value") << name + tel + "\nX" << "Ann\nX";
        QTest::newRow("an unknown field is empty") << T("Gone") + "\n" + name << "Ann";
        // Neither a different case nor a trailing space matches Name. Both tokens are empty, and
        // the typed bar between them keeps the line.
        QTest::newRow("names are exact") << T("name") + "|" + T("Name ") << "|";
        QTest::newRow("the first of two fields of one name") << T("Twin") << "first";
        QTest::newRow("a name holding the token marks") << T("<Tel>") + " and [Tel]" << "angled and [Tel]";
        QTest::newRow("an empty field name") << T("") + "x" << "x";
        // The separator sits inside the paragraph and counts as typed text. It keeps the line
        // although Tel is empty, and it is not turned into a line feed.
        QTest::newRow("a line separator is an ordinary character")
            << tel + QString(QChar::LineSeparator) + "\n" + mail << QString(QChar::LineSeparator) + "\nann@x";
        QTest::newRow("typed text in several fonts, once each") << "a" + name + "b\nc" << "aAnnb\nc";
        QTest::newRow("non-BMP text and values") << "\U0001F600 " + T("Smile") << "\U0001F600 \U0001F642";
        QTest::newRow("an empty format") << "" << "";
    }
    void expansion()
    {
        QFETCH(QString, format);
        QFETCH(QString, expanded);
        // What contentOfFieldInRecord gives: nothing for a missing or empty field.
        const QMap<QString, QString> record{{"Name", "Ann"},   {"Tel", ""},         {"Mail", "ann@x"},
                                            {"Note", "A\nB"},  {"Twin", "first"},   {"<Tel>", "angled"},
                                            {"Smile", "\U0001F642"}};
        QTextDocument document;
        fill(&document, format);
        const QString result = FreeformFormat::expand(document, [&](const QString &field) -> std::optional<QString> {
            // value() gives an empty string for a key that is absent, so the unknown field Gone
            // and the empty field Tel both reach expand() as no value.
            const QString value = record.value(field);
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        });
        QCOMPARE(result, expanded);
    }

    void aPastedPictureNamesNoField()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("a"));
        QTextImageFormat image;
        image.setName(QStringLiteral("Name"));
        // A picture is the same object character in the text as a token, and this one even bears a
        // field's name. Only the token's own format may tell them apart. Taken for a token, it
        // would give "aAnnb".
        cursor.insertImage(image);
        cursor.insertText(QStringLiteral("b"));
        QStringList asked;
        const QString result = FreeformFormat::expand(document, [&](const QString &field) -> std::optional<QString> {
            asked.append(field);
            return QStringLiteral("Ann");
        });
        QCOMPARE(result, QStringLiteral("ab"));
        QCOMPARE(asked, QStringList());
    }

    void appendedTokensFollowEachOther()
    {
        QTextDocument document;
        // The final line feed leaves an empty last paragraph, and the appended tokens are expected
        // there.
        fill(&document, QStringLiteral("x\n"));
        FreeformFormat::appendToken(&document, QStringLiteral("Name"), QStringLiteral("F1"));
        // Two equal tokens side by side have the same format, so Qt keeps them as one run of two
        // object characters. The expansion has to go by character, or the second Name would be
        // lost.
        FreeformFormat::appendToken(&document, QStringLiteral("Name"), QStringLiteral("F1"));
        const QString result = FreeformFormat::expand(
            document, [](const QString &field) -> std::optional<QString> { return field + QLatin1Char(';'); });
        QCOMPARE(result, QStringLiteral("x\nName;Name;"));
    }

    void styledBlock_data()
    {
        QTest::addColumn<bool>("ownText");
        QTest::addColumn<QString>("text");
        QTest::newRow("with the record's styled text") << true << "Ann\n\nOwn words";
        QTest::newRow("without: the expansion alone") << false << "Ann";
        // Here there is RTFD data, but its text is empty. The blank line must depend on the words,
        // not on whether data is present.
        QTest::newRow("styled data of an empty text: the expansion alone") << true << "Ann";
    }
    void styledBlock()
    {
        QFETCH(bool, ownText);
        QFETCH(QString, text);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Derived from the expected text, so that only the first row has words of its own. In the
        // last row it is empty while ownText still asks for data.
        const QString ownWords = text.endsWith(QLatin1String("Own words")) ? QStringLiteral("Own words") : QString();
        const QByteArray own = ownText ? text::writeRtfd(text::AttributedString(ownWords, bold)) : QByteArray();
        QFont textFont(QStringLiteral("DejaVu Serif"));
        textFont.setPointSizeF(15);
        const FreeformFormat::RichBlock block =
            FreeformFormat::richBlock(QStringLiteral("Ann"), own, ownWords, textFont);
        QCOMPARE(block.text, text);
        // The RTFD is read back, since block.text alone would not show whether the styled data
        // carries the same words.
        const std::optional<text::AttributedString> read = text::attributedStringFromRtfd(block.rtfd);
        QVERIFY2(read, "the block is readable RTFD");
        QCOMPARE(read->string(), text);
        // Index 0 lies in the expansion, which takes textFont's size and normal weight. The bold
        // of the record's own text must not spread to it.
        QCOMPARE(read->attributesAtIndex(0).fontPointSize(), 15.0);
        QCOMPARE(read->attributesAtIndex(0).fontWeight(), int(QFont::Normal));
        // In "Ann\n\nOwn words" the own text starts at index 5 and has to stay bold. The other
        // rows have no such text to look at.
        if (!ownWords.isEmpty())
            QCOMPARE(read->attributesAtIndex(text.indexOf(QLatin1String("Own"))).fontWeight(), int(QFont::Bold));
    }
};

NORVANE_TEST_MAIN(FreeformFormatTest)
#include "test_freeform_format.moc"
