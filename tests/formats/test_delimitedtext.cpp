// Reading delimited text: the lines of a file, the values of a CSV or SSV line,
// the repairs of a whole file, tab-delimited pieces, pieces at a typed
// delimiter, the text of a file's bytes, and files written by Python's csv
// module read back to the values Python wrote.

#include "TestSupport.h"

#include "formats/DelimitedText.h"
#include "formats/ImportTextReading.h"
#include "platform/text/Windows1252.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using DelimitedText::Range;

namespace {

// Checks the import of delimited text from the smallest step up: cutting a text into lines and a
// line into values, repairing whole files, then decoding bytes and reading files from disk. The
// helpers here turn ranges and JSON arrays into string lists that can be compared directly. Two
// tests build inputs of about five megabytes to set characters and line ends on the edges of the
// pieces such files are worked through in. The last test joins the steps, reading each fixture
// with readTextFile and passing the text to arrayOfRecords.
QStringList lineTexts(const QString &text)
{
    QStringList lines;
    // A range holds a position and a length in UTF-16 units of the text, without the terminator,
    // so a wrong offset shows up here as wrong characters.
    for (const Range &r : DelimitedText::lineRanges(text))
        lines.append(text.mid(r.location, r.length));
    return lines;
}

QStringList pieceTexts(const QString &text, const QString &delimiter)
{
    QStringList pieces;
    for (const Range &r : DelimitedText::delimitedPieces(text, delimiter))
        pieces.append(text.mid(r.location, r.length));
    return pieces;
}

QList<QStringList> rowsOf(const QJsonArray &array)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : array) {
        QStringList values;
        // toString gives an empty string for a JSON value that is not a string, so numbers in the
        // fixture must be written as strings.
        for (const QJsonValue &v : row.toArray())
            values.append(v.toString());
        rows.append(values);
    }
    return rows;
}

}  // namespace

class DelimitedTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void csvValues_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("values");

        QTest::newRow("three unquoted values") << "a,b,c" << "," << QStringList{"a", "b", "c"};
        QTest::newRow("the same line as SSV is one value") << "a,b,c" << ";" << QStringList{"a,b,c"};
        QTest::newRow("semicolons as SSV are three") << "a;b;c" << ";" << QStringList{"a", "b", "c"};
        QTest::newRow("a quoted value holds the separator")
            << "\"a\",\"b,c\",d" << "," << QStringList{"a", "b,c", "d"};
        QTest::newRow("SSV: a quoted value holds a semicolon") << "\"a;b\";c" << ";" << QStringList{"a;b", "c"};
        QTest::newRow("unquoted then quoted") << "a,\"b\"" << "," << QStringList{"a", "b"};
        QTest::newRow("unquoted, quoted, unquoted") << "a,\"b\",c" << "," << QStringList{"a", "b", "c"};
        QTest::newRow("one quoted value loses its quotes") << "\"abc\"" << "," << QStringList{"abc"};
        QTest::newRow("doubled quotes in a quoted value are one each")
            << "\"say \"\"hi\"\"\"" << "," << QStringList{"say \"hi\""};
        // A separator outside quotes has a value on both sides, so one separator makes two values
        // even when nothing follows it.
        QTest::newRow("a separator at the end after an unquoted value") << "a," << "," << QStringList{"a", ""};
        QTest::newRow("a separator at the end after a quoted value") << "\"a\"," << "," << QStringList{"a", ""};
        QTest::newRow("a separator at the start") << ",a" << "," << QStringList{"", "a"};
        QTest::newRow("a separator alone is two empty values") << "," << "," << QStringList{"", ""};
        QTest::newRow("an empty quoted value") << "a,\"\",b" << "," << QStringList{"a", "", "b"};
        QTest::newRow("an empty line is one empty value") << "" << "," << QStringList{""};
        // A quote opens a quoted value only at the value's start. Here it comes after 32, so it
        // stays as text and the comma still separates.
        QTest::newRow("an inch mark before a comma") << "TV,32\",black" << "," << QStringList{"TV", "32\"", "black"};
        QTest::newRow("a quoted value holding a comma and a quote")
            << "\"a,\"\"b\"\"\"" << "," << QStringList{"a,\"b\""};
        // The doubled quote after p stands for one quote and does not close the value, so the
        // comma behind it is still inside. The last quote closes it, leaving p",q.
        QTest::newRow("a quoted value holding comma-quote")
            << "x,\"p\"\",q\"" << "," << QStringList{"x", "p\",q"};
        // Doubled quotes become single in an unquoted value too.
        QTest::newRow("our export: doubled quotes, no enclosing quotes")
            << "say \"\"hi\"\",x" << "," << QStringList{"say \"hi\"", "x"};
        // The second quote could pass for the close of an empty quoted value. As text follows
        // instead of a separator, the value is read as unquoted and each pair becomes one quote.
        QTest::newRow("our export: a value that starts with a quote")
            << "\"\"hi\"\" there,x" << "," << QStringList{"\"hi\" there", "x"};
        // A closing quote must be followed by a separator or the end of the line. Here b follows,
        // so both quotes are kept as part of the text.
        QTest::newRow("text after a closing quote keeps the quotes")
            << "\"a\"b,c" << "," << QStringList{"\"a\"b", "c"};
        // Values are read a line at a time, so a quoted value still open at the end of the line
        // stops there and loses its opening quote.
        QTest::newRow("a quoted line break: the first line ends the value")
            << "1,\"two" << "," << QStringList{"1", "two"};
        // Nothing is carried over from the line before, so this quote comes in mid-value and is
        // plain text.
        QTest::newRow("a quoted line break: the second line starts afresh")
            << "lines\",x" << "," << QStringList{"lines\"", "x"};
        // The quote opens a value that never closes, so it takes the rest of the line, comma
        // included: two values, not three.
        QTest::newRow("a lone quote in a value of its own") << "a,\",b" << "," << QStringList{"a", ",b"};
        // The space comes before the quote, so the last value does not start with one and keeps
        // its quotes along with its spaces.
        QTest::newRow("spaces are kept") << " a , \"b\" " << "," << QStringList{" a ", " \"b\" "};
        QTest::newRow("no marker text of any kind") << "\"a\",\"b\",c,\"d\"" << "," << QStringList{"a", "b", "c", "d"};
    }
    void csvValues()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        QFETCH(QStringList, values);
        // The separator travels through the table as a string, and its first character is used, so
        // a row must not leave it empty.
        QCOMPARE(DelimitedText::csvValuesOfLine(line, separator.at(0)), values);
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF") << "a\nb" << QStringList{"a", "b"};
        // A terminator ends a line and does not announce another one. So a lone LF is one empty
        // line, while an empty text has no lines at all.
        QTest::newRow("a final terminator starts no line") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("CR LF is one terminator") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("CR") << "a\rb\r" << QStringList{"a", "b"};
        // Only CR followed by LF forms a pair; in this order each ends a line, with an empty one
        // between them.
        QTest::newRow("LF CR is two") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("empty lines between terminators count")
            << "a\n\n\nb" << QStringList{"a", "", "", "b"};
        QTest::newRow("next line, line and paragraph separators")
            << QString::fromUtf16(u"a\u0085b\u2028c\u2029d") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("a terminator alone is one empty line") << "\n" << QStringList{""};
        QTest::newRow("no text, no line") << "" << QStringList{};
        QTest::newRow("a tab and a form feed are no terminators") << "a\tb\fc" << QStringList{"a\tb\fc"};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(lineTexts(text), lines);
        // firstLine must agree with the first range of lineRanges, and it gives an empty view when
        // there are no lines.
        QCOMPARE(DelimitedText::firstLine(text).toString(), lines.isEmpty() ? QString() : lines.first());
    }

    void aLargeFileReadsAsItsLinesDo()
    {
        // Millions of characters are looked through in pieces (of 2^20 units) on
        // several threads, and the lines read on several more: terminators that
        // straddle a piece's edge, end a piece or begin one, and repairs spread
        // over the file, read as a short file's do.
        constexpr qsizetype kPiece = qsizetype(1) << 20;
        // At the edges in turn: CR LF across, CR last, LF first, CR LF last.
        const QString edgeTerminators[] = {QStringLiteral("\r\n"), QStringLiteral("\r"), QStringLiteral("\n"),
                                           QStringLiteral("\r\n")};
        // Distance from a piece's edge to the first unit of its terminator. At the first edge,
        // 1048576, an offset of -1 puts the CR at 1048575, the last unit of the first piece, and
        // the LF at 1048576, the first of the second.
        const qsizetype edgeOffsets[] = {-1, -1, 0, -2};
        QString text;
        QList<QStringList> expected;
        quint64 malformed = 0;
        int edge = 0;
        // Growing to five pieces leaves text behind the fourth edge, so the reading has to go on
        // correctly after it.
        for (int i = 0; text.size() < 5 * kPiece; ++i) {
            // One row in 9973 lacks its second value. The first three are rows 9972, 19945 and
            // 29918, whose remainders by 3 are 0, 1 and 2, so short rows meet all three
            // terminators.
            const bool isShort = i % 9973 == 9972;
            QString first = QStringLiteral("v%1").arg(i);
            // For row 7 this is ,"a,""7""" and reads back as a,"7", so each full row has both a
            // quoted separator and doubled quotes to undo.
            const QString second = QStringLiteral(",\"a,\"\"%1\"\"\"").arg(i);
            QString terminator = i % 3 == 0 ? QStringLiteral("\r\n") : (i % 3 == 1 ? QStringLiteral("\n") : QStringLiteral("\r"));
            qsizetype at = -1;
            const qsizetype length = first.size() + (isShort ? 0 : second.size());
            // The row that would come within 40 units of the next edge is the one stretched to
            // meet it. The row before stayed clear of that margin, so it ended at least 39 units
            // short of the edge. A row here has at most 22 units before its terminator, so the
            // count of x's below cannot be negative.
            if (edge < 4 && text.size() + length + 40 >= (edge + 1) * kPiece) {
                at = (edge + 1) * kPiece + edgeOffsets[edge];
                // The x's lengthen the first value itself, and the same string goes into the
                // expected record further down.
                first += QString(at - text.size() - length, QLatin1Char('x'));
                // Moving on to the next edge here means each one is used once.
                terminator = edgeTerminators[edge++];
            }
            text += first + (isShort ? QString() : second);
            // Confirms the fill: the terminator appended next starts at exactly the chosen
            // position.
            if (at >= 0)
                QCOMPARE(text.size(), at);
            text += terminator;
            // A short row is expected with the marker in place of its second value, and adds one
            // to the malformed count.
            if (isShort) {
                expected.append({first, QStringLiteral("<MISSING FIELD>")});
                ++malformed;
            } else {
                expected.append({first, QStringLiteral("a,\"%1\"").arg(i)});
            }
        }
        // Without this check the test could pass although some terminator never landed on its
        // edge.
        QCOMPARE(edge, 4);
        const DelimitedText::Records parsed = DelimitedText::arrayOfRecords(text, QLatin1Char(','));
        // The first line sets how many values a record has, and row 0 is a full one.
        QCOMPARE(parsed.incomingFieldCount, qsizetype(2));
        // Comparing the sizes first keeps the index in the loop below within both lists.
        QCOMPARE(parsed.records.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(parsed.records.at(i), expected.at(i));
        QCOMPARE(parsed.malformedCount, malformed);
    }

    void repairs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fieldCount");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::addColumn<int>("malformed");

        // The count is of values, not of lines. The empty line has one empty value and lacks two;
        // the long line has two too many. That makes 4.
        QTest::newRow("an empty line is padded, a long line folded")
            << "x,y,z\n\nA,B,C,D,E\n" << 3
            << QList<QStringList>{{"x", "y", "z"},
                                  {"", "<MISSING FIELD>", "<MISSING FIELD>"},
                                  {"A", "B", "C <EXTRA FIELD> D <EXTRA FIELD> E"}}
            << 4;
        QTest::newRow("CR LF lines, no record for the final terminator")
            << "a,b\r\nc,d\r\n" << 2 << QList<QStringList>{{"a", "b"}, {"c", "d"}} << 0;
        // The first line fixes the width at one value, so b and c are both extra and are joined to
        // a, counting 2.
        QTest::newRow("a one-value first line folds every later line into one")
            << "only\na,b,c" << 1 << QList<QStringList>{{"only"}, {"a <EXTRA FIELD> b <EXTRA FIELD> c"}} << 2;
        QTest::newRow("quoted separators do not count as values")
            << "\"a,b\",c\nd,\"e,f\"" << 2 << QList<QStringList>{{"a,b", "c"}, {"d", "e,f"}} << 0;
        // A quoted break is not mended: the record falls into two lines of two values, each padded
        // with one marker, so the count is 2.
        QTest::newRow("a quoted line break makes two short records")
            << "n,note,m\n1,\"two\nlines\",x\n" << 3
            << QList<QStringList>{{"n", "note", "m"}, {"1", "two", "<MISSING FIELD>"}, {"lines\"", "x", "<MISSING FIELD>"}}
            << 2;
    }
    void repairs()
    {
        QFETCH(QString, text);
        QFETCH(int, fieldCount);
        QFETCH(QList<QStringList>, records);
        QFETCH(int, malformed);
        const DelimitedText::Records parsed = DelimitedText::arrayOfRecords(text, QLatin1Char(','));
        QCOMPARE(parsed.incomingFieldCount, qsizetype(fieldCount));
        QCOMPARE(parsed.records, records);
        QCOMPARE(parsed.malformedCount, quint64(malformed));
    }

    void tabPieces_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("three values") << "a\tb\tc" << QStringList{"a", "b", "c"};
        QTest::newRow("quotes and commas are ordinary") << "\"x,y\"\t'q'" << QStringList{"\"x,y\"", "'q'"};
        // Three tabs make four pieces, since no empty piece is dropped.
        QTest::newRow("two tabs make an empty value, a last tab another")
            << "a\t\tc\t" << QStringList{"a", "", "c", ""};
        QTest::newRow("no tab, one piece") << "just text" << QStringList{"just text"};
        QTest::newRow("an empty line is one empty piece") << "" << QStringList{""};
        QTest::newRow("spaces are kept") << " a \t b " << QStringList{" a ", " b "};
    }
    void tabPieces()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, pieces);
        QStringList got;
        // The pieces are views into the line, which has to outlive them; toString makes the copies
        // that are compared.
        for (QStringView piece : DelimitedText::tabPiecesOfLine(line))
            got.append(piece.toString());
        QCOMPARE(got, pieces);
        // The count has a function of its own, which must agree with the cutting for every row.
        QCOMPARE(DelimitedText::tabPieceCount(line), pieces.size());
    }

    void customPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("three pieces") << "A###B###C" << "###" << QStringList{"A", "B", "C"};
        // Empty pieces are left out here, unlike those between tabs, so delimiters at either end
        // add nothing.
        QTest::newRow("delimiters around one piece") << "###A###" << "###" << QStringList{"A"};
        QTest::newRow("two delimiters in a row make no empty piece") << "A######B" << "###" << QStringList{"A", "B"};
        QTest::newRow("nothing is trimmed") << "A\n###\nB" << "###" << QStringList{"A\n", "\nB"};
        QTest::newRow("case-sensitive") << "xENDyendz" << "END" << QStringList{"x", "yendz"};
        // Nothing but empty pieces would be left, so the list itself is empty.
        QTest::newRow("delimiters only") << "######" << "###" << QStringList{};
        QTest::newRow("line breaks and tabs in the delimiter") << "a\n\t\nb\n\t\nc" << "\n\t\n"
                                                               << QStringList{"a", "b", "c"};
        QTest::newRow("no delimiter in the text") << "plain" << "###" << QStringList{"plain"};
        // An empty string matches at every position, so this case has to be settled before any
        // search.
        QTest::newRow("an empty delimiter cuts nothing") << "a b" << "" << QStringList{"a b"};
        // The match at position 1 uses up two of the three a's, and the search goes on behind it,
        // leaving ay. Matching from the right would give xa and y.
        QTest::newRow("overlapping matches are taken left to right") << "xaaay" << "aa" << QStringList{"x", "ay"};
    }
    void customPieces()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, pieces);
        QCOMPARE(pieceTexts(text, delimiter), pieces);
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("a,b") << QStringLiteral("a,b");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QString::fromUtf16(u"caf\u00e9");
        // The literal is broken before the a because a hex escape takes in every hex digit that
        // follows it.
        QTest::newRow("UTF-8 with its mark, the mark dropped")
            << QByteArray("\xef\xbb\xbf" "a,b") << QStringLiteral("a,b");
        // The size is passed because the bytes contain zeros, where the constructor would
        // otherwise stop.
        QTest::newRow("UTF-16 little-endian by its mark")
            << QByteArray("\xff\xfe" "a\0,\0\xe9\0", 8) << QString::fromUtf16(u"a,\u00e9");
        QTest::newRow("UTF-16 big-endian by its mark")
            << QByteArray("\xfe\xff\0a\0,\0\xe9", 8) << QString::fromUtf16(u"a,\u00e9");
        // The first two bytes are also the UTF-16 little-endian mark, so the longer mark has to be
        // tried first.
        QTest::newRow("UTF-32 little-endian by its mark")
            << QByteArray("\xff\xfe\0\0" "a\0\0\0", 8) << QStringLiteral("a");
        // In UTF-8 the byte E9 needs continuation bytes after it, and a comma is none. The whole
        // text is then read as Windows-1252, where 80 is the euro sign.
        QTest::newRow("not UTF-8: Windows-1252") << QByteArray("caf\xe9,\x80 5") << QString::fromUtf16(u"caf\u00e9,\u20ac 5");
        QTest::newRow("Windows-1252 curly quotes") << QByteArray("\x93hi\x94") << QString::fromUtf16(u"\u201chi\u201d");
        QTest::newRow("bytes that 1252 leaves open read as themselves")
            << QByteArray("\x81\x8d\x8f\x90\x9d") << QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d");
        // The first two bytes are a valid UTF-8 é, yet they read as two characters, because one
        // file is never read in two encodings.
        QTest::newRow("one bad byte makes the whole file 1252")
            << QByteArray("\xc3\xa9 \xe9") << QString::fromUtf16(u"\u00c3\u00a9 \u00e9");
        // The mark settles the encoding, so there is no falling back to Windows-1252 and the bad
        // byte alone is replaced.
        QTest::newRow("under a UTF-8 mark a bad byte is a replacement character")
            << QByteArray("\xef\xbb\xbf" "a\xff") << QString::fromUtf16(u"a\ufffd");
        QTest::newRow("a second mark is text") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf" "a")
                                               << QString(QChar(0xfeff)) + QStringLiteral("a");
        QTest::newRow("a NUL byte is kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3);
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ImportTextReading::decodeText(bytes), text);
    }

    // A file of megabytes is decoded a piece at a time: characters across the
    // pieces' ends read as in a short file, and one bad byte anywhere still makes
    // the whole file Windows-1252.
    void largeFilesDecodeAsShortOnesDo_data()
    {
        QTest::addColumn<QByteArray>("filler");
        QTest::addColumn<QByteArray>("bytes");
        // Where the bytes begin, counted from the end of a piece: -1 puts the first byte in one
        // piece and the rest in the next.
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<bool>("utf8");
        const QByteArray plain("a");
        QTest::newRow("two bytes across a piece's end") << plain << QByteArray("\xc3\xa9") << qsizetype(-1) << true;
        QTest::newRow("four bytes across a piece's end")
            << plain << QByteArray("\xf0\x9f\x98\x80") << qsizetype(-2) << true;
        QTest::newRow("three bytes from a piece's start")
            << plain << QByteArray("\xe2\x82\xac") << qsizetype(0) << true;
        QTest::newRow("a mark at a piece's start is text")
            << plain << QByteArray("\xef\xbb\xbf") << qsizetype(0) << true;
        QTest::newRow("a sequence cut short at a piece's end")
            << plain << QByteArray("\xc3" "a") << qsizetype(-1) << false;
        QTest::newRow("a lone continuation byte at a piece's start")
            << plain << QByteArray("\xa9") << qsizetype(0) << false;
        // A UTF-8 character has at most three continuation bytes. Stepping back over such bytes
        // from a piece's end to find where a character starts must therefore stop even when no
        // lead byte turns up.
        QTest::newRow("five continuation bytes in a row")
            << plain << QByteArray("\xa9\xa9\xa9\xa9\xa9") << qsizetype(-2) << false;
        QTest::newRow("a bad byte in a later piece") << plain << QByteArray("\xe9") << qsizetype(12345) << false;
        // Its text takes far less room than its bytes; the pieces' ends fall inside characters.
        QTest::newRow("characters of three bytes")
            << QByteArray("\xe4\xb8\xad") << QByteArray() << qsizetype(0) << true;
    }
    void largeFilesDecodeAsShortOnesDo()
    {
        QFETCH(QByteArray, filler);
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, offset);
        QFETCH(bool, utf8);
        constexpr qsizetype kMB = qsizetype(1) << 20;
        // The division rounds down, so the three-byte filler gives 5242878 bytes and ends on a
        // whole character. A piece of 1048576 bytes is a multiple of three plus one, so its end
        // falls after the first byte of a character.
        QByteArray file = filler.repeated(5 * kMB / filler.size());
        // The bytes go in at the first and the third piece's end. They replace as many as they
        // bring, so the file keeps its length and the second position stays true; the row with no
        // bytes changes nothing.
        for (const qsizetype end : {kMB, 3 * kMB})
            file.replace(end + offset, bytes.size(), bytes);
        // The expected text comes from decoding the whole file in one call, which has no piece
        // edges to get wrong.
        const QString expected = utf8 ? QString::fromUtf8(file) : text::decodeWindows1252(file);
        QCOMPARE(ImportTextReading::decodeText(file), expected);
    }

    // What a text import refuses as a binary file.
    void binaryData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("binary");
        const QByteArray text64k(ImportTextReading::kTextCheckLength, 'a');
        QTest::newRow("text") << QByteArray("a,b\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("a NUL among the first bytes") << QByteArray("a,\0b\n", 5) << true;
        // This NUL is the last byte the check covers, and the next row puts it one byte further
        // on, so the two together fix the limit exactly.
        QTest::newRow("a NUL as the last of the first 64 KB") << text64k.left(text64k.size() - 1) + '\0' << true;
        QTest::newRow("a NUL only after the first 64 KB") << text64k + QByteArray("\0", 1) << false;
        // ASCII characters have a zero byte each in UTF-16, so the mark is what keeps such a file
        // from being taken for binary.
        QTest::newRow("UTF-16 little-endian by its mark") << QByteArray("\xff\xfe" "a\0", 4) << false;
        QTest::newRow("UTF-16 big-endian by its mark") << QByteArray("\xfe\xff\0a", 4) << false;
        QTest::newRow("UTF-32 little-endian by its mark") << QByteArray("\xff\xfe\0\0" "a\0\0\0", 8) << false;
        QTest::newRow("UTF-32 big-endian by its mark") << QByteArray("\0\0\xfe\xff\0\0\0a", 8) << false;
        // UTF-8 uses a zero byte for the NUL character alone, so here a zero still speaks against
        // text.
        QTest::newRow("a UTF-8 mark excuses no NUL") << QByteArray("\xef\xbb\xbf" "a\0", 5) << true;
        QTest::newRow("UTF-16 without its mark is not read as UTF-16") << QByteArray("a\0,\0b\0", 6) << true;
    }
    void binaryData()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, binary);
        QCOMPARE(ImportTextReading::holdsBinaryData(bytes), binary);
    }

    void readingFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        using ImportTextReading::Status;
        // Starts as Read, so the first failing call has to change it for the check to pass.
        Status status = Status::Read;

        QString reason;
        QCOMPARE(ImportTextReading::readTextFile(dir.filePath(QStringLiteral("missing.csv")), &status, &reason),
                 QString());
        QCOMPARE(status, Status::Unreadable);
        // The reason is the system's own wording, here and for the directory below, so these two
        // checks depend on the platform's messages.
        QCOMPARE(reason, QStringLiteral("No such file or directory"));
        QCOMPARE(ImportTextReading::readTextFile(dir.path(), &status, &reason), QString());
        QCOMPARE(status, Status::Unreadable);
        QCOMPARE(reason, QStringLiteral("Is a directory"));

        const QString binary = dir.filePath(QStringLiteral("binary.csv"));
        QVERIFY(testsupport::writeFileContents(binary, QByteArray("a\0b", 3)));
        // The refusal returns the same empty string as a missing file, so callers must look at the
        // status.
        QCOMPARE(ImportTextReading::readTextFile(binary, &status, &reason), QString());
        QCOMPARE(status, Status::NotText);
        // Its bytes still read, for the imports that are not of text.
        QCOMPARE(ImportTextReading::readFileBytes(binary, &status), QByteArray("a\0b", 3));
        QCOMPARE(status, Status::Read);

        const QString empty = dir.filePath(QStringLiteral("empty.csv"));
        QVERIFY(testsupport::writeFileContents(empty, QByteArray()));
        // An empty file is a successful read, told apart from a failure by its status and not by
        // the text.
        QCOMPARE(ImportTextReading::readTextFile(empty, &status), QString());
        QCOMPARE(status, Status::Read);

        const QString latin = dir.filePath(QStringLiteral("latin.csv"));
        // E9 followed by CR is not valid UTF-8, so the file is read as Windows-1252; its CR LF
        // line ends come through unchanged.
        QVERIFY(testsupport::writeFileContents(latin, QByteArray("Name\r\nRen\xe9\r\n")));
        QCOMPARE(ImportTextReading::readTextFile(latin, &status), QString::fromUtf16(u"Name\r\nRen\u00e9\r\n"));
        QCOMPARE(status, Status::Read);

        // A sparse file one byte over the limit: refused before anything is read.
        const QString huge = dir.filePath(QStringLiteral("huge.csv"));
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over is the smallest size that must be refused, and resizing reaches it without
        // writing the contents.
        QVERIFY(file.resize(ImportTextReading::kMaximumFileSize + 1));
        file.close();
        QCOMPARE(ImportTextReading::readFileBytes(huge, &status), QByteArray());
        QCOMPARE(status, Status::TooLarge);
    }

    // Every file the script wrote, read as the importer reads it.
    void pythonFixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QList<QStringList>>("records");
        QFile values(testsupport::fixturePath(QStringLiteral("exchange/values.json")));
        QVERIFY2(values.open(QIODevice::ReadOnly), qPrintable(values.fileName()));
        const QJsonObject all = QJsonDocument::fromJson(values.readAll()).object();
        // Broken JSON gives an empty object, which would leave the table without rows and no
        // fixture checked.
        QVERIFY2(!all.isEmpty(), "values.json holds the files");
        for (auto it = all.begin(); it != all.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            // The key is both the row's name and the file's name in the exchange folder.
            QTest::newRow(qPrintable(it.key())) << it.key() << entry.value(QStringLiteral("separator")).toString()
                                                << rowsOf(entry.value(QStringLiteral("records")).toArray());
        }
    }
    void pythonFixtures()
    {
        QFETCH(QString, file);
        QFETCH(QString, separator);
        QFETCH(QList<QStringList>, records);
        const QString path = testsupport::fixturePath(QStringLiteral("exchange/") + file);
        // Starts as Unreadable, so only a status set by the read itself lets the test go on.
        ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
        const QString text = ImportTextReading::readTextFile(path, &status);
        QVERIFY2(status == ImportTextReading::Status::Read, qPrintable(path));
        // The separator from the JSON must not be empty, as its first character is taken.
        const DelimitedText::Records parsed = DelimitedText::arrayOfRecords(text, separator.at(0));
        QCOMPARE(parsed.records, records);
        // No repairs are expected, so every record of a fixture needs the same number of values,
        // and none may hold a line break, which would split it into two records.
        QCOMPARE(parsed.malformedCount, quint64(0));
    }
};

NORVANE_TEST_MAIN(DelimitedTextTest)
#include "test_delimitedtext.moc"
