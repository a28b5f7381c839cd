#pragma once

// Asking a running web browser for the address and title of the page it
// shows. The question runs on the event loop with a short time-out, so the
// window never waits on a browser that does not answer.
//
// The one way in on this system: a browser started with its remote-debugging
// port names itself at http://127.0.0.1:<port>/json/version and lists its tabs
// at /json/list. That port lets any local process steer the browser, so only
// those two are read from it: nothing else is ever sent to the browser.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct BrowserPage {
    enum class Outcome {
        NoBrowser,     // nothing answered, or not as a browser would
        NotPermitted,  // the browser refused to tell
        NoPage,        // a browser, but no page among its tabs
        Page,
    };
    Outcome outcome = Outcome::NoBrowser;
    QString browserName;  // as the browser calls itself (empty for no browser)
    QString address;
    QString title;
    int port = 0;  // the port asked
};

class BrowserQuery {
public:
    virtual ~BrowserQuery() = default;
    // Calls done once on the main thread, unless context is gone first.
    virtual void askFrontPage(QObject *context, std::function<void(const BrowserPage &)> done) = 0;

    // The query the commands use (the debugging port's, unless a test set another).
    static BrowserQuery &current();
    static void setCurrent(std::unique_ptr<BrowserQuery> query);

    // The user default naming the port, and the port when it names none that can be used.
    static const QString kPortKey;
    static constexpr int kDefaultPort = 9222;
    static constexpr int kTimeoutMs = 5000;
    static constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxVersionBytes = 64 * 1024;

    // The page of a tab list: the first entry whose "type" is "page" with a
    // web address; no browser name (the list has none). Reads untrusted bytes only.
    static BrowserPage pageFromList(const QByteArray &json);
    // The name a version reply gives its browser, readable ("Microsoft Edge"
    // for "Edg/120.0"); empty when the reply names no browser. Reads untrusted bytes only.
    static QString browserNameFromVersion(const QByteArray &json);
};

// Asks the debugging port on the loopback address.
class DebuggingPortBrowserQuery : public BrowserQuery {
public:
    void askFrontPage(QObject *context, std::function<void(const BrowserPage &)> done) override;
    // The stored port; a missing, wrong-typed or out-of-range one is the default.
    static int port();
};
