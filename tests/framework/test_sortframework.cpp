/*
 * Checks sorting from single comparisons up to sorted arrays with criteria. Pairs of terms are
 * compared first, then whole lists are sorted through tables of terms and expected orders. The
 * same tables are run again with the terms handed over in runs, and pseudo-random texts, given as
 * strings or as UTF-8, are checked against a stable sort with QString::compare. Orders are
 * compared as positions or numbered objects, so a tie that loses its given order fails as surely
 * as a wrong comparison. The remaining tests cover refused input, lookups and the saving of
 * criteria.
 */
#include "TestSupport.h"

#include "Log.h"
#include "QKArrayCategories.h"
#include "QKSortCriteriaData.h"
#include "QKSortTermsData.h"
#include "QKSortedData.h"

#include <numeric>

using namespace plist;

// QTest columns and QFETCH carry values in QVariant, which needs the term declared as a metatype.
Q_DECLARE_METATYPE(QKSortTerm)

namespace {

// "b", 2.0, none -> a term list.
QList<QKSortTerm> termsOf(const QVariantList &values)
{
    QList<QKSortTerm> terms;
    for (const QVariant &value : values) {
        if (value.typeId() == QMetaType::QString)
            terms.append(QKSortTerm(value.toString()));
        else
            terms.append(QKSortTerm(value.toDouble()));
    }
    return terms;
}

QStringList objectsOrder(const QKSortTermsData<QString> &terms)
{
    return terms.objects();
}

}  // namespace

class TestSortFramework : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void termComparison_data()
    {
        QTest::addColumn<QKSortTerm>("a");
        QTest::addColumn<QKSortTerm>("b");
        QTest::addColumn<int>("compare");
        QTest::addColumn<int>("caseInsensitive");
        // The expected values are exactly -1, 0 or 1, as QCOMPARE wants equality and not just the
        // same sign.
        QTest::newRow("strings") << QKSortTerm("apple") << QKSortTerm("banana") << -1 << -1;
        // "b" is 0x62 and "B" is 0x42, so with case the first is greater; folded, they tie.
        QTest::newRow("case decides only with case") << QKSortTerm("b") << QKSortTerm("B") << 1 << 0;
        // 'Z' (0x5A) comes before 'a' (0x61) by code unit, but folded 'z' comes after 'a', so the
        // sign turns round.
        QTest::newRow("upper before lower") << QKSortTerm("Zed") << QKSortTerm("apple") << -1 << 1;
        // As text "10" would come before "9"; the 1 shows that two numbers are compared by value.
        QTest::newRow("numbers by value") << QKSortTerm(10.0) << QKSortTerm(9.0) << 1 << 1;
        QTest::newRow("equal numbers") << QKSortTerm(2.5) << QKSortTerm(2.5) << 0 << 0;
        // A number and a string compare as text: "10" before "9".
        QTest::newRow("mixed as text") << QKSortTerm(10.0) << QKSortTerm("9") << -1 << -1;
        // Such a tie cannot order a list: "x" and "y" would both equal nothing without equalling
        // each other. addTermForObject refuses an empty term.
        QTest::newRow("nothing is the same as anything") << QKSortTerm() << QKSortTerm("x") << 0 << 0;
    }
    void termComparison()
    {
        QFETCH(QKSortTerm, a);
        QFETCH(QKSortTerm, b);
        QFETCH(int, compare);
        QFETCH(int, caseInsensitive);
        // The objects "A" and "B" differ in every row, even those expecting 0, so only the terms
        // may decide.
        const QKSortTermsBitData<QString> bitA(a, QStringLiteral("A"));
        const QKSortTermsBitData<QString> bitB(b, QStringLiteral("B"));
        QCOMPARE(bitA.compare(bitB), compare);
        QCOMPARE(bitA.caseInsensitiveCompare(bitB), caseInsensitive);
    }

    void sortTerms_data()
    {
        QTest::addColumn<QVariantList>("terms");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QStringList>("order");  // objects are "o0", "o1", ... in term order
        QTest::newRow("empty") << QVariantList() << false << QStringList();
        QTest::newRow("text") << QVariantList{"b", "a", "c"} << false << QStringList{"o1", "o0", "o2"};
        // Ties keep their order, whatever the case.
        QTest::newRow("ties ignoring case") << QVariantList{"b", "Apple", "apple", "APPLE", "a"} << false
                                            << QStringList{"o4", "o1", "o2", "o3", "o0"};
        // By code unit capitals go before small letters: Apple, B, apple, b.
        QTest::newRow("with case") << QVariantList{"b", "apple", "Apple", "B"} << true
                                   << QStringList{"o2", "o3", "o1", "o0"};
        // The two -2.0 entries tie and must stay as o1 then o3.
        QTest::newRow("numbers") << QVariantList{10.0, -2.0, 9.0, -2.0, 0.5} << false
                                 << QStringList{"o1", "o3", "o4", "o2", "o0"};
        // Long texts with a common start sort past the packed prefix.
        QTest::newRow("common prefixes") << QVariantList{"abcdz", "abcda", "abcd", "abc", "abcdaa"} << true
                                         << QStringList{"o3", "o2", "o1", "o4", "o0"};
        // The third text is "a" followed by a NUL character, built from QChars because a C string
        // would end there. It must come after plain "a", so a key padded with zeros cannot by
        // itself tell the two apart.
        QTest::newRow("shorter first") << QVariantList{"ab", "a", QString(QChar(u'a')) + QChar(u'\0')} << true
                                       << QStringList{"o1", "o2", "o0"};
        // Mixed kinds never stop the sort: everything compares as text.
        QTest::newRow("mixed kinds") << QVariantList{"9", 10.0, "abc", 2.0} << false
                                     << QStringList{"o1", "o3", "o0", "o2"};
        // As text the order is "1", "10", "2". By value the 10 would have come last.
        QTest::newRow("numbers before a text") << QVariantList{2.0, "10", 1.0} << false
                                               << QStringList{"o2", "o1", "o0"};
        // Past the first twelve units.
        QTest::newRow("long common start") << QVariantList{"abcdefghijklmX", "ABCDEFGHIJKLMb", "abcdefghijklma"} << false
                                           << QStringList{"o2", "o1", "o0"};
        QTest::newRow("long texts equal but for case tie")
            << QVariantList{"abcdefghijklmnoP", "ABCDEFGHIJKLMNOp", "abcdefghijklmnop"} << false
            << QStringList{"o0", "o1", "o2"};
        // The all-capitals text goes first at its first letter. The other two differ only in their
        // last unit, where 'P' comes before 'p'.
        QTest::newRow("long texts with case") << QVariantList{"abcdefghijklmnoP", "ABCDEFGHIJKLMNOp", "abcdefghijklmnop"}
                                              << true << QStringList{"o1", "o0", "o2"};
        // Letters outside the BMP fold too: U+10400 and U+10428 are one letter in two cases.
        QTest::newRow("supplementary letters ignoring case")
            << QVariantList{QString::fromUcs4(U"\U00010400b"), QString::fromUcs4(U"\U00010428a")} << false
            << QStringList{"o1", "o0"};
        QTest::newRow("supplementary letters with case")
            << QVariantList{QString::fromUcs4(U"\U00010400b"), QString::fromUcs4(U"\U00010428a")} << true
            << QStringList{"o0", "o1"};
    }
    void sortTerms()
    {
        QFETCH(QVariantList, terms);
        QFETCH(bool, caseSensitive);
        QFETCH(QStringList, order);
        QKSortTermsData<QString> data;
        const QList<QKSortTerm> list = termsOf(terms);
        for (qsizetype i = 0; i < list.size(); ++i)
            data.addTermForObject(list.at(i), QStringLiteral("o%1").arg(i));
        // Sorting must report success for the empty list as well.
        QVERIFY(data.sortCaseSensitive(caseSensitive));
        QCOMPARE(objectsOrder(data), order);
        QCOMPARE(data.terms().size(), list.size());
    }

    // The terms given as runs, as a sort gives them (the leading numbers in one
    // go; the texts keyed by place, the places in any order, as threads give
    // them), order as the same terms given one at a time.
    void runsOrderAsTermsOneAtATime_data() { sortTerms_data(); }
    // Takes the order from one addTerm per term as the reference and feeds the same list to a
    // second set of keys in runs.
    void runsOrderAsTermsOneAtATime()
    {
        QFETCH(QVariantList, terms);
        QFETCH(bool, caseSensitive);
        const QList<QKSortTerm> list = termsOf(terms);
        QKSortKeys single(caseSensitive);
        for (const QKSortTerm &term : list)
            single.addTerm(term);
        QKSortKeys runs(caseSensitive);
        std::vector<double> leading;
        // Stops at the first text, so numbers after it are not part of the run. For 2.0, "10", 1.0
        // the run is just {2.0}; for a list that begins with a text it is empty, and addNumbers
        // gets an empty vector.
        while (qsizetype(leading.size()) < list.size() && list.at(qsizetype(leading.size())).isNumber())
            leading.push_back(list.at(qsizetype(leading.size())).number());
        runs.addNumbers(leading);
        const qsizetype numbers = qsizetype(leading.size());
        if (numbers < list.size()) {
            // Room for all remaining places is made before any is filled. Their indexes count from
            // the first place after the numbers, hence i - numbers below.
            runs.prepareStrings(list.size() - numbers);
            // Runs from the last term down to the first after the numbers. A later number is given
            // by its text, which orders the same because a list holding a text compares as text
            // throughout: 1.0 in the example goes in as a string.
            for (qsizetype i = list.size(); i-- > numbers;)
                runs.setPreparedString(i - numbers, list.at(i).text());
        }
        // Prepared places must count as terms just like added ones, or the two orders could not be
        // compared.
        QCOMPARE(runs.count(), single.count());
        const std::vector<qsizetype> expected = single.sortedOrder(), order = runs.sortedOrder();
        QCOMPARE(QList<qsizetype>(order.begin(), order.end()), QList<qsizetype>(expected.begin(), expected.end()));
    }

    // The packed keys must order exactly as comparing the whole texts does.
    void sortMatchesPlainComparison_data()
    {
        QTest::addColumn<bool>("caseSensitive");
        QTest::newRow("ignoring case") << false;
        QTest::newRow("with case") << true;
    }
    void sortMatchesPlainComparison()
    {
        QFETCH(bool, caseSensitive);
        // Holds letters in both cases, an accent that combines with the letter before it, and a
        // cased pair outside the BMP, each of which takes two UTF-16 units.
        const QStringList alphabet = {"a", "A", "b", "B", " ", "\u00e9", "\u00c9", "\u00df", "\u0301", "0",
                                      QString::fromUcs4(U"\U00010400"), QString::fromUcs4(U"\U00010428")};
        // A fixed seed gives the same texts on every run, so a failure can be repeated. The
        // unsigned arithmetic wraps by definition, and the shift drops the lowest bits, which
        // repeat soonest in a generator of this kind.
        quint32 seed = 12345;
        const auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xffff;
        };
        QList<QKSortTerm> terms;
        QStringList texts;
        for (int i = 0; i < 3000; ++i) {
            QString text;
            // From 0 to 17 characters, so empty texts and texts longer than twelve units both
            // occur.
            const int length = int(next() % 18);
            for (int k = 0; k < length; ++k)
                text += alphabet.at(next() % alphabet.size());
            texts.append(text);
            terms.append(QKSortTerm(text));
        }
        // Holds positions, not texts. Equal texts keep rising positions under stable_sort, so the
        // comparison below also checks the order of ties.
        QList<int> expected(texts.size());
        std::iota(expected.begin(), expected.end(), 0);
        const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return QString::compare(texts.at(a), texts.at(b), cs) < 0; });
        const std::vector<qsizetype> order =
            qkSortedOrderOfTerms(std::vector<QKSortTerm>(terms.begin(), terms.end()), caseSensitive);
        QCOMPARE(qsizetype(order.size()), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            QCOMPARE(order[size_t(i)], qsizetype(expected.at(i)));
    }

    // Texts given as UTF-8 bytes, decoded only when their first units tie with
    // another's, order exactly as the same texts given as strings: long texts
    // that share their first dozen units and more, case apart, characters
    // outside the BMP before and after the twelfth unit, short and empty ones,
    // long ones that are the same to their ends.
    void utf8TextsOrderAsTheirStrings_data()
    {
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("asUtf8");  // every how many'th text is given as UTF-8
        QTest::newRow("ignoring case, all as UTF-8") << false << 1;
        QTest::newRow("ignoring case, every other") << false << 2;
        QTest::newRow("with case, all as UTF-8") << true << 1;
        QTest::newRow("with case, every third") << true << 3;
    }
    void utf8TextsOrderAsTheirStrings()
    {
        QFETCH(bool, caseSensitive);
        QFETCH(int, asUtf8);
        // Several starts differ only in case, so many texts agree well past their first units.
        // "twelve units" is exactly twelve units long, which puts the surrogate pair after it
        // right behind the twelfth; another start has its pair at the very front.
        const QStringList starts = {QString(), QStringLiteral("Meeting with the "), QStringLiteral("MEETING WITH THE "),
                                    QStringLiteral("café au lait and "), QStringLiteral("x"),
                                    QString::fromUcs4(U"𐐀 start ") + QStringLiteral("and so on "),
                                    QStringLiteral("twelve units") + QString::fromUcs4(U"\U00010428"),
                                    QStringLiteral("A long note that many records begin with, w\u00f6rd for w\u00f6rd, \u4e2d\u4e2d and "),
                                    QStringLiteral("a LONG note that many records begin with, W\u00d6RD for w\u00f6rd, \u4e2d\u4e2d and ")};
        const QStringList alphabet = {"a", "A", "b", " ", "é", "É", "ß", "0", "中",
                                      QString::fromUcs4(U"𐐀"), QString::fromUcs4(U"𐐨")};
        quint32 seed = 977;
        const auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xffff;
        };
        QStringList texts;
        // With 4000 texts over nine starts, each start comes up many times, and texts sharing it
        // have to be told apart by what follows.
        for (int i = 0; i < 4000; ++i) {
            QString text = starts.at(next() % starts.size());
            const int length = int(next() % 50);
            for (int k = 0; k < length; ++k)
                text += alphabet.at(next() % alphabet.size());
            texts.append(text);
        }
        // Twelve units of two- and three-byte characters, told apart by the next
        // unit alone, and the other way round by the rest.
        for (const QString &twelve : {QString(12, QChar(0xe9)), QString(12, QChar(0x4e2d))}) {
            // Twelve of U+00E9 take 24 bytes in UTF-8 and twelve of U+4E2D take 36, so bytes and
            // units must not be mixed up. The thirteenth unit puts this text first; its tail of z
            // against the other's tail of a would put it last.
            texts.append(twelve + QLatin1Char('a') + QString(100, QLatin1Char('z')));
            texts.append(twelve + QLatin1Char('b') + QString(100, QLatin1Char('a')));
        }
        QList<int> expected(texts.size());
        std::iota(expected.begin(), expected.end(), 0);
        const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return QString::compare(texts.at(a), texts.at(b), cs) < 0; });
        QKSortKeys keys(caseSensitive);
        keys.prepareStrings(texts.size(), true);
        // Filled from the end, which is allowed because each call names its place. The resulting
        // order must still refer to places and not to the order of the calls.
        for (qsizetype i = texts.size(); i-- > 0;) {
            // With 1 every text goes in as UTF-8, with 2 those at even places, with 3 places 0, 3,
            // 6 and so on. The mixed rows make UTF-8 texts tie with texts given as strings.
            if (i % asUtf8 == 0)
                keys.setPreparedUtf8(i, texts.at(i).toUtf8());
            else
                keys.setPreparedString(i, texts.at(i));
        }
        const std::vector<qsizetype> order = keys.sortedOrder();
        QCOMPARE(QList<qsizetype>(order.begin(), order.end()), QList<qsizetype>(expected.begin(), expected.end()));
    }

    void sortObjectsUsingTermSelector()
    {
        const QStringList objects = {QStringLiteral("pear"), QStringLiteral("Apple"), QStringLiteral("fig")};
        const QStringList sorted = QKSortTermsData<QString>::sortObjectsFromArrayUsingTermSelectorStatic(
            objects, [](const QString &object) { return QKSortTerm(object); });
        QCOMPARE(sorted, (QStringList{"Apple", "fig", "pear"}));
        // The same objects with a numeric term: the lengths 4, 5 and 3 give fig, pear, Apple.
        const QStringList bySize = QKSortTermsData<QString>::sortObjectsFromArrayUsingTermSelectorStatic(
            objects, [](const QString &object) { return QKSortTerm(double(object.size())); });
        QCOMPARE(bySize, (QStringList{"fig", "pear", "Apple"}));
    }

    void missingTermOrObjectAsserts_data()
    {
        QTest::addColumn<bool>("termMissing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        // The last column is compared exactly with the line the failure reports, so moving these
        // assertions within their source means changing the numbers here.
        QTest::newRow("term") << true << "-addTerm:forObject: -- The term is missing." << 144;
        QTest::newRow("object") << false << "-addTerm:forObject: -- The object is missing." << 145;
    }
    void missingTermOrObjectAsserts()
    {
        QFETCH(bool, termMissing);
        QFETCH(QString, text);
        QFETCH(int, line);
        QKSortTermsData<Value> data;
        try {
            // Just one of the two arguments is missing in each case, so the text shows which check
            // fired. A default Value counts as no object.
            if (termMissing)
                data.addTermForObject(QKSortTerm(), Value(1));
            else
                data.addTermForObject(QKSortTerm("x"), Value());
            QFAIL("no assertion");
        } catch (const AssertionFailure &failure) {
            QCOMPARE(failure.text(), text);
            QCOMPARE(failure.source(), QStringLiteral("QKSortTermsData"));
            QCOMPARE(failure.line(), line);
        }
        // The refusal must come before anything is stored, or terms and objects would no longer
        // pair up.
        QCOMPARE(data.count(), 0);
    }

    void unequalTermAndObjectCountsAssert()
    {
        QKSortTermsData<QString> data;
        try {
            data.addTermsFromArrayForObjectsFromArray({QKSortTerm("a"), QKSortTerm("b")}, {QStringLiteral("x")});
            QFAIL("no assertion");
        } catch (const AssertionFailure &failure) {
            QCOMPARE(failure.text(),
                     QStringLiteral("-addTermsFromArray:forObjectsFromArray: -- The number of terms and objects does "
                                    "not match."));
            QCOMPARE(failure.line(), 163);
        }
        // Uses the same data after the refused call. Only y and x come out, so nothing of the
        // failed call was kept. The pairing is by position: "b" goes with x and "a" with y, hence
        // y first.
        data.addTermsFromArrayForObjectsFromArray({QKSortTerm("b"), QKSortTerm("a")},
                                                  {QStringLiteral("x"), QStringLiteral("y")});
        data.sort();
        QCOMPARE(data.objects(), (QStringList{"y", "x"}));
    }

    void sortedDataSortsAndReverses_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("ascending") << false << QStringList{"a", "b", "c"};
        QTest::newRow("descending") << true << QStringList{"c", "b", "a"};
    }
    void sortedDataSortsAndReverses()
    {
        QFETCH(bool, descending);
        QFETCH(QStringList, order);
        auto criteria = QKSortCriteriaData::criteria();
        criteria->setDescending(descending);
        auto sorted = QKSortedData::sortedDataWithArrayCriteria(Array::fromStrings({"b", "a", "c"}), criteria);
        QCOMPARE(sorted->sortedArray()->strings(), order);
        // The pointers are compared, so the data must hold the very criteria it was given and not
        // an equal copy.
        QCOMPARE(sorted->criteria(), criteria);
    }

    void sortedDataQueries()
    {
        auto given = Array::fromStrings({"x", "y", "x"});
        auto sorted = std::make_shared<QKSortedData>(given, nullptr);
        // A copy of the array is kept; the default criteria are made on demand.
        given->append(Value("z"));
        // Still 3 although the given array now has four entries.
        QCOMPARE(sorted->count(), 3);
        QVERIFY(sorted->criteria());
        QVERIFY(!sorted->criteria()->descending());
        QVERIFY(!sorted->isValidIndex(-1));
        QVERIFY(!sorted->isValidIndex(3));
        QVERIFY(sorted->isValidIndex(2));
        // An index out of range gives a null value and does not assert, at either end.
        QVERIFY(sorted->objectAtIndex(-1).isNull());
        QVERIFY(sorted->objectAtIndex(3).isNull());
        QCOMPARE(sorted->objectAtIndex(1), Value("y"));
        // "x" stands at 0 and at 2, and the first match is the answer.
        QCOMPARE(sorted->indexOfObject(Value("x")), 0);
        // Not found is the largest qint64 and not -1, so callers must compare with QKNotFound; a
        // test for a negative index would miss it. A null value is answered in the same way.
        QCOMPARE(sorted->indexOfObject(Value("w")), QKNotFound);
        QCOMPARE(sorted->indexOfObject(Value()), QKNotFound);
        QCOMPARE(QKNotFound, std::numeric_limits<qint64>::max());
        // The list helpers answer the very same "not found" (this file includes both headers).
        QCOMPARE(QKArrayCategories::indexOfObjectMatchingUsingKey(*given, Value("w"), QStringLiteral("Identifier")),
                 sorted->indexOfObject(Value("w")));
        QCOMPARE(sorted->objectEnumerator().size(), 3);

        auto empty = QKSortedData::sortedData();
        QVERIFY(empty->sort());
        QCOMPARE(empty->count(), 0);
        // A null array is taken as an empty one, so count still answers 0.
        empty->setSortedArray(nullptr);
        QCOMPARE(empty->count(), 0);
    }

    void criteriaRoundTrip()
    {
        auto criteria = QKSortCriteriaData::criteria();
        QVERIFY(!criteria->descending());
        criteria->setDescending(true);
        auto dictionary = criteria->dictionary();
        QCOMPARE(dictionary->value(QStringLiteral("QKSortDescending")), Value(true));
        // The dictionary states its format beside the setting, and the reader checks it, as the
        // last step here shows.
        QCOMPARE(dictionary->value(QStringLiteral("DataFormat")), Value(1));
        auto back = QKSortCriteriaData::criteriaWithDictionary(dictionary);
        QVERIFY(back && back->descending());
        // Only the format number changes; the setting itself stays valid. The reader must then
        // return nothing and not guess from the keys it knows.
        dictionary->insert(QStringLiteral("DataFormat"), Value(2));
        // The refusal is expected here, so an empty sink swallows what is logged meanwhile. The
        // sink is global, so it is taken off again afterwards for the sake of later tests.
        Log::setSink([](const QString &, bool) {});
        QVERIFY(!QKSortCriteriaData::criteriaWithDictionary(dictionary));
        Log::setSink(nullptr);
    }
};

NORVANE_TEST_MAIN(TestSortFramework)
#include "test_sortframework.moc"
