/*
 * Checks the XML side of the property list library in three ways: hand-written input is read and
 * compared with values built in memory, values are written and compared with literal bytes, and
 * data makes a round trip through both, in some tests with Python's plistlib as an independent
 * judge. Small builders at the top make dictionaries, arrays, document wrappers and dates, so that
 * a table row states just its input and its expected result. The reader is expected to be lenient
 * about characters and number forms but strict about structure and nesting depth. Reading reports
 * failure by an empty result plus a message, while writing to memory reports it by an empty byte
 * array. The tests keep no state between them; one lowers a global tuning value and puts it back.
 */
#include "TestSupport.h"
#include "plist/PropertyList.h"
#include "plist/Tuning.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace plist;

namespace {

// Inserts the entries one by one in the order given, so a row's expected dictionary is filled in
// the same order as its XML.
Value dict(std::initializer_list<std::pair<QString, Value>> entries)
{
    auto d = Dictionary::make();
    for (const auto &[k, v] : entries)
        d->insert(k, v);
    return Value(d);
}

Value arr(std::initializer_list<Value> items)
{
    return Value(Array::make(QList<Value>(items)));
}

// Declares UTF-8, so a body's bytes are judged as UTF-8 whatever they hold. Joining QByteArrays
// keeps embedded NULs, but a plain literal passed as body is measured up to its first NUL; a body
// with a NUL must come in as a QByteArray with an explicit length.
QByteArray wrap(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// Seconds since 2001 of a UTC date and time, through Qt as an independent calendar.
double at(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    // The time zone is fixed to UTC, so the expected seconds don't depend on where the test runs.
    // For example, at(2001, 2, 1) is 31 days of 86400 seconds, 2678400.
    return Date::fromDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss), QTimeZone::utc())).secondsSinceReference;
}

using testsupport::readFixture;

// The innermost array is empty and counts as a level: nested(2) gives
// <array><array></array></array>, two levels deep.
QByteArray nested(int depth)
{
    return QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth);
}

}  // namespace

// Qt Test runs the private slots as tests, except that a slot named X_data fills the table for X,
// which then runs once per row. The names and types in addColumn must match those in QFETCH, or
// the test fails at run time. A failing QVERIFY or QCOMPARE returns from the slot, which is why a
// result can be dereferenced right after the check that it exists.
class TestXml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Input that a strict XML parser would partly reject but that must still be read, next to the
    // ordinary forms of the value types.
    void readsLenientInput_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Value>("expected");
        // The literals are split because a hex escape takes as many hex digits as follow it:
        // "\x01b" would be one escape, not byte 1 and the letter b.
        QTest::newRow("control characters raw") << wrap("<string>a\x01" "b\x1b" "c\x7f</string>")
                                                << Value(QString::fromUtf8("a\x01" "b\x1b" "c\x7f"));
        // XML's usual line-end normalisation would turn both CR and CR LF into LF; here the text
        // must keep them as they stand.
        QTest::newRow("CR and CRLF kept") << wrap("<string>a\rb\r\nc</string>") << Value(QStringLiteral("a\rb\r\nc"));
        // Both sides give their length, since the NUL would otherwise end the text early: 8 + 3 +
        // 9 = 20 bytes for the element and 3 code units for the expected string.
        QTest::newRow("NUL kept") << wrap(QByteArray("<string>a\0b</string>", 20)) << Value(QStringView(u"a\0b", 3).toString());
        // Decimal and hexadecimal references sit side by side: 65 is A, 0x42 is B, and 0xE9 is é,
        // which takes the two bytes C3 A9 in the expected UTF-8.
        QTest::newRow("entities") << wrap("<string>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#xe9;</string>")
                                  << Value(QString::fromUtf8("&<>\"'AB\xc3\xa9"));
        // 0x1F600 equals 128512, so the same character is expected twice. It lies above U+FFFF and
        // needs two UTF-16 code units in a QString.
        QTest::newRow("astral reference") << wrap("<string>&#x1F600;&#128512;</string>")
                                          << Value(QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"));
        // Two references, each half a surrogate pair, must join into one character: 0x10000 + 0x3D
        // * 0x400 + 0x200 = 0x1F600.
        QTest::newRow("surrogate pair references") << wrap("<string>&#xD83D;&#xDE00;</string>")
                                                   << Value(QString::fromUtf8("\xF0\x9F\x98\x80"));
        // Half a pair on its own names no character, so U+FFFD (EF BF BD) takes its place and
        // reading goes on.
        QTest::newRow("lone surrogate reference") << wrap("<string>x&#xD83D;y</string>")
                                                  << Value(QString::fromUtf8("x\xEF\xBF\xBDy"));
        // Markup inside CDATA is plain text and a comment leaves nothing behind; the pieces around
        // them join into one string.
        QTest::newRow("CDATA and comment in text") << wrap("<string>a<![CDATA[<&>]]>b<!-- c -->d</string>")
                                                   << Value(QStringLiteral("a<&>bd"));
        QTest::newRow("empty values") << wrap("<array><string/><string></string><dict/><array/><data/><dict></dict></array>")
                                      << arr({Value(QString()), Value(QString()), Value(Dictionary::make()), Value(Array::make()),
                                              Value(QByteArray()), Value(Dictionary::make())});
        // White space between the tags of a boolean is accepted, whereas other text there is
        // refused by the "text in true" row of refusesBadInput.
        QTest::newRow("true false both forms") << wrap("<array><true/><false/><true></true><false> </false></array>")
                                               << arr({Value(true), Value(false), Value(true), Value(false)});
        // The first two numbers are the outer limits, 2^64 - 1 and -2^63; one step past either is
        // a row in refusesBadInput. The rest show that surrounding white space, a hexadecimal form
        // (0x1F is 31), a plus sign and a negative zero are accepted.
        QTest::newRow("integers") << wrap("<array><integer>18446744073709551615</integer><integer>-9223372036854775808</integer>"
                                          "<integer> 0x1F </integer><integer>+5</integer><integer>-0</integer></array>")
                                  << arr({Value::unsignedInteger(18446744073709551615ull),
                                          Value(std::numeric_limits<qint64>::min()), Value(31), Value(5), Value(0)});
        // 1e400 is larger than a double can hold and must come out as infinity rather than as an
        // error. A real without a decimal point is still a real, not an integer.
        QTest::newRow("reals") << wrap("<array><real>1e3</real><real>-2.5E-3</real><real>+0.5</real><real>.25</real>"
                                       "<real>INF</real><real>-infinity</real><real>7</real><real>1e400</real></array>")
                               << arr({Value(1000.0), Value(-0.0025), Value(0.5), Value(0.25),
                                       Value(std::numeric_limits<double>::infinity()),
                                       Value(-std::numeric_limits<double>::infinity()), Value(7.0),
                                       Value(std::numeric_limits<double>::infinity())});
        QTest::newRow("dates of any year") << wrap("<array><date>1900-01-01T00:00:00Z</date><date>2100-06-30T23:59:59Z</date>"
                                                   "<date>0001-01-01T00:00:00Z</date><date>9999-12-31T23:59:59Z</date>"
                                                   "<date>1969-12-31T23:59:59Z</date></array>")
                                           << arr({Value(Date{at(1900, 1, 1)}), Value(Date{at(2100, 6, 30, 23, 59, 59)}),
                                                   Value(Date{at(1, 1, 1)}), Value(Date{at(9999, 12, 31, 23, 59, 59)}),
                                                   Value(Date{at(1969, 12, 31, 23, 59, 59)})});
        // Parts left out take their lowest value: 2001Z is midnight on 1 January 2001, which is 0
        // seconds. A fraction of a second is kept on reading, though writing drops it.
        QTest::newRow("partial and fractional dates") << wrap("<array><date>2001Z</date><date>2001-02Z</date>"
                                                              "<date>2001-01-01T00:00:01.5Z</date></array>")
                                                      << arr({Value(Date{0.0}), Value(Date{at(2001, 2, 1)}), Value(Date{1.5})});
        // White space may fall anywhere between the Base64 groups: AAEC holds bytes 0, 1 and 2,
        // and Aw== holds byte 3.
        QTest::newRow("data with white space") << wrap("<data>\n\tAAEC\n\t  Aw==\n</data>")
                                               << Value(QByteArray("\x00\x01\x02\x03", 4));
        QTest::newRow("data without padding") << wrap("<data>AAECAw</data>") << Value(QByteArray("\x00\x01\x02\x03", 4));
        // The second "a" replaces the value 1 with 3 instead of adding a third entry or making the
        // document fail.
        QTest::newRow("duplicate key keeps last value, first place")
            << wrap("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer><key>a</key><integer>3</integer></dict>")
            << dict({{QStringLiteral("a"), Value(3)}, {QStringLiteral("b"), Value(2)}});
        // B1 is a continuation byte without a lead and C2 a lead without its continuation. Each
        // turns into one U+FFFD, so both keys become the same text and the later value, 2, stands.
        QTest::newRow("malformed UTF-8 keys that read alike are one key")
            << wrap("<dict><key>F\xb1</key><integer>1</integer><key>F\xc2</key><integer>2</integer></dict>")
            << dict({{QString::fromUtf8("F\xEF\xBF\xBD"), Value(2)}});
        // The quoted entity value contains "]>", so a reader that ended the doctype at the first
        // "]>" would stop in the middle of the declaration and fail on what follows.
        QTest::newRow("comments, PI, doctype with internal subset")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><!DOCTYPE plist [ <!ENTITY x \"]>\"> ]>"
                          "<?pi x?><plist version='1.0'><!-- c --><dict><!-- c --><key>k</key><!-- c --><true/></dict></plist>")
            << dict({{QStringLiteral("k"), Value(true)}});
        QTest::newRow("bare root without plist") << QByteArray("<dict><key>k</key><string>v</string></dict>")
                                                 << dict({{QStringLiteral("k"), Value(QStringLiteral("v"))}});
        // Reading is over once the plist element closes. A second value inside the element is an
        // error instead, as "two values in plist" shows.
        QTest::newRow("trailing content ignored") << QByteArray("<plist><true/></plist>\nanything") << Value(true);
        QTest::newRow("invalid UTF-8 becomes replacement") << wrap("<string>a\xff" "b</string>")
                                                           << Value(QString::fromUtf8("a\xEF\xBF\xBD" "b"));
    }
    void readsLenientInput()
    {
        QFETCH(QByteArray, xml);
        QFETCH(Value, expected);
        QString error;
        auto v = readXml(xml, &error);
        QVERIFY2(v, qPrintable(error));
        QCOMPARE(*v, expected);
    }

    // NaN is unequal to itself, so it can't be a row with an expected value and is tested with
    // isnan.
    void readsNaN()
    {
        auto v = readXml(wrap("<array><real>nan</real><real>NaN</real></array>"));
        QVERIFY(v);
        QVERIFY(std::isnan(v->toArray()->at(0).toReal()));
        QVERIFY(std::isnan(v->toArray()->at(1).toReal()));
    }

    void readsUtf16File()
    {
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><string>\u00e9\U0001F600</string></plist>");
        // The bytes are put together by hand, so both byte orders are covered whatever the host's
        // own order is. For é (00E9) little-endian gives E9 00 and big-endian 00 E9, and the emoji
        // passes through the loop as two code units.
        for (bool little : {true, false}) {
            QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            for (QChar c : text) {
                const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
                bytes += little ? QByteArray() + lo + hi : QByteArray() + hi + lo;
            }
            auto v = readXml(bytes);
            QVERIFY(v);
            QCOMPARE(v->toString(), QStringLiteral("\u00e9\U0001F600"));
        }
    }

    // Input that must fail as a whole: nothing that was read before the error is handed out.
    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("white space only") << QByteArray("  \n ");
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n binary");
        QTest::newRow("text") << QByteArray("hello");
        QTest::newRow("wrong root") << QByteArray("<html><body/></html>");
        QTest::newRow("empty plist") << QByteArray("<plist version=\"1.0\"></plist>");
        QTest::newRow("self-closed plist") << QByteArray("<plist/>");
        // wrap() supplies the plist element, so these are two sibling values where just one is
        // allowed.
        QTest::newRow("two values in plist") << wrap("<true/><false/>");
        QTest::newRow("unbalanced") << wrap("<dict><key>a</key><array></dict>");
        QTest::newRow("mismatched close") << wrap("<string>x</integer>");
        QTest::newRow("unclosed plist") << QByteArray("<plist><dict/>");
        QTest::newRow("stray close") << wrap("</array>");
        QTest::newRow("key outside dict") << wrap("<array><key>k</key></array>");
        QTest::newRow("value without key") << wrap("<dict><string>v</string></dict>");
        QTest::newRow("key without value") << wrap("<dict><key>k</key></dict>");
        // The second key stands where the value of "a" is due.
        QTest::newRow("two keys") << wrap("<dict><key>a</key><key>b</key><true/></dict>");
        QTest::newRow("text between elements") << wrap("<array>x<true/></array>");
        QTest::newRow("unknown tag") << wrap("<array><null/></array>");
        QTest::newRow("nested plist") << wrap("<array><plist/></array>");
        QTest::newRow("element inside string") << wrap("<string>a<b/>c</string>");
        QTest::newRow("unknown entity") << wrap("<string>&boom;</string>");
        QTest::newRow("unterminated entity") << wrap("<string>&amp</string>");
        // The highest code point is U+10FFFF; this is one more. Unlike a lone surrogate, it is
        // refused and not replaced.
        QTest::newRow("reference beyond Unicode") << wrap("<string>&#x110000;</string>");
        QTest::newRow("empty integer") << wrap("<integer></integer>");
        QTest::newRow("bad integer") << wrap("<integer>12a</integer>");
        // This is 2^64, one above the largest integer accepted, and the next row is -2^63 - 1, one
        // below the smallest. Integers fail when out of range, while reals overflow to infinity.
        QTest::newRow("integer above 64 bits") << wrap("<integer>18446744073709551616</integer>");
        QTest::newRow("integer below int64") << wrap("<integer>-9223372036854775809</integer>");
        QTest::newRow("bad real") << wrap("<real>1.2.3</real>");
        QTest::newRow("empty real") << wrap("<real/>");
        QTest::newRow("bad date") << wrap("<date>yesterday</date>");
        QTest::newRow("bad month") << wrap("<date>2001-13-01T00:00:00Z</date>");
        QTest::newRow("text in true") << wrap("<true>yes</true>");
        // The comment never ends, so the plist that follows is part of it and no root is found.
        QTest::newRow("unterminated comment") << QByteArray("<!-- <plist><true/></plist>");
        // Without its closing quote the attribute value runs on to the end of the input.
        QTest::newRow("unterminated attribute") << QByteArray("<plist version=\"1.0><true/></plist>");
        // The input is built from maxNestingDepth while the row's name has the number 65 written
        // out, so a change of the constant moves the test but not the name.
        QTest::newRow("65 levels") << wrap(nested(maxNestingDepth + 1));
        // The self-closing form opens and closes in a single tag, yet it must count as a level
        // just like a start tag. Otherwise the reader would accept a tree that the writer refuses.
        QTest::newRow("65 levels, the last one <array/>")
            << wrap(QByteArray("<array>").repeated(maxNestingDepth) + "<array/>" + QByteArray("</array>").repeated(maxNestingDepth));
        QTest::newRow("65 levels, the last one <dict/>")
            << wrap(QByteArray("<array>").repeated(maxNestingDepth) + "<dict/>" + QByteArray("</array>").repeated(maxNestingDepth));
        QTest::newRow("an encoding that is not known") << QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such\"?><plist><true/></plist>");
        // The declaration contradicts the bytes: the text has one byte per character, so it can't
        // be UTF-16.
        QTest::newRow("UTF-16 declared in ASCII") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><true/></plist>");
        // Far past the limit on purpose. The reader has to give up by its depth check; one that
        // recursed for each level could exhaust the stack before it returned an error.
        QTest::newRow("200000 levels") << wrap(nested(200000));
        // Nothing is ever closed here, and dictionaries take a different path from arrays because
        // a key comes before each level.
        QTest::newRow("deep dicts") << wrap(QByteArray("<dict><key>k</key>").repeated(100000));
    }
    // A refusal must also explain itself, so an empty message fails the test even when the result
    // is right.
    void refusesBadInput()
    {
        QFETCH(QByteArray, xml);
        QString error;
        QVERIFY(!readXml(xml, &error));
        QVERIFY(!error.isEmpty());
    }

    // Reader and writer have to share one limit: what can be read can be written, and nothing is
    // written that could not be read again.
    void acceptsNestingUpToTheLimit()
    {
        auto v = readXml(wrap(nested(maxNestingDepth)));
        QVERIFY(v);
        QVERIFY(!writeXml(*v).isEmpty());
        // One level more than the reader takes: the writer refuses it too.
        auto outer = Array::make({*v});
        // The writer has no error argument here; an empty byte array is how it says no.
        QCOMPARE(writeXml(Value(outer)), QByteArray());
    }

    // plistlib writes an empty list as <array/>: at the deepest level the writer
    // takes it reads, one level deeper it is refused, like a full one.
    void emptyContainersCountForDepth_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("readable");
        QTest::newRow("at the limit") << maxNestingDepth << true;
        QTest::newRow("one level more") << maxNestingDepth + 1 << false;
    }
    void emptyContainersCountForDepth()
    {
        QFETCH(int, levels);
        QFETCH(bool, readable);
        QByteArray out, err;
        // The empty dictionary is the first level and the loop puts levels - 1 lists around it, so
        // the document has exactly that many levels.
        const int rc = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "v = {}\n"
            "for i in range(int(sys.argv[1]) - 1):\n"
            "    v = [v]\n"
            "sys.stdout.buffer.write(plistlib.dumps(v, fmt=plistlib.FMT_XML))\n"), {QString::number(levels)}, &out, &err);
        QVERIFY2(rc == 0, err.constData());
        // Makes sure plistlib did write the self-closing form. If it wrote a start and an end tag,
        // the test would pass without touching the case it is meant for.
        QVERIFY2(out.contains("<dict/>"), out.left(400).constData());
        QString error;
        const auto v = readXml(out, &error);
        QCOMPARE(bool(v), readable);
        if (v)
            QVERIFY(!writeXml(*v).isEmpty());
        else
            QVERIFY2(error.contains(QStringLiteral("nested too deeply")), qPrintable(error));
    }

    void readsTheDeclaredEncoding_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("expected");
        // Byte A4 tells the encodings apart: it is the currency sign in ISO-8859-1 and the euro
        // sign in ISO-8859-15. As UTF-8 neither E9 nor A4 would be valid here.
        const QByteArray body = "<plist version=\"1.0\"><string>caf\xe9 \xa4</string></plist>";
        QTest::newRow("ISO-8859-1") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body << QStringLiteral("caf\u00e9 \u00a4");
        // An alias of the encoding's name, single quotes and spaces around the equals sign must
        // all be understood.
        QTest::newRow("single quotes and spaces") << "<?xml version='1.0' encoding = 'latin1' ?>" + body << QStringLiteral("caf\u00e9 \u00a4");
        QTest::newRow("ISO-8859-15") << "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>" + body << QStringLiteral("caf\u00e9 \u20ac");
        QTest::newRow("windows-1252") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><plist><string>\x80 \x93x\x94</string></plist>")
                                      << QStringLiteral("\u20ac \u201cx\u201d");
        // C3 A9 is é in UTF-8 but two characters in ISO-8859-1, so following the declaration would
        // give a longer string.
        QTest::newRow("byte-order mark wins over the declaration")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xC3\xA9</string></plist>")
            << QStringLiteral("caf\u00e9");
        const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><string>\u00e9\U0001F600</string></plist>");
        // The code units are copied in the host's byte order with no mark in front, so the reader
        // has to recognise the encoding from the pattern of the bytes.
        QTest::newRow("UTF-16 without a byte-order mark")
            << QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2) << QStringLiteral("\u00e9\U0001F600");
        // The mark FF FE 00 00 begins with UTF-16's own mark FF FE, so all four bytes must be
        // looked at before UTF-16 is chosen. The text still declares UTF-16, and the mark has to
        // win. The code points are copied in host order behind a little-endian mark, so the row
        // assumes a little-endian host.
        QTest::newRow("UTF-32 with a byte-order mark")
            << QByteArray("\xFF\xFE\0\0", 4) + [&] {
                   QByteArray bytes;
                   for (char32_t c : utf16.toUcs4())
                       bytes.append(reinterpret_cast<const char *>(&c), 4);
                   return bytes;
               }()
            << QStringLiteral("\u00e9\U0001F600");
    }
    void readsTheDeclaredEncoding()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, expected);
        QString error;
        ReadNotes notes;
        auto v = readXml(xml, &error, &notes);
        QVERIFY2(v, qPrintable(error));
        QCOMPARE(v->toString(), expected);
        // Decoding by the right encoding loses nothing; a U+FFFD put in on the way would set this
        // note.
        QVERIFY(!notes.replacedCharacters);
        // Written in UTF-8, every character comes back.
        QCOMPARE(readXml(writeXml(*v))->toString(), expected);
    }

    // The two notes differ: "replaced" means that some input turned into U+FFFD, "colliding" that
    // keys which differ in the input became the same key of one dictionary because of it. The
    // second implies lost values, so it has to stay false for an ordinary repeated key.
    void notesWhatReadingReplaced_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("colliding");
        QTest::newRow("ASCII") << wrap("<dict><key>a</key><string>b</string></dict>") << false << false;
        // A U+FFFD that the file itself contains is a valid character and must not be mistaken for
        // a replacement.
        QTest::newRow("U+FFFD written out as such") << wrap("<dict><key>\xEF\xBF\xBD</key><string>\xEF\xBF\xBD</string></dict>") << false << false;
        QTest::newRow("a key written twice") << wrap("<dict><key>a</key><true/><key>a</key><false/></dict>") << false << false;
        QTest::newRow("a byte that is no UTF-8 in a value") << wrap("<string>caf\xe9</string>") << true << false;
        // The bad byte comes after a run of 100 valid ones, so a check that looked at the start of
        // a value alone would miss it.
        QTest::newRow("a long value") << wrap("<string>" + QByteArray(100, 'x') + "\xC3</string>") << true << false;
        QTest::newRow("a byte that is no UTF-8 in a key") << wrap("<dict><key>caf\xe9</key><true/></dict>") << true << false;
        QTest::newRow("a lone surrogate reference") << wrap("<string>&#xD800;</string>") << true << false;
        // The surrogate is placed in the text as a raw code unit, not as a reference, so here it
        // is the UTF-16 decoding that meets it.
        const QString lone = QStringLiteral("<string>") + QChar(0xD800) + QStringLiteral("</string>");
        QTest::newRow("a lone surrogate in UTF-16")
            << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(lone.utf16()), lone.size() * 2) << true << false;
        // 82 A0 is a valid two-byte character in Shift_JIS, while FF stands for none, so exactly
        // one byte needs replacing.
        QTest::newRow("a byte the declared encoding lacks")
            << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><plist><string>\x82\xa0\xff</string></plist>") << true << false;
        QTest::newRow("keys that read alike")
            << wrap("<dict><key>F\xb1</key><integer>1</integer><key>G</key><true/><key>F\xc2</key><integer>2</integer></dict>") << true << true;
        // One of the two keys is exact and the other becomes equal to it by replacement; one
        // replaced key is enough for a collision.
        QTest::newRow("a key that reads like one written out")
            << wrap("<dict><key>F\xEF\xBF\xBD</key><integer>1</integer><key>F\xc2</key><integer>2</integer></dict>") << true << true;
        QTest::newRow("keys of lone surrogate references")
            << wrap("<dict><key>&#xD800;</key><integer>1</integer><key>&#xDC00;</key><integer>2</integer></dict>") << true << true;
        // Keys are compared within one dictionary, so equal results in two separate ones lose
        // nothing and are no collision.
        QTest::newRow("keys that read alike in different dictionaries")
            << wrap("<array><dict><key>F\xb1</key><true/></dict><dict><key>F\xc2</key><true/></dict></array>") << true << false;
    }
    void notesWhatReadingReplaced()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, replaced);
        QFETCH(bool, colliding);
        QString error;
        ReadNotes notes;
        QVERIFY2(readXml(xml, &error, &notes), qPrintable(error));
        QCOMPARE(notes.replacedCharacters, replaced);
        QCOMPARE(notes.collidingKeys, colliding);
    }

    // Strings under the key that ReadOptions names are held as the file's UTF-8
    // where it is their exact form, and read plainly otherwise; either way the
    // values, the notes and the text written back are those of a plain read.
    void readsTheStringsOfOneKeyAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("held");
        QTest::newRow("ASCII") << QByteArray("a plain note of some length, longer than a step") << true;
        QTest::newRow("accents, CJK and outside the BMP") << QByteArray("caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 end") << true;
        QTest::newRow("entities") << QByteArray("a &amp; b &lt; c &gt; d &quot;q&quot; &#x263A; &#128512;") << true;
        QTest::newRow("character data") << QByteArray("x <![CDATA[<not a tag> & so]]> y") << true;
        QTest::newRow("a comment inside") << QByteArray("before<!-- gone -->after") << true;
        QTest::newRow("CR LF line ends") << QByteArray("line one\r\nline two\r\n") << true;
        QTest::newRow("U+FFFD written out as such") << QByteArray("\xEF\xBF\xBD") << true;
        QTest::newRow("a byte that is no UTF-8") << QByteArray("caf\xE9 au lait") << false;
        // The reference turns into U+FFFD, which has a proper UTF-8 form, so the string can be
        // held that way even though a replacement was noted. The next row has the surrogate as raw
        // bytes, which are not valid UTF-8, and is read plainly.
        QTest::newRow("a lone surrogate reference") << QByteArray("x&#xD800;y") << true;
        QTest::newRow("an encoded surrogate") << QByteArray("x\xED\xA0\x80y") << false;
        QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBFtext") << false;
        // EF BF BF encodes U+FFFF: well-formed UTF-8, but still sent down the plain path.
        QTest::newRow("a noncharacter") << QByteArray("text\xEF\xBF\xBF") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void readsTheStringsOfOneKeyAsUtf8()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, held);
        // The same content appears under another key, under the named key and inside an array,
        // which shows that the option affects just the string directly under the key it names.
        const QByteArray xml = wrap("<dict>\n\t<key>Other</key>\n\t<string>" + content + "</string>\n\t<key>TextString</key>\n\t<string>"
                                    + content + "</string>\n\t<key>List</key>\n\t<array><string>" + content
                                    + "</string></array>\n</dict>");
        QString error;
        ReadNotes plainNotes, notes;
        // The read without options is the yardstick: values, written bytes and notes of the second
        // read are compared with it rather than with literals.
        const auto plain = readXml(xml, &error, &plainNotes);
        QVERIFY2(plain, qPrintable(error));
        const auto read = readXml(xml, &error, &notes, ReadOptions{QStringLiteral("TextString")});
        QVERIFY2(read, qPrintable(error));
        const Dictionary &d = *read->dictionaryIf();
        QCOMPARE(d.find_ptr(QStringLiteral("TextString"))->isUtf8(), held);
        // stringIf() must give a string here, so these two are held in the ordinary form whatever
        // the content is.
        QVERIFY(d.find_ptr(QStringLiteral("Other"))->stringIf());
        QVERIFY(d.find_ptr(QStringLiteral("List"))->arrayIf()->at(0).stringIf());
        QCOMPARE(d.find_ptr(QStringLiteral("TextString"))->toString(), plain->dictionaryIf()->string(QStringLiteral("TextString")));
        QCOMPARE(*read, *plain);
        QCOMPARE(writeXml(*read), writeXml(*plain));
        QCOMPARE(notes.replacedCharacters, plainNotes.replacedCharacters);
        QCOMPARE(notes.markup, plainNotes.markup);
    }

    void readsTheStringsOfOneKeyAsUtf8OnEveryThread()
    {
        QByteArray body = "<dict>\n";
        // The 4000 records come to about 400 KB, far more than the 16 KB threshold set below.
        for (int i = 0; i < 4000; ++i)
            body += "\t<key>r" + QByteArray::number(i) + "</key>\n\t<dict>\n\t\t<key>TextString</key>\n\t\t<string>note "
                    + QByteArray::number(i) + " caf\xC3\xA9 &amp; more</string>\n\t</dict>\n";
        body += "</dict>";
        const QByteArray xml = wrap(body);
        const size_t before = tuning::parallelReadBytes;
        // The threshold is global, so it is restored straight after the read and before any check:
        // a failing QVERIFY returns at once and would leave the low value behind for the tests
        // that follow.
        tuning::parallelReadBytes = 16 * 1024;
        const auto read = readXml(xml, nullptr, nullptr, ReadOptions{QStringLiteral("TextString")});
        tuning::parallelReadBytes = before;
        QVERIFY(read);
        const Dictionary &records = *read->dictionaryIf();
        QCOMPARE(records.size(), 4000);
        for (const auto &[key, record] : records) {
            const Value *text = record.dictionaryIf()->find_ptr(QStringLiteral("TextString"));
            QVERIFY2(text && text->isUtf8(), qPrintable(key));
            // Dropping the "r" from the key gives the record's number, so "r17" must hold "note 17
            // ...". A piece joined in the wrong place would show up as a wrong number.
            QCOMPARE(text->toString(), QStringLiteral("note %1 café & more").arg(key.mid(1)));
        }
        // The comparison read runs with the usual threshold and no options, and must lead to the
        // same bytes.
        QCOMPARE(writeXml(*read), writeXml(*readXml(xml)));
    }

    void everyTruncationIsRefused()
    {
        const QByteArray whole = readFixture(QStringLiteral("plist/datafile.plist"));
        QVERIFY(readXml(whole));
        // Cutting inside the final "</plist>\n" still leaves every value read, so stop before it.
        const qsizetype end = whole.lastIndexOf("</plist>");
        // Starts with the empty prefix and parses from the beginning each time, so the work grows
        // with the square of the fixture's size; a much larger fixture would make this slow.
        for (qsizetype n = 0; n < end; ++n)
            QVERIFY2(!readXml(whole.left(n)), qPrintable(QStringLiteral("prefix of %1 bytes was read").arg(n)));
    }

    void writesPlatformLayout()
    {
        // Keys go in out of order on purpose, because the writer must sort them. The values cover
        // the layout rules: empty containers, number forms, escapes and wrapped data.
        auto root = Dictionary::make();
        // The float is widened to a double before it is written, so the text is
        // 0.10000000149011612 and not 0.1.
        root->insert(QStringLiteral("b"), Value(float(0.1f)));
        root->insert(QStringLiteral("a"), arr({Value(true), Value(false), Value(QString()), Value(Array::make()),
                                               Value(Dictionary::make())}));
        root->insert(QStringLiteral("\uFF01"), Value(1));
        root->insert(QStringLiteral("\U0001F600"), Value(-2));
        root->insert(QStringLiteral("B"), Value::unsignedInteger(18446744073709551615ull));
        // The extra 0.9 seconds must vanish from the text, which ends in 12:00:01.
        root->insert(QStringLiteral("d"), Value(Date{at(1900, 1, 1, 12, 0, 1) + 0.9}));
        // Just &, < and > are escaped; the quotation marks stay as they are, since they need no
        // escape outside an attribute.
        root->insert(QStringLiteral("e"), Value(QStringLiteral("x & <y> \"z\" \u00e9")));
        // 60 bytes make 80 Base64 characters. One level deep a line holds 68, which leaves 12 for
        // the second line.
        root->insert(QStringLiteral("f"), Value(QByteArray(60, 'x')));
        root->insert(QStringLiteral("r"), arr({Value(150.0), Value(std::numeric_limits<double>::infinity()), Value(1e300),
                                               Value(-0.0)}));
        const QByteArray expected =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>B</key>\n\t<integer>18446744073709551615</integer>\n"
            "\t<key>a</key>\n\t<array>\n\t\t<true/>\n\t\t<false/>\n\t\t<string></string>\n\t\t<array/>\n\t\t<dict/>\n\t</array>\n"
            "\t<key>b</key>\n\t<real>0.10000000149011612</real>\n"
            "\t<key>d</key>\n\t<date>1900-01-01T12:00:01Z</date>\n"
            "\t<key>e</key>\n\t<string>x &amp; &lt;y&gt; \"z\" \xc3\xa9</string>\n"
            "\t<key>f</key>\n\t<data>\n"
            "\teHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4\n"
            "\teHh4eHh4eHh4\n"
            "\t</data>\n"
            "\t<key>r</key>\n\t<array>\n\t\t<real>150</real>\n\t\t<real>+infinity</real>\n\t\t<real>1e+300</real>\n"
            "\t\t<real>-0</real>\n\t</array>\n"
            // UTF-16 code units: U+1F600 (D83D DE00) sorts before U+FF01.
            "\t<key>\xF0\x9F\x98\x80</key>\n\t<integer>-2</integer>\n"
            "\t<key>\xEF\xBC\x81</key>\n\t<integer>1</integer>\n"
            "</dict>\n"
            "</plist>\n";
        QCOMPARE(writeXml(Value(root)), expected);
    }

    // The length is 76 less 8 for each level, with a floor of 12: three deep gives 76 - 24 = 52,
    // and eight deep gives 76 - 64 = 12. Ten deep would come out negative, so the floor applies.
    // The lengths are multiples of 4, so a line never splits a Base64 group.
    void writesDataLinesByDepth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("lineLength");
        QTest::newRow("root") << 0 << 76;
        QTest::newRow("in a dict") << 1 << 68;
        QTest::newRow("three deep") << 3 << 52;
        QTest::newRow("eight deep") << 8 << 12;
        QTest::newRow("ten deep") << 10 << 12;
    }
    void writesDataLinesByDepth()
    {
        QFETCH(int, depth);
        QFETCH(int, lineLength);
        // 500 bytes encode to 668 characters, enough for several lines at any depth in the table;
        // at the root that is eight lines of 76 and one of 60.
        const QByteArray bytes(500, '\xA5');
        Value v(bytes);
        for (int i = 0; i < depth; ++i)
            v = arr({v});
        const QByteArray xml = writeXml(v);
        const QByteArray tabs(depth, '\t');
        const QList<QByteArray> lines = xml.split('\n');
        const qsizetype open = lines.indexOf(tabs + "<data>");
        // indexOf gives -1 when the indented tag is missing, and the XML header comes before it,
        // so a valid position is above 0.
        QCOMPARE_GT(open, 0);
        QByteArray joined;
        qsizetype i = open + 1;
        for (; !lines[i].endsWith("</data>"); ++i) {
            QVERIFY2(lines[i].startsWith(tabs), lines[i].constData());
            const QByteArray text = lines[i].mid(depth);
            QCOMPARE_LE(text.size(), lineLength);
            // Just the last line before the end tag may be short; the ones before it must be
            // filled completely.
            if (!lines[i + 1].endsWith("</data>"))
                QCOMPARE(text.size(), lineLength);
            joined += text;
        }
        QCOMPARE(lines[i], tabs + "</data>");
        // The tabs were cut off before joining, so this also shows that no character was lost or
        // repeated at a line break.
        QCOMPARE(QByteArray::fromBase64(joined), bytes);
    }

    void writesDatesInWholeSecondsUtc_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("reference") << 0.0 << QByteArray("2001-01-01T00:00:00Z");
        QTest::newRow("fraction cut") << 0.75 << QByteArray("2001-01-01T00:00:00Z");
        // Rounding goes down, not towards zero: cutting the fraction off -0.5 would give 0 and the
        // wrong day.
        QTest::newRow("negative fraction rounds down") << -0.5 << QByteArray("2000-12-31T23:59:59Z");
        QTest::newRow("1900") << at(1900, 1, 1) << QByteArray("1900-01-01T00:00:00Z");
        QTest::newRow("2100") << at(2100, 1, 1, 12, 30, 45) << QByteArray("2100-01-01T12:30:45Z");
        QTest::newRow("year 1") << at(1, 1, 1) << QByteArray("0001-01-01T00:00:00Z");
        QTest::newRow("9999") << at(9999, 12, 31, 23, 59, 59) << QByteArray("9999-12-31T23:59:59Z");
        QTest::newRow("leap day 2000") << at(2000, 2, 29, 6, 7, 8) << QByteArray("2000-02-29T06:07:08Z");
        // Midnight of the last day of 9999 plus one day. The year then needs five digits, and the
        // reader has to accept them too, as the text is read back.
        QTest::newRow("year 10000") << at(9999, 12, 31) + 86400.0 << QByteArray("10000-01-01T00:00:00Z");
    }
    void writesDatesInWholeSecondsUtc()
    {
        QFETCH(double, seconds);
        QFETCH(QByteArray, text);
        const QByteArray xml = writeXml(Value(Date{seconds}));
        QVERIFY2(xml.contains("<date>" + text + "</date>"), xml.constData());
        auto back = readXml(xml);
        QVERIFY(back);
        // The fraction is lost in writing, so the value to expect is the floor of the input: -0.5
        // comes back as -1.
        QCOMPARE(back->toDate().secondsSinceReference, std::floor(seconds));
    }

    // At about 31.6 million seconds a year, 3.0e16 seconds is close to a billion years. The
    // remaining rows are numbers for which no calendar date exists at all.
    void extremeDatesStayReadable_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::newRow("a billion years on") << 3.0e16;
        QTest::newRow("a billion years back") << -3.0e16;
        QTest::newRow("beyond any calendar") << 1.0e300;
        QTest::newRow("before any calendar") << -1.0e300;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    }
    void extremeDatesStayReadable()
    {
        QFETCH(double, seconds);
        const QByteArray once = writeXml(Value(Date{seconds}));
        auto back = readXml(once);
        QVERIFY2(back && back->isDate(), once.constData());
        // The seconds themselves aren't compared, as such a value need not survive. What has to
        // hold is that the text is a readable date and that writing it again changes nothing.
        QCOMPARE(writeXml(*back), once);
    }

    // The values need the full range and digits of a double: the largest finite one, the smallest
    // positive one, and numbers without a short binary form. A float's 0.1 is a different double
    // from 0.1 and so has its own row.
    void realsReadBackExactly_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("0.1") << 0.1;
        QTest::newRow("float 0.1") << double(0.1f);
        QTest::newRow("third") << 1.0 / 3.0;
        QTest::newRow("max") << std::numeric_limits<double>::max();
        QTest::newRow("denormal") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("negative") << -123456.789e-200;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }
    void realsReadBackExactly()
    {
        QFETCH(double, value);
        auto back = readXml(writeXml(Value(value)));
        QVERIFY(back);
        QCOMPARE(back->toReal(), value);
    }

    void readsLenientFixture()
    {
        auto v = readXml(readFixture(QStringLiteral("plist/lenient.plist")));
        QVERIFY(v);
        auto d = v->toDictionary();
        // The length of 22 is given because the string contains a NUL, which would otherwise end
        // it after "nul".
        QCOMPARE(d->string(QStringLiteral("Control")), QStringView(u"bell\a escape\x1b nul\0 end", 22).toString());
        QCOMPARE(d->string(QStringLiteral("CR")), QStringLiteral("one\rtwo\r\nthree"));
        QCOMPARE(d->string(QStringLiteral("Entities")), QStringLiteral("&<>\"'AB\U0001F600\U0001F600"));
        QCOMPARE(d->value(QStringLiteral("Data")).toData(), QByteArray("\x00\x01\x02\x03", 4));
        // Empty elements must keep their type and not turn into a missing value.
        QVERIFY(d->value(QStringLiteral("Empty string")).isString());
        QVERIFY(d->value(QStringLiteral("Empty dict")).isDictionary());
        QVERIFY(d->value(QStringLiteral("Empty array")).isArray());
        // Written back and read again, the raw characters survive.
        auto again = readXml(writeXml(*v));
        QVERIFY(again);
        QCOMPARE(*again, *v);
    }

    // plistlib wrote the fixtures; it must find our rewrite equal to its own file.
    void plistlibFindsOurRewriteEqual_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("values") << QStringLiteral("plist/values.plist");
        QTest::newRow("datafile") << QStringLiteral("plist/datafile.plist");
    }
    void plistlibFindsOurRewriteEqual()
    {
        QFETCH(QString, fixture);
        QString error;
        auto v = readFile(testsupport::fixturePath(fixture), &error);
        QVERIFY2(v, qPrintable(error));
        // The folder and the rewritten file are removed when this goes out of scope, which is
        // after Python has finished with them.
        QTemporaryDir dir;
        const QString ours = dir.filePath(QStringLiteral("ours.plist"));
        QVERIFY2(writeXmlFile(ours, *v, &error), qPrintable(error));
        QByteArray out, err;
        // The script exits with 0 just when both files load and compare equal. If plistlib can't
        // parse one, the exception also gives a nonzero code and its text goes to the error
        // output.
        const int rc = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "b = plistlib.load(open(sys.argv[2], 'rb'))\n"
            "sys.exit(0 if a == b else 1)\n"), {testsupport::fixturePath(fixture), ours}, &out, &err);
        QVERIFY2(rc == 0, err.constData());
    }

    // And the other way round: what plistlib writes from our output reads back equal.
    void weReadPlistlibsRewriteOfOurOutput()
    {
        // The values sit at the limits both sides share: the largest unsigned and smallest signed
        // 64-bit integers, the year 1, where Python's dates begin, and text with markup characters
        // and white space that must not be trimmed.
        auto root = Dictionary::make();
        root->insert(QStringLiteral("text"), Value(QStringLiteral("\u00e9 \U0001F600 & <tag> \t\n")));
        root->insert(QStringLiteral("float"), Value(float(0.1f)));
        root->insert(QStringLiteral("big"), Value::unsignedInteger(18446744073709551615ull));
        root->insert(QStringLiteral("min"), Value(std::numeric_limits<qint64>::min()));
        root->insert(QStringLiteral("dates"), arr({Value(Date{at(1900, 1, 1)}), Value(Date{at(2100, 12, 31, 23, 59, 59)}),
                                                   Value(Date{at(1, 1, 1)})}));
        root->insert(QStringLiteral("data"), Value(QByteArray(1000, '\x7f')));
        root->insert(QStringLiteral("nested"), arr({dict({{QStringLiteral("k"), Value(true)}}), arr({}), Value(-0.5)}));
        const QByteArray ours = writeXml(Value(root));
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("ours.plist")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ours);
        // Closing flushes the buffered bytes, so Python sees the whole file.
        f.close();
        QByteArray out, err;
        // The script writes to the raw output buffer, so Python translates neither line ends nor
        // the encoding.
        const int rc = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "v = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "sys.stdout.buffer.write(plistlib.dumps(v, fmt=plistlib.FMT_XML))\n"), {f.fileName()}, &out, &err);
        QVERIFY2(rc == 0, err.constData());
        auto back = readXml(out);
        QVERIFY(back);
        QCOMPARE(*back, Value(root));
    }

    void readFileReportsMissingFile()
    {
        QString error;
        QVERIFY(!readFile(QStringLiteral("/nonexistent/folder/file.plist"), &error));
        // The message has to name the file, so that a user can tell which one could not be read.
        QVERIFY2(error.contains(QStringLiteral("file.plist")), qPrintable(error));
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
NORVANE_TEST_MAIN(TestXml)
#include "test_xml.moc"
