// The WiFi datafile list window, used as a person uses it: opened from the File
// menu, the phone's list shown sorted, a row clicked, Download, the overwrite
// question answered; with the phone stand-in on loopback playing a healthy
// phone or one that is gone, slow, garbled or of the wrong kind. What the
// person sees (rows, alerts) and what lands in the Datafiles folder.

#include "AppTestSupport.h"
#include "DripServer.h"
#include "PhonePeer.h"
#include "TestDriver.h"

#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "formats/PhoneProtocol.h"
#include "framework/QKFilePathStringCategories.h"
#include "platform/Alert.h"
#include "platform/HttpExchange.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/Sheets.h"
#include "platform/plist/KeyedArchive.h"
#include "sync/PhoneServiceFinder.h"
#include "sync/WiFiListRequestController.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include <memory>

using phonetest::PhonePeer;

// Each test gets a fresh driver, application controller and Datafiles folder from init(), and
// cleanup() undoes the process-wide overrides. A test sets up a server, calls openList() to send
// the LIST through the real menu item, lets settle() run the event loop until the exchange and its
// sheets are over, then compares rows, alerts, files and the requests the server saw. Answers to
// expected alerts are given to the driver before the step that raises them.
class TestWiFiList : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDriver> m_driver;
    // Made anew in init() and destroyed in cleanup() before the peer and the driver, so the window
    // and its exchanges go first.
    std::unique_ptr<MainController> m_controller;
    // Stays null in a test that does not call startPeer(), such as the dripping one, which brings
    // its own server.
    std::unique_ptr<PhonePeer> m_peer;
    // The factory installed in init() reads this each time it makes a discovery, so a test may
    // still change it up to the moment it opens the list. Entries have the form name=host:port,
    // and an empty string means no server is found.
    QString m_servers;  // what the static discovery finds

    // Looked up in the defaults on each call, so it is right only after init() has reset them.
    QString folder() const
    {
        return QKFilePathStringCategories::pathForFileURL(
            UserDefaults::standardUserDefaults().URLForKey(QStringLiteral("DatafilesFolderURL")));
    }

    // Starts a peer, names it in m_servers and routes its port by kind. Call it before openList();
    // on false neither the server name nor the ports have been touched.
    bool startPeer(const QStringList &options = {}, const QString &kind = QStringLiteral("nv3"))
    {
        m_peer = std::make_unique<PhonePeer>();
        if (!m_peer->start(options, kind))
            return false;
        m_servers = QStringLiteral("Test Phone=127.0.0.1:") + m_peer->portText();
        // The peer's port goes into one of the two slots and port 1 into the other, so the peer
        // counts as a phone of one kind only. For "nvm" it takes the first slot, for anything else
        // the second.
        if (kind == QLatin1String("nvm"))
            phone::setPortsForTesting(m_peer->portText(), QStringLiteral("1"));
        else
            phone::setPortsForTesting(QStringLiteral("1"), m_peer->portText());
        return true;
    }

    // File > WiFi Datafiles...; the window's progress sheet stays up while it asks.
    WiFiListRequestController *openList()
    {
        // Triggers the menu item and returns the controller without waiting for the list; callers
        // follow with settle(). A missing or disabled item gives null. A window that did not show
        // is recorded as a failure, yet the pointer is still returned as it is.
        MenuItem *item = m_controller->mainMenu()->itemWithAction(QStringLiteral("startWiFiListRequest:"));
        if (!item) {
            testsupport::fail(QStringLiteral("no WiFi list item in the menus"));
            return nullptr;
        }
        // The enabled state is brought up to date here, so it has to come before isEnabled() is
        // read.
        item->validate();
        if (!item->isEnabled()) {
            testsupport::fail(QStringLiteral("the WiFi list item is disabled"));
            return nullptr;
        }
        // Must precede trigger(), which runs the action at once: the sheet can be up before the
        // next line is reached.
        m_driver->leaveSheetOpen();
        item->trigger();
        WiFiListRequestController *list = m_controller->wifiListRequestController();
        if (!list || !list->window()->isVisible())
            testsupport::fail(QStringLiteral("the WiFi list window did not show"));
        return list;
    }

    // Waits until nothing is asked of the phone any more and every sheet was answered.
    static bool settle(WiFiListRequestController *list, TestDriver *driver, int timeoutMs = 8000)
    {
        // Polls in steps of 20 ms, and each wait runs the event loop that the exchanges need. The
        // time limit is tested only between passes, so a last waitForIdle(200) may run a little
        // past it.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(20);
            // An idle controller alone proves little while the search is still on, because the
            // list has not been asked for yet. So the search must have ended or an alert must have
            // come up. On a later download this already holds, and isBusy() and the idle driver
            // decide.
            const bool asked = !list->finder()->isSearching() || !driver->alerts().isEmpty();
            if (asked && !list->isBusy() && driver->waitForIdle(200))
                return true;
        }
        return false;
    }

    // Texts of the first column from top to bottom, so comparing them checks the order as well as
    // the contents.
    static QStringList rows(WiFiListRequestController *list)
    {
        QStringList result;
        for (int r = 0; r < list->listTable()->rowCount(); ++r)
            result.append(list->listTable()->item(r, 0)->text());
        return result;
    }

    // The row must exist. The item's rectangle is in viewport coordinates, which is why the click
    // goes to the viewport and not to the table itself.
    void clickRow(WiFiListRequestController *list, int row)
    {
        QTableWidget *table = list->listTable();
        const QRect cell = table->visualItemRect(table->item(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Needs a settled list, and returns once the exchange and its alerts are done. The button
    // check comes after the click on the row because selecting a row is what enables it. A failed
    // check here leaves only this helper, but the test is still marked as failed.
    void download(WiFiListRequestController *list, int row)
    {
        clickRow(list, row);
        QVERIFY(list->downloadButton()->isEnabled());
        m_driver->leaveSheetOpen();
        QTest::mouseClick(list->downloadButton(), Qt::LeftButton);
        QVERIFY(settle(list, m_driver.get()));
    }

    // Hidden files are included so that a leftover with a dot name would show up in the comparison
    // too. Subfolders are not listed.
    QStringList filesInFolder() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerCommandFolders();
    }
    // The order matters: defaults are reset before anything is stored in them or read from them,
    // and the driver exists before the controller launches, so that it is there for whatever
    // launching shows.
    void init()
    {
        apptest::resetDefaults();
        m_driver = std::make_unique<TestDriver>();
        // Stored before applicationDidFinishLaunching(), as it would come too late for anything
        // launching decides from it.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->applicationDidFinishLaunching();
        m_servers.clear();
        // The lambda holds this test object and reads m_servers when called, not now. It stays
        // installed until cleanup() replaces it.
        ServiceDiscovery::setFactoryForTesting(
            [this](QObject *parent) { return new StaticServiceDiscovery(m_servers, parent); });
        // Short limits keep the fault rows quick. The 3000 is the deadline that faults() builds
        // its time bound on.
        HttpExchange::setDefaultTimeouts({1500, 1500, 3000});
        PhoneServiceFinder::setSearchTimeoutMs(500);
        // Emptied and made again so that filesInFolder() reports just what the current test
        // brought in.
        QDir(folder()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
    }
    // Documents and controller go before the peer they may still be talking to. The overrides are
    // process-wide and would otherwise leak into the next test, so they are put back whether or
    // not this test changed them.
    void cleanup()
    {
        apptest::closeAllDocuments();
        m_controller.reset();
        m_peer.reset();
        ServiceDiscovery::setFactoryForTesting({});
        qunsetenv(qPrintable(ServiceDiscovery::staticServersVariable()));
        PhoneServiceFinder::setSearchTimeoutMs(500);
        phone::setPortsForTesting(QString(), QString());
        HttpExchange::setDefaultTimeouts(HttpTimeouts());
        // Compared after the controller is gone, so that anything unexpected during closing counts
        // as well.
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        // Objects released with deleteLater() would otherwise wait for an event loop; this deletes
        // them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void listIsSortedAndADownloadOpens()
    {
        QVERIFY(startPeer());
        // Added out of order, with one file of the other kind. Three rows are expected, without
        // extensions, and the nvm file is not among them.
        for (const char *name : {"beta.nv3", "Alpha.nv3", "gamma.nv3", "phone-only.nvm"})
            QVERIFY(m_peer->addFile(QString::fromLatin1(name), phonetest::datafileBytes(QString::fromLatin1(name))));
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        QVERIFY(!list->downloadButton()->isEnabled());
        QVERIFY(settle(list, m_driver.get()));
        QCOMPARE(rows(list), (QStringList{"Alpha", "beta", "gamma"}));
        QVERIFY(m_driver->traceLines().contains(QStringLiteral("  List download successful")));
        // Having rows is not enough: the button stays disabled until one is selected.
        QVERIFY(!list->downloadButton()->isEnabled());

        // Row 1 is beta in the sorted list, though it was the first file added, so a row matched
        // to the wrong title would fetch the wrong name.
        download(list, 1);
        const QString path = folder() + QStringLiteral("/beta.nv3");
        QCOMPARE(testsupport::fileContents(path), phonetest::datafileBytes(QStringLiteral("beta.nv3")));
        QCOMPARE(filesInFolder(), QStringList{"beta.nv3"});
        QVERIFY(m_driver->traceLines().contains(QStringLiteral("  File download successful")));
        QVERIFY(DocumentController::sharedDocumentController().documentForURL(path));
        const auto requests = m_peer->requests();
        // One LIST and one GET: a healthy phone is not asked twice.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).value("method").toString(), QStringLiteral("LIST"));
        QCOMPARE(requests.at(1).value("target").toString(), QStringLiteral("/beta.nv3"));
        QCOMPARE(m_driver->alertMessages(), QStringList());
    }

    // Three downloads of the same title: refused, accepted, then blocked because the second one
    // opened the file. The driver's alert list grows through the test, so the last part looks at
    // its last entry.
    void overwriteIsAskedFirst()
    {
        QVERIFY(startPeer());
        QVERIFY(m_peer->addFile(QStringLiteral("Alpha.nv3"), phonetest::datafileBytes(QStringLiteral("new"))));
        const QString path = folder() + QStringLiteral("/Alpha.nv3");
        const QByteArray old = phonetest::datafileBytes(QStringLiteral("old"));
        QVERIFY(testsupport::writeFileContents(path, old));
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        QVERIFY(settle(list, m_driver.get()));

        m_driver->answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("This datafile already exists."));
        download(list, 0);
        // Cancel must leave the old bytes exactly as they were, so old and new contents are made
        // from different words.
        QCOMPARE(testsupport::fileContents(path), old);
        QCOMPARE(m_driver->alerts().size(), 1);
        QCOMPARE(m_driver->alerts().first().informative,
                 QStringLiteral("This action cannot be undone.\nAre you sure you want to replace it?"));
        // Replace is the first button, so the answers above and below name their button by title
        // and do not depend on position.
        QCOMPARE(m_driver->alerts().first().buttons, (QStringList{"Replace", "Cancel"}));
        QVERIFY(m_driver->logLines().contains(QStringLiteral("\nconfirmOverwrite was called\n")));

        m_driver->answerAlertButton(QStringLiteral("Replace"), QStringLiteral("This datafile already exists."));
        download(list, 0);
        QCOMPARE(testsupport::fileContents(path), phonetest::datafileBytes(QStringLiteral("new")));
        QCOMPARE(filesInFolder(), QStringList{"Alpha.nv3"});

        // Now it is open here: it is not replaced under the open window.
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("Download Failed"));
        download(list, 0);
        QCOMPARE(m_driver->alertMessages().last(), QStringLiteral("Download Failed"));
        QVERIFY(m_driver->alerts().last().informative.contains(QStringLiteral("is open")));
    }

    // Eight odd titles and one real file give two rows. Refused are those with a slash, a leading
    // dot or no text, the one of 300 characters, longer than the 255 that common file systems
    // allow, and the one with U+202E, which reverses the display of what follows and could
    // disguise an ending. The title with markup is a possible file name and must appear letter for
    // letter.
    void titlesThatAreNoFileNamesAreNotOffered()
    {
        QVERIFY(startPeer({"--extra-title", "../evil", "--extra-title", "a/b", "--extra-title", ".hidden",
                           "--extra-title", "..", "--extra-title", "", "--extra-title", QString(300, QLatin1Char('x')),
                           "--extra-title", "<b>Bold&amp;", "--extra-title", QStringLiteral("Taxes\u202Eslx")}));
        QVERIFY(m_peer->addFile(QStringLiteral("Real.nv3"), phonetest::datafileBytes()));
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        QVERIFY(settle(list, m_driver.get()));
        QCOMPARE(rows(list), (QStringList{"<b>Bold&amp;", "Real"}));
    }

    // What a person sees when the phone misbehaves, and that nothing is left behind.
    void faults_data()
    {
        // The options go to the peer, except "gone" and "none", which faults() handles itself. An
        // empty informative matches any text, since it is compared as a prefix. The last column
        // counts the GETs that reached the peer, which shows whether a download was tried again.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("download");   // the fault comes on the download (else on the list)
        QTest::addColumn<QString>("message"); // the alert; empty for none
        QTest::addColumn<QString>("informative");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("gets");
        QTest::newRow("peer gone") << QStringList{"gone"} << "nv3" << false << "Connection Failed" << "Description = "
                                   << false << 0;
        // No alert is expected here; the sign of failure is an empty list and a trace line, both
        // checked at the end of faults().
        QTest::newRow("list not an archive") << QStringList{"--garbage", "--fault-methods", "LIST"} << "nv3" << false
                                             << "" << "" << false << 0;
        QTest::newRow("phone for mobile datafiles") << QStringList{} << "nvm" << false << "Incorrect Datafile Type"
                                                    << "An nv3 datafile cannot be synced to Norvane Mobile.\nIt "
                                                       "requires Norvane Mobile PLUS."
                                                    << false << 0;
        QTest::newRow("no phone server") << QStringList{"none"} << "nv3" << false << "No Norvane Mobile Server Detected"
                                         << "Make sure the WiFi Server page is open in Norvane Mobile Plus." << false
                                         << 0;
        // The connection breaks after 150 bytes of the reply. Two GETs are expected, so the
        // download is tried once more before the alert, and the partial file must not stay in the
        // folder.
        QTest::newRow("dies mid-download") << QStringList{"--die-after-bytes", "150", "--fault-methods", "GET"} << "nv3"
                                           << true << "Download Failed" << "Description = " << false << 2;
        // A delay of 1000000 ms is far beyond the 3000 ms deadline, so both tries run out of time
        // without an answer.
        QTest::newRow("silent download") << QStringList{"--delay-ms", "1000000", "--fault-methods", "GET"} << "nv3"
                                         << true << "Download Failed" << "Description = " << false << 2;
        // Answering, only too slowly: not waited for a second time.
        QTest::newRow("drips the download until its deadline")
            << QStringList{"--drip", "20", "--fault-methods", "GET"} << "nv3" << true << "Download Failed"
            << "Description = " << false << 1;
        // A complete reply with the wrong contents is final: one GET, an alert and nothing saved.
        QTest::newRow("html instead") << QStringList{"--html", "plain", "--fault-methods", "GET"} << "nv3" << true
                                      << "Download Failed" << "" << false << 1;
        // Ghost is listed but has no file behind it. The 404 ends the download after one GET, with
        // no alert and nothing saved.
        QTest::newRow("file not found with 404")
            << QStringList{"--extra-title", "Ghost", "--not-found-status", "404"} << "nv3" << true << "" << "" << false
            << 1;
        // The one row that ends with a file: the empty reply is followed by a second GET, which
        // brings the contents.
        QTest::newRow("first reply empty") << QStringList{"--empty-first"} << "nv3" << true << "" << "" << true << 2;
    }
    void faults()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, kind);
        QFETCH(bool, download);
        QFETCH(QString, message);
        QFETCH(QString, informative);
        QFETCH(bool, saved);
        QFETCH(int, gets);
        // These two words are not peer options, so they are replaced by an empty list when the
        // peer is started.
        const bool gone = options == QStringList{"gone"};
        const bool none = options == QStringList{"none"};
        QVERIFY(startPeer(gone || none ? QStringList() : options, kind));
        const bool ghost = options.contains(QStringLiteral("Ghost"));
        // For Ghost the extra title must be the only row, because row 0 is the one downloaded
        // below.
        if (!ghost)
            QVERIFY(m_peer->addFile(QStringLiteral("Alpha.") + kind, phonetest::datafileBytes()));
        // Stopped after its port was put into m_servers, so the server is still found and it is
        // the connection that fails. With "none" the search itself comes back empty.
        if (gone)
            m_peer->stop();
        if (none)
            m_servers.clear();
        // Set up before the list is opened, since a fault in the LIST raises its alert during the
        // first settle().
        if (!message.isEmpty())
            m_driver->answerAlert(Alert::FirstButtonReturn, message);
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(settle(list, m_driver.get()));
        if (download) {
            QCOMPARE(rows(list), QStringList{ghost ? "Ghost" : "Alpha"});
            clock.restart();
            // The fetched bool hides the method of the same name, hence the explicit this. The
            // bound after it is 2 * (3000 + 1000) = 8000 ms: two deadlines with a second to spare
            // for each.
            this->download(list, 0);
            // Two exchanges at most, each within its deadline; the window never waited on them.
            QVERIFY2(clock.elapsed() < 2 * (3000 + 1000), qPrintable(QString::number(clock.elapsed())));
        }
        // The whole list is compared, so a second alert for the same fault would fail as well.
        QCOMPARE(m_driver->alertMessages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QVERIFY2(m_driver->alerts().first().informative.startsWith(informative),
                     qPrintable(m_driver->alerts().first().informative));
        QCOMPARE(filesInFolder(), saved ? QStringList{"Alpha.nv3"} : QStringList());
        int getCount = 0;
        // A stopped peer is not asked for its requests; the count stays 0, as its row expects.
        if (!gone) {
            for (const QJsonObject &r : m_peer->requests())
                getCount += r.value("method").toString() == QLatin1String("GET") ? 1 : 0;
        }
        QCOMPARE(getCount, gets);
        if (options.contains(QStringLiteral("--garbage"))) {
            QCOMPARE(rows(list), QStringList());
            QVERIFY2(m_driver->traceLines().contains(QStringLiteral("  List download failed")),
                     qPrintable(m_driver->traceLines().join('|')));
        }
    }

    // As the README has it: the stand-in on a port of its own, named in the environment.
    void aServerNamedOnAnyPortIsUsed()
    {
        QVERIFY(startPeer());
        // Takes back what startPeer() and init() overrode, the ports and the factory, so that the
        // address can come from nowhere but the environment variable. It must be set before the
        // list is opened, and cleanup() removes it.
        phone::setPortsForTesting(QString(), QString());
        ServiceDiscovery::setFactoryForTesting({});
        qputenv(qPrintable(ServiceDiscovery::staticServersVariable()),
                QByteArray("Test Phone=127.0.0.1:") + m_peer->portText().toLatin1());
        QVERIFY(m_peer->addFile(QStringLiteral("Alpha.nv3"), phonetest::datafileBytes()));
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        QVERIFY(settle(list, m_driver.get()));
        QCOMPARE(rows(list), QStringList{"Alpha"});
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(m_driver->sheets().size(), 1);  // the progress sheet, no service sheet
        download(list, 0);
        QCOMPARE(filesInFolder(), QStringList{"Alpha.nv3"});
        QCOMPARE(m_peer->requests().size(), 2);
    }

    // However long the machine keeps the window from its events, the servers
    // named are asked: no deadline for finding them races their answers.
    void aBusyMachineDoesNotHideANamedServer()
    {
        QVERIFY(startPeer());
        QVERIFY(m_peer->addFile(QStringLiteral("Alpha.nv3"), phonetest::datafileBytes()));
        // With 1 ms to search and 50 ms asleep, the time limit has long run out when events are
        // handled again. The server must be used all the same, with no alert.
        PhoneServiceFinder::setSearchTimeoutMs(1);
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        // Everything the search started is due before the event loop runs again.
        QThread::msleep(50);
        QVERIFY(settle(list, m_driver.get()));
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(rows(list), QStringList{"Alpha"});
    }

    // A phone that drips its answer is left by the progress sheet's Cancel,
    // Escape or close box: at once, with nothing written and nothing asked again.
    void cancelEndsAnExchangeThatDrips_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("how");
        // Two stages and three ways out make six rows, with names such as "list, Escape".
        for (const char *stage : {"list", "download"}) {
            for (const char *how : {"Cancel", "Escape", "close box"})
                QTest::addRow("%s, %s", stage, how) << stage << how;
        }
    }
    void cancelEndsAnExchangeThatDrips()
    {
        QFETCH(QString, stage);
        QFETCH(QString, how);
        const bool onList = stage == QLatin1String("list");
        phonetest::DripServer phone;
        QVERIFY(phone.listen());
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("title"), plist::Value(QStringLiteral("Alpha")));
        // Only the stage under test drips. In the download stage the LIST is answered normally, so
        // there is a row to select. The list is a keyed archive of an array with one dictionary,
        // whose title becomes the row Alpha.
        phone.answer("LIST", plist::encodeKeyedArchive(plist::Value(plist::Array::make({plist::Value(entry)}))), onList);
        phone.answer("GET", phonetest::datafileBytes(), !onList);
        m_servers = QStringLiteral("Dripping Phone=127.0.0.1:") + phone.portText();
        // Only the person ends the exchange.
        HttpExchange::setDefaultTimeouts(HttpTimeouts());
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        // The steps of download() are repeated here without its final settle(), which would wait
        // for an exchange that is meant to be still running.
        if (!onList) {
            QVERIFY(settle(list, m_driver.get()));
            clickRow(list, 0);
            m_driver->leaveSheetOpen();
            QTest::mouseClick(list->downloadButton(), Qt::LeftButton);
        }
        // Some bytes must have arrived first, so that the cancel meets an answer in progress and
        // not a connection still being made.
        QVERIFY(QTest::qWaitFor([&] { return phone.bytesDripped() >= 3; }, 10000));
        EditorProgressSheet *sheet = list->progressPanel();
        QVERIFY(sheet->isUp());
        QVERIFY(sheet->cancelButton()->isVisible());
        if (how == QLatin1String("Cancel"))
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(sheet, Qt::Key_Escape);
        else if (how == QLatin1String("close box"))
            sheet->close();
        else
            QFAIL("unknown way to cancel");
        // Checked with no wait in between: the sheet must be down and the controller idle by the
        // time the click, key or close returns.
        QVERIFY(!sheet->isUp());
        QVERIFY(!sheet->isVisible());
        QVERIFY(!list->isBusy());
        QCOMPARE(HttpExchange::runningCount(), 0);  // nor asked again
        // The server notices the closed connection only through the event loop, so this one has to
        // be waited for.
        QVERIFY(QTest::qWaitFor([&] { return phone.closedByClient() == 1; }, 10000));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(filesInFolder(), QStringList());
        // Cancelling the list leaves it empty, while cancelling a download keeps the row that was
        // already there.
        QCOMPARE(rows(list), onList ? QStringList() : QStringList{"Alpha"});
        QCOMPARE(phone.requests(), onList ? QStringList{"LIST /"} : (QStringList{"LIST /", "GET /Alpha.nv3"}));
        // The window is the person's again.
        QVERIFY(list->doneButton()->isEnabled());
        QVERIFY(!Sheets::hasSheet(list->window()));
    }

    void doneClosesAndTheNextUseAsksAgain()
    {
        QVERIFY(startPeer());
        QVERIFY(m_peer->addFile(QStringLiteral("Alpha.nv3"), phonetest::datafileBytes()));
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        QVERIFY(settle(list, m_driver.get()));
        clickRow(list, 0);
        QVERIFY(list->downloadButton()->isEnabled());
        QTest::mouseClick(list->doneButton(), Qt::LeftButton);
        QVERIFY(!list->window()->isVisible());
        // Closing also drops the selection's effect, so the next opening does not start with a
        // button enabled for an old row.
        QVERIFY(!list->downloadButton()->isEnabled());
        QVERIFY(m_peer->addFile(QStringLiteral("Beta.nv3"), phonetest::datafileBytes()));
        // The same controller and window are used again, which is why the earlier pointer stays
        // good. Beta was added in between, so it can appear only if a second LIST was sent.
        QCOMPARE(openList(), list);
        QVERIFY(settle(list, m_driver.get()));
        QCOMPARE(rows(list), (QStringList{"Alpha", "Beta"}));
        QCOMPARE(m_peer->requests().size(), 2);
    }

    // A window of its own, not a dialog: Return presses Done as in a dialog,
    // and the application's keys reach the application from it.
    void theWindowTakesReturnAndTheApplicationsKeys()
    {
        QVERIFY(startPeer());
        QVERIFY(m_peer->addFile(QStringLiteral("Alpha.nv3"), phonetest::datafileBytes()));
        WiFiListRequestController *list = openList();
        QVERIFY(list);
        QVERIFY(settle(list, m_driver.get()));
        QWidget *window = list->window();
        // As a person clicks into the window once the progress sheet has gone
        // (here no window manager gives it the keys back).
        window->activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
        clickRow(list, 0);
        // Sent to the table, where the click left the person, and not to the button: Return has to
        // reach Done from there.
        QTest::keyClick(list->listTable(), Qt::Key_Return);
        QVERIFY(!window->isVisible());

        QCOMPARE(openList(), list);
        QVERIFY(settle(list, m_driver.get()));
        window->activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
        auto *bar = window->findChild<QMenuBar *>();
        QVERIFY(bar && bar->isVisible());
        // The window's bar must hold the very same menu object as the main menu, not a copy with
        // equal entries.
        QCOMPARE(bar->actions().first()->menu(), m_controller->mainMenu()->menus().first());
        // The key goes to this window, yet it has to end the whole application and not just close
        // the window.
        QVERIFY(apptest::applicationEnds([window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); }));
    }
};

NORVANE_TEST_MAIN(TestWiFiList)
#include "test_wifi_list.moc"
