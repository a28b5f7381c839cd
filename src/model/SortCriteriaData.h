#pragma once

// What a sort orders the catalog by: a field (or a pseudo field), an optional
// second field appended to the term after a TAB, the sort kind code, case
// sensitivity, the line and word positions of the name and word terms, and the
// descending flag. Stored as a criteria dictionary (only the keys set, plus
// "DataFormat").

#include "QKSortCriteriaData.h"

#include <QString>

#include <memory>

class SortCriteriaData : public QKSortCriteriaData {
public:
    SortCriteriaData() = default;

    static std::shared_ptr<SortCriteriaData> criteria();
    // Nothing when the dictionary is of a newer format.
    static std::shared_ptr<SortCriteriaData> criteriaWithDictionary(const plist::DictionaryPtr &dictionary);

    std::shared_ptr<QKKeyedAccessorData> copy() const override;

    // Sort kind codes ("SortCompareSelector"); any other code sorts as text.
    enum Kind : qint64 {
        TextKind = 1,            // 0 too
        NumberKind = 2,
        StandardDateKind = 3,
        EmailDateKind = 4,
        AllFieldsKind = 5,
        NameKind = 6,
        WordKind = 7,
        PostalKind = 8,
        CreatedDateKind = 9,
        ModifiedDateKind = 10,
        FreeformTextKind = 11,
    };

    // Sort position codes of the name and word terms.
    enum Position : qint64 {
        LastLineOfAddressBlock = -1,     // "SortNameLineNumber"
        LastLineOfText = -2,             // "SortNameLineNumber"
        LastWord = -3,                   // "SortWordNumber"
        FromTopOfAddressBlock = -4,      // "SortWordLineOffset"
        FromBottomOfAddressBlock = -5,
        FromTopOfText = -6,
        FromBottomOfText = -7,
    };

    // "SortPrimaryFieldIdentifier", default "Text". A null string removes the key.
    QString primaryFieldIdentifier() const;
    void setPrimaryFieldIdentifier(const QString &identifier);
    // "SortSecondaryFieldIdentifier", default none (a null string).
    QString secondaryFieldIdentifier() const;
    void setSecondaryFieldIdentifier(const QString &identifier);
    // "SortCompareSelector", default 1: the sort kind code.
    qint64 compareSelector() const;
    void setCompareSelector(qint64 code);
    // "SortCaseSensitive", default NO.
    bool caseSensitive() const;
    void setCaseSensitive(bool caseSensitive);
    // "SortNameLineNumber", default 1.
    qint64 nameLineNumber() const;
    void setNameLineNumber(qint64 number);
    // "SortWordLineNumber", default 1.
    qint64 wordLineNumber() const;
    void setWordLineNumber(qint64 number);
    // "SortWordLineOffset", default 1 (which names no line).
    qint64 wordLineOffset() const;
    void setWordLineOffset(qint64 offset);
    // "SortWordNumber", default 1.
    qint64 wordNumber() const;
    void setWordNumber(qint64 number);
};

using SortCriteriaDataPtr = std::shared_ptr<SortCriteriaData>;
