/*
 * Fixes the keyed collection's element type to RecordData and adds two ways to make one, empty or
 * filled from a dictionary.
 */
#pragma once

// The records of one datafile: identifier -> RecordData.

#include "QKKeyedCollectionData.h"
#include "RecordData.h"

#include <memory>

class DatafileRecordsData : public QKKeyedCollectionData<RecordData> {
public:
    DatafileRecordsData() = default;

    // Each call makes a new collection.
    static std::shared_ptr<DatafileRecordsData> collection() { return std::make_shared<DatafileRecordsData>(); }

    // The records of a datafile's "Records" dictionary (see initWithDictionaryForClass).
    template<class S = RecordData>
    static std::shared_ptr<DatafileRecordsData> collectionWithDictionaryForClass(const plist::DictionaryPtr &dictionary)
    {
        // Made empty and then filled by the base's init, which is given S as the class to use.
        auto records = std::make_shared<DatafileRecordsData>();
        records->template initWithDictionaryForClass<S>(dictionary);
        return records;
    }

    QString className() const override;
};

using DatafileRecordsDataPtr = std::shared_ptr<DatafileRecordsData>;
