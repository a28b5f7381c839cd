#pragma once

// What the selection and sort tests share: small datafiles written to disk and
// opened as a person opens them, with the main menu's Select, Sort, Edit and
// File menus on every editor window (a stand-in application controller puts
// them there, with the shared Sort Tasks menu, as the application does), the
// commands chosen from those menus, pop-ups chosen from with the keyboard, and
// what a person then sees: the List view's rows and the status line.

#include "DatafileDocument.h"
#include "DatafileFixtures.h"
#include "DatafileSettingsData.h"
#include "EditorStatusBar.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "MenuBuilder.h"
#include "MenuItem.h"
#include "QKPopUpButtonCategories.h"
#include "QKSharedController.h"
#include "SearchRegistration.h"
#include "SortFreeformRecordsSheetController.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "WindowTracker.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <source_location>

namespace selecttest {

using datafilefixtures::fieldId;
using datafilefixtures::recordId;

struct Record {
    QStringList values;  // one per field; an empty string stores nothing
    QString text;
    QDate created = QDate(2007, 1, 1);  // at noon, local time; modified a day later
    QByteArray rtfd = {};               // the styled text, when it has one
};

struct Datafile {
    QStringList fields;
    QList<Record> records;
    QString mode = QStringLiteral("List");
    plist::DictionaryPtr settings = plist::Dictionary::make();
};

inline double noonOf(const QDate &day)
{
    return double(QDateTime(day, QTime(12, 0)).toSecsSinceEpoch());
}

inline QString write(const QString &path, const Datafile &spec)
{
    QList<plist::DictionaryPtr> fields;
    for (int f = 0; f < spec.fields.size(); ++f)
        fields.append(datafilefixtures::fieldDictionary(fieldId(f + 1), spec.fields.at(f), 120.0));
    QList<datafilefixtures::CatalogRecord> records;
    for (int i = 0; i < spec.records.size(); ++i) {
        const Record &r = spec.records.at(i);
        auto values = plist::Dictionary::make();
        for (int f = 0; f < r.values.size(); ++f)
            if (!r.values.at(f).isEmpty())
                values->insert(fieldId(f + 1), plist::Value(r.values.at(f)));
        auto d = datafilefixtures::recordDictionary(recordId(i), values, r.text);
        datafilefixtures::setRecordDates(d, noonOf(r.created));
        d->insert(QStringLiteral("RecordModifiedDate"), plist::Value(plist::Date::fromUnixSeconds(noonOf(r.created.addDays(1)))));
        if (!r.rtfd.isEmpty())
            d->insert(QStringLiteral("TextRTFD"), plist::Value(r.rtfd));
        records.append({d, true});
    }
    spec.settings->insert(QStringLiteral("Mode"), plist::Value(spec.mode));
    return datafilefixtures::writeDatafile(path, spec.settings, fields, records);
}

// The application's menus on every window: the items the command folders add
// to the main menu, with the shared Sort Tasks menu where they place it.
class MenuHost : public QKSharedController {
public:
    MenuHost()
    {
        m_sortTasks.setObjectName(QStringLiteral("SortTasksMenu"));
        setApplicationDelegate(this);
    }
    ~MenuHost() override { setApplicationDelegate(nullptr); }

    QMenu *sortTasksMenu() const override { return &m_sortTasks; }

    QMenuBar *installMainMenu(QWidget *window) override
    {
        auto *main = qobject_cast<QMainWindow *>(window);
        if (!main)
            return nullptr;
        auto *bar = new QMenuBar(main);
        bar->setNativeMenuBar(false);
        // The application's own Edit menu starts with Undo and Redo.
        QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("Edit"));
        MenuBuilder::addItems(edit, {MenuItemSpec::item(QStringLiteral("Undo"), QStringLiteral("undo:"), QStringLiteral("z")),
                                     MenuItemSpec::item(QStringLiteral("Redo"), QStringLiteral("redo:"), QStringLiteral("Z"))});
        for (const QKMainMenuAddition &addition : mainMenuAdditions()) {
            QMenu *menu = bar->findChild<QMenu *>(addition.menuName, Qt::FindDirectChildrenOnly);
            if (!menu) {
                menu = bar->addMenu(addition.menuName);
                menu->setObjectName(addition.menuName);
            }
            for (const MenuItemSpec &spec : addition.items) {
                if (spec.objectName == m_sortTasks.objectName() && spec.action.isEmpty() && spec.submenu.isEmpty())
                    menu->addMenu(&m_sortTasks);
                else
                    MenuBuilder::addItems(menu, {spec});
            }
        }
        main->setMenuBar(bar);
        return bar;
    }

private:
    mutable QMenu m_sortTasks;
};

inline void registerAll()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    datafilefixtures::registerEditor();
    registerSearch();
}

// The common opening of the selection, sort and replace tests: one temporary
// folder for the datafiles a test file writes and, for every test function, a
// fresh test driver and menu host. A test file's initTestCase(), init() and
// cleanup() call prepareTestCase(), startTest() and finishTest(), beside what
// they set up or put back themselves.
class SelectionTestBase : public QObject {
protected:
    QTemporaryDir m_dir;
    std::unique_ptr<MenuHost> m_menus;
    std::unique_ptr<TestDriver> m_driver;

    void prepareTestCase()
    {
        QVERIFY2(m_dir.isValid(), qPrintable(QStringLiteral("the temporary folder: ") + m_dir.errorString()));
        registerAll();
    }
    void startTest()
    {
        m_driver = std::make_unique<TestDriver>();
        m_menus = std::make_unique<MenuHost>();
    }
    // Closes every document and drops the driver and the menus, then fails when
    // the test left a modal unanswered: a failure never leaves a window open
    // for the next test.
    void finishTest()
    {
        const QStringList unexpected = m_driver ? m_driver->unexpected() : QStringList();
        if (m_driver)
            datafilefixtures::closeAllDocuments(*m_driver);
        m_menus.reset();
        m_driver.reset();
        QCOMPARE(unexpected, QStringList());
    }
    // The datafile written into the folder as <stem><n>.nv3 and opened, its window in front.
    EditorWindowController *openWritten(const QString &stem, const Datafile &spec,
                                        std::source_location where = std::source_location::current())
    {
        const QString path = m_dir.filePath(QStringLiteral("%1%2.nv3").arg(stem).arg(++m_files));
        return datafilefixtures::openActiveEditor(write(path, spec), where);
    }

private:
    int m_files = 0;
};

inline QMenu *menuOf(EditorWindowController *wc, const QString &menuName)
{
    QMenuBar *bar = wc->mainWindow() ? wc->mainWindow()->menuBar() : nullptr;
    return bar ? bar->findChild<QMenu *>(menuName, Qt::FindDirectChildrenOnly) : nullptr;
}

// The item of the window's menu that sends the action (with that tag, when given).
inline MenuItem *menuItem(EditorWindowController *wc, const QString &menuName, const QString &action, int tag = -1)
{
    QMenu *menu = menuOf(wc, menuName);
    if (!menu)
        return nullptr;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        auto *item = qobject_cast<MenuItem *>(a);
        if (item && item->actionName() == action && (tag < 0 || item->tag() == tag))
            return item;
    }
    return nullptr;
}

// Whether the item is enabled when its menu opens.
inline bool isEnabled(EditorWindowController *wc, const QString &menuName, const QString &action, int tag = -1)
{
    MenuItem *item = menuItem(wc, menuName, action, tag);
    return item && item->validate();
}

// Chooses the menu item as a person does: only when its menu shows it enabled.
inline bool choose(EditorWindowController *wc, const QString &menuName, const QString &action, int tag = -1)
{
    MenuItem *item = menuItem(wc, menuName, action, tag);
    if (!item || !item->validate())
        return false;
    item->trigger();
    return true;
}

// The Sort Tasks menu's titles, as they are listed when it opens.
inline QStringList sortTaskTitles()
{
    QStringList titles;
    QKSharedController *app = QKSharedController::mainController();
    QMenu *tasks = app ? app->sortTasksMenu() : nullptr;
    if (tasks) {
        MenuItem::validateMenu(tasks);
        const auto actions = tasks->actions();
        for (QAction *a : actions)
            titles.append(a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
    }
    return titles;
}

inline MenuItem *sortTaskItem(const QString &title)
{
    QKSharedController *app = QKSharedController::mainController();
    QMenu *tasks = app ? app->sortTasksMenu() : nullptr;
    const auto actions = tasks ? tasks->actions() : QList<QAction *>();
    for (QAction *a : actions)
        if (a->text() == title)
            return qobject_cast<MenuItem *>(a);
    return nullptr;
}

// Chooses the task from the Sort Tasks menu as a person does: only when the
// opened menu shows it enabled.
inline bool chooseSortTask(const QString &title)
{
    MenuItem *item = sortTaskItem(title);
    if (!item || !item->validate())
        return false;
    item->trigger();
    return true;
}

// The List view's cells of one column, top to bottom.
inline QStringList listColumn(EditorWindowController *wc, int column = 0)
{
    QStringList cells;
    QAbstractItemModel *model = wc->editorTableController()->listTableView()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        cells.append(model->index(r, column).data().toString());
    return cells;
}

inline QString statusLine(EditorWindowController *wc)
{
    return wc->recordNumberButton()->text() + QLatin1Char(' ') + wc->selectionButton()->text();
}

// The first field of the shown record ("-" when none is shown).
inline QString shownName(EditorWindowController *wc)
{
    const RecordDataPtr shown = wc->session().shownRecord();
    return shown ? shown->fields()->value(fieldId(1)).toString(QStringLiteral("")) : QStringLiteral("-");
}

// Clicks a check box or radio button on its box, where a person clicks it (a
// button laid out wider than its text takes clicks on its box and text only).
inline void clickOn(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(qMin(8, button->width() / 2), button->height() / 2));
}

// A pop-up's items as "title=tag", a separator as "-".
inline QString popUpItems(const QComboBox *popUp)
{
    QStringList items;
    for (int i = 0; i < popUp->count(); ++i) {
        const QVariant tag = popUp->itemData(i, QKPopUpButtonCategories::TagRole);
        items.append(tag.isValid() ? popUp->itemText(i) + QLatin1Char('=') + tag.toString() : QStringLiteral("-"));
    }
    return items.join(QStringLiteral(" | "));
}

// Chooses the item of that title with the keyboard, as a person can: the
// arrow keys step through the items (each step chooses the item it lands on).
inline bool chooseItem(QComboBox *popUp, const QString &title)
{
    const int target = popUp->findText(title);
    if (target < 0 || !popUp->isEnabled()) {
        testsupport::fail(QStringLiteral("%1 offers no %2 (it holds: %3)").arg(popUp->objectName(), title, popUpItems(popUp)));
        return false;
    }
    popUp->setFocus();
    for (int steps = 0; popUp->currentIndex() != target && steps < popUp->count(); ++steps)
        QTest::keyClick(popUp, popUp->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    if (popUp->currentIndex() != target) {
        testsupport::fail(QStringLiteral("%1 did not reach %2").arg(popUp->objectName(), title));
        return false;
    }
    return true;
}

// "tab:Name,click:radio,type:word:2": the freeform sort sheet worked as a
// person works it (a tab by its title, a button by its name, a number typed
// into the nameLine, line or word field), then OK.
inline void workFreeformSortSheet(SortFreeformRecordsSheetController *sheet, const QString &steps)
{
    for (const QString &step : steps.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList part = step.split(QLatin1Char(':'));
        if (part.at(0) == QLatin1String("tab")) {
            QTabWidget *tabs = sheet->sortTabView();
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == part.at(1))
                    tabs->setCurrentIndex(i);
            QCOMPARE(tabs->tabText(tabs->currentIndex()), part.at(1));
        } else if (part.at(0) == QLatin1String("click")) {
            auto *button = sheet->window()->findChild<QAbstractButton *>(part.at(1));
            QVERIFY2(button, qPrintable(part.at(1)));
            clickOn(button);
        } else if (part.at(0) == QLatin1String("type")) {
            QLineEdit *field = part.at(1) == QLatin1String("nameLine") ? sheet->nameLineNumberField()
                               : part.at(1) == QLatin1String("line")   ? sheet->lineNumberField()
                                                                       : sheet->wordNumberField();
            field->selectAll();
            QTest::keyClicks(field, part.at(2));
        } else {
            QFAIL("unknown step");
        }
    }
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
}

}  // namespace selecttest
