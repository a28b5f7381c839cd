// The three requests to the phone's server (GET of a datafile, the multipart
// POST, LIST) against the phone stand-in on loopback, with every fault it can
// play: what is sent byte for byte, how each reply is read, which failures
// come back and how fast, and that a huge reply is cut off at its cap.

#include "PhonePeer.h"
#include "TestSupport.h"

#include "formats/PhoneProtocol.h"
#include "platform/HttpExchange.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QEventLoop>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <optional>

using phonetest::PhonePeer;

namespace {

// Pairs the reply with the time it took, counted from just before the exchange started, so a test
// can check how quickly a failure came back as well as which failure it was.
struct Outcome {
    HttpResult result;
    qint64 elapsedMs = 0;
};

// Runs one exchange on the event loop; nothing when it never ended (a guard, not a measure).
std::optional<Outcome> run(HttpRequestSpec spec)
{
    // The loop, the outcome and the clock are locals that the callback captures by reference. That
    // works because the function stays inside loop.exec() until the callback or the guard has quit
    // the loop.
    QEventLoop loop;
    std::optional<Outcome> outcome;
    QElapsedTimer clock;
    clock.start();
    // The callback is expected to come from the running loop. A quit() before exec() has no effect
    // in Qt, so an answer given inside start() would still be recorded, but the test would then
    // sit out the 30 second guard.
    HttpExchange::start(spec, &loop, [&](const HttpResult &result) {
        outcome = Outcome{result, clock.elapsed()};
        loop.quit();
    });
    // 30 seconds lies above the longest deadline a test here sets (20 seconds, for the huge
    // reply), so the exchange's own clocks get to act first. The loop is the timer's context
    // object, so a timer still pending when the function returns is dropped with it.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // Still empty when the guard ended the loop, so callers check the outcome with QVERIFY before
    // they look inside it.
    return outcome;
}

// Limits short enough for tests that wait for a timeout. The 500 ms delay in faults_data fits
// under all three, while its 1000000 ms delay is beyond all of them.
HttpTimeouts shortTimeouts()
{
    HttpTimeouts t;
    t.connectMs = 1500;
    t.idleMs = 1500;
    t.deadlineMs = 3000;
    return t;
}

// Leaves the method and the reply cap at the defaults of HttpRequestSpec. The tests rely on that
// default being GET, and getSendsTheNameAsOnePathSegment checks it on the peer's side.
HttpRequestSpec getSpec(const PhonePeer &peer, const QString &name)
{
    HttpRequestSpec spec;
    spec.url = phone::datafileURL(phone::basePath(QStringLiteral("127.0.0.1"), peer.portText()), name, QString());
    spec.timeouts = shortTimeouts();
    return spec;
}

// A LIST carries a form although it uploads nothing: the file name in it is the literal text
// "(null)" and the file part is empty. It goes to the server's document address, not to the
// address of a datafile.
HttpRequestSpec listSpec(const PhonePeer &peer)
{
    HttpRequestSpec spec;
    spec.method = "LIST";
    spec.url = phone::wifiDocumentURL(phone::basePath(QStringLiteral("127.0.0.1"), peer.portText()));
    spec.headers = {{"Content-Type", phone::multipartContentType()}};
    spec.body = phone::multipartBody(QStringLiteral("(null)"), QByteArray());
    // The list has a cap of its own, set here explicitly. postSpec inherits it, since it starts
    // from this spec.
    spec.maxReplyBytes = phone::maxListReplyBytes;
    spec.timeouts = shortTimeouts();
    return spec;
}

// Starts from the LIST request and replaces only the method and the body, so the address, the
// Content-Type with its boundary, the reply cap and the timeouts stay the same for both. A change
// in listSpec therefore changes the uploads too.
HttpRequestSpec postSpec(const PhonePeer &peer, const QString &name, const QByteArray &file)
{
    HttpRequestSpec spec = listSpec(peer);
    spec.method = "POST";
    spec.body = phone::multipartBody(name, file);
    return spec;
}

// Gives an empty list both when nothing could be decoded and when the decoded list has no entries.
// A test that must tell the two apart checks has_value() itself, as faults() does.
QStringList titles(const std::optional<QList<plist::DictionaryPtr>> &list)
{
    QStringList result;
    if (list) {
        for (const auto &entry : *list)
            result.append(entry->string(QStringLiteral("title")));
    }
    return result;
}

// The resident memory of this process, in kB (0 where it cannot be read).
qint64 residentKb()
{
    // This file exists on Linux only. Elsewhere the function gives 0 both before and after, so the
    // growth computed from it is 0 and the memory check passes without having measured anything.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmRSS:    12345 kB", mid(6) drops the label, trimmed() the padding,
        // and the part before the next space is 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// A server that answers each connection with bytes of the test's own, for
// replies the stand-in never gives. It keeps what it was sent.
class ScriptedServer : public QObject {
public:
    // Written to the socket exactly as it stands, status line and framing included, so a test can
    // send a broken reply. It has to be set before the request arrives.
    QByteArray reply;
    bool closes = true;        // closes once it has answered
    bool answersEarly = false; // answers once the request head is in, not reading the body
    // Head and body together, added up over all reads. Bytes that come in after the answer are
    // kept as well, so a test can compare the whole request as it went over the wire.
    QByteArray received;

    // Gives false when the machine lacks the address, which the IPv6 row turns into a skipped
    // test. No port is passed, so the system picks a free one, and url() is right only after this
    // has succeeded.
    bool listen(const QHostAddress &address)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time. The sockets belong to m_server and go away with it.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        });
        return m_server.listen(address);
    }
    QUrl url(const QString &path) const
    {
        QUrl u;
        u.setScheme(QStringLiteral("http"));
        // The address comes as plain text, such as ::1. QUrl adds the brackets that an IPv6
        // literal needs in front of a port.
        u.setHost(m_server.serverAddress().toString());
        u.setPort(m_server.serverPort());
        // The path is taken as plain, unencoded text: a space becomes %20 on the wire, and a
        // question mark would become part of the path. A query therefore has to be set separately,
        // as requestHeadIsWrittenByteForByte does.
        u.setPath(path);
        return u;
    }

private:
    // Runs each time bytes arrive, since a request can come in many reads. It collects them until
    // the blank line that ends the head is in and, unless answersEarly is set, the announced body
    // too. Then it sends the reply, once in the server's life.
    void readFrom(QTcpSocket *socket)
    {
        // Read before the test for m_answered, so that the rest of an upload is still taken off
        // the socket after an early answer.
        received += socket->readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (m_answered || end < 0)
            return;
        // Stays 0 when the head has no Content-Length, as with a GET, and the request then counts
        // as complete at the blank line.
        qint64 length = 0;
        for (const QByteArray &line : received.left(end).split('\n')) {
            // The name is compared in lower case because header names are case-insensitive.
            // "content-length:" has 15 characters, hence mid(15), and trimmed() also removes the
            // carriage return that splitting at the line feed leaves behind.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With the four-byte body "form", the answer waits
        // until received holds end + 4 + 4 bytes.
        if (!answersEarly && received.size() < end + 4 + length)
            return;
        m_answered = true;
        socket->write(reply);
        // disconnectFromHost() sends what is still waiting to be written before it closes, so the
        // reply goes out in full and the close comes after it.
        if (closes)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_answered = false;
};

// What came back, as "200 body" or "code 399".
QString shown(const HttpResult &result)
{
    // A failure shows only its code, so a row expecting a status and a body cannot pass on one. An
    // arrived reply with an empty body becomes "200 " with the space at the end, which
    // requestHeadIsWrittenByteForByte expects.
    if (!result.arrived)
        return QStringLiteral("code %1").arg(result.errorCode);
    return QString::number(result.status) + QLatin1Char(' ') + QString::fromLatin1(result.body.left(40));
}

}  // namespace

// QtTest runs the private slots, and a slot with a _data partner once per row of it. Each slot
// that needs a server makes its own, so no requests or files carry over from one run to the next.
class TestWiFiRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void getSendsTheNameAsOnePathSegment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target");
        // The network layer sends the path with its empty segment folded: one slash.
        QTest::newRow("space") << "My File.nv3" << "/My%20File.nv3";
        // Left as it is, the question mark would end the path and the rest of the name would be
        // sent as a query.
        QTest::newRow("question mark") << "Q?A.nv3" << "/Q%3FA.nv3";
        // The percent sign itself has to become %25, or "% #" would read as a broken escape, and a
        // bare # would start a fragment, which is not sent to a server at all. So "50% #1" becomes
        // "50%25%20%231".
        QTest::newRow("hash and percent") << "50% #1.nv3" << "/50%25%20%231.nv3";
        // The letter is sent as its two UTF-8 bytes, C3 and A9, each escaped.
        QTest::newRow("accent") << QStringLiteral("Caf\u00e9.nv3") << "/Caf%C3%A9.nv3";
    }
    void getSendsTheNameAsOnePathSegment()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        const QUrl url = phone::datafileURL(QStringLiteral("http://127.0.0.1:8080/"), name, QString());
        QCOMPARE(url.toString(QUrl::FullyEncoded), QStringLiteral("http://127.0.0.1:8080/") + target);
        PhonePeer peer;
        QVERIFY(peer.start());
        QVERIFY(peer.addFile(name, phonetest::datafileBytes()));
        const auto outcome = run(getSpec(peer, name));
        QVERIFY(outcome);
        QVERIFY2(outcome->result.arrived, qPrintable(outcome->result.description));
        QCOMPARE(phone::classifyDownload(outcome->result.body), phone::DownloadReply::Datafile);
        const auto requests = peer.requests();
        // Exactly one request also shows that the exchange did not try again by itself.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().value("method").toString(), QStringLiteral("GET"));
        QCOMPARE(requests.first().value("target").toString(), target);
    }

    void postBodyIsTheFormByteForByte()
    {
        PhonePeer peer;
        QVERIFY(peer.start({QStringLiteral("--keep-bodies")}));
        const QByteArray file = phonetest::datafileBytes(QStringLiteral("uploaded"));
        const auto outcome = run(postSpec(peer, QStringLiteral("Notes.nv3"), file));
        QVERIFY(outcome);
        QVERIFY(outcome->result.arrived);
        QCOMPARE(outcome->result.status, 200);
        // The form is spelled out here, not built with phone::multipartBody, which postSpec uses.
        // Otherwise a change in that function would change both sides and the test would not
        // notice.
        const QByteArray golden = "--0xKhTmLbOuNdArY\r\n"
                                  "Content-Disposition: form-data; name=\"upload\"; filename=\"Notes.nv3\"\r\n"
                                  "Ovu Tak"
                                  "\r\n--0xKhTmLbOuNdArY\r\n"
                                  "Content-Disposition: form-data; name=\"upload\"; filename=\"Notes.nv3\"\r\n"
                                  "Content-Type: application/octet-stream\r\n\r\n" +
                                  file + "\r\n--0xKhTmLbOuNdArY--\r\n";
        QCOMPARE(peer.body(1), golden);
        const QJsonObject headers = peer.requests().first().value("headers").toObject();
        // The header gives the boundary without the two dashes that stand before it on each
        // separator line in the body. The two have to agree, or a server cannot find the parts.
        QCOMPARE(headers.value("Content-Type").toString(),
                 QStringLiteral("multipart/form-data; boundary=0xKhTmLbOuNdArY"));
        // An upload goes to the root, so the file name travels only inside the form.
        QCOMPARE(peer.requests().first().value("target").toString(), QStringLiteral("/"));
        // The peer stored the file part under the form's name.
        QCOMPARE(peer.file(QStringLiteral("Notes.nv3")), file);
    }

    void listSendsAnEmptyFormAndGetsTheTitles()
    {
        PhonePeer peer;
        QVERIFY(peer.start({QStringLiteral("--keep-bodies")}));
        // Added out of order, in mixed case and with one .nvm file among them. The titles come
        // back without their endings, sorted regardless of case, and without the .nvm file.
        for (const char *name : {"beta.nv3", "Alpha.nv3", "gamma.nv3", "mobile.nvm"})
            QVERIFY(peer.addFile(QString::fromLatin1(name), phonetest::datafileBytes()));
        const auto outcome = run(listSpec(peer));
        QVERIFY(outcome);
        QVERIFY(outcome->result.arrived);
        QCOMPARE(titles(phone::decodeWiFiList(outcome->result.body)), (QStringList{"Alpha", "beta", "gamma"}));
        QCOMPARE(peer.requests().first().value("method").toString(), QStringLiteral("LIST"));
        QCOMPARE(peer.body(1), phone::multipartBody(QStringLiteral("(null)"), QByteArray()));
        // With an empty file, the blank line that ends the part's headers is followed directly by
        // the line break before the closing boundary, so three line breaks stand in a row.
        QVERIFY(peer.body(1).contains("filename=\"(null)\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n--"));
    }

    // Each fault of the peer, and what the exchange makes of it.
    void faults_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("arrives");
        QTest::addColumn<QString>("reads");  // for an arrived GET: empty, notfound, datafile, other; LIST: list, nolist
        // QtTest compares the type of each streamed value with its column's, so the rows wrap
        // numbers in qint64 and methods in QByteArray. A code of -1 stands for a failure with some
        // nonzero code, where the exact one is not fixed.
        QTest::addColumn<qint64>("code");    // for a failure
        QTest::newRow("slow, within the clocks") << QStringList{"--delay-ms", "500"} << QByteArray("GET") << true
                                                 << "datafile" << qint64(0);
        QTest::newRow("silent") << QStringList{"--delay-ms", "1000000"} << QByteArray("GET") << false << ""
                                << HttpExchange::TimedOut;
        QTest::newRow("dripping") << QStringList{"--drip", "20"} << QByteArray("GET") << false << ""
                                  << HttpExchange::TimedOut;
        QTest::newRow("dies mid-reply") << QStringList{"--die-after-bytes", "120"} << QByteArray("GET") << false
                                        << "" << qint64(-1);
        QTest::newRow("garbage") << QStringList{"--garbage"} << QByteArray("GET") << true << "other" << qint64(0);
        QTest::newRow("html") << QStringList{"--html", "plain"} << QByteArray("GET") << true << "other" << qint64(0);
        // An error status is not a failure of the exchange: the reply counts as arrived, and the
        // body alone decides what it is.
        QTest::newRow("status 500 with the datafile") << QStringList{"--status", "500"} << QByteArray("GET") << true
                                                      << "datafile" << qint64(0);
        QTest::newRow("empty first reply") << QStringList{"--empty-first"} << QByteArray("GET") << true << "empty"
                                           << qint64(0);
        QTest::newRow("gone before answering") << QStringList{"--exit-after-requests", "0"} << QByteArray("LIST")
                                               << false << "" << qint64(-1);
        QTest::newRow("garbage list") << QStringList{"--garbage"} << QByteArray("LIST") << true << "nolist" << qint64(0);
        QTest::newRow("html list") << QStringList{"--html", "plain"} << QByteArray("LIST") << true << "nolist"
                                   << qint64(0);
        QTest::newRow("xml list") << QStringList{"--list-format", "xml"} << QByteArray("LIST") << true << "list"
                                  << qint64(0);
        // Each kind arrives as an ordinary reply. It is the decoding that has to turn it down,
        // giving no list at all and not a partial one.
        for (const char *kind : {"cycle", "range", "deep", "wrongroot", "nontitle", "class"})
            QTest::addRow("bad archive %s", kind) << QStringList{"--bad-archive", QString::fromLatin1(kind)}
                                                  << QByteArray("LIST") << true << "nolist" << qint64(0);
        QTest::newRow("upload cut off") << QStringList{"--die-after-bytes", "100"} << QByteArray("POST") << false << ""
                                        << qint64(-1);
        // The "reads" column is empty here because faults() looks only at the status of an upload
        // that was answered.
        QTest::newRow("upload refused with 500") << QStringList{"--status", "500"} << QByteArray("POST") << true << ""
                                                 << qint64(0);
    }
    void faults()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, method);
        QFETCH(bool, arrives);
        QFETCH(QString, reads);
        QFETCH(qint64, code);
        PhonePeer peer;
        QVERIFY(peer.start(options));
        // The datafile is there in each row, so a GET that does not read as a datafile owes that
        // to the fault, not to a missing file.
        QVERIFY(peer.addFile(QStringLiteral("Alpha.nv3"), phonetest::datafileBytes()));
        // The upload has a name of its own, so the check for Up.nv3 below is not confused by the
        // Alpha.nv3 already on the peer.
        HttpRequestSpec spec = method == "GET"    ? getSpec(peer, QStringLiteral("Alpha.nv3"))
                               : method == "LIST" ? listSpec(peer)
                                                  : postSpec(peer, QStringLiteral("Up.nv3"), QByteArray(4096, 'u'));
        const auto outcome = run(spec);
        QVERIFY(outcome);
        const HttpResult &r = outcome->result;
        QCOMPARE(r.arrived, arrives);
        // The window is back within the deadline plus a second, whatever the peer does.
        QVERIFY2(outcome->elapsedMs < spec.timeouts.deadlineMs + 1000, qPrintable(QString::number(outcome->elapsedMs)));
        if (!arrives) {
            // Zero or more asks for exactly that code, such as TimedOut. The -1 of the rows only
            // asks that a code is set.
            if (code >= 0)
                QCOMPARE(r.errorCode, code);
            else
                QVERIFY(r.errorCode != 0);
            // A failure has to explain itself and must not hand over the bytes that did arrive, or
            // half a datafile could be taken for a whole one.
            QVERIFY(!r.description.isEmpty());
            QVERIFY(r.body.isEmpty());
            if (method == "POST")
                QCOMPARE(peer.file(QStringLiteral("Up.nv3")), QByteArray("<missing>"));
            return;
        }
        if (method == "GET") {
            // A word that is not named here counts as Other, so a misspelled entry in a row would
            // be tested as "other" without a warning.
            const phone::DownloadReply expected = reads == QLatin1String("empty")      ? phone::DownloadReply::Empty
                                                  : reads == QLatin1String("datafile") ? phone::DownloadReply::Datafile
                                                  : reads == QLatin1String("notfound")
                                                      ? phone::DownloadReply::FileNotFound
                                                      : phone::DownloadReply::Other;
            QCOMPARE(phone::classifyDownload(r.body), expected);
        } else if (method == "LIST") {
            const auto list = phone::decodeWiFiList(r.body);
            // Checked before the titles, because an archive that was refused and a list without
            // entries would both give an empty QStringList.
            QCOMPARE(list.has_value(), reads == QLatin1String("list"));
            if (list)
                QCOMPARE(titles(list), QStringList{"Alpha"});
        } else {
            QCOMPARE(r.status, 500);
        }
    }

    // "File not found" is what the text says, whatever the status code.
    void fileNotFoundWhateverTheStatus_data()
    {
        // Kept as text because it is passed on as a command-line option. The comparison turns it
        // into a number.
        QTest::addColumn<QString>("status");
        QTest::newRow("200") << "200";
        QTest::newRow("404") << "404";
        QTest::newRow("500") << "500";
    }
    void fileNotFoundWhateverTheStatus()
    {
        QFETCH(QString, status);
        PhonePeer peer;
        // No file is added to this peer, so the name asked for is missing there.
        QVERIFY(peer.start({QStringLiteral("--not-found-status"), status}));
        const auto outcome = run(getSpec(peer, QStringLiteral("Missing.nv3")));
        QVERIFY(outcome);
        QVERIFY(outcome->result.arrived);
        QCOMPARE(outcome->result.status, status.toInt());
        QCOMPARE(phone::classifyDownload(outcome->result.body), phone::DownloadReply::FileNotFound);
    }

    void hugeReplyIsCutOffAtItsCapWithBoundedMemory()
    {
        // The size offered is 3 << 30 bytes, or 3221225472, which does not fit in an int, hence
        // the qint64 before the shift.
        PhonePeer peer;
        // No Content-Length check can save it: the size comes only as the bytes stream in.
        QVERIFY(peer.start({QStringLiteral("--huge"), QString::number(qint64(3) << 30)}));
        HttpRequestSpec spec = getSpec(peer, QStringLiteral("Alpha.nv3"));
        // 8 MiB, a small fraction of the 3 GiB on offer.
        spec.maxReplyBytes = 8 * 1024 * 1024;
        // Raised from 3 seconds so that the cap ends the transfer and not the clock, yet kept
        // below the 30 second guard in run().
        spec.timeouts.deadlineMs = 20000;
        const qint64 before = residentKb();
        const auto outcome = run(spec);
        QVERIFY(outcome);
        QVERIFY(!outcome->result.arrived);
        QCOMPARE(outcome->result.errorCode, HttpExchange::ReplyTooLarge);
        QVERIFY(outcome->result.body.isEmpty());
        const qint64 grown = residentKb() - before;
        // The limit is 200 MiB, as the figures are in kB. It leaves room above the 8 MiB cap for
        // what else the process allocates, and would still be far exceeded if the reply were kept
        // in full.
        QVERIFY2(grown < 200 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(grown)));
    }

    void refusedConnectionFailsAtOnce()
    {
        // The port is taken from a peer that really listened on it. The inner block ends that
        // peer's life, so that nobody is listening there when the request goes out.
        quint16 port = 0;
        {
            PhonePeer peer;
            QVERIFY(peer.start());
            port = peer.port();
        }
        HttpRequestSpec spec;
        spec.url = phone::wifiDocumentURL(phone::basePath(QStringLiteral("127.0.0.1"), QString::number(port)));
        spec.timeouts = shortTimeouts();
        const auto outcome = run(spec);
        QVERIFY(outcome);
        QVERIFY(!outcome->result.arrived);
        // The cast gives both sides of QCOMPARE the same type. ConnectionRefusedError is 1 in Qt,
        // the "Code = 1" of the text below.
        QCOMPARE(outcome->result.errorCode, qint64(QNetworkReply::ConnectionRefusedError));
        QCOMPARE(phone::uploadFailureText(outcome->result.description, outcome->result.reason, outcome->result.errorCode),
                 QStringLiteral("Description = %1\n\nReason = %2\n\nCode = 1")
                     .arg(outcome->result.description, outcome->result.reason));
    }

    void redirectsAreNotFollowed()
    {
        PhonePeer peer;
        QVERIFY(peer.start({QStringLiteral("--status"), QStringLiteral("302")}));
        QVERIFY(peer.addFile(QStringLiteral("Alpha.nv3"), phonetest::datafileBytes()));
        const auto outcome = run(getSpec(peer, QStringLiteral("Alpha.nv3")));
        QVERIFY(outcome);
        QVERIFY(outcome->result.arrived);
        // The 302 is handed back as an ordinary arrived reply, and the single request on the
        // peer's side shows that no second address was tried.
        QCOMPARE(outcome->result.status, 302);
        QCOMPARE(peer.requests().size(), 1);
    }

    // A large upload goes out as a form head, the file and the form's end, never joined:
    // the peer gets the one form, in order, with the length of all of it.
    void postPiecesFollowTheBodyInOrder_data()
    {
        QTest::addColumn<QString>("cuts");  // where the form is cut: "head" "file" (its end) or a number of bytes
        // The body is the form up to the file. The pieces are the file and then the closing
        // boundary, which the last append adds in each row.
        QTest::newRow("a body, then the file and the end as pieces") << "head file";
        // The first cut at 0 leaves the body empty, and the second "head" cuts where the last one
        // did, which makes a piece of no bytes between the head and the file.
        QTest::newRow("no body, an empty piece among them") << "0 head head file";
        // The body is the form's first byte and the first piece its second. The rest of the head,
        // the file and the end follow.
        QTest::newRow("pieces of a byte first") << "1 2 head file";
    }
    void postPiecesFollowTheBodyInOrder()
    {
        QFETCH(QString, cuts);
        PhonePeer peer;
        QVERIFY(peer.start({QStringLiteral("--keep-bodies")}));
        const QByteArray file = phonetest::datafileBytes(QStringLiteral("uploaded"));
        const QByteArray form = phone::multipartBody(QStringLiteral("Notes.nv3"), file);
        // Where the file begins inside the form. It has to be above 0, since the form's head comes
        // first, and the "head" and "file" cuts are both counted from it.
        const qsizetype fileAt = form.indexOf(file);
        QVERIFY(fileAt > 0);
        // Only the address, the headers and the limits of this spec are used. Its body is replaced
        // at the first cut below.
        HttpRequestSpec spec = postSpec(peer, QStringLiteral("Notes.nv3"), QByteArray());
        qsizetype from = 0;
        bool first = true;
        for (const QString &cut : cuts.split(QLatin1Char(' '))) {
            // Each cut is a position in the whole form, not a length, so the cuts of a row must
            // not go backwards. A piece runs from the last cut to this one.
            const qsizetype at = cut == QLatin1String("head")   ? fileAt
                                 : cut == QLatin1String("file") ? fileAt + file.size()
                                                                : cut.toLongLong();
            (first ? spec.body : spec.bodyPieces.emplaceBack()) = form.mid(from, at - from);
            first = false;
            from = at;
        }
        // Whatever follows the last cut, so the pieces always add up to the complete form.
        spec.bodyPieces.append(form.mid(from));
        const auto outcome = run(spec);
        QVERIFY(outcome);
        QCOMPARE(shown(outcome->result), QStringLiteral("200 OK"));
        QCOMPARE(peer.body(1), form);
        const QJsonObject headers = peer.requests().first().value("headers").toObject();
        // The length covers the body and the pieces together, although they are handed over
        // separately.
        QCOMPARE(headers.value("Content-Length").toString(), QString::number(form.size()));
        QCOMPARE(peer.file(QStringLiteral("Notes.nv3")), file);
    }

    // Replies of every framing and fault, from a server of the test's own; an upload
    // is on its way while they come.
    void repliesTheStandInCannotGive_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("early");
        QTest::addColumn<QString>("expected");
        // The announced length of 8 is that of "Too big!", so the reply is complete without a
        // close.
        const QByteArray tooBig = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 8\r\n\r\nToo big!";
        // Chunks of 5 and 6 bytes and then the zero chunk that ends the body. With the connection
        // left open, that zero chunk is the only sign that the reply is over.
        QTest::newRow("chunks, the connection left open")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
            << false << false << "200 hello world";
        // Neither a length nor chunks are given, so here the close is what ends the body, and it
        // is not an error.
        QTest::newRow("no length, ending at the close")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nto the end") << true << false
            << "200 to the end";
        // The close comes after 9 of the 100 bytes announced. Code 2 is Qt's number for the remote
        // side closing the connection.
        QTest::newRow("cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this") << true
                                   << false << "code 2";
        // Neither a blank line nor a close ever ends this header block. Code 399 is Qt's number
        // for a protocol failure.
        QTest::newRow("a header block too large")
            << QByteArray("HTTP/1.1 200 OK\r\nX-Filler: ") + QByteArray(100000, 'a') << false << false << "code 399";
        // These bytes hold no status line to read, and the open connection does not end the wait
        // either.
        QTest::newRow("noise, the connection left open") << QByteArray(4096, '\x01') << false << false << "code 399";
        QTest::newRow("an answer before the upload is all sent") << tooBig << true << true << "413 Too big!";
        QTest::newRow("an early answer, the connection left open") << tooBig << false << true << "413 Too big!";
    }
    void repliesTheStandInCannotGive()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, closes);
        QFETCH(bool, early);
        QFETCH(QString, expected);
        ScriptedServer server;
        server.reply = reply;
        server.closes = closes;
        server.answersEarly = early;
        // Listening comes before url() is asked, because the port is known only from then on.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        HttpRequestSpec spec;
        spec.method = "POST";
        spec.url = server.url(QStringLiteral("/"));
        spec.timeouts = shortTimeouts();
        // Four pieces of 4 MiB, 16777216 bytes in all. In the rows without an early answer, the
        // server holds its reply back until the whole of it has arrived.
        for (char c : {'a', 'b', 'c', 'd'})
            spec.bodyPieces.append(QByteArray(4 << 20, c));
        const auto outcome = run(spec);
        QVERIFY(outcome);
        QCOMPARE(shown(outcome->result), expected);
        // The code alone is not enough: a failure also has to bring both texts that the alert for
        // a failed upload is made of.
        if (!outcome->result.arrived) {
            QCOMPARE_NE(outcome->result.description, QString());
            QCOMPARE_NE(outcome->result.reason, QString());
        }
    }

    // What goes on the wire before the body, over either loopback.
    void requestHeadIsWrittenByteForByte_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // %1 is the port
        // The caller asks for keep-alive and a length of 99. Neither appears: the exchange writes
        // its own Connection line, and a GET without a body has no Content-Length.
        QTest::newRow("a GET: the caller's headers, not its own framing")
            << "127.0.0.1" << QByteArray("GET") << QByteArray()
            << "GET /My%20File.nv3?a=1 HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nX-Probe: 1\r\nConnection: close\r\n\r\n";
        // The address stands in brackets in the Host line to keep its colons apart from the
        // port's. The length is the 4 of "form", not the caller's 99.
        QTest::newRow("a LIST with its form, to an IPv6 literal")
            << "::1" << QByteArray("LIST") << QByteArray("form")
            << "LIST /My%20File.nv3?a=1 HTTP/1.1\r\nHost: [::1]:%1\r\nX-Probe: 1\r\nContent-Length: 4\r\n"
               "Connection: close\r\n\r\nform";
        // Unlike a GET, an empty POST still states its length of 0.
        QTest::newRow("a POST with nothing in it") << "127.0.0.1" << QByteArray("POST") << QByteArray()
                                                   << "POST /My%20File.nv3?a=1 HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                                                      "X-Probe: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    void requestHeadIsWrittenByteForByte()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ScriptedServer server;
        server.reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        if (!server.listen(QHostAddress(address)))
            QSKIP("This machine has no such loopback address.");
        HttpRequestSpec spec;
        spec.method = method;
        spec.url = server.url(QStringLiteral("/My File.nv3"));
        spec.url.setQuery(QStringLiteral("a=1"));
        // X-Probe shows that ordinary headers are passed on. The other two are set wrongly on
        // purpose, to show that they are not.
        spec.headers = {{"X-Probe", "1"}, {"Connection", "keep-alive"}, {"Content-Length", "99"}};
        spec.body = body;
        spec.timeouts = shortTimeouts();
        const auto outcome = run(spec);
        QVERIFY(outcome);
        QCOMPARE(shown(outcome->result), QStringLiteral("200 "));
        // arg() replaces the lowest-numbered marker, which is the %1 of the port. The %20 in the
        // path also looks like a marker to it and survives only because there is a single arg().
        QCOMPARE(QString::fromLatin1(server.received), expected.arg(spec.url.port()));
    }

    // An address the exchange cannot use fails at once, with what is wrong with it.
    void unusableAddressesFailAtOnce_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // Code 301 is Qt's number for an unknown protocol: the exchange takes plain http only.
        QTest::newRow("another scheme") << "https://127.0.0.1:1/Alpha.nv3" << "code 301";
        // With a single slash the address has a path but no host. Code 3 is Qt's number for a host
        // that was not found.
        QTest::newRow("no host") << "http:/Alpha.nv3" << "code 3";
    }
    void unusableAddressesFailAtOnce()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        HttpRequestSpec spec;
        spec.url = QUrl(url);
        spec.timeouts = shortTimeouts();
        const auto outcome = run(spec);
        QVERIFY(outcome);
        QCOMPARE(shown(outcome->result), expected);
        // The part after the last slash, here Alpha.nv3, has to appear in the description, so that
        // the message shows which address was meant.
        QVERIFY2(outcome->result.description.contains(url.section(QLatin1Char('/'), -1)),
                 qPrintable(outcome->result.description));
    }
};

// The class is declared in a source file, not in a header, so moc's output has to be included
// below for its Q_OBJECT parts to be defined.
NORVANE_TEST_MAIN(TestWiFiRequests)
#include "test_wifi_requests.moc"
