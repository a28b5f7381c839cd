#include "ListViewSortMenu.h"

#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "MenuItem.h"
#include "SortCriteriaData.h"
#include "Strings.h"
#include "SubsetSortedData.h"

#include <QMenu>
#include <QPointer>

namespace ListViewSortMenu {

namespace {

const QString kTextIdentifier = QStringLiteral("Text");

}  // namespace

const QList<QuickSort> &quickSorts()
{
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

void sortDatafileByCriterionDescending(EditorWindowController *window, qint64 kind, bool descending)
{
    if (!window)
        return;
    const quint64 column = window->sortColumn();
    if (window->nowSyncing())
        return;
    window->endEditing();
    window->updateCurrentRecord();
    window->saveIfDifferentRecord(window->currentRecord());
    window->autoSaveChanges(false);

    const std::shared_ptr<SubsetSortedData> catalog = window->catalog();
    if (!catalog)
        return;
    // A column past the fields names the freeform text.
    const plist::ArrayPtr fields = window->settings()->fields();
    QString identifier = kTextIdentifier;
    if (column < quint64(fields->size())) {
        const plist::DictionaryPtr definition = fields->value(qsizetype(column)).toDictionary();
        identifier = definition ? definition->string(DatafileFieldKey::identifier) : QString();
    }
    const SortCriteriaDataPtr criteria = SortCriteriaData::criteria();
    criteria->setCompareSelector(kind);
    criteria->setDescending(descending);
    criteria->setPrimaryFieldIdentifier(identifier);
    criteria->setSecondaryFieldIdentifier(QString());
    criteria->setCaseSensitive(false);
    catalog->setCriteria(criteria);
    catalog->sort();
    window->loadRecordAtIndex(0);
    window->freshenWindowContentSettings();
    window->setDatafileChanged();
}

void installActions(EditorWindowController *window)
{
    if (!window)
        return;
    const QPointer<EditorWindowController> w(window);
    for (const QuickSort &sort : quickSorts()) {
        if (window->respondsToAction(sort.action))
            continue;
        const qint64 kind = sort.kind;
        const bool descending = sort.descending;
        window->addWindowAction(
            sort.action, [w, kind, descending](QObject *) { sortDatafileByCriterionDescending(w, kind, descending); },
            [w](ValidatedItem &) { return w && !w->nowSyncing(); });
    }
}

QMenu *makeSortMenu(EditorWindowController *window, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("sortMenu"));
    const QList<QuickSort> &sorts = quickSorts();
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
