// A parse offered ahead of a file's read: used only when the file holds exactly
// the offered bytes, and then giving what a read of the file gives.

#include "TestSupport.h"

#include "ParseAhead.h"
#include "plist/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// The name goes in as raw bytes without escaping. That lets a row put an invalid byte into the
// file, and it means that a name with markup characters would change the XML.
QByteArray plistWithName(const QByteArray &name)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Name</key>\n\t<string>" + name + "</string>\n</dict>\n</plist>\n";
}

// A read's outcome as a line: the name it holds, or its error; and its notes.
QString outcome(const std::optional<plist::Value> &value, const QString &error, const plist::ReadNotes &notes)
{
    QString text;
    if (!value)
        text = QStringLiteral("error: ") + error;
    else if (!value->isDictionary())
        text = QStringLiteral("no dictionary");
    else
        text = value->toDictionary()->value(QStringLiteral("Name")).toString();
    if (notes.replacedCharacters)
        text += QStringLiteral(" (replaced characters)");
    if (notes.collidingKeys)
        text += QStringLiteral(" (colliding keys)");
    return text;
}

}  // namespace

// The tests read the same file twice, once with plist::readFile and once with
// ParseAhead::readFile, and expect the same outcome. Whether an offer was used cannot be seen in
// the outcome, so they take it from the counter offersUsed(). Offers are kept behind static
// functions and outlive a test, which is why cleanup() must end them.
class TestParseAhead : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The file under test, set by init(); the helpers below read and write no other.
    QString m_path;

    // Replaces the whole content. A short write counts as a failure, and the file is closed on
    // return, so a read that follows sees the bytes. Callers check the result, since a missing
    // fixture would look like a read error.
    bool writeFile(const QByteArray &bytes)
    {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            qWarning("the fixture %s could not be written", qPrintable(m_path));
            return false;
        }
        return true;
    }

    // Reads by way of the offers, which also ends an offer made for the path.
    QString readThroughOffers()
    {
        QString error;
        plist::ReadNotes notes;
        const auto value = ParseAhead::readFile(m_path, &error, &notes);
        return outcome(value, error, notes);
    }

    // The reference: a read that knows nothing of offers and leaves them as they are.
    QString readPlainly()
    {
        QString error;
        plist::ReadNotes notes;
        const auto value = plist::readFile(m_path, &error, &notes);
        return outcome(value, error, notes);
    }

private Q_SLOTS:
    // Runs before each row too. Removing the file matters because the directory is shared by the
    // whole class, and one test relies on the file being absent.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Addresses.nv3"));
        QFile::remove(m_path);
    }

    // Clears what a failed row may have left behind, and sets the keep time back to thirty seconds
    // after the row that sets it to zero.
    void cleanup()
    {
        ParseAhead::withdraw(m_path);
        ParseAhead::setKeepTime(30000ms);
    }

    // "used" says whether the offer may serve the read, "read" what the file gives in either case.
    // "meanwhile" is something done between the offer and the read, or a change to how the offer
    // is made.
    void readUsesTheOfferOnlyForItsBytes_data()
    {
        QTest::addColumn<QList<QByteArray>>("offered");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("read");

        const QByteArray ada = plistWithName("Ada");
        // Twelve bytes less removes the closing plist tag and the end of the closing dict tag, so
        // the XML breaks off inside a tag.
        const QByteArray broken = ada.left(ada.size() - 12);
        // The byte 0xFF does not occur in UTF-8.
        const QByteArray notUtf8 = plistWithName("Ad\xff");
        QTest::newRow("the file holds the offered bytes") << QList<QByteArray>{ada} << "nothing" << ada << true << "Ada";
        // The pieces cover 0 to 9, 10 to 59, nothing, and 60 to the end. Joined they are the file,
        // and the empty piece must not upset the comparison.
        QTest::newRow("the offered bytes in pieces")
            << QList<QByteArray>{ada.left(10), ada.mid(10, 50), QByteArray(), ada.mid(60)} << "nothing" << ada << true
            << "Ada";
        // Both names have three letters, so the sizes agree and just the content can tell the two
        // apart.
        QTest::newRow("one byte different") << QList<QByteArray>{ada} << "nothing" << plistWithName("Adb") << false
                                            << "Adb";
        QTest::newRow("one byte different in a later piece")
            << QList<QByteArray>{ada.left(10), plistWithName("Adb").mid(10)} << "nothing" << ada << false << "Ada";
        // The offered bytes are a true beginning of the file here, and the file a true beginning
        // of the offer in the next row. Equal bytes are not enough without equal length.
        QTest::newRow("the file a byte longer") << QList<QByteArray>{ada} << "nothing" << ada + "\n" << false << "Ada";
        QTest::newRow("the file a byte shorter")
            << QList<QByteArray>{ada + "\n"} << "nothing" << ada << false << "Ada";
        // No pieces still make an offer, one of zero bytes, and an empty file matches it. The use
        // is counted although the read ends in an error.
        QTest::newRow("nothing offered for an empty file") << QList<QByteArray>{} << "nothing" << QByteArray() << true
                                                           << "an error";
        // A failed parse is a result like another: the offer counts as used and must report the
        // same error text as a plain read.
        QTest::newRow("the offered bytes do not parse: the read fails as it would")
            << QList<QByteArray>{broken} << "nothing" << broken << true << "an error";
        // The note about replaced characters arises while parsing, so it has to be kept with the
        // offer and handed out at the read.
        QTest::newRow("bytes that are no UTF-8 keep the read's note")
            << QList<QByteArray>{notUtf8} << "nothing" << notUtf8 << true << "Ad\uFFFD (replaced characters)";
        // Large enough to be compared on several threads; no plist, so that it is refused at once.
        const QByteArray large(20 << 20, 'x');
        QByteArray largeChanged = large;
        // Changes one byte and keeps the length, so the comparison has to get as far as the third
        // byte from the end to notice.
        largeChanged[largeChanged.size() - 3] = 'y';
        // Pieces of 7 MiB, one byte, and the rest of the 20 MiB. The single byte makes the last
        // piece start at an odd offset, so pieces and file do not line up in even blocks.
        const QList<QByteArray> largePieces{large.left(7 << 20), large.mid(7 << 20, 1), large.mid((7 << 20) + 1)};
        QTest::newRow("a large file in pieces") << largePieces << "nothing" << large << true << "an error";
        QTest::newRow("a large file one byte different near its end")
            << largePieces << "nothing" << largeChanged << false << "an error";
        // In these last rows the offered bytes equal the file, so the offer is passed over for
        // what happened to it and not for its content.
        QTest::newRow("withdrawn") << QList<QByteArray>{ada} << "withdraw" << ada << false << "Ada";
        QTest::newRow("replaced by other bytes") << QList<QByteArray>{ada} << "replace" << ada << false << "Ada";
        QTest::newRow("expired") << QList<QByteArray>{ada} << "expire" << ada << false << "Ada";
        QTest::newRow("offered for another file") << QList<QByteArray>{ada} << "other path" << ada << false << "Ada";
    }

    // Writes the file, reads it plainly as the reference, makes the offer, does what "meanwhile"
    // says, and then reads through the offers. The reference is checked against the row first, so
    // a wrong fixture is not taken for a fault in the offers.
    void readUsesTheOfferOnlyForItsBytes()
    {
        QFETCH(QList<QByteArray>, offered);
        QFETCH(QString, meanwhile);
        QFETCH(QByteArray, file);
        QFETCH(bool, used);
        QFETCH(QString, read);

        QVERIFY(writeFile(file));
        const QString plain = readPlainly();
        if (read == QLatin1String("an error"))
            QVERIFY2(plain.startsWith(QLatin1String("error: ")), qPrintable(plain));
        else
            QCOMPARE(plain, read);

        QString offeredPath = m_path;
        if (meanwhile == QLatin1String("other path"))
            offeredPath = m_dir.filePath(QStringLiteral("Other.nv3"));
        else if (meanwhile == QLatin1String("expire"))
            ParseAhead::setKeepTime(0ms);
        else if (meanwhile != QLatin1String("nothing") && meanwhile != QLatin1String("withdraw") &&
                 meanwhile != QLatin1String("replace"))
            QFAIL("unknown operation");
        // The path and the keep time must be settled before this call, which is why "other path"
        // and "expire" are handled above and the rest below.
        ParseAhead::offer(offeredPath, offered);
        // With a keep time of zero the offer may already be gone at this point, so nothing is
        // claimed for that row.
        if (meanwhile != QLatin1String("expire"))
            QVERIFY(ParseAhead::isOffered(offeredPath));
        if (meanwhile == QLatin1String("withdraw"))
            ParseAhead::withdraw(m_path);
        else if (meanwhile == QLatin1String("replace"))
            ParseAhead::offer(m_path, QByteArray("<plist version=\"1.0\"><string>other</string></plist>"));
        else if (meanwhile == QLatin1String("expire"))
            QTRY_VERIFY(!ParseAhead::isOffered(m_path));

        // The counter runs on across rows, so only its growth during this read means something.
        const quint64 before = ParseAhead::offersUsed();
        QCOMPARE(readThroughOffers(), plain);
        QCOMPARE(ParseAhead::offersUsed() - before, quint64(used ? 1 : 0));
        // Taken or not, it served this read.
        QVERIFY(!ParseAhead::isOffered(m_path));
        // An offer for the other path is not ended by the read, and cleanup() withdraws m_path
        // alone.
        ParseAhead::withdraw(offeredPath);
    }

    // Both reads give the name, but the counter grows by one: the second read finds no offer and
    // parses the file itself.
    void anOfferServesOneRead()
    {
        const QByteArray ada = plistWithName("Ada");
        QVERIFY(writeFile(ada));
        ParseAhead::offer(m_path, ada);
        const quint64 before = ParseAhead::offersUsed();
        QCOMPARE(readThroughOffers(), QStringLiteral("Ada"));
        QCOMPARE(readThroughOffers(), QStringLiteral("Ada"));
        QCOMPARE(ParseAhead::offersUsed() - before, quint64(1));
    }

    // No file is written here. The read must fail with the same error as a plain one and still end
    // the offer, or the offer would wait for a later file at that path.
    void aFileThatCannotBeReadEndsTheOffer()
    {
        ParseAhead::offer(m_path, plistWithName("Ada"));
        QVERIFY(!QFile::exists(m_path));
        QCOMPARE(readThroughOffers(), readPlainly());
        QVERIFY(!ParseAhead::isOffered(m_path));
    }

    // The offer is made under a path with "sub/.." in it and the read uses the direct path, so
    // offers have to be matched by the file meant and not by the spelling.
    void anotherSpellingOfThePathTakesTheOffer()
    {
        const QByteArray ada = plistWithName("Ada");
        QVERIFY(writeFile(ada));
        // The directory has to exist for the longer spelling to name the file on systems that
        // resolve a path step by step.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("sub"))));
        ParseAhead::offer(m_dir.filePath(QStringLiteral("sub/../Addresses.nv3")), ada);
        const quint64 before = ParseAhead::offersUsed();
        QCOMPARE(readThroughOffers(), QStringLiteral("Ada"));
        QCOMPARE(ParseAhead::offersUsed() - before, quint64(1));
    }
};

NORVANE_TEST_MAIN(TestParseAhead)
#include "test_parseahead.moc"
