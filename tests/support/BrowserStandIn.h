#pragma once

// A browser's debugging port in the test's own process: a server on loopback
// that answers each GET by its path with the reply set for it (404 for any
// other path), or answers nothing at all, and notes what it was asked.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace browsertest {

// What a browser of the engine most use answers, named by its version reply's "Browser".
QByteArray versionReply(const QByteArray &browser,
                        const QByteArray &userAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 "
                                                      "(KHTML, like Gecko) Chrome/120.0.6099.224 Safari/537.36");
// A tab list of one page.
QByteArray pageList(const QByteArray &title, const QByteArray &url);

class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    BrowserStandIn();
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    // GETs of path get the reply, with its status line's code and text ("403 Forbidden").
    void answer(const QByteArray &path, const QByteArray &body, const QByteArray &status = "200 OK");
    // The browser's own: its name from /json/version, its tabs at /json and /json/list.
    void answerAsBrowser(const QByteArray &versionBody, const QByteArray &listBody);
    // Takes requests and never answers them.
    void beSilent() { m_silent = true; }
    // "METHOD target" of each request read whole.
    QStringList requests() const { return m_requests; }

private:
    struct Reply {
        QByteArray status;
        QByteArray body;
    };
    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QStringList m_requests;
    bool m_silent = false;
};

}  // namespace browsertest
