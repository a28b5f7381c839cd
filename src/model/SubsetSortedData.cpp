/*
 * Maintains an ordered array of entry dictionaries and, derived from it, the list of identifiers
 * whose entries are flagged as selected. Edits find an entry by its identifier, change the array
 * or a flag in place, and then remake the list through rebuildSelectedIdentifiers() and
 * setSelection(). Position lookups in that list go through three stages: a few remembered answers,
 * a walk, and a sorted hash index built on a worker once many questions have come. All three
 * depend on the exact list, so code that replaces it must call selectionChanged().
 */
#include "SubsetSortedData.h"

#include "platform/BackgroundRelease.h"
#include "platform/ParallelPieces.h"

#include <QHashFunctions>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const QString kIdentifier = QStringLiteral("Identifier");
const QString kCurrentlySelected = QStringLiteral("CurrentlySelected");

}  // namespace

const QString SubsetSortedData::selectionWouldBeEmptyErrorNotification =
    QStringLiteral("SelectionWouldBeEmptyErrorNotification");

SubsetSortedData::SubsetSortedData() = default;

SubsetSortedData::~SubsetSortedData() = default;

std::shared_ptr<SubsetSortedData> SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(
    const plist::ArrayPtr &sortedArray, const DatafileRecordsDataPtr &records, const QKSortCriteriaDataPtr &criteria)
{
    auto catalog = std::make_shared<SubsetSortedData>();
    catalog->setSortedArray(sortedArray);
    // Criteria and records have to be in place before the rebuild below, which makes its entries
    // from the records and sorts them by the criteria.
    catalog->setCriteria(criteria ? criteria : catalog->newSortCriteria());
    catalog->setRecords(records);
    // This also holds when an array was given but none of its elements was a dictionary, since
    // setSortedArray() has dropped them by now.
    if (catalog->count() == 0)
        catalog->rebuildCatalog(true);
    catalog->selectAll();
    catalog->rebuildSelectedIdentifiers();
    return catalog;
}

// Makes a separate dictionary on each call. Flags are later written into entries in place, so two
// places in the array sharing one dictionary would change together.
plist::DictionaryPtr SubsetSortedData::catalogDictionaryWithIdentifier(const QString &identifier)
{
    auto entry = plist::Dictionary::make();
    entry->reserve(3);
    entry->appendUnchecked(kIdentifier, plist::Value(identifier));
    entry->appendUnchecked(kCurrentlySelected, plist::Value(true));
    entry->appendUnchecked(QStringLiteral("PreviouslySelected"), plist::Value(true));
    return entry;
}

QKSortCriteriaDataPtr SubsetSortedData::newSortCriteria() const
{
    return SubsetSortCriteriaData::criteria();
}

// Fills a new array, so later insertions and removals do not reach the caller's array, though flag
// changes do reach its shared dictionaries. A null array gives an empty catalog, so m_sortedArray
// is not null afterwards.
void SubsetSortedData::setSortedArray(const plist::ArrayPtr &array)
{
    auto entries = plist::Array::make();
    if (array) {
        entries->reserve(array->size());
        for (const plist::Value &entry : *array) {
            if (entry.isDictionary())
                entries->append(entry);
        }
    }
    m_sortedArray = entries;
}

plist::DictionaryPtr SubsetSortedData::entryAtIndex(qint64 index) const
{
    return objectAtIndex(index).toDictionary();
}

// ---- selection queries

void SubsetSortedData::setSelectedIdentifiers(const QStringList &identifiers)
{
    // The entries' flags are not touched, so the next rebuildSelectedIdentifiers() replaces this
    // list with one made from the flags.
    m_selectedIdentifiers = identifiers;
    selectionChanged();
}

QString SubsetSortedData::selectedIdentifierAtIndex(qint64 index) const
{
    return isValidSelectedIndex(index) ? m_selectedIdentifiers.at(qsizetype(index)) : QString();
}

bool SubsetSortedData::isValidSelectedIndex(qint64 index) const
{
    return index >= 0 && index < qint64(m_selectedIdentifiers.size());
}

namespace {

// Makes (hash, position) pairs in sorted order. If A, B, A hash to 7, 3, 7, the result is (3,1),
// (7,0), (7,2). Lookups must hash with the same global seed, or the binary search would look in
// the wrong place.
std::vector<std::pair<size_t, qint64>> selectedIndexOf(const QStringList &identifiers)
{
    std::vector<std::pair<size_t, qint64>> index(size_t(identifiers.size()));
    const QString *at = identifiers.constData();
    // The vector already has its full size and each piece writes its own slots, so the pieces need
    // no lock.
    parallel::forPieces(index.size(), 16384, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            index[i] = {qHash(at[i], QHashSeed::globalSeed()), qint64(i)};
    });
    // By hash, then by index: an identifier listed twice keeps its first index.
    parallel::sort(index, std::less<>());
    return index;
}

}  // namespace

// An index being made on a worker, from its own share of the list; taken once
// done, unless the selection changed meanwhile.
struct SubsetSortedData::SelectedIndexBuild {
    // Set after index is complete and read before index is touched; this order is what lets the
    // two threads share the struct without a lock.
    std::atomic<bool> done = false;
    std::vector<std::pair<size_t, qint64>> index;
};

// Looks through the remembered answers first, then asks lookUpSelectedIdentifier() and remembers
// the result, QKNotFound included. Although const, it changes mutable members without a lock, so
// calls on one catalog must not overlap.
qint64 SubsetSortedData::indexOfSelectedIdentifier(const QString &identifier) const
{
    if (identifier.isNull())
        return QKNotFound;
    for (const SelectedAnswer &answer : m_recentAnswers) {
        // A null identifier marks an unused slot. Without that test, an empty but non-null
        // identifier would equal it and get the slot's index 0.
        if (!answer.identifier.isNull() && answer.identifier == identifier)
            return answer.index;
    }
    const qint64 index = lookUpSelectedIdentifier(identifier);
    m_recentAnswers[m_nextAnswer] = {identifier, index};
    // The slots are filled in a ring: with four of them, the fifth new answer overwrites the
    // first.
    m_nextAnswer = (m_nextAnswer + 1) % m_recentAnswers.size();
    return index;
}

qint64 SubsetSortedData::lookUpSelectedIdentifier(const QString &identifier) const
{
    // The few questions between two changes (where the shown record is, after an
    // import or a deletion) are answered by a walk through the list: building the
    // index costs tens of walks. Many questions get the index, made where it holds
    // up nothing: a person moving from record to record would feel it at 100,000.
    // A short list is always walked.
    constexpr int kWalksBeforeIndex = 8;
    constexpr qsizetype kShortestIndexed = 4096;
    const QString *identifiers = m_selectedIdentifiers.constData();
    // The acquire load pairs with the worker's release store, so once done reads true the whole
    // index is visible here and can be moved out.
    if (!m_selectedIndexBuilt && m_selectedIndexBuild && m_selectedIndexBuild->done.load(std::memory_order_acquire)) {
        m_selectedIndex = std::move(m_selectedIndexBuild->index);
        m_selectedIndexBuild.reset();
        m_selectedIndexBuilt = true;
    }
    if (!m_selectedIndexBuilt) {
        // The first eight walks after a change only count. The ninth, on a list of 4096 or more,
        // starts the build and is itself still answered by a walk, as are later questions until
        // the build is done.
        if (++m_walksSinceChange > kWalksBeforeIndex && !m_selectedIndexBuild
            && m_selectedIdentifiers.size() >= kShortestIndexed) {
            auto build = std::make_shared<SelectedIndexBuild>();
            // The worker and the member each hold the build. If the selection changes meanwhile,
            // the member lets go, and the outdated index disappears with the worker's reference.
            m_selectedIndexBuild = build;
            // The lambda holds its own copy of the list. QStringList shares its data implicitly,
            // so the copy is cheap, and a later change to the member does not alter what the
            // worker reads.
            QThreadPool::globalInstance()->start([build, list = m_selectedIdentifiers] {
                build->index = selectedIndexOf(list);
                build->done.store(true, std::memory_order_release);
            });
        }
        const size_t found = parallel::findFirst(size_t(m_selectedIdentifiers.size()), 65536,
                                                 [&](size_t i) { return identifiers[i] == identifier; });
        // A position that is not below the list's size means that nothing matched.
        return qsizetype(found) < m_selectedIdentifiers.size() ? qint64(found) : QKNotFound;
    }
    const size_t hash = qHash(identifier, QHashSeed::globalSeed());
    // Finds the first pair whose hash is not below the wanted one. Different identifiers can share
    // a hash, so the loop compares the text of each pair with that hash. Pairs of equal hash stand
    // in order of position, so a repeated identifier gives its first position, as a walk would.
    auto at = std::partition_point(m_selectedIndex.cbegin(), m_selectedIndex.cend(),
                                   [hash](const std::pair<size_t, qint64> &entry) { return entry.first < hash; });
    for (; at != m_selectedIndex.cend() && at->first == hash; ++at)
        if (identifiers[at->second] == identifier)
            return at->second;
    return QKNotFound;
}

bool SubsetSortedData::isSelectedIdentifier(const QString &identifier) const
{
    return indexOfSelectedIdentifier(identifier) != QKNotFound;
}

// The new list goes in before the lookups are cleared, and the old one is given to
// parallel::release() last, when the member no longer refers to it.
void SubsetSortedData::setSelection(QStringList &&identifiers)
{
    QStringList old = std::exchange(m_selectedIdentifiers, std::move(identifiers));
    selectionChanged();
    parallel::release(old);
}

// Drops everything derived from the old list: finished index, running build, walk count and
// remembered answers. A leftover of any of these could return positions of the previous list.
// m_nextAnswer may stay where it is, since all slots are empty again.
void SubsetSortedData::selectionChanged()
{
    m_selectedIndexBuilt = false;
    m_walksSinceChange = 0;
    m_selectedIndexBuild.reset();
    m_recentAnswers.fill({});
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<std::pair<size_t, qint64>>().swap(m_selectedIndex);
}

// ---- edits

qsizetype SubsetSortedData::indexOfIdentifier(const QString &identifier) const
{
    const qsizetype size = m_sortedArray->size();
    // Reading through as_const keeps QList from detaching, which would copy a shared array just to
    // search it.
    const plist::Value *entries = std::as_const(m_sortedArray->items()).data();
    const size_t found = parallel::findFirst(size_t(size), 8192, [&](size_t i) {
        const plist::Dictionary *entry = entries[i].dictionaryIf();
        if (!entry)
            return false;
        const plist::Value *stored = entry->find_ptr(kIdentifier);
        const QString *text = stored ? stored->stringIf() : nullptr;
        // An entry without a text identifier counts as having an empty one, so an empty argument
        // finds the first such entry. Callers for which that would be wrong have to rule out empty
        // identifiers first.
        return text ? *text == identifier : identifier.isEmpty();
    });
    return qsizetype(found) < size ? qsizetype(found) : -1;
}

RecordDataPtr SubsetSortedData::recordForIdentifier(const QString &identifier) const
{
    const DatafileRecordsDataPtr collection = records();
    return collection ? collection->recordForIdentifier(identifier) : nullptr;
}

void SubsetSortedData::insertIdentifierAfterIdentifier(const QString &identifier, const QString &existingIdentifier)
{
    // An empty identifier is not looked up, since it could match an entry that has no identifier;
    // it means the end instead.
    const qsizetype existing = existingIdentifier.isEmpty() ? -1 : indexOfIdentifier(existingIdentifier);
    const plist::Value entry(catalogDictionaryWithIdentifier(identifier));
    if (existing < 0)
        m_sortedArray->append(entry);
    else
        m_sortedArray->insert(existing + 1, entry);
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::insertIdentifiersAfterIdentifier(const QStringList &identifiers,
                                                        const QString &existingIdentifier)
{
    if (identifiers.isEmpty())
        return;
    const qsizetype existing = existingIdentifier.isEmpty() ? -1 : indexOfIdentifier(existingIdentifier);
    QList<plist::Value> &items = m_sortedArray->items();
    // With 5 entries and the existing one at 2, at is 3: the new list takes entries 0 to 2, then
    // the new ones, then entries 3 and 4. Building it once avoids shifting the tail for each
    // identifier.
    const qsizetype at = existing < 0 ? items.size() : existing + 1;
    QList<plist::Value> entries;
    entries.reserve(items.size() + identifiers.size());
    entries.append(items.mid(0, at));
    for (const QString &identifier : identifiers)
        entries.append(plist::Value(catalogDictionaryWithIdentifier(identifier)));
    entries.append(items.mid(at));
    items = std::move(entries);
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::insertIdentifierAtEnd(const QString &identifier)
{
    m_sortedArray->append(plist::Value(catalogDictionaryWithIdentifier(identifier)));
}

void SubsetSortedData::insertIdentifierAtBeginning(const QString &identifier)
{
    m_sortedArray->insert(0, plist::Value(catalogDictionaryWithIdentifier(identifier)));
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::moveIdentifierToIndex(const QString &identifier, qint64 index)
{
    const qsizetype from = indexOfIdentifier(identifier);
    if (from < 0)
        return;
    const plist::Value entry = m_sortedArray->at(from);
    m_sortedArray->removeAt(from);
    // The size is read after the removal. In A B C D, moving B to 3 leaves A C D and gives A C D
    // B; an index of 4 is past the remaining three and also appends.
    if (index < 0 || index > qint64(m_sortedArray->size()))
        m_sortedArray->append(entry);
    else
        m_sortedArray->insert(qsizetype(index), entry);
    rebuildSelectedIdentifiers();
}

// Both positions are taken before the removal. In A B C D, moving A after C has from 0 and after
// 2: C drops to 1, so A goes in at 2, giving B C A D. Moving D after A has from 3 and after 0, so
// D goes in at 1, giving A D B C.
void SubsetSortedData::moveIdentifierAfterIdentifier(const QString &identifier, const QString &existingIdentifier)
{
    if (identifier.isEmpty() || existingIdentifier.isEmpty() || identifier == existingIdentifier)
        return;
    const qsizetype from = indexOfIdentifier(identifier);
    const qsizetype after = indexOfIdentifier(existingIdentifier);
    if (from < 0 || after < 0)
        return;
    const plist::Value entry = m_sortedArray->at(from);
    m_sortedArray->removeAt(from);
    // Taking the entry out moves the ones after it up by one.
    m_sortedArray->insert(after < from ? after + 1 : after, entry);
    rebuildSelectedIdentifiers();
}

// Removes the first matching entry, so a duplicate further on stays; deleteIdentifiers() removes
// all matches.
void SubsetSortedData::deleteIdentifier(const QString &identifier)
{
    const qsizetype at = indexOfIdentifier(identifier);
    if (at < 0)
        return;
    m_sortedArray->removeAt(at);
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::deleteIdentifiers(const QSet<QString> &identifiers)
{
    if (identifiers.isEmpty())
        return;
    // Which entries go is read side by side; the rest then close up in order.
    QList<plist::Value> &items = m_sortedArray->items();
    const size_t count = size_t(items.size());
    // One char per entry rather than vector<bool>, whose packed bits would make neighbouring
    // pieces write to the same memory.
    std::vector<char> doomed(count, 0);
    const plist::Value *entries = std::as_const(items).data();
    parallel::forPieces(count, 8192, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const plist::Dictionary *entry = entries[i].dictionaryIf();
            const plist::Value *stored = entry ? entry->find_ptr(kIdentifier) : nullptr;
            const QString *identifier = stored ? stored->stringIf() : nullptr;
            // An entry without a text identifier is kept, even when the set contains an empty
            // string.
            doomed[i] = identifier && identifiers.contains(*identifier);
        }
    });
    // The entries that go are let go of on a worker: closing up only moves.
    auto gone = std::make_shared<std::vector<plist::Value>>();
    gone->reserve(size_t(std::count(doomed.cbegin(), doomed.cend(), char(1))));
    // kept is the next free slot and never runs ahead of i. In A B C D with B going, C moves to
    // slot 1 and D to slot 2, and the resize to 3 cuts off the emptied tail.
    qsizetype kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (doomed[i]) {
            gone->push_back(std::move(items[qsizetype(i)]));
            continue;
        }
        // Until the first removal both positions are equal, and the entry would be moved onto
        // itself.
        if (qsizetype(i) != kept)
            items[kept] = std::move(items[qsizetype(i)]);
        ++kept;
    }
    items.resize(kept);
    BackgroundRelease::release(std::move(gone));
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::omitIdentifiers(const QStringList &identifiers)
{
    if (identifiers.isEmpty())
        return;
    const QSet<QString> omitted(identifiers.cbegin(), identifiers.cend());
    for (const plist::Value &entry : std::as_const(m_sortedArray->items())) {
        if (omitted.contains(identifierOfEntry(entry)))
            entry.toDictionary()->insert(kCurrentlySelected, plist::Value(false));
    }
    rebuildSelectedIdentifiers();
}

void SubsetSortedData::includeIdentifierRebuild(const QString &identifier, bool rebuild)
{
    const qsizetype at = indexOfIdentifier(identifier);
    if (at < 0)
        return;
    // The flag is written into the shared dictionary itself, so other arrays holding the same
    // entry, such as one saved by pushCatalog(), see it too.
    m_sortedArray->at(at).toDictionary()->insert(kCurrentlySelected, plist::Value(true));
    if (rebuild)
        rebuildSelectedIdentifiers();
}

void SubsetSortedData::omitIdentifierRebuild(const QString &identifier, bool rebuild)
{
    const qsizetype at = indexOfIdentifier(identifier);
    if (at < 0)
        return;
    m_sortedArray->at(at).toDictionary()->insert(kCurrentlySelected, plist::Value(false));
    if (rebuild)
        rebuildSelectedIdentifiers();
}

// ---- sorting and rebuilding

bool SubsetSortedData::sort()
{
    const std::shared_ptr<SortWork> work = prepareSort(true);
    workOutSort(*work, nullptr);
    return finishSort(*work);
}

// While applySort() runs, the member list is empty but the lookups are not yet cleared, so nothing
// may ask for positions in between. On failure the same list is put back and the lookups still fit
// it; on success setSelection() clears them.
bool SubsetSortedData::finishSort(SortWork &work)
{
    // The selection list itself is handed over, to be put in the new order.
    QStringList selected = std::exchange(m_selectedIdentifiers, QStringList());
    if (!applySort(work, &selected)) {
        m_selectedIdentifiers = std::move(selected);
        return false;
    }
    setSelection(std::move(selected));
    return true;
}

void SubsetSortedData::rebuildCatalog(bool sort)
{
    m_sortedArray = everyRecordsCatalog();
    // Names the base class so that the call does not go to this class's override, which would also
    // put the selection list in order. The list still describes the old catalog on return.
    if (sort)
        SortedData::sort();
}

plist::ArrayPtr SubsetSortedData::everyRecordsCatalog() const
{
    auto entries = plist::Array::make();
    if (const DatafileRecordsDataPtr collection = records()) {
        // The entries are made side by side.
        std::vector<const QString *> identifiers;
        // Collects pointers to the identifiers held by the records, not copies, so the records
        // must not change until the pieces below are done.
        identifiers.reserve(size_t(collection->count()));
        for (const auto &entry : collection->entries())
            identifiers.push_back(&entry.first);
        QList<plist::Value> &items = entries->items();
        // Sizing the list and taking its data pointer on this thread first means that the workers
        // fill fixed slots and cause no reallocation or detaching.
        items.resize(qsizetype(identifiers.size()));
        plist::Value *made = items.data();
        parallel::forPieces(identifiers.size(), 4096, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                made[i] = plist::Value(catalogDictionaryWithIdentifier(*identifiers[i]));
        });
    }
    return entries;
}

plist::ArrayPtr SubsetSortedData::pushCatalog()
{
    return pushCatalog(everyRecordsCatalog());
}

// The saved array keeps the old dictionaries while the rebuilt one is meant to hold new ones, so
// flags changed before popCatalog() leave the saved entries alone. The selection list is not
// remade here.
plist::ArrayPtr SubsetSortedData::pushCatalog(plist::ArrayPtr rebuilt)
{
    plist::ArrayPtr saved = m_sortedArray->mutableCopy();
    m_sortedArray = std::move(rebuilt);
    return saved;
}

void SubsetSortedData::popCatalog(const plist::ArrayPtr &array)
{
    setSortedArray(array);
}

// Picks the flagged entries in catalog order. With A and C selected and B not, the list is A, C,
// so C has catalog index 2 but selection index 1.
const QStringList &SubsetSortedData::rebuildSelectedIdentifiers()
{
    const plist::Value *entries = std::as_const(m_sortedArray->items()).data();
    QStringList selected;
    parallel::pickInOrder(
        selected, size_t(m_sortedArray->size()), 8192,
        [entries](size_t i) {
            const plist::Dictionary *entry = entries[i].dictionaryIf();
            const plist::Value *flag = entry ? entry->find_ptr(kCurrentlySelected) : nullptr;
            // A missing flag, or a value that cannot be read as a boolean, counts as not selected.
            return flag && flag->boolReading().value_or(false);
        },
        [entries](size_t i) {
            // The dictionary pointer is used without a test because the first lambda picks nothing
            // but dictionaries.
            const plist::Value *identifier = entries[i].dictionaryIf()->find_ptr(kIdentifier);
            const QString *text = identifier ? identifier->stringIf() : nullptr;
            // A selected entry without a text identifier still takes a place in the list, as an
            // empty string and not a null one, so countSelected() matches the number of flagged
            // entries.
            return text ? *text : QStringLiteral("");
        });
    setSelection(std::move(selected));
    return m_selectedIdentifiers;
}
