/*
 * Matches catalog entries to records by the pointer a lookup returns, so two entries are
 * duplicates when both lead to one record, whatever their own contents. The check runs its lookups
 * in parallel and then tallies them in one thread. The filter for showable entries goes through
 * the catalog serially, since the first entry of a record is the one it keeps.
 */
#include "CatalogCheck.h"

#include "platform/ParallelPieces.h"

#include <QSet>

#include <vector>

namespace CatalogCheck {

namespace {

const QString kIdentifier = QStringLiteral("Identifier");

}  // namespace

Lookup lookupIn(const DatafileRecordsData &records)
{
    // The lambda keeps a reference, so the records must outlive the lookup.
    return [&records](const QString &identifier) -> const void * {
        return records.borrowedRecordForIdentifier(identifier);
    };
}

Lookup lookupIn(const plist::Dictionary &records)
{
    return [&records](const QString &identifier) -> const void * {
        const plist::Value *value = records.find_ptr(identifier);
        // The address of the stored value serves as the record's identity; a value of another kind
        // counts as no record.
        return value && value->isDictionary() ? value : nullptr;
    };
}

QString identifierOf(const plist::Dictionary &entry)
{
    const plist::Value *stored = entry.find_ptr(kIdentifier);
    const QString *text = stored ? stored->stringIf() : nullptr;
    return text ? *text : QStringLiteral("");
}

Result check(const plist::Array &catalog, qsizetype recordCount, const Lookup &lookup)
{
    const plist::Value *items = catalog.items().data();
    // Each catalog position has its own slot, so the pieces write without a lock.
    std::vector<const void *> named(size_t(catalog.size()), nullptr);
    // Catalogs of many records are looked up side by side; the lookups only read.
    parallel::forPieces(named.size(), 8192, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (const plist::Dictionary *entry = items[i].dictionaryIf())
                named[i] = lookup(identifierOf(*entry));
    });
    Result result;
    result.records = recordCount;
    std::vector<const void *> found;
    found.reserve(named.size());
    for (qsizetype i = 0; i < catalog.size(); ++i) {
        // A null slot can also mean an item that is no dictionary. Testing again keeps such items
        // out of both the entries and the unknown ones.
        if (!items[i].dictionaryIf())
            continue;
        ++result.entries;
        if (named[size_t(i)])
            found.push_back(named[size_t(i)]);
        else
            ++result.unknown;
    }
    // Sorting brings equal pointers together. For A, B, A, A it gives two duplicates, and so two
    // listed records. std::less orders unrelated pointers, which a plain < does not promise.
    parallel::sort(found, std::less<const void *>());
    for (size_t i = 1; i < found.size(); ++i)
        if (found[i] == found[i - 1])
            ++result.duplicates;
    result.listed = qsizetype(found.size()) - result.duplicates;
    return result;
}

plist::ArrayPtr showableEntries(const plist::Array &catalog, const Lookup &lookup)
{
    auto kept = plist::Array::make();
    QSet<const void *> seen;
    for (const plist::Value &item : catalog) {
        const plist::Dictionary *entry = item.dictionaryIf();
        if (!entry)
            continue;
        const void *record = lookup(identifierOf(*entry));
        if (!record || seen.contains(record))
            continue;
        seen.insert(record);
        kept->append(item);
    }
    return kept;
}

void shareIdentifiers(plist::Array &catalog, const DatafileRecordsData &records)
{
    // In a sound catalog no two entries are one dictionary, so each piece edits its own.
    plist::Value *items = catalog.items().data();
    parallel::forPieces(size_t(catalog.size()), 8192, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const plist::DictionaryPtr entry = items[i].toDictionary();
            plist::Value *stored = entry ? entry->find_ptr(kIdentifier) : nullptr;
            const QString *text = stored ? stored->stringIf() : nullptr;
            const RecordData *record = text ? records.borrowedRecordForIdentifier(*text) : nullptr;
            if (!record)
                continue;
            const QString identifier = record->identifier();
            // Only an equal text is replaced, so the catalog reads the same afterwards. The
            // assignment overwrites the string that text points to, so text must not be used after
            // it.
            if (identifier == *text)
                *stored = plist::Value(identifier);
        }
    });
}

}  // namespace CatalogCheck
