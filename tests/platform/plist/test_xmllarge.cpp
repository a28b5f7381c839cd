// Documents whose big containers the reader and the writer share out to threads:
// the result must be that of a plain sequential pass. The thresholds are lowered so
// that small documents take the threaded paths; one round trip uses the real ones.

#include "TestSupport.h"
#include "plist/PropertyList.h"
#include "plist/Tuning.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <vector>

using namespace plist;

namespace {

// A "Records" dictionary and a "Catalog" array of many children (about 300 bytes of
// XML for each record).
Value largeDocument(int count)
{
    auto records = Dictionary::make();
    auto catalog = Array::make();
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("%1-RECORD").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        auto record = Dictionary::make();
        record->insert(QStringLiteral("RecordIdentifier"), Value(id));
        record->insert(QStringLiteral("RecordName"), Value(QStringLiteral("Name %1 \u00e9").arg(i)));
        record->insert(QStringLiteral("IsSum"), Value(i % 3 == 0));
        record->insert(QStringLiteral("Count"), Value(i * 7 - 5000));
        auto fields = Dictionary::make();
        fields->insert(QStringLiteral("F1"), Value(QStringLiteral("value & <more> %1").arg(i)));
        fields->insert(QStringLiteral("F2"), Value(QStringLiteral("line one\nline two")));
        record->insert(QStringLiteral("Fields"), Value(fields));
        record->insert(QStringLiteral("TextRTFD"), Value(QByteArray(i % 40, char(i))));
        records->insert(id, Value(record));
        auto entry = Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), Value(id));
        entry->insert(QStringLiteral("CurrentlySelected"), Value(true));
        catalog->append(Value(entry));
    }
    auto root = Dictionary::make();
    root->insert(QStringLiteral("Records"), Value(records));
    root->insert(QStringLiteral("Catalog"), Value(catalog));
    root->insert(QStringLiteral("Settings"), Value(Dictionary::make()));
    return Value(root);
}

// Takes what it is handed of the records, piece by piece, and leaves nothing in
// the place of a dictionary.
class KeepingTaker final : public ChildTaker {
public:
    struct Piece {
        std::vector<Dictionary::Entry> children;
        bool dropped = false;
    };
    std::deque<Piece> pieces;

    int newPiece() override
    {
        pieces.emplace_back();
        return int(pieces.size()) - 1;
    }
    void take(int piece, const QString &key, Value &child) override
    {
        pieces[size_t(piece)].children.emplace_back(key, child);
        if (child.isDictionary())
            child = Value();
    }
    void dropPiece(int piece) override
    {
        pieces[size_t(piece)].dropped = true;
        pieces[size_t(piece)].children.clear();
    }

    // What it was handed, in order, a repeated key as a read leaves it.
    Dictionary handed() const
    {
        Dictionary all;
        for (const Piece &piece : pieces)
            for (const auto &[key, child] : piece.children)
                all.appendUnchecked(key, child);
        all.collapseDuplicateKeys();
        return all;
    }
    int piecesThatTook() const
    {
        return int(std::count_if(pieces.begin(), pieces.end(), [](const Piece &p) { return !p.children.empty(); }));
    }
};

// The byte offset of the child line nearest the middle of the text.
qsizetype middleChild(const QByteArray &xml, const QByteArray &line)
{
    return xml.indexOf(line, xml.size() / 2);
}

}  // namespace

class TestXmlLarge : public QObject {
    Q_OBJECT
private:
    Value m_value;
    QByteArray m_xml;

private Q_SLOTS:
    void initTestCase()
    {
        tuning::parallelReadBytes = 64 * 1024;
        tuning::parallelWriteChildren = 256;
        m_value = largeDocument(2000);
        m_xml = writeXml(m_value);
        QCOMPARE_GT(m_xml.size(), 8 * 64 * 1024);
    }

    // plistlib lays these kinds out exactly as we do, so its rewrite of our text is our text.
    void writerOutputIsPlistlibsLayout()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("large.plist")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_xml);
        f.close();
        QByteArray out, err;
        const int rc = testsupport::runPython(QStringLiteral(
            "import plistlib, sys\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "again = plistlib.dumps(plistlib.loads(data), fmt=plistlib.FMT_XML, sort_keys=True)\n"
            "sys.exit(0 if again == data else 1)\n"), {f.fileName()}, &out, &err);
        QVERIFY2(rc == 0, err.constData());
    }

    void piecesJoinToTheText()
    {
        const QList<QByteArray> pieces = writeXmlPieces(m_value);
        QCOMPARE_GT(pieces.size(), 1);
        QCOMPARE(pieces.join(), m_xml);
    }

    void readerAgreesWithSequentialReading_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Value>("expected");
        QTest::newRow("as written") << m_xml << m_value;

        // Text that looks like a child, inside a comment before every record and inside
        // CDATA in every record: wherever a cut falls, it falls on such a decoy first.
        const QByteArray decoy = "\n\t\t<key>Fake</key>\n\t\t<string>x</string>\n";
        QByteArray commented = m_xml;
        const qsizetype recordsEnd = commented.indexOf("\n\t</dict>", commented.indexOf("<key>Records</key>"));
        // Only the records sit two levels deep behind a <key>.
        for (qsizetype at = commented.lastIndexOf("\n\t\t<key>", recordsEnd); at > 0; at = commented.lastIndexOf("\n\t\t<key>", at - 1))
            commented.insert(at, "\n\t\t<!--" + decoy + "\t\t-->");
        QCOMPARE_GE(commented.count("<!--"), 2000);
        QTest::newRow("comments that look like children") << commented << m_value;

        QByteArray cdata = m_xml;
        cdata.replace("<string>line one", "<string><![CDATA[" + decoy + "]]>line one");
        Value withCdata = m_value.deepCopy();
        for (const auto &[id, record] : *withCdata.toDictionary()->dictionary(QStringLiteral("Records")))
            record.toDictionary()->dictionary(QStringLiteral("Fields"))
                ->insert(QStringLiteral("F2"), Value(QString::fromLatin1(decoy) + QStringLiteral("line one\nline two")));
        QTest::newRow("CDATA that looks like children") << cdata << withCdata;

        // A comment runs to the first "-->", past another "<!--": a piece that
        // starts inside it must not read the children it holds.
        QByteArray nested = m_xml;
        for (qsizetype at = nested.lastIndexOf("\n\t\t<key>", recordsEnd); at > 0; at = nested.lastIndexOf("\n\t\t<key>", at - 1))
            nested.insert(at, "\n\t\t<!--" + decoy + "\t\t<!-- -->");
        QTest::newRow("comments that hold an opening of another") << nested << m_value;

        // A key repeated far from its first place: the last value wins, in the first place.
        QByteArray repeated = m_xml;
        const QByteArray firstId = "00000000-RECORD";
        repeated.insert(repeated.indexOf("\n\t</dict>", repeated.indexOf("<key>Records</key>")),
                        "\n\t\t<key>" + firstId + "</key>\n\t\t<string>replaced</string>");
        Value withRepeat = m_value.deepCopy();
        withRepeat.toDictionary()->dictionary(QStringLiteral("Records"))->insert(QString::fromLatin1(firstId),
                                                                                 Value(QStringLiteral("replaced")));
        QTest::newRow("key repeated across pieces") << repeated << withRepeat;
    }
    void readerAgreesWithSequentialReading()
    {
        QFETCH(QByteArray, xml);
        QFETCH(Value, expected);
        QString error;
        auto v = readXml(xml, &error);
        QVERIFY2(v, qPrintable(error));
        QCOMPARE(*v, expected);
        // The records keep the file's order across the pieces.
        const DictionaryPtr expectedRecords = expected.toDictionary()->dictionary(QStringLiteral("Records"));
        QCOMPARE(v->toDictionary()->dictionary(QStringLiteral("Records"))->keys(), expectedRecords->keys());

        // A taker of the records is handed each once, in order, whether the pieces
        // or this reader alone read them, and the tree holds what it left.
        KeepingTaker taker;
        ReadOptions taking;
        taking.takenKey = QStringLiteral("Records");
        taking.taker = &taker;
        auto taken = readXml(xml, &error, nullptr, taking);
        QVERIFY2(taken, qPrintable(error));
        QCOMPARE(taker.claims(), 1);
        QCOMPARE(taker.handed(), *expectedRecords);
        if (QByteArray(QTest::currentDataTag()) == "as written")
            QCOMPARE_GT(taker.piecesThatTook(), 1);
        const DictionaryPtr left = taken->toDictionary()->dictionary(QStringLiteral("Records"));
        QCOMPARE(left->keys(), expectedRecords->keys());
        for (const auto &[key, value] : *expectedRecords)
            QCOMPARE(left->value(key), value.isDictionary() ? Value() : value);
        // Everything else is read as ever.
        taken->toDictionary()->insert(QStringLiteral("Records"), Value(expectedRecords));
        QCOMPARE(*taken, expected);
    }

    // Only the first container under the key is handed out: a repeated key at the
    // root leaves the later one in the tree as read, which is what the tree keeps.
    void takerTellsOfARepeatedContainer()
    {
        QByteArray twice = m_xml;
        const QByteArray second = "\t<key>Records</key>\n\t<dict>\n\t\t<key>Only</key>\n\t\t<dict/>\n\t</dict>\n";
        twice.insert(twice.lastIndexOf("</dict>\n</plist>"), second);
        KeepingTaker taker;
        ReadOptions taking;
        taking.takenKey = QStringLiteral("Records");
        taking.taker = &taker;
        QString error;
        auto taken = readXml(twice, &error, nullptr, taking);
        QVERIFY2(taken, qPrintable(error));
        QCOMPARE(taker.claims(), 2);
        QCOMPARE(taker.handed().size(), 2000);
        const DictionaryPtr left = taken->toDictionary()->dictionary(QStringLiteral("Records"));
        QCOMPARE(left->keys(), QStringList{QStringLiteral("Only")});
        QVERIFY(left->value(QStringLiteral("Only")).isDictionary());
    }

    void refusesBadInputInsideAPiece_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QByteArray badInteger = m_xml;
        const qsizetype at = badInteger.indexOf("<integer>", badInteger.size() / 2) + 9;
        badInteger.insert(at, "x");
        QTest::newRow("bad integer in the middle") << badInteger;
        QTest::newRow("truncated in the middle") << m_xml.left(m_xml.size() / 2);
        QTest::newRow("cut inside the records") << m_xml.left(m_xml.indexOf("\n\t</dict>", m_xml.indexOf("<key>Records</key>")));
        QByteArray deep = m_xml;
        const QByteArray nest = QByteArray("<array>").repeated(maxNestingDepth) + QByteArray("</array>").repeated(maxNestingDepth);
        deep.insert(middleChild(m_xml, "\n\t\t<key>"), "\n\t\t<key>Deep</key>\n\t\t" + nest);
        QTest::newRow("too deep inside a record") << deep;
        QByteArray unbalanced = m_xml;
        unbalanced.insert(middleChild(m_xml, "\n\t\t<key>"), "\n\t\t</dict>");
        QTest::newRow("stray closing tag among the records") << unbalanced;
        QByteArray unclosed = m_xml;
        unclosed.insert(middleChild(m_xml, "\n\t\t<key>"), "\n\t\t<!--");
        QTest::newRow("comment never closed among the records") << unclosed;
        QByteArray instruction = m_xml;
        instruction.insert(middleChild(m_xml, "\n\t\t<key>"), "\n\t\t<?note");
        QTest::newRow("processing instruction never closed among the records") << instruction;
    }
    void refusesBadInputInsideAPiece()
    {
        QFETCH(QByteArray, xml);
        QString error;
        QVERIFY(!readXml(xml, &error));
        QVERIFY(!error.isEmpty());
    }

    // What the pieces had to replace, and keys that became equal in different
    // pieces, reach the notes of the whole.
    void notesCrossThePieces_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("colliding");
        QTest::newRow("as written") << m_xml << false << false;
        const qsizetype recordsAt = m_xml.indexOf("<key>Records</key>");
        const qsizetype firstRecord = m_xml.indexOf("\n\t\t<key>", recordsAt);
        const qsizetype recordsEnd = m_xml.indexOf("\n\t</dict>", recordsAt);
        QByteArray lostByte = m_xml;
        lostByte.replace("Name 1500 \xC3\xA9", "Name 1500 \xE9");
        QTest::newRow("a byte that is no UTF-8") << lostByte << true << false;
        QByteArray twins = m_xml;
        twins.insert(recordsEnd, "\n\t\t<key>A\xC2</key>\n\t\t<string>last</string>");
        twins.insert(firstRecord, "\n\t\t<key>A\xB1</key>\n\t\t<string>first</string>");
        QTest::newRow("keys far apart that read alike") << twins << true << true;
    }
    void notesCrossThePieces()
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

    void fileRoundTripAtTheRealThresholds()
    {
        const size_t readBytes = tuning::parallelReadBytes, writeChildren = tuning::parallelWriteChildren;
        tuning::parallelReadBytes = size_t(4) << 20;
        tuning::parallelWriteChildren = 4096;
        const Value value = largeDocument(20000);
        const QByteArray xml = writeXml(value);
        QCOMPARE_GT(xml.size(), 5 << 20);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.nv3"));
        QString error;
        QVERIFY2(writeXmlFile(path, value, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), xml);
        auto back = readFile(path, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(*back, value);
        tuning::parallelReadBytes = readBytes;
        tuning::parallelWriteChildren = writeChildren;
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.nv3"));
        QString error;
        QVERIFY2(writeXmlFile(path, m_value, &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_xml);
        auto back = readFile(path, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(*back, m_value);
    }
};

NORVANE_TEST_MAIN(TestXmlLarge)
#include "test_xmllarge.moc"
