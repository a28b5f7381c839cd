/*
 * Runs the array, dictionary and object helpers on small in-memory collections and checks both
 * return values and changed contents. The array tests start from one-letter lists, so a result
 * such as "acb" shows the new order directly, and several are repeated on property-list arrays or
 * lists of dictionaries. The recurring questions are what happens to an index out of range,
 * whether a match goes by content or by identity, and whether a missing value is told apart from a
 * stored one. Slots share no state; each builds its own collections.
 */
#include "TestSupport.h"

#include "QKArrayCategories.h"
#include "QKDictionaryCategories.h"
#include "QKObjectFoundationCategories.h"

#include <QStringList>

using namespace plist;
namespace A = QKArrayCategories;
namespace D = QKDictionaryCategories;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// A list of one-letter strings from "abc".
QStringList letters(const char *s)
{
    // "abc" gives the three strings "a", "b" and "c", and an empty literal gives an empty list.
    // Each byte is read as Latin-1, so the literals must stay ASCII to mean one letter per byte.
    QStringList list;
    for (const char *c = s; *c; ++c)
        list.append(QString(QLatin1Char(*c)));
    return list;
}

// Each call makes a new dictionary, so two calls with the same arguments give equal contents in
// separate objects. The tests that match by content rely on this.
DictionaryPtr field(const QString &identifier, const QString &name)
{
    auto d = Dictionary::make();
    d->insert(q("Identifier"), identifier);
    d->insert(q("Name"), name);
    return d;
}

// The virtual destructor makes the type polymorphic, which lets the run-time type be found through
// a Base reference. Without it, seenAsBase in objects() could only be judged by its declared type.
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

}  // namespace

class TestCollectionCategories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validIndexes()
    {
        const QStringList list = letters("abc");
        QVERIFY(A::isValidIndex(list, 0));
        QVERIFY(A::isValidIndex(list, 2));
        // The count itself is not a valid index for reading, although inserting at it is allowed,
        // as the insertion rows below show.
        QVERIFY(!A::isValidIndex(list, 3));
        QVERIFY(!A::isValidIndex(list, -1));
        QVERIFY(!A::isValidIndex(list, QKNotFound));
    }

    // The column "used" is the return value, the index where the object really went. With three
    // elements, 0 to 3 are taken as given; any other index in these rows becomes 3 when orEnd is
    // set and 0 when it is not, so -1 without orEnd puts x in front.
    void insertAtIndexOrEnd_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<bool>("orEnd");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("count inserts at the end") << qint64(3) << false << qint64(3) << letters("abcx");
        QTest::newRow("past the end, orEnd") << qint64(4) << true << qint64(3) << letters("abcx");
        QTest::newRow("past the end, not orEnd") << qint64(4) << false << qint64(0) << letters("xabc");
        QTest::newRow("negative, orEnd") << qint64(-1) << true << qint64(3) << letters("abcx");
        QTest::newRow("negative, not orEnd") << qint64(-1) << false << qint64(0) << letters("xabc");
        QTest::newRow("inside") << qint64(1) << false << qint64(1) << letters("axbc");
        QTest::newRow("not found") << QKNotFound << true << qint64(3) << letters("abcx");
    }
    void insertAtIndexOrEnd()
    {
        QFETCH(qint64, index);
        QFETCH(bool, orEnd);
        QFETCH(qint64, used);
        QFETCH(QStringList, result);
        QStringList list = letters("abc");
        // The list is changed in place, so the returned index and the contents are checked
        // separately; a wrong return value could otherwise hide behind a right result.
        QCOMPARE(A::insertObjectAtIndexOrEnd(list, q("x"), index, orEnd), used);
        QCOMPARE(list, result);
        // The same on a property-list array.
        auto array = Array::fromStrings(letters("abc"));
        QCOMPARE(A::insertObjectAtIndexOrEnd(*array, Value(q("x")), index, orEnd), used);
        QCOMPARE(array->strings(), result);
    }

    // The index counts positions before the moved objects are taken out, so it drops by one for
    // each of them that stood in front of it. Moving c and a to 1 removes a from before index 1,
    // leaving b and index 0, and gives "cab"; without that correction the result would be "bca".
    // The moved objects keep the order of the moved list, not the one they had.
    void insertOrMove_data()
    {
        QTest::addColumn<QStringList>("moved");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("b to 3") << letters("b") << qint64(3) << letters("acb");
        QTest::newRow("b to 0") << letters("b") << qint64(0) << letters("bac");
        QTest::newRow("new d to 9") << letters("d") << qint64(9) << letters("abcd");
        QTest::newRow("new d to 1") << letters("d") << qint64(1) << letters("adbc");
        QTest::newRow("c and a to 1") << letters("ca") << qint64(1) << letters("cab");
        QTest::newRow("a to 1 stays") << letters("a") << qint64(1) << letters("abc");
        QTest::newRow("a and b to 2") << letters("ab") << qint64(2) << letters("abc");
        QTest::newRow("everything to the end") << letters("abc") << QKNotFound << letters("abc");
        // A negative index appends here, unlike insertObjectAtIndexOrEnd without orEnd, which puts
        // the object in front.
        QTest::newRow("negative index appends") << letters("a") << qint64(-5) << letters("bca");
    }
    void insertOrMove()
    {
        QFETCH(QStringList, moved);
        QFETCH(qint64, index);
        QFETCH(QStringList, result);
        QStringList list = letters("abc");
        A::insertOrMoveObjectsFromArrayAtIndex(list, moved, index);
        QCOMPARE(list, result);
    }

    void fieldsMoveByContent()
    {
        // The Modify Fields sheet moves field dictionaries that are equal, not identical.
        auto fields = Array::make({Value(field(q("A"), q("One"))), Value(field(q("B"), q("Two"))),
                                   Value(field(q("C"), q("Three")))});
        // This dictionary is a second object with the contents of the first field. A size of 3
        // afterwards shows that the old entry was replaced, and the order is then B, C, A, which
        // puts C at index 1.
        Array dragged({Value(field(q("A"), q("One")))});
        A::addOrMoveObjectsFromArray(*fields, dragged);
        QCOMPARE(fields->size(), 3);
        QCOMPARE(fields->at(2).toDictionary()->string(q("Identifier")), q("A"));
        QCOMPARE(A::indexOfObjectMatchingUsingKey(*fields, Value(q("C")), q("Identifier")), qint64(1));
        QCOMPARE(A::indexOfObjectMatchingUsingKey(*fields, Value(q("Z")), q("Identifier")), QKNotFound);
        // Searching by one key and reading another shows that the whole element is returned, not
        // the value that matched.
        QCOMPARE(A::objectMatchingUsingKey(*fields, Value(q("Two")), q("Name")).toDictionary()->string(q("Identifier")), q("B"));
        QVERIFY(A::objectMatchingUsingKey(*fields, Value(q("Z")), q("Identifier")).isNull());

        QList<DictionaryPtr> entries {field(q("X"), q("x")), field(q("Y"), q("y"))};
        QCOMPARE(A::objectMatchingUsingKey(entries, Value(q("Y")), q("Identifier")), entries.at(1));
        QVERIFY(!A::objectMatchingUsingKey(entries, Value(q("Q")), q("Identifier")));
        // The list of objects to remove holds a newly built X, so the removal has to go by content
        // and leaves only Y.
        const auto without = A::arrayByRemovingObjectsInArray(entries, QList<DictionaryPtr> {field(q("X"), q("x"))});
        QCOMPARE(without, QList<DictionaryPtr> {entries.at(1)});
    }

    void selectorsAndEnds()
    {
        const QStringList list = letters("abc");
        QCOMPARE(A::arrayUsingSelector(list, [](const QString &s) { return s.toUpper(); }), letters("ABC"));
        // The selector's result is compared with "B", but the element itself comes back, so the
        // answer is the lower-case "b".
        QCOMPARE(A::objectMatchingUsingSelector(list, q("B"), [](const QString &s) { return s.toUpper(); }), q("b"));
        QVERIFY(A::objectMatchingUsingSelector(list, q("Z"), [](const QString &s) { return s.toUpper(); }).isNull());
        QCOMPARE(A::reverseArray(list), letters("cba"));
        QCOMPARE(A::firstObject(list), q("a"));
        QCOMPARE(A::penultimateObject(list), q("b"));
        // With nothing to return, the string lists give a null string and the property-list array
        // a null value. A list of one has a first object but no penultimate one.
        QVERIFY(A::firstObject(QStringList()).isNull());
        QVERIFY(A::penultimateObject(letters("a")).isNull());
        QVERIFY(A::firstObject(Array()).isNull());
        // Each occurrence of b is removed, not just the first, and z is ignored because the list
        // does not hold it: "abcab" becomes "aca".
        QCOMPARE(A::arrayByRemovingObjectsInArray(letters("abcab"), letters("bz")), letters("aca"));
    }

    void identityAndDeepCopies()
    {
        // Two arrays with equal contents but separate storage. The identity check must accept only
        // nested, while contains() also accepts twin.
        auto nested = Array::make({Value(1)});
        auto twin = Array::make({Value(1)});
        Array array({Value(nested), Value(q("text"))});
        QVERIFY(A::containsObjectIdenticalTo(array, Value(nested)));
        QVERIFY(!A::containsObjectIdenticalTo(array, Value(twin)));
        QVERIFY(array.contains(Value(twin)));

        auto a = std::make_shared<int>(1);
        QList<std::shared_ptr<int>> shared {a};
        QVERIFY(A::containsObjectIdenticalTo(shared, a));
        QVERIFY(!A::containsObjectIdenticalTo(shared, std::make_shared<int>(1)));

        auto copy = A::deepCopy(array);
        // Appending to the copy's inner array would make nested grow to two elements if the copy
        // were shallow and shared it.
        copy->at(0).toArray()->append(Value(2));
        QCOMPARE(nested->size(), 1);
        QList<DictionaryPtr> dictionaries {field(q("A"), q("a"))};
        auto copies = A::deepCopy(dictionaries);
        copies.at(0)->insert(q("Name"), q("changed"));
        QCOMPARE(dictionaries.at(0)->string(q("Name")), q("a"));
    }

    void indexEnumerators()
    {
        const QStringList list = letters("abcd");
        // Objects come out in the order of the indexes, and 9 and -1 are skipped because the list
        // has four elements. That leaves 3, 0 and 1, or d, a and b.
        QCOMPARE(A::arrayWithIndexEnumerator(list, QList<qint64> {3, 0, 9, -1, 1}), letters("dab"));
        // Indexes are read as 32-bit integers.
        QCOMPARE(A::arrayWithIndexEnumerator(list, QList<qint64> {(qint64(1) << 32) + 2}), letters("c"));
        QStringList withRepeats = letters("abab");
        // The index only picks the object; everything equal to it is then removed. Index 1 picks
        // b, and both b's go from "abab".
        A::removeObjectsFromIndexEnumerator(withRepeats, QList<qint64> {1});
        QCOMPARE(withRepeats, letters("aa"));
        QStringList plain = letters("abc");
        A::insertObjectsFromArrayAtIndex(plain, letters("xy"), 1);
        QCOMPARE(plain, letters("axybc"));
        // An index past the end appends, so 99 on a list of five puts z last.
        A::insertObjectsFromArrayAtIndex(plain, letters("z"), 99);
        QCOMPARE(plain, letters("axybcz"));
    }

    void dictionaryFromArray()
    {
        // The string has no key to read and the last dictionary lacks an Identifier, so both are
        // left out of the result. Two entries share the identifier A, and the later one wins.
        auto array = Array::make({Value(field(q("A"), q("first"))), Value(q("not a dictionary")),
                                  Value(field(q("B"), q("second"))), Value(field(q("A"), q("later")))});
        auto noIdentifier = Dictionary::make();
        noIdentifier->insert(q("Name"), q("none"));
        array->append(Value(noIdentifier));
        auto byIdentifier = D::dictionaryWithArrayOfDictionariesUsingKey(array, q("Identifier"));
        QCOMPARE(byIdentifier->keys(), (QStringList {q("A"), q("B")}));
        QCOMPARE(byIdentifier->dictionary(q("A"))->string(q("Name")), q("later"));
        // Without an array or without a key there is no result at all, rather than an empty
        // dictionary.
        QVERIFY(!D::dictionaryWithArrayOfDictionariesUsingKey(nullptr, q("Identifier")));
        QVERIFY(!D::dictionaryWithArrayOfDictionariesUsingKey(array, QString()));
        QCOMPARE(D::dictionaryWithArrayOfDictionariesUsingKey(QList<DictionaryPtr> {field(q("C"), q("c"))}, q("Identifier"))->keys(),
                 QStringList {q("C")});
    }

    void dictionaryReads_data()
    {
        // Each column after the first is what one reader must return for the stored value. A
        // fallback is used only when the key is missing: false, 0 and the string "NO" all come
        // back as stored, with no conversion to the type named in the reader.
        QTest::addColumn<Value>("stored");  // null: missing
        QTest::addColumn<Value>("orBool");
        QTest::addColumn<Value>("orInt");
        QTest::addColumn<Value>("emptyStringOr");
        QTest::newRow("missing") << Value() << Value(true) << Value(1) << Value(q(""));
        QTest::newRow("string stays a string") << Value(q("NO")) << Value(q("NO")) << Value(q("NO")) << Value(q("NO"));
        QTest::newRow("false stays") << Value(false) << Value(false) << Value(false) << Value(false);
        QTest::newRow("integer") << Value(0) << Value(0) << Value(0) << Value(0);
    }
    void dictionaryReads()
    {
        QFETCH(Value, stored);
        QFETCH(Value, orBool);
        QFETCH(Value, orInt);
        QFETCH(Value, emptyStringOr);
        Dictionary d;
        // A null in the table means the key is absent, so nothing is inserted and the dictionary
        // stays empty.
        if (!stored.isNull())
            d.insert(q("Show"), stored);
        const Value b = D::objectForKeyOrBool(d, q("Show"), true);
        QCOMPARE(b, orBool);
        // Comparing kinds as well as values catches a fallback of the wrong type, such as an
        // integer 1 where the boolean true is wanted, even if the two compare equal.
        QCOMPARE(b.kind(), orBool.kind());
        const Value i = D::objectForKeyOrInt(d, q("Show"), 1);
        QCOMPARE(i.kind(), orInt.kind());
        QCOMPARE(i, orInt);
        QCOMPARE(D::emptyStringOrObjectForKey(d, q("Show")), emptyStringOr);
        QCOMPARE(D::objectForKeyDefaultValue(d, q("Show"), Value(7)), stored.isNull() ? Value(7) : stored);
    }

    void dictionaryWrites_data()
    {
        // Both writers start from the value "old". A null object with default 3 stores 3 in the
        // first, while the second removes the key when removeIfNil is set. With no default and no
        // removal, "old" survives in both.
        QTest::addColumn<Value>("object");
        QTest::addColumn<Value>("defaultValue");
        QTest::addColumn<bool>("removeIfNil");
        QTest::addColumn<Value>("afterDefaultValue");
        QTest::addColumn<Value>("afterRemoveIfNil");
        QTest::newRow("object") << Value(2) << Value(3) << true << Value(2) << Value(2);
        QTest::newRow("nothing, default") << Value() << Value(3) << true << Value(3) << Value();
        QTest::newRow("nothing, no default") << Value() << Value() << false << Value(q("old")) << Value(q("old"));
    }
    void dictionaryWrites()
    {
        QFETCH(Value, object);
        QFETCH(Value, defaultValue);
        QFETCH(bool, removeIfNil);
        QFETCH(Value, afterDefaultValue);
        QFETCH(Value, afterRemoveIfNil);
        Dictionary first;
        first.insert(q("K"), q("old"));
        D::setObjectForKeyDefaultValue(first, object, q("K"), defaultValue);
        QCOMPARE(first.value(q("K")), afterDefaultValue);
        Dictionary second;
        second.insert(q("K"), q("old"));
        D::setObjectForKeyRemoveIfNil(second, object, q("K"), removeIfNil);
        QCOMPARE(second.value(q("K")), afterRemoveIfNil);
        // A null from value() does not by itself show that the key has gone, so its presence is
        // checked separately.
        QCOMPARE(second.contains(q("K")), !afterRemoveIfNil.isNull());
        // A write with a null key must be ignored, even with a real object, so the size stays at 0
        // or 1 as the previous write left it.
        D::setObjectForKeyRemoveIfNil(second, Value(1), QString(), true);
        QCOMPARE(second.size(), afterRemoveIfNil.isNull() ? 0 : 1);
    }

    void dictionaryDeepCopy()
    {
        Dictionary d;
        auto nested = Array::make({Value(1)});
        d.insert(q("List"), Value(nested));
        auto copy = D::deepCopy(d);
        copy->array(q("List"))->append(Value(2));
        QCOMPARE(nested->size(), 1);
        // The copy must still equal its source in content; being independent is not enough.
        QCOMPARE(*D::deepCopy(d), d);
    }

    void objects()
    {
        Base base;
        Derived derived;
        // The test is strict and goes by the run-time type. A Derived object counts as a subclass
        // of Base, also when seen through a Base reference, but neither class counts as a subclass
        // of itself.
        QVERIFY(QKObjectFoundationCategories::isReallySubclassOfClass<Base>(derived));
        QVERIFY(!QKObjectFoundationCategories::isReallySubclassOfClass<Base>(base));
        QVERIFY(!QKObjectFoundationCategories::isReallySubclassOfClass<Derived>(base));
        const Base &seenAsBase = derived;
        QVERIFY(QKObjectFoundationCategories::isReallySubclassOfClass<Base>(seenAsBase));
        QVERIFY(!QKObjectFoundationCategories::isReallySubclassOfClass<Derived>(seenAsBase));

        auto kept = std::make_shared<int>(1);
        std::shared_ptr<int> out = kept;
        // A null is refused when the flag is false, so out keeps its pointer; the same call with
        // true clears it.
        QKObjectFoundationCategories::setToNilAllowed(out, std::shared_ptr<int>(), false);
        QCOMPARE(out, kept);
        QKObjectFoundationCategories::setToNilAllowed(out, std::shared_ptr<int>(), true);
        QVERIFY(!out);
        int number = 0;
        QKObjectFoundationCategories::setTo(number, 5);
        QCOMPARE(number, 5);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated meta-object code has to be
// included after it.
NORVANE_TEST_MAIN(TestCollectionCategories)
#include "test_categories_collections.moc"
