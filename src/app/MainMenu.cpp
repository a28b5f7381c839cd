/*
 * Builds one set of menus from a table of specs and shows it in any number of menu bars. The
 * constructor and later calls of addItems share one path: addTopMenu makes a menu and insertSpec
 * fills it. The list of menus fixes their order and owns them, while the bars are held by weak
 * pointers, so a menu added late reaches the bars already installed and destroyed bars drop out.
 * The two shared submenus must exist before any spec is inserted, because insertSpec compares
 * names with theirs. The host window at the end turns an attempt to close it into a signal.
 */
#include "MainMenu.h"

#include "platform/widgets/MenuItem.h"
#include "platform/widgets/TextFormatting.h"
#include "platform/widgets/WindowMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>

#include <algorithm>

namespace {

QString plainTitle(QString title)
{
    // Removes every ampersand, doubled ones too: "&File" gives "File". The result serves for
    // comparing and building names, not for display.
    return title.remove(QLatin1Char('&'));
}

// The letter after the title's "&", lower-cased; none without one.
QChar mnemonicOf(const QString &title)
{
    // Stops one short of the end, so a trailing "&" has no letter and nothing is read past the
    // title.
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title.at(i) != QLatin1Char('&'))
            continue;
        if (title.at(i + 1) != QLatin1Char('&'))
            return title.at(i + 1).toLower();
        // A doubled "&&" is a literal ampersand, so both are skipped: "A&&B&C" gives "c", not "b".
        ++i;
    }
    return QChar();
}

// The title with an Alt letter of its own in the bar: the first of its letters
// no other menu of the bar uses. A title that has one keeps it.
QString withMnemonic(const QString &title, const QList<QMenu *> &menus)
{
    // A letter the title brings itself is not checked against the other menus.
    if (!mnemonicOf(title).isNull())
        return title;
    QString used;
    // A menu without a mnemonic adds a null character, which is harmless because only letters and
    // digits are looked up below.
    for (const QMenu *menu : menus)
        used += mnemonicOf(menu->title());
    // With "f" and "e" taken, "Feed" passes over its first three letters and becomes "Fee&d".
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        if (c.isLetterOrNumber() && !used.contains(c.toLower()))
            return title.left(i) + QLatin1Char('&') + title.mid(i);
    }
    // With every letter taken the title stays as it is and has no Alt letter.
    return title;
}

MenuItemSpec named(MenuItemSpec spec, const QString &objectName)
{
    // The object name gives code a fixed handle on the menu that does not depend on its shown
    // title.
    spec.objectName = objectName;
    return spec;
}

}  // namespace

// The order here is the menu bar's order. "DatafilesMenu" and "WindowMenu" are looked up by these
// exact names, in addTopMenu and the constructor, so renaming them here alone breaks placement and
// the window list. The case of a key equivalent matters: "w" is Close and "W" is Close All.
QList<MenuItemSpec> MainMenu::standardMenus()
{
    using S = MenuItemSpec;
    return {
        named(S::menu(QStringLiteral("&File"),
                      {S::item(QStringLiteral("Open..."), QStringLiteral("openDocument:"), QStringLiteral("o")),
                       S::separator(),
                       S::item(QStringLiteral("Close"), QStringLiteral("performClose:"), QStringLiteral("w")),
                       S::item(QStringLiteral("Close All"), QStringLiteral("closeAllOpenDatafiles:"), QStringLiteral("W")),
                       S::item(QStringLiteral("Save"), QStringLiteral("saveDocument:"), QStringLiteral("s")),
                       S::item(QStringLiteral("Save As..."), QStringLiteral("saveDocumentAs:"), QStringLiteral("S")),
                       S::item(QStringLiteral("Revert to Saved"), QStringLiteral("revertDocumentToSaved:")),
                       S::separator(),
                       S::item(QStringLiteral("Quit Norvane Pro"), QStringLiteral("quit:"), QStringLiteral("q"))}),
              QStringLiteral("FileMenu")),
        named(S::menu(QStringLiteral("&Edit"),
                      {S::item(QStringLiteral("Undo"), QStringLiteral("undo:"), QStringLiteral("z")),
                       S::item(QStringLiteral("Redo"), QStringLiteral("redo:"), QStringLiteral("Z")),
                       S::separator(),
                       S::item(QStringLiteral("Cut"), QStringLiteral("cut:"), QStringLiteral("x")),
                       S::item(QStringLiteral("Copy"), QStringLiteral("copy:"), QStringLiteral("c")),
                       S::item(QStringLiteral("Paste"), QStringLiteral("paste:"), QStringLiteral("v")),
                       S::item(QStringLiteral("Delete"), QStringLiteral("delete:")),
                       S::item(QStringLiteral("Select All"), QStringLiteral("selectAll:"), QStringLiteral("a")),
                       S::separator(),
                       S::item(QStringLiteral("Spelling"), QStringLiteral("showGuessPanel:"), QStringLiteral(":")),
                       S::item(QStringLiteral("Check Spelling"), QStringLiteral("checkSpelling:")),
                       S::separator(),
                       S::item(QStringLiteral("Preferences..."), QStringLiteral("startPreferences:"), QStringLiteral(","))}),
              QStringLiteral("EditMenu")),
        TextFormatting::formatMenu(),
        // The first three items stay when the datafiles below them are rebuilt.
        named(S::menu(QStringLiteral("&Datafiles"),
                      {S::item(QStringLiteral("Datafile Hot Keys..."), QStringLiteral("startDatafileHotKeys:")),
                       S::item(QStringLiteral("Change Datafiles Folder..."), QStringLiteral("resetDatafilesFolder:")),
                       S::item(QStringLiteral("Show Datafiles Folder"), QStringLiteral("revealDatafilesFolderInFinder:"))}),
              QStringLiteral("DatafilesMenu")),
        named(S::menu(QStringLiteral("&Window"),
                      {S::item(QStringLiteral("Minimize"), QStringLiteral("performMiniaturize:"), QStringLiteral("m"))}),
              QStringLiteral("WindowMenu")),
        named(S::menu(QStringLiteral("&Help"),
                      {S::item(QStringLiteral("Norvane Pro Help"), QStringLiteral("helpGuide:"), QString(QChar(0xF704)),
                               FunctionKeyMask),  // F1
                       S::item(QStringLiteral("Transition Guide"), QStringLiteral("helpTransitionGuide:")),
                       S::separator(),
                       S::item(QStringLiteral("Check for Updates..."), QStringLiteral("checkForUpdates:")),
                       S::separator(),
                       S::item(QStringLiteral("Norvane Web Site"), QStringLiteral("helpAppSite:")),
                       S::item(QStringLiteral("Send Feedback"), QStringLiteral("helpFeedback:")),
                       S::item(QStringLiteral("Email Support"), QStringLiteral("helpEmail:")),
                       S::item(QStringLiteral("Order Norvane Pro"), QStringLiteral("helpOrders:")),
                       S::separator(),
                       S::item(QStringLiteral("About Norvane Pro"), QStringLiteral("orderFrontStandardAboutPanel:"))}),
              QStringLiteral("HelpMenu")),
    };
}

MainMenu::MainMenu(QObject *parent) : QObject(parent)
{
    // Made before the table is read, since insertSpec dereferences both menus. The titles are only
    // starting values; a spec that places one may replace its title.
    m_sortTasksMenu = MenuBuilder::newMenu(QStringLiteral("Sort Tasks"));
    m_sortTasksMenu->setObjectName(QStringLiteral("SortTasksMenu"));
    m_scaleMenu = MenuBuilder::newMenu(QStringLiteral("Scale"));
    m_scaleMenu->setObjectName(QStringLiteral("ScaleMenu"));
    const auto table = standardMenus();
    for (const MenuItemSpec &spec : table) {
        // The table is already in order, so each menu is appended. Passing true would put Window
        // and Help in front of Datafiles.
        QMenu *menu = addTopMenu(spec.title, spec.objectName, false);
        for (const MenuItemSpec &item : spec.submenu)
            insertSpec(menu, item, nullptr);
    }
    // Must follow the loop: menuNamed finds the Window menu only once it has been added.
    m_windowMenu = new WindowMenu(menuNamed(QStringLiteral("WindowMenu")));
}

MainMenu::~MainMenu()
{
    // The menus belong to no widget (every menu bar only shows them).
    for (QMenu *menu : std::as_const(m_menus))
        delete menu;
    // The shared menus are not in m_menus, and placing them with insertMenu gives no ownership to
    // the menus that show them.
    delete m_sortTasksMenu;
    delete m_scaleMenu;
}

QMenu *MainMenu::addTopMenu(const QString &title, const QString &objectName, bool beforeDatafiles)
{
    // The letter is chosen against the menus added so far, so the order of adding decides who gets
    // a contested one.
    QMenu *menu = MenuBuilder::newMenu(withMnemonic(title, m_menus));
    // Without an object name one is derived from the title, so "Records" becomes "RecordsMenu".
    menu->setObjectName(objectName.isEmpty() ? plainTitle(title) + QStringLiteral("Menu") : objectName);
    // Added menus go before the Datafiles menu, so Datafiles, Window and Help stay last.
    qsizetype at = m_menus.size();
    // The position stays at the end when beforeDatafiles is false or there is no Datafiles menu.
    for (qsizetype i = 0; beforeDatafiles && i < m_menus.size(); ++i) {
        if (m_menus.at(i)->objectName() == QLatin1String("DatafilesMenu")) {
            at = i;
            break;
        }
    }
    // Read before the insertion shifts the list. With the standard six menus, Datafiles is at
    // index 3; the new menu takes 3 and Datafiles moves to 4.
    QMenu *next = at < m_menus.size() ? m_menus.at(at) : nullptr;
    m_menus.insert(at, menu);
    // Bars deleted with their windows leave null pointers, which must go before the loop below
    // dereferences them.
    m_bars.removeIf([](const QPointer<QMenuBar> &bar) { return bar.isNull(); });
    for (const auto &bar : std::as_const(m_bars))
        bar->insertMenu(next ? next->menuAction() : nullptr, menu);
    return menu;
}

QMenu *MainMenu::menuNamed(const QString &name) const
{
    for (QMenu *menu : m_menus) {
        // Either name will do, so "File" and "FileMenu" find the same menu. The match is
        // case-sensitive and the first in bar order wins.
        if (menu->objectName() == name || plainTitle(menu->title()) == name)
            return menu;
    }
    return nullptr;
}

MenuItem *MainMenu::itemWithAction(const QString &action) const
{
    for (QMenu *menu : m_menus) {
        if (MenuItem *item = MenuBuilder::itemWithAction(menu, action))
            return item;
    }
    return nullptr;
}

// Puts one spec in front of the given action, or at the end when that is null.
void MainMenu::insertSpec(QMenu *menu, const MenuItemSpec &spec, QAction *before)
{
    // A spec with no action, no submenu and no separator flag is a placeholder: its object name
    // says which shared menu goes here. One with any other name falls through to the ordinary
    // builder.
    const bool placesSharedMenu = spec.action.isEmpty() && spec.submenu.isEmpty() && !spec.isSeparator;
    if (placesSharedMenu && (spec.objectName == m_sortTasksMenu->objectName() ||
                             spec.objectName == m_scaleMenu->objectName())) {
        QMenu *shared = spec.objectName == m_scaleMenu->objectName() ? m_scaleMenu : m_sortTasksMenu;
        // There is only one shared menu object, so a new title shows wherever it is placed.
        if (!spec.title.isEmpty())
            shared->setTitle(spec.title);
        menu->insertMenu(before, shared);
        return;
    }
    // Built on a scratch menu by the table builder, then moved into place.
    QMenu scratch;
    MenuBuilder::addItems(&scratch, {spec});
    const auto built = scratch.actions();
    for (QAction *a : built) {
        scratch.removeAction(a);
        // Whatever the scratch menu still owns is deleted with it on return, so submenus and
        // actions get the real menu as parent. The window flags are passed along because
        // QWidget::setParent without them would clear the popup flag and make the submenu an
        // ordinary child widget.
        if (QMenu *sub = a->menu<QMenu *>(); sub && sub->parent() == &scratch)
            sub->setParent(menu, sub->windowFlags());
        else if (a->parent() == &scratch)
            a->setParent(menu);
        // Inserting each in front of the same action keeps their order: A then B before X gives A,
        // B, X.
        menu->insertAction(before, a);
    }
}

void MainMenu::addItems(const QString &menuName, const QList<MenuItemSpec> &items, const QString &beforeAction)
{
    QMenu *menu = menuNamed(menuName);
    // An unknown name makes a new top-level menu with that name as its title.
    if (!menu)
        menu = addTopMenu(menuName, QString(), true);
    // Stays null, so the items are appended, when no action is named or none matches.
    QAction *before = nullptr;
    if (!beforeAction.isEmpty()) {
        const auto actions = menu->actions();
        for (QAction *a : actions) {
            // Only the menu's direct entries are searched, not its submenus, and actions that are
            // not MenuItem objects are passed over.
            if (auto *item = qobject_cast<MenuItem *>(a); item && item->actionName() == beforeAction) {
                before = a;
                break;
            }
        }
    }
    for (const MenuItemSpec &spec : items)
        insertSpec(menu, spec, before);
}

QMenuBar *MainMenu::installOn(QWidget *window)
{
    if (!window)
        return nullptr;
    auto *bar = new QMenuBar(window);
    // Keeps the bar inside its window where the platform would otherwise move it to a system-wide
    // menu bar.
    bar->setNativeMenuBar(false);
    for (QMenu *menu : std::as_const(m_menus))
        bar->addMenu(menu);
    // A widget that is neither a main window nor has a layout just gets the bar as a child, and
    // the caller must position it.
    if (auto *main = qobject_cast<QMainWindow *>(window))
        main->setMenuBar(bar);
    else if (QLayout *layout = window->layout())
        layout->setMenuBar(bar);
    m_bars.removeIf([](const QPointer<QMenuBar> &b) { return b.isNull(); });
    // Registered so that addTopMenu can add later menus to this bar too. The window owns the bar,
    // hence the weak pointer.
    m_bars.append(bar);
    return bar;
}

// The application name is read once here, so it must be set before the window is made.
MenuHostWindow::MenuHostWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MenuHostWindow"));
    setWindowTitle(QApplication::applicationName());
    auto *label = new QLabel(QApplication::applicationName(), this);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    setCentralWidget(label);
    resize(480, 120);
    // The menu bar's window: closing it from the menu would leave nothing to reach the menus with.
    Responder::addAction(QStringLiteral("performClose:"), [](QObject *) {}, [](ValidatedItem &) { return false; });
}

// The width only grows: with a bar needing 620, a window 480 wide becomes 620, while a need of 400
// leaves it at 480. It is measured at every show, so menus added while the window was hidden are
// counted.
void MenuHostWindow::showEvent(QShowEvent *event)
{
    // Wide enough for every menu's title: no menu (Help, which the first-start
    // notice points to) hides behind the menu bar's overflow button.
    if (QWidget *bar = menuWidget())
        resize(std::max(width(), bar->sizeHint().width()), height());
    QMainWindow::showEvent(event);
}

void MenuHostWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open, and the receiver of the signal decides what
    // follows. A call of close() ends here too, so code that wants the window gone must hide or
    // delete it.
    event->ignore();
    Q_EMIT closeRequested();
}
