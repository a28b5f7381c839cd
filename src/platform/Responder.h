#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QObject;

// What a responder sees of a menu item or toolbar item while validating it:
// the action name, the tag, and the parts of the item a validator may change.
class ValidatedItem {
public:
    virtual ~ValidatedItem() = default;
    virtual QString action() const = 0;
    virtual int tag() const = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    // Check-mark state: 0 off, 1 on, -1 mixed.
    virtual int state() const { return 0; }
    virtual void setState(int) {}
    virtual bool isMenuItem() const { return false; }
    virtual bool isToolbarItem() const { return false; }
    // The menu item (a QAction) or toolbar item itself; may be null.
    virtual QObject *itemObject() const = 0;
};

// A participant in the responder chain. Actions are named by their selector
// string, colon included ("goToNextRecord:"). A responder either registers
// handlers by name (addAction) or overrides respondsToAction/performAction.
class Responder {
public:
    using Handler = std::function<void(QObject *sender)>;
    using Validator = std::function<bool(ValidatedItem &item)>;

    virtual ~Responder();

    // Whether this responder handles the action at all. A responder that does not
    // respond is passed over; one that responds is the target, even when disabled.
    virtual bool respondsToAction(const QString &action) const;
    // Performs the action; returns false when it was not handled here.
    virtual bool performAction(const QString &action, QObject *sender);
    // Whether the item is enabled; asked only of the responder that responds to
    // the item's action. Without a validator the item is enabled.
    virtual bool validateUserInterfaceItem(ValidatedItem &item);

    // The responder at the end of every chain (the application's controller),
    // kept here so that it goes when it dies; ActionRouter walks the chains.
    static Responder *applicationResponder();
    static void setApplicationResponder(Responder *responder);

protected:
    // In a QWidget subclass write Responder::addAction: QWidget has an addAction of its own.
    void addAction(const QString &action, Handler handler, Validator validator = {});
    void setActionValidator(const QString &action, Validator validator);
    void removeAction(const QString &action);

private:
    struct Entry {
        Handler handler;
        Validator validator;
    };
    QHash<QString, Entry> m_actions;
};
