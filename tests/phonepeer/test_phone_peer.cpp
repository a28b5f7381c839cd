// The phone stand-in's own readers and server: requests read as bytes arrive
// (with caps), the multipart form of an upload, bare file names, and the
// server answering GET, POST and LIST over a real socket.

#include "PeerArchives.h"
#include "PeerHttp.h"
#include "PeerServer.h"
#include "TestSupport.h"

#include "KeyedArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace peer;

namespace {

// One request over a socket; the whole reply, read until the peer closes.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return "<no connection>";
    socket.write(request);
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && socket.state() != QAbstractSocket::UnconnectedState) {
        QCoreApplication::processEvents();
        if (socket.waitForReadyRead(20))
            reply += socket.readAll();
    }
    return reply + socket.readAll();
}

QByteArray bodyOf(const QByteArray &reply)
{
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

QByteArray form(const QByteArray &name, const QByteArray &bytes)
{
    return "--B\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" + name +
           "\"\r\nOvu Tak\r\n--B\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" + name +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--B--\r\n";
}

QByteArray post(const QByteArray &body)
{
    return "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=B\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

class TestPhonePeer : public QObject {
    Q_OBJECT

    // The server runs in this process, on the event loop the socket helper turns.
    QTemporaryDir m_root;
    std::unique_ptr<PeerServer> m_server;

    bool startServer(PeerOptions options = PeerOptions())
    {
        options.root = m_root.path();
        options.port = 0;
        options.logPath = m_root.path() + QStringLiteral("/../peer-test.log");
        QFile::remove(options.logPath);
        m_server = std::make_unique<PeerServer>(options);
        QString error;
        const bool ok = m_server->start(&error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }

private Q_SLOTS:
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
        QTest::newRow("split everywhere")
            << QList<QByteArray>{"LI", "ST / HTTP/1.1\r\nContent-Len", "gth: 5\r\n\r", "\nab", "cde"} << 1 << 0
            << QByteArray("abcde");
        QTest::newRow("body still coming") << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc"} << 0
                                           << 0 << QByteArray("abc");
        QTest::newRow("chunked is refused")
            << QList<QByteArray>{"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"} << 2 << 501 << QByteArray();
        QTest::newRow("bad request line") << QList<QByteArray>{"HELLO\r\n\r\n"} << 2 << 400 << QByteArray();
        QTest::newRow("lower-case method") << QList<QByteArray>{"get / HTTP/1.1\r\n\r\n"} << 2 << 400 << QByteArray();
        QTest::newRow("negative length") << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"} << 2
                                         << 400 << QByteArray();
        QTest::newRow("body over the cap") << QList<QByteArray>{"POST / HTTP/1.1\r\nContent-Length: 2000\r\n\r\n"} << 2
                                           << 413 << QByteArray();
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
        QCOMPARE(int(reader.state()), state);
        QCOMPARE(reader.failureStatus(), status);
        if (state != 2)
            QCOMPARE(reader.request().body, body);
    }

    void uploadTakesTheOctetStreamPart()
    {
        UploadedFile file;
        QVERIFY(readUploadedFile(form("My File.nv3", "A\r\n--Bx\r\nB"), "B", &file));
        QCOMPARE(file.fileName, QStringLiteral("My File.nv3"));
        QCOMPARE(file.bytes, QByteArray("A\r\n--Bx\r\nB"));
        // Taken out of the body in place: the same file.
        UploadedFile taken;
        QVERIFY(takeUploadedFile(form("My File.nv3", "A\r\n--Bx\r\nB"), "B", &taken));
        QCOMPARE(taken.fileName, file.fileName);
        QCOMPARE(taken.bytes, file.bytes);
        QCOMPARE(multipartBoundary("multipart/form-data; boundary=0xKhTmLbOuNdArY"), QByteArray("0xKhTmLbOuNdArY"));
        QCOMPARE(multipartBoundary("multipart/form-data; boundary=\"q\""), QByteArray("q"));
        QCOMPARE(multipartBoundary("text/plain"), QByteArray());
        // Only the first, odd part: no file.
        QVERIFY(!readUploadedFile("--B\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"x\"\r\nOvu "
                                  "Tak\r\n--B--\r\n",
                                  "B", &file));
        QVERIFY(!readUploadedFile("no form at all", "B", &file));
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
        QCOMPARE(nameFromTarget("/Caf%C3%A9.nv3?x=1"), QStringLiteral("Caf\u00e9.nv3"));
        QCOMPARE(nameFromTarget("/%2E%2E%2Fetc"), QStringLiteral("../etc"));
        QVERIFY(!isBareFileName(nameFromTarget("/%2E%2E%2Fetc")));
        QCOMPARE(nameFromTarget("/%FF"), QString());
    }

    void serverAnswersTheThreeRequests()
    {
        QVERIFY(startServer());
        QFile a(m_root.filePath(QStringLiteral("Alpha One.nv3")));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("<key>CurrentlySelected</key>");
        a.close();
        QFile outside(m_root.filePath(QStringLiteral("../outside.nv3")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();

        QCOMPARE(bodyOf(exchange(m_server->serverPort(), "GET //Alpha%20One.nv3 HTTP/1.1\r\nHost: x\r\n\r\n")),
                 QByteArray("<key>CurrentlySelected</key>"));
        QCOMPARE(bodyOf(exchange(m_server->serverPort(), "GET /%2E%2E%2Foutside.nv3 HTTP/1.1\r\n\r\n")),
                 QByteArray("File not found"));

        const QByteArray listed = bodyOf(exchange(m_server->serverPort(), "LIST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n"));
        const auto root = plist::decodeKeyedArchive(listed);
        QVERIFY(root && root->isArray());
        QCOMPARE(root->toArray()->size(), 1);
        QCOMPARE(root->toArray()->at(0).toDictionary()->string(QStringLiteral("title")), QStringLiteral("Alpha One"));

        const QByteArray stored = exchange(m_server->serverPort(), post(form("New.nv3", "NEW BYTES")));
        QVERIFY2(stored.startsWith("HTTP/1.1 200"), stored.constData());
        QFile n(m_root.filePath(QStringLiteral("New.nv3")));
        QVERIFY(n.open(QIODevice::ReadOnly));
        QCOMPARE(n.readAll(), QByteArray("NEW BYTES"));
        // A name that leaves the folder is refused, and nothing is written.
        QVERIFY(exchange(m_server->serverPort(), post(form("../escape.nv3", "X"))).startsWith("HTTP/1.1 400"));
        QVERIFY(!QFile::exists(m_root.filePath(QStringLiteral("../escape.nv3"))));
        QCOMPARE(QDir(m_root.path()).entryList(QDir::Files), (QStringList{"Alpha One.nv3", "New.nv3"}));

        QFile log(m_root.path() + QStringLiteral("/../peer-test.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
        QCOMPARE(last.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(last.value("bodyLength").toInt(), int(post(form("../escape.nv3", "X")).size() -
                                                       post(form("../escape.nv3", "X")).indexOf("\r\n\r\n") - 4));
        QFile::remove(m_root.filePath(QStringLiteral("../outside.nv3")));
    }

    void brokenArchivesAreWhatTheySay()
    {
        for (const QString &kind : badListArchiveKinds()) {
            const QByteArray bytes = badListArchive(kind);
            QVERIFY2(!bytes.isEmpty(), qPrintable(kind));
        }
        QVERIFY(badListArchive(QStringLiteral("nonsense")).isEmpty());
        const auto wrong = plist::decodeKeyedArchive(badListArchive(QStringLiteral("wrongroot")));
        QVERIFY(wrong && wrong->isDictionary());
        QVERIFY(!plist::decodeKeyedArchive(badListArchive(QStringLiteral("range"))));
        const auto xml = listArchive({QStringLiteral("A")}, true);
        QVERIFY(xml.startsWith("<?xml"));
        QCOMPARE(plist::decodeKeyedArchive(xml)->toArray()->size(), 1);
    }

    void optionsAreRead()
    {
        PeerOptions options;
        QString message;
        QVERIFY(parseOptions({"--root", "/tmp", "--port", "8088", "--drip", "10", "--bad-archive", "deep",
                              "--fault-methods", "GET,LIST", "--status", "404"},
                             &options, &message));
        QCOMPARE(options.port, quint16(8088));
        QCOMPARE(options.dripBytesPerSecond, 10);
        QCOMPARE(options.badArchive, QStringLiteral("deep"));
        QCOMPARE(options.faultMethods, (QStringList{"GET", "LIST"}));
        QCOMPARE(options.status, 404);
        QVERIFY(!parseOptions({"--root", "/tmp", "--port", "99999"}, &options, &message));
        QVERIFY(!parseOptions({"--root", "/tmp", "--bad-archive", "x"}, &options, &message));
        PeerOptions fresh;
        QVERIFY(!parseOptions({"--port", "8080"}, &fresh, &message));
        QCOMPARE(message, QStringLiteral("--root is needed"));
        PeerOptions mobileOptions;
        mobileOptions.port = 8088;
        PeerServer mobile(mobileOptions);
        QCOMPARE(mobile.kind(), QStringLiteral("nvm"));
    }
};

NORVANE_TEST_MAIN(TestPhonePeer)
#include "test_phone_peer.moc"
