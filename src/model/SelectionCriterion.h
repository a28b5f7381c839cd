#pragma once

// The test of one selection criterion against one record, prepared once for a
// pass over the catalog: the value is normalised, read as a date or a number
// once, not once per record.
//
// Texts are searched as the platform's standard search does: ignoring case
// unless asked, canonically equivalent Unicode forms equal, an empty value
// never found. A missing record, field value or text reads as empty.

#include "FieldTextReading.h"
#include "RecordData.h"

#include <QString>
#include <QStringList>

#include <optional>

class SelectionCriterion {
public:
    // The criterion of an operator tag (SubsetSortCriteriaData::Where); a tag
    // outside the table fails for every record. fieldListIdentifiers is the
    // field list the whole-record tests read.
    static SelectionCriterion withWherePopup(qint64 wherePopup, qint64 basedOnPopup, const QString &fieldIdentifier,
                                             const QString &whereField, qint64 treatAsPopup,
                                             const QStringList &fieldListIdentifiers,
                                             const FieldNumberReader &numbers = FieldNumberReader());

    static SelectionCriterion contains(qint64 basedOnPopup, const QString &fieldIdentifier, const QString &whereField,
                                       bool caseSensitive, bool negative, const QStringList &fieldListIdentifiers);
    static SelectionCriterion textEquals(qint64 basedOnPopup, const QString &fieldIdentifier, const QString &whereField,
                                         bool caseSensitive, bool negative, const QStringList &fieldListIdentifiers);
    static SelectionCriterion beginsWith(qint64 basedOnPopup, const QString &fieldIdentifier, const QString &whereField,
                                         bool caseSensitive, bool negative);
    static SelectionCriterion isEmpty(qint64 basedOnPopup, const QString &fieldIdentifier, bool negative);
    // desiredResult: -1 the subject is earlier than the value, 0 the same instant, 1 later.
    static SelectionCriterion dateComparison(qint64 basedOnPopup, const QString &fieldIdentifier,
                                             const QString &whereField, int desiredResult, bool negative);
    // greater: the field's number must be greater than the value's, else less.
    static SelectionCriterion isLessThan(const QString &fieldIdentifier, const QString &whereField, bool greater,
                                         const FieldNumberReader &numbers = FieldNumberReader());
    static SelectionCriterion numberEquals(const QString &fieldIdentifier, const QString &whereField, bool negative,
                                           const FieldNumberReader &numbers = FieldNumberReader());

    bool test(const RecordData *record) const;
    bool test(const RecordDataPtr &record) const { return test(record.get()); }

private:
    enum class Kind { Fail, Contains, TextEquals, BeginsWith, IsEmpty, Date, LessThan, GreaterThan, NumberEquals };

    SelectionCriterion() = default;
    bool found(const QString &subject) const;
    bool testText(const RecordData *record) const;
    bool testDate(const RecordData *record) const;
    bool testNumber(const RecordData *record) const;
    QString fieldValue(const RecordData *record) const;

    Kind m_kind = Kind::Fail;
    bool m_negative = false;
    qint64 m_basedOn = 0;
    QString m_fieldIdentifier;
    QString m_value;  // canonical form, for the text tests
    Qt::CaseSensitivity m_case = Qt::CaseInsensitive;
    QStringList m_fieldList;
    int m_desiredResult = 0;
    std::optional<plist::Date> m_valueDate;
    double m_valueNumber = 0.0;
    FieldNumberReader m_numbers;
};
