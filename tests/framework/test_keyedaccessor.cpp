/*
 * Checks how an accessor object reads and writes typed values in a plist dictionary: which data
 * formats it accepts, how stored kinds convert, when a default comes back and which containers are
 * copied or shared. Where a slot has a partner ending in _data, Qt Test runs that partner first to
 * fill a table and then runs the slot once per row. Results are read back through the typed
 * getters or straight from mutableDictionary(), which shows the stored form. Tests that expect a
 * refusal put a LogCapture in scope before the refusing call, as the log line is part of the
 * checked behaviour.
 */
#include "TestSupport.h"

#include "Log.h"
#include "QKKeyedAccessorData.h"

#include <QStringList>

using namespace plist;

namespace {

// A subclass that knows a newer format, as a later version of a keyed class would.
class FormatTwoData : public QKKeyedAccessorData {
public:
    // The factory compares the stored "DataFormat" with this value, so this class accepts 2 and
    // refuses 3, while the base class already refuses 2.
    qint64 currentFormat() const override { return 2; }
    // Without this override a copy would not be known to have the subclass's type. It goes through
    // dictionary(), which stamps the format first, so the new object is built from data already
    // marked with format 2.
    std::shared_ptr<QKKeyedAccessorData> copy() const override { return makeWithDictionary<FormatTwoData>(dictionary()); }
};

// Collects log lines for as long as it is in scope. The sink is global and the destructor clears
// it instead of restoring an earlier one, so two captures must not overlap.
class LogCapture {
public:
    LogCapture()
    {
        // The lambda holds this object's address, so the capture has to stay where it was built.
        // The sink's second argument is not kept.
        Log::setSink([this](const QString &line, bool) { lines.append(line); });
    }
    // The destructor body runs before the members are destroyed, so the sink is gone before the
    // list it appends to.
    ~LogCapture() { Log::setSink(nullptr); }
    QStringList lines;
};

// Returns the shared pointer, so a test can go on changing the dictionary after handing it over
// and see whether the object notices.
DictionaryPtr dictionaryWith(const QString &key, const Value &value)
{
    auto d = Dictionary::make();
    d->insert(key, value);
    return d;
}

const QString kKey = QStringLiteral("Key");

}  // namespace

class TestKeyedAccessor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows cover both sides of the limit for a class at format 1, then stored kinds other than a
    // plain integer. The format is read with the same conversions as other integers, which is why
    // text can be refused and a date cannot.
    void refusesNewerFormat_data()
    {
        QTest::addColumn<Value>("dataFormat");  // null: no "DataFormat" key
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("logLine");
        // The line is compared character for character, so a change to the logged wording must be
        // made here too. Only the data's format varies; the class's own format is fixed at 1 in
        // the text.
        const QString refusal = QStringLiteral(
            "The data is too new for this version of the application.  (Data format is %1, latest the app knowns "
            "about is format 1.)");
        QTest::newRow("no DataFormat") << Value() << true << QString();
        QTest::newRow("1") << Value(1) << true << QString();
        // A format below the current one is accepted: the check is for newer data, not for an
        // exact match.
        QTest::newRow("0") << Value(0) << true << QString();
        QTest::newRow("2") << Value(2) << false << refusal.arg(2);
        // Text is converted before the comparison: "3" reads as 3, which is above 1, so the data
        // is refused and the log shows the number.
        QTest::newRow("string 3") << Value(QStringLiteral("3")) << false << refusal.arg(3);
        // A date cannot be read as a number, so the default format applies and the object is made.
        QTest::newRow("date reads as missing") << Value(Date::now()) << true << QString();
        // Integers keep their 32-bit reading: 2^32 + 1 reads as 1.
        QTest::newRow("2^32+1") << Value(qint64(4294967297LL)) << true << QString();
    }
    void refusesNewerFormat()
    {
        QFETCH(Value, dataFormat);
        QFETCH(bool, made);
        QFETCH(QString, logLine);
        auto d = Dictionary::make();
        // An unrelated key shows that an accepted object really took over the dictionary's
        // contents.
        d->insert(QStringLiteral("Other"), Value(QStringLiteral("kept")));
        // A null value stands for an absent key, so it is left out here and not inserted as a null
        // entry.
        if (!dataFormat.isNull())
            d->insert(QStringLiteral("DataFormat"), dataFormat);
        LogCapture log;
        auto object = QKKeyedAccessorData::makeWithDictionary<QKKeyedAccessorData>(d);
        // A refusal is reported as a null pointer, not as an exception.
        QCOMPARE(bool(object), made);
        if (made) {
            QCOMPARE(log.lines, QStringList());
            QCOMPARE(object->stringForKeyDefaultValue(QStringLiteral("Other"), QString()), QStringLiteral("kept"));
        } else {
            // Comparing the whole list also proves that a refusal logs exactly one line.
            QCOMPARE(log.lines, QStringList {logLine});
        }
    }

    // The limit comes from the class named in the template argument: the same factory accepts
    // format 2 for FormatTwoData and refuses 3.
    void subclassFormatDecides()
    {
        auto d = dictionaryWith(QStringLiteral("DataFormat"), Value(2));
        QVERIFY(QKKeyedAccessorData::makeWithDictionary<FormatTwoData>(d));
        d->insert(QStringLiteral("DataFormat"), Value(3));
        LogCapture log;
        QVERIFY(!QKKeyedAccessorData::makeWithDictionary<FormatTwoData>(d));
        // value(0) gives an empty string when nothing was logged, so the check then fails with a
        // message where indexing would go out of range.
        QVERIFY2(log.lines.value(0).contains(QStringLiteral("Data format is 3, latest the app knowns about is format 2")),
                 qPrintable(log.lines.join(QLatin1Char('\n'))));
    }

    // A null dictionary is valid input and gives an empty object, not a null pointer.
    void nothingGivenMakesAnEmptyObject()
    {
        auto object = QKKeyedAccessorData::initWithDictionary(nullptr);
        QVERIFY(object);
        // mutableDictionary() does not stamp the format, so the dictionary can still be compared
        // with an empty one here.
        QCOMPARE(*object->mutableDictionary(), plist::Dictionary());
        // Both getters fall back to 1 although nothing is stored for them.
        QCOMPARE(object->dataFormat(), 1);
        QCOMPARE(object->dataVersion(), 1);
    }

    // The default in most rows is the opposite of the expected result, so a reading that wrongly
    // fell back to the default would show up.
    void boolReadings_data()
    {
        QTest::addColumn<Value>("stored");  // null: key missing
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("missing, default YES") << Value() << true << true;
        QTest::newRow("missing, default NO") << Value() << false << false;
        QTest::newRow("YES") << Value(QStringLiteral("YES")) << false << true;
        QTest::newRow("no") << Value(QStringLiteral("no")) << true << false;
        // Leading spaces and a plus sign do not stop the reading; the text after them still counts
        // as true.
        QTest::newRow("  +t") << Value(QStringLiteral("  +true")) << false << true;
        QTest::newRow("0") << Value(QStringLiteral("0")) << true << false;
        // A leading non-zero number is enough for true, whatever text follows it.
        QTest::newRow("7 apples") << Value(QStringLiteral("7 apples")) << false << true;
        // An empty string is a stored value and reads as false, even with a default of true. The
        // string getter differs: there an empty string gives the default.
        QTest::newRow("empty string") << Value(QString(QLatin1String(""))) << true << false;
        QTest::newRow("integer 2") << Value(2) << false << true;
        // The real is tested against zero before any rounding; cutting 0.5 down to an integer
        // first would give false.
        QTest::newRow("real 0.5") << Value(0.5) << false << true;
        QTest::newRow("real 0") << Value(0.0) << true << false;
        QTest::newRow("boolean NO") << Value(false) << true << false;
        // A wrong kind gives the default. This row and the next use opposite defaults, so neither
        // a fixed true nor a fixed false would pass both.
        QTest::newRow("date, wrong kind") << Value(Date::now()) << true << true;
        QTest::newRow("array, wrong kind") << Value(Array::make({Value(1)})) << false << false;
    }
    void boolReadings()
    {
        QFETCH(Value, stored);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QKKeyedAccessorData object;
        if (!stored.isNull())
            object.setObjectForKey(stored, kKey);
        QCOMPARE(object.boolForKeyDefaultValue(kKey, defaultValue), expected);
    }

    // Integers are cut to their low 32 bits and read as signed. 4294967301 is 2^32 + 5 and gives
    // 5; 2147483648 has just the top bit of the 32 set and gives -2147483648.
    void integerReadings_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<qint64>("expected");  // default is -99
        QTest::newRow("missing") << Value() << qint64(-99);
        QTest::newRow("2^32+5") << Value(qint64(4294967301LL)) << qint64(5);
        QTest::newRow("2^31 wraps") << Value(qint64(2147483648LL)) << qint64(-2147483648LL);
        QTest::newRow("-7") << Value(-7) << qint64(-7);
        QTest::newRow("42abc") << Value(QStringLiteral("42abc")) << qint64(42);
        // Text is an accepted kind, so letters without a number read as 0 and not as the default
        // -99.
        QTest::newRow("letters") << Value(QStringLiteral("abc")) << qint64(0);
        // The fraction is dropped, not rounded: 3.9 gives 3.
        QTest::newRow("real 3.9") << Value(3.9) << qint64(3);
        QTest::newRow("boolean YES") << Value(true) << qint64(1);
        // Bytes are not text here: they spell "12" but still count as a wrong kind.
        QTest::newRow("data, wrong kind") << Value(QByteArray("12")) << qint64(-99);
        QTest::newRow("dictionary, wrong kind") << Value(Dictionary::make()) << qint64(-99);
    }
    void integerReadings()
    {
        QFETCH(Value, stored);
        QFETCH(qint64, expected);
        QKKeyedAccessorData object;
        // Storing a null value removes the key, so the "missing" row needs no branch of its own.
        object.setObjectForKey(stored, kKey);
        QCOMPARE(object.integerForKeyDefaultValue(kKey, -99), expected);
    }

    void floatReadings_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<float>("expected");  // default is 2.5
        QTest::newRow("missing") << Value() << 2.5f;
        // The stored double is narrowed to float, so the expected value is 0.1f.
        QTest::newRow("real") << Value(0.1) << 0.1f;
        QTest::newRow("integer") << Value(150) << 150.0f;
        // As with integers, the leading number of a text is used and the rest ignored.
        QTest::newRow("1.5x") << Value(QStringLiteral("1.5x")) << 1.5f;
        QTest::newRow("date, wrong kind") << Value(Date::now()) << 2.5f;
    }
    void floatReadings()
    {
        QFETCH(Value, stored);
        QFETCH(float, expected);
        QKKeyedAccessorData object;
        object.setObjectForKey(stored, kKey);
        QCOMPARE(object.floatForKeyDefaultValue(kKey, 2.5f), expected);
    }

    // The value read and the presence of the key are checked apart, because they can disagree: a
    // key may exist while its value still reads as the default.
    void stringReadings_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<QString>("expected");  // default is "default"
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << Value() << QStringLiteral("default") << false;
        // The getter treats an empty string as no setting and returns "default", but
        // settingExistsForKey looks at the key alone and says true.
        QTest::newRow("empty counts as missing") << Value(QString(QLatin1String(""))) << QStringLiteral("default") << true;
        QTest::newRow("text") << Value(QStringLiteral("Basic")) << QStringLiteral("Basic") << true;
        QTest::newRow("space is text") << Value(QStringLiteral(" ")) << QStringLiteral(" ") << true;
        // A number is not turned into text; 12 gives the default, not "12".
        QTest::newRow("number, wrong kind") << Value(12) << QStringLiteral("default") << true;
    }
    void stringReadings()
    {
        QFETCH(Value, stored);
        QFETCH(QString, expected);
        QFETCH(bool, exists);
        QKKeyedAccessorData object;
        object.setObjectForKey(stored, kKey);
        QCOMPARE(object.stringForKeyDefaultValue(kKey, QStringLiteral("default")), expected);
        QCOMPARE(object.settingExistsForKey(kKey), exists);
    }

    void numberAndObjectReadings()
    {
        QKKeyedAccessorData object;
        QCOMPARE(object.numberForKeyDefaultValue(kKey, Value(7)), Value(7));
        object.setNumberForKey(Value(1.5), kKey);
        // The number comes back with its stored kind, so 1.5 stays a real.
        QVERIFY(object.numberForKeyDefaultValue(kKey, Value(7)).isReal());
        object.setObjectForKey(Value(QStringLiteral("text")), kKey);
        // Number reading does not parse text; another kind under the key gives the default 7. The
        // object getter on the next line hands out the same value unchanged.
        QCOMPARE(object.numberForKeyDefaultValue(kKey, Value(7)), Value(7));
        QCOMPARE(object.objectForKeyDefaultValue(kKey, Value(7)), Value(QStringLiteral("text")));
        // An empty array or a zero number is returned as stored, not as the default.
        object.setObjectForKey(Value(Array::make()), kKey);
        QVERIFY(object.objectForKeyDefaultValue(kKey, Value(7)).isArray());
        object.setObjectForKey(Value(0), kKey);
        QCOMPARE(object.numberForKeyDefaultValue(kKey, Value(7)), Value(0));
    }

    // The rows separate two cases: "nothing" removes the key, while an empty string, NO or zero is
    // a real value and is stored.
    void settersStoreOrRemove_data()
    {
        QTest::addColumn<int>("setter");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<Value>("expected");
        // 0 string nothing, 1 empty string, 2 bool NO, 3 integer 0, 4 float 0, 5 number nothing,
        // 6 array nothing, 7 dictionary nothing, 8 object nothing, 9 keyed accessor nothing
        QTest::newRow("string nothing removes") << 0 << false << Value();
        QTest::newRow("empty string stored") << 1 << true << Value(QString(QLatin1String("")));
        QTest::newRow("bool NO stored") << 2 << true << Value(false);
        QTest::newRow("integer 0 stored") << 3 << true << Value(0);
        QTest::newRow("float 0 stored") << 4 << true << Value(0.0);
        QTest::newRow("number nothing removes") << 5 << false << Value();
        QTest::newRow("array nothing removes") << 6 << false << Value();
        QTest::newRow("dictionary nothing removes") << 7 << false << Value();
        QTest::newRow("object nothing removes") << 8 << false << Value();
        QTest::newRow("keyed accessor nothing removes") << 9 << false << Value();
    }
    void settersStoreOrRemove()
    {
        QFETCH(int, setter);
        QFETCH(bool, stored);
        QFETCH(Value, expected);
        QKKeyedAccessorData object;
        // A value is stored first, so a setter that merely skipped "nothing" would leave "before"
        // behind and fail.
        object.setStringForKey(QStringLiteral("before"), kKey);
        switch (setter) {
        // The parameter is optional, which is how no string is told apart from the empty string in
        // the next case.
        case 0: object.setStringForKey(std::nullopt, kKey); break;
        case 1: object.setStringForKey(QString(QLatin1String("")), kKey); break;
        case 2: object.setBoolForKey(false, kKey); break;
        case 3: object.setIntegerForKey(0, kKey); break;
        case 4: object.setFloatForKey(0.0f, kKey); break;
        case 5: object.setNumberForKey(Value(), kKey); break;
        case 6: object.setArrayForKey(nullptr, kKey); break;
        case 7: object.setDictionaryForKey(nullptr, kKey); break;
        case 8: object.setObjectForKey(Value(), kKey); break;
        case 9: object.setKeyedAccessorForKey(nullptr, kKey); break;
        }
        QCOMPARE(object.settingExistsForKey(kKey), stored);
        // For a removed key, value() gives a null Value, which is what the removing rows expect.
        QCOMPARE(object.mutableDictionary()->value(kKey), expected);
        // The kind is checked on its own, so NO has to stay a boolean and float zero a real
        // instead of turning into integer 0.
        if (stored)
            QCOMPARE(object.mutableDictionary()->value(kKey).kind(), expected.kind());
    }

    // A null key makes these setters leave the dictionary unchanged, whatever value comes with it.
    void settersWithoutKeyDoNothing()
    {
        QKKeyedAccessorData object;
        auto nested = std::make_shared<QKKeyedAccessorData>();
        object.setBoolForKey(true, QString());
        object.setIntegerForKey(1, QString());
        object.setFloatForKey(1.0f, QString());
        object.setStringForKey(QStringLiteral("x"), QString());
        object.setArrayForKey(Array::make(), QString());
        object.setObjectForKey(Value(1), QString());
        object.setKeyedAccessorForKey(nested, QString());
        QCOMPARE(*object.mutableDictionary(), plist::Dictionary());
        // Asking the nested object for dictionary() would stamp its format, so an absent stamp
        // proves that the setter returned before touching it.
        QVERIFY(!nested->settingExistsForKey(QStringLiteral("DataFormat")));
    }

    void floatIsStoredWidened()
    {
        QKKeyedAccessorData object;
        object.setFloatForKey(0.1f, kKey);
        const Value stored = object.mutableDictionary()->value(kKey);
        QVERIFY(stored.isReal());
        // 0.1f widened to double is about 0.1000000015, which differs from the double 0.1. The
        // stored value must be the widened float.
        QCOMPARE(stored.toReal(), double(0.1f));
        // Storing keeps 64 bits although integer reading uses 32, so the value is taken from the
        // dictionary itself; the low 32 bits of 2^40 are 0.
        object.setIntegerForKey(qint64(1) << 40, kKey);
        QCOMPARE(object.mutableDictionary()->value(kKey).toInteger(), qint64(1) << 40);
    }

    // Marks the line between sharing and copying: object access stores and returns the container
    // itself, while the array and dictionary accessors copy both on the way in and on the way out.
    void copiedAndSharedContainers()
    {
        QKKeyedAccessorData object;
        auto stored = Array::make({Value(QStringLiteral("a"))});
        object.setObjectForKey(Value(stored), kKey);

        // The array getter returns a copy, so the append below leaves the stored array at one
        // element.
        auto copied = object.arrayForKeyDefaultValue(kKey, nullptr);
        copied->append(Value(QStringLiteral("b")));
        QCOMPARE(stored->size(), 1);

        // The object getter returns the stored array itself, so this append does reach it and the
        // size becomes 2.
        object.objectForKeyDefaultValue(kKey, Value()).toArray()->append(Value(QStringLiteral("c")));
        QCOMPARE(stored->size(), 2);

        // A missing key hands out a copy of the default, which is not stored.
        auto fallback = Array::make({Value(1)});
        auto fromDefault = object.arrayForKeyDefaultValue(QStringLiteral("Missing"), fallback);
        QVERIFY(fromDefault);
        // Pointers are compared here, not contents: the result must be another array than the
        // default passed in.
        QCOMPARE_NE(fromDefault, fallback);
        fromDefault->append(Value(2));
        QCOMPARE(fallback->size(), 1);
        // With no default there is nothing to copy, so the result is null and not an empty array.
        QVERIFY(!object.arrayForKeyDefaultValue(QStringLiteral("Missing"), nullptr));
        QVERIFY(!object.settingExistsForKey(QStringLiteral("Missing")));

        // setArrayForKey stores a copy: later changes of the caller's array stay out.
        auto given = Array::make({Value(1)});
        object.setArrayForKey(given, QStringLiteral("Given"));
        given->append(Value(2));
        QCOMPARE(object.arrayForKeyDefaultValue(QStringLiteral("Given"), nullptr)->size(), 1);

        auto dictionary = Dictionary::make();
        dictionary->insert(QStringLiteral("x"), Value(1));
        object.setDictionaryForKey(dictionary, QStringLiteral("Dict"));
        dictionary->insert(QStringLiteral("y"), Value(2));
        auto readBack = object.dictionaryForKeyDefaultValue(QStringLiteral("Dict"), nullptr);
        QCOMPARE(readBack->size(), 1);
        // Changing what was read back must not reach the object either, so a second read still
        // finds one key.
        readBack->insert(QStringLiteral("z"), Value(3));
        QCOMPARE(object.dictionaryForKeyDefaultValue(QStringLiteral("Dict"), nullptr)->size(), 1);
        // A stored value of another kind reads as missing.
        QVERIFY(!object.dictionaryForKeyDefaultValue(kKey, nullptr));
        QVERIFY(!object.arrayForKeyDefaultValue(QStringLiteral("Dict"), nullptr));
    }

    // dictionary() writes the current format into the object's own dictionary and returns that
    // same dictionary; it is not a pure getter. Keys unknown to the class pass through.
    void dictionaryStampsFormat()
    {
        auto d = Dictionary::make();
        d->insert(QStringLiteral("Unknown"), Value(QStringLiteral("kept")));
        auto object = QKKeyedAccessorData::initWithDictionary(d);
        // Checked before the call to dictionary(), since that call adds the key.
        QVERIFY(!object->mutableDictionary()->contains(QStringLiteral("DataFormat")));
        auto written = object->dictionary();
        QCOMPARE(written, object->mutableDictionary());
        QCOMPARE(written->value(QStringLiteral("DataFormat")), Value(1));
        QVERIFY(written->value(QStringLiteral("DataFormat")).isInteger());
        QCOMPARE(written->value(QStringLiteral("Unknown")), Value(QStringLiteral("kept")));
        // The object holds its own top level: the given dictionary is untouched.
        QVERIFY(!d->contains(QStringLiteral("DataFormat")));
    }

    // A copy has its own top level, but nested containers stay shared: a new "Name" in the copy
    // leaves the original alone, while an append to "List" shows in both.
    void copySharesNestedContainersOnly()
    {
        auto object = std::make_shared<QKKeyedAccessorData>();
        auto nested = Array::make({Value(1)});
        object->setObjectForKey(Value(nested), QStringLiteral("List"));
        object->setStringForKey(QStringLiteral("one"), QStringLiteral("Name"));
        auto copied = object->copy();
        QVERIFY(copied);
        QCOMPARE_NE(copied, object);

        copied->objectForKeyDefaultValue(QStringLiteral("List"), Value()).toArray()->append(Value(2));
        QCOMPARE(nested->size(), 2);
        copied->setStringForKey(QStringLiteral("two"), QStringLiteral("Name"));
        QCOMPARE(object->stringForKeyDefaultValue(QStringLiteral("Name"), QString()), QStringLiteral("one"));

        auto formatTwo = std::make_shared<FormatTwoData>();
        auto formatTwoCopy = formatTwo->copy();
        // Calling copy() through the base type must still give the subclass.
        QVERIFY(std::dynamic_pointer_cast<FormatTwoData>(formatTwoCopy));
        QCOMPARE(formatTwoCopy->dataFormat(), 2);
    }

    // The top level is copied on the way in, so "B", added later, stays out. Null is accepted and
    // leaves an empty dictionary.
    void setDictionaryCopiesTopLevel()
    {
        QKKeyedAccessorData object;
        auto d = dictionaryWith(QStringLiteral("A"), Value(1));
        object.setDictionary(d);
        d->insert(QStringLiteral("B"), Value(2));
        QVERIFY(!object.settingExistsForKey(QStringLiteral("B")));
        object.setDictionary(nullptr);
        QCOMPARE(*object.mutableDictionary(), plist::Dictionary());
    }

    void formatAndVersion()
    {
        QKKeyedAccessorData object;
        object.setDataVersion(2);
        QCOMPARE(object.dataVersion(), 2);
        object.setDataFormat(1);
        // setDataFormat writes into the dictionary at once, without waiting for dictionary().
        QCOMPARE(object.mutableDictionary()->value(QStringLiteral("DataFormat")), Value(1));
        object.removeAllObjects();
        // The version survives the removal, so emptying the object does not take it back to the
        // default of 1.
        QCOMPARE(object.dataVersion(), 2);
    }

    void nestedKeyedAccessors()
    {
        QKKeyedAccessorData parent;
        // Missing: a new object from an empty dictionary.
        auto empty = parent.keyedAccessorForKeyClass<QKKeyedAccessorData>(QStringLiteral("Criteria"));
        QVERIFY(empty);
        QCOMPARE(*empty->mutableDictionary(), plist::Dictionary());

        auto child = std::make_shared<QKKeyedAccessorData>();
        child->setBoolForKey(true, QStringLiteral("Flag"));
        parent.setKeyedAccessorForKey(child, QStringLiteral("Criteria"));
        // This is the live dictionary inside the parent, not a copy. The later insert through it
        // therefore changes what the parent reads.
        auto storedChild = parent.mutableDictionary()->dictionary(QStringLiteral("Criteria"));
        QVERIFY(storedChild);
        // The child is stored by way of its dictionary(), which stamps the format.
        QCOMPARE(storedChild->value(QStringLiteral("DataFormat")), Value(1));
        // A copy was stored: later changes of the child stay out.
        child->setBoolForKey(false, QStringLiteral("Flag"));
        QCOMPARE(storedChild->value(QStringLiteral("Flag")), Value(true));

        // The stored data has format 1, which a class at format 2 accepts. The object read back
        // has its own top level, so its changes do not reach the parent.
        auto readBack = parent.keyedAccessorForKeyClass<FormatTwoData>(QStringLiteral("Criteria"));
        QVERIFY(readBack);
        QVERIFY(readBack->boolForKeyDefaultValue(QStringLiteral("Flag"), false));
        readBack->setBoolForKey(false, QStringLiteral("Flag"));
        QCOMPARE(storedChild->value(QStringLiteral("Flag")), Value(true));

        storedChild->insert(QStringLiteral("DataFormat"), Value(2));
        LogCapture log;
        // Data that is present but too new gives null and one log line, unlike a missing key,
        // which gives an empty object.
        QVERIFY(!parent.keyedAccessorForKeyClass<QKKeyedAccessorData>(QStringLiteral("Criteria")));
        QCOMPARE(log.lines.size(), 1);

        // A value of another kind under the key reads as missing.
        parent.setStringForKey(QStringLiteral("not a dictionary"), QStringLiteral("Criteria"));
        // A string under the key gives a new empty object, so null here means refused data and not
        // absent data.
        QVERIFY(parent.keyedAccessorForKeyClass<QKKeyedAccessorData>(QStringLiteral("Criteria")));
    }
};

// The class has Q_OBJECT in a source file, so the moc output must be included after it.
NORVANE_TEST_MAIN(TestKeyedAccessor)
#include "test_keyedaccessor.moc"
