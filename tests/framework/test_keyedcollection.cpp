/*
 * Checks keyed records and the ordered collection that holds them. The record tests cover the
 * values of a new record, its lock, view and modify steps, and how stored values of odd kinds
 * survive being written back. The collection tests load or store records and then look them up two
 * ways: from identifier to record, and from the record object itself back to its identifier. Both
 * lookups and the stored order have to agree after each kind of change. The bulk paths, meaning
 * loading, storing entries together and taking prepared room, are held to the same result as
 * storing one by one.
 */
#include "TestSupport.h"

#include "Log.h"
#include "QKKeyedCollectionData.h"
#include "QKKeyedRecordData.h"

#include <QRegularExpression>
#include <QSet>

#include <thread>

using namespace plist;

namespace {

// A record class of its own, as the datafile model makes one.
class NoteRecord : public QKKeyedRecordData {
public:
    // description() starts with this name, so the subclass shows up in its output.
    QString className() const override { return QStringLiteral("NoteRecord"); }
};

using Collection = QKKeyedCollectionData<QKKeyedRecordData>;

// Builds the smallest record dictionary the tests need. A null identifier leaves the key out,
// which is how a record without an identifier of its own is made.
DictionaryPtr recordDictionary(const QString &identifier, const QString &name)
{
    auto d = Dictionary::make();
    if (!identifier.isNull())
        d->insert(QStringLiteral("RecordIdentifier"), identifier);
    d->insert(QStringLiteral("RecordName"), name);
    return d;
}

// The order matters: it is compared as a list with the keys of a new record's dictionary.
const QStringList kBaseKeys = {
    QStringLiteral("RecordIdentifier"),   QStringLiteral("RecordName"),       QStringLiteral("NeedsSync"),
    QStringLiteral("IsSum"),              QStringLiteral("RecordLocked"),     QStringLiteral("RecordWasLocked"),
    QStringLiteral("RecordCreatedDate"),  QStringLiteral("RecordModifiedDate"), QStringLiteral("RecordViewedDate"),
    QStringLiteral("RecordCreatedBy"),    QStringLiteral("RecordModifiedBy"), QStringLiteral("RecordViewedBy"),
};

}  // namespace

class TestKeyedCollection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newRecordValues()
    {
        // The times taken before and after bracket the creation, so the date can be checked
        // without assuming how long the call took.
        const Date before = Date::now();
        auto record = QKKeyedRecordData::record();
        const Date after = Date::now();
        // Upper-case hexadecimal groups of 8, 4, 4, 4 and 12 digits. With the four hyphens that
        // makes 36 characters, the length another test relies on.
        static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        QVERIFY2(uuid.match(record->identifier()).hasMatch(), qPrintable(record->identifier()));
        // A new name is empty but not null; comparing with QString() would not tell the two apart.
        QVERIFY(record->name().isEmpty() && !record->name().isNull());
        QVERIFY(!record->isSum() && !record->recordLocked() && !record->recordWasLocked() && !record->needsSync());
        // The three dates must be equal, not just close, so they have to come from one reading of
        // the clock.
        QCOMPARE(record->modifiedDate(), record->createdDate());
        QCOMPARE(record->viewedDate(), record->createdDate());
        QCOMPARE_GE(record->createdDate().secondsSinceReference, before.secondsSinceReference);
        QCOMPARE_LE(record->createdDate().secondsSinceReference, after.secondsSinceReference);
        QVERIFY(!record->createdBy().isEmpty());
        QCOMPARE(record->createdBy(), QKKeyedRecordData::fullUserName());
        QCOMPARE(record->modifiedBy(), record->createdBy());
        QCOMPARE(record->viewedBy(), record->createdBy());
        // Comparing the full list also shows that a new record writes no other key, "DataFormat"
        // included.
        QCOMPARE(record->dictionary()->keys(), kBaseKeys);
        // The flag is written as a boolean, not as integer 0.
        QVERIFY(record->dictionary()->value(QStringLiteral("IsSum")).isBool());
    }

    void identifiersAreUnique()
    {
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i)
            seen.insert(QKKeyedRecordData::record()->identifier());
        QCOMPARE(seen.size(), 2000);
    }

    void fullUserNameIsTheSameFromEveryThread()
    {
        // Records are also made on worker threads.
        QString fromThread;
        std::thread worker([&fromThread] { fromThread = QKKeyedRecordData::record()->createdBy(); });
        // The join must come before the comparison: the worker writes to a local string by
        // reference.
        worker.join();
        QCOMPARE(fromThread, QKKeyedRecordData::fullUserName());
    }

    // Toggling inverts the lock, returns the new state and puts the old one in the was-locked
    // flag. From locked = true it returns false and leaves was-locked true.
    void toggleRecordLocked_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("wasLockedBefore");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("wasLockedAfter");
        QTest::newRow("unlocked") << false << false << true << false;
        QTest::newRow("locked") << true << false << false << true;
        // The earlier was-locked value plays no part: it is overwritten by the old lock state,
        // which is false here.
        QTest::newRow("unlocked, was locked") << false << true << true << false;
    }
    void toggleRecordLocked()
    {
        QFETCH(bool, locked);
        QFETCH(bool, wasLockedBefore);
        QFETCH(bool, result);
        QFETCH(bool, wasLockedAfter);
        auto record = QKKeyedRecordData::record();
        record->setRecordLocked(locked);
        record->setRecordWasLocked(wasLockedBefore);
        QCOMPARE(record->toggleRecordLocked(), result);
        QCOMPARE(record->recordLocked(), result);
        QCOMPARE(record->recordWasLocked(), wasLockedAfter);
    }

    void modifiedAndViewed()
    {
        auto record = QKKeyedRecordData::record();
        // The start of 1970 lies far enough back that the strict "later than" checks do not depend
        // on how fine the clock is.
        const Date old = Date::fromUnixSeconds(0);
        record->setModifiedDate(old);
        record->setViewedDate(old);
        record->setModifiedBy(QStringLiteral("Someone Else"));
        record->setViewedBy(QStringLiteral("Someone Else"));

        // Viewing comes first because modified() sets the sync flag. In the other order the test
        // could not show that viewed() leaves that flag alone.
        record->viewed();
        QCOMPARE_GT(record->viewedDate().secondsSinceReference, old.secondsSinceReference);
        QCOMPARE(record->viewedBy(), QKKeyedRecordData::fullUserName());
        QVERIFY(!record->needsSync());
        QCOMPARE(record->modifiedDate(), old);

        record->modified();
        QCOMPARE_GT(record->modifiedDate().secondsSinceReference, old.secondsSinceReference);
        QCOMPARE(record->modifiedBy(), QKKeyedRecordData::fullUserName());
        // Modifying marks the record for syncing, which viewing does not.
        QVERIFY(record->needsSync());
    }

    // A flag can be read from several kinds, but an unchanged record must write back what it was
    // given. A dictionary holding the string "YES" must not come out with a boolean.
    void flagsKeepTheirStoredForm_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<bool>("reading");
        QTest::newRow("boolean YES") << Value(true) << true;
        QTest::newRow("string YES") << Value(QStringLiteral("YES")) << true;
        QTest::newRow("integer 1") << Value(1) << true;
        QTest::newRow("integer 0") << Value(0) << false;
        // A kind that cannot be read as a flag gives false, the value of a new record, yet the
        // date itself is still written back.
        QTest::newRow("date, wrong kind") << Value(Date::now()) << false;
        QTest::newRow("array, wrong kind") << Value(Array::make({Value(true)})) << false;
    }
    void flagsKeepTheirStoredForm()
    {
        QFETCH(Value, stored);
        QFETCH(bool, reading);
        auto d = recordDictionary(QStringLiteral("ID"), QStringLiteral("n"));
        d->insert(QStringLiteral("RecordLocked"), stored);
        auto record = QKKeyedRecordData::recordWithDictionary(d);
        QCOMPARE(record->recordLocked(), reading);
        const Value written = record->dictionary()->value(QStringLiteral("RecordLocked"));
        QCOMPARE(written, stored);
        // The kind is compared as well, so integer 1 may not come back as a boolean.
        QCOMPARE(written.kind(), stored.kind());
    }

    // Unreadable values act as if they were missing: the getters give what a new record would
    // have, while the stored values are kept for writing.
    void wrongKindsReadAsNewRecordValues()
    {
        auto d = Dictionary::make();
        d->insert(QStringLiteral("RecordIdentifier"), Value(42));
        d->insert(QStringLiteral("RecordName"), Value(Array::make()));
        d->insert(QStringLiteral("RecordCreatedDate"), Value(QStringLiteral("yesterday")));
        d->insert(QStringLiteral("RecordCreatedBy"), Value(7));
        auto record = QKKeyedRecordData::recordWithDictionary(d);
        // The number 42 is no usable identifier, so a new one of 36 characters takes its place.
        QCOMPARE(record->identifier().size(), 36);
        QCOMPARE(record->name(), QString());
        // Neither date could be read, so both fall back to the same moment.
        QCOMPARE(record->createdDate(), record->modifiedDate());
        QCOMPARE(record->createdBy(), QKKeyedRecordData::fullUserName());
        // Kept as stored, except the identifier, which must stay usable.
        auto written = record->dictionary();
        QCOMPARE(written->value(QStringLiteral("RecordCreatedDate")), Value(QStringLiteral("yesterday")));
        QVERIFY(written->value(QStringLiteral("RecordName")).isArray());
        // The new identifier is also written; otherwise the record would get a different one each
        // time it was loaded.
        QCOMPARE(written->value(QStringLiteral("RecordIdentifier")), Value(record->identifier()));
    }

    void descriptionAndCompare()
    {
        auto a = QKKeyedRecordData::recordWithDictionary(recordDictionary(QStringLiteral("A-1"), QStringLiteral("Zed")));
        auto b = QKKeyedRecordData::recordWithDictionary(recordDictionary(QStringLiteral("B-1"), QStringLiteral("Abe")));
        QCOMPARE(a->description(), QStringLiteral("QKKeyedRecordData A-1: name = Zed"));
        QCOMPARE(a->searchableString(), QStringLiteral("Zed"));
        // Descriptions start with the identifier, so it decides before the name.
        QCOMPARE(a->compare(*b), -1);
        // By name the result would be the reverse, "Abe" before "Zed". The values must be exactly
        // -1, 0 and 1, not just of the right sign.
        QCOMPARE(b->compare(*a), 1);
        QCOMPARE(a->compare(*a), 0);
        // A name that looks like placeholders must come out as it is, so the text may not be
        // filled in by steps that read the name again.
        auto note = QKKeyedRecordData::makeWithDictionary<NoteRecord>(recordDictionary(QStringLiteral("N"), QStringLiteral("%1 %2")));
        QCOMPARE(note->description(), QStringLiteral("NoteRecord N: name = %1 %2"));
    }

    // A record's place in a collection is the key it was loaded under, which may differ from the
    // identifier inside the record. K2 with INNER keeps the two apart throughout.
    void loadsUnderTheDictionaryKeys()
    {
        auto records = Dictionary::make();
        records->insert(QStringLiteral("K1"), recordDictionary(QStringLiteral("K1"), QStringLiteral("first")));
        records->insert(QStringLiteral("K2"), recordDictionary(QStringLiteral("INNER"), QStringLiteral("second")));
        records->insert(QStringLiteral("K3"), recordDictionary(QString(), QStringLiteral("third")));
        // A value that is not a dictionary is skipped without stopping the load, so four entries
        // give three records.
        records->insert(QStringLiteral("K4"), Value(QStringLiteral("not a record")));
        auto collection = Collection::collectionWithDictionaryForClass<NoteRecord>(records);
        QCOMPARE(collection->count(), 3);
        QCOMPARE(collection->allIdentifiers(), (QStringList {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")}));
        QVERIFY(std::dynamic_pointer_cast<NoteRecord>(collection->recordForIdentifier(QStringLiteral("K1"))));

        auto second = collection->recordForIdentifier(QStringLiteral("K2"));
        QCOMPARE(second->name(), QStringLiteral("second"));
        // The two lookups differ on purpose in this check: identifiersForRecords asks the record
        // and gives INNER, while identifierForRecord gives the collection's key, K2.
        QCOMPARE(collection->identifiersForRecords({second}), QStringList {QStringLiteral("INNER")});
        QCOMPARE(collection->identifierForRecord(second), QStringLiteral("K2"));
        // The inner identifier is no key of the collection.
        QVERIFY(!collection->recordForIdentifier(QStringLiteral("INNER")));
        // Without an inner identifier the record takes its key.
        QCOMPARE(collection->recordForIdentifier(QStringLiteral("K3"))->identifier(), QStringLiteral("K3"));

        auto written = collection->dictionary();
        QCOMPARE(written->keys(), (QStringList {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")}));
        // Writing keeps both names: the record stays under K2 and still carries INNER inside.
        QCOMPARE(written->dictionary(QStringLiteral("K2"))->string(QStringLiteral("RecordIdentifier")), QStringLiteral("INNER"));
        // The collection builds a new dictionary on each call, unlike a keyed accessor, which
        // returns its own.
        QCOMPARE_NE(written, collection->dictionary());
    }

    // Many records, read into a fresh collection in pieces or added to one that
    // holds records: every record under its key, in the dictionary's order, and
    // found again from its record.
    void loadsManyRecordsInOrder_data()
    {
        QTest::addColumn<bool>("holdsOneAlready");
        QTest::newRow("a fresh collection") << false;
        QTest::newRow("a collection holding a record") << true;
    }
    void loadsManyRecordsInOrder()
    {
        QFETCH(bool, holdsOneAlready);
        auto records = Dictionary::make();
        const int count = 70000;  // several pieces
        for (int i = 0; i < count; ++i) {
            // The number is padded to six digits, so 5 becomes K000005, the key used for the
            // record already held.
            const QString key = QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'));
            // Where i divides by 3 the record has no inner identifier and takes its key, so both
            // kinds are mixed through the whole load: 6 has none, 7 has one.
            records->insert(key, recordDictionary(i % 3 ? key : QString(), QStringLiteral("n%1").arg(i)));
        }
        // Loading accepts an empty key, although setRecordForIdentifier ignores one.
        records->insert(QString(), recordDictionary(QString(), QStringLiteral("empty key")));
        auto collection = std::make_shared<Collection>();
        if (holdsOneAlready)
            collection->setRecordForIdentifier(QKKeyedRecordData::makeWithDictionary<NoteRecord>(
                                                   recordDictionary(QStringLiteral("K000005"), QStringLiteral("replaced"))),
                                               QStringLiteral("K000005"));
        collection->initWithDictionaryForClass<NoteRecord>(records);
        // The extra one is the record under the empty key. The record held beforehand adds
        // nothing, because the load replaces it under the same key.
        QCOMPARE(collection->count(), qsizetype(count + 1));
        QStringList order = records->keys();
        if (holdsOneAlready)
            order.move(5, 0);  // the record it held keeps its place, its value replaced
        QCOMPARE(collection->allIdentifiers(), order);
        // A step of 997 takes 71 samples spread over the load, from 0 to 69790, which keeps the
        // test quick.
        for (int i = 0; i < count; i += 997) {
            const QString key = QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'));
            const auto record = collection->recordForIdentifier(key);
            QVERIFY(record);
            QCOMPARE(record->name(), QStringLiteral("n%1").arg(i));
            QCOMPARE(collection->identifierForRecord(record), key);
        }
        QCOMPARE(collection->recordForIdentifier(QString())->name(), QStringLiteral("empty key"));
        // An empty string is also the answer for an unknown record, so the name check above is
        // what proves that this record was found.
        QCOMPARE(collection->identifierForRecord(collection->recordForIdentifier(QString())), QString());
    }

    // A null dictionary is a caller's mistake here, unlike for an accessor: it throws and is
    // logged once.
    void missingDictionaryIsAnAssertion()
    {
        QStringList lines;
        Log::setSink([&lines](const QString &line, bool) { lines.append(line); });
        bool thrown = false;
        try {
            Collection::collectionWithDictionaryForClass(nullptr);
        } catch (const AssertionFailure &failure) {
            thrown = true;
            // Text, source and line are compared as fixed values, so a change to them in the
            // assertion has to be made here too.
            QCOMPARE(failure.text(), QStringLiteral("QKKeyedCollectionData -initWithDictionary:forClass: - missing dictionary"));
            QCOMPARE(failure.source(), QStringLiteral("QKKeyedCollectionData"));
            QCOMPARE(failure.line(), 73);
        }
        // The sink refers to a local list, so it is cleared before the function returns.
        Log::setSink(nullptr);
        QVERIFY(thrown);
        QCOMPARE(lines.size(), 1);
    }

    // The collection starts with A and B. A new identifier goes to the end, a known one keeps its
    // place, and an empty identifier or a null record changes nothing.
    void setRecordForIdentifier_data()
    {
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QStringList>("identifiers");
        QTest::newRow("new identifier") << true << QStringLiteral("C") << QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QTest::newRow("replaces in place") << true << QStringLiteral("A") << QStringList {QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("empty identifier") << true << QString(QLatin1String("")) << QStringList {QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("no identifier") << true << QString() << QStringList {QStringLiteral("A"), QStringLiteral("B")};
        QTest::newRow("no record") << false << QStringLiteral("C") << QStringList {QStringLiteral("A"), QStringLiteral("B")};
    }
    void setRecordForIdentifier()
    {
        QFETCH(bool, withRecord);
        QFETCH(QString, identifier);
        QFETCH(QStringList, identifiers);
        auto collection = Collection::collection();
        auto a = QKKeyedRecordData::record();
        auto b = QKKeyedRecordData::record();
        collection->setRecordForIdentifier(a, QStringLiteral("A"));
        collection->setRecordForIdentifier(b, QStringLiteral("B"));
        auto given = withRecord ? QKKeyedRecordData::record() : nullptr;
        collection->setRecordForIdentifier(given, identifier);
        QCOMPARE(collection->allIdentifiers(), identifiers);
        QCOMPARE(collection->count(), identifiers.size());
        // For the ignored calls there is nothing to find; the unchanged list and count above are
        // the whole check.
        if (withRecord && !identifier.isEmpty()) {
            QCOMPARE(collection->recordForIdentifier(identifier), given);
            QCOMPARE(collection->identifierForRecord(given), identifier);
        }
        // Once A holds another record, the old one must be forgotten by the lookup from record to
        // identifier too, or it would still report A.
        if (identifier == QStringLiteral("A"))
            QCOMPARE(collection->identifierForRecord(a), QString());
        else
            QCOMPARE(collection->identifierForRecord(a), QStringLiteral("A"));
    }

    // Entries stored together end as the same entries stored one by one: in order,
    // a known identifier's record replaced in place, found by identifier and by identity.
    void newEntriesStoreAsOneByOne_data()
    {
        QTest::addColumn<QStringList>("added");  // "-" is a null record
        QTest::newRow("all new") << QStringList{"C", "D", "E"};
        QTest::newRow("a stored identifier") << QStringList{"C", "A", "D"};
        // The later record wins but keeps the place of the first: the result is A, B, C, D, with C
        // holding the second record added.
        QTest::newRow("one identifier twice") << QStringList{"C", "D", "C"};
        // One record may stand under C and D at once, so the lookup by identity has to cope with
        // two entries for it.
        QTest::newRow("one record under two identifiers") << QStringList{"C", "C=D"};
        QTest::newRow("empty identifier and no record") << QStringList{"", "C", "-"};
        QTest::newRow("nothing") << QStringList{};
    }
    void newEntriesStoreAsOneByOne()
    {
        QFETCH(QStringList, added);
        Collection together, oneByOne;
        // Both collections get the same record objects, because the comparisons below are by
        // identity and equal contents would not be enough.
        const QList<Collection::RecordPtr> stored{QKKeyedRecordData::record(), QKKeyedRecordData::record()};
        for (Collection *collection : {&together, &oneByOne}) {
            collection->setRecordForIdentifier(stored.at(0), QStringLiteral("A"));
            collection->setRecordForIdentifier(stored.at(1), QStringLiteral("B"));
        }
        Collection::NewEntries entries;
        QList<Collection::RecordPtr> records;
        for (const QString &item : std::as_const(added)) {
            // "C=D": the record just added again, under D.
            const bool again = item.contains(QLatin1Char('='));
            // An item with "=" takes the record before it in the list, so it cannot come first in
            // a row.
            Collection::RecordPtr record = item == QLatin1String("-") ? nullptr
                                           : again                    ? records.last()
                                                                      : QKKeyedRecordData::record();
            const QString identifier = again ? item.section(QLatin1Char('='), 1) : item;
            // Null and replaced records are remembered as well, so the two collections are later
            // compared on records they should not find.
            records.append(record);
            oneByOne.setRecordForIdentifier(record, identifier);
            entries.add(record, identifier);
        }
        // The entries are moved in and must not be used afterwards.
        together.storeNewEntries(std::move(entries));

        QCOMPARE(together.allIdentifiers(), oneByOne.allIdentifiers());
        QCOMPARE(together.count(), oneByOne.count());
        QCOMPARE(together.allRecords(), oneByOne.allRecords());
        // A record that was replaced or ignored must give the same answer in both collections, not
        // only the ones still stored.
        for (const Collection::RecordPtr &record : std::as_const(records) + stored)
            QCOMPARE(together.identifierForRecord(record), oneByOne.identifierForRecord(record));
        for (const QString &identifier : oneByOne.allIdentifiers())
            QCOMPARE(together.recordForIdentifier(identifier), oneByOne.recordForIdentifier(identifier));
        // Each entry can go again, by identity.
        for (const Collection::RecordPtr &record : oneByOne.allRecords())
            together.removeRecord(record);
        // A record under two identifiers appears twice in allRecords(), and each removal takes one
        // entry, so the count still reaches 0.
        QCOMPARE(together.count(), 0);
        QVERIFY(together.entries().empty());
    }

    // Room made on another thread for many more records: every record is found
    // by identifier and by identity afterwards, also when the collection
    // changed before the room was taken (it then makes its own).
    void roomMadeAsideKeepsEveryRecordFound_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("unchanged") << false;
        QTest::newRow("changed meanwhile") << true;
    }
    void roomMadeAsideKeepsEveryRecordFound()
    {
        QFETCH(bool, changedMeanwhile);
        Collection collection;
        QList<Collection::RecordPtr> records;
        QStringList identifiers;
        // Keeps the two lists in step with the collection, so that entry i of both describes its
        // entry i.
        const auto add = [&](int i) {
            records.append(QKKeyedRecordData::record());
            identifiers.append(QStringLiteral("R%1").arg(i));
            collection.setRecordForIdentifier(records.last(), identifiers.last());
        };
        for (int i = 0; i < 1000; ++i)
            add(i);
        Collection::Room room;
        // The room is worked out on another thread, which is joined at once, so the collection
        // does not change while it is being read.
        std::thread([&] { room = collection.roomFor(5000); }).join();
        // One record is added and one removed, so the count is 1000 again. Comparing counts alone
        // would not reveal that the room no longer fits.
        if (changedMeanwhile) {
            add(1000);
            collection.removeRecordForIdentifier(identifiers.takeFirst());
            records.removeFirst();
        }
        // The size is passed again because a collection that cannot use the room has to make its
        // own.
        collection.takeRoom(std::move(room), 5000);
        // These 3000 additions bring the total to 4000, within the 5000 asked for, and put the
        // taken room to use.
        for (int i = 2000; i < 5000; ++i)
            add(i);
        QCOMPARE(collection.count(), qsizetype(records.size()));
        QCOMPARE(collection.allIdentifiers(), identifiers);
        for (qsizetype i = 0; i < records.size(); ++i) {
            QCOMPARE(collection.recordForIdentifier(identifiers.at(i)), records.at(i));
            QCOMPARE(collection.identifierForRecord(records.at(i)), identifiers.at(i));
        }
        // R0 was removed after the room was made, so finding it would mean that old lookup data
        // had been taken over.
        if (changedMeanwhile)
            QVERIFY(!collection.recordForIdentifier(QStringLiteral("R0")));
    }

    void findsRecordsByIdentity()
    {
        auto collection = Collection::collection();
        auto other = Collection::collection();
        auto d = recordDictionary(QStringLiteral("SAME"), QStringLiteral("twin"));
        // Two records from one dictionary have the same identifier and name but are different
        // objects.
        auto mine = QKKeyedRecordData::recordWithDictionary(d);
        auto twin = QKKeyedRecordData::recordWithDictionary(d);
        collection->setRecordForIdentifier(mine, QStringLiteral("SAME"));
        other->setRecordForIdentifier(twin, QStringLiteral("SAME"));

        QCOMPARE(collection->identifierForRecord(twin), QString());
        // Neither a twin nor a null record removes anything, although the twin's identifier is a
        // key here.
        collection->removeRecord(twin);
        collection->removeRecord(nullptr);
        QCOMPARE(collection->count(), 1);
        collection->removeRecord(mine);
        QCOMPARE(collection->count(), 0);
        QCOMPARE(other->count(), 1);
    }

    // With one record under two keys, identity lookup gives the entry that comes first in the
    // collection. Removing the record takes just that entry.
    void oneRecordUnderTwoKeys()
    {
        auto collection = Collection::collection();
        auto record = QKKeyedRecordData::record();
        collection->setRecordForIdentifier(QKKeyedRecordData::record(), QStringLiteral("X"));
        collection->setRecordForIdentifier(record, QStringLiteral("B"));
        collection->setRecordForIdentifier(record, QStringLiteral("A"));
        // B was stored before A, so B is the answer: stored order decides, not the alphabet.
        QCOMPARE(collection->identifierForRecord(record), QStringLiteral("B"));
        collection->removeRecord(record);
        QCOMPARE(collection->allIdentifiers(), (QStringList {QStringLiteral("X"), QStringLiteral("A")}));
        // The remaining entry has to be found now. A lookup that simply dropped the record on
        // removal would lose A.
        QCOMPARE(collection->identifierForRecord(record), QStringLiteral("A"));
        collection->removeRecordForIdentifier(QStringLiteral("A"));
        QCOMPARE(collection->identifierForRecord(record), QString());
        // Replacing X's record by this one, then X's by another, forgets it again.
        collection->setRecordForIdentifier(record, QStringLiteral("X"));
        QCOMPARE(collection->identifierForRecord(record), QStringLiteral("X"));
        collection->setRecordForIdentifier(QKKeyedRecordData::record(), QStringLiteral("X"));
        // Replacing the record must clear it from the identity lookup, even though X is still in
        // use.
        QCOMPARE(collection->identifierForRecord(record), QString());
        QCOMPARE(collection->count(), 1);
    }

    // Removing the middle entry must close the gap and keep the order. An unknown, empty or null
    // identifier is ignored.
    void removeRecordForIdentifier_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("middle") << QStringLiteral("B") << QStringList {QStringLiteral("A"), QStringLiteral("C")};
        QTest::newRow("unknown") << QStringLiteral("Z") << QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QTest::newRow("empty") << QString(QLatin1String("")) << QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QTest::newRow("nothing") << QString() << QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    }
    void removeRecordForIdentifier()
    {
        QFETCH(QString, identifier);
        QFETCH(QStringList, left);
        auto collection = Collection::collection();
        for (const char *key : {"A", "B", "C"})
            collection->setRecordForIdentifier(QKKeyedRecordData::record(), QString::fromLatin1(key));
        collection->removeRecordForIdentifier(identifier);
        QCOMPARE(collection->allIdentifiers(), left);
        QCOMPARE(collection->allRecords().size(), left.size());
        // Both sides are negated to compare as booleans: B must be found exactly when it is still
        // in the list.
        QCOMPARE(!collection->recordForIdentifier(QStringLiteral("B")), !left.contains(QStringLiteral("B")));
    }

    void recordsForIdentifiersSkipsUnknown()
    {
        auto collection = Collection::collection();
        auto a = QKKeyedRecordData::record();
        auto b = QKKeyedRecordData::record();
        collection->setRecordForIdentifier(a, QStringLiteral("A"));
        collection->setRecordForIdentifier(b, QStringLiteral("B"));
        const auto found = collection->recordsForIdentifiers(
            {QStringLiteral("B"), QStringLiteral("gone"), QString(), QStringLiteral("A"), QStringLiteral("B")});
        // The result follows the request, not the collection: unknown and null identifiers are
        // dropped, and B, asked for twice, is given twice.
        QCOMPARE(found, (QList<Collection::RecordPtr> {b, a, b}));
        // Null records are skipped, and the identifiers are the records' own, not the keys "B" and
        // "A".
        QCOMPARE(collection->identifiersForRecords({b, nullptr, a}), (QStringList {b->identifier(), a->identifier()}));
    }

    void setCollectionAndDescription()
    {
        auto collection = Collection::collection();
        QCOMPARE(collection->description(), QStringLiteral("QKKeyedCollectionData: contains 0 records"));
        Collection::Entries entries;
        entries.emplace_back(QStringLiteral("A"), QKKeyedRecordData::record());
        entries.emplace_back(QStringLiteral("B"), QKKeyedRecordData::record());
        // The list is passed as an lvalue and used again below, so it must still hold its entries
        // after this call.
        collection->setCollection(entries);
        QCOMPARE(collection->description(), QStringLiteral("QKKeyedCollectionData: contains 2 records"));
        QStringList walked;
        // Walking the collection gives pairs of identifier and record in stored order.
        for (const auto &[identifier, record] : *collection)
            walked.append(identifier);
        QCOMPARE(walked, (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
        // Setting the entries as a whole must also fill the lookup from record to identifier, not
        // just the list.
        QCOMPARE(collection->identifierForRecord(entries.front().second), QStringLiteral("A"));
    }
};

NORVANE_TEST_MAIN(TestKeyedCollection)
#include "test_keyedcollection.moc"
