// The check of a datafile's stored catalog against its records, on arbitrary
// property lists: the counts add up, a catalog is sound exactly when each
// record has one entry and there is nothing else, and what is kept of a
// catalog the user leaves as it is lists records only, each once.

#include "model/CatalogCheck.h"
#include "plist/PropertyList.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto value = plist::readXml(bytes);
    const plist::DictionaryPtr root = value ? value->toDictionary() : nullptr;
    const plist::DictionaryPtr records = root ? root->dictionary(QStringLiteral("Records")) : nullptr;
    if (!records)
        return 0;
    plist::ArrayPtr catalog = root->array(QStringLiteral("Catalog"));
    if (!catalog)
        catalog = plist::Array::make();
    qsizetype recordCount = 0;
    for (const auto &[key, record] : *records)
        recordCount += record.isDictionary() ? 1 : 0;
    const CatalogCheck::Lookup lookup = CatalogCheck::lookupIn(*records);
    const CatalogCheck::Result found = CatalogCheck::check(*catalog, recordCount, lookup);
    if (found.listed + found.duplicates + found.unknown != found.entries || found.listed > found.records ||
        found.records != recordCount)
        std::abort();
    const plist::ArrayPtr kept = CatalogCheck::showableEntries(*catalog, lookup);
    if (kept->size() != found.listed)
        std::abort();
    QSet<QString> seen;
    for (const plist::Value &entry : *kept) {
        const plist::Dictionary *dictionary = entry.dictionaryIf();
        if (!dictionary)
            std::abort();
        const QString identifier = CatalogCheck::identifierOf(*dictionary);
        if (!lookup(identifier) || seen.contains(identifier))
            std::abort();
        seen.insert(identifier);
    }
    if (found.isSound() != (kept->size() == found.entries && found.entries == found.records))
        std::abort();
    if (found.isSound() && found.shown() != found.records)
        std::abort();
    return 0;
}
