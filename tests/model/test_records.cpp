/*
 * Checks how records and collections of records turn into property-list dictionaries and back.
 * Dictionaries come from new records, from values built by hand and from a Python script that
 * stands for another writer; they are loaded into records, read through the getters, changed, and
 * compared again as dictionaries or as written XML. Two themes run through the tests: what a
 * caller changes must reach exactly the object it belongs to, and values of a wrong kind must read
 * as something usable while they are stored as they came. The tests that use the script need a
 * Python that can be started.
 */
#include "TestSupport.h"

#include "DatafileRecordsData.h"
#include "RecordData.h"
#include "plist/PropertyList.h"

#include <QRegularExpression>

using namespace plist;

namespace {

// The fifteen keys a record writes. The tests compare this list with keys(), so the order counts
// as well as the content.
const QStringList kRecordKeys = {
    QStringLiteral("RecordIdentifier"),  QStringLiteral("RecordName"),         QStringLiteral("NeedsSync"),
    QStringLiteral("IsSum"),             QStringLiteral("RecordLocked"),       QStringLiteral("RecordWasLocked"),
    QStringLiteral("RecordCreatedDate"), QStringLiteral("RecordModifiedDate"), QStringLiteral("RecordViewedDate"),
    QStringLiteral("RecordCreatedBy"),   QStringLiteral("RecordModifiedBy"),   QStringLiteral("RecordViewedBy"),
    QStringLiteral("Fields"),            QStringLiteral("TextString"),         QStringLiteral("TextRTFD"),
};

// A "Records" dictionary as another writer makes it: one complete record with a
// key of its own, one without name and RTFD, one whose key differs from its
// inner identifier, one without identifier, one of the wrong kind, one with
// damaged values.
const char *kPeerScript = R"PY(
import plistlib, sys, datetime
full = {
    "RecordIdentifier": "AAAA", "RecordName": "Full \U0001F600", "NeedsSync": True, "IsSum": False,
    "RecordLocked": True, "RecordWasLocked": False,
    "RecordCreatedDate": datetime.datetime(1900, 1, 1, 0, 0, 0),
    "RecordModifiedDate": datetime.datetime(2100, 12, 31, 23, 59, 59),
    "RecordViewedDate": datetime.datetime(2020, 5, 17, 8, 30, 0),
    "RecordCreatedBy": "Ann", "RecordModifiedBy": "Bob", "RecordViewedBy": "Cy",
    "Fields": {"F1": "one", "F2": "two lines"}, "TextString": "text\there", "TextRTFD": b"rtfd",
    "Extra": "dropped",
}
short = {k: v for k, v in full.items() if k not in ("RecordName", "TextRTFD", "Extra")}
short["RecordIdentifier"] = "BBBB"
inner = dict(short, RecordIdentifier="INNER")
anonymous = {k: v for k, v in short.items() if k != "RecordIdentifier"}
damaged = dict(short, RecordIdentifier="EEEE", Fields="not a dictionary", RecordLocked="YES",
               RecordViewedDate="never", TextString=12)
records = {"AAAA": full, "BBBB": short, "CCCC": inner, "DDDD": anonymous, "XXXX": "not a record", "EEEE": damaged}
sys.stdout.buffer.write(plistlib.dumps(records, fmt=plistlib.FMT_XML))
)PY";

// Runs the script and parses what it prints. A failure of either step is logged and gives null, so
// callers check the pointer before they use it.
DictionaryPtr peerRecords()
{
    QByteArray out, err;
    const int rc = testsupport::runPython(QString::fromUtf8(kPeerScript), {}, &out, &err);
    if (rc != 0) {
        qWarning() << err;
        return nullptr;
    }
    // The reader is given the XML straight from the script's output; no file is involved.
    QString error;
    auto root = readXml(out, &error);
    if (!root) {
        qWarning() << error;
        return nullptr;
    }
    return root->toDictionary();
}

// The dates in the script carry no zone and stand for UTC, so the expected values are built in UTC
// too and do not depend on the machine's time zone.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

}  // namespace

// The tests share no state: each one makes its own records, and the peer's dictionary is produced
// anew for each test that needs it.
class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new record has to be complete at once: a fresh identifier, empty content, and a value that
    // is not null under each key, so that it can be written without further setup.
    void newRecord()
    {
        auto record = RecordData::record();
        // Upper-case hexadecimal in groups of 8, 4, 4, 4 and 12, which with four hyphens makes 36
        // characters. Another test relies on that length to recognise a fresh identifier.
        static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
        QVERIFY(uuid.match(record->identifier()).hasMatch());
        // Checked before the pointer is followed in the next line.
        QVERIFY(record->fields());
        QCOMPARE(*record->fields(), plist::Dictionary());
        QCOMPARE(record->textString(), QString());
        QCOMPARE(record->textRTFD(), QByteArray());
        auto d = record->dictionary();
        QCOMPARE(d->keys(), kRecordKeys);
        for (const QString &key : kRecordKeys)
            QVERIFY2(!d->value(key).isNull(), qPrintable(key));
        // The getters return empty values here, which could hide a missing entry or one of another
        // kind. These lines make sure that the dictionary holds empty data and an empty string.
        QVERIFY(d->value(QStringLiteral("TextRTFD")).isData());
        QVERIFY(d->value(QStringLiteral("TextString")).isString());
        QCOMPARE(record->className(), QStringLiteral("RecordData"));
        QCOMPARE_NE(RecordData::record()->identifier(), record->identifier());
    }

    // fields() gives out the record's own dictionary, not a copy, so an insert through it changes
    // what dictionary() returns without a setter being called.
    void fieldsAreTheStoredDictionary()
    {
        auto record = RecordData::record();
        record->fields()->insert(QStringLiteral("F1"), Value(QStringLiteral("value")));
        QCOMPARE(record->dictionary()->dictionary(QStringLiteral("Fields"))->string(QStringLiteral("F1")), QStringLiteral("value"));
        auto given = Dictionary::make();
        record->setFields(given);
        // Compares pointers: the record takes over the very dictionary it was given.
        QCOMPARE(record->fields(), given);
        // Null does not take the fields away but leaves an empty dictionary, so callers may go on
        // using fields() without a check, and the stored entry keeps its kind.
        record->setFields(nullptr);
        QVERIFY(record->fields());
        QCOMPARE(*record->fields(), plist::Dictionary());
        QCOMPARE(record->dictionary()->value(QStringLiteral("Fields")).kind(), Kind::Dictionary);
    }

    // Loading has to copy the fields. If the duplicate shared them with the dictionary it was made
    // from, typing into the duplicate would also change the source record or the dictionary in the
    // caller's hands.
    void recordsLoadedFromOneDictionaryKeepTheirOwnFields()
    {
        auto source = RecordData::record();
        source->fields()->insert(QStringLiteral("F1"), Value(QStringLiteral("original")));
        auto d = source->dictionary();
        auto duplicate = RecordData::recordWithDictionary(d);
        QCOMPARE(duplicate->identifier(), source->identifier());
        duplicate->fields()->insert(QStringLiteral("F1"), Value(QStringLiteral("changed")));
        QCOMPARE(source->fields()->string(QStringLiteral("F1")), QStringLiteral("original"));
        QCOMPARE(d->dictionary(QStringLiteral("Fields"))->string(QStringLiteral("F1")), QStringLiteral("original"));
    }

    // A picture of a record's stored values (a copy of storedValues()) is the
    // record as it was: no change the record's setters make afterwards reaches
    // it, and the record shows the change. (The fields dictionary is a shared
    // object of its own, whose entries a write pictures apart.)
    // The plain text is held as UTF-8 where that holds it exactly; whatever way it
    // came (set, read from a file, copied, edited after reading), callers see
    // the text they would see held as UTF-16, and the writer writes the same bytes.
    void theTextReadsAsItWasWhateverWayItIsHeld_data()
    {
        // The second column is about the text as set on a record. After a trip through a file the
        // way of holding can differ, which the test works out for itself.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("heldAsUtf8");
        // The angle brackets and the ampersand also make the writer escape the text, whichever way
        // it is held.
        QTest::newRow("a note of plain words") << QStringLiteral("Lunch with Ann at noon; call Bob <re: the lease> & more") << true;
        QTest::newRow("accents and CJK") << QStringLiteral("Café Zürich, 東京, Ωμέγα") << true;
        QTest::newRow("outside the BMP") << QStringLiteral("party \U0001F389 \U0001F600") << true;
        QTest::newRow("line ends of every kind") << QStringLiteral("one\ntwo\r\nthree\rfour\u2028five") << true;
        // Half of a surrogate pair has no UTF-8 form. Converting it would put U+FFFD in its place
        // and lose the original, so this text must stay in UTF-16.
        QTest::newRow("a lone surrogate") << QString(QStringLiteral("cut ") + QChar(0xD83D)) << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
    }
    // Follows one text through its stations: set on a record, written, read back, copied, and
    // edited in the copy. At each of them the callers' view is compared with the plain UTF-16
    // text.
    void theTextReadsAsItWasWhateverWayItIsHeld()
    {
        QFETCH(QString, text);
        QFETCH(bool, heldAsUtf8);
        auto record = RecordData::record();
        record->setTextString(text);
        QCOMPARE(record->textStringPicture().isUtf8(), heldAsUtf8);
        QCOMPARE(record->textString(), text);
        // Filled beforehand to show that textStringIn() replaces what the buffer held, since
        // callers may pass the same buffer for one record after another.
        QString buffer = QStringLiteral("a longer text left in the buffer by the record before");
        QCOMPARE(record->textStringIn(buffer), text);
        QCOMPARE(record->isTextStringEmpty(), text.isEmpty());
        QCOMPARE(record->dictionary()->string(QStringLiteral("TextString")), text);

        // Written as a dictionary holding the UTF-16 string is written.
        DictionaryPtr plain = record->dictionary();
        // Replaces the text with one that is surely a UTF-16 string. What this dictionary writes
        // is the measure for the record's own dictionary, which is fetched anew below.
        plain->insert(QStringLiteral("TextString"), Value(text));
        const QByteArray written = writeXml(Value(plain));
        QCOMPARE(writeXml(Value(record->dictionary())), written);
        // Equality of values must not depend on how the text is held, or an unchanged record would
        // seem changed.
        QCOMPARE(*record->dictionary(), *plain);

        // Read back as a datafile is read, copied, and edited after reading. The
        // file holds what its writer could write (a lone surrogate as U+FFFD),
        // as a plain reader reads it.
        const QString onDisk = readXml(written)->dictionaryIf()->string(QStringLiteral("TextString"));
        // The option names the key TextString, the text that the record made from this reading is
        // expected to hold as UTF-8.
        const auto root = readXml(written, nullptr, nullptr, ReadOptions{QStringLiteral("TextString")});
        QVERIFY(root);
        const auto read = RecordData::recordWithDictionary(root->toDictionary());
        QCOMPARE(read->textString(), onDisk);
        // Not the same as heldAsUtf8: the lone surrogate was written as U+FFFD, which UTF-8 can
        // hold, so that text is kept as UTF-8 after reading although it was not before.
        QCOMPARE(read->textStringPicture().isUtf8(), !onDisk.isEmpty());
        // Reading and writing again gives the same bytes, so a file is not altered by merely
        // passing through.
        QCOMPARE(writeXml(Value(read->dictionary())), written);
        const auto copy = RecordData::recordWithDictionary(read->dictionary());
        QCOMPARE(copy->textString(), onDisk);
        // The copy holds its text in the same way as the record it was made from, not merely an
        // equal text.
        QCOMPARE(read->textStringPicture(), copy->textStringPicture());
        // Editing the copy must leave the record it came from alone, which the check after next
        // confirms.
        copy->setTextString(text + QStringLiteral(" edited é"));
        QCOMPARE(copy->textString(), text + QStringLiteral(" edited é"));
        QCOMPARE(read->textString(), onDisk);
        // The buffer still holds the first text from above, so this is a second use of it with
        // another record.
        QCOMPARE(read->textStringIn(buffer), onDisk);
        // A record made from a dictionary holding the UTF-16 string holds it the same way.
        QCOMPARE(RecordData::recordWithDictionary(plain)->textStringPicture().isUtf8(), heldAsUtf8);
    }

    // A number in place of the text reads as an empty text in all three ways of asking, yet the
    // dictionary gives the number back. Reading must not repair the stored value, or opening a
    // file would change it.
    void aTextOfTheWrongKindStaysAsStored()
    {
        auto dictionary = Dictionary::make();
        dictionary->insert(QStringLiteral("TextString"), Value(12));
        const auto record = RecordData::recordWithDictionary(dictionary);
        QString buffer;
        QCOMPARE(record->textString(), QStringLiteral(""));
        QCOMPARE(record->textStringIn(buffer), QStringLiteral(""));
        QVERIFY(record->isTextStringEmpty());
        QCOMPARE(record->dictionary()->value(QStringLiteral("TextString")), Value(12));
    }

    // A row names one group of setters, or one way of changing the fields. A new name needs a
    // branch in the test below as well.
    void aPictureOfTheStoredValuesKeepsThemAsTheyWere_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change : {"name", "identifier", "modified", "viewed", "locked", "flags", "dates", "users",
                                   "text", "rtfd", "fields set", "fields made"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    // Takes the picture, makes one change, and then rebuilds a dictionary from the picture. If the
    // rebuilt one writes the same bytes as before the change, the setter replaced the record's
    // value and did not alter one shared with the picture.
    void aPictureOfTheStoredValuesKeepsThemAsTheyWere()
    {
        QFETCH(QString, change);
        auto record = RecordData::record();
        // The row "fields made" leaves the fields untouched, so that they come into being for the
        // first time after the picture was taken.
        if (change != QLatin1String("fields made"))
            record->fields()->insert(QStringLiteral("F1"), Value(QStringLiteral("one")));
        // Dates long past, which the stamps of now replace.
        record->setModifiedDate(Date::fromUnixSeconds(1e9));
        // One thousand million seconds after 1970 lies in 2001. Stamps of the present moment are
        // sure to differ from it, even when the test runs within one second.
        record->setViewedDate(Date::fromUnixSeconds(1e9));
        const QByteArray before = writeXml(Value(record->dictionary()));
        // Kept for the check that the change took effect. It is not the measure for the picture;
        // the bytes above are, as they cannot change along with an object.
        const DictionaryPtr held = record->dictionary();
        const QList<Value> picture = record->storedValues();
        // In 2033, and so different from the dates set above and from the creation date of a
        // record just made.
        const Date later = Date::fromUnixSeconds(2e9);
        if (change == QLatin1String("name"))
            record->setName(QStringLiteral("changed"));
        else if (change == QLatin1String("identifier"))
            record->setIdentifier(QStringLiteral("CHANGED"));
        else if (change == QLatin1String("modified"))
            record->modified();
        else if (change == QLatin1String("viewed"))
            record->viewed();
        else if (change == QLatin1String("locked"))
            record->toggleRecordLocked();
        else if (change == QLatin1String("flags"))
            record->setIsSum(true), record->setNeedsSync(true);
        else if (change == QLatin1String("dates"))
            record->setCreatedDate(later), record->setModifiedDate(later), record->setViewedDate(later);
        else if (change == QLatin1String("users"))
            record->setCreatedBy(QStringLiteral("A")), record->setModifiedBy(QStringLiteral("B")),
                record->setViewedBy(QStringLiteral("C"));
        else if (change == QLatin1String("text"))
            record->setTextString(QStringLiteral("changed"));
        else if (change == QLatin1String("rtfd"))
            record->setTextRTFD(QByteArray("changed"));
        else if (change == QLatin1String("fields set"))
            record->setFields(Dictionary::make());
        else if (change == QLatin1String("fields made"))
            record->fields()->insert(QStringLiteral("F1"), Value(QStringLiteral("new")));
        // Without this a setter that did nothing would pass, as the picture would then trivially
        // equal the record.
        QVERIFY(*record->dictionary() != *held);
        // The picture read as a record's dictionary, through the keys the writer reads.
        auto pictured = Dictionary::make();
        // A stored key says at which place of the picture its value lies and what to write in its
        // stead when that value is null. Ignoring whenNull would lose the fields in the row
        // "fields made", where the place is still empty.
        for (const auto &stored : record->storedKeys()) {
            const Value &value = picture.at(stored.slot);
            pictured->insert(*stored.key, value.isNull() && stored.whenNull ? *stored.whenNull : value);
        }
        // These checks take the first stored key to be the one of the fields. In "fields made" the
        // picture must have a null there, which shows that neither storedValues() nor dictionary()
        // created the fields.
        if (change == QLatin1String("fields made"))
            QVERIFY(picture.at(record->storedKeys().front().slot).isNull());
        else if (change != QLatin1String("fields set"))
            QCOMPARE_NE(picture.at(record->storedKeys().front().slot).toDictionary(), nullptr);
        // Compared as written bytes, so kinds and formatting count along with the values.
        QCOMPARE(writeXml(Value(pictured)), before);
    }

    // A record standing alone can only get a fresh identifier when its own is unusable; one in a
    // collection can fall back on the key it is stored under. A usable identifier of its own wins
    // over the key.
    void identifierOfTheWrongKind_data()
    {
        QTest::addColumn<Value>("stored");  // null: missing
        QTest::addColumn<bool>("inCollection");
        QTest::addColumn<QString>("expected");  // null: a fresh identifier
        QTest::newRow("integer, alone") << Value(7) << false << QString();
        QTest::newRow("integer, in a collection") << Value(7) << true << QStringLiteral("KEY");
        QTest::newRow("missing, alone") << Value() << false << QString();
        QTest::newRow("missing, in a collection") << Value() << true << QStringLiteral("KEY");
        QTest::newRow("string, in a collection") << Value(QStringLiteral("OWN")) << true << QStringLiteral("OWN");
        QTest::newRow("empty string is kept") << Value(QString(QLatin1String(""))) << true << QString(QLatin1String(""));
    }
    // Builds a dictionary with or without the identifier and loads it by the way the row asks for,
    // alone or through a collection.
    void identifierOfTheWrongKind()
    {
        QFETCH(Value, stored);
        QFETCH(bool, inCollection);
        QFETCH(QString, expected);
        auto d = Dictionary::make();
        d->insert(QStringLiteral("RecordName"), Value(QStringLiteral("n")));
        // A null value stands for a missing entry, so nothing is inserted for it.
        if (!stored.isNull())
            d->insert(QStringLiteral("RecordIdentifier"), stored);
        RecordDataPtr record;
        // The key differs from the identifiers in the rows, so the result shows where the
        // identifier came from.
        if (inCollection) {
            auto records = Dictionary::make();
            records->insert(QStringLiteral("KEY"), Value(d));
            auto collection = DatafileRecordsData::collectionWithDictionaryForClass(records);
            record = collection->recordForIdentifier(QStringLiteral("KEY"));
        } else {
            record = RecordData::recordWithDictionary(d);
        }
        QVERIFY(record);
        // Asks for null and not for empty, because an empty expected text is itself an identifier
        // to compare. A fresh identifier cannot be foretold, so its length of 36 has to do.
        if (expected.isNull())
            QCOMPARE(record->identifier().size(), 36);
        else
            QCOMPARE(record->identifier(), expected);
        // The identifier that was settled on is also the one written. Unlike other damaged values,
        // an unusable identifier is not kept as it came; otherwise the next loading could give the
        // record a different one.
        QCOMPARE(record->dictionary()->value(QStringLiteral("RecordIdentifier")), Value(record->identifier()));
    }

    // Goes through the script's records one by one: the complete one, the one with missing keys,
    // the one whose identifier differs from its key, and the one without an identifier.
    void loadsWhatAnotherWriterWrote()
    {
        auto peer = peerRecords();
        QVERIFY(peer);
        auto records = DatafileRecordsData::collectionWithDictionaryForClass(peer);
        // "XXXX" is not a record dictionary and is left out.
        QCOMPARE(records->allIdentifiers(),
                 (QStringList {QStringLiteral("AAAA"), QStringLiteral("BBBB"), QStringLiteral("CCCC"),
                               QStringLiteral("DDDD"), QStringLiteral("EEEE")}));
        QCOMPARE(records->description(), QStringLiteral("DatafileRecordsData: contains 5 records"));

        auto full = records->recordForIdentifier(QStringLiteral("AAAA"));
        // The four bytes are the UTF-8 form of U+1F600. The script is a raw string here, so it is
        // Python that turns the escape into the character.
        QCOMPARE(full->name(), QString::fromUtf8("Full \xF0\x9F\x98\x80"));
        QVERIFY(full->needsSync() && full->recordLocked() && !full->recordWasLocked() && !full->isSum());
        // The years 1900 and 2100 lie on both sides of the usual zero points of time, so the first
        // also covers a negative count of seconds since 1970.
        QCOMPARE(full->createdDate().toDateTime(), utc(1900, 1, 1, 0, 0, 0));
        QCOMPARE(full->modifiedDate().toDateTime(), utc(2100, 12, 31, 23, 59, 59));
        QCOMPARE(full->createdBy(), QStringLiteral("Ann"));
        QCOMPARE(full->fields()->string(QStringLiteral("F2")), QStringLiteral("two lines"));
        QCOMPARE(full->textString(), QStringLiteral("text\there"));
        QCOMPARE(full->textRTFD(), QByteArray("rtfd"));
        // Only the fifteen keys are written back.
        auto written = full->dictionary();
        // The key "Extra" of the peer is gone. The next lines check the values in the same way, on
        // a copy from which that key was removed, so the peer's own dictionary stays whole.
        QCOMPARE(written->keys(), kRecordKeys);
        auto expected = peer->dictionary(QStringLiteral("AAAA"))->mutableCopy();
        expected->remove(QStringLiteral("Extra"));
        QCOMPARE(*written, *expected);

        // This record lacks its name and RTFD. The getters give empty values, and the dictionary
        // to be written holds empty data for the RTFD instead of leaving it out.
        auto shortOne = records->recordForIdentifier(QStringLiteral("BBBB"));
        QCOMPARE(shortOne->name(), QString());
        QCOMPARE(shortOne->textRTFD(), QByteArray());
        QVERIFY(shortOne->dictionary()->value(QStringLiteral("TextRTFD")).isData());
        QCOMPARE(shortOne->createdBy(), QStringLiteral("Ann"));

        // Key and inner identifier differ here, and both stay in use: identifiersForRecords gives
        // the record's own "INNER", identifierForRecord the key "CCCC" under which the collection
        // holds it. Code that looks a record up again needs the key.
        auto inner = records->recordForIdentifier(QStringLiteral("CCCC"));
        QCOMPARE(inner->identifier(), QStringLiteral("INNER"));
        QCOMPARE(records->identifiersForRecords({inner}), QStringList {QStringLiteral("INNER")});
        QCOMPARE(records->identifierForRecord(inner), QStringLiteral("CCCC"));

        // Without an identifier of its own the record takes the key.
        QCOMPARE(records->recordForIdentifier(QStringLiteral("DDDD"))->identifier(), QStringLiteral("DDDD"));
    }

    // First reads the damaged record through its getters, then checks that the reading changed
    // nothing stored, and last writes a field, which is the moment the damaged dictionary is
    // replaced. The order matters, since fields() below is what starts the repair.
    void damagedValuesNeverCrashAndStayAsStored()
    {
        auto peer = peerRecords();
        QVERIFY(peer);
        auto records = DatafileRecordsData::collectionWithDictionaryForClass(peer);
        auto damaged = records->recordForIdentifier(QStringLiteral("EEEE"));
        QVERIFY(damaged);
        // The text "YES" reads as true although it is not a boolean.
        QVERIFY(damaged->recordLocked());
        // The number 12 reads as an empty text.
        QCOMPARE(damaged->textString(), QString());
        // A date of the wrong kind reads as a new record's date: the loading moment.
        QCOMPARE_LT(qAbs(damaged->viewedDate().secondsSinceReference - Date::now().secondsSinceReference), 60.0);
        // Until someone writes a field, the damaged values go back as they came.
        auto before = damaged->dictionary();
        // The fields, the lock, the date and the text come back in the wrong kinds they were
        // loaded with, in spite of the getters called above.
        QCOMPARE(before->value(QStringLiteral("Fields")), Value(QStringLiteral("not a dictionary")));
        QCOMPARE(before->value(QStringLiteral("RecordLocked")), Value(QStringLiteral("YES")));
        QCOMPARE(before->value(QStringLiteral("RecordViewedDate")), Value(QStringLiteral("never")));
        QCOMPARE(before->value(QStringLiteral("TextString")), Value(12));

        // The stored value is a text, so fields() has to provide a new, empty dictionary.
        auto fields = damaged->fields();
        QVERIFY(fields);
        QCOMPARE(*fields, plist::Dictionary());
        fields->insert(QStringLiteral("F1"), Value(QStringLiteral("typed")));
        // A second call must give the same dictionary. If each call made a new one, the entry just
        // typed would be lost.
        QCOMPARE(damaged->fields(), fields);
        // The typed entry is now what gets written; the text that stood in place of the fields is
        // gone.
        QCOMPARE(damaged->dictionary()->dictionary(QStringLiteral("Fields"))->string(QStringLiteral("F1")),
                 QStringLiteral("typed"));
    }

    // Sends the peer's records through the collection and lets Python judge the result, so a
    // mistake shared by this project's reader and writer would still be noticed.
    void writtenRecordsReadBackInAnotherReader()
    {
        auto peer = peerRecords();
        QVERIFY(peer);
        auto records = DatafileRecordsData::collectionWithDictionaryForClass(peer);
        const QByteArray xml = writeXml(Value(records->dictionary()));
        QVERIFY(!xml.isEmpty());
        // A failed assertion ends Python with a nonzero code, which fails the comparison below.
        // The script covers the left-out record, the dropped key, the count of fifteen keys, a
        // character outside the BMP, the identifier filled in from the key, and a damaged value
        // that was kept.
        const char *check = R"PY(
import plistlib, sys
records = plistlib.load(open(sys.argv[1], "rb"))
keys = sorted(records)
assert keys == ["AAAA", "BBBB", "CCCC", "DDDD", "EEEE"], keys
assert "Extra" not in records["AAAA"]
assert len(records["AAAA"]) == 15, len(records["AAAA"])
assert records["AAAA"]["RecordName"] == "Full \U0001F600"
assert records["DDDD"]["RecordIdentifier"] == "DDDD"
assert records["EEEE"]["Fields"] == "not a dictionary"
print("ok")
)PY";
        // Must live until Python has finished, because its destructor deletes the directory with
        // the file in it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("records.plist"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml);
        // Closing writes out what QFile still buffers. Without it Python could find an incomplete
        // file.
        file.close();
        QByteArray out, err;
        QCOMPARE(testsupport::runPython(QString::fromUtf8(check), {path}, &out, &err), 0);
        // Python's print ends the line, so the line end is trimmed off. The text also proves that
        // the script ran to its last statement.
        QCOMPARE(out.trimmed(), QByteArray("ok"));
    }

    // Adds one record, looks it up again, and removes it.
    void recordCollectionEditing()
    {
        auto records = DatafileRecordsData::collection();
        auto record = RecordData::record();
        records->setRecordForIdentifier(record, record->identifier());
        QCOMPARE(records->recordForIdentifier(record->identifier()), record);
        // The collection hands out RecordData without casts.
        std::shared_ptr<RecordData> same = records->allRecords().value(0);
        // Compares pointers: the collection holds the record itself and not a copy, so changes
        // made through either are seen by both.
        QCOMPARE(same, record);
        // Removing a record that a collection does not hold has no effect, neither in an empty one
        // nor in one that holds another record, where the count stays 1.
        auto another = DatafileRecordsData::collection();
        another->removeRecord(record);
        records->removeRecord(RecordData::record());
        QCOMPARE(records->count(), 1);
        records->removeRecord(record);
        QCOMPARE(records->count(), 0);
        // The plural is used for zero as well.
        QCOMPARE(records->description(), QStringLiteral("DatafileRecordsData: contains 0 records"));
    }
};

NORVANE_TEST_MAIN(TestRecords)
#include "test_records.moc"
