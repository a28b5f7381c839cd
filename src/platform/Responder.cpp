/*
 * Keeps, for each responder, a table from action name to handler and optional validator, and one
 * application responder shared by the whole program. That pointer does not own its responder; the
 * destructor clears it.
 */
#include "Responder.h"

namespace {
Responder *g_applicationResponder = nullptr;
}

Responder::~Responder()
{
    // Another responder's death must leave the registered one in place.
    if (g_applicationResponder == this)
        g_applicationResponder = nullptr;
}

Responder *Responder::applicationResponder()
{
    return g_applicationResponder;
}

void Responder::setApplicationResponder(Responder *responder)
{
    g_applicationResponder = responder;
}

bool Responder::respondsToAction(const QString &action) const
{
    return m_actions.contains(action);
}

bool Responder::performAction(const QString &action, QObject *sender)
{
    const auto it = m_actions.constFind(action);
    if (it == m_actions.constEnd() || !it->handler)
        return false;
    // Copy: the handler may remove or replace its own entry.
    const Handler handler = it->handler;
    handler(sender);
    return true;
}

bool Responder::validateUserInterfaceItem(ValidatedItem &item)
{
    const auto it = m_actions.constFind(item.action());
    if (it == m_actions.constEnd() || !it->validator)
        return true;
    // Copied like the handler, so the validator may replace its own entry while running.
    const Validator validator = it->validator;
    return validator(item);
}

void Responder::addAction(const QString &action, Handler handler, Validator validator)
{
    // Adding a name again replaces the whole entry, so an earlier validator is lost unless passed
    // again.
    m_actions.insert(action, Entry{std::move(handler), std::move(validator)});
}

void Responder::setActionValidator(const QString &action, Validator validator)
{
    auto it = m_actions.find(action);
    if (it != m_actions.end())
        it->validator = std::move(validator);
}

void Responder::removeAction(const QString &action)
{
    m_actions.remove(action);
}
