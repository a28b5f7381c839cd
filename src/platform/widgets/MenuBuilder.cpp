/*
 * Turns tables of MenuItemSpec into menus and finds items in them again. buildMenu() and
 * buildMenuBar() make each menu with newMenu() and fill it through addItems(), which calls itself
 * for submenus; the itemWith... functions walk the finished menus. The menus are KeyTextMenu
 * objects, which correct the key text before it is drawn and take over size and place when a menu
 * bar opens them with too little room. That takes two steps: sizeHint() asks for too much height
 * while the menu is opening, and the Show event then sets the real geometry.
 */
#include "MenuBuilder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <optional>

namespace {

// Swallows Alt and AltGr going down or up before the watched menu sees them; other keys pass as
// usual.
class OptionKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Alt || key == Qt::Key_AltGr)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Menus scroll where they are taller than the room they have.
QStyle *scrollingMenuStyle()
{
    class ScrollingMenuStyle : public QProxyStyle {
    public:
        using QProxyStyle::QProxyStyle;
        int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                      QStyleHintReturn *returnData) const override
        {
            if (hint == SH_Menu_Scrollable)
                return 1;
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    };
    // One style serves all the menus, because QWidget::setStyle() does not take ownership. The
    // QPointer lets it be made anew should it have been destroyed. It is built from the
    // application style's name, since a QProxyStyle given the style object itself would take that
    // over.
    static QPointer<QStyle> style;
    if (!style)
        style = new ScrollingMenuStyle(QApplication::style()->name());
    return style.data();
}

class KeyTextMenu : public QMenu {
public:
    KeyTextMenu(const QString &title, QWidget *parent) : QMenu(title, parent)
    {
        setStyle(scrollingMenuStyle());
        // m_opening holds from here until the Show event, the time in which QMenu works out size
        // and place. Outside it sizeHint() gives the natural size.
        connect(this, &QMenu::aboutToShow, this, [this] { m_opening = true; });
        connect(this, &QMenu::aboutToHide, this, [this] { m_opening = false; });
    }

    // A menu opened from a menu bar that fits neither below nor above its
    // title claims to be taller than the screen, which makes Qt scroll it;
    // it is then put back under its title (Qt would move it up and aside).
    QSize sizeHint() const override
    {
        QSize size = QMenu::sizeHint();
        // One more than the screen's height is enough to count as too tall. With 500 pixels above
        // the title, 515 below and a screen of 1080, a menu of 700 asks for 1081, while one of 510
        // fits below and keeps its size.
        if (const auto room = roomAroundTitle(); m_opening && room && !room->holds(size.height()))
            size.setHeight(std::max(size.height(), room->screenHeight + 1));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenu::initStyleOption(option, action);
        // Only the key text the menu appended: a title that brings its own tab keeps its markers.
        if (!action || action->text().contains(QLatin1Char('\t')))
            return;
        const qsizetype tab = option->text.indexOf(QLatin1Char('\t'));
        // Doubles the markers after the tab only, so "Bold\tCtrl+&" becomes "Bold\tCtrl+&&" and a
        // mnemonic in the title still works.
        if (tab >= 0)
            option->text = option->text.left(tab + 1) +
                           option->text.mid(tab + 1).replace(QLatin1Char('&'), QStringLiteral("&&"));
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_opening) {
            m_opening = false;
            // Asks QMenu's own hint, not the enlarged one, so this makes the same decision as
            // sizeHint() did. The height is then cut to the room under the title, and the rest is
            // reached by scrolling.
            if (const auto room = roomAroundTitle(); room && !room->holds(QMenu::sizeHint().height()))
                setGeometry(room->below.x(), room->below.y(), width(), std::min(height(), room->heightBelow()));
        }
        return QMenu::event(event);
    }

private:
    struct Room {
        QPoint below;  // the menu's place under the title
        int heightAbove = 0;
        int bottom = 0;  // of the screen's available area
        int screenHeight = 0;
        // QRect::bottom() is the last row inside the area, hence the 1: from row 525 to row 1039
        // there are 515 rows.
        int heightBelow() const { return bottom - below.y() + 1; }
        bool holds(int height) const { return height <= heightBelow() || height <= heightAbove; }
    };

    // The room around the menu's title in the menu bar that is opening it.
    std::optional<Room> roomAroundTitle() const
    {
        const auto objects = menuAction()->associatedObjects();
        for (QObject *object : objects) {
            auto *bar = qobject_cast<QMenuBar *>(object);
            // The menu's action may sit in several places; only a visible bar that has it active
            // now is opening it. For a context menu or submenu there is no such bar, and the
            // result is empty.
            if (!bar || !bar->isVisible() || bar->activeAction() != menuAction())
                continue;
            const QRect title = bar->actionGeometry(menuAction());
            const QPoint below = bar->mapToGlobal(title.bottomLeft() + QPoint(0, 1));
            const QScreen *screen = QGuiApplication::screenAt(below);
            // A title partly off the screens can put the point on none of them; the bar's own
            // screen stands in.
            if (!screen)
                screen = bar->screen();
            if (!screen)
                return std::nullopt;
            const QRect available = screen->availableGeometry();
            return Room{below, bar->mapToGlobal(title.topLeft()).y() - available.top(), available.bottom(),
                        screen->geometry().height()};
        }
        return std::nullopt;
    }

    bool m_opening = false;
};

}  // namespace

namespace MenuBuilder {

QMenu *newMenu(const QString &title, QWidget *parent)
{
    return new KeyTextMenu(title, parent);
}

void addItems(QMenu *menu, const QList<MenuItemSpec> &items)
{
    for (const MenuItemSpec &spec : items) {
        // An entry becomes a submenu only when it has entries of its own and no action. One with
        // both becomes a plain item and its submenu is ignored.
        if (spec.isSeparator) {
            menu->addSeparator();
        } else if (!spec.submenu.isEmpty() && spec.action.isEmpty()) {
            // Made as a child of menu, because addMenu() does not take ownership.
            QMenu *sub = newMenu(spec.title, menu);
            menu->addMenu(sub);
            if (!spec.objectName.isEmpty())
                sub->setObjectName(spec.objectName);
            addItems(sub, spec.submenu);
        } else {
            auto *item = new MenuItem(spec.title, spec.action, QString(), menu);
            item->setKeyEquivalentModifierMask(spec.modifierMask);
            item->setKeyEquivalent(spec.keyEquivalent);
            item->setTag(spec.tag);
            if (!spec.objectName.isEmpty())
                item->setObjectName(spec.objectName);
            menu->addAction(item);
        }
    }
}

QMenu *buildMenu(const QString &title, const QList<MenuItemSpec> &items, QWidget *parent)
{
    QMenu *menu = newMenu(title, parent);
    addItems(menu, items);
    return menu;
}

void buildMenuBar(QMenuBar *bar, const QList<MenuItemSpec> &menus)
{
    // Only the title, object name and submenu of a top-level entry are used here; an action or key
    // in it has no effect.
    for (const MenuItemSpec &spec : menus) {
        QMenu *menu = newMenu(spec.title, bar);
        bar->addMenu(menu);
        if (!spec.objectName.isEmpty())
            menu->setObjectName(spec.objectName);
        addItems(menu, spec.submenu);
    }
}

namespace {

// The first menu item in menu or its submenus that matches.
template <typename Match>
MenuItem *firstItemIn(QMenu *menu, const Match &matches)
{
    if (!menu)
        return nullptr;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        // Depth first in menu order: an item is tested before its own submenu, and that submenu is
        // searched before the next item. Actions without a submenu give a null menu, which ends
        // the recursion.
        if (auto *item = qobject_cast<MenuItem *>(a); item && matches(*item))
            return item;
        if (MenuItem *found = firstItemIn(a->menu<QMenu *>(), matches))
            return found;
    }
    return nullptr;
}

template <typename Match>
MenuItem *firstItemIn(QMenuBar *bar, const Match &matches)
{
    if (!bar)
        return nullptr;
    const auto actions = bar->actions();
    for (QAction *a : actions) {
        // The titles in the bar are not tested themselves, only what is in their menus.
        if (MenuItem *found = firstItemIn(a->menu<QMenu *>(), matches))
            return found;
    }
    return nullptr;
}

}  // namespace

MenuItem *itemWithAction(QMenu *menu, const QString &action)
{
    return firstItemIn(menu, [&action](const MenuItem &item) { return item.actionName() == action; });
}

MenuItem *itemWithAction(QMenuBar *bar, const QString &action)
{
    return firstItemIn(bar, [&action](const MenuItem &item) { return item.actionName() == action; });
}

MenuItem *itemWithShortcut(QMenuBar *bar, const QKeySequence &keys)
{
    return firstItemIn(bar, [&keys](const MenuItem &item) {
        // An empty sequence matches another empty one exactly, so without the first test empty
        // keys would find the first item that has no shortcut. A partial match, where keys only
        // begins with the item's shortcut, does not count.
        return !item.shortcut().isEmpty() && item.shortcut().matches(keys) == QKeySequence::ExactMatch;
    });
}

MenuItem *itemWithTag(QMenu *menu, int tag)
{
    if (!menu)
        return nullptr;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        // Submenus are not searched, so their tags may repeat those used here. Items keep tag 0
        // unless their spec gives another, so looking for 0 finds the first of those.
        if (auto *item = qobject_cast<MenuItem *>(a); item && item->tag() == tag)
            return item;
    }
    return nullptr;
}

void keepOpenWhileOptionIsHeld(QMenu *menu)
{
    static const QString name = QStringLiteral("OptionKeyFilter");
    // The named child marks a menu that already has its filter. Only direct children count,
    // because a submenu is a child of its menu and may carry a filter of its own.
    if (!menu || menu->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new OptionKeyFilter(menu);
    filter->setObjectName(name);
    // Covers this menu alone; a submenu needs its own call. The filter is the menu's child and
    // goes with it.
    menu->installEventFilter(filter);
}

}  // namespace MenuBuilder
