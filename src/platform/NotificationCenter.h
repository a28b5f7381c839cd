#pragma once

// Named notifications with an object and a user-info dictionary, delivered
// synchronously to observers on the main thread.
//
// An observer is registered for a name (or every name, when empty) and an
// object (or any object, when null) with a QObject context: it goes away by
// itself when the context is destroyed. Observers may add and remove observers
// (themselves included) while a notification is being delivered: removed ones
// are not called again, added ones first hear the next post.

#include "plist/Value.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct Notification {
    QString name;
    const void *object = nullptr;    // identity of the sender; cast back by observers who know its type
    plist::DictionaryPtr userInfo;   // may be null

    template <typename T>
    T *objectAs() const { return static_cast<T *>(const_cast<void *>(object)); }
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification &)>;
    using ObserverId = quint64;

    static NotificationCenter &defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // name empty: every name; object null: any object. context may be null (then only
    // removeObserver(id) removes it).
    ObserverId addObserver(QObject *context, const QString &name, const void *object, Callback callback);
    void removeObserver(ObserverId id);
    // Every observer of the context, or those of it for a name (empty: any) and object (null: any).
    void removeObserver(QObject *context, const QString &name = QString(), const void *object = nullptr);

    void post(const QString &name, const void *object = nullptr, plist::DictionaryPtr userInfo = nullptr);
    void post(const Notification &notification);

    int observerCount() const;

private:
    struct Entry;
    void purge();
    std::vector<std::shared_ptr<Entry>> m_entries;
    ObserverId m_nextId = 1;
    int m_posting = 0;
};
