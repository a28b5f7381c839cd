#pragma once

// Working a sheet's controls as a person does: typing into its text fields,
// clicking its boxes and buttons, choosing from its pop-ups, ticking the check
// boxes of its tables. Each helper answers whether the control took the action
// (a disabled control takes none, as for a person).

#include "WindowController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

namespace sheettest {

// The sheet controller of a dialog the test driver handed over.
template <class Sheet>
Sheet *sheetOf(QWidget *dialog)
{
    return qobject_cast<Sheet *>(WindowController::controllerForWidget(dialog));
}

// The whole text selected, then typed over (an empty text deletes it).
inline bool typeInto(QLineEdit *edit, const QString &text)
{
    if (!edit || !edit->isEnabled())
        return false;
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    return edit->text() == text;
}

// A click where a check box or radio button draws its indicator.
inline bool click(QAbstractButton *button)
{
    if (!button || !button->isEnabled())
        return false;
    const bool before = button->isChecked();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    return !button->isCheckable() || button->isChecked() != before || button->autoExclusive();
}

// The item with the title chosen with the arrow keys, as from the keyboard.
inline bool choose(QComboBox *popUp, const QString &title)
{
    if (!popUp || !popUp->isEnabled())
        return false;
    popUp->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(popUp, Qt::Key_Home);
    for (int i = 0; i < popUp->count() && popUp->currentText() != title; ++i)
        QTest::keyClick(popUp, Qt::Key_Down);
    return popUp->currentText() == title;
}

// A click on the check box of a table cell.
inline void clickCheckBox(QTableView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

}  // namespace sheettest
