#pragma once

// A menu item that sends its action (a selector string, "goToNextRecord:")
// along the responder chain, or to its target when it has one, and is
// validated by the responder that would perform it: before its menu opens and
// before its key equivalent fires.

#include "Responder.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QVariant>

class QMenu;

// The platform's modifier flags; a key equivalent with mask 0 uses Command.
// A function key's mask alone (FunctionKeyMask) is the key without modifiers.
enum ModifierFlag : unsigned {
    ShiftKeyMask = 1u << 17,
    ControlKeyMask = 1u << 18,
    AlternateKeyMask = 1u << 19,
    CommandKeyMask = 1u << 20,
    FunctionKeyMask = 1u << 23,
};

// The platform's characters of the function keys a key equivalent can name.
enum FunctionKey : char16_t {
    UpArrowFunctionKey = 0xF700,
    DownArrowFunctionKey = 0xF701,
    LeftArrowFunctionKey = 0xF702,
    RightArrowFunctionKey = 0xF703,
    HomeFunctionKey = 0xF729,
    EndFunctionKey = 0xF72B,
};

// The key equivalent string of a function key.
inline QString functionKeyEquivalent(FunctionKey key)
{
    return QString(QChar(key));
}

class MenuItem : public QAction {
    Q_OBJECT
public:
    explicit MenuItem(const QString &title, const QString &action = QString(), const QString &keyEquivalent = QString(),
                      QObject *parent = nullptr);
    ~MenuItem() override;

    QString title() const { return text(); }
    void setTitle(const QString &title) { setText(title); }

    QString actionName() const { return m_action; }
    void setActionName(const QString &action) { m_action = action; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // The receiver of the action; null sends it along the responder chain.
    QObject *target() const { return m_target.data(); }
    void setTarget(QObject *target) { m_target = target; }
    QVariant representedObject() const { return data(); }
    void setRepresentedObject(const QVariant &object) { setData(object); }

    // "n" (Command-N), "N" (Command-Shift-N), a digit, a punctuation character, or
    // one of the platform's function-key characters; "" for none.
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &key);
    unsigned keyEquivalentModifierMask() const { return m_modifierMask; }
    void setKeyEquivalentModifierMask(unsigned mask);

    // Check-mark state: 0 off, 1 on, -1 mixed (shown as on).
    int state() const { return m_state; }
    void setState(int state);

    // Asks the responder chain (or the target) and enables or disables the item.
    bool validate();
    // Sends the action; false when no responder took it.
    bool perform();

    // The key sequence of a key equivalent on this platform: Command is Ctrl,
    // Option is Alt, Control is Meta.
    static QKeySequence keySequenceFor(const QString &keyEquivalent, unsigned modifierMask);

    // Validates every menu item of menu (submenus are validated when they open).
    static void validateMenu(QMenu *menu);
    // Every live menu item (for validation before key equivalents).
    static QList<MenuItem *> allItems();

private:
    void updateShortcut();

    QString m_action;
    int m_tag = 0;
    QPointer<QObject> m_target;
    QString m_keyEquivalent;
    unsigned m_modifierMask = 0;
    int m_state = 0;
};

// What a responder sees of a menu item while validating it.
class MenuItemValidation : public ValidatedItem {
public:
    explicit MenuItemValidation(MenuItem *item) : m_item(item) {}
    QString action() const override { return m_item->actionName(); }
    int tag() const override { return m_item->tag(); }
    QString title() const override { return m_item->title(); }
    void setTitle(const QString &title) override { m_item->setTitle(title); }
    int state() const override { return m_item->state(); }
    void setState(int state) override { m_item->setState(state); }
    bool isMenuItem() const override { return true; }
    QObject *itemObject() const override { return m_item; }
    MenuItem *menuItem() const { return m_item; }

private:
    MenuItem *m_item;
};
