#pragma once

// The application's main menu. There is one set of menus; every window's menu
// bar shows the same QMenu objects (a menu may sit in several menu bars), so a
// change to a menu shows everywhere. While no datafile window is open, a small
// window of the application's own carries the menu bar, so the menus (and
// their key equivalents) are there with no datafile open.
//
// Every item sends its action along the responder chain and is validated by
// the responder that would perform it.

#include "platform/widgets/MenuBuilder.h"
#include "platform/Responder.h"

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QMenuBar;
class WindowMenu;

class MainMenu : public QObject {
    Q_OBJECT
public:
    explicit MainMenu(QObject *parent = nullptr);
    ~MainMenu() override;

    // The table the menus are built from.
    static QList<MenuItemSpec> standardMenus();

    // The top-level menus, in menu-bar order.
    QList<QMenu *> menus() const { return m_menus; }
    // A top-level menu by its title without the mnemonic ("File") or its object name.
    QMenu *menuNamed(const QString &name) const;
    QMenu *datafilesMenu() const { return menuNamed(QStringLiteral("DatafilesMenu")); }
    // Shared menus that other menus place as submenus.
    QMenu *sortTasksMenu() const { return m_sortTasksMenu; }
    QMenu *scaleMenu() const { return m_scaleMenu; }
    // The Window menu's list of open windows.
    WindowMenu *windowMenu() const { return m_windowMenu; }
    // The first item sending action, in any menu.
    MenuItem *itemWithAction(const QString &action) const;

    // See QKSharedController::addMainMenuItems.
    void addItems(const QString &menuName, const QList<MenuItemSpec> &items, const QString &beforeAction = QString());

    // A new menu bar with the menus, as window's menu bar when it is a QMainWindow.
    QMenuBar *installOn(QWidget *window);

private:
    QMenu *addTopMenu(const QString &title, const QString &objectName, bool beforeDatafiles);
    void insertSpec(QMenu *menu, const MenuItemSpec &spec, QAction *before);

    QList<QMenu *> m_menus;
    QList<QPointer<QMenuBar>> m_bars;
    QMenu *m_sortTasksMenu = nullptr;
    QMenu *m_scaleMenu = nullptr;
    WindowMenu *m_windowMenu = nullptr;
};

// The window that carries the main menu while no datafile window is open.
// It cannot be closed from the menu; closing it from the window manager quits.
class MenuHostWindow : public QMainWindow, public Responder {
    Q_OBJECT
public:
    explicit MenuHostWindow(QWidget *parent = nullptr);

Q_SIGNALS:
    void closeRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
