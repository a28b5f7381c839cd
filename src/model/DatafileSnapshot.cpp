/*
 * Builds a frozen picture of settings, records and catalog, then turns it into property list text
 * or compares it with another picture. The constructor splits the work among threads, and each
 * picture() call fills one slot of raw storage that Items owns. For writing, root() gives a small
 * dictionary with two empty placeholders, and deferred() gives the callbacks that supply the real
 * records and catalog items in their place. sameRecord and sameItem follow the same substitutions
 * as those callbacks, so the comparison judges what would be written. Once the constructor ends,
 * the two item arrays are only read until they are destroyed, so threads share them without a
 * lock.
 */
#include "DatafileSnapshot.h"

#include "platform/ParallelPieces.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kRecords = QStringLiteral("Records");
const QString kCatalog = QStringLiteral("Catalog");

// Records copied by one piece of the work; pieces are shared out to threads.
constexpr size_t recordsPerPart = 2048;
// With 2048 entries to a part, this cap is reached at 131072 entries; beyond that the parts grow
// instead of their number.
constexpr size_t maximumParts = 64;

// Runs work(part, from, to) for each part of [0, count), the parts side by side.
template<class Work>
void inParts(size_t count, size_t parts, Work work)
{
    // Multiplying before dividing leaves no gap or overlap, as each part ends where the next
    // begins: 10 entries in 4 parts split at 0, 2, 5, 7 and 10.
    parallel::forPieces(parts, 1, [&](size_t first, size_t last) {
        for (size_t p = first; p < last; ++p)
            work(p, count * p / parts, count * (p + 1) / parts);
    });
}

bool sameBits(double a, double b)
{
    // Comparing bytes differs from == in two cases: 0.0 and -0.0 count as different, and a NaN
    // equals another NaN of the same bits.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Declared ahead because sameStored and sameEntries call each other for nested dictionaries.
bool sameEntries(const plist::Dictionary::Entries &xs, const plist::Dictionary::Entries &ys);

// Whether the writer writes the two alike: of one kind all the way down (equal
// numbers of two kinds are written differently) and equal in it.
bool sameStored(const plist::Value &a, const plist::Value &b)
{
    const plist::Kind kind = a.kind();
    if (kind != b.kind())
        return false;
    switch (kind) {
    case plist::Kind::Null:
        return true;
    case plist::Kind::Bool:
        return a.toBool() == b.toBool();
    case plist::Kind::Integer:
        // Signedness must match first, so that both numbers are then read through the same
        // accessor.
        return a.isUnsignedInteger() == b.isUnsignedInteger() &&
               (a.isUnsignedInteger() ? a.toUnsigned() == b.toUnsigned() : a.toInteger() == b.toInteger());
    case plist::Kind::Real:
        return sameBits(a.toReal(), b.toReal());
    case plist::Kind::Date:
        return sameBits(a.toDate().secondsSinceReference, b.toDate().secondsSinceReference);
    case plist::Kind::String: {
        // Two UTF-8 texts are compared as bytes; when only one side is UTF-8, the general
        // comparison of values decides.
        if (a.isUtf8() || b.isUtf8()) {
            if (a.isUtf8() && b.isUtf8()) {
                const QByteArrayView ux = a.utf8View(), uy = b.utf8View();
                return (ux.data() == uy.data() && ux.size() == uy.size()) || ux == uy;
            }
            return a == b;
        }
        // Neither side is UTF-8 here. The same buffer and length settle it without reading the
        // text; different buffers may still hold equal text, so they are compared in full.
        const QString &x = *a.stringIf(), &y = *b.stringIf();
        return (x.constData() == y.constData() && x.size() == y.size()) || x == y;
    }
    case plist::Kind::Data: {
        const QByteArray &x = *a.dataIf(), &y = *b.dataIf();
        return (x.constData() == y.constData() && x.size() == y.size()) || x == y;
    }
    case plist::Kind::Array: {
        const plist::Array *x = a.arrayIf(), *y = b.arrayIf();
        if (x == y)
            return true;
        // Must come before the loop, which reads both arrays by the index of the first.
        if (x->size() != y->size())
            return false;
        for (qsizetype i = 0; i < x->size(); ++i)
            if (!sameStored(x->at(i), y->at(i)))
                return false;
        return true;
    }
    case plist::Kind::Dictionary: {
        const plist::Dictionary *x = a.dictionaryIf(), *y = b.dictionaryIf();
        return x == y || sameEntries(x->entries(), y->entries());
    }
    }
    // Each case above returns, so a kind that is not listed counts as different rather than equal.
    return false;
}

bool sameEntries(const plist::Dictionary::Entries &xs, const plist::Dictionary::Entries &ys)
{
    // Two references to one shared list are equal without a look at the entries.
    if (xs.constData() == ys.constData() && xs.size() == ys.size())
        return true;
    // With equal sizes and no key twice in a list, finding each entry of xs in ys is enough; ys
    // need not be searched the other way.
    if (xs.size() != ys.size())
        return false;
    // The writer sorts the keys: the order they were put in does not matter.
    for (qsizetype i = 0; i < xs.size(); ++i) {
        // The same position is tried first, which makes lists in the same order cheap. Only a
        // moved key costs a search: for A, B against B, A, each key is found by going through ys.
        const plist::Value *other = nullptr;
        if (xs[i].first == ys[i].first) {
            other = &ys[i].second;
        } else {
            for (const auto &[key, value] : ys)
                if (key == xs[i].first) {
                    other = &value;
                    break;
                }
        }
        if (!other || !sameStored(xs[i].second, *other))
            return false;
    }
    return true;
}


// Whether one of the values is an array or a dictionary.
template<class Values, class ValueOf>
bool holdsContainers(const Values &values, ValueOf valueOf)
{
    for (const auto &item : values) {
        const plist::Kind kind = valueOf(item).kind();
        if (kind == plist::Kind::Array || kind == plist::Kind::Dictionary)
            return true;
    }
    return false;
}

const plist::Value &valueOfEntry(const plist::Dictionary::Entry &entry)
{
    return entry.second;
}

// The writer reads a record's fields, and a catalog entry, through a
// dictionary; each thread that writes has one of each, given the entries of
// each in turn.
struct Holder {
    // Must stay declared before value, which is initialized from it. Both refer to one dictionary
    // object, so entries set through this member show in value.
    plist::DictionaryPtr dictionary = plist::Dictionary::make();
    plist::Value value{dictionary};
};
enum HolderUse { ForFields, ForCatalog };

const plist::Value *dictionaryHolding(const plist::Dictionary::Entries &entries, HolderUse use)
{
    thread_local Holder holders[2];
    // This replaces what the last call for the same use on this thread gave, so a returned pointer
    // serves only until the next such call. Fields and catalog entries have a holder each and do
    // not overwrite one another.
    holders[use].dictionary->setEntries(entries);
    return &holders[use].value;
}

// Lets go of the last entries given there on this thread.
void releaseDictionaryHolding()
{
    // An empty list takes the place of the last one. A reference left here would keep those
    // entries in memory and make their owner copy them at its next change.
    dictionaryHolding(plist::Dictionary::Entries(), ForFields);
    dictionaryHolding(plist::Dictionary::Entries(), ForCatalog);
}

}  // namespace

template<class T>
void DatafileSnapshot::Items<T>::allocate(size_t n)
{
    // Raw memory only, no constructor runs. The caller must make all n items in place, because the
    // destructor destroys count of them; call it once for each object, as a second call would lose
    // the first block.
    items = static_cast<T *>(::operator new(n * sizeof(T)));
    count = n;
}

template<class T>
DatafileSnapshot::Items<T>::~Items()
{
    // Null only when allocate was never called.
    if (!items)
        return;
    parallel::forPieces(count, recordsPerPart, [this](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            items[i].~T();
    });
    ::operator delete(items);
}

void DatafileSnapshot::picture(Record &into, const QString &key, const RecordData &record)
{
    // Only the address is kept, so the list of keys must outlive the snapshot.
    into.keys = &record.storedKeys();
    into.values = record.storedValues();
    // Mostly the key is the record's identifier string itself: read from the values, it costs no reference.
    thread_local const QKKeyedRecordData::StoredKeys *lastKeys = nullptr;
    thread_local qsizetype identifierSlot = -1;
    if (into.keys != lastKeys) {
        static const QString identifierKey = QStringLiteral("RecordIdentifier");
        lastKeys = into.keys;
        identifierSlot = -1;
        for (const QKKeyedRecordData::StoredKey &stored : *into.keys)
            if (*stored.key == identifierKey)
                identifierSlot = stored.slot;
    }
    // Buffers are compared, not text: an equal identifier in another buffer just means the key is
    // held by its own reference. sharedKey points into the list that values holds, so it is good
    // only as long as values keeps that list.
    if (identifierSlot >= 0 && !key.isNull()) {
        const QString *identifier = into.values.at(identifierSlot).stringIf();
        if (identifier && identifier->constData() == key.constData() && identifier->size() == key.size())
            into.sharedKey = identifier;
    }
    if (!into.sharedKey)
        into.key = key;
    // A record stays plain with no array and at most one dictionary, which itself holds only plain
    // values. A second dictionary, or an array inside the first, ends the loop and leads to the
    // full copy below.
    bool plain = true;
    for (qsizetype slot = 0; plain && slot < into.values.size(); ++slot) {
        const plist::Value &value = into.values.at(slot);
        if (value.isArray()) {
            plain = false;
        } else if (const plist::Dictionary *d = value.dictionaryIf()) {
            // Tests dictionarySlot before the next line sets it; the other way round, the first
            // dictionary would already count as a second.
            plain = into.dictionarySlot < 0 && !holdsContainers(d->entries(), valueOfEntry);
            into.dictionarySlot = slot;
            into.dictionary = d->entries();
        }
    }
    if (plain)
        return;
    // Containers deeper down are shared objects that may change in place: copied.
    QList<plist::Value> copies;
    copies.reserve(into.values.size());
    for (const plist::Value &value : std::as_const(into.values))
        copies.append(value.deepCopy());
    // The key has to be taken out before values is replaced, since sharedKey points into the old
    // list.
    if (into.sharedKey)
        into.key = *std::exchange(into.sharedKey, nullptr);
    into.values = std::move(copies);
    // The copies hold their dictionaries whole, so the entries noted in the loop are dropped; with
    // a slot still set, deferred() would write those instead of the copy.
    into.dictionary = plist::Dictionary::Entries();
    into.dictionarySlot = -1;
}

void DatafileSnapshot::picture(CatalogItem &into, const plist::Value &item)
{
    const plist::Dictionary *d = item.dictionaryIf();
    // Anything but a dictionary, and a dictionary with a container in it, takes the deep copy.
    into.pictured = d && !holdsContainers(d->entries(), valueOfEntry);
    if (into.pictured)
        into.entries = d->entries();
    else
        into.other = item.deepCopy();
}

DatafileSnapshot::DatafileSnapshot(const plist::DictionaryPtr &settings, const plist::ArrayPtr &catalog,
                                   const DatafileRecordsData &records)
    : m_settings(settings ? settings->deepCopy() : plist::Dictionary::make())
{
    const auto &entries = records.entries();
    // Pointers let each thread reach its records by index, and they keep the order of entries(),
    // which is also the order holdsTheSameAs compares in.
    std::vector<const DatafileRecordsData::Entry *> order;
    order.reserve(entries.size());
    for (const auto &entry : entries)
        order.push_back(&entry);
    const size_t count = order.size();
    const size_t items = catalog ? size_t(catalog->size()) : 0;
    // The longer list sets the number of parts: 10000 records and 3 catalog items give 10000 /
    // 2048 = 4 parts.
    const size_t parts = std::clamp<size_t>(std::max(count, items) / recordsPerPart, 1, maximumParts);
    // Made in place as they are pictured: every item is made before the loop ends.
    m_records.allocate(count);
    m_catalog.allocate(items);
    // Both lists are cut into the same number of parts, each by its own length, so the bounds
    // passed in are not used. With 10000 records and 3 items in 4 parts, each part takes 2500
    // records, while the items fall as none, one, one and one.
    inParts(std::max(count, items), parts, [&](size_t p, size_t, size_t) {
        for (size_t i = count * p / parts, end = count * (p + 1) / parts; i < end; ++i)
            picture(*new (m_records.items + i) Record(), order[i]->first, *order[i]->second);
        for (size_t i = items * p / parts, end = items * (p + 1) / parts; i < end; ++i)
            picture(*new (m_catalog.items + i) CatalogItem(), catalog->at(qsizetype(i)));
    });
}

DatafileSnapshot::~DatafileSnapshot() = default;

plist::ArrayPtr DatafileSnapshot::catalog() const
{
    QList<plist::Value> items(qsizetype(m_catalog.count));
    // Taken once before the threads start: data() on a list that is not const may detach it, which
    // must not happen from several threads at once.
    plist::Value *slots = items.data();
    parallel::forPieces(m_catalog.count, recordsPerPart, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const CatalogItem &item = m_catalog.items[i];
            slots[i] = item.pictured ? plist::Value(plist::Dictionary::fromEntries(item.entries)) : item.other;
        }
    });
    return plist::Array::make(std::move(items));
}

plist::Value DatafileSnapshot::root() const
{
    // The two placeholders must be the very objects whose addresses deferred() hands over.
    auto root = plist::Dictionary::make();
    root->insert(kSettings, plist::Value(m_settings));
    root->insert(kRecords, plist::Value(m_placeholder));
    root->insert(kCatalog, plist::Value(m_catalogPlaceholder));
    return plist::Value(root);
}

plist::DeferredDictionary DatafileSnapshot::deferred() const
{
    plist::DeferredDictionary deferred;
    deferred.placeholder = m_placeholder.get();
    deferred.count = m_records.count;
    deferred.arrayPlaceholder = m_catalogPlaceholder.get();
    deferred.arrayCount = m_catalog.count;
    // The callbacks capture this, so they must not be used after the snapshot is gone.
    deferred.itemAt = [this](size_t i) {
        const CatalogItem &item = m_catalog.items[i];
        return item.pictured ? dictionaryHolding(item.entries, ForCatalog) : &item.other;
    };
    deferred.keyAt = [this](size_t i) -> const QString & { return m_records.items[i].keyText(); };
    deferred.entriesAt = [this](size_t i, plist::BorrowedEntries &into) {
        const Record &r = m_records.items[i];
        const plist::Value *values = r.values.constData();
        for (const QKKeyedRecordData::StoredKey &stored : *r.keys) {
            const plist::Value *value = values + stored.slot;
            if (stored.slot == r.dictionarySlot)
                value = dictionaryHolding(r.dictionary, ForFields);
            else if (value->isNull() && stored.whenNull)
                value = stored.whenNull;
            into.emplace_back(stored.key, value);
        }
    };
    return deferred;
}

QList<QByteArray> DatafileSnapshot::xmlPieces() const
{
    QList<QByteArray> pieces = plist::writeXmlPieces(root(), deferred());
    // Needed after the writing, as the callbacks may have left the last entries in this thread's
    // holders.
    releaseDictionaryHolding();
    return pieces;
}

bool DatafileSnapshot::sameRecord(const Record &a, const Record &b)
{
    if (a.keyText() != b.keyText())
        return false;
    // Different lists of keys are fine if they name the same keys at the same positions, because
    // the loop below pairs fields by position.
    if (a.keys != b.keys) {
        if (a.keys->size() != b.keys->size())
            return false;
        for (size_t k = 0; k < a.keys->size(); ++k)
            if (*(*a.keys)[k].key != *(*b.keys)[k].key)
                return false;
    }
    // A shared list proves its plain values equal, but not the pictured dictionary: the list holds
    // only a reference to an object that may have changed between the two snapshots.
    const bool sameValues = a.values.constData() == b.values.constData() && a.values.size() == b.values.size();
    for (size_t k = 0; k < a.keys->size(); ++k) {
        const QKKeyedRecordData::StoredKey &x = (*a.keys)[k], &y = (*b.keys)[k];
        const bool xHeld = x.slot == a.dictionarySlot, yHeld = y.slot == b.dictionarySlot;
        if (xHeld && yHeld) {
            if (!sameEntries(a.dictionary, b.dictionary))
                return false;
            continue;
        }
        if (sameValues && x.slot == y.slot && !xHeld && !yHeld)
            continue;
        const plist::Value &xv = a.values.at(x.slot), &yv = b.values.at(y.slot);
        // Written as they would be: a value that holds nothing as its stand-in, pictured fields as a dictionary.
        plist::Value xs = xHeld ? plist::Value(plist::Dictionary::fromEntries(a.dictionary))
                                : (xv.isNull() && x.whenNull ? *x.whenNull : xv);
        plist::Value ys = yHeld ? plist::Value(plist::Dictionary::fromEntries(b.dictionary))
                                : (yv.isNull() && y.whenNull ? *y.whenNull : yv);
        if (!sameStored(xs, ys))
            return false;
    }
    return true;
}

bool DatafileSnapshot::sameItem(const CatalogItem &a, const CatalogItem &b)
{
    if (a.pictured && b.pictured)
        return sameEntries(a.entries, b.entries);
    if (!a.pictured && !b.pictured)
        return sameStored(a.other, b.other);
    const CatalogItem &entries = a.pictured ? a : b, &value = a.pictured ? b : a;
    return sameStored(plist::Value(plist::Dictionary::fromEntries(entries.entries)), value.other);
}

bool DatafileSnapshot::holdsTheSameAs(const DatafileSnapshot &other) const
{
    const size_t count = m_records.count;
    const size_t items = m_catalog.count;
    // The counts must match before the loops, which use one index for both snapshots.
    if (count != other.m_records.count || items != other.m_catalog.count ||
        !sameStored(plist::Value(m_settings), plist::Value(other.m_settings)))
        return false;
    std::atomic<bool> same = true;
    const size_t longer = std::max(count, items);
    parallel::forPieces(longer, recordsPerPart, [&](size_t from, size_t to) {
        // The range runs over the longer list, so it is cut to each list's own length: with 3000
        // catalog items, a piece from 4000 to 5000 becomes 3000 to 3000 and the second loop does
        // nothing.
        for (size_t i = std::min(from, count), end = std::min(to, count); i < end; ++i) {
            // Relaxed order is enough, as the flag only saves work: a thread that sees it late
            // compares a few more entries, and the answer stays the same.
            if (!same.load(std::memory_order_relaxed))
                return;
            if (!sameRecord(m_records.items[i], other.m_records.items[i]))
                return same.store(false);
        }
        for (size_t i = std::min(from, items), end = std::min(to, items); i < end; ++i) {
            if (!same.load(std::memory_order_relaxed))
                return;
            if (!sameItem(m_catalog.items[i], other.m_catalog.items[i]))
                return same.store(false);
        }
    });
    return same.load();
}

bool DatafileSnapshot::writeXmlFile(const QString &path, QString *error) const
{
    const bool written = plist::writeXmlFile(path, root(), deferred(), error);
    // Done whether or not the write succeeded, so a failed one keeps no entries here either.
    releaseDictionaryHolding();
    return written;
}
