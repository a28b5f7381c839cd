// Reading a CSV file a piece at a time: whatever falls across the end of a piece
// or of a batch of pieces (a line break in quotes, a character of several
// bytes, a CR LF, the mark, an open quote at the end, an empty last line) reads
// as the whole file read at once does; and a file that gives nothing says why,
// as the reading of a whole file does.

#include "TestSupport.h"

#include "formats/DelimitedText.h"
#include "formats/ImportTextReading.h"
#include "platform/text/Windows1252.h"

#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using ImportTextReading::Status;

namespace {

// Gives the same bytes to the import reader in two ways, whole and cut into pieces of chosen
// sizes, and expects equal records, counts and status. The piece and batch sizes are a setting
// shared by everything that reads through ImportTextReading, so they are set before a read and put
// back afterwards. In-memory cases go through a buffer that feeds a record collector; the on-disk
// cases call the reader that takes a path. Expected records are written as joined lines to keep
// the tables readable.
struct Read {
    Status status = Status::Unreadable;
    DelimitedText::Records parsed;
};

// The status starts as Unreadable and changes only if the buffer opens and is read, so a failed
// open cannot pass for a file without records.
Read readInPieces(const QByteArray &bytes, QChar separator, qsizetype pieceBytes, qsizetype batchBytes)
{
    ImportTextReading::setPieceSizesForTesting(pieceBytes, batchBytes);
    QBuffer device;
    device.setData(bytes);
    Read read;
    if (device.open(QIODevice::ReadOnly)) {
        // The reader hands its text to this collector as it goes. The records are taken only after
        // the read has returned, when a last line without a line end is in as well.
        DelimitedText::RecordsInPieces records(separator);
        read.status = ImportTextReading::readTextInPieces(device, records);
        read.parsed = records.takeRecords();
    }
    // Zero for both sizes goes back to the sizes as shipped.
    ImportTextReading::setPieceSizesForTesting(0, 0);
    return read;
}

// Records as one line each: values joined by "|".
QStringList shown(const QList<QStringList> &records)
{
    // A value holding "|" would look like two values, so the test bytes contain none. An empty
    // value leaves nothing beside its bar: an empty first value before a filled-in one shows as
    // "|<MISSING FIELD>".
    QStringList lines;
    for (const QStringList &values : records)
        lines.append(values.join(QLatin1Char('|')));
    return lines;
}

QByteArray encoded(const QString &text, QStringConverter::Encoding encoding)
{
    // The mark comes first in the result: "a" in UTF-16 little-endian becomes the four bytes FF FE
    // 61 00.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    // The encoding itself runs when the result turns into a QByteArray, which happens in this
    // return while the encoder still exists.
    return encoder.encode(text);
}

}  // namespace

// Each test with a _data twin runs once for every row of that table; the others run once.
class DelimitedTextPiecesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and row. A failed check returns at once, so a
    // test that sets small pieces and fails would otherwise leave them set for the next one.
    void cleanup() { ImportTextReading::setPieceSizesForTesting(0, 0); }

    void everyPieceEndReadsAsTheWholeFile_data()
    {
        // The last column counts the records that had to be repaired to the first line's number of
        // values, not the records that are lost.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<int>("malformed");
        // The line break closes the open quote, so the second line starts outside quotes and the
        // quote after c is an ordinary character.
        QTest::newRow("a line break in quotes ends the record, as in a whole file")
            << QByteArray("a,\"b\nc\",d\n") << QStringList{"a|b", "c\"|d"} << 0;
        QTest::newRow("characters of two, three and four bytes")
            << QByteArray("\xc3\xa9,\xe2\x82\xac\n\xf0\x9f\x98\x80,x\n")
            << QStringList{QString::fromUtf8("\xc3\xa9|\xe2\x82\xac"), QString::fromUtf8("\xf0\x9f\x98\x80|x")} << 0;
        // The literal is split after the mark because a hex escape takes every hex digit that
        // follows, and the a would become part of it.
        QTest::newRow("the mark is dropped, a second one is text")
            << QByteArray("\xef\xbb\xbf" "a,b\n\xef\xbb\xbf" "c,d\n")
            << QStringList{"a|b", QString(QChar(0xfeff)) + QStringLiteral("c|d")} << 0;
        // The empty line between two CR LFs is a record of one empty value, filled up to two
        // values and counted once as malformed. A CR that ends one piece must not count again when
        // its LF opens the next.
        QTest::newRow("CR LF, a lone CR and a CR last are one line end each")
            << QByteArray("a,b\r\nc,d\re,f\r\n\r\ng,h\r") << QStringList{"a|b", "c|d", "e|f", "|<MISSING FIELD>", "g|h"}
            << 1;
        QTest::newRow("an open quote at the end runs to the end")
            << QByteArray("a,b\nc,\"d, e") << QStringList{"a|b", "c|d, e"} << 0;
        QTest::newRow("an empty last line is a record; the line end after it starts none")
            << QByteArray("a,b\n\n") << QStringList{"a|b", "|<MISSING FIELD>"} << 1;
        QTest::newRow("no line end after the last line") << QByteArray("a,b\nc,d") << QStringList{"a|b", "c|d"} << 0;
        QTest::newRow("line ends that cut no piece: U+0085, U+2028, U+2029")
            << QByteArray("a,b\xc2\x85" "c,d\xe2\x80\xa8" "e,f\xe2\x80\xa9" "g,h")
            << QStringList{"a|b", "c|d", "e|f", "g|h"} << 0;
        // The first line sets the count at two. The second line has three values, so the third is
        // joined to the second behind a marker; the last line has one and gets a filler. That
        // makes two repairs.
        QTest::newRow("lines longer than a piece, repaired to the first line's count")
            << QByteArray("first,second\n\"a long quoted, value\",and more,and more\nshort\n")
            << QStringList{"first|second", "a long quoted, value|and more <EXTRA FIELD> and more",
                           "short|<MISSING FIELD>"}
            << 2;
        // The first line is valid UTF-8, yet its C3 A9 must come out as two characters, because
        // the E9 in the second line settles the encoding for the whole file.
        QTest::newRow("one bad byte in the last line makes the whole file Windows-1252")
            << QByteArray("caf\xc3\xa9,x\nr\xe9sum\xe9,y\n")
            << QStringList{QString::fromUtf16(u"caf\u00c3\u00a9|x"), QString::fromUtf16(u"r\u00e9sum\u00e9|y")} << 0;
        // The mark fixes the encoding, so there is no second reading as Windows-1252. C3 announces
        // a second byte, but the line feed after it is kept as a line end.
        QTest::newRow("under a UTF-8 mark a bad byte is a replacement character")
            << QByteArray("\xef\xbb\xbf" "a,\xff\nb,\xc3\n") << QStringList{QString::fromUtf16(u"a|\ufffd"),
                                                                           QString::fromUtf16(u"b|\ufffd")}
            << 0;
        // U+2028 ends the second line right after its comma, which leaves an empty second value.
        // The emoji takes two UTF-16 units, so small pieces cut between the units as well as
        // inside them.
        const QString wide = QString::fromUtf16(u"a,\u00e9\r\n\U0001F600,\u2028b,c\n");
        const QStringList wideRecords{QString::fromUtf16(u"a|\u00e9"), QString::fromUtf16(u"\U0001F600|"),
                                      QStringLiteral("b|c")};
        QTest::newRow("UTF-16 little-endian") << encoded(wide, QStringConverter::Utf16LE) << wideRecords << 0;
        QTest::newRow("UTF-16 big-endian") << encoded(wide, QStringConverter::Utf16BE) << wideRecords << 0;
        QTest::newRow("UTF-32 little-endian") << encoded(wide, QStringConverter::Utf32LE) << wideRecords << 0;
        QTest::newRow("UTF-32 big-endian") << encoded(wide, QStringConverter::Utf32BE) << wideRecords << 0;
        // The odd byte is half a unit and becomes one replacement character, attached to the last
        // value because no line end stands before it.
        QTest::newRow("UTF-16 cut short by one byte")
            << encoded(QStringLiteral("a,b\nc,d"), QStringConverter::Utf16LE) + QByteArray("\x65")
            << QStringList{"a|b", QString::fromUtf16(u"c|d\ufffd")} << 0;
        // Here the odd byte follows a line end, so its replacement character starts a third
        // record, which lacks its second value.
        QTest::newRow("UTF-16: one byte after the last line end")
            << encoded(QStringLiteral("a,b\r\nc,d\r\n"), QStringConverter::Utf16LE) + QByteArray("\x22")
            << QStringList{"a|b", "c|d", QString::fromUtf16(u"\ufffd|<MISSING FIELD>")} << 1;
        QTest::newRow("a mark alone holds no records") << QByteArray("\xef\xbb\xbf") << QStringList{} << 0;
        QTest::newRow("an empty file holds no records") << QByteArray() << QStringList{} << 0;
    }
    void everyPieceEndReadsAsTheWholeFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, records);
        QFETCH(int, malformed);
        // The whole file read at once reads the same.
        const DelimitedText::Records whole =
            DelimitedText::arrayOfRecords(ImportTextReading::decodeText(bytes), QLatin1Char(','));
        // The whole reading is checked against the table first, so a failure here points to the
        // parsing and not to the cutting.
        QCOMPARE(shown(whole.records), records);
        QCOMPARE(whole.malformedCount, quint64(malformed));
        // Pieces of every size up to the file's, so that each byte is once the
        // first of a piece; batches of one piece, of a few and of all.
        for (qsizetype piece = 1; piece <= qMax<qsizetype>(bytes.size(), 1); ++piece) {
            // With pieces of 4 bytes the batches are 4, 13 and the shipped size. For pieces longer
            // than one byte, 3 * piece + 1 is no multiple of the piece, so piece ends and batch
            // sizes do not line up.
            for (const qsizetype batch : {piece, 3 * piece + 1, qsizetype(0)}) {
                const Read read = readInPieces(bytes, QLatin1Char(','), piece, batch);
                const QByteArray where = "pieces of " + QByteArray::number(piece) + ", batches of " +
                                         QByteArray::number(batch);
                QVERIFY2(read.status == Status::Read, where.constData());
                QCOMPARE(shown(read.parsed.records), records);
                QCOMPARE(read.parsed.incomingFieldCount, whole.incomingFieldCount);
                QCOMPARE(read.parsed.malformedCount, quint64(malformed));
            }
        }
    }

    // A file of many batches and a bad byte only in its last: every record read
    // as UTF-8 goes again, and the file is read as Windows-1252 from its start.
    void aBadByteInALaterBatchReadsTheWholeFileAgain()
    {
        QByteArray bytes;
        QStringList records;
        // A line takes 12 bytes plus its number twice, 14 to 20 bytes in all. The 2000 lines make
        // 37780 bytes, so with batches of 1000 the bad byte comes only after some 37 batches have
        // been read.
        for (int i = 0; i < 2000; ++i) {
            bytes += "n\xc3\xa9 " + QByteArray::number(i) + ",\"v, " + QByteArray::number(i) + "\"\r\n";
            // One arg call fills both places marked %1 with the same number.
            records.append(QString::fromUtf16(u"n\u00c3\u00a9 %1|v, %1").arg(i));
        }
        // E9 would need continuation bytes in UTF-8, and a comma is none.
        bytes += "\xe9,x";
        records.append(QString::fromUtf16(u"\u00e9|x"));
        const Read read = readInPieces(bytes, QLatin1Char(','), 100, 1000);
        QCOMPARE(read.status, Status::Read);
        QCOMPARE(shown(read.parsed.records), records);
        QCOMPARE(read.parsed.malformedCount, quint64(0));
        // Compares the separate values, which the joined lines above cannot fully tell apart.
        QCOMPARE(read.parsed.records, DelimitedText::arrayOfRecords(text::decodeWindows1252(bytes), QLatin1Char(',')).records);
    }

    // What a file that gives no records answers, as readTextFile answers it.
    void filesThatGiveNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("reason");
        // The two unreadable kinds must bring the system's reason in words; the other rows expect
        // an empty one.
        QTest::newRow("a file that is not there") << "missing" << Status::Unreadable << "No such file or directory";
        QTest::newRow("a folder") << "folder" << Status::Unreadable << "Is a directory";
        QTest::newRow("a NUL among the first bytes") << "binary" << Status::NotText << "";
        QTest::newRow("an empty file") << "empty" << Status::Read << "";
        QTest::newRow("a file over 1 GB") << "huge" << Status::TooLarge << "";
    }
    void filesThatGiveNothing()
    {
        QFETCH(QString, kind);
        QFETCH(Status, status);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // For the missing kind nothing is created at this path, and that is the whole setup.
        QString path = dir.filePath(QStringLiteral("given.csv"));
        if (kind == QLatin1String("folder")) {
            path = dir.path();
        } else if (kind == QLatin1String("binary")) {
            // The length is given because the bytes hold a NUL; without it the array would end
            // there, after 4 of the 9 bytes.
            QVERIFY(testsupport::writeFileContents(path, QByteArray("a,b\n\0c,d\n", 9)));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(testsupport::writeFileContents(path, QByteArray()));
        } else if (kind == QLatin1String("huge")) {
            QFile file(path);  // sparse: it takes no room on the disk
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit is the smallest size that must be refused.
            QVERIFY(file.resize(ImportTextReading::kMaximumFileSize + 1));
        } else if (kind != QLatin1String("missing")) {
            // Stops a misspelt kind in the table from running as some other case.
            QFAIL("unknown kind of file");
        }
        Status wholeStatus = Status::Read;
        QString wholeReason;
        QCOMPARE(ImportTextReading::readTextFile(path, &wholeStatus, &wholeReason), QString());
        Status read = Status::Read;
        // The starting text shows that the reason is overwritten even where the expected one is
        // empty.
        QString why = QStringLiteral("not told");
        const DelimitedText::Records parsed = DelimitedText::readRecordsOfFile(path, QLatin1Char(','), &read, &why);
        QCOMPARE(read, status);
        QCOMPARE(read, wholeStatus);
        QCOMPARE(why, reason);
        QCOMPARE(why, wholeReason);
        QCOMPARE(parsed.records, QList<QStringList>());
    }

    // A file on disk, in pieces as shipped and in small ones: SSV, its records in order.
    void aFileOnDisk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("given.ssv"));
        QByteArray bytes("Name;Number\r\n");
        // Each first value has the separator inside its quotes, such as r;3 beside 21. A cut that
        // lost the quote state would give three values.
        for (int i = 0; i < 5000; ++i)
            bytes += "\"r;" + QByteArray::number(i) + "\";" + QByteArray::number(i * 7) + "\r\n";
        QVERIFY(testsupport::writeFileContents(path, bytes));
        const DelimitedText::Records whole = DelimitedText::arrayOfRecords(QString::fromUtf8(bytes), QLatin1Char(';'));
        // The heading line is a record like the others, so 5000 lines make 5001.
        QCOMPARE(whole.records.size(), qsizetype(5001));
        // Zero leaves both sizes as shipped; 7 gives batches of 35 bytes and 1000 gives batches of
        // 5000.
        for (const qsizetype piece : {qsizetype(0), qsizetype(7), qsizetype(1000)}) {
            ImportTextReading::setPieceSizesForTesting(piece, piece * 5);
            Status status = Status::Unreadable;
            const DelimitedText::Records parsed = DelimitedText::readRecordsOfFile(path, QLatin1Char(';'), &status);
            QCOMPARE(status, Status::Read);
            QCOMPARE(parsed.records, whole.records);
            QCOMPARE(parsed.incomingFieldCount, qsizetype(2));
        }
    }
};

// The generated moc source is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
NORVANE_TEST_MAIN(DelimitedTextPiecesTest)
#include "test_delimitedtext_pieces.moc"
