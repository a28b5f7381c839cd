/*
 * Builds menu items that ask the responders whether they may run, and turns key equivalent strings
 * into Qt shortcuts. Items register themselves in a shared set, and the first one made while an
 * application exists installs one application-wide event filter. That filter validates a menu's
 * items as the menu opens, and the items matching a key as it is pressed. A click or a shortcut
 * then ends in perform, which validates once more before it sends the action.
 */
#include "MenuItem.h"

#include "ActionRouter.h"
#include "WindowTracker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>

namespace {

QSet<MenuItem *> &liveItems()
{
    static QSet<MenuItem *> items;
    return items;
}

// Validates menus as they open, and the items of a key equivalent before Qt
// looks its shortcut up (the ShortcutOverride event comes first).
class MenuValidator : public QObject {
public:
    static void ensureInstalled()
    {
        static MenuValidator *validator = nullptr;
        // Without an application object nothing is installed, and the next item constructed tries
        // again.
        if (!validator && qApp) {
            validator = new MenuValidator;
            qApp->installEventFilter(validator);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ActionAdded) {
            if (auto *menu = qobject_cast<QMenu *>(watched)) {
                // ActionAdded comes for each added action; the property keeps a menu of ten
                // actions from being connected ten times and validated as often at each opening.
                if (!menu->property("norvaneValidated").toBool()) {
                    menu->setProperty("norvaneValidated", true);
                    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { MenuItem::validateMenu(menu); });
                }
            }
        } else if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            const QKeySequence pressed(key->keyCombination());
            // A character typed with Shift ("&" is Shift-7 on many keyboards) comes
            // with Shift held, and the keyboard's shortcut map takes it for the key
            // without Shift too: Ctrl+Shift+& fires Ctrl+&, so that item is validated.
            const bool shifted = (key->modifiers() & Qt::ShiftModifier) && key->key() < Qt::Key_Escape &&
                                 !QChar::isLetter(char32_t(key->key()));
            const QKeySequence unshifted =
                shifted ? QKeySequence(QKeyCombination(key->modifiers() & ~Qt::ShiftModifier, Qt::Key(key->key())))
                        : QKeySequence();
            const auto items = MenuItem::allItems();
            for (MenuItem *item : items) {
                const QKeySequence shortcut = item->shortcut();
                if (!shortcut.isEmpty() && (shortcut.matches(pressed) == QKeySequence::ExactMatch ||
                                            (shifted && shortcut.matches(unshifted) == QKeySequence::ExactMatch)))
                    item->validate();
            }
        }
        // The filter only watches: false lets the event go on to its receiver.
        return false;
    }
};

// Key_unknown stands for a character with no mapping, which keySequenceFor turns into no shortcut.
// Non-ASCII letters end there too.
Qt::Key keyForCharacter(QChar c)
{
    switch (c.unicode()) {
    case '\r': return Qt::Key_Return;
    case 0x03: return Qt::Key_Enter;
    case '\n': return Qt::Key_Enter;
    case '\t': return Qt::Key_Tab;
    case 0x1b: return Qt::Key_Escape;
    case 0x08:
    case 0x7f: return Qt::Key_Backspace;
    case 0xF700: return Qt::Key_Up;
    case 0xF701: return Qt::Key_Down;
    case 0xF702: return Qt::Key_Left;
    case 0xF703: return Qt::Key_Right;
    case 0xF728: return Qt::Key_Delete;
    case 0xF729: return Qt::Key_Home;
    case 0xF72B: return Qt::Key_End;
    case 0xF72C: return Qt::Key_PageUp;
    case 0xF72D: return Qt::Key_PageDown;
    case ' ': return Qt::Key_Space;
    default: break;
    }
    // The function keys run in the same order on both sides: 0xF70F is 11 past 0xF704 and gives
    // F12.
    if (c.unicode() >= 0xF704 && c.unicode() <= 0xF726)
        return Qt::Key(Qt::Key_F1 + (c.unicode() - 0xF704));
    // Qt numbers its letter keys by the upper-case code, so "n" and "N" both give Key_N;
    // keySequenceFor adds Shift for the second.
    if (c.isLetter() && c.unicode() < 0x80)
        return Qt::Key(c.toUpper().unicode());
    if (c.unicode() > 0x20 && c.unicode() < 0x7f)
        return Qt::Key(c.unicode());
    return Qt::Key_unknown;
}

}  // namespace

MenuItem::MenuItem(const QString &title, const QString &action, const QString &keyEquivalent, QObject *parent)
    : QAction(title, parent), m_action(action)
{
    MenuValidator::ensureInstalled();
    liveItems().insert(this);
    setKeyEquivalent(keyEquivalent);
    connect(this, &QAction::triggered, this, [this] { perform(); });
}

MenuItem::~MenuItem()
{
    // The filter follows the pointers in this set at the next key press, so a dying item must
    // leave it.
    liveItems().remove(this);
}

QList<MenuItem *> MenuItem::allItems()
{
    return liveItems().values();
}

void MenuItem::setKeyEquivalent(const QString &key)
{
    m_keyEquivalent = key;
    updateShortcut();
}

void MenuItem::setKeyEquivalentModifierMask(unsigned mask)
{
    m_modifierMask = mask;
    updateShortcut();
}

void MenuItem::updateShortcut()
{
    setShortcut(keySequenceFor(m_keyEquivalent, m_modifierMask));
}

void MenuItem::setState(int state)
{
    m_state = state;
    // The first state other than 0 makes the item checkable, and this method leaves it so; back at
    // 0 it is only unchecked. -1 is checked like 1, and m_state alone tells them apart.
    if (state != 0 && !isCheckable())
        setCheckable(true);
    if (isCheckable())
        setChecked(state != 0);
}

QKeySequence MenuItem::keySequenceFor(const QString &keyEquivalent, unsigned modifierMask)
{
    if (keyEquivalent.isEmpty())
        return QKeySequence();
    const QChar c = keyEquivalent.at(0);
    const Qt::Key key = keyForCharacter(c);
    if (key == Qt::Key_unknown)
        return QKeySequence();
    Qt::KeyboardModifiers mods;
    // Mask 0 falls back to Command, so "N" with 0 gives Ctrl+Shift+N. FunctionKeyMask is not 0 but
    // sets no modifier below, so an up arrow with it is the bare key.
    const unsigned mask = modifierMask == 0 ? unsigned(CommandKeyMask) : modifierMask;
    if (mask & CommandKeyMask) mods |= Qt::ControlModifier;
    if (mask & AlternateKeyMask) mods |= Qt::AltModifier;
    if (mask & ControlKeyMask) mods |= Qt::MetaModifier;
    if (mask & ShiftKeyMask) mods |= Qt::ShiftModifier;
    // An upper-case letter means Shift.
    if (c.isLetter() && c.isUpper())
        mods |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(mods, key));
}

bool MenuItem::validate()
{
    MenuItemValidation item(this);
    // The wrapper also lets the responder change the item's title and state. A destroyed target
    // reads as null here.
    const bool enabled = ActionRouter::validateItem(item, nullptr, m_target.data());
    setEnabled(enabled);
    return enabled;
}

bool MenuItem::perform()
{
    // A stale enabled state never lets an action through that its responder refuses.
    if (!validate())
        return false;
    return ActionRouter::sendAction(m_action, this, nullptr, m_target.data());
}

void MenuItem::validateMenu(QMenu *menu)
{
    if (!menu)
        return;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        // Separators and plain actions fail the cast and keep their state.
        if (auto *item = qobject_cast<MenuItem *>(a))
            item->validate();
    }
}
