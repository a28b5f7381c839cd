/*
 * Serves a folder of datafiles over HTTP and can spoil its replies on purpose, as the options ask.
 * Each accepted socket gets one Connection, which carries one request: readFrom() feeds the reader
 * and stores an upload as it arrives, answer() picks the reply, and sendPending(), drip(),
 * streamHuge() or streamFile() send it and close. The Connection is deleted when its socket is
 * destroyed, so the handlers may hold a plain pointer to it. Everything runs from the event loop,
 * and the request counters are shared by all connections.
 */
#include "PeerServer.h"

#include "PeerArchives.h"
#include "PeerUpload.h"
#include "PeerUploadFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace peer {

namespace {

const QByteArray kNotFound = "File not found";
// Filler goes out in these pieces, with new ones queued while less than four of them (256 KiB)
// wait in the socket.
constexpr qint64 kChunk = 64 * 1024;
// Datafiles use larger pieces, so new ones are queued while less than 4 MiB waits.
constexpr qint64 kFileChunk = 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    // The options allow any code from 100 to 599, so an unlisted one still gets some phrase on its
    // status line.
    default: return "Status";
    }
}

}  // namespace

// Everything known about one request and its reply. Made in accept() and deleted by the socket's
// destroyed signal, so nothing else may delete it.
struct PeerServer::Connection {
    QPointer<QTcpSocket> socket;
    HttpRequestReader reader;
    QByteArray pending;      // the reply still to send
    qint64 sent = 0;         // reply bytes written so far
    // Counted from the first byte of the reply's head, not of its body; -1 means no limit.
    qint64 limit = -1;       // close once this many are written
    qint64 hugeLeft = 0;     // filler still to stream
    std::unique_ptr<QFile> file;  // a datafile whose bytes follow the pending reply
    qint64 fileLeft = 0;          // its bytes still to stream
    // Once set, the timer alone paces the reply, and the bytesWritten handler keeps out of it.
    QTimer *dripTimer = nullptr;
    // Set once the request's fate is decided; later bytes on the socket are then ignored.
    bool answered = false;
    bool logged = false;
    // Stays 0 until the request is complete or refused, so a request cut off earlier is logged
    // with n 0.
    int index = 0;
    int status = 0;
    std::unique_ptr<UploadStream> upload;
    std::unique_ptr<UploadFile> uploadFile;  // the upload's bytes so far, beside its target
    bool uploadFailed = false;               // not stored: its temporary file could not be made

    // Without a log the body is not kept: an upload is stored as it arrives.
    Connection(qint64 maxBody, bool keepBody) : reader(maxBody, keepBody) {}
};

PeerServer::PeerServer(PeerOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    // The kind follows the port asked for, not the one bound: port 0 gives nv3 whatever port the
    // system picks.
    m_kind = m_options.kind;
    if (m_kind.isEmpty())
        m_kind = m_options.port == 8088 ? QStringLiteral("nvm") : QStringLiteral("nv3");
}

PeerServer::~PeerServer() = default;

// On false *error says why. With port 0 the system chooses the port, and serverPort() tells it
// afterwards.
bool PeerServer::start(QString *error)
{
    if (m_options.root.isEmpty() || !QFileInfo(m_options.root).isDir()) {
        *error = QStringLiteral("the folder %1 does not exist").arg(m_options.root);
        return false;
    }
    m_server = new QTcpServer(this);
    if (!m_server->listen(m_options.bind, m_options.port)) {
        *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &PeerServer::accept);
    if (m_options.maxSeconds > 0) {
        m_watchdog = new QTimer(this);
        m_watchdog->setSingleShot(true);
        connect(m_watchdog, &QTimer::timeout, this, [this] {
            finish(QStringLiteral("%1 seconds are up (--max-seconds)").arg(m_options.maxSeconds));
        });
        m_watchdog->start(m_options.maxSeconds * 1000);
    }
    return true;
}

// Only the first reason is reported. The signal goes out from the event loop, after the socket
// handler that asked for it has returned, so a receiver may tear things down without pulling
// objects from under that handler.
void PeerServer::finish(const QString &why)
{
    if (m_ending)
        return;
    m_ending = true;
    QTimer::singleShot(0, this, [this, why] { Q_EMIT finished(why); });
}

quint16 PeerServer::serverPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

// An empty list means every method. A request refused before its method was read has an empty one,
// which matches only in that case.
bool PeerServer::faultApplies(const QByteArray &method) const
{
    return m_options.faultMethods.isEmpty() || m_options.faultMethods.contains(QString::fromLatin1(method));
}

void PeerServer::accept()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The body is kept only when there is a log, which needs it for its length and hash.
        auto *c = new Connection(m_options.maxBodyBytes, !m_options.logPath.isEmpty());
        c->socket = socket;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { readFrom(c); });
        // Carries on a reply that was too large to queue at once, as the socket drains.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, c] {
            if (c->hugeLeft > 0 && !c->dripTimer)
                streamHuge(c);
            else if (c->file && !c->dripTimer)
                streamFile(c);
        });
        // The method is known only after the head is parsed, so a client that leaves in the middle
        // of the head gets no "cut off" line. The abort() paths that log first are kept from a
        // second line by the logged flag.
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            if (!c->logged && c->reader.state() == HttpRequestReader::State::NeedMore &&
                (c->reader.bodyBytesReceived() > 0 || !c->reader.request().method.isEmpty()))
                log(c, QStringLiteral("cut off"));
            dropUpload(c);
            if (c->dripTimer)
                c->dripTimer->stop();
            // Deferred, because this runs inside a signal of the same socket.
            c->socket->deleteLater();
        });
        // Delayed answers and timers live on the socket, so none runs after this.
        connect(socket, &QObject::destroyed, this, [c] { delete c; });
    }
}

void PeerServer::readFrom(Connection *c)
{
    if (!c->socket || c->answered)
        return;
    const QByteArray bytes = c->socket->readAll();
    HttpRequestReader::State state = c->reader.feed(bytes);
    const HttpRequest &request = c->reader.request();
    // For a POST the limit also counts body bytes received. It is tested before storeArriving(),
    // so the piece that crosses it is not written, and the log line comes before abort(), whose
    // disconnected signal would otherwise log a cut-off.
    if (state != HttpRequestReader::State::Failed && m_options.dieAfterBytes >= 0 && request.method == "POST" &&
        faultApplies(request.method) && c->reader.bodyBytesReceived() > m_options.dieAfterBytes) {
        c->answered = true;
        log(c, QStringLiteral("died while reading"));
        dropUpload(c);
        c->socket->abort();
        return;
    }
    // Must run on every piece, before the return for NeedMore: the next feed() clears the fresh
    // bytes, and those not stored by then are lost to the upload.
    if (state != HttpRequestReader::State::Failed && request.method == "POST" && c->reader.headRead())
        storeArriving(c);
    if (state == HttpRequestReader::State::NeedMore)
        return;
    c->answered = true;
    // Refused requests take a number too, so they count towards --exit-after-requests.
    c->index = ++m_requests;
    if (state == HttpRequestReader::State::Failed) {
        log(c, QStringLiteral("refused: ") + c->reader.failureText());
        reply(c, c->reader.failureStatus(), "text/plain", c->reader.failureText().toUtf8());
        return;
    }
    // With a limit of 2, the third request gets here if it completes before the second reply's
    // connection has closed and ended the run.
    if (m_options.exitAfterRequests >= 0 && m_requests > m_options.exitAfterRequests) {
        log(c, QStringLiteral("not answered: exiting"));
        dropUpload(c);
        c->socket->abort();
        finish(QStringLiteral("%1 requests were answered (--exit-after-requests)").arg(m_options.exitAfterRequests));
        return;
    }
    // Logged as it arrives, so a request the client gave up on is seen too.
    log(c, QStringLiteral("received"));
    const int delay = faultApplies(request.method) ? m_options.delayMs : 0;
    if (delay > 0)
        QTimer::singleShot(delay, c->socket, [this, c] { answer(c); });
    else
        answer(c);
}

// The faults are tried in a fixed order: huge, garbage, html, and only then the method's own
// handler. A fault that replaces the reply to a POST also skips answerPost(), so the upload is not
// committed and is dropped with the connection.
void PeerServer::answer(Connection *c)
{
    const HttpRequest &request = c->reader.request();
    const bool fault = faultApplies(request.method);
    int status = 200;
    QByteArray body;
    QByteArray type = "application/octet-stream";
    // Only the head goes into pending; sendPending() then moves on to streamHuge() for the filler.
    // This path does not pass through reply(), so neither a byte limit nor a drip timer is set up.
    if (fault && m_options.hugeBytes >= 0) {
        c->hugeLeft = m_options.hugeBytes;
        c->status = m_options.status;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(c->status) + ' ' + reasonPhrase(c->status) +
                          "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                          QByteArray::number(m_options.hugeBytes) + "\r\nConnection: close\r\n\r\n";
        c->pending = head;
        sendPending(c);
        return;
    }
    if (fault && m_options.garbage) {
        body.resize(4096);
        // Seeded with the request's number, so the same request in another run gets the same
        // bytes.
        QRandomGenerator generator(quint32(c->index));
        for (char &b : body)
            b = char(generator.bounded(256));
    } else if (fault && !m_options.html.isEmpty()) {
        type = "text/html";
        body = "<html><head><title>Login</title></head><body><h1>Router login</h1>";
        if (m_options.html == QLatin1String("marker"))
            body += "<pre>&lt;key&gt;CurrentlySelected&lt;/key&gt; <key>CurrentlySelected</key></pre>";
        body += "</body></html>";
    } else if (request.method == "GET") {
        body = answerGet(c, &status);
    } else if (request.method == "POST") {
        body = answerPost(c, &status);
        type = "text/plain";
    } else if (request.method == "LIST") {
        body = answerList(&status);
    } else {
        status = 501;
        body = "Not implemented";
        type = "text/plain";
    }
    // 200 stands for no override. Another value also replaces the status that the handler chose.
    if (fault && m_options.status != 200)
        status = m_options.status;
    reply(c, status, type, body);
}

// Returns an empty body on success and leaves the open file in the connection; reply() adds its
// size to the Content-Length and the bytes follow the head.
QByteArray PeerServer::answerGet(Connection *c, int *status)
{
    // Counted over all connections, so --empty-first spoils only the first GET of the run.
    ++m_gets;
    if (m_gets == 1 && m_options.emptyFirst && faultApplies("GET"))
        return QByteArray();
    const QString name = nameFromTarget(c->reader.request().target);
    auto file = std::make_unique<QFile>(QDir(m_options.root).filePath(name));
    // The name is tested before open(), so one with a slash or a leading dot does not reach the
    // disk. When notFoundStatus is negative, m_options.status is used and the body text tells that
    // the file is missing.
    if (!isBareFileName(name) || !file->open(QIODevice::ReadOnly)) {
        *status = m_options.notFoundStatus >= 0 ? m_options.notFoundStatus : m_options.status;
        return kNotFound;
    }
    // Sent from the file as the socket takes it, never held whole.
    c->fileLeft = file->size();
    c->file = std::move(file);
    return QByteArray();
}

// Runs for each piece of a POST once its head is read. The UploadStream outlives the calls and
// picks the file's bytes out of the form.
void PeerServer::storeArriving(Connection *c)
{
    if (!c->upload)
        c->upload = std::make_unique<UploadStream>(multipartBoundary(c->reader.request().header("Content-Type")));
    const QByteArray &fresh = c->reader.freshBody();
    // When the file cannot be opened its bytes are dropped but the form is still read to its end,
    // so answerPost() can tell a bad name from a failed store.
    c->upload->feed(fresh, [this, c, &fresh](QByteArrayView bytes) {
        if (!openUploadFile(c))
            return;
        // Most bytes are handed on where they arrived, and written from there.
        const std::less<const char *> before;
        // True when the view lies wholly inside fresh, which is then passed with an offset: bytes
        // 100 to 400 of a 500-byte piece go as offset 100, size 300. Other views are copied first.
        // std::less orders pointers even when they come from different arrays, which a plain <
        // does not promise.
        if (!before(bytes.data(), fresh.constData()) && !before(fresh.constData() + fresh.size(), bytes.data() + bytes.size()))
            c->uploadFile->write(fresh, bytes.data() - fresh.constData(), bytes.size());
        else
            c->uploadFile->write(bytes.toByteArray(), 0, bytes.size());
    });
    // An empty file is stored too.
    if (c->upload->state() == UploadStream::State::Complete)
        openUploadFile(c);
}

// Can be called for every piece: it opens once, then returns true at once. A bad name returns
// false without setting uploadFailed, which is kept for a file that could not be made and stops
// further tries.
bool PeerServer::openUploadFile(Connection *c)
{
    if (c->uploadFile)
        return true;
    if (c->uploadFailed || !isBareFileName(c->upload->fileName()))
        return false;
    // Written beside and renamed over, so the old copy stays whole until the new one is.
    c->uploadFile = std::make_unique<UploadFile>(QDir(m_options.root).filePath(c->upload->fileName()));
    if (!c->uploadFile->open()) {
        c->uploadFailed = true;
        c->uploadFile.reset();
        return false;
    }
    return true;
}

void PeerServer::dropUpload(Connection *c)
{
    // Removed at once, so no part of a failed upload is left for anyone to see.
    c->uploadFile.reset();
}

// The target is replaced only here, by commit(), after the whole form has arrived.
QByteArray PeerServer::answerPost(Connection *c, int *status)
{
    if (!c->upload || c->upload->state() != UploadStream::State::Complete) {
        *status = 400;
        return "No file in the form";
    }
    // Tested before the store, because a bad name never gets an upload file and would otherwise be
    // answered as 500.
    if (!isBareFileName(c->upload->fileName())) {
        *status = 400;
        return "Not a file name";
    }
    // Kept until the connection goes, which lets go of the old copy after the reply.
    if (c->uploadFailed || !c->uploadFile || !c->uploadFile->commit()) {
        c->uploadFile.reset();
        *status = 500;
        return "Not stored";
    }
    return "OK";
}

QStringList PeerServer::titles() const
{
    QStringList result;
    const QStringList files =
        QDir(m_options.root).entryList({QStringLiteral("*.") + m_kind}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        result.append(f.left(f.size() - m_kind.size() - 1));
    // Extra titles follow the sorted files in the order given, and one that matches a file is
    // listed twice.
    result.append(m_options.extraTitles);
    return result;
}

QByteArray PeerServer::answerList(int *status)
{
    *status = 200;
    if (!m_options.badArchive.isEmpty() && faultApplies("LIST"))
        return badListArchive(m_options.badArchive);
    return listArchive(titles(), m_options.xmlList);
}

// Puts head and body into pending and starts sending. The length adds the bytes still in c->file,
// so it must be worked out before the drip branch below sets fileLeft to 0.
void PeerServer::reply(Connection *c, int status, const QByteArray &contentType, const QByteArray &body)
{
    c->status = status;
    const bool fault = faultApplies(c->reader.request().method);
    // A redirect points elsewhere, so a client that followed it would show.
    const QByteArray location = status >= 300 && status < 400 ? "\r\nLocation: /redirected" : "";
    c->pending = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + location +
                 "\r\nContent-Type: " + contentType +
                 "\r\nContent-Length: " + QByteArray::number(body.size() + c->fileLeft) +
                 "\r\nConnection: close\r\n\r\n" + body;
    if (fault && m_options.dieAfterBytes >= 0)
        c->limit = m_options.dieAfterBytes;
    if (fault && m_options.dripBytesPerSecond > 0) {
        // drip() sends from pending alone, so the file is read in whole and released.
        if (c->file) {
            c->pending += c->file->readAll();
            c->file.reset();
            c->fileLeft = 0;
        }
        c->dripTimer = new QTimer(c->socket);
        connect(c->dripTimer, &QTimer::timeout, this, [this, c] { drip(c); });
        // Ten ticks a second, which is why drip() divides the rate by 10.
        c->dripTimer->start(100);
        return;
    }
    sendPending(c);
}

void PeerServer::sendPending(Connection *c)
{
    QByteArray out = c->pending;
    c->pending.clear();
    // With a limit of 100 and a reply of 150 bytes, 100 go out and the connection is then aborted.
    if (c->limit >= 0 && c->sent + out.size() > c->limit)
        out.truncate(qsizetype(c->limit - c->sent));
    c->socket->write(out);
    c->sent += out.size();
    if (c->limit >= 0 && c->sent >= c->limit) {
        // abort() throws away what is still queued, so the bytes up to the limit are pushed out
        // first.
        c->socket->flush();
        c->hugeLeft = 0;
        c->socket->abort();
        return;
    }
    if (c->hugeLeft > 0)
        streamHuge(c);
    else if (c->file)
        streamFile(c);
    else
        closeConnection(c);
}

void PeerServer::drip(Connection *c)
{
    // A rate of 1000 sends 100 bytes a tick. Rates below 10 still send one byte a tick, or the
    // reply would never end.
    const qsizetype step = qMax<qsizetype>(1, m_options.dripBytesPerSecond / 10);
    QByteArray out = c->pending.left(step);
    c->pending.remove(0, out.size());
    if (c->limit >= 0 && c->sent + out.size() > c->limit)
        out.truncate(qsizetype(c->limit - c->sent));
    c->socket->write(out);
    c->sent += out.size();
    if ((c->limit >= 0 && c->sent >= c->limit)) {
        c->dripTimer->stop();
        c->socket->abort();
    } else if (c->pending.isEmpty()) {
        c->dripTimer->stop();
        closeConnection(c);
    }
}

// Called by sendPending() and then again whenever the socket has written some bytes. Once hugeLeft
// is 0 the handler no longer calls it, so the connection is closed once.
void PeerServer::streamHuge(Connection *c)
{
    // Keeps at most a few chunks queued, so the peer's memory stays small too.
    while (c->hugeLeft > 0 && c->socket->bytesToWrite() < 4 * kChunk) {
        const qint64 n = qMin(c->hugeLeft, kChunk);
        c->socket->write(QByteArray(qsizetype(n), 'x'));
        c->hugeLeft -= n;
    }
    if (c->hugeLeft == 0)
        closeConnection(c);
}

void PeerServer::streamFile(Connection *c)
{
    // A few chunks queued at a time, each read into an array the socket keeps rather than copies.
    while (c->file && c->socket->bytesToWrite() < 4 * kFileChunk) {
        qint64 n = qMin(c->fileLeft, kFileChunk);
        // Keeps the last piece within the byte limit, so the test below is met exactly.
        if (c->limit >= 0)
            n = qMin(n, c->limit - c->sent);
        QByteArray chunk(qsizetype(n), Qt::Uninitialized);
        const qint64 read = n > 0 ? c->file->read(chunk.data(), n) : 0;
        // An empty file passes with n and read both 0, and is closed in the same round.
        if (read != n) {
            // The file shrank while it was sent: the reply cannot be whole.
            c->file.reset();
            c->socket->abort();
            return;
        }
        c->socket->write(chunk);
        c->sent += n;
        c->fileLeft -= n;
        if (c->limit >= 0 && c->sent >= c->limit) {
            c->socket->flush();
            c->file.reset();
            c->socket->abort();
            return;
        }
        if (c->fileLeft == 0) {
            // Releasing the file ends the loop and stops the bytesWritten handler from coming back
            // here.
            c->file.reset();
            closeConnection(c);
        }
    }
}

void PeerServer::closeConnection(Connection *c)
{
    // Queued bytes are still sent before the socket closes, unlike with abort().
    c->socket->disconnectFromHost();
    // Ends the run only after this socket has disconnected, so the last reply is written out
    // first.
    if (m_options.exitAfterRequests >= 0 && m_requests >= m_options.exitAfterRequests && !m_ending) {
        const QString why =
            QStringLiteral("%1 requests were answered (--exit-after-requests)").arg(m_options.exitAfterRequests);
        connect(c->socket, &QTcpSocket::disconnected, this, [this, why] { finish(why); }, Qt::QueuedConnection);
    }
}

// Marks the request as logged even without a log file. The file is opened for each line, so the
// line is in place once this returns.
void PeerServer::log(const Connection *c, const QString &outcome)
{
    const_cast<Connection *>(c)->logged = true;
    if (m_options.logPath.isEmpty())
        return;
    const HttpRequest &request = c->reader.request();
    QJsonObject headers;
    // A repeated header keeps its last value here, while HttpRequest::header() returns the first.
    for (const auto &[key, value] : request.headers)
        headers.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    QJsonObject line{
        {QStringLiteral("n"), c->index},
        {QStringLiteral("method"), QString::fromLatin1(request.method)},
        {QStringLiteral("target"), QString::fromLatin1(request.target)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("bodyLength"), qint64(request.body.size())},
        {QStringLiteral("bodySha256"),
         QString::fromLatin1(QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex())},
        {QStringLiteral("outcome"), outcome},
    };
    QFile file(m_options.logPath);
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    // Reached only with a log path. With the log "peer.log", request 3 leaves its body in
    // "peer.log.3.bin".
    if (m_options.keepBodies) {
        QFile body(m_options.logPath + QLatin1Char('.') + QString::number(c->index) + QStringLiteral(".bin"));
        if (body.open(QIODevice::WriteOnly))
            body.write(request.body);
    }
}

}  // namespace peer
