#pragma once

// The Window menu's list of open windows. Below the menu's own items it lists
// every visible window that can be a main window, in the order they first
// appeared, by title; the main window carries the check mark. Choosing one
// brings that window to the front and makes it key ("makeKeyAndOrderFront:"),
// a minimised one shown again.

#include "Responder.h"

#include <QAction>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class MenuItem;
class QMenu;
class QWidget;

class WindowMenu : public QObject, public Responder {
    Q_OBJECT
public:
    // The list is rebuilt each time menu opens; the menu keeps its other items.
    explicit WindowMenu(QMenu *menu);
    ~WindowMenu() override;

    // Rebuilds the list now (what opening the menu does).
    void update();
    // The listed windows, in menu order.
    QList<QWidget *> windows() const;

    bool respondsToAction(const QString &action) const override;
    bool performAction(const QString &action, QObject *sender) override;

private:
    static bool isListed(QWidget *window);

    QPointer<QMenu> m_menu;
    QList<QPointer<QWidget>> m_seen;  // in the order first seen
    QList<QPointer<MenuItem>> m_items;
    QHash<const QObject *, QPointer<QWidget>> m_windowOfItem;
    QPointer<QAction> m_separator;
};
