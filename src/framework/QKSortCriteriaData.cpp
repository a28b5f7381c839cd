/*
 * Makes and copies sort criteria through makeWithDictionary, and keeps the descending flag as a
 * keyed value rather than a member of its own.
 */
#include "QKSortCriteriaData.h"

const QString QKSortCriteriaData::descendingKey = QStringLiteral("QKSortDescending");

std::shared_ptr<QKSortCriteriaData> QKSortCriteriaData::criteria()
{
    return std::make_shared<QKSortCriteriaData>();
}

std::shared_ptr<QKSortCriteriaData> QKSortCriteriaData::criteriaWithDictionary(const plist::DictionaryPtr &dictionary)
{
    return makeWithDictionary<QKSortCriteriaData>(dictionary);
}

std::shared_ptr<QKKeyedAccessorData> QKSortCriteriaData::copy() const
{
    // Goes by way of the dictionary and makes exactly a QKSortCriteriaData, so a subclass must
    // override this to keep its own type.
    return makeWithDictionary<QKSortCriteriaData>(dictionary());
}

bool QKSortCriteriaData::descending() const
{
    return boolForKeyDefaultValue(descendingKey, false);
}

void QKSortCriteriaData::setDescending(bool descending)
{
    setBoolForKey(descending, descendingKey);
}
