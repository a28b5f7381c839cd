#pragma once

// Avahi's main-loop interface (AvahiPoll) served by the Qt event loop.

#include <avahi-common/watch.h>

class AvahiQtPoll {
public:
    AvahiQtPoll();
    const AvahiPoll *poll() const { return &m_poll; }

private:
    AvahiPoll m_poll;
};
