#pragma once

// What the two sort sheets share: the sort criteria they fill, the reverse
// order, and the title under which a sort is kept as a named sort task (the
// title field can be typed into only while "add to sort tasks" is on). The
// window's sort did-end reads criteria() and title() of either sheet after
// handleOkayClick, then resets the sheet.

#include "QKSheetController.h"
#include "SortCriteriaData.h"

class QCheckBox;
class QLineEdit;
class QLayout;

class SortRecordsSheetController : public QKSheetController {
    Q_OBJECT
public:
    // Writes the controls into the criteria and sets the title.
    virtual void handleOkayClick() = 0;
    // Every control back to its start state, the title "".
    virtual void resetSortRecordsSheet() = 0;

    // On: the title field can be typed into, its text selected; off: it cannot.
    void handleAddToSortTasksClick();

    SortCriteriaDataPtr criteria() const { return m_criteria; }
    void setCriteria(const SortCriteriaDataPtr &criteria) { m_criteria = criteria; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    QCheckBox *reverseSortCheckbox() const { return m_reverseSortCheckbox; }
    QCheckBox *addToSortTasksCheckbox() const { return m_addToSortTasksCheckbox; }
    QLineEdit *sortTaskTitle() const { return m_sortTaskTitle; }

protected:
    // The reverse box, the add-to-sort-tasks box and the title field, in a layout for the sheet to place.
    QLayout *makeSortTaskControls(QWidget *parent);
    // Reverse and add-to-sort-tasks off, the title field empty and not editable, the title "".
    void resetSortTaskControls();
    // The descending flag into the criteria, and the title: the title field's
    // text while add-to-sort-tasks is on, else "".
    void writeSortTaskControls();

private:
    SortCriteriaDataPtr m_criteria;
    QString m_title;
    QCheckBox *m_reverseSortCheckbox = nullptr;
    QCheckBox *m_addToSortTasksCheckbox = nullptr;
    QLineEdit *m_sortTaskTitle = nullptr;
};
