/*
 * Checks how a catalog keeps its entries in order and tracks which of them are selected. An entry
 * is a dictionary with an identifier, a current flag and a previous flag; the catalog also holds a
 * separate list of the selected identifiers. Selecting moves the current flags to the previous
 * ones, and reverting swaps the two. Expected flags are written as pairs in catalog order, current
 * first, so "10 01" means selected now, then selected before. Code that writes flags directly, or
 * edits without a rebuild, must call rebuildSelectedIdentifiers() before it relies on the list.
 */
#include "TestSupport.h"

#include "NotificationCenter.h"
#include "SortCriteriaData.h"
#include "SubsetSortCriteriaData.h"
#include "plist/PropertyList.h"
#include "test_catalog_support.h"

#include <QTemporaryDir>

using namespace plist;
using namespace catalogtest;

namespace {

const QString F1 = QStringLiteral("F1");
const QString F2 = QStringLiteral("F2");

// A null identifier or a null value leaves its key out of the dictionary, so tests can build
// incomplete entries as well as complete ones.
DictionaryPtr entry(const QString &identifier, const Value &current, const Value &previous)
{
    auto dictionary = Dictionary::make();
    if (!identifier.isNull())
        dictionary->insert(QStringLiteral("Identifier"), Value(identifier));
    if (!current.isNull())
        dictionary->insert(QStringLiteral("CurrentlySelected"), current);
    if (!previous.isNull())
        dictionary->insert(QStringLiteral("PreviouslySelected"), previous);
    return dictionary;
}

// Four records r0..r3: F1 a, b, a, b; texts d, c, b, a.
struct FourRecords {
    // Members are destroyed in reverse order, so the catalog is released before the datafile it
    // was made from.
    Datafile datafile;
    SubsetSortedDataPtr catalog;
    FourRecords()
    {
        datafile.fieldIdentifiers = {F1, F2};
        const QStringList values = {"a", "b", "a", "b"};
        // The texts run against the catalog order, so a sort by text is easy to see: it turns r0,
        // r1, r2, r3 into r3, r2, r1, r0.
        const QStringList texts = {"d", "c", "b", "a"};
        for (int i = 0; i < 4; ++i)
            datafile.add(QStringLiteral("r%1").arg(i), texts.at(i), {{F1, values.at(i)}});
        catalog = datafile.catalog(numbered(4));
    }
};

SubsetSortCriteriaDataPtr fieldIs(const QString &value)
{
    auto criteria = SubsetSortCriteriaData::criteria();
    // The condition counts only while this is off. With it on everything is selected whatever the
    // condition says, as selectAllFromAnyState() shows.
    criteria->setSelectAllRecords(false);
    criteria->setBasedOnIdentifier1(F1);
    criteria->setWherePopup1(SubsetSortCriteriaData::TextIs);
    criteria->setWhereField1(value);
    return criteria;
}

// The entries whose current flag is set in a flag string.
qsizetype selectedCount(const QString &flags)
{
    qsizetype count = 0;
    // Only the first digit of a pair counts: "11 01 10" gives 2. Skipping empty parts makes an
    // empty string give 0.
    for (const QString &pair : flags.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        count += pair.startsWith(QLatin1Char('1')) ? 1 : 0;
    return count;
}

// Counts the "selection would be empty" notifications of one catalog from the moment it is
// constructed. Tests create it after their preparations so that notifications from those are not
// counted.
struct NotificationCount {
    QObject context;
    int count = 0;
    explicit NotificationCount(const SubsetSortedData *catalog)
    {
        // The lambda keeps a pointer to this object, which therefore must stay where it is; the
        // QObject member already rules out copying.
        NotificationCenter::defaultCenter().addObserver(&context, SubsetSortedData::selectionWouldBeEmptyErrorNotification,
                                                        catalog, [this](const Notification &n) {
                                                            // A failed QVERIFY returns from the lambda, so a
                                                            // notification that carries user info fails the test
                                                            // and is not counted.
                                                            QVERIFY(!n.userInfo);
                                                            ++count;
                                                        });
    }
};

}  // namespace

// The class has no data members. Test functions build their own records and catalog, so flags
// changed for one row do not reach the next.
class TestCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingSelectsEverything()
    {
        Datafile datafile;
        datafile.add(QStringLiteral("r0"));
        datafile.add(QStringLiteral("r1"));
        datafile.add(QStringLiteral("r2"));
        // Five items go in: three ordinary entries, a string that is not an entry, and a
        // dictionary without any keys.
        auto stored = Array::make();
        stored->append(Value(entry("r0", true, false)));
        stored->append(Value(entry("r1", false, true)));
        stored->append(Value("not an entry"));
        // The repair writes flags as strings; readers take their boolean reading.
        stored->append(Value(entry("r2", QStringLiteral("YES"), Value())));
        stored->append(Value(entry(QString(), Value(), Value())));
        // Kept to show later that the catalog works on this very dictionary and not on a copy of
        // it.
        const DictionaryPtr first = stored->at(0).toDictionary();
        first->insert(QStringLiteral("Extra"), Value(7));

        SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(stored, datafile.records, nullptr);
        // The string is dropped, but the dictionary without an identifier stays and shows up with
        // an empty one.
        QCOMPARE(catalog->count(), 4);
        QCOMPARE(entryIdentifiers(*catalog), (QStringList{"r0", "r1", "r2", ""}));
        // Opening selects everything, so the stored current flags become the previous ones. r0
        // goes from 10 to 11, r1 from 01 to 10, r2 from the text "YES" to 11, and the entry
        // without flags to 10.
        QCOMPARE(flagString(*catalog), QStringLiteral("11 10 11 10"));
        QCOMPARE(catalog->countSelected(), 4);
        // The entries are the given dictionaries, unknown keys and all.
        QCOMPARE(catalog->entryAtIndex(0), first);
        QCOMPARE(first->value(QStringLiteral("Extra")), Value(7));
        // No criteria were passed in, so the catalog has made its own, of the kind that can also
        // select.
        QVERIFY(std::dynamic_pointer_cast<SubsetSortCriteriaData>(catalog->criteria()));

        // Reverting brings back the selection saved in the file.
        QVERIFY(catalog->revertToPrevious());
        QCOMPARE(catalog->selectedIdentifiers(), (QStringList{"r0", "r2"}));
        QCOMPARE(flagString(*catalog), QStringLiteral("11 01 11 01"));
    }

    void openingWithNothingSelected()
    {
        Datafile datafile;
        datafile.add(QStringLiteral("r0"));
        datafile.add(QStringLiteral("r1"));
        auto stored = Array::make();
        stored->append(Value(entry("r0", false, false)));
        // The previous flag YES of r1 does not survive opening: the current NO takes its place,
        // which is why the revert below finds nothing.
        stored->append(Value(entry("r1", false, true)));
        SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(stored, datafile.records, nullptr);
        QCOMPARE(catalog->countSelected(), 2);
        // The answer is false because nothing is selected afterwards, yet the swap has been made:
        // both pairs went from 10 to 01.
        QVERIFY(!catalog->revertToPrevious());
        QCOMPARE(catalog->countSelected(), 0);
        QCOMPARE(flagString(*catalog), QStringLiteral("01 01"));
    }

    void openingWithoutEntriesRebuildsSorted()
    {
        Datafile datafile;
        datafile.add(QStringLiteral("r0"), QStringLiteral("pear"));
        datafile.add(QStringLiteral("r1"), QStringLiteral("Apple"));
        datafile.add(QStringLiteral("r2"), QStringLiteral("fig"));
        // A null array, an empty one and one holding only a number all leave no usable entry, and
        // each leads to a new catalog made from the records.
        for (const ArrayPtr &stored : {ArrayPtr(), Array::make(), Array::make({Value(3)})}) {
            SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(stored, datafile.records, nullptr);
            // Rebuilt entries are sorted by the freeform text: Apple, fig, pear.
            QCOMPARE(entryIdentifiers(*catalog), (QStringList{"r1", "r2", "r0"}));
            // New entries start with both flags set, so selecting everything on opening leaves 11
            // and not 10.
            QCOMPARE(flagString(*catalog), QStringLiteral("11 11 11"));
            QCOMPARE(catalog->selectedIdentifiers(), (QStringList{"r1", "r2", "r0"}));
        }
    }

    void openingWithSortCriteriaConvertsThem()
    {
        Datafile datafile;
        datafile.add(QStringLiteral("r0"), QString(), {{F1, "2"}});
        datafile.add(QStringLiteral("r1"), QString(), {{F1, "10"}});
        auto sort = SortCriteriaData::criteria();
        sort->setPrimaryFieldIdentifier(F1);
        // As numbers 2 comes before 10, as text "10" would come before "2". The order r0, r1
        // therefore shows that the kind was respected.
        sort->setCompareSelector(SortCriteriaData::NumberKind);
        SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(nullptr, datafile.records, sort);
        // Sorted by the criteria's sort keys, then everything selected through converted criteria.
        QCOMPARE(entryIdentifiers(*catalog), (QStringList{"r0", "r1"}));
        // The criteria passed in could only sort. The catalog now holds criteria of the selecting
        // kind, with the field and the compare kind carried over.
        auto criteria = std::dynamic_pointer_cast<SubsetSortCriteriaData>(catalog->criteria());
        QVERIFY(criteria);
        QCOMPARE(criteria->primaryFieldIdentifier(), F1);
        QCOMPARE(criteria->compareSelector(), 2);
        QVERIFY(criteria->selectAllRecords());
        QCOMPARE(catalog->countSelected(), 2);
    }

    void selectionCriteriaHandedInAreReset()
    {
        FourRecords four;
        // This condition would select only r0 and r2, so four selected entries at the end show
        // that opening did not apply it.
        auto criteria = fieldIs(QStringLiteral("a"));
        criteria->setAndSelect(true);
        criteria->setOrSelect(true);
        SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(
            four.catalog->sortedArray(), four.datafile.records, criteria);
        // The catalog keeps the caller's own object and resets it in place, so the caller sees the
        // changed switches too.
        QCOMPARE(catalog->criteria(), criteria);
        QVERIFY(criteria->selectAllRecords());
        QVERIFY(!criteria->andSelect());
        QVERIFY(!criteria->orSelect());
        QCOMPARE(catalog->countSelected(), 4);
    }

    void selectionQueries()
    {
        FourRecords four;
        SubsetSortedData &catalog = *four.catalog;
        // With r1 omitted, positions in the selection and in the catalog differ: r2 is at 1 in the
        // selection and at 2 in the catalog.
        catalog.omitIdentifierRebuild(QStringLiteral("r1"), true);
        QCOMPARE(catalog.selectedIdentifiers(), (QStringList{"r0", "r2", "r3"}));
        QCOMPARE(catalog.selectedIdentifierAtIndex(1), QStringLiteral("r2"));
        // Positions outside the selection give a null string, on both sides of the range.
        QVERIFY(catalog.selectedIdentifierAtIndex(-1).isNull());
        QVERIFY(catalog.selectedIdentifierAtIndex(3).isNull());
        QVERIFY(catalog.isValidSelectedIndex(2));
        QVERIFY(!catalog.isValidSelectedIndex(3));
        QCOMPARE(catalog.indexOfSelectedIdentifier(QStringLiteral("r3")), 2);
        QCOMPARE(catalog.indexOfSelectedIdentifier(QStringLiteral("r1")), QKNotFound);
        // A null identifier is not in the list; the answer is "not found" and not some first
        // entry.
        QCOMPARE(catalog.indexOfSelectedIdentifier(QString()), QKNotFound);
        QVERIFY(catalog.isSelectedIdentifier(QStringLiteral("r0")));
        QVERIFY(!catalog.isSelectedIdentifier(QStringLiteral("r1")));
        // Catalog indexes count every entry.
        QCOMPARE(SortedData::identifierOfEntry(catalog.objectAtIndex(1)), QStringLiteral("r1"));
        QVERIFY(catalog.isValidIndex(3));
        QVERIFY(!catalog.entryAtIndex(4));
        catalog.includeIdentifierRebuild(QStringLiteral("r1"), true);
        // r1 takes its old place again in catalog order, which pushes r3 from position 2 to 3.
        QCOMPARE(catalog.indexOfSelectedIdentifier(QStringLiteral("r3")), 3);
    }

    // Where an identifier stands in the selection list, asked often enough to be
    // answered by walks and then by the index, and again after a change: the
    // first place of one listed twice, nothing for one not listed. An index left
    // in the making by a change is never taken for the list after it.
    void selectionIndexAnswersAsTheList_data()
    {
        QTest::addColumn<int>("count");
        // The short list stays below the length of 4096 checked further down, and the long one is
        // far above it.
        QTest::newRow("short") << 50;
        QTest::newRow("long, walked side by side") << 300000;
    }
    void selectionIndexAnswersAsTheList()
    {
        QFETCH(int, count);
        QStringList list;
        for (int i = 0; i < count; ++i)
            list.append(QStringLiteral("id-%1").arg(i));
        // Two identifiers are listed a second time at the end, and the answer must still be their
        // first place.
        list.append(list.at(1));
        list.append(list.at(count - 2));
        // An empty string that is not null is an ordinary list element and must be found. It also
        // moves the second half of the list up by one place.
        list.insert(count / 2, QStringLiteral(""));
        // No records or entries are needed, since these questions are answered from the selection
        // list alone.
        SubsetSortedData catalog;
        catalog.setSelectedIdentifiers(list);
        // With a count of 50 the list has 53 elements, and its last one, "id-48", must be found at
        // 49 and not at 52. "id-none" and "id-1 " with its trailing space are not listed, so near
        // matches must not count.
        const QStringList questions = {list.at(0),         list.at(1),   list.at(count - 2), list.last(),
                                       QStringLiteral(""), list.at(count / 3), QStringLiteral("id-none"),
                                       QStringLiteral("id-1 ")};
        // QStringList::indexOf() is the yardstick. A failed QCOMPARE returns only from the lambda,
        // but it still marks the test as failed.
        const auto answersAsTheList = [&] {
            for (const QString &question : questions) {
                const qsizetype at = list.indexOf(question);
                QCOMPARE(catalog.indexOfSelectedIdentifier(question), at < 0 ? QKNotFound : qint64(at));
            }
        };
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                // An answer just given is not given again for the list after a change.
                const QString asked = list.at(1);
                // "id-1" is asked for right before the change. Removing the first element moves it
                // from 1 to 0, so an answer remembered from before would be wrong.
                QCOMPARE(catalog.indexOfSelectedIdentifier(asked), qint64(1));
                list.removeAt(0);
                // "id-none" was not listed in the first round and is now, so a remembered "not
                // found" would be wrong as well.
                list.append(QStringLiteral("id-none"));
                catalog.setSelectedIdentifiers(list);
                QCOMPARE(catalog.indexOfSelectedIdentifier(asked), qint64(0));
                for (int repeat = 0; repeat < 2; ++repeat)
                    answersAsTheList();
                // The index of this list is being made when the list changes again.
                list.removeAt(0);
                catalog.setSelectedIdentifiers(list);
                // Waiting runs the event loop, so that work begun for the earlier list has time to
                // finish and its result could arrive before the next questions.
                QTest::qWait(300);
            }
            for (int repeat = 0; repeat < 3; ++repeat)
                answersAsTheList();
            // From this length on, the test expects the catalog to move from walking the list to
            // answering from an index.
            if (count >= 4096) {
                // Questions have to be asked on every try, because being asked repeatedly is what
                // brings the index about.
                const auto askedAgain = [&] {
                    for (const QString &question : questions)
                        catalog.indexOfSelectedIdentifier(question);
                    return catalog.answersFromIndex();
                };
                // The index may take a while to appear, so the condition is tried again until it
                // holds or the time runs out. Only then do the next checks surely go through the
                // index.
                QTRY_VERIFY(askedAgain());
                answersAsTheList();
            }
        }
        // The short list must be answered by walking to the end, however often it was asked.
        QVERIFY(!catalog.answersFromIndex() || count >= 4096);
        QCOMPARE(catalog.indexOfSelectedIdentifier(QString()), QKNotFound);
    }

    void edits_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("identifier");
        // The meaning depends on the operation: the identifier to go after, a target index, or
        // "rebuild" to have the selection list made anew.
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("selected");
        const QStringList all = {"r0", "r1", "r2", "r3"};
        // A new entry comes with both flags set, so it is selected at once.
        QTest::newRow("insert after") << "insertAfter" << "n" << "r1" << QStringList{"r0", "r1", "n", "r2", "r3"}
                                      << "11 11 11 11 11" << QStringList{"r0", "r1", "n", "r2", "r3"};
        QTest::newRow("insert after an unknown identifier appends")
            << "insertAfter" << "n" << "zz" << QStringList{"r0", "r1", "r2", "r3", "n"} << "11 11 11 11 11"
            << QStringList{"r0", "r1", "r2", "r3", "n"};
        QTest::newRow("insert after nothing appends") << "insertAfter" << "n" << "" << QStringList{"r0", "r1", "r2", "r3", "n"}
                                                      << "11 11 11 11 11" << QStringList{"r0", "r1", "r2", "r3", "n"};
        // Bulk inserts leave the selection list stale until the caller rebuilds it.
        QTest::newRow("insert at end does not rebuild") << "insertAtEnd" << "n" << "" << QStringList{"r0", "r1", "r2", "r3", "n"}
                                                        << "11 11 11 11 11" << all;
        QTest::newRow("insert at beginning") << "insertAtBeginning" << "n" << "" << QStringList{"n", "r0", "r1", "r2", "r3"}
                                             << "11 11 11 11 11" << QStringList{"n", "r0", "r1", "r2", "r3"};
        // The target index is that of the list without the moved entry. Taking r0 out leaves r1,
        // r2, r3, and place 2 in that list is before r3.
        QTest::newRow("move to 2") << "move" << "r0" << "2" << QStringList{"r1", "r2", "r0", "r3"} << "11 11 11 11"
                                   << QStringList{"r1", "r2", "r0", "r3"};
        QTest::newRow("move to 0") << "move" << "r3" << "0" << QStringList{"r3", "r0", "r1", "r2"} << "11 11 11 11"
                                   << QStringList{"r3", "r0", "r1", "r2"};
        // Without r0 only three entries are left, so index 3 is already past the last of them.
        QTest::newRow("move to count - 1 is the end") << "move" << "r0" << "3" << QStringList{"r1", "r2", "r3", "r0"}
                                                      << "11 11 11 11" << QStringList{"r1", "r2", "r3", "r0"};
        QTest::newRow("move past the end") << "move" << "r1" << "99" << QStringList{"r0", "r2", "r3", "r1"} << "11 11 11 11"
                                           << QStringList{"r0", "r2", "r3", "r1"};
        QTest::newRow("move to a negative index is the end") << "move" << "r0" << "-1" << QStringList{"r1", "r2", "r3", "r0"}
                                                             << "11 11 11 11" << QStringList{"r1", "r2", "r3", "r0"};
        QTest::newRow("move an unknown identifier") << "move" << "zz" << "0" << all << "11 11 11 11" << all;
        // The new place is found relative to r2 after r0 is gone, so r0 lands right behind r2 and
        // not one place further.
        QTest::newRow("move after a later entry") << "moveAfter" << "r0" << "r2" << QStringList{"r1", "r2", "r0", "r3"}
                                                  << "11 11 11 11" << QStringList{"r1", "r2", "r0", "r3"};
        QTest::newRow("move after an earlier entry") << "moveAfter" << "r3" << "r0" << QStringList{"r0", "r3", "r1", "r2"}
                                                     << "11 11 11 11" << QStringList{"r0", "r3", "r1", "r2"};
        QTest::newRow("move after the last entry") << "moveAfter" << "r1" << "r3" << QStringList{"r0", "r2", "r3", "r1"}
                                                   << "11 11 11 11" << QStringList{"r0", "r2", "r3", "r1"};
        QTest::newRow("move after the entry before it changes nothing")
            << "moveAfter" << "r2" << "r1" << all << "11 11 11 11" << all;
        QTest::newRow("move after itself changes nothing") << "moveAfter" << "r2" << "r2" << all << "11 11 11 11" << all;
        // Unlike an insert, which appends when it can't find its neighbour, a move leaves the
        // order alone.
        QTest::newRow("move after an unknown identifier changes nothing")
            << "moveAfter" << "r2" << "zz" << all << "11 11 11 11" << all;
        QTest::newRow("move after nothing changes nothing") << "moveAfter" << "r2" << "" << all << "11 11 11 11" << all;
        QTest::newRow("delete") << "delete" << "r1" << "" << QStringList{"r0", "r2", "r3"} << "11 11 11"
                                << QStringList{"r0", "r2", "r3"};
        QTest::newRow("delete an unknown identifier") << "delete" << "zz" << "" << all << "11 11 11 11" << all;
        // Omitting clears the current flag only. The previous one stays YES, which gives 01.
        QTest::newRow("omit") << "omit" << "r2" << "rebuild" << all << "11 11 01 11" << QStringList{"r0", "r1", "r3"};
        // The flag changes at once, but r2 stays in the selection list until someone rebuilds it.
        QTest::newRow("omit without rebuild") << "omit" << "r2" << "" << all << "11 11 01 11" << all;
        QTest::newRow("omit an unknown identifier") << "omit" << "zz" << "rebuild" << all << "11 11 11 11" << all;
        QTest::newRow("include") << "include" << "r2" << "rebuild" << all << "11 11 11 11" << all;
    }
    void edits()
    {
        QFETCH(QString, operation);
        QFETCH(QString, identifier);
        QFETCH(QString, argument);
        QFETCH(QStringList, order);
        QFETCH(QString, flags);
        QFETCH(QStringList, selected);
        FourRecords four;
        SubsetSortedData &catalog = *four.catalog;
        // The rows name their operation as text. A name that matches no branch fails the test, so
        // a misspelt row can't pass unnoticed.
        if (operation == QLatin1String("insertAfter"))
            catalog.insertIdentifierAfterIdentifier(identifier, argument);
        else if (operation == QLatin1String("insertAtEnd"))
            catalog.insertIdentifierAtEnd(identifier);
        else if (operation == QLatin1String("insertAtBeginning"))
            catalog.insertIdentifierAtBeginning(identifier);
        else if (operation == QLatin1String("move"))
            catalog.moveIdentifierToIndex(identifier, argument.toLongLong());
        else if (operation == QLatin1String("moveAfter"))
            catalog.moveIdentifierAfterIdentifier(identifier, argument);
        else if (operation == QLatin1String("delete"))
            catalog.deleteIdentifier(identifier);
        else if (operation == QLatin1String("omit"))
            catalog.omitIdentifierRebuild(identifier, argument == QLatin1String("rebuild"));
        else if (operation == QLatin1String("include")) {
            // All four entries start out selected, so r2 is omitted first to give the include
            // something to do.
            catalog.omitIdentifierRebuild(identifier, true);
            catalog.includeIdentifierRebuild(identifier, true);
        } else
            QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
        QCOMPARE(entryIdentifiers(catalog), order);
        QCOMPARE(flagString(catalog), flags);
        // This must be checked before the rebuild below, because some rows expect the list to be
        // out of date here.
        QCOMPARE(catalog.selectedIdentifiers(), selected);
        catalog.rebuildSelectedIdentifiers();
        // After a rebuild the list agrees with the flags in every row, including those where it
        // was out of date.
        QCOMPARE(catalog.countSelected(), selectedCount(flags));
    }

    void selectWithCriteria_data()
    {
        QTest::addColumn<QString>("first");        // F1 value of a first narrowing selection ("": none)
        QTest::addColumn<QString>("value");        // F1 value of the selection under test
        QTest::addColumn<bool>("fromOmitted");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("notifications");
        // r0 a, r1 b, r2 a, r3 b
        QTest::newRow("narrows") << "" << "a" << false << true << "11 01 11 01" << 0;
        // The first selection leaves 11 01 11 01. In the second one r1 and r3 are not looked at,
        // and their current NO moves over, giving 00.
        QTest::newRow("narrows only the selected") << "a" << "a" << false << true << "11 00 11 00" << 0;
        // Only the entries left out so far are tested, and matches are added. r1 goes from 01 to
        // 10, while r0 stays selected as 11.
        QTest::newRow("from the omitted widens") << "a" << "b" << true << true << "11 10 11 10" << 0;
        // Nothing new matches, but r0 and r2 are still selected, so the result is not empty and no
        // notification is posted.
        QTest::newRow("from the omitted, no match keeps the selection") << "a" << "c" << true << true << "11 00 11 00" << 0;
        // Nothing would be selected: the notification, then the selection as it was, every previous flag NO.
        QTest::newRow("empty result is reverted") << "a" << "b" << false << true << "10 00 10 00" << 1;
        // The answer is true although nothing matched, because the revert brought a selection
        // back.
        QTest::newRow("empty result from everything") << "" << "c" << false << true << "10 10 10 10" << 1;
    }
    void selectWithCriteria()
    {
        QFETCH(QString, first);
        QFETCH(QString, value);
        QFETCH(bool, fromOmitted);
        QFETCH(bool, answer);
        QFETCH(QString, flags);
        QFETCH(int, notifications);
        FourRecords four;
        if (!first.isEmpty())
            QVERIFY(four.catalog->selectWithCriteriaFromOmitted(fieldIs(first), false));
        // Created after the first selection, so that only notifications of the selection under
        // test are counted.
        NotificationCount posted(four.catalog.get());
        QCOMPARE(four.catalog->selectWithCriteriaFromOmitted(fieldIs(value), fromOmitted), answer);
        QCOMPARE(flagString(*four.catalog), flags);
        QCOMPARE(posted.count, notifications);
    }

    void emptyResultWithNothingSelectedBefore()
    {
        FourRecords four;
        // Omitting them one by one leaves the previous flags at YES, so a plain revert at this
        // point would select all four again.
        for (const QString &identifier : numbered(4))
            four.catalog->omitIdentifierRebuild(identifier, true);
        QCOMPARE(four.catalog->countSelected(), 0);
        NotificationCount posted(four.catalog.get());
        // Nothing is tested, nothing gets selected, the revert finds nothing either.
        QVERIFY(!four.catalog->selectWithCriteriaFromOmitted(fieldIs(QStringLiteral("a")), false));
        QCOMPARE(posted.count, 1);
        QCOMPARE(four.catalog->countSelected(), 0);
    }

    void selectAllFromAnyState_data()
    {
        QTest::addColumn<bool>("fromOmitted");
        QTest::newRow("selected") << false;
        QTest::newRow("from omitted") << true;
    }
    void selectAllFromAnyState()
    {
        QFETCH(bool, fromOmitted);
        FourRecords four;
        four.catalog->selectWithCriteriaFromOmitted(fieldIs(QStringLiteral("a")), false);
        // No record has the value "zz", so every entry selected below is due to the switch that
        // selects all records.
        auto all = fieldIs(QStringLiteral("zz"));
        all->setSelectAllRecords(true);
        QVERIFY(four.catalog->selectWithCriteriaFromOmitted(all, fromOmitted));
        // Starting from 11 01 11 01, all current flags become YES and the previous ones show what
        // was selected before.
        QCOMPARE(flagString(*four.catalog), QStringLiteral("11 10 11 10"));
    }

    // Selecting all again leaves both flags stored as YES itself, whatever they were
    // before, and every entry selected in order.
    void selectAllAgain_data()
    {
        // The rows vary the stored flags of r1 only. Apart from the plain case, they hold values
        // that are missing, NO, or readable as YES without being a boolean.
        QTest::addColumn<Value>("current");
        QTest::addColumn<Value>("previous");
        QTest::newRow("both YES") << Value(true) << Value(true);
        QTest::newRow("previous NO") << Value(true) << Value(false);
        QTest::newRow("previous missing") << Value(true) << Value();
        QTest::newRow("current as text") << Value(QStringLiteral("YES")) << Value(true);
        QTest::newRow("previous as number") << Value(true) << Value(qint64(1));
    }
    void selectAllAgain()
    {
        QFETCH(Value, current);
        QFETCH(Value, previous);
        Datafile datafile;
        auto stored = Array::make();
        for (const QString &identifier : numbered(3)) {
            datafile.add(identifier);
            // The unusual entry sits between two ordinary ones, so it must be handled even when
            // its neighbours need no change.
            stored->append(Value(identifier == QStringLiteral("r1") ? entry(identifier, current, previous)
                                                                    : entry(identifier, true, true)));
        }
        SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(stored, datafile.records, nullptr);
        QVERIFY(catalog->selectAll());
        // The second call is made when everything is already selected, so the previous flags must
        // now be YES as well.
        QVERIFY(catalog->selectAll());
        QCOMPARE(catalog->selectedIdentifiers(), numbered(3));
        for (qsizetype i = 0; i < 3; ++i) {
            const DictionaryPtr e = catalog->entryAtIndex(i);
            // The stored value itself is compared and not its boolean reading, so a leftover text
            // "YES" or number 1 would not pass.
            QCOMPARE(e->value(QStringLiteral("CurrentlySelected")), Value(true));
            QCOMPARE(e->value(QStringLiteral("PreviouslySelected")), Value(true));
        }
    }

    void selectAllResetsAndConvertsCriteria()
    {
        FourRecords four;
        auto selection = fieldIs(QStringLiteral("a"));
        selection->setOrSelect(true);
        four.catalog->selectWithCriteriaFromOmitted(selection, false);
        QVERIFY(four.catalog->selectAll());
        // The criteria are reset in place: it is the same object as before, now selecting all and
        // without its "or" switch.
        QCOMPARE(four.catalog->criteria(), selection);
        QVERIFY(selection->selectAllRecords());
        QVERIFY(!selection->orSelect());
        QCOMPARE(flagString(*four.catalog), QStringLiteral("11 10 11 10"));

        // After a sort command the criteria are sort criteria; selecting all still works.
        auto sort = SortCriteriaData::criteria();
        sort->setPrimaryFieldIdentifier(F1);
        sort->setDescending(true);
        // From here on the catalog holds criteria that can only sort, as it would after a sort
        // command.
        four.catalog->setCriteria(sort);
        four.catalog->sort();
        // Descending turns the whole ascending order r0, r2, r1, r3 around, so records with equal
        // values also come in reverse: r3 before r1, then r2 before r0.
        QCOMPARE(entryIdentifiers(*four.catalog), (QStringList{"r3", "r1", "r2", "r0"}));
        QVERIFY(four.catalog->selectAll());
        auto converted = std::dynamic_pointer_cast<SubsetSortCriteriaData>(four.catalog->criteria());
        QVERIFY(converted);
        // The conversion keeps the direction and the field, so selecting all does not lose the way
        // the catalog is sorted.
        QVERIFY(converted->descending());
        QCOMPARE(converted->primaryFieldIdentifier(), F1);
        QCOMPARE(four.catalog->countSelected(), 4);
    }

    void emptyCatalog()
    {
        Datafile datafile;
        SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(nullptr, datafile.records, nullptr);
        NotificationCount posted(catalog.get());
        // In a catalog without entries an empty selection is the complete one: the call succeeds
        // and posts nothing.
        QVERIFY(catalog->selectAll());
        QCOMPARE(posted.count, 0);
        QCOMPARE(catalog->countSelected(), 0);
        QVERIFY(!catalog->switchToOmitted());
        // Here a revert counts as a success, while one that leaves an existing set of entries
        // unselected answers false.
        QVERIFY(catalog->revertToPrevious());
        QVERIFY(!catalog->selectForFindCaseSensitive({QStringLiteral("x")}, false));
        QVERIFY(catalog->sort());
        // No records collection at all.
        SubsetSortedDataPtr bare = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(nullptr, nullptr, nullptr);
        QCOMPARE(bare->count(), 0);
        QVERIFY(bare->selectAll());
    }

    void selectForFind_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("omitFirst");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("flags");
        // r0 text "ab here", F2 "cd"; r1 text "ab only"; r2 text "nothing"; r3 text "cd", F1 "AB"
        QTest::newRow("every term, text or field") << QStringList{"ab", "cd"} << false << false << true << "11 01 01 11";
        // Only r0 is left, since the "AB" of r3 no longer matches "ab".
        QTest::newRow("with case") << QStringList{"ab", "cd"} << true << false << true << "11 01 01 01";
        QTest::newRow("one term") << QStringList{"here"} << false << false << true << "11 01 01 01";
        // r0 holds both terms but was omitted, so it is passed over and stays at 00, while r3 is
        // found.
        QTest::newRow("only the selected are looked at") << QStringList{"ab", "cd"} << false << true << true << "00 01 01 11";
        // "only" is in r1 and "cd" in r0 and r3, but no record has both. The answer is false and
        // neither flag of any entry changes.
        QTest::newRow("no record holds both") << QStringList{"only", "cd"} << false << false << false << "11 11 11 11";
        QTest::newRow("no terms") << QStringList() << false << false << false << "11 11 11 11";
        // An empty term finds nothing, although every text could be said to contain it.
        QTest::newRow("empty term") << QStringList{""} << false << false << false << "11 11 11 11";
        // Compared as the searches compare: a decomposed form matches a composed one.
        QTest::newRow("composed and decomposed forms are the same") << QStringList{QString("CAFE") + QChar(0x301)}
                                                                    << false << false << true << "01 11 01 01";
    }
    void selectForFind()
    {
        QFETCH(QStringList, terms);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, omitFirst);
        QFETCH(bool, answer);
        QFETCH(QString, flags);
        Datafile datafile;
        datafile.fieldIdentifiers = {F1, F2};
        datafile.add(QStringLiteral("r0"), QStringLiteral("ab here"), {{F2, "cd"}});
        datafile.add(QStringLiteral("r1"), QStringLiteral("ab only caf") + QChar(0xE9));
        datafile.add(QStringLiteral("r2"), QStringLiteral("nothing"));
        datafile.add(QStringLiteral("r3"), QStringLiteral("cd"), {{F1, "AB"}});
        SubsetSortedDataPtr catalog = datafile.catalog(numbered(4));
        if (omitFirst) {
            catalog->omitIdentifierRebuild(QStringLiteral("r0"), true);
            // Omitting leaves the previous flag at YES. It is cleared by hand so that r0 starts
            // from 00.
            catalog->entryAtIndex(0)->insert(QStringLiteral("PreviouslySelected"), Value(false));
        }
        // Flags as the repair writes them must come back exactly when nothing changes.
        catalog->entryAtIndex(2)->insert(QStringLiteral("PreviouslySelected"), Value(QStringLiteral("YES")));
        QCOMPARE(catalog->selectForFindCaseSensitive(terms, caseSensitive), answer);
        QCOMPARE(flagString(*catalog), flags);
        // After a search without result the entry must still hold the text "YES", not just
        // something that reads as YES.
        if (!answer)
            QCOMPARE(catalog->entryAtIndex(2)->value(QStringLiteral("PreviouslySelected")), Value(QStringLiteral("YES")));
        QCOMPARE(catalog->countSelected(), selectedCount(flags));
    }

    void revertAndSwitch_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("before");  // flags set up first
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("after");
        QTest::newRow("revert swaps") << "revert" << "10 01 11 00" << true << "01 10 11 00";
        // The answer tells whether anything is selected afterwards. The flags are swapped even
        // though it is false.
        QTest::newRow("revert to nothing") << "revert" << "10 10 00 00" << false << "01 01 00 00";
        // Only the first digit of each pair changes: 10 becomes 00 and 01 becomes 11. The previous
        // flags are left alone.
        QTest::newRow("switch inverts the current flags") << "switch" << "10 01 11 00" << true << "00 11 01 10";
        // With everything selected there is nothing to switch to, so the call is refused and the
        // flags stay.
        QTest::newRow("switch with everything selected") << "switch" << "10 11 10 11" << false << "10 11 10 11";
        QTest::newRow("switch with nothing selected") << "switch" << "00 01 00 01" << true << "10 11 10 11";
    }
    void revertAndSwitch()
    {
        QFETCH(QString, operation);
        QFETCH(QString, before);
        QFETCH(bool, answer);
        QFETCH(QString, after);
        FourRecords four;
        const QStringList pairs = before.split(QLatin1Char(' '));
        for (int i = 0; i < pairs.size(); ++i) {
            // Writing into the dictionaries changes the flags but not the selection list, hence
            // the rebuild after the loop.
            four.catalog->entryAtIndex(i)->insert(QStringLiteral("CurrentlySelected"), Value(pairs.at(i)[0] == '1'));
            four.catalog->entryAtIndex(i)->insert(QStringLiteral("PreviouslySelected"), Value(pairs.at(i)[1] == '1'));
        }
        four.catalog->rebuildSelectedIdentifiers();
        if (operation == QLatin1String("revert"))
            QCOMPARE(four.catalog->revertToPrevious(), answer);
        else if (operation == QLatin1String("switch"))
            QCOMPARE(four.catalog->switchToOmitted(), answer);
        else
            QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
        QCOMPARE(flagString(*four.catalog), after);
        // The expected list is worked out from the flags after the operation: "01 10 11 00" gives
        // r1 and r2.
        QStringList selected;
        for (int i = 0; i < 4; ++i) {
            if (after.split(' ').at(i)[0] == '1')
                selected.append(QStringLiteral("r%1").arg(i));
        }
        QCOMPARE(four.catalog->selectedIdentifiers(), selected);
    }

    void sortKeepsFlagsAndRebuildsTheList()
    {
        FourRecords four;
        four.catalog->omitIdentifierRebuild(QStringLiteral("r2"), true);
        // The flags move along with their entries, so r2 is still the one left out after the sort,
        // now in second place.
        QVERIFY(four.catalog->sort());  // by the freeform text: r3 a, r2 b, r1 c, r0 d
        QCOMPARE(entryIdentifiers(*four.catalog), (QStringList{"r3", "r2", "r1", "r0"}));
        QCOMPARE(four.catalog->selectedIdentifiers(), (QStringList{"r3", "r1", "r0"}));
        QCOMPARE(flagString(*four.catalog), QStringLiteral("11 01 11 11"));
    }

    void rebuildPushAndPop()
    {
        FourRecords four;
        SubsetSortedData &catalog = *four.catalog;
        // The order becomes r1, r2, r3, r0, which differs from both the records' own order and the
        // sorted one, so each of the three can be told apart.
        catalog.moveIdentifierToIndex(QStringLiteral("r0"), 3);
        catalog.omitIdentifierRebuild(QStringLiteral("r1"), true);
        const DictionaryPtr r1 = catalog.entryAtIndex(0);
        // An extra key marks this dictionary, so that the one coming back can be recognised.
        r1->insert(QStringLiteral("Extra"), Value("kept"));

        // The call hands out the entries as they were and puts newly made ones in their place.
        const ArrayPtr saved = catalog.pushCatalog();
        // Fresh entries in the records' own order, the selection list untouched.
        QCOMPARE(entryIdentifiers(catalog), (QStringList{"r0", "r1", "r2", "r3"}));
        QCOMPARE(flagString(catalog), QStringLiteral("11 11 11 11"));
        // The list still shows the order and the omission from before the push, although the flags
        // say that everything is selected.
        QCOMPARE(catalog.selectedIdentifiers(), (QStringList{"r2", "r3", "r0"}));
        // The pointers are compared: r1 now has another dictionary, so changes to the new entries
        // do not touch the saved ones.
        QCOMPARE_NE(catalog.entryAtIndex(1), r1);

        // Brings the saved dictionaries back, along with their order, their flags and the extra
        // key.
        catalog.popCatalog(saved);
        QCOMPARE(entryIdentifiers(catalog), (QStringList{"r1", "r2", "r3", "r0"}));
        QCOMPARE(catalog.entryAtIndex(0), r1);
        QCOMPARE(r1->value(QStringLiteral("Extra")), Value("kept"));
        QCOMPARE(flagString(catalog), QStringLiteral("01 11 11 11"));
        saved->removeAt(0);
        QCOMPARE(catalog.count(), 4);  // a copy of the array was taken

        // With true the new entries are also sorted, here by text, while the push above left them
        // in the records' order.
        catalog.rebuildCatalog(true);
        QCOMPARE(entryIdentifiers(catalog), (QStringList{"r3", "r2", "r1", "r0"}));
    }

    // Long catalogs are sorted and selected by several threads: a catalog of many
    // copies of four records must come out as the four do, copy by copy.
    void longCatalogsWorkLikeShortOnes_data()
    {
        QTest::addColumn<qint64>("kind");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("values");  // F1 of the four records; "<missing>": none
        QTest::addColumn<QStringList>("texts");
        const QStringList texts = {"Dr. Ann Lee\n1 Main St", "bob stone", "Ann Lee", "Zoe Adams\nsomewhere"};
        // Four different terms: equal ones would interleave the copies.
        QTest::newRow("text descending") << qint64(SortCriteriaData::TextKind) << QString() << true
                                         << QStringList{"pear", "Apple", "banana", missing} << texts;
        QTest::newRow("number") << qint64(SortCriteriaData::NumberKind) << QString() << false
                                << QStringList{"10", "-2.5", "", missing} << texts;
        // r0 and r2 both hold 10, so F2 decides between them: "a" of r2 comes before "b" of r0.
        QTest::newRow("number with a secondary field") << qint64(SortCriteriaData::NumberKind) << F2 << false
                                                       << QStringList{"10", "-2.5", "10", missing} << texts;
        QTest::newRow("standard dates") << qint64(SortCriteriaData::StandardDateKind) << QString() << false
                                        << QStringList{"5 Jan 2007", "12/25/1999", "junk", missing} << texts;
        QTest::newRow("name") << qint64(SortCriteriaData::NameKind) << QString() << false
                              << QStringList{"a", "b", "c", "d"} << texts;
    }
    void longCatalogsWorkLikeShortOnes()
    {
        QFETCH(qint64, kind);
        QFETCH(QString, secondary);
        QFETCH(bool, descending);
        QFETCH(QStringList, values);
        QFETCH(QStringList, texts);
        // Four records each give 20000 entries in the long catalog.
        constexpr int copies = 5000;
        const QStringList seconds = {"b", "a", "a", "c"};
        Datafile shortOne, longOne;
        shortOne.fieldIdentifiers = longOne.fieldIdentifiers = {F1, F2};
        QStringList longOrder;
        for (int copy = 0; copy < copies; ++copy) {
            for (int i = 0; i < 4; ++i) {
                // The name holds the record and the copy: "r1-3" is the fourth copy of r1.
                const QString identifier = QStringLiteral("r%1-%2").arg(i).arg(copy);
                longOne.add(identifier, texts.at(i), {{F1, values.at(i)}, {F2, seconds.at(i)}});
                // The long catalog starts with the copies mixed, r0-0, r1-0, r2-0, r3-0, r0-1 and
                // so on. The sort has to bring equal records together.
                longOrder.append(identifier);
            }
        }
        for (int i = 0; i < 4; ++i)
            shortOne.add(QStringLiteral("r%1").arg(i), texts.at(i), {{F1, values.at(i)}, {F2, seconds.at(i)}});

        // Makes a new object for each call, so the two catalogs do not share criteria that a later
        // selection could change.
        const auto criteria = [&] {
            auto sort = SortCriteriaData::criteria();
            sort->setPrimaryFieldIdentifier(F1);
            sort->setSecondaryFieldIdentifier(secondary);
            sort->setCompareSelector(kind);
            sort->setDescending(descending);
            return sort;
        };
        SubsetSortedDataPtr shortCatalog = shortOne.catalog(numbered(4));
        shortCatalog->setCriteria(criteria());
        QVERIFY(shortCatalog->sort());
        SubsetSortedDataPtr longCatalog = longOne.catalog(longOrder);
        // Some records left out, so that the selection list has gaps.
        for (int copy = 0; copy < copies; copy += 3)
            longCatalog->entryAtIndex(copy * 4 + 1)->insert(QStringLiteral("CurrentlySelected"), Value(false));
        // The flags were written directly into the entries, so the list has to be made anew before
        // it is read.
        longCatalog->rebuildSelectedIdentifiers();
        const QStringList before = longCatalog->selectedIdentifiers();  // a copy someone holds
        // Built element by element, so it does not share storage with the list it is compared to.
        // A sort that wrote into shared storage would change that list but not this one.
        const QStringList beforeCopy(before.cbegin(), before.cend());
        longCatalog->setCriteria(criteria());
        QVERIFY(longCatalog->sort());
        QCOMPARE(before, beforeCopy);

        // Each record of the short order, copy by copy (copies in reverse when descending).
        QStringList expected, expectedSelected;
        // The short catalog was sorted with the same criteria, and its order tells which record's
        // 5000 copies come next.
        for (const QString &shortIdentifier : entryIdentifiers(*shortCatalog)) {
            const int i = shortIdentifier.mid(1).toInt();
            for (int n = 0; n < copies; ++n) {
                // Descending reverses records with equal terms as well, so the copies are expected
                // from 4999 down to 0.
                const int copy = descending ? copies - 1 - n : n;
                const QString identifier = QStringLiteral("r%1-%2").arg(i).arg(copy);
                expected.append(identifier);
                // Leaves out the same copies of r1 that were omitted before the sort.
                if (!(i == 1 && copy % 3 == 0))
                    expectedSelected.append(identifier);
            }
        }
        QCOMPARE(entryIdentifiers(*longCatalog), expected);
        QCOMPARE(longCatalog->selectedIdentifiers(), expectedSelected);

        // Selecting by criteria and by find terms: the same records of every copy.
        auto selection = SubsetSortCriteriaData::criteria();
        selection->setSelectAllRecords(false);
        selection->setBasedOnIdentifier1(F2);
        selection->setWherePopup1(SubsetSortCriteriaData::TextIs);
        selection->setWhereField1(QStringLiteral("a"));
        // Either condition is enough: r1 and r2 have "a" in F2, and r3 has "Zoe" in its text. Only
        // r0 matches neither.
        selection->setOrSelect(true);
        selection->setBasedOnPopup2(SubsetSortCriteriaData::FreeformText);
        selection->setWherePopup2(SubsetSortCriteriaData::Contains);
        selection->setWhereField2(QStringLiteral("zoe"));
        QVERIFY(longCatalog->selectWithCriteriaFromOmitted(selection, false));
        QStringList chosen;
        for (const QString &identifier : expectedSelected) {
            if (!identifier.startsWith(QLatin1String("r0-")))
                chosen.append(identifier);
        }
        // The copies of r1 omitted earlier would match too, but they stay out because only
        // selected entries are tested.
        QCOMPARE(longCatalog->selectedIdentifiers(), chosen);
        // r0 also contains both words but was dropped by the selection before, so only the copies
        // of r2 are left.
        QVERIFY(longCatalog->selectForFindCaseSensitive({QStringLiteral("ann"), QStringLiteral("lee")}, false));
        QStringList found;
        for (const QString &identifier : chosen) {
            if (identifier.startsWith(QLatin1String("r2-")))
                found.append(identifier);
        }
        QCOMPARE(longCatalog->selectedIdentifiers(), found);
        QCOMPARE(longCatalog->countSelected(), qsizetype(copies));
    }

    // The date and number tests side by side over a long catalog.
    void longCatalogsSelectByDatesAndNumbers()
    {
        constexpr int count = 20000;
        Datafile datafile;
        datafile.fieldIdentifiers = {F1, F2};
        // Of these only the first and the last are later than January 1, 2000. "someday" can't be
        // read as a date and must not match.
        const QStringList dates = {"Jan 5, 2007", "Dec 25, 1999", "someday", "Mar 1, 2001"};
        QStringList order, expected;
        for (int i = 0; i < count; ++i) {
            const QString identifier = QStringLiteral("r%1").arg(i);
            const QString date = dates.at(i % 4);
            const QString number = QString::number(i % 10);
            datafile.add(identifier, QString(), {{F1, date}, {F2, number}});
            order.append(identifier);
            // Both conditions must hold. Record 4 has the 2007 date and the number 4 and is
            // expected; record 7 has the 2001 date but the number 7 and is not.
            if ((i % 4 == 0 || i % 4 == 3) && i % 10 < 5)
                expected.append(identifier);
        }
        SubsetSortedDataPtr catalog = datafile.catalog(order);
        auto selection = SubsetSortCriteriaData::criteria();
        selection->setSelectAllRecords(false);
        selection->setBasedOnIdentifier1(F1);
        selection->setWherePopup1(SubsetSortCriteriaData::IsLaterThan);
        selection->setWhereField1(QStringLiteral("Jan 1, 2000"));
        selection->setAndSelect(true);
        selection->setBasedOnIdentifier2(F2);
        selection->setWherePopup2(SubsetSortCriteriaData::IsLessThan);
        selection->setWhereField2(QStringLiteral("5"));
        QVERIFY(catalog->selectWithCriteriaFromOmitted(selection, false));
        // The list has to keep the catalog order, not just hold the right records.
        QCOMPARE(catalog->selectedIdentifiers(), expected);
    }

    void surviveWritingAndReading()
    {
        // A datafile's catalog as another writer stores it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalog.plist"));
        // The script selects r0 and r2 and sets every previous flag. The note on r3 is a key the
        // catalog does not use and must survive the round trip.
        const QString script = QStringLiteral(
            "import plistlib, sys\n"
            "entries = [{'Identifier': 'r%d' % i, 'CurrentlySelected': i % 2 == 0, 'PreviouslySelected': True}\n"
            "           for i in range(4)]\n"
            "entries[3]['Note'] = 'kept'\n"
            "with open(sys.argv[1], 'wb') as f:\n"
            "    plistlib.dump({'Catalog': entries}, f)\n");
        QCOMPARE(testsupport::runPython(script, {path}), 0);

        FourRecords four;
        std::optional<Value> root = plist::readFile(path);
        QVERIFY(root);
        SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(
            root->toDictionary()->array(QStringLiteral("Catalog")), four.datafile.records, nullptr);
        // The lambda refers to the fixture, which is declared before the catalog and so outlives
        // it.
        catalog->setFieldListProvider([&four]() { return four.datafile.fieldList(); });
        // Opening selects everything, whatever the file says about the current selection.
        QCOMPARE(catalog->countSelected(), 4);

        // Sort by the text and select the b records, then write and read again.
        catalog->sort();
        // After the sort the order is r3, r2, r1, r0, and the b records come out as r3 and r1 with
        // the flags 11 01 11 01.
        QVERIFY(catalog->selectWithCriteriaFromOmitted(fieldIs(QStringLiteral("b")), false));
        QCOMPARE(catalog->selectedIdentifiers(), (QStringList{"r3", "r1"}));
        auto out = Dictionary::make();
        out->insert(QStringLiteral("Catalog"), Value(catalog->sortedArray()));
        // Writes over the file that was read, so what is checked next comes only from the catalog.
        QVERIFY(plist::writeXmlFile(path, Value(out)));

        QByteArray printed;
        QCOMPARE(testsupport::runPython(
                     QStringLiteral("import plistlib, sys\n"
                                    "c = plistlib.load(open(sys.argv[1], 'rb'))['Catalog']\n"
                                    "print(' '.join('%s:%d%d' % (e['Identifier'], e['CurrentlySelected'], "
                                    "e['PreviouslySelected']) for e in c), c[0].get('Note'))\n"),
                     {path}, &printed),
                 0);
        // Python prints its booleans as 1 and 0. The note belongs to r3, which the sort has moved
        // to the front.
        QCOMPARE(QString::fromUtf8(printed).trimmed(), QStringLiteral("r3:11 r2:01 r1:11 r0:01 kept"));

        std::optional<Value> again = plist::readFile(path);
        QVERIFY(again);
        SubsetSortedDataPtr reopened = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(
            again->toDictionary()->array(QStringLiteral("Catalog")), four.datafile.records, nullptr);
        // The order comes from the file: opening stored entries does not sort them again.
        QCOMPARE(entryIdentifiers(*reopened), (QStringList{"r3", "r2", "r1", "r0"}));
        QCOMPARE(reopened->countSelected(), 4);
        // Opening made the saved selection the previous one, so the revert brings back r3 and r1.
        QVERIFY(reopened->revertToPrevious());
        QCOMPARE(reopened->selectedIdentifiers(), (QStringList{"r3", "r1"}));
    }
};

NORVANE_TEST_MAIN(TestCatalog)
#include "test_catalog.moc"
