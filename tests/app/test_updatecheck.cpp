// The update check on request, against a small HTTP server on this machine's
// loopback address: a version file, the same version, garbage, silence, a
// server that never finishes, too much, one that is not there, and the
// addresses it refuses; every failure says so in an alert, with the reason.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/MainController.h"
#include "app/MainMenu.h"
#include "framework/QKUpdateController.h"
#include "platform/widgets/MenuItem.h"
#include "platform/NotificationCenter.h"
#include "platform/plist/PropertyList.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The update check's deadline in the tests of it, and the one of every other test.
constexpr int kDeadline = 300;
constexpr int kPatient = 10000;

// A null version leaves CurrentVersion out altogether, which is how the "nokey" path gets a
// well-formed property list that names no version. The value keeps the type it is given, so a
// number stays a number in the file and can be told from the string "7".
QByteArray versionFile(const plist::Value &version)
{
    auto d = plist::Dictionary::make();
    if (!version.isNull())
        d->insert(QStringLiteral("CurrentVersion"), version);
    d->insert(QStringLiteral("Comment"), plist::Value("what the maker says"));
    return plist::writeXml(plist::Value(d));
}

// Answers every request by the path it asks for.
class VersionServer : public QObject {
public:
    // Nothing here blocks. The server runs on the test's own thread, so it accepts and answers
    // only while a test lets the event loop turn, as waitUntilDone() does.
    VersionServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Sockets from nextPendingConnection() are children of the QTcpServer. With this
                // object as parent they live until the VersionServer itself is deleted.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    // No port is given, so the system picks a free one and test runs do not collide over a fixed
    // number. The port is known only after this succeeds, so url() is of use only from then on.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    // Counts request heads that arrived whole, not connections. The tests read it to show that a
    // check asked once, asked again, or did not ask at all.
    int requests() const { return m_requests; }

private:
    // Writes one whole response and closes. Without withLength the client gets no Content-Length
    // and learns the size only by reading until the connection ends. Lines in extra must each
    // bring their own CRLF, because they are set straight into the head.
    void reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &body, bool withLength = true,
               const QByteArray &extra = QByteArray())
    {
        QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nConnection: close\r\n" + extra;
        if (withLength)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        // The head already ends in a CRLF, so this second one makes the empty line that parts head
        // from body.
        socket->write(head + "\r\n" + body);
        // Qt closes the socket only after the bytes still waiting have been written, so even the
        // 100 KB bodies are not cut off by this call.
        socket->disconnectFromHost();
    }

    // Runs on each readyRead, which may bring only part of a request. The pieces gather in
    // m_pending under their socket until the empty line that ends the head is there, and only then
    // is the request counted and answered.
    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        ++m_requests;
        // The request line "GET /newer HTTP/1.1" splits at its spaces into three parts. Part 1 is
        // "/newer", and mid(1) drops the slash, leaving "newer".
        const QByteArray path = request.split(' ').value(1).mid(1);
        if (path == "newer")
            reply(socket, "200 OK", versionFile(plist::Value("7")));
        else if (path == "same")
            reply(socket, "200 OK", versionFile(plist::Value("2")));
        else if (path == "binary") {
            // Built by hand because versionFile() writes XML only. The letters in "8b2" also show
            // that a version need not be all digits.
            auto d = plist::Dictionary::make();
            d->insert(QStringLiteral("CurrentVersion"), plist::Value("8b2"));
            reply(socket, "200 OK", plist::writeBinary(plist::Value(d)));
        } else if (path == "garbage")
            reply(socket, "200 OK", "<html><body>Hello</body></html>");
        else if (path == "array")
            reply(socket, "200 OK", plist::writeXml(plist::Value(plist::Array::fromStrings({"7"}))));
        else if (path == "nokey")
            reply(socket, "200 OK", versionFile(plist::Value()));
        else if (path == "number")
            reply(socket, "200 OK", versionFile(plist::Value(7)));
        else if (path == "linebreak")
            reply(socket, "200 OK", versionFile(plist::Value("7\nClick here")));
        else if (path == "markup")
            reply(socket, "200 OK", versionFile(plist::Value("<b>7</b>")));
        else if (path == "long")
            reply(socket, "200 OK", versionFile(plist::Value(QString(33, QLatin1Char('7')))));
        else if (path == "large")
            reply(socket, "200 OK", versionFile(plist::Value("7")) + QByteArray(100 * 1024, ' '));
        else if (path == "largestream")
            reply(socket, "200 OK", versionFile(plist::Value("7")) + QByteArray(100 * 1024, ' '), false);
        else if (path == "missing")
            reply(socket, "404 Not Found", "no such file");
        else if (path == "redirect")
            reply(socket, "302 Found", QByteArray(), true, "Location: " + url(QStringLiteral("newer")).toUtf8() + "\r\n");
        else if (path == "trickle")
            trickle(socket);
        else if (path != "silence")  // "silence" never answers
            QTest::qFail("the test server has no reply for /" + path, __FILE__, __LINE__);
    }

    // A version file of 60,000 bytes, one byte every 50 ms: never silent for
    // long, and an hour from its end.
    void trickle(QTcpSocket *socket)
    {
        // The head and a first byte go out at once, so the client sees an answer begin. With a
        // byte every 50 ms, about six more arrive within a deadline of 300 ms, so a limit on
        // silence alone would not end the check. Only a limit on the whole fetch does.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 60000\r\n\r\n<");
        // The timer is a child of the socket and goes with it, so it cannot write to a deleted
        // socket.
        auto *drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        // When the client gives up, the timer stops, and nothing more is written to the closed
        // connection.
        QObject::connect(socket, &QTcpSocket::disconnected, drip, &QTimer::stop);
        drip->start(50);
    }

    QTcpServer m_server;
    // The bytes received so far from each socket, kept between calls of serve().
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_requests = 0;
};

}  // namespace

// Every test gets a fresh driver, controller and server from init(). The update controller is
// shared by the whole process, so its state passes from test to test: init() sets its time-out
// anew, and cleanup() waits until it is idle.
class UpdateCheckTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;
    std::unique_ptr<VersionServer> m_server;

    // Stores the address in the user defaults, where the check finds it. It has to be called
    // before the check is started and after the server listens, since the address contains the
    // port.
    void useVersionFile(const QString &path)
    {
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(m_server->url(path)),
                                                             QStringLiteral("UpdateVersionFileURL"));
    }
    // A failed QCOMPARE returns from this helper only, not from the test that called it, so
    // callers make it their last step.
    static void expectFailureAlert(const TestDriver::ShownAlert &alert, const QString &reason)
    {
        QCOMPARE(alert.message, QStringLiteral("Unable to check for updates"));
        QCOMPARE(alert.informative, QStringLiteral("Please try again later, or visit the product web site.\n\n") + reason);
        QCOMPARE(alert.buttons, QStringList{"OK"});
        QCOMPARE(alert.style, Alert::Style::Critical);
    }
    // Turns the event loop until the shared controller is idle, for at most ten seconds. Both the
    // client and the test server depend on these turns. False means a fetch is still running.
    static bool waitUntilDone()
    {
        QElapsedTimer clock;
        clock.start();
        while (QKUpdateController::sharedUpdateController().isFetching() && clock.elapsed() < 10000)
            QTest::qWait(5);
        // One more turn after the fetch, so that events queued as it ended are handled before the
        // test looks at the results.
        QTest::qWait(5);
        return !QKUpdateController::sharedUpdateController().isFetching();
    }

private Q_SLOTS:
    // The rows of versionFromTheServer() rest on this number: the server's "2" is stated as 5.3.2,
    // the same version, and its "7" as 5.3.7.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("5.3.2")); }
    void init()
    {
        apptest::resetDefaults();
        m_driver = std::make_unique<TestDriver>();
        // Stored ahead of the launch below, so that the controller starts with it already in the
        // defaults.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->applicationDidFinishLaunching();
        m_server = std::make_unique<VersionServer>();
        QVERIFY(m_server->listen());
        // Long enough for a loaded machine; the tests of the deadline set a short one.
        QKUpdateController::sharedUpdateController().setTimeout(kPatient);
    }
    void cleanup()
    {
        // The check must be over before the server and controller go, or it would run on into the
        // next test through the shared update controller.
        QVERIFY(waitUntilDone());
        m_controller.reset();
        m_server.reset();
        // Read after the controller is gone, so that anything the driver notes during its teardown
        // counts too. The driver therefore has to be the last to go.
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
    }

    // In each row just one of message and reason is filled, and the test tells success from
    // failure by that. "URL" in a reason stands for the address asked, whose port is not known
    // until the server listens.
    void versionFromTheServer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");  // the version alert's; "" when the check fails
        QTest::addColumn<QString>("reason");   // what the failure alert says after its usual text
        QTest::newRow("newer version") << "newer" << "Current version is: 5.3.7.\n" << "";
        QTest::newRow("same version is still stated") << "same" << "Current version is: 5.3.2.\n" << "";
        QTest::newRow("binary property list") << "binary" << "Current version is: 5.3.8b2.\n" << "";
        const QString notAVersionFile = QStringLiteral("The update server's answer is not a version file.");
        const QString noVersion = QStringLiteral("The update server's version file names no version.");
        QTest::newRow("garbage") << "garbage" << "" << notAVersionFile;
        QTest::newRow("array at the top") << "array" << "" << notAVersionFile;
        QTest::newRow("no CurrentVersion") << "nokey" << "" << noVersion;
        // The property list holds the integer 7 here, not the string "7" that the first row
        // accepts.
        QTest::newRow("version is a number") << "number" << "" << noVersion;
        QTest::newRow("version with a line break") << "linebreak" << "" << noVersion;
        QTest::newRow("version with markup") << "markup" << "" << noVersion;
        QTest::newRow("version too long") << "long" << "" << noVersion;
        const QString tooLarge = QStringLiteral("The update server's answer is too large for a version file.");
        // This answer states its length, so its size can be known from the head. The next row
        // gives no length, so only counting the bytes as they come can find it too large. Both
        // start with a valid version file, followed by 100 KB of spaces.
        QTest::newRow("too large, with its length") << "large" << "" << tooLarge;
        QTest::newRow("too large, streamed") << "largestream" << "" << tooLarge;
        QTest::newRow("no file") << "missing" << ""
                                 << "The update server has no version file at URL (it answered 404 Not Found).";
        // The redirect points to "newer", which would give a good version. Following it would show
        // up as a version alert and a second request.
        QTest::newRow("redirect is not followed") << "redirect" << ""
                                                  << "The update server has no version file at URL (it answered 302 Found).";
        QTest::newRow("silence until the time-out") << "silence" << ""
                                                    << "The update server did not answer within 0.3 seconds.";
    }
    void versionFromTheServer()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        useVersionFile(path);
        if (path == QLatin1String("silence"))
            QKUpdateController::sharedUpdateController().setTimeout(kDeadline);
        reason.replace(QStringLiteral("URL"), m_server->url(path));
        // The answer is set up before the check starts, because the alert comes while
        // waitUntilDone() turns the event loop.
        if (!message.isEmpty())
            m_driver->answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("Current version is:"));
        else
            m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Unable to check for updates"));

        // The window goes on while the server is asked.
        int ticks = 0;
        // Counts turns of the event loop during the check. A fetch that blocked the thread would
        // leave the count near zero.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        MenuItem *check = m_controller->mainMenu()->itemWithAction(QStringLiteral("checkForUpdates:"));
        QVERIFY(check);
        check->trigger();
        // The server shares this thread and has had no turn yet, so the check must still be
        // running when trigger() returns.
        QVERIFY(QKUpdateController::sharedUpdateController().isFetching());
        QVERIFY(waitUntilDone());
        // Only the silent server keeps the check going long enough to count: 300 ms leaves room
        // for about 30 ticks of 10 ms, and asking for 5 allows for a slow machine.
        if (path == QLatin1String("silence"))
            QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        // Matches both "large" and "largestream".
        if (path.startsWith(QLatin1String("large")))
            QVERIFY2(m_driver->traceLines().contains(QStringLiteral("Update check: the version file is too large")),
                     qPrintable(m_driver->traceLines().join(QLatin1Char('\n'))));
        QCOMPARE(m_server->requests(), 1);
        QCOMPARE(m_driver->alerts().size(), 1);
        QCOMPARE(m_driver->openedURLs(), QStringList());
        const TestDriver::ShownAlert &alert = m_driver->alerts().first();
        if (message.isEmpty()) {
            expectFailureAlert(alert, reason);
            return;
        }
        QCOMPARE(alert.message, message);
        QCOMPARE(alert.informative, QString());
        // The extra parentheses keep the preprocessor from taking the comma inside the braces for
        // one between macro arguments.
        QCOMPARE(alert.buttons, (QStringList{"See Updates", "Cancel"}));
        QCOMPARE(alert.style, Alert::Style::Informational);
    }

    void anUnreachableServerIsSaid()
    {
        // A port nothing listens on any more.
        QTcpServer closed;
        // Listening for a moment makes the system name a free port. Once it is closed again, a
        // connection to it is refused at once rather than timing out.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1/newer").arg(closed.serverPort());
        closed.close();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(url), QStringLiteral("UpdateVersionFileURL"));
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Unable to check for updates"));
        m_controller->checkForUpdates();
        QVERIFY(waitUntilDone());
        QCOMPARE(m_driver->alerts().size(), 1);
        expectFailureAlert(m_driver->alerts().first(), QStringLiteral("The update server could not be reached: Connection refused."));
    }

    void seeUpdatesOpensTheProductPage()
    {
        useVersionFile(QStringLiteral("newer"));
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("https://products.example/np/"),
                                                             QStringLiteral("ProductPageURL"));
        m_driver->answerAlertButton(QStringLiteral("See Updates"));
        // The Preferences window's Check Now button posts this.
        NotificationCenter::defaultCenter().post(QStringLiteral("CheckForUpdates"));
        QVERIFY(waitUntilDone());
        QCOMPARE(m_driver->openedURLs(), QStringList{"https://products.example/np/"});
    }

    // The silent server keeps the first check open while the second is asked for. One request and
    // one alert show that the second neither started a fetch of its own nor raised an alert.
    void oneCheckAtATime()
    {
        useVersionFile(QStringLiteral("silence"));
        QKUpdateController::sharedUpdateController().setTimeout(kDeadline);
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Unable to check for updates"));
        m_controller->checkForUpdates();
        m_controller->checkForUpdates();
        QVERIFY(waitUntilDone());
        QCOMPARE(m_server->requests(), 1);
        QCOMPARE(m_driver->alertMessages(), QStringList{"Unable to check for updates"});
    }

    void aSlowServerIsCutOffAtTheDeadline()
    {
        useVersionFile(QStringLiteral("trickle"));
        QKUpdateController::sharedUpdateController().setTimeout(kDeadline);
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Unable to check for updates"));
        MenuItem *check = m_controller->mainMenu()->itemWithAction(QStringLiteral("checkForUpdates:"));
        QVERIFY(check);
        check->trigger();
        QVERIFY(waitUntilDone());
        QCOMPARE(m_driver->alertMessages(), QStringList{"Unable to check for updates"});
        // The 300 in the trace line is kDeadline, so the two have to change together.
        QVERIFY2(m_driver->traceLines().contains(QStringLiteral("Update check: no complete answer within 300 ms")),
                 qPrintable(m_driver->traceLines().join(QLatin1Char('\n'))));

        // The next Check for Updates is not refused.
        QKUpdateController::sharedUpdateController().setTimeout(kPatient);
        // The same menu item is used again, now with a server that answers, to show that the
        // cut-off fetch left the shared controller ready for another.
        useVersionFile(QStringLiteral("newer"));
        m_driver->answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("Current version is: 5.3.7."));
        check->trigger();
        QVERIFY(waitUntilDone());
        // Both counts run over the whole test: one request and one alert from the slow check, then
        // one of each from the good one.
        QCOMPARE(m_server->requests(), 2);
        QCOMPARE(m_driver->alertMessages(), (QStringList{"Unable to check for updates", "Current version is: 5.3.7.\n"}));
    }

    // Plain http passes only with a loopback address written as a number. The name localhost is
    // refused, although it usually leads to the same machine.
    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://www.norvane.example/updates/v.plist" << true;
        QTest::newRow("http to loopback") << "http://127.0.0.1:8080/v.plist" << true;
        QTest::newRow("http to IPv6 loopback") << "http://[::1]/v.plist" << true;
        QTest::newRow("http elsewhere") << "http://www.norvane.example/v.plist" << false;
        QTest::newRow("http to a name") << "http://localhost/v.plist" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://www.norvane.example/v.plist" << false;
        QTest::newRow("not an address") << "just words" << false;
    }
    void allowedAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(QKUpdateController::isAllowedURL(url), allowed);
    }

    // The address comes from a block reserved for documentation. The reason in the alert must
    // repeat it, so that the user can see which setting was refused.
    void refusedAddressIsNotAsked()
    {
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("http://192.0.2.1/v.plist")),
                                                             QStringLiteral("UpdateVersionFileURL"));
        m_driver->answerAlertButton(QStringLiteral("OK"), QStringLiteral("Unable to check for updates"));
        m_controller->checkForUpdates();
        QVERIFY(waitUntilDone());
        QCOMPARE(m_server->requests(), 0);
        QCOMPARE(m_driver->alerts().size(), 1);
        expectFailureAlert(m_driver->alerts().first(),
                           QStringLiteral("The update check may only use an https address (or http to this computer), "
                                          "not http://192.0.2.1/v.plist."));
    }

    // This test stores no address of its own, unlike those that call useVersionFile(), so it sees
    // what the controller uses without one. On failure the address found is printed.
    void builtInAddresses()
    {
        QVERIFY2(QKUpdateController::versionFileURL().startsWith(QStringLiteral("https://")),
                 qPrintable(QKUpdateController::versionFileURL()));
        QVERIFY2(QKUpdateController::productPageURL().startsWith(QStringLiteral("https://")),
                 qPrintable(QKUpdateController::productPageURL()));
    }
};

NORVANE_TEST_MAIN(UpdateCheckTest)
#include "test_updatecheck.moc"
