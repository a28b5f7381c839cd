#pragma once

// Asking a running web browser for the address and title of the page it
// shows. The question runs on the event loop with a short time-out, so the
// window never waits on a browser that does not answer.
//
// The one way in on this system: a Chromium-family browser started with its
// remote-debugging port lists its tabs at http://127.0.0.1:<port>/json/list.
// That port lets any local process steer the browser, so only the list is
// read from it: nothing is ever sent to the browser but that request.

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
    QString browserName;
    QString address;
    QString title;
};

class BrowserQuery {
public:
    virtual ~BrowserQuery() = default;
    // Calls done once on the main thread, unless context is gone first.
    virtual void askFrontPage(QObject *context, std::function<void(const BrowserPage &)> done) = 0;

    // The query the commands use (the debugging port's, unless a test set another).
    static BrowserQuery &current();
    static void setCurrent(std::unique_ptr<BrowserQuery> query);

    // The user default naming the port; 0 or an unusable value turns the query off.
    static const QString kPortKey;
    static constexpr int kDefaultPort = 9222;
    static constexpr int kTimeoutMs = 5000;
    static constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;

    // The page of a tab list: the first entry whose "type" is "page" with a
    // web address. Reads untrusted bytes only.
    static BrowserPage pageFromList(const QByteArray &json);
};

// Reads the tab list from the debugging port on the loopback address.
class DebuggingPortBrowserQuery : public BrowserQuery {
public:
    void askFrontPage(QObject *context, std::function<void(const BrowserPage &)> done) override;
    static int port();
};
