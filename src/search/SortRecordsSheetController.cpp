/*
 * Builds, resets and reads the three controls both sort sheets share: the reverse box, the
 * add-to-sort-tasks box and the title field. makeSortTaskControls has to run first, since
 * resetting and writing use the widgets it creates. A click on the add box decides whether the
 * title can be typed, and writeSortTaskControls finally copies the state into the criteria and the
 * title.
 */
#include "SortRecordsSheetController.h"

#include "Strings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

QLayout *SortRecordsSheetController::makeSortTaskControls(QWidget *parent)
{
    auto *grid = new QGridLayout;
    m_reverseSortCheckbox = new QCheckBox(localizedString(QStringLiteral("Reverse order (descending)")), parent);
    m_reverseSortCheckbox->setObjectName(QStringLiteral("reverseSortCheckbox"));
    m_addToSortTasksCheckbox = new QCheckBox(localizedString(QStringLiteral("Add to Sort Tasks as:")), parent);
    m_addToSortTasksCheckbox->setObjectName(QStringLiteral("addToSortTasksCheckbox"));
    m_sortTaskTitle = new QLineEdit(parent);
    m_sortTaskTitle->setObjectName(QStringLiteral("sortTaskTitle"));
    m_sortTaskTitle->setPlaceholderText(localizedString(QStringLiteral("Sort task title")));
    grid->addWidget(m_reverseSortCheckbox, 0, 0, 1, 2);
    grid->addWidget(m_addToSortTasksCheckbox, 1, 0);
    grid->addWidget(m_sortTaskTitle, 1, 1);
    // A checkbox emits clicked for a user's click but not for setChecked, so a reset does not move
    // the focus.
    connect(m_addToSortTasksCheckbox, &QCheckBox::clicked, this, [this] { handleAddToSortTasksClick(); });
    return grid;
}

void SortRecordsSheetController::handleAddToSortTasksClick()
{
    if (!m_addToSortTasksCheckbox)
        return;
    const bool on = m_addToSortTasksCheckbox->isChecked();
    m_sortTaskTitle->setReadOnly(!on);
    if (on) {
        m_sortTaskTitle->setFocus(Qt::OtherFocusReason);
        m_sortTaskTitle->selectAll();
    }
}

void SortRecordsSheetController::resetSortTaskControls()
{
    m_reverseSortCheckbox->setChecked(false);
    m_addToSortTasksCheckbox->setChecked(false);
    m_sortTaskTitle->clear();
    m_sortTaskTitle->setEnabled(true);
    // Set here because unchecking the box above does not run handleAddToSortTasksClick.
    m_sortTaskTitle->setReadOnly(true);
    m_title = QStringLiteral("");
}

void SortRecordsSheetController::writeSortTaskControls()
{
    // Without criteria the descending flag is dropped, but the title is still set.
    if (m_criteria)
        m_criteria->setDescending(m_reverseSortCheckbox->isChecked());
    m_title = m_addToSortTasksCheckbox->isChecked() ? m_sortTaskTitle->text() : QStringLiteral("");
}
