#pragma once

// The responder chain: actions named by their selector string travel from the
// focus widget of a window (and the widgets it sits in) to the window, its
// window controller and the controller's document; when the main window is
// another window (a sheet or a panel is key), its chain follows; the
// application controller comes last. The first responder that responds to an
// action performs it and decides whether the items that send it are enabled.
//
// Qt's own text widgets (line edits, text edits) take part with the standard
// editing actions: "copy:", "cut:", "paste:", "delete:", "selectAll:", and
// "undo:"/"redo:" while they have something to undo or redo; rich text views
// also with the Format menu's commands (TextFormatting.h), and views that check
// their spelling with the spelling commands (SpellingPanel.h). A text widget
// whose "editingAllowed" property is false takes none of the actions that
// change its text, as if it were read-only. Every window
// answers "performClose:", "performMiniaturize:" and, with a toolbar,
// "toggleToolbarShown:" and "runToolbarCustomizationPalette:".
//
// An item is enabled when every window its action passes through on the way
// to its performer allows it (WindowController::allowsAction: the windows from
// the first one of the chain to the performer's, all of them for the
// application's actions; for an explicit target only the target's own window)
// and the performer validates it.

#include "Responder.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QWidget;
class WindowController;

// One walk of the chain; holds the adapters of the widgets it passes.
class ResponderChain {
public:
    // window null: the key window (the main window when nothing is key).
    explicit ResponderChain(QWidget *window = nullptr);
    ~ResponderChain();
    ResponderChain(const ResponderChain &) = delete;
    ResponderChain &operator=(const ResponderChain &) = delete;

    const QList<Responder *> &responders() const { return m_responders; }
    Responder *targetForAction(const QString &action) const;
    // Whether the windows passed on the way to target (a responder of this chain) allow the item.
    bool windowsAllow(ValidatedItem &item, Responder *target) const;

private:
    void addWindow(QWidget *window);
    void add(Responder *responder);

    QList<Responder *> m_responders;
    // The window each responder belongs to (an index into m_windowControllers;
    // past the end for the application responder).
    QList<qsizetype> m_windowOf;
    QList<WindowController *> m_windowControllers;
    std::vector<std::unique_ptr<Responder>> m_adapters;
};

class ActionRouter : public QObject {
    Q_OBJECT
public:
    static ActionRouter &shared();

    // The last responder of every chain. Cleared by itself when the responder goes.
    static void setApplicationResponder(Responder *responder);
    static Responder *applicationResponder();

    // The responder that would perform the action (an explicit target that responds,
    // else the first in the chain of window); null when none.
    static Responder *targetForAction(const QString &action, QWidget *window = nullptr, QObject *target = nullptr);
    // Performs the action; false when no responder takes it.
    static bool sendAction(const QString &action, QObject *sender, QWidget *window = nullptr,
                           QObject *target = nullptr);
    // Whether an item that sends item.action() is enabled: asks the responder that
    // would perform it; false when there is none (or the item has no action).
    static bool validateItem(ValidatedItem &item, QWidget *window = nullptr, QObject *target = nullptr);

    // Something the items of window (null: every window) depend on changed; toolbars
    // revalidate on the next turn of the event loop.
    static void setNeedsValidation(QWidget *window = nullptr);

Q_SIGNALS:
    void validationNeeded(QWidget *window);

private:
    ActionRouter() = default;
};
