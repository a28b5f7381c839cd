// The mail reader beneath the import: the transfer decoders, searching, the
// character sets, header values, one message into its record's content, and
// mailboxes split at their mail program's separator, their quoting undone
// (Python-written LF mailboxes, hand-written CR and CR LF ones and one in the
// form a current mail program writes).

#include "exchange/ImportEmailSheetController.h"
#include "formats/MailText.h"
#include "text/Rtfd.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using C = ImportEmailSheetController;

namespace {

// The qualified call reaches the shared helper in testsupport, not this function, so there is no
// recursion. Tests pass bare file names, and the folder of the mail fixtures is added in this one
// place.
QByteArray readFixture(const QString &name)
{
    return testsupport::readFixture(QStringLiteral("exchange/mail/") + name);
}

// Encodes a real image at run time, so the image test needs no binary fixture and gets bytes that
// an image reader can decode. The QBuffer writes straight into png, which therefore has to outlive
// it.
QByteArray onePixelPng()
{
    QImage image(1, 1, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; filling it first gives the PNG a defined content.
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A message of LF lines; "\r" in place of "\n" for the CR clients.
QByteArray message(const QByteArray &lf, qint32 client = C::Mailsmith)
{
    // Works on a copy, so one LF literal can serve clients of either line end. Only the client's
    // headerLineEnd decides whether the bytes are changed.
    QByteArray m = lf;
    if (C::headerLineEnd(client) == '\r')
        m.replace('\n', '\r');
    return m;
}

// Hands the whole length over as the message size, so the size limit plays no part in tests that
// go through here; sizeEndsTheMessageAndIsClamped covers it. Most literals open with a throwaway
// line such as "x". It stands for the rest of the separator line that a split leaves at the head
// of a message, and it gives the first header the line end that has to come before it.
MailMessageContent parse(const QByteArray &m, bool textOnly = true, qint32 client = C::Mailsmith,
                         const QString &fileName = QString())
{
    return C::createRecordFromMessage(m, quint64(m.size()), client, fileName, textOnly);
}

// Flattens the fields into one comparable string. The positions are 0 subject, 1 date, 2 sender, 3
// reply address, 4 recipient, 5 cc, 6 the file name passed in and 7 references. A missing value
// shows as "-" and a present but empty one as nothing between two bars, so the two can't be
// mistaken for each other.
QString fieldsOf(const MailMessageContent &content)
{
    QStringList values;
    for (const auto &value : content.fields)
        values.append(value ? *value : QStringLiteral("-"));
    return values.join(QLatin1Char('|'));
}

// Substitutes "(none)" for a missing text, which keeps it apart from a text that is there but
// empty.
QString textOf(const MailMessageContent &content)
{
    return content.textString ? *content.textString : QStringLiteral("(none)");
}

}  // namespace

// Qt Test runs each slot once for every row of the slot with the same name plus "_data". Column
// names and types there have to match the QFETCH lines exactly, otherwise the row fails at run
// time and not when compiling.
class MailParserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- transfer decoders

    void base64_data()
    {
        QTest::addColumn<QByteArray>("coded");
        QTest::addColumn<QByteArray>("plain");
        // Four characters carry 4 x 6 = 24 bits, which is three bytes.
        QTest::newRow("a group of four gives three bytes") << QByteArray("SGVs") << QByteArray("Hel");
        // The second group, "bG8=", has three characters or 18 bits: two whole bytes, "lo", and
        // two bits that are dropped.
        QTest::newRow("one = of padding leaves two bytes") << QByteArray("SGVsbG8=") << QByteArray("Hello");
        QTest::newRow("two = of padding leave one byte") << QByteArray("SGk=") << QByteArray("Hi");
        // The group after the break would have given "lo", yet it is not read. A base64 body of
        // several lines is still decoded whole by the message reader, as the first row of
        // bodies_data shows.
        QTest::newRow("a line break ends the run") << QByteArray("SGVs\nbG8=") << QByteArray("Hel");
        // One character left over carries six bits, too few for a byte, so the "Hel" before it is
        // kept and the rest dropped. The header reader is stricter: there such a word stays
        // undecoded as a whole.
        QTest::newRow("a lone last character gives nothing") << QByteArray("SGVsb") << QByteArray("Hel");
        // The result is raw bytes, C3 A9, not a character. Choosing the charset is a later step.
        QTest::newRow("bytes above 127 are kept") << QByteArray("w6k=") << QByteArray("\xC3\xA9");
        QTest::newRow("nothing to decode") << QByteArray("=") << QByteArray();
        // "QQBC" stands for the bytes 41 00 42. convertBase64 cuts the result at the zero, while
        // Base64decode, tested below, returns all three.
        QTest::newRow("a zero byte ends the text") << QByteArray("QQBC") << QByteArray("A");
    }
    void base64()
    {
        QFETCH(QByteArray, coded);
        QFETCH(QByteArray, plain);
        QCOMPARE(MailText::convertBase64(coded), plain);
    }

    // Base64decode returns the number of bytes decoded and puts them in its first argument. The
    // same array is used twice: the last comparison also proves that a call replaces the earlier
    // content and does not append to it.
    void base64CountsWhatItDecodes()
    {
        QByteArray plain;
        QCOMPARE(MailText::Base64decode(plain, "SGVsbG8="), quint64(5));
        QCOMPARE(MailText::Base64decode(plain, "QQBC"), quint64(3));
        // The length has to be given, since QByteArray would otherwise stop at the zero byte and
        // expect just "A".
        QCOMPARE(plain, QByteArray("A\0B", 3));
    }

    void softReturns_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("joined");
        QTest::addColumn<quint64>("count");
        // The count covers the bytes of the line ends and leaves out the = signs. Here five bytes
        // go, two = signs and CR, LF, LF, and the count is 2 + 1 = 3.
        QTest::newRow("CR LF counts two, LF one") << QByteArray("a=\r\nb=\nc") << QByteArray("abc") << quint64(3);
        QTest::newRow("a CR alone counts one") << QByteArray("x=\ry") << QByteArray("xy") << quint64(1);
        // An = is a soft return only when a line end follows it directly. Here "b" stands between
        // them, so both the = and the line end stay.
        QTest::newRow("an = inside a line stays") << QByteArray("a=b\n") << QByteArray("a=b\n") << quint64(0);
    }
    void softReturns()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, joined);
        QFETCH(quint64, count);
        // The call edits text in place, so it has to come before text is compared with the joined
        // form.
        QCOMPARE(MailText::removeSoftReturns(text), count);
        QCOMPARE(text, joined);
    }

    void quotedPrintable_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The two codes become the bytes C3 A9 and nothing more. They turn into one character only
        // when the charset is applied to the result.
        QTest::newRow("every code is its byte") << QByteArray("Caf=C3=A9") << QByteArray("Caf\xC3\xA9");
        QTest::newRow("=23 is the number sign") << QByteArray("=23") << QByteArray("#");
        QTest::newRow("F0 is a byte like the others") << QByteArray("=F0") << QByteArray("\xF0");
        // The text is decoded in a single pass. "=3D" gives "=", and that new "=" is not read
        // together with the "20" after it; a second pass would turn the expected "=20" into a
        // blank.
        QTest::newRow("an = made by =3D starts no code") << QByteArray("=3D20") << QByteArray("=20");
        // Coded line ends are brought to LF as well: the pair 0D 0A gives one LF, not two, and the
        // next row shows that a lone 0D gives one too.
        QTest::newRow("encoded CR LF is one LF") << QByteArray("a=0D=0Ab") << QByteArray("a\nb");
        QTest::newRow("encoded CR alone is LF") << QByteArray("a=0Db") << QByteArray("a\nb");
        // Body text takes upper-case digits only. Encoded words in headers follow another rule and
        // do accept lower case, as headerValues_data shows.
        QTest::newRow("lower-case digits are no code") << QByteArray("=e9") << QByteArray("=e9");
        // A code needs two digits after its =. At the end of the text the reader must not look
        // past the last byte, so the incomplete code is left as it is.
        QTest::newRow("a code cut off at the end stays") << QByteArray("x=4") << QByteArray("x=4");
        QTest::newRow("an = at the end stays") << QByteArray("x=") << QByteArray("x=");
    }
    void quotedPrintable()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        // Decodes in place, so text is the result from here on.
        MailText::convertQuotedPrintable(text);
        QCOMPARE(text, bytes);
    }

    // ---- searching

    void searching_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("at");
        // The end of a range is exclusive. The "b" is at 1 and the range is 0 to 1, so it holds
        // just the "a". The same rule is checked for all three searches.
        QTest::newRow("last: a one-byte key just after the range is outside it")
            << "findLast" << QByteArray("ab") << QByteArray("b") << 0 << 1 << -1;
        // Zero is a byte like the others to the search, so neither text nor key may be handled as
        // a C string. The explicit lengths keep the zero in the test data.
        QTest::newRow("last: a zero byte alone") << "findLast" << QByteArray("\0", 1) << QByteArray("\0", 1) << 0 << 1 << 0;
        QTest::newRow("last: a one-byte key at the range's end") << "findLast" << QByteArray("aXa") << QByteArray("a") << 0
                                                               << 3 << 2;
        QTest::newRow("last: the later of two") << "findLast" << QByteArray("abab") << QByteArray("ab") << 0 << 4 << 2;
        // The range 1 to 3 holds "ba". The matches at 0 and at 2 each have one byte outside it,
        // and a match has to lie inside completely.
        QTest::newRow("last: a match that crosses the range's end is none")
            << "findLast" << QByteArray("abab") << QByteArray("ab") << 1 << 3 << -1;
        // From -5 to 99 becomes 0 to 3, the limits of the text, and the match is found at 1.
        // Positions are counted from the start of the text, not of the range.
        QTest::newRow("last: a range past the text is clamped") << "findLast" << QByteArray("xab") << QByteArray("ab") << -5
                                                              << 99 << 1;
        QTest::newRow("first: a match that crosses the range's end is none")
            << "find" << QByteArray("abc") << QByteArray("bc") << 0 << 2 << -1;
        QTest::newRow("first: a one-byte key just after the range") << "find" << QByteArray("ab") << QByteArray("b") << 0
                                                                  << 1 << -1;
        // The key begins with a line end, which ties a header name to the start of a line. The
        // position returned is that of this line end, 1, and not that of the "S" after it.
        QTest::newRow("caseless: either case") << "findCaseless" << QByteArray("x\nSUBJECT: y") << QByteArray("\nsubject:")
                                               << 0 << 12 << 1;
        QTest::newRow("caseless: a one-byte key just after the range")
            << "findCaseless" << QByteArray("aB") << QByteArray("b") << 0 << 1 << -1;
    }
    void searching()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, at);
        // The bytes after the text's own are those of the key: a search that reads past its range finds them.
        const QByteArray buffer = text + key;
        // The view leaves out the appended key, so the search is told the true length while the
        // memory behind it holds a tempting match. For "ab" and "b" the buffer is "abb". The
        // buffer must stay alive as long as the view.
        const QByteArrayView view(buffer.constData(), text.size());
        // QCOMPARE wants both sides to have the same type, hence the conversion of the int column
        // to qsizetype.
        if (operation == QLatin1String("findLast"))
            QCOMPARE(MailText::findLast(view, key, from, to), qsizetype(at));
        else if (operation == QLatin1String("find"))
            QCOMPARE(MailText::find(view, key, from, to), qsizetype(at));
        else if (operation == QLatin1String("findCaseless"))
            QCOMPARE(MailText::findCaseless(view, key, from, to), qsizetype(at));
        else
            QFAIL("unknown operation");
    }

    // ---- character sets

    void charsets_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("charset=\"UTF-8\"") << QByteArray("Caf\xC3\xA9") << "Caf\u00e9";
        QTest::newRow("bare utf-8 in lower case") << QByteArray("CHARSET=utf-8") << QByteArray("\xC3\xBC") << "\u00fc";
        // The byte 93 is a control code in true ISO-8859-1 but an opening quotation mark in
        // Windows-1252. Text labelled with the former is therefore read as the latter, which
        // agrees with it from A0 up.
        QTest::newRow("ISO-8859-1, its 0x80 codes as Windows-1252")
            << QByteArray("charset=iso-8859-1") << QByteArray("\xE9 \x93x\x94") << "\u00e9 \u201cx\u201d";
        QTest::newRow("Windows-1252") << QByteArray("charset=WINDOWS-1252") << QByteArray("\x80") << "\u20ac";
        QTest::newRow("Big5") << QByteArray("charset=big5") << QByteArray("\xA4\xA4\xA4\xE5") << "\u4e2d\u6587";
        QTest::newRow("GB2312") << QByteArray("charset=\"gb2312\"") << QByteArray("\xD6\xD0\xCE\xC4") << "\u4e2d\u6587";
        // ESC $ B switches to two-byte characters and ESC ( B back to ASCII. The ten bytes between
        // them are five kana. All of it is seven-bit, so without the charset it would pass for
        // plain ASCII.
        QTest::newRow("ISO-2022-JP") << QByteArray("charset=\"ISO-2022-JP\"")
                                     << QByteArray("\x1B$B$3$s$K$A$O\x1B(B") << "\u3053\u3093\u306b\u3061\u306f";
        QTest::newRow("no charset, valid UTF-8: UTF-8") << QByteArray("") << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC")
                                                        << "Caf\u00e9 \u20ac";
        // The byte 93 can't begin a UTF-8 character, so the attempt at UTF-8 fails and the text is
        // read as Windows-1252.
        QTest::newRow("no charset, not UTF-8: Windows-1252")
            << QByteArray("") << QByteArray("\x93Smart quotes\x94 \x96 caf\xE9") << "\u201cSmart quotes\u201d \u2013 caf\u00e9";
        // A declared UTF-8 is not taken on trust: bytes that don't form UTF-8 fall back to
        // Windows-1252 just as undeclared ones do.
        QTest::newRow("not UTF-8 after all: Windows-1252") << QByteArray("charset=UTF-8") << QByteArray("\x93x\x94")
                                                           << "\u201cx\u201d";
        // KOI8-R is not among the body's charset rules, so the text is treated as undeclared. A5
        // is no valid start in UTF-8, and that one byte sends all of the text to Windows-1252: C3
        // A9, which would be one character in UTF-8, comes out as two.
        QTest::newRow("a charset not read: as none") << QByteArray("charset=koi8-r") << QByteArray("\xA5 \xC3\xA9")
                                                     << "\u00a5 \u00c3\u00a9";
    }
    void charsets()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(MailText::decode(bytes, MailText::charsetOfMessage(header), true), text);
    }

    // charsetOfMessage looks through the entire text with one rule at a time, so a message has a
    // single charset even when its parts declare different ones. Reordering the rules changes the
    // outcome for such messages.
    void firstRuleWinsWhereverItIs()
    {
        // The UTF-8 part comes first in the text, but ISO-8859-1 comes first among the rules.
        const QByteArray m = "Content-Type: text/plain; charset=UTF-8\n...\ncharset=\"ISO-8859-1\"\n";
        // ISO-8859-1 is answered with the Windows-1252 charset, so that is the name to expect.
        QCOMPARE(QString::fromLatin1(MailText::charsetOfMessage(m).name), QStringLiteral("windows-1252"));
    }

    // ---- one message

    void headers()
    {
        // The literal has the shape of a message split from a mailbox: the rest of the separator
        // line, the headers, a blank line, the body. The file name is passed in separately and
        // appears unchanged among the fields.
        const MailMessageContent content = parse(
            "???@??? Mon Jan  1 10:00:00 2024\nFrom: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Hello\n"
            "Date: Mon, 1 Jan 2024 10:00:00 +0000\nReply-To: x@example.org\nCC: carl@example.org\n"
            "References: <a@b> <c@d>\nSubject: Second\n\nLine one\nLine two\n",
            true, C::Mailsmith, QStringLiteral("12.emlx"));
        // Values keep their leading blank; the first of two headers counts.
        QCOMPARE(fieldsOf(content), QStringLiteral(" Hello| Mon, 1 Jan 2024 10:00:00 +0000| Ann <ann@example.org>| "
                                                   "x@example.org| bob@example.org| carl@example.org|12.emlx| <a@b> <c@d>"));
        QCOMPARE(textOf(content), QStringLiteral("Line one\nLine two\n"));
    }

    // Both spellings are accepted and fill field 3. Testing them in both orders shows that
    // position in the message decides, not a preference for one spelling.
    void replyAddressWithABlankOrAHyphenTheFirstFound()
    {
        QCOMPARE(*parse("x\nReply to: blank@x\nReply-To: hyphen@x\n\nb").fields[3], QStringLiteral(" blank@x"));
        QCOMPARE(*parse("x\nReply-To: hyphen@x\nReply to: blank@x\n\nb").fields[3], QStringLiteral(" hyphen@x"));
    }

    void headerValues_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint32>("client");
        // Typed as qint32 because Qt Test compares the type of each streamed value with its
        // column; the enumerator itself would not match.
        const qint32 lf = C::Mailsmith;
        QTest::newRow("B, UTF-8") << QByteArray("Subject: =?utf-8?b?R3LDvMOfZSBhdXMgS8O2bG4=?=") << 0
                                  << " Gr\u00fc\u00dfe aus K\u00f6ln" << lf;
        // Ten characters without padding leave a last group of two, 12 bits, which still gives the
        // final "e". Missing padding is accepted, while the lone last character further down is
        // not.
        QTest::newRow("B without its padding") << QByteArray("Subject: =?UTF-8?B?R3LDvMOfZQ?=") << 0 << " Gr\u00fc\u00dfe"
                                               << lf;
        QTest::newRow("Q, ISO-8859-1, underscores are blanks") << QByteArray("Subject: =?iso-8859-1?q?J=F6rg_M=FCller?=")
                                                               << 0 << " J\u00f6rg M\u00fcller" << lf;
        // Upper and lower case digits both count in an encoded word, unlike in a quoted-printable
        // body.
        QTest::newRow("Q in lower-case hex") << QByteArray("Subject: =?UTF-8?Q?caf=c3=a9?=") << 0 << " caf\u00e9" << lf;
        // Blanks between two encoded words separate the words and are not text, so "di" and "e"
        // meet as "die". A blank that belongs to the value is coded inside a word, here as an
        // underscore.
        QTest::newRow("adjacent words are joined without the blank")
            << QByteArray("Subject: =?utf-8?q?Eine_lange_Zeile_di?= \t =?utf-8?q?e_=C3=BCber?=") << 0
            << " Eine lange Zeile die \u00fcber" << lf;
        QTest::newRow("adjacent words across a folded line")
            << QByteArray("Subject: =?utf-8?q?ab?=\n =?utf-8?q?cd?=\n\t=?utf-8?q?ef?=") << 0 << " abcdef" << lf;
        // C3 ends the first word and A9 begins the second. The bytes of adjacent words in one
        // charset have to be joined before they are decoded; decoding word by word would leave two
        // broken halves.
        QTest::newRow("a character split between two words") << QByteArray("Subject: =?utf-8?q?caf=C3?= =?utf-8?q?=A9!?=")
                                                            << 0 << " caf\u00e9!" << lf;
        // Here the bytes must not be joined, because E9 and C3 A9 belong to different charsets.
        // Each word is decoded by its own and gives the same letter.
        QTest::newRow("adjacent words of two charsets") << QByteArray("Subject: =?iso-8859-1?q?=E9?= =?utf-8?q?=C3=A9?=")
                                                       << 0 << " \u00e9\u00e9" << lf;
        // The rule for adjacent words does not apply next to ordinary text, so the one blank
        // before the word and the two after it are all kept.
        QTest::newRow("blanks between a word and text stay") << QByteArray("Subject: Re: =?utf-8?q?caf=C3=A9?=  ok") << 0
                                                            << " Re: caf\u00e9  ok" << lf;
        QTest::newRow("a name in From") << QByteArray("From: =?iso-8859-1?q?J=F6rg?= <j@example.org>") << 2
                                        << " J\u00f6rg <j@example.org>" << lf;
        // The word is decoded although it is inside quotation marks, and the marks stay. They
        // matter here, since the decoded =2C puts a comma into the name.
        QTest::newRow("a quoted name in To") << QByteArray("To: \"=?utf-8?q?M=C3=BCller=2C_Hans?=\" <h@example.org>")
                                             << 4 << " \"M\u00fcller, Hans\" <h@example.org>" << lf;
        QTest::newRow("names in cc") << QByteArray("Cc: =?utf-8?b?Wm/Dqw==?= <z@x>, =?utf-8?q?Ren=C3=A9e?= <r@x>") << 5
                                     << " Zo\u00eb <z@x>, Ren\u00e9e <r@x>" << lf;
        QTest::newRow("the reply address") << QByteArray("Reply-To: =?utf-8?q?Zo=C3=AB?= <z@x>") << 3 << " Zo\u00eb <z@x>"
                                           << lf;
        // The charset name ends at the asterisk; the language after it has no effect on the text.
        QTest::newRow("a language after the charset") << QByteArray("Subject: =?utf-8*de?q?Gr=C3=BC=C3=9Fe?=") << 0
                                                     << " Gr\u00fc\u00dfe" << lf;
        QTest::newRow("ISO-2022-JP") << QByteArray("Subject: =?iso-2022-jp?b?GyRCJDMkcyRLJEEkTxsoQg==?=") << 0
                                     << " \u3053\u3093\u306b\u3061\u306f" << lf;
        // Encoded words can name charsets beyond those of the body rules: KOI8-R is read here, but
        // ignored as the charset of a body in charsets_data.
        QTest::newRow("a charset the body rules do not name") << QByteArray("Subject: =?koi8-r?b?8NLJ18XU?=") << 0
                                                             << " \u041f\u0440\u0438\u0432\u0435\u0442" << lf;
        // F0 9F 8E 84 is one character above FFFF, which a QString stores as two surrogate units.
        QTest::newRow("four bytes of UTF-8: a pair") << QByteArray("Subject: Re: =?UTF-8?B?8J+OhCBQYXJ0eQ==?=") << 0
                                                    << " Re: \U0001F384 Party" << lf;
        // A word that can't be decoded counts as ordinary text, so the blank between it and the
        // next word stays, and the next word is still decoded.
        QTest::newRow("an unknown charset stays as written") << QByteArray("Subject: =?x-unknown?q?abc?= =?utf-8?q?d?=")
                                                            << 0 << " =?x-unknown?q?abc?= d" << lf;
        QTest::newRow("an unknown encoding stays") << QByteArray("Subject: =?utf-8?x?abc?=") << 0 << " =?utf-8?x?abc?="
                                                   << lf;
        // From here on, malformed words are kept exactly as written. Nothing is decoded in part,
        // so the reader of the record sees the original characters and not a damaged value.
        QTest::newRow("base64 outside the alphabet stays") << QByteArray("Subject: =?utf-8?b?R3L*?=") << 0
                                                          << " =?utf-8?b?R3L*?=" << lf;
        // Five characters leave one over. convertBase64 would return "ABC" for them, but a header
        // word is decoded completely or not at all.
        QTest::newRow("base64 with a lone last character stays") << QByteArray("Subject: =?utf-8?b?QUJDR?=") << 0
                                                                << " =?utf-8?b?QUJDR?=" << lf;
        QTest::newRow("base64 with padding in its middle stays") << QByteArray("Subject: =?utf-8?b?QQ==QUFB?=") << 0
                                                                << " =?utf-8?b?QQ==QUFB?=" << lf;
        // "ZZ" are no hexadecimal digits and "=4" is cut short, so both words stay, along with the
        // blank between them.
        QTest::newRow("a broken Q code stays") << QByteArray("Subject: =?utf-8?q?a=ZZ?= =?utf-8?q?b=4?=") << 0
                                               << " =?utf-8?q?a=ZZ?= =?utf-8?q?b=4?=" << lf;
        QTest::newRow("a word without its end stays") << QByteArray("Subject: =?utf-8?q?abc =?=") << 0
                                                     << " =?utf-8?q?abc =?=" << lf;
        QTest::newRow("a word without a charset stays") << QByteArray("Subject: =??q?abc?=") << 0 << " =??q?abc?=" << lf;
        // The zero ends the text of its own word, dropping the "b", but not the value: the "c"
        // after the word is still added.
        QTest::newRow("a zero byte ends a word's text") << QByteArray("Subject: =?utf-8?q?a=00b?=c") << 0 << " ac" << lf;
        // Unfolding removes the line end and keeps the blank or tab after it, so the words don't
        // run together.
        QTest::newRow("a folded line is joined, its blank kept") << QByteArray("Subject: first\n line") << 0
                                                                << " first line" << lf;
        QTest::newRow("a folded line with a tab") << QByteArray("Subject: first\n\tline") << 0 << " first\tline" << lf;
        QTest::newRow("a value that starts on the next line") << QByteArray("Subject:\n next line") << 0 << " next line"
                                                             << lf;
        QTest::newRow("folded references") << QByteArray("References: <a@b>\n <c@d>\n\t<e@f>") << 7
                                           << " <a@b> <c@d>\t<e@f>" << lf;
        // Encoded words are left alone in the date, even well-formed ones.
        QTest::newRow("no encoded words in the date") << QByteArray("Date: =?utf-8?q?x?= Mon, 1 Jan 2024") << 1
                                                     << " =?utf-8?q?x?= Mon, 1 Jan 2024" << lf;
        // The headerValues test turns the LF of this literal into CR for Eudora, so folding has to
        // be recognised at the client's own line end.
        QTest::newRow("folded at CR in the old programs' mailboxes") << QByteArray("Subject: a\n b") << 0 << " a b"
                                                                    << qint32(C::Eudora);
        QTest::newRow("eight bits without a charset, valid UTF-8") << QByteArray("Subject: Gr\xC3\xBC\xC3\x9F") << 0
                                                                  << " Gr\u00fc\u00df" << lf;
        QTest::newRow("eight bits without a charset, Windows-1252") << QByteArray("Subject: \x93hi\x94 \x96") << 0
                                                                   << " \u201chi\u201d \u2013" << lf;
    }
    void headerValues()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, position);
        QFETCH(QString, value);
        QFETCH(qint32, client);
        // The leading line gives the header under test a line end before it. "X-After" follows
        // without a blank at its start, so it ends the value; a reader that unfolded too much
        // would show it in the result.
        const MailMessageContent content = parse(message("x\n" + header + "\nX-After: y\n\nbody\n", client), true, client);
        QCOMPARE(content.fields[size_t(position)].value_or(QStringLiteral("(none)")), value);
    }

    // Without a blank line there is no body, but the headers are still read up to the last one.
    // The text is then a fixed placeholder. That differs from a message with a blank line and
    // nothing after it, which has no text at all.
    void noBlankLine()
    {
        const MailMessageContent content = parse("x\nSubject: NoBody\nFrom: a@b\nReferences: <r>\n");
        // Field 6 is empty and not "-", because the file name is always stored, here as an empty
        // string.
        QCOMPARE(fieldsOf(content), QStringLiteral(" NoBody|-| a@b|-|-|-||-"));
        QCOMPARE(textOf(content), QStringLiteral("<EMPTY MESSAGE>"));
    }

    void bodies_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("textOnly");
        QTest::addColumn<QString>("text");
        // The two lines decode to "Hello Wor" and "ld". The break inside the coded text leaves no
        // trace, and the line end after the padding doesn't reach the text either.
        QTest::newRow("single part, base64")
            << QByteArray("x\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\nSGVsbG8gV29y\nbGQ=\n")
            << true << "Hello World";
        QTest::newRow("single part, base64 UTF-8 above 127")
            << QByteArray("x\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\nQ2Fmw6k=\n")
            << true << "Caf\u00e9";
        // Three steps meet here: the soft return joins "soft" and "break", =3D20 gives "=20" and
        // not a blank, and E9 is read in the declared charset.
        QTest::newRow("single part, quoted-printable ISO-8859-1")
            << QByteArray("x\nContent-Type: text/plain; charset=\"ISO-8859-1\"\n"
                          "Content-Transfer-Encoding: quoted-printable\n\nCaf=E9 au lait, soft=\nbreak =3D20 done\n")
            << true << "Caf\u00e9 au lait, softbreak =20 done\n";
        // A number sign written plainly and one written as =23 both have to survive, so the
        // decoder can't use that character as a private marker.
        QTest::newRow("single part, quoted-printable UTF-8")
            << QByteArray("x\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n\n"
                          "Caf=C3=A9 #=23\n")
            << true << "Caf\u00e9 ##\n";
        QTest::newRow("quoted-printable Windows-1252")
            << QByteArray("x\nContent-Type: text/plain; charset=WINDOWS-1252\n"
                          "Content-Transfer-Encoding: quoted-printable\n\n=93q=94 =80\n")
            << true << "\u201cq\u201d \u20ac\n";
        QTest::newRow("quoted-printable Big5")
            << QByteArray("x\nContent-Type: text/plain; charset=big5\nContent-Transfer-Encoding: quoted-printable\n\n"
                          "=A4=A4=A4=E5\n")
            << true << "\u4e2d\u6587\n";
        // The base64 gives the bytes D6 D0 CE C4, and only then does GB2312 make two characters of
        // them. Transfer decoding always has to come before the charset.
        QTest::newRow("base64 GB2312")
            << QByteArray("x\nContent-Type: text/plain; charset=GB2312\nContent-Transfer-Encoding: base64\n\n1tDOxA==\n")
            << true << "\u4e2d\u6587";
        QTest::newRow("ISO-2022-JP, seven bits")
            << QByteArray("x\nContent-Type: text/plain; charset=\"iso-2022-jp\"\n\n\x1B$B$3$s$K$A$O\x1B(B\n")
            << true << "\u3053\u3093\u306b\u3061\u306f\n";
        QTest::newRow("raw eight-bit body in its charset")
            << QByteArray("x\nContent-Type: text/plain; charset=UTF-8\n\n\xC3\xA9t\xC3\xA9\n") << true
            << "\u00e9t\u00e9\n";
        // The line end before a delimiter belongs to the delimiter, so the text is "Plain body"
        // without one.
        QTest::newRow("multipart/alternative, text only: the text part without the delimiter's hyphens")
            << QByteArray("x\nContent-Type: multipart/alternative; boundary=\"XYZ123\"\n\n--XYZ123\n"
                          "Content-Type: text/plain\n\nPlain body\n--XYZ123\nContent-Type: text/html\n\n"
                          "<html><body><b>Hi</b></body></html>\n--XYZ123--\n")
            << true << "Plain body";
        // The same message as in the row before, with textOnly false: this flag alone moves the
        // choice from the plain part to the HTML part.
        QTest::newRow("multipart/alternative, styled: the HTML part")
            << QByteArray("x\nContent-Type: multipart/alternative; boundary=\"XYZ123\"\n\n--XYZ123\n"
                          "Content-Type: text/plain\n\nPlain body\n--XYZ123\nContent-Type: text/html\n\n"
                          "<html><body><b>Hi</b></body></html>\n--XYZ123--\n")
            << false << "Hi";
        // Two line ends stand before the delimiter and just one goes with it. With no HTML part
        // present, the plain part is used although styled text was asked for.
        QTest::newRow("multipart/mixed: the text part, not the attachment")
            << QByteArray("x\nContent-Type: multipart/mixed; boundary=b1\n\n--b1\nContent-Type: text/plain\n\n"
                          "See it.\n\n--b1\nContent-Type: application/octet-stream\n"
                          "Content-Transfer-Encoding: base64\n\nAAECAwQF\n--b1--\n")
            << false << "See it.\n";
        // The soft return falls between two coded characters, so it has to go without leaving a
        // blank in the middle of the word.
        QTest::newRow("HTML only, quoted-printable")
            << QByteArray("x\nContent-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
                          "<html><body><p>Gr=C3=BC=\n=C3=9Fe</p></body></html>\n")
            << false << "Gr\u00fc\u00dfe";
        // With no plain part to choose, the HTML is converted and its text taken, so no tags end
        // up in the record.
        QTest::newRow("HTML only, text only: its plain text")
            << QByteArray("x\nContent-Type: text/html\n\n<html><body><p>One <i>two</i></p></body></html>\n") << true
            << "One two";
        // The decoded HTML contains "w=100", and "=10" looks like a quoted-printable code. The
        // second part brings the quoted-printable header into the same message; applying that
        // encoding to the decoded base64 would damage the number.
        QTest::newRow("base64 HTML part: decoded, no quoted-printable applied to it")
            << QByteArray("x\nContent-Type: multipart/alternative; boundary=\"b2b2\"\n\n--b2b2\n"
                          "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
                          "PGh0bWw+PHA+dz0xMDAgw7w8L3A+PC9odG1sPg==\n--b2b2\n"
                          "Content-Transfer-Encoding: quoted-printable\n--b2b2--\n")
            << false << "w=100 \u00fc";
        QTest::newRow("a base64 body that is no text part gives no text")
            << QByteArray("x\nContent-Type: multipart/mixed; boundary=q\n\n--q\nContent-Type: image/png\n"
                          "Content-Transfer-Encoding: base64\n\niVBORw0K\n--q--\n")
            << false << "(none)";
        // The blank line is there, so this is an empty body and not the case of noBlankLine with
        // its placeholder.
        QTest::newRow("an empty body gives no text") << QByteArray("x\nSubject: s\n\n") << false << "(none)";
    }
    void bodies()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, textOnly);
        QFETCH(QString, text);
        QCOMPARE(textOf(parse(message, textOnly)), text);
    }

    // A styled message fills two members: textString with the bare characters and textRTFD with
    // the formatted form. The test reads the latter back and checks that both hold the same
    // characters.
    void htmlIsStyledText()
    {
        const MailMessageContent content =
            parse("x\nContent-Type: text/html\n\n<html><body><b>Bold</b> plain</body></html>\n", false);
        QCOMPARE(textOf(content), QStringLiteral("Bold plain"));
        const auto styled = text::attributedStringFromRtfd(content.textRTFD);
        // Has to come before the lines that dereference styled; on failure QVERIFY2 leaves the
        // test.
        QVERIFY2(styled, "the record's RTFD reads");
        QCOMPARE(styled->string(), QStringLiteral("Bold plain"));
        QCOMPARE(styled->attributesAtIndex(0).fontWeight(), int(QFont::Bold));
        // Index 6 is inside "plain", as "Bold" and the blank take 0 to 4. It shows that the bold
        // ends with its tag.
        QCOMPARE(styled->attributesAtIndex(6).fontWeight(), int(QFont::Normal));
    }

    // Four images are offered: a file URL, a bare path, a web address and embedded data. An
    // imported message must not make the program open files or connections, so just the one that
    // carries its own bytes may become an attachment.
    void htmlLoadsNothingFromDiskOrNetwork()
    {
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("pixel.png"));
        // The file has to exist and be a valid image. Otherwise its absence would explain why it
        // isn't loaded, and the test would pass without proving anything.
        QVERIFY(testsupport::writeFileContents(local, onePixelPng()));
        const QByteArray html = "x\nContent-Type: text/html\n\n<html><body>a<img src=\"file://" + local.toUtf8() +
                                "\">b<img src=\"" + local.toUtf8() +
                                "\">c<img src=\"http://127.0.0.1:9/x.png\">d<img src=\"data:image/png;base64," +
                                onePixelPng().toBase64() + "\">e</body></html>\n";
        const MailMessageContent content = parse(html, false);
        // Only the data: image became an attachment.
        QCOMPARE(textOf(content).count(QChar(0xFFFC)), 1);
        // Each letter stands next to an image, so "abcde" shows that the refused images take no
        // neighbouring text with them and leave no substitute text behind.
        QCOMPARE(textOf(content).remove(QChar(0xFFFC)), QStringLiteral("abcde"));
    }

    // This message has no Content-Type header; the x-html tag in the body alone makes it HTML. The
    // tag itself doesn't appear in the text.
    void eudoraHtmlIsHtml()
    {
        const MailMessageContent content =
            parse(message("x\nSubject: E\n\n<x-html><b>Bold</b> text</x-html>\n", C::Eudora), false, C::Eudora);
        QCOMPARE(*content.fields[0], QStringLiteral(" E"));
        QCOMPARE(textOf(content), QStringLiteral("Bold text"));
        QVERIFY(!content.textRTFD.isEmpty());
    }

    // A message file can carry other data after the message, here the start of an XML property
    // list. The size passed in is what keeps it out of the body, and a size beyond the bytes at
    // hand is cut to their number.
    void sizeEndsTheMessageAndIsClamped()
    {
        const QByteArray m = "Subject: Hi\n\nHello there.\n<?xml plist?>";
        const qsizetype end = m.indexOf('<');
        QCOMPARE(textOf(C::createRecordFromMessage(m, quint64(end), C::AppleMail, QString(), true)),
                 QStringLiteral("Hello there.\n"));
        QCOMPARE(textOf(C::createRecordFromMessage(m, 1 << 30, C::AppleMail, QString(), true)),
                 QStringLiteral("Hello there.\n<?xml plist?>"));
        // Without a line end before the key, the first header is no header.
        QCOMPARE(fieldsOf(C::createRecordFromMessage(m, 3, C::AppleMail, QString(), true)),
                 QStringLiteral("-|-|-|-|-|-||-"));
    }

    // ---- mailboxes

    void unquotingFromLines_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<char>("lineEnd");
        QTest::addColumn<QByteArray>("unquoted");
        // Undoes what a mailbox writer does to body lines that would look like a separator. A line
        // qualifies when it follows a line end and consists of one or more > and then "From" with
        // a blank.
        QTest::newRow("one > goes") << QByteArray("x\n>From here\n") << '\n' << QByteArray("x\nFrom here\n");
        // Exactly one > is taken per line. Writers that add one to lines already quoted can thus
        // be reversed without loss.
        QTest::newRow("of several, one goes") << QByteArray("x\n>>From there\n>>>From far\n") << '\n'
                                              << QByteArray("x\n>From there\n>>From far\n");
        QTest::newRow("CR lines") << QByteArray("x\r>From here\r") << '\r' << QByteArray("x\rFrom here\r");
        // Each line misses one condition: a blank after the >, no blank after "From", a small "f",
        // and a > that isn't at the start of its line.
        QTest::newRow("other quoted lines stay")
            << QByteArray("x\n> From\n>Fromage\n>from here\na >From\n") << '\n'
            << QByteArray("x\n> From\n>Fromage\n>from here\na >From\n");
        // No line end comes before the first bytes, so they are left alone. In a split message
        // they are what remains of the separator line and no body text.
        QTest::newRow("the first bytes are the mailbox's line") << QByteArray(">From x\n") << '\n' << QByteArray(">From x\n");
        QTest::newRow("a line end of the other kind is no line end") << QByteArray("x\n>From here") << '\r'
                                                                    << QByteArray("x\n>From here");
        // The text ends right after the >, so the search for "From" must stop at the last byte.
        QTest::newRow("a > at the end") << QByteArray("x\n>") << '\n' << QByteArray("x\n>");
    }
    void unquotingFromLines()
    {
        QFETCH(QByteArray, message);
        QFETCH(char, lineEnd);
        QFETCH(QByteArray, unquoted);
        QCOMPARE(MailText::unquoteFromLines(message, lineEnd), unquoted);
    }

    void separators_data()
    {
        QTest::addColumn<qint32>("client");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("separator");
        // Two messages in the present form, each opened by "From - ". The Mozilla rows below alter
        // copies of it, since replace works in place.
        const QByteArray today = "From - Thu Dec 24 10:00:00 2026\nSubject: a\n\nA\n\nFrom - Thu Dec 24 10:05:00 2026\n";
        QTest::newRow("Entourage") << qint32(C::Entourage) << QByteArray() << QByteArray("\r\rFrom ???@??? ");
        QTest::newRow("Eudora") << qint32(C::Eudora) << QByteArray() << QByteArray("\rFrom ???@??? ");
        QTest::newRow("Mailsmith") << qint32(C::Mailsmith) << QByteArray() << QByteArray("\n\nFrom ???@??? ");
        QTest::newRow("Mozilla, the older files") << qint32(C::Mozilla) << QByteArray() << QByteArray("\n\n>From - ");
        // Mozilla's separator depends on the content of the mailbox: an unquoted "From - " line
        // after a blank line selects the present form, while an empty text gives the older one.
        QTest::newRow("Mozilla, as its program writes today") << qint32(C::Mozilla) << today << QByteArray("\nFrom - ");
        // After the replacement just the very first line is still unquoted. That isn't enough for
        // the present form, so the older separator is returned.
        QTest::newRow("Mozilla, a quoted body line is no separator")
            << qint32(C::Mozilla) << QByteArray(today).replace("\n\nFrom - ", "\n\n>From - ") << QByteArray("\n\n>From - ");
        // With a sender's address in place of the hyphen, the separator shrinks to "From " alone,
        // the part that such lines have in common.
        QTest::newRow("Mozilla, another program's mailbox")
            << qint32(C::Mozilla) << QByteArray(today).replace("From - ", "From ann@example.org ")
            << QByteArray("\nFrom ");
        QTest::newRow("Netscape") << qint32(C::Netscape) << QByteArray() << QByteArray("\rFrom -");
        QTest::newRow("PowerMail") << qint32(C::PowerMail) << QByteArray() << QByteArray("\rFrom ???@??? ");
    }
    void separators()
    {
        QFETCH(qint32, client);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, separator);
        QCOMPARE(C::mailboxSeparator(client, text), separator);
    }

    void splitting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint32>("client");
        QTest::addColumn<QStringList>("subjects");
        QTest::addColumn<QString>("lastText");
        const QStringList three{" One", " Two", " Three"};
        const QStringList two{" One", " Two"};
        QTest::newRow("Eudora, after the text before the first From")
            << "eudora.mbx" << qint32(C::Eudora) << three << "Bold three";
        // The texts of CR mailboxes keep CR as their line end; the import of the body doesn't turn
        // it into LF.
        QTest::newRow("PowerMail") << "powermail.mbx" << qint32(C::PowerMail) << two << "Caf\u00e9 au lait, softbreak\r";
        QTest::newRow("Entourage") << "entourage.mbx" << qint32(C::Entourage) << two
                                   << "Caf\u00e9 au lait, softbreak\r";
        QTest::newRow("Netscape") << "netscape.mbx" << qint32(C::Netscape) << two << "Caf\u00e9 au lait, softbreak\r";
    }
    void splitting()
    {
        QFETCH(QString, file);
        QFETCH(qint32, client);
        QFETCH(QStringList, subjects);
        QFETCH(QString, lastText);
        const QByteArray text = readFixture(file);
        const auto messages = C::splitMailbox(text, client);
        QStringList seen;
        MailMessageContent last;
        for (const auto &range : messages) {
            // The range is cut out directly and not through mailboxMessage, so body lines keep any
            // quoting here. The last message parsed stays in last for the check of its text.
            last = parse(text.mid(range.location, range.length), false, client);
            seen.append(last.fields[0].value_or(QStringLiteral("-")));
        }
        // Comparing the whole list checks number and order of the messages at once.
        QCOMPARE(seen, subjects);
        QCOMPARE(textOf(last), lastText);
    }

    void messagesStartAfterFrom()
    {
        const QByteArray text = readFixture(QStringLiteral("eudora.mbx"));
        const auto messages = C::splitMailbox(text, C::Eudora);
        // Has to come before the indexing below: QCOMPARE leaves the test on a mismatch, so
        // messages[1] is never read from a shorter list.
        QCOMPARE(messages.size(), size_t(3));
        QVERIFY(text.mid(messages[0].location).startsWith("???@??? Mon Jan 01"));
        QVERIFY(text.mid(messages[1].location).startsWith("Tue Jan 02"));
    }

    // The three files are compared with the same JSON, so they hold the same messages and differ
    // in their separators.
    void pythonMailboxes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint32>("client");
        QTest::newRow("Mailsmith, the mailbox module's mbox") << "mailsmith.mbox" << qint32(C::Mailsmith);
        QTest::newRow("Mozilla, split at >From -") << "mozilla.mbox" << qint32(C::Mozilla);
        QTest::newRow("Mozilla, its From - lines of today") << "thunderbird-style.mbox" << qint32(C::Mozilla);
    }
    void pythonMailboxes()
    {
        QFETCH(QString, file);
        QFETCH(qint32, client);
        const QJsonArray expected =
            QJsonDocument::fromJson(readFixture(QStringLiteral("mailboxes.json"))).object().value("messages").toArray();
        // An unreadable or misnamed JSON file gives an empty array. Together with an empty split,
        // the loop would then check nothing and the test would pass.
        QVERIFY(!expected.isEmpty());
        const QByteArray text = readFixture(file);
        const auto messages = C::splitMailbox(text, client);
        QCOMPARE(qsizetype(messages.size()), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QJsonObject want = expected.at(i).toObject();
            const MailMessageContent content = parse(text.mid(messages[size_t(i)].location, messages[size_t(i)].length),
                                                     true, client);
            const QString label = want.value("subject").toString();
            QCOMPARE(content.fields[0].value_or("-"), label);
            QCOMPARE(content.fields[1].value_or("-"), want.value("date").toString());
            QCOMPARE(content.fields[2].value_or("-"), want.value("from").toString());
            // A JSON key that isn't there reads as an empty string, so a missing reply address is
            // mapped to the empty string here and not to "-".
            QCOMPARE(content.fields[3].value_or(""), want.value("replyTo").toString());
            // A separator begins with the line end of the message before it, and the
            // last message ends with the blank line the mailbox module adds: line
            // ends at the end are not compared.
            const auto trimmed = [](QString t) {
                while (t.endsWith(QLatin1Char('\n')))
                    t.chop(1);
                return t;
            };
            QCOMPARE(trimmed(textOf(content)), trimmed(want.value("text").toString()));
        }
    }

    // What the header and body readers undo, as Python's email and mailbox modules wrote it.
    void pythonEncodedMailbox()
    {
        const QJsonArray expected =
            QJsonDocument::fromJson(readFixture(QStringLiteral("encoded.json"))).object().value("messages").toArray();
        QCOMPARE(expected.size(), 4);
        const QByteArray text = readFixture(QStringLiteral("encoded.mbox"));
        const auto messages = C::splitMailbox(text, C::Mailsmith);
        QCOMPARE(qsizetype(messages.size()), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QJsonObject want = expected.at(i).toObject();
            // mailboxMessage cuts out the range and removes the quoting of "From " lines, a step
            // that the plain mid() used in pythonMailboxes leaves out.
            const MailMessageContent content =
                parse(C::mailboxMessage(text, messages[size_t(i)], C::Mailsmith), true, C::Mailsmith);
            QCOMPARE(content.fields[0].value_or("-"), want.value("subject").toString());
            QCOMPARE(content.fields[2].value_or("-"), want.value("from").toString());
            QCOMPARE(content.fields[4].value_or("-"), want.value("to").toString());
            // The separator takes the line end of the message before it; the mailbox module ends the last with a blank line.
            QString body = textOf(content);
            while (body.endsWith(QLatin1Char('\n')))
                body.chop(1);
            // All line ends at the end are removed and one is put back, so the comparison doesn't
            // depend on whether a separator followed the message.
            QCOMPARE(body + QLatin1Char('\n'), want.value("text").toString());
        }
    }

    void theMessagesOfAMailbox_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint32>("client");
        QTest::addColumn<int>("count");
        const QByteArray one = "From ???@??? Mon Jan  1 10:00:00 2024\nSubject: Only\n\nFrom here on, one body.\n";
        QTest::newRow("Mozilla as its program writes today") << "thunderbird.mbox" << qint32(C::Mozilla) << 3;
        QTest::newRow("Mozilla, the older files") << "mozilla.mbox" << qint32(C::Mozilla) << 10;
        QTest::newRow("Mailsmith") << "mailsmith.mbox" << qint32(C::Mailsmith) << 10;
        QTest::newRow("Eudora") << "eudora.mbx" << qint32(C::Eudora) << 3;
        // "one", "one-cr" and "mbox" are no fixture files; the test replaces these names with
        // literals of its own.
        QTest::newRow("one message: no separator needed") << "one" << qint32(C::Mailsmith) << 1;
        QTest::newRow("one message of CR lines: no separator needed") << "one-cr" << qint32(C::Eudora) << 1;
        // A count of 0 means that the mailbox is refused for this client. This matters when the
        // user picks the wrong mail program: no records should come from a file that can't be
        // split properly.
        QTest::newRow("Mozilla's today as Eudora's") << "thunderbird.mbox" << qint32(C::Eudora) << 0;
        QTest::newRow("Mozilla's today as Entourage's") << "thunderbird.mbox" << qint32(C::Entourage) << 0;
        QTest::newRow("Mozilla's today as Mailsmith's") << "thunderbird.mbox" << qint32(C::Mailsmith) << 0;
        QTest::newRow("Mozilla's today as Netscape's") << "thunderbird.mbox" << qint32(C::Netscape) << 0;
        QTest::newRow("Mozilla's today as PowerMail's") << "thunderbird.mbox" << qint32(C::PowerMail) << 0;
        // Its "From sender date" lines are those of any mailbox of this desktop's programs.
        QTest::newRow("Mailsmith's as Mozilla's: each of its messages") << "mailsmith.mbox" << qint32(C::Mozilla) << 10;
        QTest::newRow("another program's as Mozilla's") << "mbox" << qint32(C::Mozilla) << 2;
        QTest::newRow("Eudora's as Mailsmith's") << "eudora.mbx" << qint32(C::Mailsmith) << 0;
        // The same bytes are accepted as Mailsmith's above. The LF line ends alone make them unfit
        // for Eudora, which expects CR.
        QTest::newRow("one message of LF lines as Eudora's") << "one" << qint32(C::Eudora) << 0;
    }
    void theMessagesOfAMailbox()
    {
        QFETCH(QString, file);
        QFETCH(qint32, client);
        QFETCH(int, count);
        const QByteArray one = "junk\nFrom ???@??? Mon Jan  1 10:00:00 2024\nSubject: Only\n\nFrom here on, one body.\n";
        const QByteArray mbox = "From ann@example.org Thu Dec 24 10:00:00 2026\nSubject: a\n\nA\n>From here\n\n"
                                "From bob@example.org Thu Dec 24 10:05:00 2026\nSubject: b\n\nB\n";
        const QByteArray text = file == QLatin1String("one")      ? one
                                : file == QLatin1String("one-cr") ? QByteArray(one).replace('\n', '\r')
                                : file == QLatin1String("mbox")   ? mbox
                                                                  : readFixture(file);
        const auto messages = C::splitMailbox(text, client);
        // splitMailbox may return ranges even for a foreign file, so its size alone proves
        // nothing; isMailboxOf decides whether they count.
        QCOMPARE(C::isMailboxOf(text, messages, client) ? int(messages.size()) : 0, count);
    }

    // Takes each message along the full path: split, unquote, parse. The expected records cover
    // encoded names, a folded subject, an unquoted "From" line in a body and a character outside
    // the basic plane.
    void theThunderbirdMailbox()
    {
        const QByteArray text = readFixture(QStringLiteral("thunderbird.mbox"));
        const auto messages = C::splitMailbox(text, C::Mozilla);
        QStringList records;
        for (const auto &range : messages)
            records.append(fieldsOf(parse(C::mailboxMessage(text, range, C::Mozilla), true, C::Mozilla)) + " / " +
                           textOf(parse(C::mailboxMessage(text, range, C::Mozilla), true, C::Mozilla)));
        // The extra parentheses keep the preprocessor from taking the commas of the list as
        // separators of macro arguments. The last text ends with two line ends because no
        // separator follows to take one away.
        QCOMPARE(records,
                 (QStringList{" Weihnachtsgr\u00fc\u00dfe aus K\u00f6ln| Thu, 24 Dec 2026 09:59:00 +0100| J\u00f6rg M\u00fcller "
                              "<joerg@example.org>|-| Bob Example <bob@example.net>|-||- / Frohe Weihnachten!\nFrom K\u00f6ln "
                              "with love.\n",
                              " The photo you asked for, with a subject long enough to be folded by the sender| Thu, 24 Dec "
                              "2026 10:04:00 +0100| Ann Example <ann@example.org>|-| Bob Example <bob@example.net>|-||- / "
                              "Here it is.\n",
                              " Re: \U0001F384 Party| Thu, 24 Dec 2026 10:09:00 +0100| Carl <carl@example.org>|-| "
                              "bob@example.net| Ren\u00e9e <renee@example.org>||- / See you at the party \u2013 bring "
                              "snacks.\n\n"}));
    }

    // The mbox another program wrote reads through the Mozilla entry, a message a record.
    void anotherProgramsMailboxAsMozillas()
    {
        const QByteArray text = "From ann@example.org Thu Dec 24 10:00:00 2026\nSubject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\n\n"
                                "A\n>From here\n\nFrom bob@example.org Thu Dec 24 10:05:00 2026\nSubject: b\n\nB\n";
        QStringList records;
        // The separator is "\nFrom " here. Its line end is the blank line before the second
        // message, which is why the first text ends with a single LF. The quoted line in between
        // is no separator and loses its > in mailboxMessage.
        for (const auto &range : C::splitMailbox(text, C::Mozilla))
            records.append(fieldsOf(parse(C::mailboxMessage(text, range, C::Mozilla), true, C::Mozilla)).section(
                               QLatin1Char('|'), 0, 0) +
                           " / " + textOf(parse(C::mailboxMessage(text, range, C::Mozilla), true, C::Mozilla)));
        QCOMPARE(records, (QStringList{" Gr\u00fc\u00dfe / A\nFrom here\n", " b / B\n"}));
    }

    // A message file is no mailbox: its lines keep their quoting.
    void aMessageFileKeepsItsQuotedLines()
    {
        // createRecordFromMessage doesn't unquote by itself; that is done in mailboxMessage, which
        // a single message file doesn't go through. The size of 99 is larger than the text and is
        // cut to it.
        QCOMPARE(textOf(C::createRecordFromMessage("Subject: s\n\nHi\n>From here\n", 99, C::AppleMail, QString(), true)),
                 QStringLiteral("Hi\n>From here\n"));
    }
};

// Supplies main() for this test. The moc file is included after it because a class with Q_OBJECT
// in a .cpp needs its generated code in the same translation unit, below the class definition.
NORVANE_TEST_MAIN(MailParserTest)
#include "test_mail_parser.moc"
