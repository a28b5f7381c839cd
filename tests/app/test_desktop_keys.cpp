// The keys of the menus on a Linux desktop: each command's key as its menu
// shows it, the key pressed where a person types (the find box, a field, the
// freeform text) doing the command, no key that a common desktop keeps for
// itself, an Alt letter of its own for every menu of the menu bar, and the
// toolbar's tool tips naming the same keys.

#include "EditingTestSupport.h"

#include "editor/EditorTableController.h"
#include "editor/EditorToolbarController.h"
#include "editor/FieldEditor.h"
#include "platform/widgets/Toolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace editingtest;

namespace {

// Three records of fields A and B, each with a line of freeform text.
Datafile threeRecords()
{
    Datafile d;
    d.fields = {QStringLiteral("A"), QStringLiteral("B")};
    d.records = {{{QStringLiteral("a1"), QStringLiteral("b1")}, QStringLiteral("one"), {}},
                 {{QStringLiteral("a2"), QStringLiteral("b2")}, QStringLiteral("two"), {}},
                 {{QStringLiteral("a3"), QStringLiteral("b3")}, QStringLiteral("three"), {}}};
    return d;
}

// Keys that GNOME, KDE, Xfce or their window managers take before an
// application sees them, or that no desktop lets through the same way.
bool reservedByADesktop(const QKeySequence &sequence)
{
    const QKeyCombination key = sequence[0];
    const Qt::KeyboardModifiers mods = key.keyboardModifiers() & ~Qt::KeypadModifier;
    // Super opens the overview and is the window manager's own modifier.
    if (mods & Qt::MetaModifier)
        return true;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    static const QList<QKeySequence> taken{
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T),       // a terminal
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L),       // locks the screen
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D),       // shows the desktop
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Delete),  // logs out
        QKeySequence(Qt::CTRL | Qt::Key_Escape),            // the application menu
        QKeySequence(Qt::ALT | Qt::Key_Tab),                // window switching
        QKeySequence(Qt::ALT | Qt::Key_Space),              // the window menu
    };
    if (taken.contains(QKeySequence(key)))
        return true;
    // Ctrl+Alt+arrows switch workspaces (with Shift they take the window along).
    if ((mods & ctrlAlt) == ctrlAlt &&
        (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right || key.key() == Qt::Key_Up || key.key() == Qt::Key_Down))
        return true;
    // Alt with F1 to F10 is the window manager's.
    return mods == Qt::AltModifier && key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F10;
}

// Every menu item of the window's menu bar, its submenus' items included, with the menu path.
void collectItems(QMenu *menu, const QString &path, QList<std::pair<QString, MenuItem *>> &items)
{
    for (QAction *a : menu->actions()) {
        if (QMenu *sub = a->menu(); sub && sub != menu)
            collectItems(sub, path + QStringLiteral(" > ") + sub->title(), items);
        else if (auto *item = qobject_cast<MenuItem *>(a))
            items.append({path + QStringLiteral(" > ") + item->title(), item});
    }
}

QList<std::pair<QString, MenuItem *>> everyItem(EditorWindowController *wc)
{
    QList<std::pair<QString, MenuItem *>> items;
    auto *window = qobject_cast<QMainWindow *>(wc->window());
    for (QAction *a : window->menuBar()->actions())
        if (QMenu *m = a->menu())
            collectItems(m, m->title(), items);
    return items;
}

// Puts the focus where a person types: "find box", "field" (the first field in
// editing) or "freeform text" (the caret at its start).
bool focusOn(EditorWindowController *wc, const QString &place)
{
    if (place == QLatin1String("find box")) {
        QTest::mouseClick(wc->searchField(), Qt::LeftButton);
        return wc->searchFieldAreaActive();
    }
    if (place == QLatin1String("field")) {
        return choose(wc, QStringLiteral("selectNextField:")) && wc->tableViewActive();
    }
    if (place == QLatin1String("freeform text")) {
        QTest::mouseClick(wc->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(wc->freeformTextView(), Qt::Key_Home, Qt::ControlModifier);
        return wc->freeformTextAreaActive();
    }
    QTest::qFail("unknown place", __FILE__, __LINE__);
    return false;
}

void press(EditorWindowController *wc, const QKeySequence &key)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : wc->window();
    QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
}

QString shownRecord(EditorWindowController *wc)
{
    return wc->recordNumberButton()->text();
}

}  // namespace

class TestDesktopKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    // The key a menu shows is the one that works, from where a person types.
    void eachKeyIsShownAndDoesItsCommand_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("place");
        const auto row = [](const char *action, const char *shown, const char *place) {
            QTest::addRow("%s from the %s", action, place)
                << QString::fromLatin1(action) << QString::fromLatin1(shown) << QString::fromLatin1(place);
        };
        for (const char *place : {"find box", "field", "freeform text"}) {
            row("goToFirstRecord:", "Alt+Home", place);
            row("goToLastRecord:", "Alt+End", place);
            row("goBackOneRecord:", "Alt+Left", place);
            row("goForwardOneRecord:", "Alt+Right", place);
            row("insertDateTime:", "Ctrl+Shift+T", place);
        }
        row("toggleHighlighter:", "Ctrl+Shift+H", "freeform text");
        row("selectFindBox:", "Ctrl+F", "field");
        row("selectFindBox:", "Ctrl+F", "freeform text");
    }
    void eachKeyIsShownAndDoesItsCommand()
    {
        QFETCH(QString, action);
        QFETCH(QString, shown);
        QFETCH(QString, place);
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Keys.nv3"), threeRecords());
        QVERIFY(wc);
        MenuItem *item = menuItem(wc, action);
        QVERIFY2(item, qPrintable(action));
        QCOMPARE(item->shortcut().toString(QKeySequence::NativeText), shown);
        QCOMPARE(item->shortcuts().size(), 1);

        // The state each command starts from.
        if (action == QLatin1String("goToFirstRecord:")) {
            wc->session().showRecordAtIndex(2);
        } else if (action == QLatin1String("goBackOneRecord:")) {
            wc->session().showRecordAtIndex(1);
        } else if (action == QLatin1String("goForwardOneRecord:")) {
            wc->session().showRecordAtIndex(1);
            QVERIFY(choose(wc, QStringLiteral("goBackOneRecord:")));
        } else if (action == QLatin1String("selectFindBox:")) {
            QTest::mouseClick(wc->searchField(), Qt::LeftButton);
            QTest::keyClicks(wc->searchField(), QStringLiteral("two"));
        }
        QVERIFY2(focusOn(wc, place), qPrintable(place));
        const QString textBefore = wc->freeformTextView()->rawString();
        const QString fieldBefore = wc->editorTableController()->isEditing()
                                        ? wc->editorTableController()->fieldEditor()->string()
                                        : QString();
        if (action == QLatin1String("toggleHighlighter:"))
            QTest::keyClick(wc->freeformTextView(), Qt::Key_Right, Qt::ShiftModifier);

        press(wc, item->shortcut());

        if (action == QLatin1String("goToFirstRecord:") || action == QLatin1String("goBackOneRecord:")) {
            QCOMPARE(shownRecord(wc), QStringLiteral("#1"));
        } else if (action == QLatin1String("goToLastRecord:")) {
            QCOMPARE(shownRecord(wc), QStringLiteral("#3"));
        } else if (action == QLatin1String("goForwardOneRecord:")) {
            QCOMPARE(shownRecord(wc), QStringLiteral("#2"));
        } else if (action == QLatin1String("insertDateTime:")) {
            // The stamp lands where the caret is; the find box takes it too.
            const QString now = place == QLatin1String("find box") ? wc->searchField()->text()
                                : place == QLatin1String("field") ? wc->editorTableController()->fieldEditor()->string()
                                                                  : wc->freeformTextView()->rawString();
            const QString before = place == QLatin1String("find box") ? QString()
                                   : place == QLatin1String("field") ? fieldBefore
                                                                     : textBefore;
            QVERIFY2(now.size() > before.size() + 4, qPrintable(now));
        } else if (action == QLatin1String("toggleHighlighter:")) {
            QCOMPARE(formatInView(wc, 0).background().color(), QColor(Qt::yellow));
        } else if (action == QLatin1String("selectFindBox:")) {
            QVERIFY(wc->searchFieldAreaActive());
            QCOMPARE(wc->searchField()->selectedText(), QStringLiteral("two"));
        } else {
            QFAIL("unknown action");
        }
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    // A toolbar button's tool tip, as it shows under the mouse, names the key
    // the menus give its command, as the menus write it.
    void toolbarToolTipsNameTheKeysOfTheMenus()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Tips.nv3"), threeRecords());
        QVERIFY(wc);
        QMap<QString, QString> menuKeys;
        for (const auto &[path, item] : everyItem(wc))
            if (!item->shortcut().isEmpty())
                menuKeys.insert(item->actionName(), item->shortcut().toString(QKeySequence::NativeText));
        QStringList seen;
        QStringList wrong;
        const auto buttons = wc->editorToolbarController()->toolbar()->toolBarWidget()->findChildren<QToolButton *>();
        QVERIFY(buttons.size() > 15);
        for (QToolButton *b : buttons) {
            const QPoint at = b->rect().center();
            QHelpEvent hover(QEvent::ToolTip, at, b->mapToGlobal(at));
            QApplication::sendEvent(b, &hover);
            const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
            QToolTip::hideText();
            const QString key = tip.section(QLatin1Char('\n'), 1);
            if (tip.contains(QLatin1String("Command")) || (!key.isEmpty() && !menuKeys.values().contains(key)))
                wrong << b->objectName() + QStringLiteral(": ") + tip;
            if (!key.isEmpty())
                seen << b->objectName() + QStringLiteral(" ") + key;
        }
        QCOMPARE(wrong, QStringList());
        for (const char *expected : {"LastRecord Alt+End", "BackOneRecord Alt+Left", "NextRecord Ctrl+'",
                                     "DateTime Ctrl+Shift+T", "ToggleHighlighter Ctrl+Shift+H",
                                     "OpenLinkPanel Ctrl+Shift+L"})
            QVERIFY2(seen.contains(QString::fromLatin1(expected)), qPrintable(seen.join(QLatin1String(", "))));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    // No key of any menu is one a common desktop keeps for itself, and no two
    // commands share a key.
    void noKeyIsTakenByTheDesktopOrTwice()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Menus.nv3"), threeRecords());
        QVERIFY(wc);
        QStringList reserved;
        QMap<QString, QString> owners;
        QStringList shared;
        const auto items = everyItem(wc);
        QVERIFY(items.size() > 50);
        for (const auto &[path, item] : items) {
            for (const QKeySequence &key : item->shortcuts()) {
                const QString text = key.toString(QKeySequence::NativeText);
                if (reservedByADesktop(key))
                    reserved << path + QStringLiteral(": ") + text;
                const QString owner = item->actionName() + QLatin1Char('/') + QString::number(item->tag());
                if (owners.contains(text) && owners.value(text) != owner)
                    shared << text + QStringLiteral(": ") + owners.value(text) + QStringLiteral(" and ") + owner;
                owners.insert(text, owner);
            }
        }
        QCOMPARE(reserved, QStringList());
        QCOMPARE(shared, QStringList());
        // The check itself knows the keys it is about.
        QVERIFY(reservedByADesktop(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T)));
        QVERIFY(reservedByADesktop(QKeySequence(Qt::META | Qt::CTRL | Qt::Key_Semicolon)));
        QVERIFY(reservedByADesktop(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left)));
        QVERIFY(!reservedByADesktop(QKeySequence(Qt::ALT | Qt::Key_Left)));
    }

    // Every menu of the bar has its own Alt letter, and Alt with it opens that menu.
    void everyMenuOpensWithItsOwnAltLetter()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Bar.nv3"), threeRecords());
        QVERIFY(wc);
        auto *window = qobject_cast<QMainWindow *>(wc->window());
        QStringList without;
        QMap<QChar, QString> letters;
        QStringList twice;
        QList<std::pair<QChar, QMenu *>> menus;
        for (QAction *a : window->menuBar()->actions()) {
            QMenu *menu = a->menu();
            if (!menu)
                continue;
            const QString title = menu->title();
            const qsizetype at = title.indexOf(QLatin1Char('&'));
            if (at < 0 || at + 1 >= title.size()) {
                without << title;
                continue;
            }
            const QChar letter = title.at(at + 1).toLower();
            if (letters.contains(letter))
                twice << letters.value(letter) + QStringLiteral(" and ") + title;
            letters.insert(letter, title);
            menus.append({letter, menu});
        }
        QCOMPARE(without, QStringList());
        QCOMPARE(twice, QStringList());
        QStringList names;
        for (const auto &[letter, menu] : std::as_const(menus))
            names << menu->title().remove(QLatin1Char('&'));
        for (const char *name : {"File", "Edit", "Format", "Records", "View", "Select", "Sort", "Datafiles", "Help"})
            QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(QLatin1Char(' '))));
        for (const auto &[letter, menu] : std::as_const(menus)) {
            QTest::mouseClick(wc->searchField(), Qt::LeftButton);
            QTest::keyClick(wc->searchField(), Qt::Key(letter.toUpper().unicode()), Qt::AltModifier);
            QTRY_COMPARE(QApplication::activePopupWidget(), menu);
            menu->close();
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
    }
};

NORVANE_TEST_MAIN(TestDesktopKeys)
#include "test_desktop_keys.moc"
