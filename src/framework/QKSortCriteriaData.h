#pragma once

// The base of every sort and selection criteria object: a keyed object with
// the descending flag. Criteria are held as std::shared_ptr; each class makes
// its own objects with criteria() and criteriaWithDictionary().

#include "QKKeyedAccessorData.h"

#include <memory>

class QKSortCriteriaData : public QKKeyedAccessorData {
public:
    QKSortCriteriaData() = default;

    // A new object with every key at its default.
    static std::shared_ptr<QKSortCriteriaData> criteria();
    // A new object made from a criteria dictionary; nothing when it is of a newer format.
    static std::shared_ptr<QKSortCriteriaData> criteriaWithDictionary(const plist::DictionaryPtr &dictionary);

    std::shared_ptr<QKKeyedAccessorData> copy() const override;

    // "QKSortDescending": the sorted order is reversed.
    bool descending() const;
    void setDescending(bool descending);

    static const QString descendingKey;  // "QKSortDescending"
};

using QKSortCriteriaDataPtr = std::shared_ptr<QKSortCriteriaData>;
