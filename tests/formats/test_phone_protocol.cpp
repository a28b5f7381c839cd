// The pieces of the phone protocol that need no server: which titles may
// become files, how the list reply is decoded (plain values only), how a
// download's text is told apart, and which names and files fit the form.

#include "TestSupport.h"

#include "platform/plist/KeyedArchive.h"
#include "platform/plist/PropertyList.h"
#include "formats/PhoneProtocol.h"

#include <QTest>

using plist::Array;
using plist::Dictionary;
using plist::Value;

namespace {

// Checks the phone protocol's helpers on values built in memory, with no connection opened. List
// replies are made by archiving small dictionaries and giving the bytes to the decoder, which
// answers with a sorted list or with nothing at all. Titles, download texts and form parts go
// straight to the function that judges them, mostly from tables of input and expected answer. The
// boundary search is also run over every way of cutting a file into three pieces, and must agree
// with the search over the whole.
Value entry(const QString &title)
{
    auto d = Dictionary::make();
    d->insert(QStringLiteral("title"), Value(title));
    return Value(d);
}

// Opens the optional without a check, so a caller must first verify that the list was decoded.
QStringList titles(const std::optional<QList<plist::DictionaryPtr>> &list)
{
    QStringList result;
    for (const auto &e : *list)
        result.append(e->string(QStringLiteral("title")));
    return result;
}

}  // namespace

// The slots share no state, and each builds its own input, so they can run alone or in any order.
class TestPhoneProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void downloadableTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("downloadable");
        QTest::newRow("plain") << "Alpha" << true;
        QTest::newRow("spaces and accents") << QStringLiteral("Caf\u00e9 list") << true;
        QTest::newRow("empty") << "" << false;
        // A title becomes a file name, so a separator of either kind would make it a path. The
        // names "." and ".." below stand for folders.
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("leading dot") << ".hidden" << false;
        QTest::newRow("NUL") << QStringLiteral("x") + QChar(0) + QStringLiteral("y") << false;
        QTest::newRow("line break") << "x\ny" << false;
        // The limit is 255 bytes for the whole name: 251 and the 4 of ".nv3" just fit, and 252
        // make 256.
        QTest::newRow("251 bytes with .nv3") << QString(251, QLatin1Char('x')) << true;
        QTest::newRow("252 bytes with .nv3") << QString(252, QLatin1Char('x')) << false;
        // The length counts in UTF-8 bytes, not characters: 130 letters of two bytes each are 260
        // bytes before the ending is added.
        QTest::newRow("multi-byte too long") << QString(130, QChar(0x00e9)) << false;
        // Text of either direction is a name; a mark that reorders it is not.
        QTest::newRow("right-to-left letters") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627")
                                               << true;
        // With U+202E in the middle, "invoice" and "fdp" would be shown as "invoicepdf", a name
        // other than the stored one. Each mark gets a row named by its code point.
        for (const char16_t mark : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067',
                                    u'\u2068', u'\u2069', u'\u200E', u'\u200F', u'\u061C'})
            QTest::addRow("bidirectional control U+%04X", unsigned(mark))
                << QStringLiteral("invoice") + QChar(mark) + QStringLiteral("fdp") << false;
    }
    void downloadableTitles()
    {
        QFETCH(QString, title);
        QFETCH(bool, downloadable);
        QCOMPARE(phone::isDownloadableTitle(title), downloadable);
    }

    void listIsSortedWithoutRegardToCase()
    {
        // The entries go in with beta first, so the order checked below comes from the decoder and
        // not from the reply.
        const auto list =
            phone::decodeWiFiList(plist::encodeKeyedArchive(Value(Array::make({entry("beta"), entry("Alpha"), entry("gamma")}))));
        QVERIFY(list);
        QCOMPARE(titles(list), (QStringList{"Alpha", "beta", "gamma"}));
        // An empty list is a valid answer: the optional holds a value, and that value has no
        // entries. Only a reply that cannot be decoded gives an empty optional.
        const auto empty = phone::decodeWiFiList(plist::encodeKeyedArchive(Value(Array::make())));
        QVERIFY(empty);
        QVERIFY(empty->isEmpty());
    }

    void onlyPlainListsDecode_data()
    {
        QTest::addColumn<Value>("root");
        QTest::addColumn<bool>("decodes");
        // Puts the value under test beside a valid title, so that value alone decides whether the
        // list decodes.
        auto withExtra = [](Value extra) {
            auto d = Dictionary::make();
            d->insert(QStringLiteral("title"), Value(QStringLiteral("A")));
            d->insert(QStringLiteral("extra"), std::move(extra));
            return Value(Array::make({Value(d)}));
        };
        QTest::newRow("numbers and nested plain values")
            << withExtra(Value(Array::make({Value(qint64(3)), Value(2.5), Value(true)}))) << true;
        // Dates and data can be stored in a property list, yet the decoder refuses them even under
        // a key other than the title.
        QTest::newRow("a date") << withExtra(Value(plist::Date{0})) << false;
        QTest::newRow("data") << withExtra(Value(QByteArray("x"))) << false;
        // The class name key makes the dictionary stand for an object of that class instead of a
        // plain dictionary.
        auto foreign = Dictionary::make();
        foreign->insert(plist::classNameKey, Value(QStringLiteral("NSURL")));
        QTest::newRow("an object of another class") << withExtra(Value(foreign)) << false;
        // This dictionary would be a good entry, but the root has to be an array.
        QTest::newRow("root a dictionary") << entry("A") << false;
        QTest::newRow("root a string") << Value(QStringLiteral("A")) << false;
        // One bad entry refuses the whole list; the good entry before it is not returned alone.
        QTest::newRow("an entry that is a string") << Value(Array::make({entry("A"), Value(QStringLiteral("B"))}))
                                                    << false;
        // The title has to be a string; a number is not converted to one.
        auto numberTitle = Dictionary::make();
        numberTitle->insert(QStringLiteral("title"), Value(qint64(7)));
        QTest::newRow("a title that is a number") << Value(Array::make({Value(numberTitle)})) << false;
    }
    void onlyPlainListsDecode()
    {
        QFETCH(Value, root);
        QFETCH(bool, decodes);
        const QByteArray archive = plist::encodeKeyedArchive(root);
        // An empty archive also decodes to nothing, so without this check a failed encoding would
        // pass in every row that expects a refusal.
        QVERIFY(!archive.isEmpty());
        QCOMPARE(phone::decodeWiFiList(archive).has_value(), decodes);
    }

    void notArchivesDecodeToNothing()
    {
        // Bytes of no use give an empty optional: no reply at all, a web page in place of the
        // list, and a reply one byte over the size limit.
        QVERIFY(!phone::decodeWiFiList(QByteArray()));
        QVERIFY(!phone::decodeWiFiList("<html><body>Router</body></html>"));
        QVERIFY(!phone::decodeWiFiList(QByteArray(phone::maxListReplyBytes + 1, 'x')));
        // A plain property list of the right shape is no keyed archive.
        QVERIFY(!phone::decodeWiFiList(plist::writeBinary(Value(Array::make({entry("A")})))));
    }

    void downloadTextIsToldApart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The enum passes through the table as its number, and a failed comparison prints numbers
        // too.
        QTest::addColumn<int>("reply");
        QTest::newRow("empty") << QByteArray() << int(phone::DownloadReply::Empty);
        QTest::newRow("not found") << QByteArray("File not found") << int(phone::DownloadReply::FileNotFound);
        // The message must be the entire text; a single line feed after it already makes the reply
        // something else.
        QTest::newRow("not found and more") << QByteArray("File not found\n") << int(phone::DownloadReply::Other);
        // A leading mark is left out of the comparison with the message. Alone, as in the row
        // after this one, it still counts as content, so the reply is not Empty.
        QTest::newRow("not found after a byte-order mark")
            << QByteArray("\xEF\xBB\xBF" "File not found") << int(phone::DownloadReply::FileNotFound);
        QTest::newRow("a byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << int(phone::DownloadReply::Other);
        // The CurrentlySelected key in a few tags is enough to be taken for a datafile, although
        // no dict encloses it.
        QTest::newRow("datafile") << QByteArray("<plist><key>CurrentlySelected</key></plist>")
                                  << int(phone::DownloadReply::Datafile);
        QTest::newRow("anything else") << QByteArray("<html/>") << int(phone::DownloadReply::Other);
    }
    void downloadTextIsToldApart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, reply);
        QCOMPARE(int(phone::classifyDownload(bytes)), reply);
    }

    void formNamesAndFiles()
    {
        // A quote would end the quoted name inside the part's header, and a line break would start
        // a header line of its own.
        QVERIFY(phone::fitsMultipartName(QStringLiteral("My File.nv3")));
        QVERIFY(!phone::fitsMultipartName(QStringLiteral("a\"b.nv3")));
        QVERIFY(!phone::fitsMultipartName(QStringLiteral("a\r\nContent-Type: x.nv3")));
        // The boundary text matters only at the start of a line, so after a space it is ordinary
        // content.
        QVERIFY(phone::fitsMultipartFile("text --0xKhTmLbOuNdArY"));
        QVERIFY(!phone::fitsMultipartFile("text\r\n--0xKhTmLbOuNdArY"));
        // The header names the boundary without the two hyphens that stand before it in the body.
        QCOMPARE(phone::multipartContentType(), QByteArray("multipart/form-data; boundary=0xKhTmLbOuNdArY"));
    }

    // A file sent in pieces holds the boundary line wherever the pieces are cut.
    void aBoundaryLineIsFoundAcrossPieces_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fits");
        QTest::newRow("a line inside") << QByteArray("<a>\r\n--0xKhTmLbOuNdArY</a>") << false;
        QTest::newRow("a line at the start") << QByteArray("\r\n--0xKhTmLbOuNdArY--") << false;
        QTest::newRow("a line at the end") << QByteArray("</plist>\r\n--0xKhTmLbOuNdArY") << false;
        // The line must begin after CR LF; a bare LF before it is not enough.
        QTest::newRow("no line break before it") << QByteArray("<a>\n--0xKhTmLbOuNdArY</a>") << true;
        // The last letter of the boundary is missing, so a search that accepted a partial match at
        // the end of the file would fail here.
        QTest::newRow("a line cut short") << QByteArray("<a>\r\n--0xKhTmLbOuNdAr") << true;
        // CR LF and one hyphen match the first three bytes, then a CR breaks the match. The search
        // has to begin again with that same CR, or it would miss the real line.
        QTest::newRow("a false start, then a line") << QByteArray("\r\n-\r\n--0xKhTmLbOuNdArY") << false;
    }
    void aBoundaryLineIsFoundAcrossPieces()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, fits);
        // The whole file is judged first, so the cuts below are measured against an answer already
        // known to be right.
        QCOMPARE(phone::fitsMultipartFile(file), fits);
        const qsizetype n = file.size();
        // Every cut into two pieces, and into three (the middle one as short as one byte, or empty).
        for (qsizetype i = 0; i <= n; ++i) {
            // Starting j at i gives the empty middle piece, and j equal to n an empty last one. A
            // file of n bytes has (n + 1)(n + 2) / 2 such cuts: the 21 bytes of the line at the
            // start give 253.
            for (qsizetype j = i; j <= n; ++j) {
                const QList<QByteArray> pieces{file.left(i), file.mid(i, j - i), file.mid(j)};
                // Reports the two cut positions, since the row's name alone would not tell which
                // cut failed.
                if (phone::fitsMultipartFile(pieces) != fits)
                    QFAIL(qPrintable(QStringLiteral("cut at %1 and %2").arg(i).arg(j)));
            }
        }
        // No pieces hold no boundary line, so an empty list fits.
        QCOMPARE(phone::fitsMultipartFile(QList<QByteArray>{}), true);
    }

    void urlsAndTexts()
    {
        QCOMPARE(phone::basePath(QStringLiteral("127.0.0.1"), QStringLiteral("8080")),
                 QStringLiteral("http://127.0.0.1:8080/"));
        // Without a base address there is no URL, rather than one with an empty host.
        QCOMPARE(phone::wifiDocumentURL(QString()), QUrl());
        QCOMPARE(phone::wifiDocumentURL(QStringLiteral("http://127.0.0.1:8080/")).toString(),
                 QStringLiteral("http://127.0.0.1:8080/"));
        // The base already ends with a slash and the path brings its own, hence the two in a row.
        // The space in the title is percent-encoded, and the ending is added as given.
        QCOMPARE(phone::datafileURL(QStringLiteral("http://10.0.0.2:8080/"), QStringLiteral("My File"),
                                    QStringLiteral(".nv3"))
                     .toString(QUrl::FullyEncoded),
                 QStringLiteral("http://10.0.0.2:8080//My%20File.nv3"));
        QCOMPARE(phone::downloadFailureText(QStringLiteral("D"), QStringLiteral("R"), 99),
                 QStringLiteral("Description = D\n\nReason = R\n\nCode = 99"));
        QCOMPARE(phone::uploadFailureText(QStringLiteral("D"), QStringLiteral("R"), 1),
                 QStringLiteral("Description = D\n\nReason = R\n\nCode = 1"));
        // Ports are text, the form in which basePath takes them, and the two sides use different
        // ones.
        QCOMPARE(phone::mobilePort(), QStringLiteral("8088"));
        QCOMPARE(phone::desktopPort(), QStringLiteral("8080"));
    }
};

NORVANE_TEST_MAIN(TestPhoneProtocol)
#include "test_phone_protocol.moc"
