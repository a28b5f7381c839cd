#pragma once

// The Select Records sheet: one criterion, or two joined by And or Or. Each
// criterion is a row of three pop-ups and a value: what to look at (the whole
// record, a field, the freeform text, the created or modified date), how to
// treat it (text with or without case, dates, numbers), the relation (contains,
// equals, begins with, is empty, is later than, is less than...), and the value.
// Every pop-up item carries the code it writes into the selection criteria as
// its tag; a field's item also carries the field's identifier.
//
// The sheet only fills the criteria it was given: the And and Or flags as the
// boxes are clicked, the rest at OK (handleOkayClick, which the window calls
// when the sheet ends with OK). It opens at its start state every time, never
// with the criteria stored in the settings.

#include "QKSheetController.h"
#include "SubsetSortCriteriaData.h"

#include "plist/Value.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class SelectRecordsSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("SelectRecordsSheet"); }

    // The criteria become the sheet's, the pop-ups are filled for the field
    // definitions and the text name (the freeform text's label), every control
    // goes to its start state, and the sheet is begun on window. On OK didEnd gets
    // the sheet (not when delegate is gone); Cancel tells nobody.
    void beginSheetWithCriteria(const SubsetSortCriteriaDataPtr &criteria, const plist::ArrayPtr &fields,
                                const QString &textName, QWidget *window, QObject *delegate, DidEnd didEnd);

    // Empties and fills both based-on pop-ups, showing their first items.
    void addFieldsToBasedOnPopups(const plist::ArrayPtr &fields, const QString &textName);
    // Criterion 1 at "Whole Record", case-insensitive, contains, its value empty;
    // criterion 2 and the And and Or boxes off.
    void resetSelectRecordsSheet();

    // ---- control actions (criterion 1 and 2)
    // The relation and treat-as pop-ups rebuilt for the based-on choice.
    void handleBasedOn1Click() { handleBasedOnClick(0); }
    void handleBasedOn2Click() { handleBasedOnClick(1); }
    // The relation pop-up rebuilt for the treat-as choice.
    void handleTreatAs1Click() { handleTreatAsClick(0); }
    void handleTreatAs2Click() { handleTreatAsClick(1); }
    // The value enabled, or emptied and disabled for "Is Empty" and "Is Not Empty".
    void handleWhere1Click() { handleWhereClick(0); }
    void handleWhere2Click() { handleWhereClick(1); }
    // Criterion 2 on or off, joined with And or Or.
    void handleAndSelectClick() { handleJoinClick(true); }
    void handleOrSelectClick() { handleJoinClick(false); }

    // Enables OK (a value that is enabled must hold text) and the And and Or
    // boxes (criterion 1 complete); answers whether OK is enabled.
    bool maintainButtons() override;
    // Writes the criteria of both rows into the criteria.
    void handleOkayClick();

    // ---- what the controls hold
    bool andSelectControlValue() const;
    bool orSelectControlValue() const;
    // The index of the pop-up's chosen item.
    int basedOnPopup1ControlValue() const;
    int basedOnPopup2ControlValue() const;
    int treatAsPopup1ControlValue() const;
    int treatAsPopup2ControlValue() const;
    int wherePopup1ControlValue() const;
    int wherePopup2ControlValue() const;
    // The value's text when it is enabled, else "".
    QString whereField1ControlValue() const;
    QString whereField2ControlValue() const;

    SubsetSortCriteriaDataPtr criteria() const { return m_criteria; }
    void setCriteria(const SubsetSortCriteriaDataPtr &criteria) { m_criteria = criteria; }
    plist::ArrayPtr fields() const { return m_fields; }
    void setFields(const plist::ArrayPtr &fields) { m_fields = fields; }

    // ---- outlets
    QCheckBox *andSelect() const { return m_andSelect; }
    QCheckBox *orSelect() const { return m_orSelect; }
    QComboBox *basedOnPopup(int criterion) const { return m_rows[criterion].basedOn; }
    QComboBox *treatAsPopup(int criterion) const { return m_rows[criterion].treatAs; }
    QComboBox *wherePopup(int criterion) const { return m_rows[criterion].where; }
    QLineEdit *whereField(int criterion) const { return m_rows[criterion].value; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    struct Criterion {
        QComboBox *basedOn = nullptr;
        QComboBox *treatAs = nullptr;
        QComboBox *where = nullptr;
        QLineEdit *value = nullptr;
    };

    bool hasFields() const;
    void handleBasedOnClick(int row);
    void handleTreatAsClick(int row);
    void handleWhereClick(int row);
    void handleJoinClick(bool andBox);
    void setValueEnabled(int row, bool enabled);
    void activateValue(int row);
    void setBasedOnIdentifier(int row, const QString &identifier);
    // Criterion 2's pop-ups and value off, its value emptied.
    void switchOffCriterion2();
    void setJoinFlags(bool andSelect, bool orSelect);

    SubsetSortCriteriaDataPtr m_criteria;
    plist::ArrayPtr m_fields;
    QCheckBox *m_andSelect = nullptr;
    QCheckBox *m_orSelect = nullptr;
    Criterion m_rows[2];
};
