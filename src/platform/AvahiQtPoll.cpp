/*
 * Gives Avahi its watches and timeouts as Qt objects, so that its callbacks run from the Qt event
 * loop. The constructor fills m_poll with the free functions, and Avahi calls these to create,
 * change and free AvahiWatch and AvahiTimeout objects. Freeing marks an object dead, silences it
 * and defers its deletion.
 */
#include "AvahiQtPoll.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

// Avahi frees a watch or a timeout from inside its own callback, so the
// notifiers and timers are only disabled there and deleted from the event loop.
struct AvahiWatch : QObject {
    int fd = -1;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    AvahiWatchCallback callback = nullptr;
    void *userdata = nullptr;
    QSocketNotifier *reader = nullptr;
    QSocketNotifier *writer = nullptr;
    bool dead = false;

    void fire(AvahiWatchEvent event)
    {
        if (dead)
            return;
        happened = event;
        callback(this, fd, event, userdata);
        // The callback may have freed this watch. Its memory is still valid thanks to deleteLater,
        // so dead can be read here.
        if (!dead)
            happened = AvahiWatchEvent(0);
    }
    void update(AvahiWatchEvent events)
    {
        wanted = events;
        // The notifiers cover only reading and writing; other bits in events are kept in wanted
        // but enable nothing.
        reader->setEnabled(!dead && (events & AVAHI_WATCH_IN));
        writer->setEnabled(!dead && (events & AVAHI_WATCH_OUT));
    }
};

struct AvahiTimeout : QObject {
    QTimer timer;
    AvahiTimeoutCallback callback = nullptr;
    void *userdata = nullptr;
    bool dead = false;

    void arm(const struct timeval *tv)
    {
        timer.stop();
        // A null time leaves the timeout disarmed until a later update.
        if (!tv || dead)
            return;
        struct timeval now;
        gettimeofday(&now, nullptr);
        // The time given is an absolute clock time. With now at 100.9 s and tv at 102.4 s this is
        // 2 * 1000 + (400000 - 900000) / 1000 = 1500 ms.
        const qint64 ms = (qint64(tv->tv_sec) - now.tv_sec) * 1000 + (qint64(tv->tv_usec) - now.tv_usec) / 1000;
        // A time already past becomes 0 and fires on the next loop pass; the upper bound of
        // 86400000 keeps the value within an int.
        timer.start(int(qBound(qint64(0), ms, qint64(24 * 3600 * 1000))));
    }
};

namespace {

AvahiWatch *watchNew(const AvahiPoll *, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void *userdata)
{
    auto *w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    w->reader = new QSocketNotifier(fd, QSocketNotifier::Read, w);
    w->writer = new QSocketNotifier(fd, QSocketNotifier::Write, w);
    QObject::connect(w->reader, &QSocketNotifier::activated, w, [w] { w->fire(AVAHI_WATCH_IN); });
    QObject::connect(w->writer, &QSocketNotifier::activated, w, [w] { w->fire(AVAHI_WATCH_OUT); });
    // A new QSocketNotifier starts out enabled, so the unwanted one has to be switched off at
    // once.
    w->update(event);
    return w;
}

void watchUpdate(AvahiWatch *w, AvahiWatchEvent event)
{
    w->update(event);
}

AvahiWatchEvent watchGetEvents(AvahiWatch *w)
{
    // Nonzero only while the watch's callback runs, since fire clears it afterwards.
    return w->happened;
}

void watchFree(AvahiWatch *w)
{
    w->dead = true;
    w->reader->setEnabled(false);
    w->writer->setEnabled(false);
    w->deleteLater();
}

AvahiTimeout *timeoutNew(const AvahiPoll *, const struct timeval *tv, AvahiTimeoutCallback callback, void *userdata)
{
    auto *t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer.setSingleShot(true);
    QObject::connect(&t->timer, &QTimer::timeout, t, [t] {
        if (!t->dead)
            t->callback(t, t->userdata);
    });
    t->arm(tv);
    return t;
}

void timeoutUpdate(AvahiTimeout *t, const struct timeval *tv)
{
    t->arm(tv);
}

void timeoutFree(AvahiTimeout *t)
{
    t->dead = true;
    t->timer.stop();
    t->deleteLater();
}

}  // namespace

AvahiQtPoll::AvahiQtPoll()
{
    m_poll.userdata = this;
    m_poll.watch_new = watchNew;
    m_poll.watch_update = watchUpdate;
    m_poll.watch_get_events = watchGetEvents;
    m_poll.watch_free = watchFree;
    m_poll.timeout_new = timeoutNew;
    m_poll.timeout_update = timeoutUpdate;
    m_poll.timeout_free = timeoutFree;
}
