// Finding the phone's server, played through a scripted discovery: services
// found in batches and removed, the choice by the remembered name or the
// service sheet, resolves to IPv4, IPv6 only or nothing, time-outs, and answers
// that come after their service went away.

#include "PhonePeer.h"
#include "TestDriver.h"
#include "TestSupport.h"

#include "platform/widgets/Sheets.h"
#include "platform/UserDefaults.h"
#include "sync/PhoneServiceFinder.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

#include <memory>

using phonetest::ScriptedDiscovery;

// The finder under test gets a scripted discovery through the test factory, and the test plays the
// network by calling it directly. What the finder reports through its owner callbacks is gathered
// in the members below and compared at the end of each test. Most cases are rows of one table,
// whose events form a small script language; the other tests cover what it can't express.
class TestWiFiDiscovery : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<QWidget> m_window;
    // Points to the latest discovery made by the factory without owning it, and turns null when
    // that object is deleted.
    QPointer<ScriptedDiscovery> m_discovery;
    std::unique_ptr<PhoneServiceFinder> m_finder;
    QStringList m_resolved;  // "port base"
    int m_nothingFound = 0;
    int m_sheetEnded = 0;

private Q_SLOTS:
    void init()
    {
        UserDefaults::resetStandardUserDefaults();
        // The stored file is removed between two resets, so a phone name remembered by an earlier
        // test is carried over neither in memory nor on disk.
        QFile::remove(UserDefaults::defaultPersistentDomainPath());
        UserDefaults::resetStandardUserDefaults();
        m_driver = std::make_unique<TestDriver>();
        m_window = std::make_unique<QWidget>();
        m_window->show();
        // Set before the finder is made, so that its search gets the scripted discovery and not a
        // real one.
        ServiceDiscovery::setFactoryForTesting([this](QObject *parent) {
            m_discovery = new ScriptedDiscovery(parent);
            return m_discovery.data();
        });
        // Short, so that the waits of the time-out plus 200 ms take half a second.
        PhoneServiceFinder::setSearchTimeoutMs(300);
        PhoneServiceFinder::Owner owner;
        owner.window = [this] { return m_window.get(); };
        // The path is read inside the callback, so the finder must have set it before it reports
        // the port.
        owner.resolved = [this](const QString &port) { m_resolved.append(port + ' ' + m_finder->iPhonePath()); };
        owner.nothingFound = [this] { ++m_nothingFound; };
        owner.sheetDidEnd = [this] { ++m_sheetEnded; };
        m_finder = std::make_unique<PhoneServiceFinder>(owner);
        // The same test object serves every row, so the results of the row before must be emptied.
        m_resolved.clear();
        m_nothingFound = m_sheetEnded = 0;
    }
    void cleanup()
    {
        // The finder goes first, because its callbacks use the window and the members of this
        // object.
        m_finder.reset();
        ServiceDiscovery::setFactoryForTesting({});
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        m_window.reset();
    }

    void table_data()
    {
        QTest::addColumn<QString>("remembered");  // "DefaultiPhoneName"
        QTest::addColumn<int>("sheetPick");       // the row picked in the service sheet; -1 for no sheet
        QTest::addColumn<QStringList>("events");
        // Names handed to the discovery for resolving, in order, whether or not an answer follows.
        QTest::addColumn<QStringList>("resolves");
        QTest::addColumn<QStringList>("resolved");
        QTest::addColumn<int>("nothingFound");
        // Empty means that the stored name must still equal the remembered one.
        QTest::addColumn<QString>("storedName");

        // A single service is taken without a sheet, and its name is not stored: only a pick in
        // the sheet is remembered.
        QTest::newRow("one found, IPv4")
            << "" << -1 << QStringList{"find A", "answer A 127.0.0.1 8080"} << QStringList{"A"}
            << QStringList{"8080 http://127.0.0.1:8080/"} << 0 << "";
        // Nothing is resolved while more services are announced. C ends the batch and brings up
        // the sheet with all three; the pick of A is stored and its resolve begins, but no answer
        // is played, so no port is reported.
        QTest::newRow("more coming waits for the batch")
            << "" << 0 << QStringList{"find A more", "check 0", "find B more", "find C", "pick 0"}
            << QStringList{"A"} << QStringList{} << 0 << "A";
        QTest::newRow("the remembered name is used without asking")
            << "Phone B" << -1 << QStringList{"find Phone A more", "find Phone B", "answer Phone B 10.0.0.7 8080"}
            << QStringList{"Phone B"} << QStringList{"8080 http://10.0.0.7:8080/"} << 0 << "Phone B";
        QTest::newRow("no remembered name: the sheet asks and remembers")
            << "" << 1 << QStringList{"find Phone A more", "find Phone B", "answer Phone B 10.0.0.7 8088"}
            << QStringList{"Phone B"} << QStringList{"8088 http://10.0.0.7:8088/"} << 0 << "Phone B";
        // The pick replaces the remembered name that was not found.
        QTest::newRow("a name remembered but not found: the sheet")
            << "Old Phone" << 0 << QStringList{"find Phone A more", "find Phone B", "answer Phone A 10.0.0.5 8080"}
            << QStringList{"Phone A"} << QStringList{"8080 http://10.0.0.5:8080/"} << 0 << "Phone A";
        // Both addresses are IPv6, so no port is reported, and after the wait the owner has been
        // told once that nothing was found.
        QTest::newRow("IPv6 only is never used")
            << "" << -1 << QStringList{"find A", "answer A fe80::1,::1 8080", "wait"} << QStringList{"A"}
            << QStringList{} << 1 << "";
        QTest::newRow("the first IPv4 address among several")
            << "" << -1 << QStringList{"find A", "answer A ::1,192.168.1.20,10.0.0.1 8080"} << QStringList{"A"}
            << QStringList{"8080 http://192.168.1.20:8080/"} << 0 << "";
        // The row has no wait, so its zero is read right after the empty answer.
        QTest::newRow("no addresses: nothing")
            << "" << -1 << QStringList{"find A", "answer A - 8080"} << QStringList{"A"} << QStringList{} << 0 << "";
        QTest::newRow("none found: told after the time-out")
            << "" << -1 << QStringList{"wait"} << QStringList{} << QStringList{} << 1 << "";
        // There is no wait in this row: a failed search is reported without the search time-out
        // running out.
        QTest::newRow("the search cannot run") << "" << -1 << QStringList{"failsearch"} << QStringList{}
                                               << QStringList{} << 1 << "";
        QTest::newRow("resolve time-out") << "" << -1 << QStringList{"find A", "fail A"} << QStringList{"A"}
                                          << QStringList{} << 1 << "";
        // The removal must stop the resolve and clear the service being resolved. The answer
        // played afterwards then adds no port.
        QTest::newRow("removed while resolving: stopped, and a late answer ignored")
            << "" << -1 << QStringList{"find A", "remove A", "stopped A", "answer A 127.0.0.1 8080"}
            << QStringList{"A"} << QStringList{} << 0 << "";
        // A came without "more", so it is chosen at once and B arrives too late.
        QTest::newRow("found after the choice: not resolved")
            << "" << -1 << QStringList{"find A", "find B", "answer A 127.0.0.1 8080"} << QStringList{"A"}
            << QStringList{"8080 http://127.0.0.1:8080/"} << 0 << "";
        // A leaves before the batch ends, so B is the only candidate and no sheet is needed.
        QTest::newRow("removed from the batch before the choice")
            << "" << -1 << QStringList{"find A more", "remove A", "find B", "answer B 127.0.0.1 8080"}
            << QStringList{"B"} << QStringList{"8080 http://127.0.0.1:8080/"} << 0 << "";
    }
    void table()
    {
        QFETCH(QString, remembered);
        QFETCH(int, sheetPick);
        QFETCH(QStringList, events);
        QFETCH(QStringList, resolves);
        QFETCH(QStringList, resolved);
        QFETCH(int, nothingFound);
        QFETCH(QString, storedName);
        // Stored after the finder was made but before the search begins, so the finder must not
        // rely on a name read in its constructor.
        if (!remembered.isEmpty())
            UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(remembered),
                                                                 QStringLiteral("DefaultiPhoneName"));
        if (sheetPick >= 0) {
            // Queued before the search starts, because the sheet may come up while the events are
            // played. Rows with -1 queue nothing.
            m_driver->answerSheet([sheetPick](QWidget *dialog) {
                auto *popup = dialog->findChild<QComboBox *>(QStringLiteral("serviceNamesPopup"));
                QVERIFY(popup);
                popup->setCurrentIndex(sheetPick);
                // Code 1 accepts the pick; the test of the cancelled sheet ends it with 0.
                Sheets::endSheet(dialog, 1);
            });
        }
        m_finder->beginWiFiConnection();
        QVERIFY(m_discovery);
        QCOMPARE(m_discovery->searches, QStringList{"_http._tcp.|"});
        for (const QString &event : events) {
            const QStringList words = event.split(' ');
            const QString verb = words.first();
            // A name may hold spaces: the words between the verb and the arguments.
            auto nameUpTo = [&](qsizetype lastArgs) { return words.mid(1, words.size() - 1 - lastArgs).join(' '); };
            if (verb == QLatin1String("find")) {
                // A trailing "more" is a flag and not part of the name, so a service whose own
                // name ends in that word can't be written in a script.
                const bool more = words.last() == QLatin1String("more");
                m_discovery->find(nameUpTo(more ? 1 : 0), more);
            } else if (verb == QLatin1String("remove")) {
                m_discovery->remove(nameUpTo(0));
            } else if (verb == QLatin1String("answer")) {
                QVERIFY(m_driver->waitForIdle());  // a sheet's answer first
                // The addresses are the last word but one, separated by commas without spaces; "-"
                // stands for an empty list.
                const QString addresses = words.at(words.size() - 2);
                m_discovery->answer(nameUpTo(2),
                                    addresses == QLatin1String("-") ? QStringList() : addresses.split(','),
                                    quint16(words.last().toUInt()));
            } else if (verb == QLatin1String("fail")) {
                m_discovery->failResolve(nameUpTo(0));
            } else if (verb == QLatin1String("failsearch")) {
                m_discovery->failSearch();
            } else if (verb == QLatin1String("check")) {
                // Counts the resolves so far, which the comparison after the loop could not place
                // in time.
                QCOMPARE(m_discovery->resolves.size(), words.at(1).toInt());
            } else if (verb == QLatin1String("stopped")) {
                QCOMPARE(m_discovery->stoppedResolves, QStringList{nameUpTo(0)});
                QVERIFY(!m_finder->serviceBeingResolved());
            } else if (verb == QLatin1String("pick")) {
                // The sheet comes up with the whole batch; its Cancel leaves the discovery idle.
                QVERIFY(m_driver->waitForIdle());
                QCOMPARE(m_driver->sheets().size(), 1);
                auto *popup = m_driver->sheets().first().dialog->findChild<QComboBox *>();
                QVERIFY(popup);
                QCOMPARE(popup->count(), 3);
                QCOMPARE(popup->itemText(0), QStringLiteral("A"));
            } else if (verb == QLatin1String("wait")) {
                QTest::qWait(PhoneServiceFinder::searchTimeoutMs() + 200);
            } else {
                // A misspelt verb fails the row instead of being skipped.
                QFAIL("unknown event");
            }
        }
        // Lets pending sheet answers and callbacks run before the results are read.
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_discovery->resolves, resolves);
        // The time-out has a meaning only once a resolve was asked for.
        if (!resolves.isEmpty())
            QCOMPARE(m_discovery->lastTimeout, 5.0);
        QCOMPARE(m_resolved, resolved);
        QCOMPARE(m_nothingFound, nothingFound);
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("DefaultiPhoneName")),
                 storedName.isEmpty() ? remembered : storedName);
    }

    void cancelledSheetLeavesTheDiscoveryIdle()
    {
        m_driver->answerSheetWithCode(0);
        m_finder->beginWiFiConnection();
        m_discovery->find(QStringLiteral("A"), true);
        m_discovery->find(QStringLiteral("B"), false);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_discovery->resolves, QStringList());
        QCOMPARE(m_sheetEnded, 0);
        // Cancelling still counts as having chosen. Neither service is resolved, and the time-out
        // that passes below does not report that nothing was found.
        QVERIFY(m_finder->serviceChosen());
        QTest::qWait(PhoneServiceFinder::searchTimeoutMs() + 200);
        QCOMPARE(m_nothingFound, 0);
        QVERIFY(m_driver->logLines().contains(QStringLiteral("NSModalResponseCancel")));
    }

    // The sheet's row names what it showed, even when the services changed meanwhile.
    void sheetAnswerReadsTheListItShowed()
    {
        // A is removed while the sheet is still up, then row 1 is picked. In the sheet's own list
        // that row is B; in the shortened list B would be row 0 and row 1 would not exist.
        m_driver->answerSheet([this](QWidget *dialog) {
            m_discovery->remove(QStringLiteral("A"));
            dialog->findChild<QComboBox *>()->setCurrentIndex(1);
            Sheets::endSheet(dialog, 1);
        });
        m_finder->beginWiFiConnection();
        m_discovery->find(QStringLiteral("A"), true);
        m_discovery->find(QStringLiteral("B"), false);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_discovery->resolves, QStringList{"B"});
        QCOMPARE(m_sheetEnded, 1);
    }

    void shutDownStopsTheSearchAndForgets()
    {
        m_finder->beginWiFiConnection();
        // Ends the batch with one service, so the shutdown comes while A is being resolved.
        m_discovery->find(QStringLiteral("A"), false);
        QPointer<ScriptedDiscovery> discovery = m_discovery;
        m_finder->shutDownNetServices();
        // Read after the shutdown, so the discovery object must still exist at this point.
        QCOMPARE(discovery->stops, 1);
        QVERIFY(m_finder->services().isEmpty());
        QVERIFY(!m_finder->serviceBeingResolved());
        QVERIFY(!m_finder->isSearching());
    }

    // The list of servers a user can name in the environment.
    void staticListIsParsed()
    {
        // Five entries, two of them usable. "broken" has no equals sign, "NoPort" has nothing
        // after the colon, and 70000 is above 65535, the largest port; cut to 16 bits it would
        // turn into 4464.
        const auto entries = StaticServiceDiscovery::parse(
            QStringLiteral("Test Phone=127.0.0.1:8080; Other=[::1]:8088;broken;NoPort=host:;Far=phone.local:70000"),
            QStringLiteral("_http._tcp."));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).service.name, QStringLiteral("Test Phone"));
        QCOMPARE(entries.at(0).host, QStringLiteral("127.0.0.1"));
        QCOMPARE(entries.at(0).port, quint16(8080));
        // The brackets only keep the colons of the IPv6 address apart from the one before the
        // port, and are not part of the host.
        QCOMPARE(entries.at(1).host, QStringLiteral("::1"));
        QCOMPARE(entries.at(1).port, quint16(8088));
    }

    void staticListIsFoundAndResolved()
    {
        // Takes away the scripted factory set in init(), so that the finder uses the list from the
        // environment.
        ServiceDiscovery::setFactoryForTesting({});
        qputenv("NORVANE_PHONE_SERVERS", "First=127.0.0.1:8080;Second=127.0.0.2:9000");
        PhoneServiceFinder::Owner owner;
        // Declared before the finder, so it outlives the finder whose callback holds a reference
        // to it.
        QStringList resolvedPorts;
        owner.window = [this] { return m_window.get(); };
        owner.resolved = [&resolvedPorts](const QString &port) { resolvedPorts.append(port); };
        // With two servers in the list, the remembered name decides without a sheet, so port 9000
        // is expected and not 8080.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("Second")),
                                                             QStringLiteral("DefaultiPhoneName"));
        PhoneServiceFinder finder(owner);
        finder.beginWiFiConnection();
        // The answer may come through the event loop, so the comparison is repeated until it holds
        // or its time runs out.
        QTRY_COMPARE(resolvedPorts, QStringList{"9000"});
        QCOMPARE(finder.iPhonePath(), QStringLiteral("http://127.0.0.2:9000/"));
        qunsetenv("NORVANE_PHONE_SERVERS");
    }
};

NORVANE_TEST_MAIN(TestWiFiDiscovery)
#include "test_wifi_discovery.moc"
