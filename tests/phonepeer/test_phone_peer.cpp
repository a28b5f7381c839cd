// The phone stand-in's own readers and server: requests read as bytes arrive
// (with caps), the multipart form of an upload, bare file names, and the
// server answering GET, POST and LIST over a real socket.

#include "PeerArchives.h"
#include "PeerHttp.h"
#include "PeerServer.h"
#include "PeerUpload.h"
#include "TestSupport.h"

#include "KeyedArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace peer;

namespace {

// The whole reply, read until the peer closes.
QByteArray readReply(QTcpSocket &socket)
{
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    // The limit of 5 seconds keeps a peer that never closes from hanging the test; the caller then
    // gets what came so far and its comparison fails. Normally the loop ends when the server
    // closes the connection.
    while (clock.elapsed() < 5000 && socket.state() != QAbstractSocket::UnconnectedState) {
        // The server lives in this same thread and answers only while the event loop turns.
        // waitForReadyRead() serves just this socket, so without this call both sides would wait
        // for each other.
        QCoreApplication::processEvents();
        if (socket.waitForReadyRead(20))
            reply += socket.readAll();
    }
    // Bytes that arrived together with the close are still buffered when the loop ends, so they
    // are collected here.
    return reply + socket.readAll();
}

// One request over a socket; the whole reply.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    // Connecting works before the server's event loop turns, because the system completes the
    // handshake for a listening port. If it fails, the text returned is no valid reply and fails
    // the caller's comparison.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return "<no connection>";
    socket.write(request);
    return readReply(socket);
}

// Expects a reply with a complete head. The 4 skips the blank line itself, "\r\n\r\n".
QByteArray bodyOf(const QByteArray &reply)
{
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

// Builds two parts with the same field and file name. The first has the line "Ovu Tak" where a
// blank line would end its head, so it holds no file; only the second has the octet-stream type
// and the bytes. The boundary is fixed to "B", which post() announces.
QByteArray form(const QByteArray &name, const QByteArray &bytes)
{
    return "--B\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" + name +
           "\"\r\nOvu Tak\r\n--B\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" + name +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--B--\r\n";
}

// The length is taken from the body as given. A form cut short by the caller is thus still a
// complete HTTP request, and what fails is the form and not the transfer.
QByteArray post(const QByteArray &body)
{
    return "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=B\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

// The tests climb from the readers alone, through a server inside this process, to the built
// program run as a child. init() gives each test an empty phone folder and cleanup() drops the
// server, so a test that needs one calls startServer() itself.
class TestPhonePeer : public QObject {
    Q_OBJECT

    // The server runs in this process, on the event loop the socket helper turns.
    // Everything it writes stays in this test's own folder: the phone's
    // datafiles in "phone", the log beside them.
    QTemporaryDir m_dir;
    // Set by startServer() and dropped by cleanup(). It is declared after m_dir and so destroyed
    // before it, which keeps the folder alive for as long as a server may write to it.
    std::unique_ptr<PeerServer> m_server;
    // One level below m_dir, so a name such as "../outside.nv3" still lands in the test's own
    // temporary folder.
    QString m_root;

    QString logPath() const { return m_dir.filePath(QStringLiteral("peer.log")); }

    // Root, port and log path are overwritten whatever the caller set; other options, such as the
    // faults, pass through. Port 0 lets the system choose, so tests ask serverPort() for the real
    // one.
    bool startServer(PeerOptions options = PeerOptions(), bool withLog = true)
    {
        options.root = m_root;
        options.port = 0;
        options.logPath = withLog ? logPath() : QString();
        // m_dir is shared by all tests of the class, and a log left by an earlier one would upset
        // the line count in serverAnswersTheThreeRequests.
        QFile::remove(logPath());
        m_server = std::make_unique<PeerServer>(options);
        QString error;
        const bool ok = m_server->start(&error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("phone"));
        // Files from the previous test or row would show up in LIST replies and folder listings,
        // so the folder is removed and made anew.
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root));
    }
    void cleanup()
    {
        m_server.reset();
    }

    void readerTakesRequestsAsTheyArrive_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<int>("state");  // 0 need more, 1 complete, 2 failed
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a GET in one piece") << QList<QByteArray>{"GET //A.nv3 HTTP/1.1\r\nHost: x\r\n\r\n"} << 1 << 0
                                            << QByteArray();
        // The cuts fall inside the method, inside a header name and inside the blank line that
        // ends the head. The reader has to keep unfinished input between calls and go on where it
        // stopped.
        QTest::newRow("split everywhere")
            << QList<QByteArray>{"LI", "ST / HTTP/1.1\r\nContent-Len", "gth: 5\r\n\r", "\nab", "cde"} << 1 << 0
            << QByteArray("abcde");
        // Three of nine bytes have come. The state stays 0, and the body read so far can already
        // be seen.
        QTest::newRow("body still coming") << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc"} << 0
                                           << 0 << QByteArray("abc");
        QTest::newRow("chunked is refused")
            << QList<QByteArray>{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"} << 2 << 501 << QByteArray();
        QTest::newRow("bad request line") << QList<QByteArray>{"HELLO\r\n\r\n"} << 2 << 400 << QByteArray();
        QTest::newRow("lower-case method") << QList<QByteArray>{"get / HTTP/1.1\r\n\r\n"} << 2 << 400 << QByteArray();
        QTest::newRow("negative length") << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"} << 2
                                         << 400 << QByteArray();
        // Only the head is sent. The announced 2000 bytes exceed the cap of 1000, so the request
        // fails before any of its body arrives.
        QTest::newRow("body over the cap") << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: 2000\r\n\r\n"} << 2
                                           << 413 << QByteArray();
        // These 20019 bytes contain no end of the head. The reader has to give up on size alone,
        // or a head without an end would be collected forever.
        QTest::newRow("head over the cap") << QList<QByteArray>{"GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a')} << 2
                                           << 431 << QByteArray();
    }
    void readerTakesRequestsAsTheyArrive()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(int, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        HttpRequestReader reader(1000);
        for (const QByteArray &p : pieces)
            reader.feed(p);
        // In the rows that do not fail, the status is expected to be 0.
        QCOMPARE(int(reader.state()), state);
        QCOMPARE(reader.failureStatus(), status);
        if (state != 2)
            QCOMPARE(reader.request().body, body);
    }

    void uploadTakesTheOctetStreamPart()
    {
        UploadedFile file;
        // The content holds "\r\n--Bx", which starts like a delimiter line but goes on with
        // another letter. It belongs to the file and must come back unchanged.
        QVERIFY(readUploadedFile(form("My File.nv3", "A\r\n--Bx\r\nB"), "B", &file));
        QCOMPARE(file.fileName, QStringLiteral("My File.nv3"));
        QCOMPARE(file.bytes, QByteArray("A\r\n--Bx\r\nB"));
        // Read as it arrives: the same file.
        UploadStream stream("B");
        QByteArray streamed;
        // The stream keeps no file of its own for the test to read; it passes the bytes to this
        // callback as soon as it knows they are the file's.
        stream.feed(form("My File.nv3", "A\r\n--Bx\r\nB"), [&](QByteArrayView bytes) { streamed.append(bytes); });
        QCOMPARE(streamed, file.bytes);
        QCOMPARE(stream.fileName(), file.fileName);
        QCOMPARE(int(stream.state()), int(UploadStream::State::Complete));
        // The boundary keeps its upper and lower case here, loses its quotes in the next check,
        // and is empty for a type that is not multipart.
        QCOMPARE(multipartBoundary("multipart/form-data; boundary=0xKhTmLbOuNdArY"), QByteArray("0xKhTmLbOuNdArY"));
        QCOMPARE(multipartBoundary("multipart/form-data; boundary=\"q\""), QByteArray("q"));
        QCOMPARE(multipartBoundary("text/plain"), QByteArray());
        // Only the first, odd part: no file.
        QVERIFY(!readUploadedFile("--B\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"x\"\r\nOvu "
                                  "Tak\r\n--B--\r\n",
                                  "B", &file));
        QVERIFY(!readUploadedFile("no form at all", "B", &file));
    }

    void uploadIsReadAsItArrives_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("boundary");
        QTest::addColumn<QString>("state");   // what the whole body leaves
        QTest::addColumn<QByteArray>("file");  // the file's bytes in the body
        // Nine bytes, and exactly what form() ends with. The rows below chop by its size to remove
        // the closing delimiter in full or in part.
        const QByteArray tail = "\r\n--B--\r\n";
        const QByteArray fileHead = "--B\r\nContent-Type: application/octet-stream\r\n\r\n";
        // Holds several false starts of "\r\n--B" and ends in a lone "\r". Followed by the real
        // delimiter this gives "\r\r\n--B--", so a reader that drops its partial match at the
        // second "\r" would miss the end of the file.
        const QByteArray tricky = "x\r\n--Bx\r\n--B-y\r\n--\r\n-B\r";
        QTest::newRow("the app's form") << form("A.nv3", "NEW BYTES") << QByteArray("B") << "complete"
                                        << QByteArray("NEW BYTES");
        QTest::newRow("delimiter-like text in the file") << form("A.nv3", tricky) << QByteArray("B") << "complete" << tricky;
        QTest::newRow("an empty file") << form("A.nv3", "") << QByteArray("B") << "complete" << QByteArray();
        // The file ends at the delimiter of the next part. Nothing after that may be added to it
        // or undo the complete state.
        QTest::newRow("another part after the file")
            << fileHead + "F\r\n--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nmore" + tail
            << QByteArray("B") << "complete" << QByteArray("F");
        QTest::newRow("text before the first delimiter") << "preamble\r\n" + form("A.nv3", "F") << QByteArray("B")
                                                         << "complete" << QByteArray("F");
        // The line break of the blank line is also the one that opens the next delimiter. The
        // first part therefore counts as having no finished head, and the second one supplies the
        // file.
        QTest::newRow("a blank line that starts the delimiter line is no head")
            << "--B\r\nContent-Type: application/octet-stream\r\n\r\n" + fileHead + "F" + tail << QByteArray("B")
            << "complete" << QByteArray("F");
        QTest::newRow("no closing delimiter") << form("A.nv3", tricky).chopped(tail.size()) << QByteArray("B")
                                              << "in file" << tricky;
        // Chopping 5 of the 9 bytes leaves "\r\n--" at the end. These may be file or delimiter, so
        // the expected bytes are only an upper bound, and the stream may hold them back.
        QTest::newRow("the closing delimiter cut off") << form("A.nv3", tricky).chopped(tail.size() - 4)
                                                       << QByteArray("B") << "in file" << tricky + "\r\n--";
        // For this form the first 120 bytes end inside the second part's Content-Disposition line,
        // before any type or blank line was seen.
        QTest::newRow("cut off in the file's head") << form("A.nv3", "F").left(120) << QByteArray("B") << "seeking"
                                                    << QByteArray();
        // The closing delimiter settles that no file can follow, hence "no file". With a boundary
        // that never turns up, as in the last row, the answer stays open and the state is
        // "seeking".
        QTest::newRow("no file's part")
            << "--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\ntext" + tail << QByteArray("B") << "no file"
            << QByteArray();
        QTest::newRow("no boundary") << form("A.nv3", "F") << QByteArray() << "no file" << QByteArray();
        QTest::newRow("another boundary") << form("A.nv3", "F") << QByteArray("C") << "seeking" << QByteArray();
    }
    void uploadIsReadAsItArrives()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, boundary);
        QFETCH(QString, state);
        QFETCH(QByteArray, file);
        // Reading the body in one go is the yardstick: it must succeed in exactly the rows where
        // the stream completes, and its file name is compared with the stream's below.
        UploadedFile whole;
        QCOMPARE(readUploadedFile(body, boundary, &whole), state == QLatin1String("complete"));
        const auto stateName = [](UploadStream::State s) {
            switch (s) {
            case UploadStream::State::Seeking: return QStringLiteral("seeking");
            case UploadStream::State::InFile: return QStringLiteral("in file");
            case UploadStream::State::Complete: return QStringLiteral("complete");
            case UploadStream::State::NoFile: return QStringLiteral("no file");
            }
            return QStringLiteral("?");
        };
        // In two pieces split at every byte (the first split: whole), and byte by byte.
        for (qsizetype split = 0; split <= body.size() + 1; ++split) {
            // A body of n bytes is read n + 2 times: split at 0 to n, then byte by byte. The
            // splits at 0 and n also feed an empty piece, which must change nothing.
            const QString way = split > body.size() ? QStringLiteral("byte by byte: ")
                                                    : QStringLiteral("split at %1: ").arg(split);
            // The pieces are views into body and copy nothing, so body must stay unchanged while
            // they are in use.
            QList<QByteArrayView> pieces;
            if (split > body.size()) {
                for (qsizetype at = 0; at < body.size(); ++at)
                    pieces.append(QByteArrayView(body).sliced(at, 1));
            } else {
                pieces = {QByteArrayView(body).first(split), QByteArrayView(body).sliced(split)};
            }
            UploadStream stream(boundary);
            QByteArray handedOn;
            for (QByteArrayView piece : pieces)
                stream.feed(piece, [&](QByteArrayView bytes) { handedOn.append(bytes); });
            // The way of splitting is put in front of both sides, so a failure tells which split
            // caused it.
            QCOMPARE(way + stateName(stream.state()), way + state);
            if (state == QLatin1String("complete")) {
                QCOMPARE(way + handedOn, way + file);
                QCOMPARE(stream.fileName(), whole.fileName);
            } else {
                // Only bytes that are certainly the file's are handed on.
                QVERIFY2(file.startsWith(handedOn), qPrintable(way + handedOn));
            }
        }
    }

    void bareFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bare");
        QTest::newRow("plain") << "Alpha.nv3" << true;
        QTest::newRow("spaces and accents") << QStringLiteral("Caf\u00e9 list.nv3") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "a/b.nv3" << false;
        QTest::newRow("backslash") << "a\\b.nv3" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("hidden") << ".profile" << false;
        // Put together from pieces so that the NUL stays inside the name. Read from a plain C
        // string, the name would end before it and look bare.
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("too long") << QString(256, QLatin1Char('x')) << false;
    }
    void bareFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, bare);
        QCOMPARE(isBareFileName(name), bare);
    }

    void targetsDecodeToNames()
    {
        QCOMPARE(nameFromTarget("//My%20File.nv3"), QStringLiteral("My File.nv3"));
        // The query is dropped and the two escaped bytes are decoded together as one UTF-8 letter.
        QCOMPARE(nameFromTarget("/Caf%C3%A9.nv3?x=1"), QStringLiteral("Caf\u00e9.nv3"));
        // Decoding alone does not protect the folder: "%2E%2E%2F" comes out as "../". Callers have
        // to test the decoded name with isBareFileName(), as the next line does; testing the raw
        // target would not show the slash.
        QCOMPARE(nameFromTarget("/%2E%2E%2Fetc"), QStringLiteral("../etc"));
        QVERIFY(!isBareFileName(nameFromTarget("/%2E%2E%2Fetc")));
        // A lone 0xFF byte is not valid UTF-8, and the whole name comes back empty instead of
        // holding a replacement character.
        QCOMPARE(nameFromTarget("/%FF"), QString());
    }

    void serverAnswersTheThreeRequests()
    {
        QVERIFY(startServer());
        QFile a(QDir(m_root).filePath(QStringLiteral("Alpha One.nv3")));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("<key>CurrentlySelected</key>");
        a.close();
        // This file really exists one level above the root, so "File not found" below shows a
        // refusal and not just a missing file.
        QFile outside(QDir(m_root).filePath(QStringLiteral("../outside.nv3")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();

        QCOMPARE(bodyOf(exchange(m_server->serverPort(), "GET //Alpha%20One.nv3 HTTP/1.1\r\nHost: x\r\n\r\n")),
                 QByteArray("<key>CurrentlySelected</key>"));
        QCOMPARE(bodyOf(exchange(m_server->serverPort(), "GET /%2E%2E%2Foutside.nv3 HTTP/1.1\r\n\r\n")),
                 QByteArray("File not found"));

        const QByteArray listed = bodyOf(exchange(m_server->serverPort(), "LIST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n"));
        const auto root = plist::decodeKeyedArchive(listed);
        QVERIFY(root && root->isArray());
        // Only the file inside the root is listed, and its title has lost the ".nv3".
        QCOMPARE(root->toArray()->size(), 1);
        QCOMPARE(root->toArray()->at(0).toDictionary()->string(QStringLiteral("title")), QStringLiteral("Alpha One"));

        const QByteArray stored = exchange(m_server->serverPort(), post(form("New.nv3", "NEW BYTES")));
        QVERIFY2(stored.startsWith("HTTP/1.1 200"), stored.constData());
        QFile n(QDir(m_root).filePath(QStringLiteral("New.nv3")));
        QVERIFY(n.open(QIODevice::ReadOnly));
        QCOMPARE(n.readAll(), QByteArray("NEW BYTES"));
        // A name that leaves the folder is refused, and nothing is written.
        QVERIFY(exchange(m_server->serverPort(), post(form("../escape.nv3", "X"))).startsWith("HTTP/1.1 400"));
        QVERIFY(!QFile::exists(QDir(m_root).filePath(QStringLiteral("../escape.nv3"))));
        // The listing is sorted by name. It shows that the accepted upload is the only new file
        // and that the refused one left nothing under another name.
        QCOMPARE(QDir(m_root).entryList(QDir::Files), (QStringList{"Alpha One.nv3", "New.nv3"}));

        QFile log(logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        // One line per request: two GET, one LIST and two POST. The server is still running, so
        // the lines have to be in the file without waiting for it to stop.
        QCOMPARE(lines.size(), 5);
        const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
        QCOMPARE(last.value("method").toString(), QStringLiteral("POST"));
        // The refused upload is logged as well, with the size of its body alone: the whole request
        // less the head and the 4 bytes of the blank line.
        QCOMPARE(last.value("bodyLength").toInt(), int(post(form("../escape.nv3", "X")).size() -
                                                       post(form("../escape.nv3", "X")).indexOf("\r\n\r\n") - 4));
    }

    void uploadIsStoredAsItArrives_data()
    {
        QTest::addColumn<bool>("withLog");  // a log keeps each request's body as well
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QByteArray>("reply");   // how the reply starts; empty: none
        QTest::addColumn<QByteArray>("stored");  // the target's bytes afterwards
        // Three endings, with and without a log, make six rows. Keeping the body for the log must
        // not change how the upload is stored.
        for (const bool withLog : {false, true}) {
            const char *log = withLog ? ", with a log" : "";
            // "new" is only a marker, which the test replaces with the large file it builds; "OLD"
            // in the other rows is compared as it stands.
            QTest::addRow("complete%s", log) << withLog << "complete" << QByteArray("HTTP/1.1 200") << QByteArray("new");
            QTest::addRow("cut off%s", log) << withLog << "cut off" << QByteArray() << QByteArray("OLD");
            QTest::addRow("no closing delimiter%s", log)
                << withLog << "no closing delimiter" << QByteArray("HTTP/1.1 400") << QByteArray("OLD");
        }
    }
    void uploadIsStoredAsItArrives()
    {
        QFETCH(bool, withLog);
        QFETCH(QString, ending);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, stored);
        QVERIFY(startServer(PeerOptions(), withLog));
        const QString target = QDir(m_root).filePath(QStringLiteral("Old.nv3"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("OLD") == 3);
        old.close();
        QByteArray file;
        // The shift binds tighter than the comparison, so the file grows to at least 4 MiB. The
        // line break, dashes and "-B" in its records keep the delimiter search busy all through
        // the upload.
        for (int i = 0; file.size() < 4 << 20; ++i)
            file += "<string>record " + QByteArray::number(i) + "\r\n--\r\n-B</string>\n";
        QByteArray body = form("Old.nv3", file);
        // The form loses its closing line before post() counts the length. The server therefore
        // receives a complete request whose form never ends, which has to give 400 and leave the
        // old file alone.
        if (ending == QLatin1String("no closing delimiter"))
            body.chop(QByteArrayView("\r\n--B--\r\n").size());
        const QByteArray request = post(body);
        const QByteArray wanted = stored == "new" ? file : stored;

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
        QVERIFY(socket.waitForConnected(3000));
        socket.write(request.first(request.size() / 2));
        // qWaitFor() turns the event loop, which lets this socket write and the server read. Once
        // the first half has left the buffer, the short wait below gives the server time to work
        // on it before the connection breaks or goes on.
        QVERIFY(QTest::qWaitFor([&] { return socket.bytesToWrite() == 0; }));
        QTest::qWait(50);
        if (ending == QLatin1String("cut off")) {
            socket.abort();
        } else {
            socket.write(request.sliced(request.size() / 2));
            QCOMPARE(readReply(socket).left(reply.size()), reply);
        }
        // Nothing but the target is left, whole.
        if (ending == QLatin1String("cut off"))
            QVERIFY(QTest::qWaitFor([&] { return m_server->findChildren<QTcpSocket *>().isEmpty(); }));
        // After a cut the server's socket must be gone first, or the folder could be read before
        // the server had noticed the break. The pattern and the Hidden flag also find a partial
        // file whose name is built around the target's.
        QCOMPARE(QDir(m_root).entryList({QStringLiteral("*Old.nv3*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Old.nv3")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray now = old.readAll();
        // Sizes first, then a plain yes or no on the content: a failure then reports two numbers
        // and does not print megabytes.
        QCOMPARE(now.size(), wanted.size());
        QVERIFY(now == wanted);
    }

    void downloadSendsTheFileAsItIs_data()
    {
        QTest::addColumn<QStringList>("faults");  // option, value
        QTest::addColumn<qint64>("replyBytes");   // -1: the whole reply
        QTest::newRow("whole") << QStringList() << qint64(-1);
        // The count includes the head: the expected reply is the first 2500000 bytes of head and
        // file together.
        QTest::newRow("dies in the third megabyte") << QStringList{"dieAfterBytes", "2500000"} << qint64(2500000);
        // 20 bytes end inside the head: the status line takes 17 with its line break, and "Con" of
        // the next header follows.
        QTest::newRow("dies in the head") << QStringList{"dieAfterBytes", "20"} << qint64(20);
        // Only the status line changes; the file still follows in full with its own length.
        QTest::newRow("another status") << QStringList{"status", "500"} << qint64(-1);
    }
    void downloadSendsTheFileAsItIs()
    {
        QFETCH(QStringList, faults);
        QFETCH(qint64, replyBytes);
        PeerOptions options;
        if (faults.value(0) == QLatin1String("dieAfterBytes"))
            options.dieAfterBytes = faults.value(1).toLongLong();
        else if (faults.value(0) == QLatin1String("status"))
            options.status = faults.value(1).toInt();
        else if (!faults.isEmpty())
            QFAIL("unknown fault");
        QVERIFY(startServer(options));
        // Several megabytes, each byte telling where it is.
        QByteArray file;
        // 7 << 19 is 3670016 bytes, so the cut at 2500000 falls well inside the file. The running
        // numbers make a lost, repeated or swapped block show up in the comparison.
        for (int i = 0; file.size() < (7 << 19); ++i)
            file += QByteArray::number(i) + ' ';
        QFile big(QDir(m_root).filePath(QStringLiteral("Big.nv3")));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.write(file) == file.size());
        big.close();

        const QByteArray reply = exchange(m_server->serverPort(), "GET /Big.nv3 HTTP/1.1\r\nHost: x\r\n\r\n");
        // The head is compared byte for byte, so the order of its headers matters. Content-Length
        // is that of the full file even when the reply is cut short, which lets a client notice
        // the loss.
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(options.status) + ' ' +
                                (options.status == 200 ? "OK" : "Internal Server Error") +
                                "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                QByteArray::number(file.size()) + "\r\nConnection: close\r\n\r\n";
        const QByteArray whole = head + file;
        const QByteArray wanted = replyBytes < 0 ? whole : whole.first(replyBytes);
        QCOMPARE(reply.size(), wanted.size());
        QVERIFY(reply == wanted);
    }

    void brokenArchivesAreWhatTheySay()
    {
        for (const QString &kind : badListArchiveKinds()) {
            const QByteArray bytes = badListArchive(kind);
            QVERIFY2(!bytes.isEmpty(), qPrintable(kind));
        }
        QVERIFY(badListArchive(QStringLiteral("nonsense")).isEmpty());
        // This archive is sound and decodes, but its root is a dictionary where a list reply has
        // an array. The "range" archive below fails in the decoding itself.
        const auto wrong = plist::decodeKeyedArchive(badListArchive(QStringLiteral("wrongroot")));
        QVERIFY(wrong && wrong->isDictionary());
        QVERIFY(!plist::decodeKeyedArchive(badListArchive(QStringLiteral("range"))));
        // With true as the second argument the list is written as XML, and the same decoder has to
        // read it.
        const auto xml = listArchive({QStringLiteral("A")}, true);
        QVERIFY(xml.startsWith("<?xml"));
        QCOMPARE(plist::decodeKeyedArchive(xml)->toArray()->size(), 1);
    }

    // The stand-in runs until it is stopped, or until an option says; either way it says why it ends.
    void runsUntilStoppedAndSaysWhy_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("stop");  // what ends it
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("Ctrl+C") << QStringList() << "SIGINT" << QByteArray("phone-peer: stopping: interrupted\n");
        QTest::newRow("kill") << QStringList() << "SIGTERM" << QByteArray("phone-peer: stopping: asked to stop\n");
        // Nothing is sent to the child in this row; the test just waits for it to end.
        QTest::newRow("its time is up") << QStringList{"--max-seconds", "1"} << "itself"
                                        << QByteArray("phone-peer: stopping: 1 seconds are up (--max-seconds)\n");
        QTest::newRow("after its requests") << QStringList{"--exit-after-requests", "1"} << "a request"
                                            << QByteArray("phone-peer: stopping: 1 requests were answered "
                                                          "(--exit-after-requests)\n");
    }
    void runsUntilStoppedAndSaysWhy()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, stop);
        QFETCH(QByteArray, said);
        QProcess peer;
        // The program runs as a process of its own because the test sends it signals and checks
        // its exit code. Port 0 lets the system choose, so the real port has to be read from its
        // first output line.
        peer.start(QStringLiteral(NORVANE_PHONE_PEER),
                   QStringList{"--root", m_root, "--port", "0"} + options);
        QVERIFY(peer.waitForStarted(5000));
        QByteArray out;
        // The line may arrive in pieces, so the output is gathered until a line break is in it.
        QVERIFY(QTest::qWaitFor([&] {
            peer.waitForReadyRead(50);
            out += peer.readAllStandardOutput();
            return out.contains('\n');
        }, 10000));
        const quint16 port = quint16(out.mid(out.lastIndexOf(':') + 1).trimmed().toUInt());
        QVERIFY2(out.startsWith("LISTENING 127.0.0.1:") && port != 0, out.constData());
        if (stop == QLatin1String("SIGINT") || stop == QLatin1String("SIGTERM")) {
            // Still there once a request was answered: it does not end by itself.
            QCOMPARE(bodyOf(exchange(port, "GET /None.nv3 HTTP/1.1\r\n\r\n")), QByteArray("File not found"));
            QCOMPARE(peer.state(), QProcess::Running);
            ::kill(pid_t(peer.processId()), stop == QLatin1String("SIGINT") ? SIGINT : SIGTERM);
        } else if (stop == QLatin1String("a request")) {
            // The reply does not matter here; answering this one request is what makes the child
            // stop.
            exchange(port, "GET /None.nv3 HTTP/1.1\r\n\r\n");
        }
        QVERIFY(peer.waitForFinished(10000));
        // A process killed by an unhandled signal counts as crashed. A normal exit with code 0
        // shows that the child caught the signal and shut down by itself.
        QCOMPARE(peer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(peer.exitCode(), 0);
        const QByteArray errors = peer.readAllStandardError();
        // Only the end is compared, so the child may print other messages before it says why it
        // stops.
        QVERIFY2(errors.endsWith(said), errors.constData());
    }

    void optionsAreRead()
    {
        PeerOptions options;
        QString message;
        // One pass covers the kinds of value: plain text, numbers, a name from a fixed set, and a
        // list split at its commas.
        QVERIFY(parseOptions({"--root", "phone", "--port", "8088", "--drip", "10", "--bad-archive", "deep",
                              "--fault-methods", "GET,LIST", "--status", "404"},
                             &options, &message));
        QCOMPARE(options.port, quint16(8088));
        QCOMPARE(options.dripBytesPerSecond, 10);
        QCOMPARE(options.badArchive, QStringLiteral("deep"));
        QCOMPARE(options.faultMethods, (QStringList{"GET", "LIST"}));
        QCOMPARE(options.status, 404);
        // 99999 does not fit a port's 16 bits and has to be refused, not cut down.
        QVERIFY(!parseOptions({"--root", "phone", "--port", "99999"}, &options, &message));
        QVERIFY(!parseOptions({"--root", "phone", "--bad-archive", "x"}, &options, &message));
        // The object above already holds a root from the first call. A new one is needed to show
        // that leaving out --root is an error.
        PeerOptions fresh;
        QCOMPARE(fresh.maxSeconds, 0);  // no time limit unless asked for
        QVERIFY(!parseOptions({"--port", "8080"}, &fresh, &message));
        QCOMPARE(message, QStringLiteral("--root is needed"));
        // Only the port differs from the defaults, and the server is never started: kind() must
        // already give its answer after construction.
        PeerOptions mobileOptions;
        mobileOptions.port = 8088;
        PeerServer mobile(mobileOptions);
        QCOMPARE(mobile.kind(), QStringLiteral("nvm"));
    }
};

NORVANE_TEST_MAIN(TestPhonePeer)
#include "test_phone_peer.moc"
