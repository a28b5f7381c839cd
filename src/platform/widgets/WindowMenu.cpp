/*
 * Rebuilds a menu's list of open windows whenever the menu is about to show. The tracker's
 * stacking order feeds a remembered first-seen order, which is filtered to the windows that
 * qualify, one item each. A chosen item comes back through performAction, which finds its window
 * in the map filled by that rebuild.
 */
#include "WindowMenu.h"

#include "MenuItem.h"
#include "Sheets.h"
#include "WindowTracker.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace {

const QString kAction = QStringLiteral("makeKeyAndOrderFront:");

QString titleOf(const QWidget *window)
{
    // "[*]" is Qt's placeholder for the modified mark, so "Notes[*]" is listed as "Notes"; an
    // empty result falls back to the application's name.
    QString title = window->windowTitle();
    title.remove(QStringLiteral("[*]"));
    return title.isEmpty() ? QApplication::applicationName() : title;
}

}  // namespace

WindowMenu::WindowMenu(QMenu *menu) : QObject(menu), m_menu(menu)
{
    // After the menu's validation of its items: the listed ones need none.
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, &WindowMenu::update);
}

WindowMenu::~WindowMenu() = default;

bool WindowMenu::isListed(QWidget *window)
{
    return window && window->isVisible() && window->isWindow() && !Sheets::isSheet(window) &&
           WindowTracker::canBecomeMainWindow(window);
}

void WindowMenu::update()
{
    if (!m_menu)
        return;
    const QList<QWidget *> ordered = WindowTracker::shared().orderedWindows();
    m_seen.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
    // The tracker knows them front to back; new ones join at the end, back ones first.
    for (auto it = ordered.crbegin(); it != ordered.crend(); ++it) {
        // With nothing seen yet and C, B, A front to back, this gives A, B, C; raising A later
        // leaves the list as it is.
        if (!m_seen.contains(*it))
            m_seen.append(*it);
    }
    for (const QPointer<MenuItem> &item : std::as_const(m_items)) {
        if (item) {
            m_menu->removeAction(item);
            delete item;
        }
    }
    m_items.clear();
    m_windowOfItem.clear();
    const QList<QWidget *> listed = windows();
    if (!m_separator)
        m_separator = m_menu->addSeparator();
    m_separator->setVisible(!listed.isEmpty());
    QWidget *main = WindowTracker::shared().mainWindow();
    for (QWidget *window : listed) {
        auto *item = new MenuItem(titleOf(window), kAction, QString(), m_menu);
        item->setTarget(this);
        item->setState(window == main ? 1 : 0);
        m_menu->addAction(item);
        m_items.append(item);
        m_windowOfItem.insert(item, window);
    }
}

QList<QWidget *> WindowMenu::windows() const
{
    QList<QWidget *> listed;
    // A hidden window is skipped but stays in m_seen, so it gets its old place back when shown
    // again.
    for (const QPointer<QWidget> &w : m_seen) {
        if (isListed(w))
            listed.append(w);
    }
    return listed;
}

bool WindowMenu::respondsToAction(const QString &action) const
{
    return action == kAction;
}

bool WindowMenu::performAction(const QString &action, QObject *sender)
{
    if (action != kAction)
        return false;
    // Null once the window has been destroyed; the action still counts as handled.
    QWidget *window = m_windowOfItem.value(sender);
    if (!window)
        return true;
    if (window->isMinimized())
        window->showNormal();
    WindowTracker::shared().makeKeyAndOrderFront(window);
    return true;
}
