// The update check on request, against a small HTTP server on this machine's
// loopback address: a version file, the same version, garbage, silence, a
// server that never finishes, too much, and the addresses it refuses.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/MainController.h"
#include "app/MainMenu.h"
#include "framework/QKUpdateController.h"
#include "platform/MenuItem.h"
#include "platform/NotificationCenter.h"
#include "platform/plist/PropertyList.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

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
    VersionServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    int requests() const { return m_requests; }

private:
    void reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &body, bool withLength = true,
               const QByteArray &extra = QByteArray())
    {
        QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nConnection: close\r\n" + extra;
        if (withLength)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        socket->write(head + "\r\n" + body);
        socket->disconnectFromHost();
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        ++m_requests;
        const QByteArray path = request.split(' ').value(1).mid(1);
        if (path == "newer")
            reply(socket, "200 OK", versionFile(plist::Value("7")));
        else if (path == "same")
            reply(socket, "200 OK", versionFile(plist::Value("2")));
        else if (path == "binary") {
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
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 60000\r\n\r\n<");
        auto *drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        QObject::connect(socket, &QTcpSocket::disconnected, drip, &QTimer::stop);
        drip->start(50);
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_requests = 0;
};

}  // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;
    std::unique_ptr<VersionServer> m_server;

    void useVersionFile(const QString &path)
    {
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(m_server->url(path)),
                                                             QStringLiteral("UpdateVersionFileURL"));
    }
    static bool waitUntilDone()
    {
        QElapsedTimer clock;
        clock.start();
        while (QKUpdateController::sharedUpdateController().isFetching() && clock.elapsed() < 10000)
            QTest::qWait(5);
        QTest::qWait(5);
        return !QKUpdateController::sharedUpdateController().isFetching();
    }

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("5.3.2")); }
    void init()
    {
        apptest::resetDefaults();
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->applicationDidFinishLaunching();
        m_server = std::make_unique<VersionServer>();
        QVERIFY(m_server->listen());
        QKUpdateController::sharedUpdateController().setTimeout(300);
    }
    void cleanup()
    {
        QVERIFY(waitUntilDone());
        m_controller.reset();
        m_server.reset();
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
    }

    void versionFromTheServer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");  // "" when nothing may show
        QTest::newRow("newer version") << "newer" << "Current version is: 5.3.7.\n";
        QTest::newRow("same version is still stated") << "same" << "Current version is: 5.3.2.\n";
        QTest::newRow("binary property list") << "binary" << "Current version is: 5.3.8b2.\n";
        QTest::newRow("garbage") << "garbage" << "";
        QTest::newRow("array at the top") << "array" << "";
        QTest::newRow("no CurrentVersion") << "nokey" << "";
        QTest::newRow("version is a number") << "number" << "";
        QTest::newRow("version with a line break") << "linebreak" << "";
        QTest::newRow("version with markup") << "markup" << "";
        QTest::newRow("version too long") << "long" << "";
        QTest::newRow("too large, with its length") << "large" << "";
        QTest::newRow("too large, streamed") << "largestream" << "";
        QTest::newRow("no file") << "missing" << "";
        QTest::newRow("redirect is not followed") << "redirect" << "";
        QTest::newRow("silence until the time-out") << "silence" << "";
    }
    void versionFromTheServer()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        useVersionFile(path);
        if (!message.isEmpty())
            m_driver->answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("Current version is:"));

        // The window goes on while the server is asked.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        MenuItem *check = m_controller->mainMenu()->itemWithAction(QStringLiteral("checkForUpdates:"));
        QVERIFY(check);
        check->trigger();
        QVERIFY(QKUpdateController::sharedUpdateController().isFetching());
        QVERIFY(waitUntilDone());
        if (path == QLatin1String("silence"))
            QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        if (path.startsWith(QLatin1String("large")))
            QVERIFY2(m_driver->traceLines().contains(QStringLiteral("Update check: the version file is too large")),
                     qPrintable(m_driver->traceLines().join(QLatin1Char('\n'))));
        QCOMPARE(m_server->requests(), 1);

        if (message.isEmpty()) {
            QCOMPARE(m_driver->alertMessages(), QStringList());
            return;
        }
        QCOMPARE(m_driver->alerts().size(), 1);
        const TestDriver::ShownAlert &alert = m_driver->alerts().first();
        QCOMPARE(alert.message, message);
        QCOMPARE(alert.informative, QString());
        QCOMPARE(alert.buttons, (QStringList{"See Updates", "Cancel"}));
        QCOMPARE(alert.style, Alert::Style::Informational);
        QCOMPARE(m_driver->openedURLs(), QStringList());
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

    void oneCheckAtATime()
    {
        useVersionFile(QStringLiteral("silence"));
        m_controller->checkForUpdates();
        m_controller->checkForUpdates();
        QVERIFY(waitUntilDone());
        QCOMPARE(m_server->requests(), 1);
        QCOMPARE(m_driver->alertMessages(), QStringList());
    }

    void aSlowServerIsCutOffAtTheDeadline()
    {
        useVersionFile(QStringLiteral("trickle"));
        MenuItem *check = m_controller->mainMenu()->itemWithAction(QStringLiteral("checkForUpdates:"));
        QVERIFY(check);
        check->trigger();
        QVERIFY(waitUntilDone());
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QVERIFY2(m_driver->traceLines().contains(QStringLiteral("Update check: no complete answer within 300 ms")),
                 qPrintable(m_driver->traceLines().join(QLatin1Char('\n'))));

        // The next Check for Updates is not refused.
        useVersionFile(QStringLiteral("newer"));
        m_driver->answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("Current version is: 5.3.7."));
        check->trigger();
        QVERIFY(waitUntilDone());
        QCOMPARE(m_server->requests(), 2);
        QCOMPARE(m_driver->alerts().size(), 1);
    }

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

    void refusedAddressShowsNothing()
    {
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("http://192.0.2.1/v.plist")),
                                                             QStringLiteral("UpdateVersionFileURL"));
        m_controller->checkForUpdates();
        QVERIFY(waitUntilDone());
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(m_server->requests(), 0);
    }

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
