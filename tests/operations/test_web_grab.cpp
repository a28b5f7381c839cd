// New records from the page a browser shows, sent as their Records menu items
// send them, against a stand-in for the browser's debugging port on the
// loopback address: the browser's name from its version reply in every alert,
// a page, no page, a refusal, garbage, a server that never answers, and tabs
// that are not pages.

#include "records_test_support.h"

#include "BrowserQuery.h"
#include "BrowserStandIn.h"
#include "FreeformTextView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTcpServer>

using namespace recordstest;
using namespace browsertest;

namespace {

// The title holds markup, and the expected texts below repeat the tags literally. A grab that
// rendered or stripped them would fail.
const QByteArray kPageList = pageList("Tide <b>Tables</b>", "https://tides.example/today");
const QByteArray kChromium = versionReply("Chromium/120.0.6099.224");
// This entry has a title and an address like a page; only its type tells them apart.
const QByteArray kWorkerOnly = R"([{"type":"service_worker","title":"sw","url":"https://w.example/sw.js"}])";
// The agent carries Chrome/ and Safari/ tokens beside Edg/. Reading must not stop at the first
// familiar token, or Edge would be named Chrome.
const QByteArray kEdgeAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                              "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.91";
const QByteArray kOperaAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                               "Chrome/119.0.0.0 Safari/537.36 OPR/105.0.0.0";

// This text also selects the expected beep count in grabAlertsNameTheBrowser: one beep with this
// message, none with a noPage() message.
const QString kNoBrowser = QStringLiteral("Norvane Pro cannot find an open Web browser that it can communicate with.");
// %1: the port asked.
const QString kStartTheBrowser =
    QStringLiteral("Start your Web browser with --remote-debugging-port=%1, or set the port it was started with in Preferences.");
const QString kReport = QStringLiteral("If you have a Web browser open, please report this to us at support@norvane.example.");
const QString kOpenAPage = QStringLiteral("Please open a Web page and try again.");

// Takes the name as browserNameFromVersion() gives it, so "Microsoft Edge" and not the raw token
// "Edg".
QString noPage(const QString &browser)
{
    return QStringLiteral("There is no Web page window available in the current browser (%1).").arg(browser);
}

// A port nothing listens on: one just given up.
quint16 closedPort()
{
    // listen() without a port number lets the system pick a free one. The port is read before the
    // probe is destroyed, and the destruction closes it. 0 means that listening failed, and the
    // caller has to check for it.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

}  // namespace

class TestWebGrab : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("webgrab")};

    // The command as its Records menu item sends it: only when enabled.
    static bool choose(EditorWindowController *wc, const QString &action) { return perform(wc, action); }

    // The datafile starts with the single record "Ann", so a count of 2 later means the grab added
    // a record and a count of 1 means it added nothing. titleField is either "Text", for the
    // freeform text, or the id of a field.
    static DatafileSpec datafile(const QString &titleField, bool paste)
    {
        DatafileSpec spec = namedRecords({"Ann"}, {QStringLiteral("Name"), QStringLiteral("Title")});
        spec.settings->insert(QStringLiteral("TitleField"), plist::Value(titleField));
        spec.settings->insert(QStringLiteral("PasteClipboard"), plist::Value(paste));
        return spec;
    }

    // Must run before the command is sent, because the grab looks up its port in the defaults.
    static void usePort(quint16 port) { UserDefaults::standardUserDefaults().setIntegerForKey(port, BrowserQuery::kPortKey); }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        // Qt Test calls cleanup() after every data row, also after one that failed. Without this
        // removal a port left by one row would reach the next, and the "none stored" row of
        // storedPort would not see the default.
        UserDefaults::standardUserDefaults().removeObjectForKey(BrowserQuery::kPortKey);
        TestDriver driver;
        closeAllDocuments(driver);
    }

    // What the version reply calls the browser, as the alerts name it.
    void browserNameFromTheVersionReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("name");  // empty: no browser
        QTest::newRow("Chromium by its own token") << kChromium << "Chromium";
        QTest::newRow("a build that calls itself Chrome") << versionReply("Chrome/156.0.8078.159") << "Chrome";
        QTest::newRow("headless") << versionReply("HeadlessChrome/120.0.6099.224") << "Chrome";
        // The Browser value says Chrome here, and only the user agent tells that it is Edge. The
        // agent therefore has to win over the product token.
        QTest::newRow("Edge, known by its user agent") << versionReply("Chrome/120.0.0.0", kEdgeAgent) << "Microsoft Edge";
        QTest::newRow("Edge by its own token") << versionReply("Edg/120.0.2210.91", kEdgeAgent) << "Microsoft Edge";
        QTest::newRow("Opera, known by its user agent") << versionReply("Chrome/119.0.0.0", kOperaAgent) << "Opera";
        QTest::newRow("Vivaldi") << versionReply("Vivaldi/6.5.3206.48") << "Vivaldi";
        QTest::newRow("Brave") << versionReply("Brave/1.61.104") << "Brave";
        QTest::newRow("an unknown browser by its own token") << versionReply("Yowser/3.1") << "Yowser";
        QTest::newRow("a name without a version") << QByteArray(R"({"Browser":"Chromium"})") << "Chromium";
        // From here on the expected name is empty. The grab treats that as no browser at all, as
        // the "no name" row of grabAlertsNameTheBrowser shows.
        QTest::newRow("no Browser") << QByteArray(R"({"Protocol-Version":"1.3"})") << "";
        QTest::newRow("a Browser that is a number") << QByteArray(R"({"Browser":120})") << "";
        QTest::newRow("a version without a name") << QByteArray(R"({"Browser":"/120.0"})") << "";
        QTest::newRow("markup for a name") << QByteArray(R"({"Browser":"<b>Big</b>/1.0"})") << "";
        // The doubled backslash leaves the escape to the JSON parser, which turns it into the
        // right-to-left override. Shown in an alert, the letters after it would read as "Chrome".
        QTest::newRow("a mark that reorders text") << QByteArray("{\"Browser\":\"\\u202eemorhC/1.0\"}") << "";
        // The pieces join to a name of 41 letters followed by "/1". The row shows that 41 is
        // refused, not where the exact limit lies.
        QTest::newRow("a name too long to show") << QByteArray(R"({"Browser":")" + QByteArray(41, 'a') + R"(/1"})") << "";
        QTest::newRow("a list, not an object") << QByteArray(R"([{"Browser":"Chromium/1.0"}])") << "";
        QTest::newRow("not JSON") << QByteArray("\x01{Browser") << "";
    }
    void browserNameFromTheVersionReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        QCOMPARE(BrowserQuery::browserNameFromVersion(reply), name);
    }

    // The port the grab asks: what the defaults hold, when it is a port.
    void storedPort_data()
    {
        QTest::addColumn<QString>("stored");  // "none", "int N" or "string S"
        QTest::addColumn<int>("port");
        QTest::newRow("none stored: the default") << "none" << 9222;
        QTest::newRow("a port") << "int 9333" << 9333;
        QTest::newRow("the highest port") << "int 65535" << 65535;
        // The first blank ends the kind, so the stored value is " 9444 " with a blank on both
        // sides. The port must still be read as 9444.
        QTest::newRow("a port written as text") << "string  9444 " << 9444;
        QTest::newRow("0 is no port") << "int 0" << 9222;
        // The range has to be checked before the value is narrowed to 16 bits: cut down, 65536
        // would become 0, and -1 in the next row would become 65535, a valid port.
        QTest::newRow("past the highest port") << "int 65536" << 9222;
        QTest::newRow("negative") << "int -1" << 9222;
        QTest::newRow("text that is no number") << "string abc" << 9222;
    }
    void storedPort()
    {
        QFETCH(QString, stored);
        QFETCH(int, port);
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        const QString kind = stored.section(QLatin1Char(' '), 0, 0);
        // Takes everything after the first blank, further blanks included. For "int 9333" that is
        // "9333"; for "none" it is empty and goes unused.
        const QString value = stored.section(QLatin1Char(' '), 1);
        if (kind == QLatin1String("int"))
            defaults.setIntegerForKey(value.toLongLong(), BrowserQuery::kPortKey);
        else if (kind == QLatin1String("string"))
            defaults.setObjectForKey(plist::Value(value), BrowserQuery::kPortKey);
        else if (kind != QLatin1String("none"))
            QFAIL("unknown kind of stored value");
        // For "none" nothing was written above, so this reads whatever cleanup() left, which is no
        // value for the key.
        QCOMPARE(DebuggingPortBrowserQuery::port(), port);
    }

    void grabFromTheDebuggingPort_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("text");  // the new record's freeform text
        QTest::newRow("a page: title and address as plain text")
            << kPageList << "Tide <b>Tables</b>\n\nhttps://tides.example/today\n\n";
        // The worker comes first and has both title and address, so taking the first entry of the
        // list would give the wrong record.
        QTest::newRow("the first page after a worker")
            << QByteArray("[{\"type\":\"service_worker\",\"title\":\"sw\",\"url\":\"https://w.example/sw.js\"},"
                          "{\"type\":\"page\",\"title\":\"Second\",\"url\":\"https://tides.example/second\"}]")
            << "Second\n\nhttps://tides.example/second\n\n";
        // Without a title the text begins with the address itself; no empty line is left where the
        // title would stand.
        QTest::newRow("a page without a title") << QByteArray("[{\"type\":\"page\",\"url\":\"https://tides.example/\"}]")
                                                << "https://tides.example/\n\n";
    }
    void grabFromTheDebuggingPort()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, text);
        BrowserStandIn standIn;
        standIn.answerAsBrowser(kChromium, list);
        QVERIFY(standIn.listen());
        usePort(standIn.port());
        TestDriver driver;
        EditorWindowController *wc = m_files.open(datafile(QStringLiteral("Text"), false));
        QVERIFY(wc);
        QVERIFY(choose(wc, QStringLiteral("grabURL:")));
        // The replies come over a socket after the command has returned, so the record count is
        // polled for up to 8 seconds instead of being checked once.
        QTRY_COMPARE_WITH_TIMEOUT(wc->session().catalog()->count(), qint64(2), 8000);
        QCOMPARE(driver.alertMessages(), QStringList());
        // An empty name shows that the window moved on to the new record; "Ann" would mean it
        // still shows the old one.
        QCOMPARE(shownName(wc), QString());
        QCOMPARE(wc->session().shownRecord()->textString(), text);
        QCOMPARE(wc->freeformTextView()->rawString(), text);
        QVERIFY(wc->freeformTextView()->hasFocus());
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(driver.unexpected(), QStringList());
        // The name, then the tabs; nothing else is asked of the browser.
        QCOMPARE(standIn.requests(), (QStringList{"GET /json/version", "GET /json/list"}));
    }

    // Every alert names the browser that answered, or says how to make one answer.
    void grabAlertsNameTheBrowser_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("browser");  // how the stand-in answers
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");  // %1: the port asked
        // True for grabURL: and grabURLPastePlainText:, false for grabURLWithToggle:, whose alert
        // is not attached to the window.
        QTest::addColumn<bool>("sheet");
        const QString grab = QStringLiteral("grabURL:");
        QTest::newRow("Chromium without tabs") << grab << "Chromium, no tabs" << noPage("Chromium") << kReport << true;
        QTest::newRow("Edge with only a worker") << grab << "Edge, a worker" << noPage("Microsoft Edge") << kReport << true;
        QTest::newRow("the toolbar's alert, for a browser we do not know")
            << "grabURLWithToggle:" << "Yowser, no tabs" << noPage("Yowser") << kOpenAPage << false;
        // A refused list counts as no page, so the alert still names Opera. A list that arrives
        // but cannot be read, as in the garbage list row below, counts as no browser.
        QTest::newRow("Opera refusing its tabs") << grab << "Opera, list refused" << noPage("Opera") << kReport << true;
        QTest::newRow("nothing listening") << grab << "closed port" << kNoBrowser << kStartTheBrowser << true;
        QTest::newRow("nothing listening, plain-text paste")
            << "grabURLPastePlainText:" << "closed port" << kNoBrowser << kStartTheBrowser << true;
        QTest::newRow("nothing listening, from the toolbar")
            << "grabURLWithToggle:" << "closed port" << kNoBrowser << kStartTheBrowser << false;
        // The tab list is good in this row and the two after it. Without a usable name from the
        // version reply the page is not taken all the same.
        QTest::newRow("a version reply naming no browser") << grab << "no name" << kNoBrowser << kStartTheBrowser << true;
        QTest::newRow("garbage for a version") << grab << "garbage" << kNoBrowser << kStartTheBrowser << true;
        QTest::newRow("its name refused") << grab << "version refused" << kNoBrowser << kStartTheBrowser << true;
        QTest::newRow("a web server that is no browser") << grab << "not found" << kNoBrowser << kStartTheBrowser << true;
        QTest::newRow("a named browser whose list is garbage")
            << grab << "Chromium, garbage list" << kNoBrowser << kStartTheBrowser << true;
        // No reply and no closed connection ends this request, so the grab has to give up by
        // itself, within the 8 seconds the test waits for the alert.
        QTest::newRow("a server that never answers") << grab << "silent" << kNoBrowser << kStartTheBrowser << true;
    }
    void grabAlertsNameTheBrowser()
    {
        QFETCH(QString, command);
        QFETCH(QString, browser);
        QFETCH(QString, message);
        QFETCH(QString, informative);
        QFETCH(bool, sheet);
        BrowserStandIn standIn;
        QVERIFY(standIn.listen());
        quint16 port = standIn.port();
        if (browser == QLatin1String("Chromium, no tabs"))
            standIn.answerAsBrowser(kChromium, "[]");
        else if (browser == QLatin1String("Edge, a worker"))
            standIn.answerAsBrowser(versionReply("Chrome/120.0.0.0", kEdgeAgent), kWorkerOnly);
        else if (browser == QLatin1String("Yowser, no tabs"))
            standIn.answerAsBrowser(versionReply("Yowser/3.1"), "[]");
        else if (browser == QLatin1String("Opera, list refused")) {
            // The two paths are answered separately here, since answerAsBrowser() is given two
            // good bodies and no status.
            standIn.answer("/json/version", versionReply("Chrome/119.0.0.0", kOperaAgent));
            standIn.answer("/json/list", {}, "403 Forbidden");
        }
        else if (browser == QLatin1String("closed port"))
            port = closedPort();
        else if (browser == QLatin1String("no name"))
            standIn.answerAsBrowser(R"({"Protocol-Version":"1.3"})", kPageList);
        else if (browser == QLatin1String("garbage"))
            standIn.answerAsBrowser("\x01{not json[[", kPageList);
        else if (browser == QLatin1String("version refused")) {
            standIn.answer("/json/version", {}, "403 Forbidden");
            standIn.answer("/json/list", kPageList);
        }
        else if (browser == QLatin1String("Chromium, garbage list"))
            standIn.answerAsBrowser(kChromium, "<html>tabs</html>");
        else if (browser == QLatin1String("silent"))
            standIn.beSilent();
        else if (browser != QLatin1String("not found"))
            QFAIL("unknown browser");
        // A stored 0 is no port and would fall back to 9222, where a real browser on the machine
        // might answer. The test stops here instead.
        QVERIFY(port != 0);
        usePort(port);

        TestDriver driver;
        EditorWindowController *wc = m_files.open(datafile(QStringLiteral("Text"), false));
        QVERIFY(wc);
        // The answer is laid down before the command is sent, so that the alert finds it when it
        // opens.
        driver.answerAlertButton(QStringLiteral("OK"), message);
        QVERIFY(choose(wc, command));
        // The whole list is compared, so a second alert would fail too, and the first entry is
        // known to exist for the lines below.
        QTRY_COMPARE_WITH_TIMEOUT(driver.alertMessages(), QStringList{message}, 8000);
        const TestDriver::ShownAlert &shown = driver.alerts().at(0);
        // QString::arg() warns when the text has no place marker, and kReport and kOpenAPage have
        // none.
        QCOMPARE(shown.informative, informative.contains(QLatin1String("%1")) ? informative.arg(port) : informative);
        QCOMPARE(shown.buttons, QStringList{"OK"});
        QCOMPARE(shown.sheet, sheet);
        QCOMPARE(driver.beeps(), message == kNoBrowser ? 1 : 0);
        // Only after the work has settled does a count of 1 prove that no record is added late,
        // behind the alert.
        QVERIFY(driver.waitForIdle());
        QCOMPARE(wc->session().catalog()->count(), qint64(1));
        QCOMPARE(shownName(wc), QStringLiteral("Ann"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The title goes where the settings say; a field the datafile no longer has is the freeform text.
    void titleIntoAField_data()
    {
        QTest::addColumn<QString>("titleField");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // With the title in its own field the freeform text starts at the address, so the title is
        // not stored twice.
        QTest::newRow("the Title field") << fieldId(2) << "Tide <b>Tables</b>" << "https://tides.example/today\n\n";
        // The id names no field of this datafile. The title then joins the address in the freeform
        // text and the Title field stays empty.
        QTest::newRow("a deleted field")
            << "F-gone" << "" << "Tide <b>Tables</b>\n\nhttps://tides.example/today\n\n";
    }
    void titleIntoAField()
    {
        QFETCH(QString, titleField);
        QFETCH(QString, field);
        QFETCH(QString, text);
        BrowserStandIn standIn;
        standIn.answerAsBrowser(kChromium, kPageList);
        QVERIFY(standIn.listen());
        usePort(standIn.port());
        TestDriver driver;
        EditorWindowController *wc = m_files.open(datafile(titleField, false));
        QVERIFY(wc);
        QVERIFY(choose(wc, QStringLiteral("grabURL:")));
        QTRY_COMPARE_WITH_TIMEOUT(wc->session().catalog()->count(), qint64(2), 8000);
        QCOMPARE(valueOf(wc->session().shownRecord(), fieldId(2)), field);
        QCOMPARE(wc->session().shownRecord()->textString(), text);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The clipboard follows the page as plain text, and the caret waits two line feeds further on.
    void pasteAfterThePage()
    {
        BrowserStandIn standIn;
        standIn.answerAsBrowser(kChromium, kPageList);
        QVERIFY(standIn.listen());
        usePort(standIn.port());
        QGuiApplication::clipboard()->setText(QStringLiteral("tide notes"));
        TestDriver driver;
        // PasteClipboard is off, so the pasted text below can only be the doing of the command
        // grabURLPastePlainText:.
        DatafileSpec spec = datafile(QStringLiteral("Text"), false);
        spec.records[0].locked = true;  // the shown record's lock does not stop a new record
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        QVERIFY(choose(wc, QStringLiteral("grabURLPastePlainText:")));
        QTRY_COMPARE_WITH_TIMEOUT(wc->session().catalog()->count(), qint64(2), 8000);
        QCOMPARE(wc->session().shownRecord()->textString(),
                 QStringLiteral("Tide <b>Tables</b>\n\nhttps://tides.example/today\n\ntide notes"));
        FreeformTextView *view = wc->freeformTextView();
        // The view runs two line feeds ahead of the record: the record's text above ends at "tide
        // notes", while the view already shows the empty lines for the caret.
        QCOMPARE(view->rawString(), QStringLiteral("Tide <b>Tables</b>\n\nhttps://tides.example/today\n\ntide notes\n\n"));
        QCOMPARE(view->textCursor().position(), int(view->rawString().size()));
        QCOMPARE(driver.unexpected(), QStringList());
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

// The class with Q_OBJECT lives in this source file, so its moc output has to be included below or
// the test would not link.
NORVANE_TEST_MAIN(TestWebGrab)
#include "test_web_grab.moc"
