/*
 * Copies property-list containers so that changes to a copy leave the original alone.
 */
#include "QKArrayCategories.h"

namespace QKArrayCategories {

plist::ArrayPtr deepCopy(const plist::Array &array)
{
    return array.deepCopy();
}

QList<plist::DictionaryPtr> deepCopy(const QList<plist::DictionaryPtr> &dictionaries)
{
    QList<plist::DictionaryPtr> copies;
    copies.reserve(dictionaries.size());
    // A null entry stays null, so positions match the original list.
    for (const plist::DictionaryPtr &d : dictionaries)
        copies.append(d ? d->deepCopy() : nullptr);
    return copies;
}

}  // namespace QKArrayCategories
