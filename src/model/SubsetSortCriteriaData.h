#pragma once

// The selection criteria: up to two criteria (based-on code, field identifier,
// treat-as code, operator tag, value as typed) joined by And or Or, and the
// select-all flag. It also carries the sort keys of its base class, which a
// selection does not use. The catalog runs the test (SubsetSortedData).

#include "SortCriteriaData.h"

#include <QString>

#include <memory>

class SubsetSortCriteriaData : public SortCriteriaData {
public:
    SubsetSortCriteriaData() = default;

    static std::shared_ptr<SubsetSortCriteriaData> criteria();
    // Nothing when the dictionary is of a newer format.
    static std::shared_ptr<SubsetSortCriteriaData> criteriaWithDictionary(const plist::DictionaryPtr &dictionary);

    std::shared_ptr<QKKeyedAccessorData> copy() const override;

    // Based-on codes below 1000 are field positions.
    enum BasedOn : qint64 {
        WholeRecord = 1000,
        CreatedDate = 1001,
        ModifiedDate = 1002,
        FreeformText = 1003,
    };
    // Treat-as codes; only CaseSensitiveText changes a test.
    enum TreatAs : qint64 {
        Text = 1000,
        CaseSensitiveText = 1001,
        Dates = 1002,
        Numbers = 1003,
    };
    // Criterion operator tags; any other tag fails for every record.
    enum Where : qint64 {
        Contains = 1000,
        DoesNotContain = 1001,
        TextIs = 1002,
        TextIsNot = 1003,
        BeginsWith = 1004,
        DoesNotBeginWith = 1005,
        IsEmpty = 1006,
        IsNotEmpty = 1007,
        IsSameDate = 1008,
        IsNotSameDate = 1009,
        IsLaterThan = 1010,
        IsEarlierThan = 1011,
        IsLessThan = 1012,
        IsGreaterThan = 1013,
        NumberEquals = 1014,
        NumberDoesNotEqual = 1015,
    };

    // Sets select-all and nothing else (And and Or keep their values).
    void resetSubsetCriteria();
    // Leaves the criteria as they are.
    void removeAllObjects() override {}

    // "SubsetSelectAll", default YES: every record passes.
    bool selectAllRecords() const;
    void setSelectAllRecords(bool selectAll);

    // Criterion 1.
    qint64 basedOnPopup1() const;                      // "SubsetBasedOnPopup1", 0
    void setBasedOnPopup1(qint64 code);
    QString basedOnIdentifier1() const;                // "SubsetBasedOnIdentifiier1", ""
    void setBasedOnIdentifier1(const QString &identifier);
    qint64 treatAsPopup1() const;                      // "SubsetTreatAsPopup1", 0
    void setTreatAsPopup1(qint64 code);
    qint64 wherePopup1() const;                        // "SubsetWherePopup1", 0
    void setWherePopup1(qint64 tag);
    QString whereField1() const;                       // "SubsetWhereField1", ""
    void setWhereField1(const QString &value);

    // Criterion 2.
    qint64 basedOnPopup2() const;
    void setBasedOnPopup2(qint64 code);
    QString basedOnIdentifier2() const;
    void setBasedOnIdentifier2(const QString &identifier);
    qint64 treatAsPopup2() const;
    void setTreatAsPopup2(qint64 code);
    qint64 wherePopup2() const;
    void setWherePopup2(qint64 tag);
    QString whereField2() const;
    void setWhereField2(const QString &value);

    // "SubsetAndSelect", default NO: criterion 2 is used, joined with And (wins over Or).
    bool andSelect() const;
    void setAndSelect(bool andSelect);
    // "SubsetOrSelect", default NO: criterion 2 is used, joined with Or.
    bool orSelect() const;
    void setOrSelect(bool orSelect);
};

using SubsetSortCriteriaDataPtr = std::shared_ptr<SubsetSortCriteriaData>;
