#pragma once

// Small datafiles for the sort, criteria and catalog tests: records with the
// identifiers r0, r1, ... (or given ones), fields by identifier, a field list.

#include "DatafileRecordsData.h"
#include "RecordData.h"
#include "SubsetSortedData.h"
#include "plist/Value.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace catalogtest {

// A field value that is not there at all.
inline const QString missing = QStringLiteral("<missing>");

struct Datafile {
    DatafileRecordsDataPtr records = DatafileRecordsData::collection();
    QStringList fieldIdentifiers;

    RecordDataPtr add(const QString &identifier, const QString &text = QString(),
                      const QList<std::pair<QString, QString>> &fields = {})
    {
        RecordDataPtr record = RecordData::record();
        record->setIdentifier(identifier);
        record->setTextString(text);
        for (const auto &[field, value] : fields) {
            if (value != missing)
                record->fields()->insert(field, plist::Value(value));
        }
        records->setRecordForIdentifier(record, identifier);
        return record;
    }

    plist::ArrayPtr fieldList() const
    {
        auto list = plist::Array::make();
        for (const QString &identifier : fieldIdentifiers) {
            auto definition = plist::Dictionary::make();
            definition->insert(QStringLiteral("Identifier"), plist::Value(identifier));
            definition->insert(QStringLiteral("Name"), plist::Value(identifier));
            list->append(plist::Value(definition));
        }
        return list;
    }

    // A catalog over the records in the order given, everything selected, with this field list.
    SubsetSortedDataPtr catalog(const QStringList &order) const
    {
        auto entries = plist::Array::make();
        for (const QString &identifier : order)
            entries->append(plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(identifier)));
        SubsetSortedDataPtr catalog = SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(entries, records, nullptr);
        catalog->setFieldListProvider([this]() { return fieldList(); });
        return catalog;
    }
};

inline QStringList entryIdentifiers(const SortedData &sorted)
{
    QStringList identifiers;
    for (const plist::Value &entry : *sorted.sortedArray())
        identifiers.append(SortedData::identifierOfEntry(entry));
    return identifiers;
}

// The flags of every entry as "1"/"0" pairs: "10 01 11" is current,previous per entry.
inline QString flagString(const SubsetSortedData &catalog)
{
    QStringList parts;
    for (const plist::Value &value : *catalog.sortedArray()) {
        const plist::DictionaryPtr entry = value.toDictionary();
        const bool current = entry->value(QStringLiteral("CurrentlySelected")).boolReading().value_or(false);
        const bool previous = entry->value(QStringLiteral("PreviouslySelected")).boolReading().value_or(false);
        parts.append(QStringLiteral("%1%2").arg(int(current)).arg(int(previous)));
    }
    return parts.join(QLatin1Char(' '));
}

inline QStringList numbered(int count)
{
    QStringList identifiers;
    for (int i = 0; i < count; ++i)
        identifiers.append(QStringLiteral("r%1").arg(i));
    return identifiers;
}

}  // namespace catalogtest
