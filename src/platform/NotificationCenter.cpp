/*
 * Delivers each post synchronously, on the caller's stack, to the matching observers in the order
 * they were added. A post collects shared pointers to the matching entries and then calls them one
 * by one, so callbacks can change the list freely. Removal during delivery only marks an entry;
 * purge erases it once the outermost post ends. Nothing here locks, so all calls must come from
 * one thread.
 */
#include "NotificationCenter.h"

#include <QPointer>

#include <algorithm>

struct NotificationCenter::Entry {
    ObserverId id = 0;
    QString name;
    const void *object = nullptr;
    Callback callback;
    // Tells an observer whose context has died from one added without a context, since the
    // QPointer is null in both cases.
    bool hasContext = false;
    QPointer<QObject> context;
    QMetaObject::Connection deathWatch;
    bool removed = false;

    bool matches(const Notification &n) const
    {
        if (removed)
            return false;
        if (hasContext && !context)
            return false;
        if (!name.isEmpty() && name != n.name)
            return false;
        // Only addresses are compared; the object is never dereferenced.
        return !object || object == n.object;
    }
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter()
{
    // The death watches capture this, so a context outliving the center would otherwise call into
    // freed memory.
    for (const auto &e : m_entries)
        QObject::disconnect(e->deathWatch);
}

NotificationCenter::ObserverId NotificationCenter::addObserver(QObject *context, const QString &name, const void *object,
                                                               Callback callback)
{
    auto e = std::make_shared<Entry>();
    e->id = m_nextId++;
    e->name = name;
    e->object = object;
    e->callback = std::move(callback);
    if (context) {
        e->hasContext = true;
        e->context = context;
        const ObserverId id = e->id;
        e->deathWatch = QObject::connect(context, &QObject::destroyed, [this, id] { removeObserver(id); });
    }
    m_entries.push_back(std::move(e));
    // e has been moved from, so the id is read from the stored entry.
    return m_entries.back()->id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    for (const auto &e : m_entries) {
        if (e->id == id && !e->removed) {
            e->removed = true;
            QObject::disconnect(e->deathWatch);
        }
    }
    purge();
}

void NotificationCenter::removeObserver(QObject *context, const QString &name, const void *object)
{
    if (!context)
        return;
    for (const auto &e : m_entries) {
        if (e->removed || !e->hasContext || e->context.data() != context)
            continue;
        if (!name.isEmpty() && e->name != name)
            continue;
        // An entry registered for any object holds null, so naming an object here leaves that
        // entry in place.
        if (object && e->object != object)
            continue;
        e->removed = true;
        QObject::disconnect(e->deathWatch);
    }
    purge();
}

void NotificationCenter::purge()
{
    // Entries are dropped only outside delivery, so a post's snapshot stays valid.
    if (m_posting > 0)
        return;
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const std::shared_ptr<Entry> &e) { return e->removed || (e->hasContext && !e->context); }),
                    m_entries.end());
}

void NotificationCenter::post(const QString &name, const void *object, plist::DictionaryPtr userInfo)
{
    post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification &notification)
{
    std::vector<std::shared_ptr<Entry>> snapshot;
    snapshot.reserve(m_entries.size());
    for (const auto &e : m_entries) {
        if (e->matches(notification))
            snapshot.push_back(e);
    }
    // A count rather than a flag, because a callback may post again: the inner post takes it from
    // 2 to 1 and purges nothing, and the outer one reaches 0 and purges.
    ++m_posting;
    // A destructor does this so that a throwing callback cannot leave the count raised, which
    // would block every later purge.
    struct Guard {
        NotificationCenter *c;
        ~Guard()
        {
            --c->m_posting;
            c->purge();
        }
    } guard{this};
    for (const auto &e : snapshot) {
        // Checked again: an earlier observer may have removed this one.
        if (!e->matches(notification))
            continue;
        Callback cb = e->callback;  // the entry may be removed while it runs
        cb(notification);
    }
}

int NotificationCenter::observerCount() const
{
    // Entries marked during a delivery are still in the list, so its size would count too many.
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const std::shared_ptr<Entry> &e) { return !e->removed && (!e->hasContext || e->context); }));
}
