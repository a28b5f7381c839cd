// Sorts and selects the catalog of a 100,000-record datafile and prints each
// time beside a floor measured in the same run, as a ratio:
//  - sorts: a plain stable sort of the already extracted keys;
//  - selections: one pass of QString::indexOf over the same texts.
// Then, without a floor, the times of what the main thread does itself and so
// must stay under a second at 1,000,000 records (else it shows its progress):
// the catalog made at open, Select All, Omit, Switch to Omitted, Revert to
// Previous Selection, the whole-record sort before Remove Duplicates and a sort
// by the last line of the address block.
//
//   bench_catalog [--records N] [--runs N] [--only WORD]
//   (WORD: text, number, dates, name, freeform, select, find, reselect, whole, address)

#include "BenchSupport.h"
#include "DatafileAddressBlocks.h"
#include "DatafileRecordsData.h"
#include "DatafileSettingsData.h"
#include "QKSortTerm.h"
#include "RecordData.h"
#include "SortCriteriaData.h"
#include "SortedData.h"
#include "SubsetSortCriteriaData.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// make() draws from these four tables with the moduli 10, 10, 7 and 12 written out as numbers, so
// a table and its modulus have to change together: a shorter table would be read past its end, and
// entries added to one would not be drawn.
const char *const firstNames[] = {"Jane", "John", "Ann", "Bob", "Zoe", "Luis", "Mei", "Omar", "Ida", "Karl"};
const char *const lastNames[] = {"Doe", "Smith", "Lee", "Stone", "Adams", "Garcia", "Chen", "Haddad", "Berg", "Kowalski"};
// Each title carries its own trailing space, so the three empty ones leave no gap before the first
// name. About three names in seven therefore have no title.
const char *const titles[] = {"Dr. ", "Mr. ", "Ms. ", "", "", "", "Rev. Dr. "};
const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// make() has to run once before run(), since it fills the fields, the records and the catalog that
// the measurements share. The catalog's field list provider captures this, so a Bench must stay
// where it is after make().
struct Bench {
    int records = 100000;
    int runs = 5;
    QString only;
    // The word has to match a group's name exactly, case included. A word that names no group
    // makes run() measure nothing.
    bool wanted(const char *word) const { return only.isEmpty() || only == QLatin1String(word); }
    DatafileRecordsDataPtr collection = DatafileRecordsData::collection();
    QStringList fieldIds;
    plist::ArrayPtr fieldList = plist::Array::make();
    // The entries in the order the records were made. The timed sorts start from it, and
    // recordAt() counts along it, so the floors see the records in one order however the catalog
    // was sorted last.
    plist::ArrayPtr initialOrder;
    SubsetSortedDataPtr catalog;

    void make()
    {
        // The seed is fixed, so that two runs of the same build with the same record count work on
        // the same data and their times can be compared.
        std::mt19937_64 rng(20240601);
        // The place of a field decides its content: 0 holds words to sort and select by, 1 a
        // number, 2 a date, and 3 to 9 further words that find-select has to look through.
        for (int f = 0; f < 10; ++f) {
            fieldIds.append(bench::uuid(rng));
            auto definition = plist::Dictionary::make();
            definition->insert(QStringLiteral("Identifier"), plist::Value(fieldIds.last()));
            definition->insert(QStringLiteral("Name"), plist::Value(QStringLiteral("Field %1").arg(f)));
            fieldList->append(plist::Value(definition));
        }
        auto entries = plist::Array::make();
        for (int i = 0; i < records; ++i) {
            RecordDataPtr record = RecordData::record();
            const QString identifier = bench::uuid(rng);
            record->setIdentifier(identifier);
            const plist::DictionaryPtr fields = record->fields();
            fields->insert(fieldIds[0], plist::Value(bench::sentence(rng, 2 + int(rng() % 3), bench::manyWords)));
            // The whole part runs from -1000000 to 999999: a draw of 999995 and then 7 gives
            // "-5.07". The cast to qint64 comes before the subtraction because in the generator's
            // unsigned type a draw below 1000000 would wrap to a huge number. Half of the possible
            // whole parts are negative, which reselect() relies on.
            fields->insert(fieldIds[1], plist::Value(QStringLiteral("%1.%2").arg(qint64(rng() % 2000000) - 1000000).arg(int(rng() % 100), 2, 10, QLatin1Char('0'))));
            // A day from 1 to 28 exists in each month, February included, so no drawn date is
            // impossible. The time is padded to two digits, as in "3 Feb 1987 04:05:09".
            fields->insert(fieldIds[2], plist::Value(QStringLiteral("%1 %2 %3 %4:%5:%6")
                                                         .arg(1 + rng() % 28)
                                                         .arg(QLatin1String(months[rng() % 12]))
                                                         .arg(1950 + rng() % 70)
                                                         .arg(rng() % 24, 2, 10, QLatin1Char('0'))
                                                         .arg(rng() % 60, 2, 10, QLatin1Char('0'))
                                                         .arg(rng() % 60, 2, 10, QLatin1Char('0'))));
            for (int f = 3; f < 10; ++f)
                fields->insert(fieldIds[f], plist::Value(bench::sentence(rng, 1 + int(rng() % 4), bench::manyWords)));
            const QString name = QString::fromLatin1(titles[rng() % 7]) + QLatin1String(firstNames[rng() % 10])
                                 + QLatin1Char(' ') + QLatin1String(lastNames[rng() % 10]);
            // The text opens with the name, then two address lines, then an empty line before the
            // body, for example "Rev. Dr. Ann Lee", "12 Main St", "Springfield IL 54321". The name
            // and address sorts need this layout.
            record->setTextString(name + QStringLiteral("\n%1 Main St\nSpringfield IL %2\n\n").arg(rng() % 999).arg(10000 + rng() % 89999)
                                  + bench::sentence(rng, 40, bench::manyWords));
            // The catalog entry made next holds the identifier and not the record, so both must be
            // given the same one, or recordAt() could not get from an entry to its record.
            collection->setRecordForIdentifier(record, identifier);
            entries->append(plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(identifier)));
        }
        initialOrder = entries;
        catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(entries, collection, nullptr);
        // The list is handed out through this object each time the catalog asks. A catalog made
        // later knows nothing of it, which is why reselect() sets the provider again.
        catalog->setFieldListProvider([this]() { return fieldList; });
    }

    template<class F>
    double best(F &&work, const std::function<void()> &prepare = nullptr)
    {
        // Work that changes its own input, such as a sort or a selection, needs a prepare that
        // puts the starting state back. Work that only reads, such as the floors of the two
        // selections, goes without one.
        return bench::bestOf(runs, std::forward<F>(work), prepare);
    }

    void report(const char *what, double ms, double floorMs, double goal)
    {
        // A ratio equal to the goal still meets it. With a floor of 100 ms, 180 ms gives 1.80,
        // which meets a goal of 2.0 but not one of 1.5.
        const double ratio = ms / floorMs;
        std::printf("%-34s %9.1f ms   floor %9.1f ms   ratio %5.2f   %s\n", what, ms, floorMs, ratio,
                    bench::goal(ratio <= goal, QStringLiteral("goal %1x").arg(goal, 0, 'f', 1).toStdString()).c_str());
        // When stdout is a pipe or a file it is buffered in blocks; the flush lets each result
        // appear as soon as it is measured and keeps it if a later measurement ends the program.
        std::fflush(stdout);
    }

    RecordDataPtr recordAt(qsizetype i) const
    {
        return collection->recordForIdentifier(SortedData::identifierOfEntry(initialOrder->at(i)));
    }

    void sortBench(const char *what, const SortCriteriaDataPtr &criteria, const QString &field,
                   const std::function<QKSortTerm(const RecordDataPtr &)> &key)
    {
        const double ms = best([&] { catalog->sort(); },
                               [&] {
                                   // Puts the unsorted order back before each run. Otherwise the
                                   // second run would be given the first one's result, and the
                                   // best time would be that of sorting what is already sorted.
                                   catalog->setSortedArray(initialOrder);
                                   catalog->setCriteria(criteria);
                               });
        // The floor: the keys already extracted, then a plain stable sort of them.
        std::vector<QString> texts;
        // The kind of key decides the floor: one numeric key is enough to make it a sort of the
        // numbers alone. The key function should therefore give one kind for all records.
        std::vector<double> numbers;
        for (qsizetype i = 0; i < initialOrder->size(); ++i) {
            const QKSortTerm term = key(recordAt(i));
            if (term.isNumber())
                numbers.push_back(term.number());
            else
                texts.push_back(term.text());
        }
        // What the floor leaves out and no sort can: going to each record for what
        // its key is made of (the field's value, or the freeform text), on one thread.
        qsizetype touched = 0;
        const double walkMs = best([&] {
            for (qsizetype i = 0; i < initialOrder->size(); ++i) {
                // A plain pointer that owns nothing; it is used only within this step, while the
                // collection holds the record.
                const RecordData *record = collection->borrowedRecordForIdentifier(SortedData::identifierOfEntry(initialOrder->at(i)));
                const plist::Dictionary *fields = record ? record->existingFields() : nullptr;
                const plist::Value *value = fields && !field.isEmpty() ? fields->find_ptr(field) : nullptr;
                const QString *text = value ? value->stringIf() : nullptr;
                // With an empty field, or a record that lacks the value, the length of the
                // freeform text is added instead. Adding up lengths makes the loop read each key,
                // so that the compiler cannot drop it as work without a result.
                touched += text ? text->size() : (record ? record->textString().size() : 0);
            }
        });
        double floorMs = 0;
        if (!numbers.empty()) {
            std::vector<double> work;
            // Each run sorts a fresh copy taken in prepare, so no run finds its keys in order
            // already.
            floorMs = best([&] { std::stable_sort(work.begin(), work.end()); }, [&] { work = numbers; });
        } else {
            std::vector<QString> work;
            floorMs = best([&] { std::stable_sort(work.begin(), work.end()); }, [&] { work = texts; });
        }
        report(what, ms, floorMs, 2.0);
        // The last digit of touched is printed only to give the sum a visible use. It grows over
        // all the runs and says nothing about the records.
        std::printf("  (going to each record's key alone, on one thread: %.1f ms, %.2fx the floor; %lld)\n", walkMs,
                    walkMs / floorMs, qlonglong(touched % 10));
    }

    void reportTime(const char *what, double ms)
    {
        std::printf("%-34s %9.1f ms\n", what, ms);
        std::fflush(stdout);
    }

    // What the main thread does with the catalog as a person reselects.
    void reselect()
    {
        // Each run builds a new catalog and lets go of its hold on the one before within the timed
        // work. The last one built stays in use for everything that follows.
        const double openMs = best([&] {
            catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(initialOrder, collection, nullptr);
        });
        catalog->setFieldListProvider([this]() { return fieldList; });
        reportTime("catalog made at open", openMs);
        // Half the records selected (a negative number), the rest omitted; the
        // criteria anew each time, as Select All rewrites the catalog's own.
        const auto selectHalf = [&] {
            auto half = SubsetSortCriteriaData::criteria();
            half->setSelectAllRecords(false);
            half->setBasedOnIdentifier1(fieldIds[1]);
            half->setWherePopup1(SubsetSortCriteriaData::BeginsWith);
            // Field 1 is written as a plain decimal, so a leading minus sign marks exactly the
            // negative numbers, about 50,000 of 100,000 records.
            half->setWhereField1(QStringLiteral("-"));
            // The timed calls leave different selections behind. Restoring the array, selecting
            // all and only then choosing the half gives each run the same start, whichever call
            // came before.
            catalog->setSortedArray(initialOrder);
            catalog->selectAll();
            catalog->selectWithCriteriaFromOmitted(half, false);
        };
        reportTime("select all", best([&] { catalog->selectAll(); }, selectHalf));
        // The runs just timed ended with everything selected, so the half has to be selected again
        // before it is counted. The number shown is what each run started from.
        std::printf("  (%lld selected before)\n", [&] {
            selectHalf();
            return qlonglong(catalog->countSelected());
        }());
        reportTime("omit a record", best([&] {
            // Takes the record in the middle of the selection, index 25,000 of 50,000. Looking up
            // its identifier is part of the time.
            catalog->omitIdentifierRebuild(catalog->selectedIdentifierAtIndex(catalog->countSelected() / 2), true);
        }, selectHalf));
        reportTime("switch to omitted", best([&] { catalog->switchToOmitted(); }, selectHalf));
        reportTime("revert to previous selection", best([&] { catalog->revertToPrevious(); }, selectHalf));
        // Leaves the first order and a full selection for the measurements after this one.
        catalog->setSortedArray(initialOrder);
        catalog->selectAll();
    }

    void run()
    {
        if (wanted("reselect"))
            reselect();
        if (wanted("whole")) {
            auto whole = SortCriteriaData::criteria();
            whole->setCompareSelector(SortCriteriaData::AllFieldsKind);
            reportTime("sort by whole record", best([&] { catalog->sort(); }, [&] {
                catalog->setSortedArray(initialOrder);
                catalog->setCriteria(whole);
            }));
        }
        if (wanted("address")) {
            // The name on the last line of each record's address block, as
            // settings at their defaults find it.
            struct Blocks {
                std::shared_ptr<DatafileSettingsData> settings = DatafileSettingsData::settings();
                QString freeformAddressBlockForRecord(const RecordDataPtr &record) const
                {
                    // The leading :: is needed: inside a member of the same name, the plain name
                    // would find the member, which takes only a record, and not the free function
                    // that also takes the settings.
                    return ::freeformAddressBlockForRecord(*settings, record);
                }
                // As a datafile document offers them, for the sort's threads.
                SortedData::AddressBlockSource sharedFreeformAddressBlocks() const
                {
                    // The rules are worked out from the settings once, when the source is asked
                    // for, and kept in the lambda, so a record costs only its own blockForRecord
                    // call.
                    return [rules = FreeformAddressRules::ofSettings(*settings)](const RecordDataPtr &record) {
                        return rules.blockForRecord(record.get());
                    };
                }
            } blocks;
            auto byBlock = SortCriteriaData::criteria();
            byBlock->setCompareSelector(SortCriteriaData::NameKind);
            byBlock->setNameLineNumber(SortCriteriaData::LastLineOfAddressBlock);
            catalog->setDocument(&blocks);
            reportTime("sort by last line of address block", best([&] { catalog->sort(); }, [&] {
                catalog->setSortedArray(initialOrder);
                catalog->setCriteria(byBlock);
            }));
            // A check by eye that the sort took the intended line: section() with -1 gives what
            // follows the last line break of the block. It reads entry 0, so there must be at
            // least one record.
            std::printf("  (first: %s)\n", qPrintable(blocks.freeformAddressBlockForRecord(catalog->records()->recordForIdentifier(
                                                    SortedData::identifierOfEntry(catalog->sortedArray()->at(0)))).section(QLatin1Char('\n'), -1)));
            // blocks is a local of this scope, so the catalog has to be given an empty source
            // before it goes.
            catalog->setDocument(SortedData::AddressBlockSource());
        }
        const QString F0 = fieldIds[0], F1 = fieldIds[1], F2 = fieldIds[2];
        // No compare selector is set, so this sort uses the one that new criteria start with.
        auto byText = SortCriteriaData::criteria();
        byText->setPrimaryFieldIdentifier(F0);
        if (wanted("text"))
            sortBench("sort by a text field", byText, F0, [&](const RecordDataPtr &r) { return QKSortTerm(r->fields()->string(F0)); });

        auto byNumber = SortCriteriaData::criteria();
        byNumber->setPrimaryFieldIdentifier(F1);
        byNumber->setCompareSelector(SortCriteriaData::NumberKind);
        if (wanted("number"))
            sortBench("sort by a number field", byNumber, F1,
                  [&](const RecordDataPtr &r) { return QKSortTerm(r->fields()->string(F1).toDouble()); });

        auto byDate = SortCriteriaData::criteria();
        byDate->setPrimaryFieldIdentifier(F2);
        byDate->setCompareSelector(SortCriteriaData::StandardDateKind);
        if (wanted("dates"))
            sortBench("sort by standard dates", byDate, F2, [&](const RecordDataPtr &r) {
            // The key is the reassembled text, so the floor here is a sort of strings. The
            // reassembling happens while the keys are collected and is not in the floor's time.
            return QKSortTerm(SortedData::reassembledStandardDateString(r->fields()->string(F2)));
        });

        auto byName = SortCriteriaData::criteria();
        byName->setCompareSelector(SortCriteriaData::NameKind);
        catalog->setCriteria(byName);
        if (wanted("name"))
            sortBench("sort by name", byName, QString(), [&](const RecordDataPtr &r) { return QKSortTerm(catalog->nameOnLine(r)); });

        // The freeform text, held as UTF-8: what the sort needs on the way beside
        // it, measured first (alone, with --only freeform, before any other sort).
        auto byFreeform = SortCriteriaData::criteria();
        byFreeform->setCompareSelector(SortCriteriaData::FreeformTextKind);
        if (wanted("freeform")) {
            catalog->setSortedArray(initialOrder);
            catalog->setCriteria(byFreeform);
            // Gives freed heap memory back to the system first. Left in the process, it would
            // count in the starting figure and the sort could reuse it without the peak showing
            // it.
            malloc_trim(0);
            const long before = bench::statusKB("VmRSS");
            // Making the records may have pushed the peak higher than this sort will, so the mark
            // is reset to cover the sort alone.
            bench::resetPeakMemory();
            catalog->sort();
            // The figures are in KB: a rise from 100,000 to 120,000 over 100,000 records is 20,000
            // * 1024 / 100,000, or 204.8 bytes a record.
            const double perRecord = double(bench::peakMemoryKB() - before) * 1024.0 / double(records);
            qint64 textBytes = 0;
            // Runs after the peak is read, so the texts fetched here do not count in it. A
            // QString's size is in UTF-16 units of two bytes, hence the factor 2.
            for (qsizetype i = 0; i < initialOrder->size(); ++i)
                textBytes += 2 * recordAt(i)->textString().size();
            // 204.8 bytes a record beside a text of 600 bytes gives 0.34, under the goal of 0.5. A
            // decoded copy of each text would alone bring it to about 1.
            const double share = perRecord / (double(textBytes) / double(records));
            sortBench("sort by the freeform text", byFreeform, QString(),
                      [&](const RecordDataPtr &r) { return QKSortTerm(r->textString()); });
            std::printf("  (memory on the way: %.0f bytes a record, %.2fx its text in UTF-16, %s)\n", perRecord, share,
                        bench::goal(share < 0.5, "goal < 0.5x: no decoded copy of every text").c_str());
        }

        // Select by two criteria: field 0 contains "garden" or the text contains "telephone".
        auto selection = SubsetSortCriteriaData::criteria();
        selection->setSelectAllRecords(false);
        selection->setBasedOnIdentifier1(F0);
        selection->setWherePopup1(SubsetSortCriteriaData::Contains);
        selection->setWhereField1(QStringLiteral("garden"));
        selection->setBasedOnPopup2(SubsetSortCriteriaData::FreeformText);
        selection->setWherePopup2(SubsetSortCriteriaData::Contains);
        selection->setWhereField2(QStringLiteral("telephone"));
        selection->setOrSelect(true);
        catalog->setSortedArray(initialOrder);
        // Passes new criteria unchanged to bring back the full selection, so that each timed
        // selection starts from the same state and not from the one it left itself.
        const auto selectEverything = [&] {
            auto all = SubsetSortCriteriaData::criteria();
            catalog->selectWithCriteriaFromOmitted(all, false);
        };
        // Either word runs both measurements, because they share the texts collected below.
        if (!wanted("select") && !wanted("find"))
            return;
        const double selectMs = best([&] { catalog->selectWithCriteriaFromOmitted(selection, false); }, selectEverything);
        // The floors search strings fetched beforehand, so neither record lookups nor the making
        // of the strings is in their time.
        std::vector<QString> field0, text;
        std::vector<std::vector<QString>> fieldValues;
        for (qsizetype i = 0; i < initialOrder->size(); ++i) {
            const RecordDataPtr record = recordAt(i);
            field0.push_back(record->fields()->string(F0));
            text.push_back(record->textString());
            std::vector<QString> values;
            for (const QString &id : fieldIds)
                values.push_back(record->fields()->string(id));
            fieldValues.push_back(std::move(values));
        }
        qsizetype sink = 0;
        const QString v1 = QStringLiteral("garden"), v2 = QStringLiteral("telephone");
        const double selectFloor = best([&] {
            for (size_t i = 0; i < field0.size(); ++i) {
                // Both searches are made before the two answers are joined. Written as one
                // condition, the second would be skipped wherever field 0 matches, and the floor
                // would come out lower than two full passes.
                const bool a = field0[i].indexOf(v1, 0, Qt::CaseInsensitive) >= 0;
                const bool b = text[i].indexOf(v2, 0, Qt::CaseInsensitive) >= 0;
                sink += (a || b) ? 1 : 0;
            }
        });
        report("select by two criteria", selectMs, selectFloor, 1.5);

        // Find-select with two terms, ignoring case.
        const QStringList terms = {QStringLiteral("garden"), QStringLiteral("water")};
        const double findMs = best([&] { catalog->selectForFindCaseSensitive(terms, false); }, selectEverything);
        const double findFloor = best([&] {
            for (size_t i = 0; i < text.size(); ++i) {
                // Each term must be found, but not all in one place. With "garden" in the text and
                // "water" only in field 4, the record matches after 1 + 1 + 5 = 7 searches. If
                // "garden" is nowhere, the text and ten fields take 11 searches and "water" is not
                // looked for.
                bool all = true;
                for (const QString &term : terms) {
                    bool holds = text[i].indexOf(term, 0, Qt::CaseInsensitive) >= 0;
                    for (size_t f = 0; !holds && f < fieldValues[i].size(); ++f)
                        holds = fieldValues[i][f].indexOf(term, 0, Qt::CaseInsensitive) >= 0;
                    if (!holds) {
                        all = false;
                        break;
                    }
                }
                sink += all ? 1 : 0;
            }
        });
        report("find-select with two terms", findMs, findFloor, 1.5);
        // The check value adds up the matches of both floors over all their runs, so it need not
        // equal the count beside it. Printing it keeps the floor loops from being optimised away.
        std::printf("(selected after find: %lld; check %lld)\n", qlonglong(catalog->countSelected()), qlonglong(sink));
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir defaults;
    // Set before anything asks for the defaults, so that the title list written below goes to a
    // file in the temporary directory, which is removed when main ends.
    qputenv("NORVANE_DEFAULTS_FILE", defaults.filePath(QStringLiteral("defaults.plist")).toUtf8());
    QCoreApplication app(argc, argv);
    // Fixes the default locale, so that code which asks for it behaves the same whatever the
    // machine is set to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Bench bench;
    const QStringList args = app.arguments();
    // Stops one short of the end because each option reads the argument after it; an option given
    // last, without a value, is ignored.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--records"))
            bench.records = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            bench.runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--only"))
            bench.only = args[i + 1];
    }
    // Covers the titles that make() puts before names: Dr., Mr., Ms. and Rev. It is stored before
    // the catalog is made and sorted.
    UserDefaults::standardUserDefaults().setObjectForKey(
        plist::Value(plist::Array::fromStrings({"D.D.S.", "DDS", "D.D.", "DD", "Dr.", "Fr.", "IV", "III", "II", "I",
                                                "J.P.", "JP", "Jr.", "M.D.", "MD", "Miss", "Mr.", "Mrs.", "Ms.",
                                                "Ph.D.", "PhD", "Rev.", "R.N.", "RN", "Sr."})),
        QStringLiteral("SortTitleList"));
    QElapsedTimer made;
    made.start();
    bench.make();
    std::printf("%d records made in %.0f ms; best of %d runs each\n", bench.records, double(made.elapsed()), bench.runs);
    bench.run();
    bench::printGoalsSummary();
    // A missed goal shows in the printed summary and not in the exit status.
    return 0;
}
