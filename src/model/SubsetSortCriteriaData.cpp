/*
 * Keeps two selection criteria, the And and Or flags and the select-all flag as typed values under
 * string keys in the dictionary inherited from the base class. Each getter supplies a default for
 * a key without a value, so a new object reads as select-all and needs no set-up. The getter and
 * setter of a property share one key constant, which keeps them in step. No setter checks its
 * value or touches another key, so callers must keep the settings consistent with each other.
 */
#include "SubsetSortCriteriaData.h"

#include <optional>

namespace {

const QString kSelectAll = QStringLiteral("SubsetSelectAll");
const QString kBasedOnPopup1 = QStringLiteral("SubsetBasedOnPopup1");
// The doubled i belongs to the key, here and for the second criterion. With another spelling, text
// already stored under this one would read back as the empty default.
const QString kBasedOnIdentifier1 = QStringLiteral("SubsetBasedOnIdentifiier1");
const QString kTreatAsPopup1 = QStringLiteral("SubsetTreatAsPopup1");
const QString kWherePopup1 = QStringLiteral("SubsetWherePopup1");
const QString kWhereField1 = QStringLiteral("SubsetWhereField1");
const QString kBasedOnPopup2 = QStringLiteral("SubsetBasedOnPopup2");
const QString kBasedOnIdentifier2 = QStringLiteral("SubsetBasedOnIdentifiier2");
const QString kTreatAsPopup2 = QStringLiteral("SubsetTreatAsPopup2");
const QString kWherePopup2 = QStringLiteral("SubsetWherePopup2");
const QString kWhereField2 = QStringLiteral("SubsetWhereField2");
const QString kAndSelect = QStringLiteral("SubsetAndSelect");
const QString kOrSelect = QStringLiteral("SubsetOrSelect");

// Tells a null string from an empty one: QString() becomes nullopt, while "" stays a present,
// empty string. Testing isEmpty() instead would merge the two cases.
std::optional<QString> given(const QString &string)
{
    return string.isNull() ? std::nullopt : std::optional<QString>(string);
}

}  // namespace

std::shared_ptr<SubsetSortCriteriaData> SubsetSortCriteriaData::criteria()
{
    return std::make_shared<SubsetSortCriteriaData>();
}

std::shared_ptr<SubsetSortCriteriaData> SubsetSortCriteriaData::criteriaWithDictionary(
    const plist::DictionaryPtr &dictionary)
{
    return makeWithDictionary<SubsetSortCriteriaData>(dictionary);
}

// Goes through the same factory as criteriaWithDictionary(), so the same condition on the
// dictionary's format applies to a copy.
std::shared_ptr<QKKeyedAccessorData> SubsetSortCriteriaData::copy() const
{
    return makeWithDictionary<SubsetSortCriteriaData>(dictionary());
}

void SubsetSortCriteriaData::resetSubsetCriteria()
{
    setSelectAllRecords(true);
}

// An absent key means true, the opposite of the And and Or flags.
bool SubsetSortCriteriaData::selectAllRecords() const { return boolForKeyDefaultValue(kSelectAll, true); }
void SubsetSortCriteriaData::setSelectAllRecords(bool selectAll) { setBoolForKey(selectAll, kSelectAll); }

// An unset code reads as 0, which is below 1000 and therefore a field position, not WholeRecord.
qint64 SubsetSortCriteriaData::basedOnPopup1() const { return integerForKeyDefaultValue(kBasedOnPopup1, 0); }
void SubsetSortCriteriaData::setBasedOnPopup1(qint64 code) { setIntegerForKey(code, kBasedOnPopup1); }
QString SubsetSortCriteriaData::basedOnIdentifier1() const
{
    return stringForKeyDefaultValue(kBasedOnIdentifier1, QStringLiteral(""));
}
void SubsetSortCriteriaData::setBasedOnIdentifier1(const QString &identifier)
{
    setStringForKey(given(identifier), kBasedOnIdentifier1);
}
// The default 0 is none of the TreatAs codes, so it leaves the test case-insensitive.
qint64 SubsetSortCriteriaData::treatAsPopup1() const { return integerForKeyDefaultValue(kTreatAsPopup1, 0); }
void SubsetSortCriteriaData::setTreatAsPopup1(qint64 code) { setIntegerForKey(code, kTreatAsPopup1); }
// The default 0 is none of the Where tags, which start at 1000, so a criterion whose operator was
// never set fails for every record.
qint64 SubsetSortCriteriaData::wherePopup1() const { return integerForKeyDefaultValue(kWherePopup1, 0); }
void SubsetSortCriteriaData::setWherePopup1(qint64 tag) { setIntegerForKey(tag, kWherePopup1); }
QString SubsetSortCriteriaData::whereField1() const
{
    return stringForKeyDefaultValue(kWhereField1, QStringLiteral(""));
}
void SubsetSortCriteriaData::setWhereField1(const QString &value) { setStringForKey(given(value), kWhereField1); }

qint64 SubsetSortCriteriaData::basedOnPopup2() const { return integerForKeyDefaultValue(kBasedOnPopup2, 0); }
void SubsetSortCriteriaData::setBasedOnPopup2(qint64 code) { setIntegerForKey(code, kBasedOnPopup2); }
QString SubsetSortCriteriaData::basedOnIdentifier2() const
{
    return stringForKeyDefaultValue(kBasedOnIdentifier2, QStringLiteral(""));
}
void SubsetSortCriteriaData::setBasedOnIdentifier2(const QString &identifier)
{
    setStringForKey(given(identifier), kBasedOnIdentifier2);
}
qint64 SubsetSortCriteriaData::treatAsPopup2() const { return integerForKeyDefaultValue(kTreatAsPopup2, 0); }
void SubsetSortCriteriaData::setTreatAsPopup2(qint64 code) { setIntegerForKey(code, kTreatAsPopup2); }
qint64 SubsetSortCriteriaData::wherePopup2() const { return integerForKeyDefaultValue(kWherePopup2, 0); }
void SubsetSortCriteriaData::setWherePopup2(qint64 tag) { setIntegerForKey(tag, kWherePopup2); }
QString SubsetSortCriteriaData::whereField2() const
{
    return stringForKeyDefaultValue(kWhereField2, QStringLiteral(""));
}
void SubsetSortCriteriaData::setWhereField2(const QString &value) { setStringForKey(given(value), kWhereField2); }

// And and Or are independent flags: setting one does not clear the other, so a switch from And to
// Or takes two calls.
bool SubsetSortCriteriaData::andSelect() const { return boolForKeyDefaultValue(kAndSelect, false); }
void SubsetSortCriteriaData::setAndSelect(bool andSelect) { setBoolForKey(andSelect, kAndSelect); }
bool SubsetSortCriteriaData::orSelect() const { return boolForKeyDefaultValue(kOrSelect, false); }
void SubsetSortCriteriaData::setOrSelect(bool orSelect) { setBoolForKey(orSelect, kOrSelect); }
