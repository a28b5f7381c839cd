/*
 * Builds a menu from a fixed table of quick sorts. makeSortMenu walks the table of quickSorts in
 * order and makes one item for each row, with the window as the target of its action. No sorting
 * happens here.
 */
#include "ListViewSortMenu.h"

#include "EditorWindowController.h"
#include "MenuItem.h"
#include "SortCriteriaData.h"
#include "Strings.h"

#include <QMenu>

namespace ListViewSortMenu {

const QList<QuickSort> &quickSorts()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid. The
    // titles are kept untranslated and looked up when a menu is made.
    static const QList<QuickSort> sorts{
        {QStringLiteral("sortAlpha:"), QStringLiteral("Sort Alphabetically"), SortCriteriaData::TextKind, false},
        {QStringLiteral("sortAlphaReverse:"), QStringLiteral("Sort Alphabetically, Descending"),
         SortCriteriaData::TextKind, true},
        {QStringLiteral("sortNumeric:"), QStringLiteral("Sort Numerically"), SortCriteriaData::NumberKind, false},
        {QStringLiteral("sortNumericReverse:"), QStringLiteral("Sort Numerically, Descending"),
         SortCriteriaData::NumberKind, true},
        // Every date sort compares as e-mail dates: the mail import relies on it.
        {QStringLiteral("sortAsStandardDates:"), QStringLiteral("Sort as Standard Dates"),
         SortCriteriaData::EmailDateKind, false},
        {QStringLiteral("sortAsEmailDates:"), QStringLiteral("Sort as E-mail Dates"), SortCriteriaData::EmailDateKind,
         false},
        {QStringLiteral("sortAsStandardDatesReverse:"), QStringLiteral("Sort as Standard Dates, Descending"),
         SortCriteriaData::EmailDateKind, true},
        {QStringLiteral("sortAsEmailDatesReverse:"), QStringLiteral("Sort as E-mail Dates, Descending"),
         SortCriteriaData::EmailDateKind, true},
    };
    return sorts;
}

QMenu *makeSortMenu(EditorWindowController *window, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("sortMenu"));
    const QList<QuickSort> &sorts = quickSorts();
    // Rows 0 and 1 sort text, 2 and 3 numbers, 4 to 7 dates. The separators go by these positions,
    // so adding or moving a row in the table means adjusting them.
    for (qsizetype i = 0; i < sorts.size(); ++i) {
        // Text, numbers, dates.
        if (i == 2 || i == 4)
            menu->addSeparator();
        auto *item = new MenuItem(localizedString(sorts.at(i).title), sorts.at(i).action, QString(), menu);
        item->setTarget(window);
        menu->addAction(item);
    }
    return menu;
}

}  // namespace ListViewSortMenu
