#pragma once

// The sort sheet of a datafile with fields: the field to sort by (or the
// freeform text, or the created or modified date), an optional second field
// that breaks ties when values compare as text, how values compare (text
// without or with case, standard dates, e-mail dates, numbers), the reverse
// order, and a title under which the sort is kept as a named sort task.
//
// The sheet only fills the sort criteria it was given and its title
// (handleOkayClick, which the window calls when the sheet ends with OK); it
// opens at its start state every time.

#include "SortRecordsSheetController.h"

#include "plist/Value.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;

class SortFieldBasedRecordsSheetController : public SortRecordsSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("SortFieldBasedRecordsSheet"); }

    // Keeps the criteria, fills the pop-ups for the field definitions and the
    // text name, resets the controls and begins the sheet on window. On OK didEnd
    // gets the sheet (not when delegate is gone); Cancel tells nobody.
    void beginSheetWithCriteria(const SortCriteriaDataPtr &criteria, const plist::ArrayPtr &fields,
                                const QString &textName, QWidget *window, QObject *delegate, DidEnd didEnd);
    void addFieldsToPopups(const plist::ArrayPtr &fields, const QString &textName);
    void resetSortRecordsSheet() override;
    void handleOkayClick() override;

    // ---- control actions
    void handlePrimaryPopupClick();
    void handleSecondaryCheckboxClick();
    // The text comparisons offer the tie-breaking field; the others do not.
    void handleCaseInsensitiveClick() { compareAsText(); }
    void handleCaseSensitiveClick() { compareAsText(); }
    void handleStandardDatesClick() { compareAsOther(); }
    void handleEmailDatesClick() { compareAsOther(); }
    void handleNumbersClick() { compareAsOther(); }

    plist::ArrayPtr fields() const { return g_fields; }
    void setFields(const plist::ArrayPtr &fields) { g_fields = fields; }

    // ---- outlets
    QRadioButton *asCaseInsensitiveText() const { return m_asCaseInsensitiveText; }
    QRadioButton *asCaseSensitiveText() const { return m_asCaseSensitiveText; }
    QRadioButton *asStandardDates() const { return m_asStandardDates; }
    QRadioButton *asEmailDates() const { return m_asEmailDates; }
    QRadioButton *asNumbers() const { return m_asNumbers; }
    QComboBox *primaryPopup() const { return m_primaryPopup; }
    QComboBox *secondaryPopup() const { return m_secondaryPopup; }
    QCheckBox *secondarySort() const { return m_secondarySort; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    void compareAsText();
    void compareAsOther();
    bool comparesAsText() const;
    QList<QRadioButton *> compareCells() const;

    plist::ArrayPtr g_fields;
    QButtonGroup *m_compareGroup = nullptr;
    QRadioButton *m_asCaseInsensitiveText = nullptr;
    QRadioButton *m_asCaseSensitiveText = nullptr;
    QRadioButton *m_asStandardDates = nullptr;
    QRadioButton *m_asEmailDates = nullptr;
    QRadioButton *m_asNumbers = nullptr;
    QComboBox *m_primaryPopup = nullptr;
    QComboBox *m_secondaryPopup = nullptr;
    QCheckBox *m_secondarySort = nullptr;
};
