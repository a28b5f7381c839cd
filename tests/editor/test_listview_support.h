#pragma once

// What the List view tests share beyond the table tests' datafiles: opening a
// datafile that was left in List view, the List table's header, right-click
// menus and switching back to Basic view as the window offers it.

#include "test_fieldtable_support.h"

#include "ActionRouter.h"
#include "MenuItem.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace listtest {

using namespace tabletest;

inline Datafile inListView(Datafile spec)
{
    spec.settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
    return spec;
}

// A window may save once its password gate has run (a moment after it opened).
inline void letTheWindowSave(TestDriver &driver)
{
    driver.advanceClock(1.1);
}

inline QHeaderView *header(EditorTableController *tc)
{
    return tc->listTableView()->horizontalHeader();
}

inline QPoint sectionCenter(QHeaderView *h, int section)
{
    return QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
}

inline void clickHeader(QHeaderView *h, int section, Qt::KeyboardModifiers keys)
{
    QTest::mouseClick(h->viewport(), Qt::LeftButton, keys, sectionCenter(h, section));
}

// Drags the right edge of a header section by dx, as a person widens a column.
inline void dragSectionEdge(QHeaderView *h, int section, int dx)
{
    const int edge = h->sectionViewportPosition(section) + h->sectionSize(section) - 1;
    const QPoint from(edge, h->height() / 2);
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(h->viewport(), from + QPoint(dx / 2, 0));
    QTest::mouseMove(h->viewport(), from + QPoint(dx, 0));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
}

// A right click on a cell; the menu that opens stays open (null when none opens).
inline QMenu *rightClickCell(QAbstractItemView *table, int row, int column)
{
    const QPoint at = cellCenter(table, row, column);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

inline MenuItem *itemWithAction(QMenu *menu, const QString &action)
{
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions())
        if (auto *item = qobject_cast<MenuItem *>(a); item && item->actionName() == action)
            return item;
    return nullptr;
}

// Chooses the menu's item of that action with the mouse; false when it has none.
inline bool choose(QMenu *menu, const QString &action)
{
    MenuItem *item = itemWithAction(menu, action);
    if (!item)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return true;
}

// The window's view switch; where the window has no such command yet, the mode
// is switched as that command would leave it.
inline void switchToBasicView(EditorWindowController *wc)
{
    if (ActionRouter::sendAction(QStringLiteral("switchView:"), nullptr, wc->window()))
        return;
    wc->settings()->setMode(EditorTableController::BasicMode);
    wc->editorTableController()->changeMode(EditorTableController::BasicMode);
}

inline QStringList column(QAbstractItemView *table, int c)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts.append(cell(table, row, c));
    return texts;
}

// A value of the stored file: the settings' key, or a key of the field definition at index.
inline plist::Value storedSetting(const QString &path, const QString &key, int field = -1)
{
    const std::optional<plist::Value> root = plist::readFile(path);
    const plist::DictionaryPtr top = root ? root->toDictionary() : nullptr;
    const plist::DictionaryPtr settings = top ? top->dictionary(QStringLiteral("Settings")) : nullptr;
    if (!settings)
        return plist::Value();
    if (field < 0)
        return settings->value(key);
    const plist::ArrayPtr fields = settings->array(QStringLiteral("Fields"));
    const plist::DictionaryPtr definition = fields ? fields->value(field).toDictionary() : nullptr;
    return definition ? definition->value(key) : plist::Value();
}

}  // namespace listtest
