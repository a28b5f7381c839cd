// New records from the page a browser shows, sent as their Records menu items
// send them, against a stand-in for the browser's debugging port on
// the loopback address: a page, no page, a refusal, garbage, a server that
// never answers, and tabs that are not pages.

#include "records_test_support.h"

#include "BrowserQuery.h"
#include "FreeformTextView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>

using namespace recordstest;

namespace {

const QByteArray kPageList =
    R"([{"id":"A1","type":"page","title":"Tide <b>Tables</b>","url":"https://tides.example/today"}])";

// Answers every request with the reply of its mode; "silent" never answers.
class BrowserStandIn : public QObject {
public:
    explicit BrowserStandIn(const QString &mode) : m_mode(mode)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (m_mode == QLatin1String("silent") || !m_request.contains("\r\n\r\n"))
                        return;
                    socket->write(reply());
                    socket->disconnectFromHost();
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray request() const { return m_request; }

private:
    QByteArray reply() const
    {
        QByteArray status = "200 OK";
        QByteArray body;
        if (m_mode == QLatin1String("page"))
            body = kPageList;
        else if (m_mode == QLatin1String("no page"))
            body = "[]";
        else if (m_mode == QLatin1String("worker first"))
            body = R"([{"type":"service_worker","title":"sw","url":"https://w.example/sw.js"},)"
                   R"({"type":"page","title":"Second","url":"https://tides.example/second"}])";
        else if (m_mode == QLatin1String("only workers"))
            body = R"([{"type":"service_worker","title":"sw","url":"https://w.example/sw.js"}])";
        else if (m_mode == QLatin1String("garbage"))
            body = "\x01{not json[[";
        else if (m_mode == QLatin1String("refused"))
            status = "403 Forbidden";
        else
            qFatal("unknown stand-in mode %s", qPrintable(m_mode));
        return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    QTcpServer m_server;
    QString m_mode;
    QByteArray m_request;
};

const QString kNoBrowser = QStringLiteral("Norvane Pro cannot find an open Web browser that it can communicate with.");
const QString kNoPage = QStringLiteral("There is no Web page window available in the current browser (Chromium).");

}  // namespace

class TestWebGrab : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("webgrab")};

    // The command as its Records menu item sends it: only when enabled.
    static bool choose(EditorWindowController *wc, const QString &action) { return perform(wc, action); }

    static DatafileSpec datafile(const QString &titleField, bool paste)
    {
        DatafileSpec spec = namedRecords({"Ann"}, {QStringLiteral("Name"), QStringLiteral("Title")});
        spec.settings->insert(QStringLiteral("TitleField"), plist::Value(titleField));
        spec.settings->insert(QStringLiteral("PasteClipboard"), plist::Value(paste));
        return spec;
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(BrowserQuery::kPortKey);
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void grabFromTheDebuggingPort_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("alert");  // empty: a record is made
        QTest::addColumn<QString>("text");   // the new record's freeform text
        QTest::newRow("a page: title and address as plain text")
            << "page" << "" << "Tide <b>Tables</b>\n\nhttps://tides.example/today\n\n";
        QTest::newRow("the first page after a worker") << "worker first" << "" << "Second\n\nhttps://tides.example/second\n\n";
        QTest::newRow("no page") << "no page" << kNoPage << "";
        QTest::newRow("only tabs that are not pages") << "only workers" << kNoPage << "";
        QTest::newRow("not permitted") << "refused" << kNoPage << "";
        QTest::newRow("garbage") << "garbage" << kNoBrowser << "";
        QTest::newRow("nothing listening") << "closed" << kNoBrowser << "";
        QTest::newRow("a server that never answers") << "silent" << kNoBrowser << "";
    }
    void grabFromTheDebuggingPort()
    {
        QFETCH(QString, mode);
        QFETCH(QString, alert);
        QFETCH(QString, text);
        quint16 port = 0;
        std::unique_ptr<BrowserStandIn> standIn;
        if (mode == QLatin1String("closed")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        } else {
            standIn = std::make_unique<BrowserStandIn>(mode);
            QVERIFY(standIn->listen());
            port = standIn->port();
        }
        UserDefaults::standardUserDefaults().setIntegerForKey(port, BrowserQuery::kPortKey);

        TestDriver driver;
        EditorWindowController *wc = m_files.open(datafile(QStringLiteral("Text"), false));
        QVERIFY(wc);
        if (!alert.isEmpty())
            driver.answerAlertButton(QStringLiteral("OK"), alert);
        QVERIFY(choose(wc, QStringLiteral("grabURL:")));
        if (alert.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(wc->catalog()->count(), qint64(2), 8000);
            QCOMPARE(driver.alertMessages(), QStringList());
            QCOMPARE(shownName(wc), QString());
            QCOMPARE(wc->currentRecord()->textString(), text);
            QCOMPARE(wc->freeformTextView()->rawString(), text);
            QVERIFY(wc->freeformTextView()->hasFocus());
            QVERIFY(wc->document()->isDocumentEdited());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(driver.alertMessages(), QStringList{alert}, 8000);
            QCOMPARE(wc->catalog()->count(), qint64(1));
            QCOMPARE(shownName(wc), QStringLiteral("Ann"));
        }
        QCOMPARE(driver.unexpected(), QStringList());
        if (standIn && mode != QLatin1String("silent"))
            QVERIFY2(standIn->request().startsWith("GET /json/list HTTP/1.1\r\n"), standIn->request().constData());
    }

    // The title goes where the settings say; a field the datafile no longer has is the freeform text.
    void titleIntoAField_data()
    {
        QTest::addColumn<QString>("titleField");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("the Title field") << fieldId(2) << "Tide <b>Tables</b>" << "https://tides.example/today\n\n";
        QTest::newRow("a deleted field")
            << "F-gone" << "" << "Tide <b>Tables</b>\n\nhttps://tides.example/today\n\n";
    }
    void titleIntoAField()
    {
        QFETCH(QString, titleField);
        QFETCH(QString, field);
        QFETCH(QString, text);
        BrowserStandIn standIn(QStringLiteral("page"));
        QVERIFY(standIn.listen());
        UserDefaults::standardUserDefaults().setIntegerForKey(standIn.port(), BrowserQuery::kPortKey);
        TestDriver driver;
        EditorWindowController *wc = m_files.open(datafile(titleField, false));
        QVERIFY(wc);
        QVERIFY(choose(wc, QStringLiteral("grabURL:")));
        QTRY_COMPARE_WITH_TIMEOUT(wc->catalog()->count(), qint64(2), 8000);
        QCOMPARE(valueOf(wc->currentRecord(), fieldId(2)), field);
        QCOMPARE(wc->currentRecord()->textString(), text);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The clipboard follows the page as plain text, and the caret waits two line feeds further on.
    void pasteAfterThePage()
    {
        BrowserStandIn standIn(QStringLiteral("page"));
        QVERIFY(standIn.listen());
        UserDefaults::standardUserDefaults().setIntegerForKey(standIn.port(), BrowserQuery::kPortKey);
        QGuiApplication::clipboard()->setText(QStringLiteral("tide notes"));
        TestDriver driver;
        DatafileSpec spec = datafile(QStringLiteral("Text"), false);
        spec.records[0].locked = true;  // the shown record's lock does not stop a new record
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        QVERIFY(choose(wc, QStringLiteral("grabURLPastePlainText:")));
        QTRY_COMPARE_WITH_TIMEOUT(wc->catalog()->count(), qint64(2), 8000);
        QCOMPARE(wc->currentRecord()->textString(),
                 QStringLiteral("Tide <b>Tables</b>\n\nhttps://tides.example/today\n\ntide notes"));
        FreeformTextView *view = wc->freeformTextView();
        QCOMPARE(view->rawString(), QStringLiteral("Tide <b>Tables</b>\n\nhttps://tides.example/today\n\ntide notes\n\n"));
        QCOMPARE(view->textCursor().position(), int(view->rawString().size()));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Port 0 turns the query off: the no-browser alert, nothing asked.
    void anOffPortFindsNoBrowser()
    {
        UserDefaults::standardUserDefaults().setIntegerForKey(0, BrowserQuery::kPortKey);
        TestDriver driver;
        EditorWindowController *wc = m_files.open(datafile(QStringLiteral("Text"), false));
        QVERIFY(wc);
        driver.answerAlertButton(QStringLiteral("OK"), kNoBrowser);
        QVERIFY(choose(wc, QStringLiteral("grabURLWithoutPaste:")));
        QTRY_COMPARE_WITH_TIMEOUT(driver.alertMessages(), QStringList{kNoBrowser}, 8000);
        QCOMPARE(driver.alerts().at(0).informative,
                 QStringLiteral("If you have a Web browser open, please report this to us at support@norvane.example."));
        QCOMPARE(wc->catalog()->count(), qint64(1));
    }

    void aCloneWindowDoesNotGrab()
    {
        TestDriver driver;
        EditorWindowController *wc = m_files.open(datafile(QStringLiteral("Text"), false));
        QVERIFY(wc);
        EditorWindowController *clone = openClone(wc);
        QVERIFY(!choose(clone, QStringLiteral("grabURL:")));
    }
};

NORVANE_TEST_MAIN(TestWebGrab)
#include "test_web_grab.moc"
