// Selecting in the catalog: by criteria, by find terms, all, the previous
// selection and the omitted records; and the one-criterion tests.

#include "SubsetSortedData.h"

#include "FindTextMatcher.h"
#include "NotificationCenter.h"
#include "SelectionCriterion.h"
#include "platform/ParallelPieces.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace {

const QString kIdentifier = QStringLiteral("Identifier");
// The selection state lives in the catalog entries themselves as two flags per entry, while
// m_selectedIdentifiers repeats the current one as an ordered list. Code that writes the current
// flag must also bring that list up to date, by rebuildSelectedIdentifiers or setSelection.
const QString kCurrentlySelected = QStringLiteral("CurrentlySelected");
const QString kPreviouslySelected = QStringLiteral("PreviouslySelected");

// Below this many records per thread the threads cost more than they save.
constexpr size_t kTestsPerWorker = 2048;
// The same for tests of the records' values, each of which reads a record's
// fields or its text and takes tens of times longer than a look at a flag.
constexpr size_t kRecordTestsPerWorker = 256;

// A missing key, or a value with no boolean reading, counts as not selected, so entries that never
// had the flags need no special case.
bool flag(const plist::Dictionary &entry, const QString &key)
{
    const plist::Value *value = entry.find_ptr(key);
    return value && value->boolReading().value_or(false);
}

// Replaces both flags without reading the old ones. A caller that derives one flag from the other
// has to read first; revertToPrevious can swap them in one call because both arguments are
// evaluated before either insert.
void setFlags(plist::Dictionary &entry, bool current, bool previous)
{
    entry.insert(kPreviouslySelected, plist::Value(previous));
    entry.insert(kCurrentlySelected, plist::Value(current));
}

// A flag stored as YES itself, which selecting all would write again unchanged.
bool storedYes(const plist::Dictionary &entry, const QString &key)
{
    // Stricter than flag(): a value that is not a stored boolean fails here even if it reads as
    // true, so the entry is rewritten with a real one.
    const plist::Value *value = entry.find_ptr(key);
    return value && value->isBool() && value->toBool();
}

// Puts a flag back as it was stored, also when it was not there at all.
void restoreFlag(plist::Dictionary &entry, const QString &key, const plist::Value &value)
{
    // A null value stands for a key that was absent when the flags were saved, and inserting it
    // would leave a key that was not there before.
    if (value.isNull())
        entry.remove(key);
    else
        entry.insert(key, value);
}

}  // namespace

// Gives the current criteria as subset criteria. Plain sort criteria are converted through their
// dictionary, and if that yields nothing, default subset criteria are used, so callers go on
// without a null check.
SubsetSortCriteriaDataPtr SubsetSortedData::subsetCriteria()
{
    const QKSortCriteriaDataPtr current = criteria();
    if (auto subset = std::dynamic_pointer_cast<SubsetSortCriteriaData>(current))
        return subset;
    SubsetSortCriteriaDataPtr converted = SubsetSortCriteriaData::criteriaWithDictionary(current->mutableDictionary());
    if (!converted)
        converted = SubsetSortCriteriaData::criteria();
    // The converted object becomes the catalog's criteria as well, so that the caller and the
    // catalog do not work from different kinds of criteria.
    setCriteria(converted);
    return converted;
}

// Turns the given criteria into "all records" and installs them. Both joining switches are
// cleared, but the where fields are not touched here. Null criteria leave the present ones in
// place.
void SubsetSortedData::resetSubsetCriteria(const SubsetSortCriteriaDataPtr &criteria)
{
    if (!criteria)
        return;
    criteria->setSelectAllRecords(true);
    criteria->setAndSelect(false);
    criteria->setOrSelect(false);
    setCriteria(criteria);
}

// Goes the same way as a selection by criteria. Because selectAllRecords is set by then, no record
// is tested and the false for fromOmitted has no effect on the result.
bool SubsetSortedData::selectAll()
{
    const SubsetSortCriteriaDataPtr criteria = subsetCriteria();
    resetSubsetCriteria(criteria);
    return selectWithCriteriaFromOmitted(criteria, false);
}

// Whether selecting all would leave everything as it is: each entry selected now
// and before, and the selection list every entry in order.
bool SubsetSortedData::selectsEveryEntry() const
{
    // Where the list is as long as the catalog and every entry is a dictionary
    // (as setSortedArray keeps them), entry k stands for the list's k-th
    // identifier, and the entries are looked at side by side.
    const QList<plist::Value> &items = std::as_const(m_sortedArray->items());
    // Equal lengths are what allows comparing by index: any entry that is not a dictionary would
    // shift the list against the catalog.
    if (items.size() == m_selectedIdentifiers.size()) {
        // Both are shared by all pieces: different ends the search early everywhere, and irregular
        // says that the comparison by index did not hold and its answer must not be used.
        std::atomic<bool> different = false, irregular = false;
        parallel::forPieces(size_t(items.size()), kTestsPerWorker, [&](size_t from, size_t to) {
            // Relaxed order is enough, since a late look at the flag only costs a few more
            // comparisons; the answer is taken after forPieces has returned.
            for (size_t i = from; i < to && !different.load(std::memory_order_relaxed); ++i) {
                const plist::Dictionary *entry = items.at(qsizetype(i)).dictionaryIf();
                if (!entry) {
                    irregular = true;
                    different = true;
                    return;
                }
                // An entry without a string identifier is compared as an empty string, so it
                // matches only an empty identifier in the list.
                const plist::Value *stored = entry->find_ptr(kIdentifier);
                const QString *identifier = stored ? stored->stringIf() : nullptr;
                if (!storedYes(*entry, kCurrentlySelected) || !storedYes(*entry, kPreviouslySelected)
                    || m_selectedIdentifiers.at(qsizetype(i)) != (identifier ? QStringView(*identifier) : QStringView()))
                    different = true;
            }
        });
        if (!irregular)
            return !different;
    }
    // The walk in order counts only dictionary entries. With 5 items, one of them no dictionary,
    // and 4 identifiers, k runs from 0 to 4 and the final comparison succeeds.
    qsizetype k = 0;
    for (const plist::Value &item : std::as_const(m_sortedArray->items())) {
        const plist::Dictionary *entry = item.dictionaryIf();
        if (!entry)
            continue;
        if (!storedYes(*entry, kCurrentlySelected) || !storedYes(*entry, kPreviouslySelected))
            return false;
        if (k >= m_selectedIdentifiers.size() || m_selectedIdentifiers.at(k) != identifierOfEntry(item))
            return false;
        ++k;
    }
    // Catches a list with identifiers left over after the last entry. A false answer merely costs
    // a rewrite of the flags, whereas a wrong true would leave stale ones behind.
    return k == m_selectedIdentifiers.size();
}

// Tests first and writes afterwards: the whole vector of choices is computed from the old flags
// before selectChosenWithCriteriaFromOmitted changes any. Null criteria are replaced by default
// ones, because that method dereferences them.
bool SubsetSortedData::selectWithCriteriaFromOmitted(const SubsetSortCriteriaDataPtr &givenCriteria, bool fromOmitted)
{
    const SubsetSortCriteriaDataPtr criteria = givenCriteria ? givenCriteria : SubsetSortCriteriaData::criteria();
    return selectChosenWithCriteriaFromOmitted(chosenByCriteriaFromOmitted(criteria, fromOmitted, nullptr), criteria,
                                               fromOmitted);
}

namespace {

// Tests [0, count) side by side, in runs between which a job's Stop is looked at.
template<class Test>
void testSideBySide(size_t count, LongJob::Control *control, Test test)
{
    // Each piece is cut into runs of at most this many tests. A piece [0, 3000) is run as 0 to
    // 1024, 1024 to 2048 and 2048 to 3000, with a look at Stop before each.
    constexpr size_t kTestsBetweenStopChecks = 1024;
    std::atomic<qint64> done = 0;
    std::atomic<bool> stopped = false;
    parallel::forPieces(count, kRecordTestsPerWorker, [&](size_t from, size_t to) {
        for (size_t start = from; start < to; start += kTestsBetweenStopChecks) {
            // The first thread to see the request sets stopped, and the others then leave without
            // asking the control. Tests not yet run are simply skipped, so after a stop the
            // caller's results are incomplete.
            if (control && (stopped || (stopped = control->stopRequested())))
                return;
            const size_t end = std::min(to, start + kTestsBetweenStopChecks);
            for (size_t i = start; i < end; ++i)
                test(i);
            // Called from whichever thread ran the piece. The sum is atomic, but two threads may
            // report in another order than they added, so the progress values need not arrive in
            // rising order.
            if (control)
                control->setProgress(done += qint64(end - start), qint64(count));
        }
    });
}

}  // namespace

// Only reads the catalog and returns one mark per item, by position, so it can run as a job before
// anything is written. The marks fit only the catalog order they were made from. When all records
// are to be selected they stay zero, and the writing step does not consult them.
std::vector<char> SubsetSortedData::chosenByCriteriaFromOmitted(const SubsetSortCriteriaDataPtr &criteria,
                                                                bool fromOmitted, LongJob::Control *control) const
{
    const QList<plist::Value> &items = std::as_const(m_sortedArray->items());
    // Bytes rather than std::vector<bool>, whose packed bits would make neighbouring entries share
    // memory; here several threads write their own elements at the same time.
    std::vector<char> chosen(size_t(items.size()), 0);
    if (!criteria || criteria->selectAllRecords())
        return chosen;
    const bool andSelect = criteria->andSelect();
    const bool orSelect = criteria->orSelect();
    const bool second = andSelect || orSelect;
    const QStringList fieldList = fieldListIdentifiers();
    // The number reader and both criteria are set up once, before the threads start, and are then
    // shared by all tests.
    const FieldNumberReader numbers;
    const SelectionCriterion criterion1 = SelectionCriterion::withWherePopup(
        criteria->wherePopup1(), criteria->basedOnPopup1(), criteria->basedOnIdentifier1(), criteria->whereField1(),
        criteria->treatAsPopup1(), fieldList, numbers);
    const SelectionCriterion criterion2 = SelectionCriterion::withWherePopup(
        criteria->wherePopup2(), criteria->basedOnPopup2(), criteria->basedOnIdentifier2(), criteria->whereField2(),
        criteria->treatAsPopup2(), fieldList, numbers);
    const DatafileRecordsDataPtr collection = records();
    // The records are tested side by side (tests only read).
    testSideBySide(chosen.size(), control, [&](size_t i) {
        const plist::Dictionary *entry = items[qsizetype(i)].dictionaryIf();
        // Only entries on the side being searched are tested: the selected ones when fromOmitted
        // is false, the omitted ones when it is true. The others keep a zero mark, which the
        // writing step ignores for them.
        if (!entry || flag(*entry, kCurrentlySelected) == fromOmitted)
            return;
        // Without a record collection the criteria are still tested, with a null record, so that a
        // negated criterion can have its say.
        const RecordDataPtr record =
            collection ? collection->recordForIdentifier(identifierOfEntry(items[qsizetype(i)])) : nullptr;
        const bool first = criterion1.test(record);
        // With both switches set, "and" wins. The second criterion is evaluated only where the
        // first leaves the answer open: after a true for "and", after a false for "or".
        chosen[i] = !second ? first : andSelect ? (first && criterion2.test(record)) : (first || criterion2.test(record));
    });
    return chosen;
}

// The callback runs on several threads at once and must change nothing but the entry it is given.
// The index is the position in the sorted array, counting items that are not dictionaries, so it
// fits the marks made by the testing methods.
void SubsetSortedData::rewriteFlags(const std::function<void(plist::Dictionary &entry, size_t index)> &write)
{
    // Each entry is a dictionary of its own, so that the pieces write apart;
    // the selection list then follows the flags written.
    const plist::Value *items = std::as_const(m_sortedArray->items()).data();
    parallel::forPieces(size_t(m_sortedArray->size()), kTestsPerWorker, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (const plist::DictionaryPtr entry = items[i].toDictionary())
                write(*entry, i);
    });
    // Has to wait until all pieces are written, since the list is made from the finished flags.
    rebuildSelectedIdentifiers();
}

// Writes the outcome of a test made earlier. The criteria must not be null, and chosen must come
// from the same catalog order and the same fromOmitted value, because marks are matched to entries
// by index alone.
bool SubsetSortedData::selectChosenWithCriteriaFromOmitted(const std::vector<char> &chosen,
                                                           const SubsetSortCriteriaDataPtr &criteria, bool fromOmitted)
{
    // Stored before the shortcut below, so the criteria are current even when the flags need no
    // rewriting.
    setCriteria(criteria);
    const bool selectAllRecords = criteria->selectAllRecords();
    // A large datafile is often selected all over again (synchronising does it): spare the rewrite.
    if (selectAllRecords && selectsEveryEntry())
        return true;
    rewriteFlags([&](plist::Dictionary &entry, size_t i) {
        const bool old = flag(entry, kCurrentlySelected);
        // With fromOmitted false, a selected entry stays only if chosen and an omitted one stays
        // omitted, so the selection narrows. With true, an omitted entry joins if chosen and a
        // selected one stays, so it widens. A position beyond the vector counts as not chosen.
        const bool now = selectAllRecords || (old != fromOmitted ? i < chosen.size() && chosen[i] : old);
        setFlags(entry, now, old);
    });

    // An empty selection is not kept. The pass above saved the old flags as the previous ones, so
    // swapping them back restores the selection, and the result is then that of the revert. An
    // empty catalog is no error.
    if (countSelected() == 0 && count() > 0) {
        NotificationCenter::defaultCenter().post(selectionWouldBeEmptyErrorNotification, this);
        return revertToPrevious();
    }
    return true;
}

// Finding is split into a testing half that only reads and a writing half, so that the slow half
// can also run under a job's control; here it runs without one.
bool SubsetSortedData::selectForFindCaseSensitive(const QStringList &terms, bool caseSensitive)
{
    return selectHoldingForFind(holdingForFindCaseSensitive(terms, caseSensitive, nullptr));
}

std::vector<char> SubsetSortedData::holdingForFindCaseSensitive(const QStringList &terms, bool caseSensitive,
                                                                LongJob::Control *control) const
{
    // No terms gives an empty vector, which selectHoldingForFind answers with false without
    // touching a flag.
    if (terms.isEmpty())
        return {};
    // One matcher per term is prepared for the whole pass and shared by the threads, instead of
    // one for each record.
    std::vector<FindTextMatcher> matchers;
    matchers.reserve(size_t(terms.size()));
    for (const QString &term : terms)
        matchers.emplace_back(term, caseSensitive);
    const QStringList fieldList = fieldListIdentifiers();
    const DatafileRecordsDataPtr collection = records();
    // Whether each record holds every term, tested side by side (tests only read).
    const QList<plist::Value> &items = std::as_const(m_sortedArray->items());
    std::vector<char> holding(size_t(items.size()), 0);
    testSideBySide(holding.size(), control, [&](size_t i) {
        const plist::Dictionary *entry = items[qsizetype(i)].dictionaryIf();
        // A find narrows the present selection, so omitted entries are passed over and keep a zero
        // mark.
        if (!entry || !flag(*entry, kCurrentlySelected))
            return;
        const RecordDataPtr record =
            collection ? collection->recordForIdentifier(identifierOfEntry(items[qsizetype(i)])) : nullptr;
        // One buffer per thread lets records reuse its memory without the threads getting in each
        // other's way. The text may refer to it, so it is good only until the thread's next
        // record.
        thread_local QString buffer;
        static const QString none;
        const QString &text = record ? record->textStringIn(buffer) : none;
        const plist::Dictionary *fields = record ? record->existingFields() : nullptr;
        bool holdsAll = true;
        for (const FindTextMatcher &matcher : matchers) {
            // Each term is looked for in the text and then in the fields, independently of the
            // other terms. With "red" in the text and "fox" in a field, the record holds both.
            bool holds = matcher.occursIn(text);
            if (!holds && !matcher.matchesNothing() && fields) {
                for (const QString &field : fieldList) {
                    const plist::Value *stored = fields->find_ptr(field);
                    // Only fields in the field list whose stored value is a string are searched.
                    const QString *value = stored ? stored->stringIf() : nullptr;
                    if (value && matcher.occursIn(*value)) {
                        holds = true;
                        break;
                    }
                }
            }
            // One missing term settles the record, so the remaining terms are not looked for.
            if (!holds) {
                holdsAll = false;
                break;
            }
        }
        holding[i] = holdsAll;
    });
    return holding;
}

bool SubsetSortedData::selectHoldingForFind(const std::vector<char> &holding)
{
    // One pass writes the new flags; when no record holds every term, the saved
    // flags go back exactly as they were stored.
    const qsizetype size = m_sortedArray->size();
    // Marks of another length cannot belong to this catalog and are refused before any write. Only
    // the length is compared, so the caller must not reorder the catalog between testing and
    // writing.
    if (holding.empty() || qsizetype(holding.size()) != size)
        return false;
    std::vector<std::pair<plist::Value, plist::Value>> saved;
    saved.reserve(size_t(size));
    const QList<plist::Value> &items = std::as_const(m_sortedArray->items());
    QStringList selected;
    for (qsizetype i = 0; i < size; ++i) {
        const plist::DictionaryPtr entry = items[i].toDictionary();
        if (!entry) {
            // An empty pair keeps saved in step with the items, as the restoring loop looks it up
            // by the same index.
            saved.emplace_back();
            continue;
        }
        // The raw values are kept rather than their boolean reading, so that an absent or oddly
        // typed flag can be put back just as it was.
        saved.emplace_back(entry->value(kCurrentlySelected), entry->value(kPreviouslySelected));
        const bool old = saved.back().first.boolReading().value_or(false);
        const bool holdsAll = old && holding[size_t(i)];
        setFlags(*entry, holdsAll, old);
        if (holdsAll)
            selected.append(identifierOfEntry(items[i]));
    }
    // The selection list has not been touched yet, so restoring the flags is enough to bring back
    // the old state in full.
    if (selected.isEmpty()) {
        for (qsizetype i = 0; i < size; ++i) {
            const plist::DictionaryPtr entry = m_sortedArray->items().at(i).toDictionary();
            if (entry) {
                restoreFlag(*entry, kCurrentlySelected, saved[size_t(i)].first);
                restoreFlag(*entry, kPreviouslySelected, saved[size_t(i)].second);
            }
        }
        return false;
    }
    // The identifiers were gathered in catalog order while the flags were written, which spares
    // the second pass that rebuildSelectedIdentifiers would take.
    setSelection(std::move(selected));
    return true;
}

// Swaps the two flags of each entry, so a second call returns to where the first began. The answer
// is false if a catalog with records ends up with none selected.
bool SubsetSortedData::revertToPrevious()
{
    rewriteFlags([](plist::Dictionary &entry, size_t) {
        setFlags(entry, flag(entry, kPreviouslySelected), flag(entry, kCurrentlySelected));
    });
    return !(count() > 0 && countSelected() == 0);
}

bool SubsetSortedData::switchToOmitted()
{
    const plist::Value *items = std::as_const(m_sortedArray->items()).data();
    std::atomic<qsizetype> selectedCount = 0;
    parallel::forPieces(size_t(m_sortedArray->size()), kTestsPerWorker, [&](size_t from, size_t to) {
        // Counted locally and added once per piece, so that the threads do not contend for the
        // shared counter at every entry.
        qsizetype selected = 0;
        for (size_t i = from; i < to; ++i) {
            const plist::Dictionary *entry = items[i].dictionaryIf();
            selected += entry && flag(*entry, kCurrentlySelected);
        }
        selectedCount += selected;
    });
    // With everything selected, the switch would leave nothing, so it is refused before any write.
    // An empty catalog (0 of 0) is refused in the same way.
    if (selectedCount == count())
        return false;
    // Only the current flag is inverted: of 10 entries with 3 selected, the other 7 are selected
    // afterwards. The previous flag stays, so a later revert returns to the selection before this
    // one.
    rewriteFlags([](plist::Dictionary &entry, size_t) {
        entry.insert(kCurrentlySelected, plist::Value(!flag(entry, kCurrentlySelected)));
    });
    return true;
}

// ---- one criterion

bool SubsetSortedData::handleCriterion(const QString &identifier, qint64 wherePopup, qint64 basedOnPopup,
                                       const QString &fieldIdentifier, const QString &whereField,
                                       qint64 treatAsPopup) const
{
    // The criterion is built anew for each call, which suits a single record;
    // chosenByCriteriaFromOmitted builds it once for the whole catalog.
    return SelectionCriterion::withWherePopup(wherePopup, basedOnPopup, fieldIdentifier, whereField, treatAsPopup,
                                              fieldListIdentifiers())
        .test(recordForIdentifier(identifier));
}

bool SubsetSortedData::handleContainsCriterion(const QString &identifier, qint64 basedOnPopup,
                                               const QString &fieldIdentifier, const QString &whereField,
                                               bool caseSensitive, bool negative) const
{
    return SelectionCriterion::contains(basedOnPopup, fieldIdentifier, whereField, caseSensitive, negative,
                                        fieldListIdentifiers())
        .test(recordForIdentifier(identifier));
}

bool SubsetSortedData::handleTextEqualsCriterion(const QString &identifier, qint64 basedOnPopup,
                                                 const QString &fieldIdentifier, const QString &whereField,
                                                 bool caseSensitive, bool negative) const
{
    return SelectionCriterion::textEquals(basedOnPopup, fieldIdentifier, whereField, caseSensitive, negative,
                                          fieldListIdentifiers())
        .test(recordForIdentifier(identifier));
}

bool SubsetSortedData::handleBeginsWithCriterion(const QString &identifier, qint64 basedOnPopup,
                                                 const QString &fieldIdentifier, const QString &whereField,
                                                 bool caseSensitive, bool negative) const
{
    return SelectionCriterion::beginsWith(basedOnPopup, fieldIdentifier, whereField, caseSensitive, negative)
        .test(recordForIdentifier(identifier));
}

bool SubsetSortedData::handleIsEmptyCriterion(const QString &identifier, qint64 basedOnPopup,
                                              const QString &fieldIdentifier, bool negative) const
{
    return SelectionCriterion::isEmpty(basedOnPopup, fieldIdentifier, negative).test(recordForIdentifier(identifier));
}

bool SubsetSortedData::handleDateComparison(const QString &identifier, qint64 basedOnPopup,
                                            const QString &fieldIdentifier, const QString &whereField,
                                            int desiredResult, bool negative) const
{
    return SelectionCriterion::dateComparison(basedOnPopup, fieldIdentifier, whereField, desiredResult, negative)
        .test(recordForIdentifier(identifier));
}

// The comparison goes by the field identifier alone; the based-on choice has no influence here,
// nor in handleNumberEqualsCriterion.
bool SubsetSortedData::handleIsLessThanCriterion(const QString &identifier, qint64 /*basedOnPopup*/,
                                                 const QString &fieldIdentifier, const QString &whereField,
                                                 bool negative) const
{
    return SelectionCriterion::isLessThan(fieldIdentifier, whereField, negative).test(recordForIdentifier(identifier));
}

bool SubsetSortedData::handleNumberEqualsCriterion(const QString &identifier, qint64 /*basedOnPopup*/,
                                                   const QString &fieldIdentifier, const QString &whereField,
                                                   bool negative) const
{
    return SelectionCriterion::numberEquals(fieldIdentifier, whereField, negative)
        .test(recordForIdentifier(identifier));
}
