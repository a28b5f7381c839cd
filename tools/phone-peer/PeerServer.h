#pragma once

// The phone stand-in's server: one folder of datafiles served over HTTP/1.1 as
// the phone app's server does (GET of a name, a multipart POST that stores the
// uploaded file, LIST answered with a keyed archive of the titles), with fault
// options for tests and a request log of one JSON line per request.
//
// The kind follows the port: 8080 (or kind "nv3") serves desktop datafiles,
// 8088 (or "nvm") mobile ones. Every connection gets one reply, then closes.

#include "PeerHttp.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QFile;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace peer {

struct PeerOptions {
    QString root;                // the phone's datafiles
    quint16 port = 8080;         // 0: a free port
    QString kind;                // "nv3" or "nvm"; empty: from the port (8088 nvm, else nv3)
    QHostAddress bind = QHostAddress(QHostAddress::LocalHost);
    QString name = QStringLiteral("Test Phone");
    QString logPath;             // one JSON line per request
    bool keepBodies = false;     // each request's body beside the log as LOG.N.bin
    bool xmlList = false;        // LIST answered as an XML property list

    // Faults, applied to the methods in faultMethods (all when empty).
    QStringList faultMethods;
    int delayMs = 0;             // before the reply
    int dripBytesPerSecond = 0;  // the reply sent this slowly
    qint64 dieAfterBytes = -1;   // close after this many bytes of the reply, or of an upload's body
    bool garbage = false;        // random bytes instead of the reply
    QString html;                // "plain" or "marker" (with the datafile marker): an HTML page instead
    qint64 hugeBytes = -1;       // a reply of this many filler bytes, streamed
    int status = 200;            // the status of every reply
    int notFoundStatus = -1;     // the status of "File not found" (default: status)
    bool emptyFirst = false;     // the first GET is answered with no bytes
    QString badArchive;          // LIST answered with a broken archive (see badListArchive)
    QStringList extraTitles;     // titles LIST adds to those of the folder's files
    int exitAfterRequests = -1;  // the request after this many is not answered, and the peer ends
    int maxSeconds = 0;          // the peer ends by itself after this long (0: runs until stopped)
    qint64 maxBodyBytes = qint64(1) << 30;
};

class PeerServer : public QObject {
    Q_OBJECT
public:
    explicit PeerServer(PeerOptions options, QObject *parent = nullptr);
    ~PeerServer() override;

    // Starts listening; false (and why in *error) when it cannot.
    bool start(QString *error);
    quint16 serverPort() const;
    QString kind() const { return m_kind; }
    int requestCount() const { return m_requests; }

Q_SIGNALS:
    // The peer is done (exit after N requests, or its time is up), and why.
    void finished(const QString &why);

private:
    struct Connection;

    void accept();
    void readFrom(Connection *c);
    void answer(Connection *c);
    void reply(Connection *c, int status, const QByteArray &contentType, const QByteArray &body);
    void sendPending(Connection *c);
    void drip(Connection *c);
    void streamHuge(Connection *c);
    void streamFile(Connection *c);
    void closeConnection(Connection *c);
    void log(const Connection *c, const QString &outcome);
    void finish(const QString &why);
    bool faultApplies(const QByteArray &method) const;
    QByteArray answerGet(Connection *c, int *status);
    // The upload's bytes go to a temporary file as they arrive; a complete one is renamed over its target.
    void storeArriving(Connection *c);
    bool openUploadFile(Connection *c);  // false: the upload is not stored
    void dropUpload(Connection *c);
    QByteArray answerPost(Connection *c, int *status);
    QByteArray answerList(int *status);
    QStringList titles() const;

    PeerOptions m_options;
    QString m_kind;
    QTcpServer *m_server = nullptr;
    QTimer *m_watchdog = nullptr;
    int m_requests = 0;
    int m_gets = 0;
    bool m_ending = false;
};

// The command line (without the program name) as options; false and a message for a bad one.
bool parseOptions(const QStringList &arguments, PeerOptions *options, QString *message);
QString usage();

}  // namespace peer
