#pragma once

// The editing commands' tests run the real application (every command folder,
// the main menu on every window) and work its editor windows as a person does:
// the menu item chosen from its menu or its key pressed, text selected in the
// Freeform Text Area with the keyboard, what is seen checked in the window,
// on the clipboard and in the file saved.

#include "AppTestSupport.h"
#include "DatafileFixtures.h"
#include "TestDriver.h"
#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "editor/EditorWindowController.h"
#include "editor/FreeformTextView.h"
#include "model/DatafileSettingsData.h"
#include "model/SubsetSortedData.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/MenuBuilder.h"
#include "platform/widgets/MenuItem.h"
#include "platform/WriteQueue.h"
#include "plist/PropertyList.h"
#include "text/Rtfd.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <memory>
#include <optional>

namespace editingtest {

using datafilefixtures::fieldId;
using datafilefixtures::recordId;

struct Record {
    QStringList values;  // one per field
    QString text;
    QByteArray rtfd;     // empty: none stored
};

struct Datafile {
    QStringList fields;
    QList<int> hiddenFields;  // hidden in List view
    QList<Record> records;
    plist::DictionaryPtr settings = plist::Dictionary::make();
};

inline QString write(const QString &path, const Datafile &d)
{
    QList<plist::DictionaryPtr> fields;
    for (int f = 0; f < d.fields.size(); ++f)
        fields.append(datafilefixtures::fieldDictionary(fieldId(f + 1), d.fields.at(f), 150.0));
    for (int f : d.hiddenFields)
        fields.at(f)->insert(QStringLiteral("Show"), plist::Value(false));
    QList<datafilefixtures::CatalogRecord> records;
    for (int r = 0; r < d.records.size(); ++r) {
        auto values = plist::Dictionary::make();
        for (int f = 0; f < d.records.at(r).values.size(); ++f)
            values->insert(fieldId(f + 1), plist::Value(d.records.at(r).values.at(f)));
        auto record = datafilefixtures::recordDictionary(recordId(r + 1), values, d.records.at(r).text);
        if (!d.records.at(r).rtfd.isEmpty())
            record->insert(QStringLiteral("TextRTFD"), plist::Value(d.records.at(r).rtfd));
        datafilefixtures::setRecordDates(record, 1700000000.0 + r);
        records.append({record, true});
    }
    return datafilefixtures::writeDatafile(path, d.settings, fields, records);
}

// A stored record of the file on disk (null when there is none).
inline plist::DictionaryPtr storedRecord(const QString &path, int record)
{
    const std::optional<plist::Value> root = plist::readFile(path);
    const plist::DictionaryPtr top = root ? root->toDictionary() : nullptr;
    const plist::DictionaryPtr records = top ? top->dictionary(QStringLiteral("Records")) : nullptr;
    return records ? records->dictionary(recordId(record)) : nullptr;
}

// A record's stored rich text, read back ("<none>" as its text when there is none).
inline text::AttributedString storedRichText(const QString &path, int record)
{
    const plist::DictionaryPtr r = storedRecord(path, record);
    const QByteArray rtfd = r ? r->value(QStringLiteral("TextRTFD")).toData() : QByteArray();
    std::optional<text::AttributedString> rich = text::attributedStringFromRtfd(rtfd);
    return rich ? *rich : text::AttributedString(QStringLiteral("<none>"));
}

// The running application with its menus, one test at a time.
class Session {
public:
    Session()
    {
        apptest::resetDefaults();
        m_dir = std::make_unique<QTemporaryDir>();
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->launch();
        m_driver->fireDueTimers();
    }
    ~Session()
    {
        for (Document *document : DocumentController::sharedDocumentController().documents())
            document->close();
        WriteQueue::waitForAll(10000);
        m_driver->processDeferredDeletes();
        m_controller.reset();
        m_driver.reset();
        m_dir.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestDriver &driver() { return *m_driver; }
    MainController &controller() { return *m_controller; }
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Opens the datafile, makes its window active and lets its password gate pass.
    EditorWindowController *open(const QString &path, std::source_location where = std::source_location::current())
    {
        EditorWindowController *wc = datafilefixtures::openEditor(path, where);
        if (!wc)
            return nullptr;
        wc->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(wc->window()))
            testsupport::fail(path + ": the window did not become active", where);
        m_driver->advanceClock(1.1);
        return wc;
    }
    EditorWindowController *open(const QString &name, const Datafile &d,
                                 std::source_location where = std::source_location::current())
    {
        return open(write(path(name), d), where);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;
};

// The item of the action (with the tag, when given) in menu or its submenus, or null.
inline MenuItem *menuItemIn(QMenu *menu, const QString &action, int tag)
{
    for (QAction *a : menu->actions()) {
        auto *item = qobject_cast<MenuItem *>(a);
        if (item && item->actionName() == action && (tag < 0 || item->tag() == tag))
            return item;
        if (QMenu *sub = a->menu(); sub && sub != menu)
            if (MenuItem *found = menuItemIn(sub, action, tag))
                return found;
    }
    return nullptr;
}

// The window's menu item of the action (with the tag, when given), or null.
inline MenuItem *menuItem(EditorWindowController *wc, const QString &action, int tag = -1)
{
    auto *window = qobject_cast<QMainWindow *>(wc->window());
    if (!window || !window->menuBar())
        return nullptr;
    for (QAction *a : window->menuBar()->actions())
        if (QMenu *m = a->menu())
            if (MenuItem *found = menuItemIn(m, action, tag))
                return found;
    return nullptr;
}

// Whether the item is enabled as its menu opens (which validates it); false
// when the window has no such item.
inline bool enabled(EditorWindowController *wc, const QString &action, int tag = -1)
{
    MenuItem *item = menuItem(wc, action, tag);
    if (!item)
        return false;
    for (QObject *o : item->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o))
            Q_EMIT menu->aboutToShow();
    return item->isEnabled();
}

// Opens the item's menu and chooses the item; false when the window has no
// such item or the item is disabled.
inline bool choose(EditorWindowController *wc, const QString &action, int tag = -1)
{
    if (!enabled(wc, action, tag))
        return false;
    menuItem(wc, action, tag)->trigger();
    return true;
}

// The character format of the Freeform Text Area's character at.
inline QTextCharFormat formatInView(EditorWindowController *wc, int at)
{
    QTextCursor c(wc->freeformTextView()->document());
    c.setPosition(at + 1);
    return c.charFormat();
}

// Clicks into the Freeform Text Area and selects characters from..to with the keyboard.
inline void selectInFreeform(EditorWindowController *wc, int from, int to)
{
    FreeformTextView *view = wc->freeformTextView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < from; ++i)
        QTest::keyClick(view, Qt::Key_Right);
    for (int i = from; i < to; ++i)
        QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
}

// Saves with Command-S and waits for the file.
inline void save(EditorWindowController *wc)
{
    QTest::keyClick(wc->window()->focusWidget() ? wc->window()->focusWidget() : wc->window(), Qt::Key_S,
                    Qt::ControlModifier);
    QVERIFY(WriteQueue::waitForAll(10000));
}

}  // namespace editingtest
