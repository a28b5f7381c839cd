/*
 * Turns an operator code and its operands into a prepared criterion, then tests records against
 * it. The factories read the value once, as composed text, a date or a number, and keep it with a
 * kind and a negation flag. For each record, test() picks the text, date, number or emptiness
 * check by that kind. Each check applies the negation itself, because they differ in what a
 * missing operand means: a negated text test passes on a missing text, while a date or number test
 * fails.
 */
#include "SelectionCriterion.h"

#include "SubsetSortCriteriaData.h"

#include <algorithm>

namespace {

using Criteria = SubsetSortCriteriaData;

// A text without characters from U+0300 on is in composed form already (most
// texts are): canonically equivalent texts are equal in that form.
bool mayNeedComposing(QStringView text)
{
    // One pass finds the highest code unit: "é" as U+00E9 stays below the limit, while "e"
    // followed by U+0301 reaches it. Surrogates lie above it too, so text outside the basic plane
    // is normalised as well.
    char16_t highest = 0;
    for (QChar c : text)
        highest = std::max(highest, c.unicode());
    return highest >= 0x300;
}

// Puts the criterion's value in the form that found() gives each subject. Both sides must use the
// same form, or equivalent spellings would not match.
QString canonical(const QString &text)
{
    return mayNeedComposing(text) ? text.normalized(QString::NormalizationForm_C) : text;
}

}  // namespace

// An operator and its opposite share one factory and differ in the negative flag. Of the
// treatAsPopup codes only CaseSensitiveText has an effect; the others ignore case. The number
// operators take no basedOnPopup, so they read the field whatever it says.
SelectionCriterion SelectionCriterion::withWherePopup(qint64 wherePopup, qint64 basedOnPopup,
                                                      const QString &fieldIdentifier, const QString &whereField,
                                                      qint64 treatAsPopup, const QStringList &fieldListIdentifiers,
                                                      const FieldNumberReader &numbers)
{
    const bool caseSensitive = treatAsPopup == Criteria::CaseSensitiveText;
    switch (wherePopup) {
    case Criteria::Contains:
    case Criteria::DoesNotContain:
        return contains(basedOnPopup, fieldIdentifier, whereField, caseSensitive,
                        wherePopup == Criteria::DoesNotContain, fieldListIdentifiers);
    case Criteria::TextIs:
    case Criteria::TextIsNot:
        return textEquals(basedOnPopup, fieldIdentifier, whereField, caseSensitive, wherePopup == Criteria::TextIsNot,
                          fieldListIdentifiers);
    case Criteria::BeginsWith:
    case Criteria::DoesNotBeginWith:
        return beginsWith(basedOnPopup, fieldIdentifier, whereField, caseSensitive,
                          wherePopup == Criteria::DoesNotBeginWith);
    case Criteria::IsEmpty:
    case Criteria::IsNotEmpty:
        return isEmpty(basedOnPopup, fieldIdentifier, wherePopup == Criteria::IsNotEmpty);
    case Criteria::IsSameDate:
    case Criteria::IsNotSameDate:
        // The third operand is the comparison result wanted: 0 for the same date, 1 for later and
        // -1 for earlier. Only the first has a negated form here.
        return dateComparison(basedOnPopup, fieldIdentifier, whereField, 0, wherePopup == Criteria::IsNotSameDate);
    case Criteria::IsLaterThan:
        return dateComparison(basedOnPopup, fieldIdentifier, whereField, 1, false);
    case Criteria::IsEarlierThan:
        return dateComparison(basedOnPopup, fieldIdentifier, whereField, -1, false);
    case Criteria::IsLessThan:
    case Criteria::IsGreaterThan:
        // Greater is a kind of its own, not a negated less: with 5 on both sides neither may pass.
        return isLessThan(fieldIdentifier, whereField, wherePopup == Criteria::IsGreaterThan, numbers);
    case Criteria::NumberEquals:
    case Criteria::NumberDoesNotEqual:
        return numberEquals(fieldIdentifier, whereField, wherePopup == Criteria::NumberDoesNotEqual, numbers);
    default:
        return SelectionCriterion();
    }
}

// Also the base of textEquals and beginsWith, which replace only the kind afterwards. A change to
// how the value or the case is prepared here therefore reaches all three text tests.
SelectionCriterion SelectionCriterion::contains(qint64 basedOnPopup, const QString &fieldIdentifier,
                                                const QString &whereField, bool caseSensitive, bool negative,
                                                const QStringList &fieldListIdentifiers)
{
    SelectionCriterion criterion;
    criterion.m_kind = Kind::Contains;
    criterion.m_basedOn = basedOnPopup;
    criterion.m_fieldIdentifier = fieldIdentifier;
    criterion.m_value = canonical(whereField);
    criterion.m_case = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    criterion.m_negative = negative;
    criterion.m_fieldList = fieldListIdentifiers;
    return criterion;
}

SelectionCriterion SelectionCriterion::textEquals(qint64 basedOnPopup, const QString &fieldIdentifier,
                                                  const QString &whereField, bool caseSensitive, bool negative,
                                                  const QStringList &fieldListIdentifiers)
{
    SelectionCriterion criterion = contains(basedOnPopup, fieldIdentifier, whereField, caseSensitive, negative,
                                            fieldListIdentifiers);
    criterion.m_kind = Kind::TextEquals;
    return criterion;
}

SelectionCriterion SelectionCriterion::beginsWith(qint64 basedOnPopup, const QString &fieldIdentifier,
                                                  const QString &whereField, bool caseSensitive, bool negative)
{
    // The field list stays empty because testText does not look through the fields for this kind.
    SelectionCriterion criterion = contains(basedOnPopup, fieldIdentifier, whereField, caseSensitive, negative, {});
    criterion.m_kind = Kind::BeginsWith;
    return criterion;
}

SelectionCriterion SelectionCriterion::isEmpty(qint64 basedOnPopup, const QString &fieldIdentifier, bool negative)
{
    SelectionCriterion criterion;
    criterion.m_kind = Kind::IsEmpty;
    criterion.m_basedOn = basedOnPopup;
    criterion.m_fieldIdentifier = fieldIdentifier;
    criterion.m_negative = negative;
    return criterion;
}

SelectionCriterion SelectionCriterion::dateComparison(qint64 basedOnPopup, const QString &fieldIdentifier,
                                                      const QString &whereField, int desiredResult, bool negative)
{
    SelectionCriterion criterion;
    criterion.m_kind = Kind::Date;
    criterion.m_basedOn = basedOnPopup;
    criterion.m_fieldIdentifier = fieldIdentifier;
    criterion.m_desiredResult = desiredResult;
    criterion.m_negative = negative;
    // If the text gives no date this stays unset, and testDate then fails every record.
    criterion.m_valueDate = criteriaDateFromText(whereField);
    return criterion;
}

SelectionCriterion SelectionCriterion::isLessThan(const QString &fieldIdentifier, const QString &whereField,
                                                  bool greater, const FieldNumberReader &numbers)
{
    SelectionCriterion criterion;
    criterion.m_kind = greater ? Kind::GreaterThan : Kind::LessThan;
    criterion.m_fieldIdentifier = fieldIdentifier;
    // The reader is kept so that field values are later read by the same rules as the criterion's
    // value.
    criterion.m_numbers = numbers;
    criterion.m_valueNumber = numbers.numberOrZero(whereField);
    return criterion;
}

SelectionCriterion SelectionCriterion::numberEquals(const QString &fieldIdentifier, const QString &whereField,
                                                    bool negative, const FieldNumberReader &numbers)
{
    // Reuses isLessThan for the number and the reader; the kind it set is replaced at once, so the
    // false passed for greater has no effect.
    SelectionCriterion criterion = isLessThan(fieldIdentifier, whereField, false, numbers);
    criterion.m_kind = Kind::NumberEquals;
    criterion.m_negative = negative;
    return criterion;
}

// Gives a null string for a missing record, fields dictionary or entry. It goes through
// existingFields(), which makes no dictionary, so threads may call it on the same record.
QString SelectionCriterion::fieldValue(const RecordData *record) const
{
    if (!record)
        return QString();
    const plist::Dictionary *fields = record->existingFields();
    const plist::Value *value = fields ? fields->find_ptr(m_fieldIdentifier) : nullptr;
    return value ? value->toString() : QString();
}

// Tells whether the value matches one text, before any negation. The caller applies m_negative, so
// an empty value finds nothing here and a negated criterion with an empty value passes every
// record.
bool SelectionCriterion::found(const QString &subject) const
{
    if (m_value.isEmpty() || subject.isEmpty())
        return false;
    QString composed;
    if (mayNeedComposing(subject))
        composed = subject.normalized(QString::NormalizationForm_C);
    // Normalising a non-empty subject gives a non-null string, so a null one means the subject
    // could be used as it is, without a copy.
    const QString &form = composed.isNull() ? subject : composed;
    switch (m_kind) {
    case Kind::Contains:
        return form.indexOf(m_value, 0, m_case) >= 0;
    case Kind::TextEquals:
        // The length check rejects most unequal texts before their characters are compared.
        return form.size() == m_value.size() && form.compare(m_value, m_case) == 0;
    case Kind::BeginsWith:
        return form.startsWith(m_value, m_case);
    default:
        return false;
    }
}

// Negation comes last, over the whole result. With text "red" and a listed field "blue", a
// whole-record DoesNotContain "blue" fails, since one hit in either place is enough. A missing
// record has no hit and so passes a negated test.
bool SelectionCriterion::testText(const RecordData *record) const
{
    bool result = false;
    // Tests run side by side on many records: each thread decodes texts into its own buffer.
    thread_local QString buffer;
    if (m_basedOn == Criteria::FreeformText) {
        // The string returned may be the buffer itself, so it is used up by found() before the
        // next call can overwrite it.
        result = record && found(record->textStringIn(buffer));
    } else if (m_basedOn == Criteria::WholeRecord) {
        result = record && found(record->textStringIn(buffer));
        // The listed fields are read only when the freeform text had no match, and the first match
        // ends the loop.
        if (!result && record && m_kind != Kind::BeginsWith) {
            const plist::Dictionary *fields = record->existingFields();
            for (const QString &identifier : m_fieldList) {
                const plist::Value *value = fields ? fields->find_ptr(identifier) : nullptr;
                if (value && found(value->toString())) {
                    result = true;
                    break;
                }
            }
        }
    } else {
        result = found(fieldValue(record));
    }
    return result != m_negative;
}

// Compares the record's date with the value's as -1, 0 or 1 and checks that against the wanted
// result. With the subject at 100 seconds and the value at 200 the result is -1: IsEarlierThan
// passes, IsLaterThan fails and IsNotSameDate passes.
bool SelectionCriterion::testDate(const RecordData *record) const
{
    // A value or subject that is no date fails the criterion, negated or not.
    if (!m_valueDate || !record)
        return false;
    std::optional<plist::Date> subject;
    if (m_basedOn == Criteria::CreatedDate)
        subject = record->createdDate();
    else if (m_basedOn == Criteria::ModifiedDate)
        subject = record->modifiedDate();
    else if (m_basedOn == Criteria::WholeRecord || m_basedOn == Criteria::FreeformText)
        subject = criteriaDateFromText(record->textString());
    else
        subject = criteriaDateFromText(fieldValue(record));
    if (!subject)
        return false;
    const double a = subject->secondsSinceReference;
    const double b = m_valueDate->secondsSinceReference;
    const int result = a < b ? -1 : (a > b ? 1 : 0);
    return (result == m_desiredResult) != m_negative;
}

bool SelectionCriterion::testNumber(const RecordData *record) const
{
    const QString value = fieldValue(record);
    // An empty field fails before it is read as a number, so it is neither less than 5 nor passes
    // NumberDoesNotEqual 5.
    if (value.isEmpty())
        return false;
    const double number = m_numbers.numberOrZero(value);
    switch (m_kind) {
    case Kind::LessThan:
        return number < m_valueNumber;
    case Kind::GreaterThan:
        return number > m_valueNumber;
    case Kind::NumberEquals:
        // Only equality looks at m_negative; isLessThan leaves it false for the two ordering
        // kinds.
        return (number == m_valueNumber) != m_negative;
    default:
        return false;
    }
}

bool SelectionCriterion::test(const RecordData *record) const
{
    switch (m_kind) {
    case Kind::Fail:
        return false;
    case Kind::Contains:
    case Kind::TextEquals:
    case Kind::BeginsWith:
        return testText(record);
    case Kind::IsEmpty: {
        // A missing record counts as empty on both paths, so it passes IsEmpty and fails
        // IsNotEmpty.
        const bool empty = m_basedOn == Criteria::FreeformText ? (!record || record->isTextStringEmpty())
                                                                : fieldValue(record).isEmpty();
        return empty != m_negative;
    }
    case Kind::Date:
        return testDate(record);
    case Kind::LessThan:
    case Kind::GreaterThan:
    case Kind::NumberEquals:
        return testNumber(record);
    }
    return false;
}
