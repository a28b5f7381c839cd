/*
 * Gives named, typed access to the sort settings held in the inherited keyed store. Nothing is
 * cached here: each getter reads its key and falls back to a default, and each setter writes
 * straight through. SortedData reads the settings once as it prepares a sort, so later changes do
 * not alter that sort's work.
 */
#include "SortCriteriaData.h"

#include <optional>

namespace {

// These are the keys of the stored dictionary. Renaming one would make settings already stored
// under the old key read as their defaults.
const QString kPrimary = QStringLiteral("SortPrimaryFieldIdentifier");
const QString kSecondary = QStringLiteral("SortSecondaryFieldIdentifier");
const QString kCompareSelector = QStringLiteral("SortCompareSelector");
const QString kCaseSensitive = QStringLiteral("SortCaseSensitive");
const QString kNameLineNumber = QStringLiteral("SortNameLineNumber");
const QString kWordLineNumber = QStringLiteral("SortWordLineNumber");
const QString kWordLineOffset = QStringLiteral("SortWordLineOffset");
const QString kWordNumber = QStringLiteral("SortWordNumber");

// Maps a null string to no value, which removes the key. An empty string that is not null still
// counts as given.
std::optional<QString> given(const QString &string)
{
    return string.isNull() ? std::nullopt : std::optional<QString>(string);
}

}  // namespace

std::shared_ptr<SortCriteriaData> SortCriteriaData::criteria()
{
    return std::make_shared<SortCriteriaData>();
}

std::shared_ptr<SortCriteriaData> SortCriteriaData::criteriaWithDictionary(const plist::DictionaryPtr &dictionary)
{
    return makeWithDictionary<SortCriteriaData>(dictionary);
}

// Rebuilds the criteria from their dictionary, by the same route as criteriaWithDictionary.
std::shared_ptr<QKKeyedAccessorData> SortCriteriaData::copy() const
{
    return makeWithDictionary<SortCriteriaData>(dictionary());
}

QString SortCriteriaData::primaryFieldIdentifier() const
{
    return stringForKeyDefaultValue(kPrimary, QStringLiteral("Text"));
}

void SortCriteriaData::setPrimaryFieldIdentifier(const QString &identifier)
{
    setStringForKey(given(identifier), kPrimary);
}

// For the kinds that use fields, a non-empty identifier makes SortedData compare joined texts,
// even for NumberKind, which otherwise compares numbers.
QString SortCriteriaData::secondaryFieldIdentifier() const
{
    return stringForKeyDefaultValue(kSecondary, QString());
}

void SortCriteriaData::setSecondaryFieldIdentifier(const QString &identifier)
{
    setStringForKey(given(identifier), kSecondary);
}

qint64 SortCriteriaData::compareSelector() const
{
    return integerForKeyDefaultValue(kCompareSelector, TextKind);
}

// The code is stored unchecked; SortedData treats one outside 1 to 11, such as 0 or 12, as
// TextKind.
void SortCriteriaData::setCompareSelector(qint64 code)
{
    setIntegerForKey(code, kCompareSelector);
}

bool SortCriteriaData::caseSensitive() const
{
    return boolForKeyDefaultValue(kCaseSensitive, false);
}

void SortCriteriaData::setCaseSensitive(bool caseSensitive)
{
    setBoolForKey(caseSensitive, kCaseSensitive);
}

qint64 SortCriteriaData::nameLineNumber() const
{
    return integerForKeyDefaultValue(kNameLineNumber, 1);
}

void SortCriteriaData::setNameLineNumber(qint64 number)
{
    setIntegerForKey(number, kNameLineNumber);
}

qint64 SortCriteriaData::wordLineNumber() const
{
    return integerForKeyDefaultValue(kWordLineNumber, 1);
}

void SortCriteriaData::setWordLineNumber(qint64 number)
{
    setIntegerForKey(number, kWordLineNumber);
}

// The default matches neither address block code, so a word sort reads address blocks only once -4
// or -5 is set.
qint64 SortCriteriaData::wordLineOffset() const
{
    return integerForKeyDefaultValue(kWordLineOffset, 1);
}

void SortCriteriaData::setWordLineOffset(qint64 offset)
{
    setIntegerForKey(offset, kWordLineOffset);
}

qint64 SortCriteriaData::wordNumber() const
{
    return integerForKeyDefaultValue(kWordNumber, 1);
}

void SortCriteriaData::setWordNumber(qint64 number)
{
    setIntegerForKey(number, kWordNumber);
}
