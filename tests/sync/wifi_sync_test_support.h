/*
 * Sets up a whole synchronisation on one machine: writeLocal writes the datafile, startPhone
 * serves the phone's copy and points discovery and the ports at it, and synchronize runs the menu
 * action and waits in settle. The steps share m_files and m_side. The phone's scratch file takes
 * its number from the first and phoneCopy picks its file name from the second, so writeLocal
 * belongs before them. setUp installs overrides for discovery and timeouts that reach beyond the
 * fixture, and tearDown must follow it to take them back.
 */
#pragma once

// What the WiFi synchronisation tests share: the phone stand-in holding the
// phone's copy, the datafile written from tokens, the Datafiles folder, and
// waiting until a synchronisation has settled. A test class derives from the
// fixture and calls its setUp steps from its own slots.

#include "sync_test_support.h"

#include "EditorProgressSheet.h"
#include "HttpExchange.h"
#include "PhonePeer.h"
#include "PhoneServiceFinder.h"
#include "QKSheetController.h"
#include "ServiceDiscovery.h"
#include "Sheets.h"
#include "SyncCommit.h"
#include "SynchronizationController.h"
#include "formats/PhoneProtocol.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

namespace wifitest {

using namespace synctest;
using phonetest::PhonePeer;

inline const QString kMethod = QStringLiteral("DefaultSynchMethod");
inline const QString kName = QStringLiteral("Addresses.nv3");

// Null for no window, for no synchronization controller and for one of another class. settle
// relies on this to tell a session still at work from one waiting for the person's choices.
inline SynchronizationController *conflictWindowOf(EditorWindowController *wc)
{
    return wc ? qobject_cast<SynchronizationController *>(wc->synchronizationController()) : nullptr;
}

// Keeps the order of requests() and adds an empty string for a request without a method, so the
// list is as long as the requests.
inline QStringList methodsOf(const PhonePeer &peer)
{
    QStringList methods;
    for (const QJsonObject &request : peer.requests())
        methods.append(request.value(QStringLiteral("method")).toString());
    return methods;
}

class WiFiSyncFixture : public QObject {
protected:
    QTemporaryDir m_dir;
    // Counts the writeLocal calls. setUp does not reset it, so each datafile gets a folder of its
    // own under m_dir, which all tests of the class share.
    int m_files = 0;
    QString m_local;
    QString m_datafiles;
    // Null until startPhoneWith and again after tearDown. phoneCopy and restartHealthy use it
    // unchecked, so they need a phone started first.
    std::unique_ptr<PhonePeer> m_peer;
    // The text "name=host:port" that the factory from setUp reads when a discovery is made. It is
    // filled after the factory is installed, so the factory captures the fixture and not the text.
    QString m_servers;
    Side m_side;

    // A phone stand-in holding the phone's copy.
    bool startPhone(const QString &phoneTokens, const QStringList &options = {}, const Side &side = Side())
    {
        // Named after the latest writeLocal: after the first one it is phone-copy-1.nv3. Starting
        // a phone twice for the same datafile writes to the same scratch path.
        const QString scratch = m_dir.filePath(QStringLiteral("phone-copy-%1.nv3").arg(m_files));
        const QString written = writeSide(scratch, phoneTokens, side);
        return startPhoneWith(testsupport::fileContents(written), options);
    }
    // An empty copy gives a phone that holds no file at all. On false the old phone is already
    // gone, while m_servers and the ports still have their former values.
    bool startPhoneWith(const QByteArray &copy, const QStringList &options = {}, bool mobile = false)
    {
        m_peer = std::make_unique<PhonePeer>();
        if (!m_peer->start(options + QStringList{QStringLiteral("--keep-bodies")},
                           mobile ? QStringLiteral("nvm") : QStringLiteral("nv3")))
            return false;
        const QString name = mobile ? QStringLiteral("Addresses.nvm") : kName;
        if (!copy.isEmpty() && !m_peer->addFile(name, copy))
            return false;
        m_servers = QStringLiteral("Test Phone=127.0.0.1:") + m_peer->portText();
        // Only the port for the wanted kind of file is the peer's. The other is set to 1, so a
        // client that picks the wrong kind does not reach this phone.
        if (mobile)
            phone::setPortsForTesting(m_peer->portText(), QStringLiteral("1"));
        else
            phone::setPortsForTesting(QStringLiteral("1"), m_peer->portText());
        return true;
    }
    // The same phone copy served by a healthy phone.
    bool restartHealthy(bool mobile = false)
    {
        // Taken before startPhoneWith replaces m_peer, as the old phone's files go with it. The
        // flag must match the running phone, because it picks the name looked up.
        const QByteArray copy = m_peer->file(mobile ? QStringLiteral("Addresses.nvm") : kName);
        return startPhoneWith(copy, {}, mobile);
    }
    // The name follows the side given to writeLocal, not the flag given to startPhoneWith, so a
    // test must use the same kind in both.
    QByteArray phoneCopy() const { return m_peer->file(m_side.mobile ? QStringLiteral("Addresses.nvm") : kName); }
    QString phoneCopyText() const
    {
        const QString path = m_dir.filePath(QStringLiteral("phone-now.nv3"));
        QFile file(path);
        // WriteOnly truncates, so nothing of an earlier, longer copy stays behind the new bytes.
        // The odd text returned on failure makes a comparison fail visibly.
        if (!file.open(QIODevice::WriteOnly) || file.write(phoneCopy()) < 0)
            return QStringLiteral("(unwritable)");
        // QFile buffers what is written; closing flushes it before describeFile opens the path for
        // itself.
        file.close();
        return describeFile(path);
    }
    QString phoneSyncID() const
    {
        const QString path = m_dir.filePath(QStringLiteral("phone-now.nv3"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(phoneCopy()) < 0)
            return QStringLiteral("(unwritable)");
        file.close();
        return syncIDOfFile(path);
    }
    void writeLocal(const QString &tokens, const Side &side = Side())
    {
        // Raised first, so the first datafile is mac1/Addresses.nv3. The folder has to exist
        // before writeSide writes into it.
        ++m_files;
        QDir().mkpath(m_dir.filePath(QStringLiteral("mac%1").arg(m_files)));
        m_side = side;
        m_local = writeSide(m_dir.filePath(QStringLiteral("mac%1/Addresses.nv3").arg(m_files)), tokens, side);
    }
    QStringList datafilesFolder() const { return QDir(m_datafiles).entryList(QDir::Files | QDir::Hidden); }

    // Waits until nothing is asked of the phone and every sheet was answered.
    static bool settle(TestDriver &driver, const QPointer<EditorWindowController> &wc, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // Runs the event loop, without which neither the network nor the sheets would get any
            // further.
            QTest::qWait(20);
            // Looked up anew on each turn, because the window can go away during the wait; the
            // guarded pointer then turns null.
            EditorWindowSyncController *sync = EditorWindowSyncController::forWindow(wc);
            // A search that has already found a phone no longer counts, even if the finder goes on
            // searching.
            const bool looking = sync && sync->finder()->isSearching() && sync->finder()->iPhonePath().isEmpty();
            const bool sheetUp = wc && wc->progressPanel() && wc->progressPanel()->isUp();
            // A session with no traffic and no sheet is still at work until its conflict window
            // appears. From then on it is the person's turn, and waiting longer would only run
            // into the timeout.
            const bool busy = sync && (sheetUp || sync->isTalkingToPhone() || (sync->session() && !conflictWindowOf(wc)));
            if (!looking && !busy && driver.waitForIdle(200))
                return true;
        }
        return false;
    }
    // Synchronize from the menu; the window's progress sheet stays up while it works.
    void synchronize(TestDriver &driver, EditorWindowController *wc)
    {
        // A finished synchronisation opens the datafile again, so the window may be deleted during
        // settle and a plain pointer would dangle.
        const QPointer<EditorWindowController> guard(wc);
        driver.leaveSheetOpen();
        // A failed QVERIFY returns from this helper only; the calling test goes on to its own
        // checks.
        QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
        QVERIFY(settle(driver, guard));
        driver.processDeferredDeletes();
    }
    // Synchronize from the menu against a phone that answers the upload a second
    // late, and wait until the upload has reached it.
    bool synchronizeUntilTheUploadIsUnderWay(TestDriver &driver)
    {
        writeLocal(QStringLiteral("A=Anne* B"));
        if (!startPhone(QStringLiteral("A B=Bob*"), {QStringLiteral("--delay-ms"), QStringLiteral("1000"),
                                                     QStringLiteral("--fault-methods"), QStringLiteral("POST")}))
            return false;
        EditorWindowController *wc = openWindow(driver, m_local);
        driver.leaveSheetOpen();
        // The first request comes before the upload and the second is the upload itself. It is
        // counted on arrival, while its answer is still held back.
        return wc && perform(wc, QStringLiteral("synchronizeDatafiles:")) &&
               QTest::qWaitFor([this] { return m_peer->requests().size() == 2; }, 5000);
    }
    // The datafile's window now (a finished synchronisation opens it again).
    static EditorWindowController *windowNow(const QString &path) { return windowOf(path); }
    // No progress sheet is left up on any window of the datafile.
    static bool noProgressSheetUp(const QString &path)
    {
        EditorWindowController *wc = windowOf(path);
        return !wc || !wc->progressPanel() || !wc->progressPanel()->isUp();
    }

    void setUpCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerSyncEditor();
        QVERIFY(m_dir.isValid());
    }
    void setUp()
    {
        UserDefaults::standardUserDefaults().setIntegerForKey(2, kMethod);
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("DefaultiPhoneName"));
        m_datafiles = m_dir.filePath(QStringLiteral("Datafiles"));
        // Emptied for each test, since datafilesFolder would otherwise list files an earlier test
        // left.
        QDir(m_datafiles).removeRecursively();
        QVERIFY(QDir().mkpath(m_datafiles));
        UserDefaults::standardUserDefaults().setURLForKey(QUrl::fromLocalFile(m_datafiles).toString(),
                                                          QStringLiteral("DatafilesFolderURL"));
        m_servers.clear();
        ServiceDiscovery::setFactoryForTesting(
            [this](QObject *parent) { return new StaticServiceDiscovery(m_servers, parent); });
        HttpExchange::setDefaultTimeouts({1500, 1500, 3000});
        // With no phone to find, the search ends after 500 ms, far inside the 10000 ms that settle
        // allows.
        PhoneServiceFinder::setSearchTimeoutMs(500);
    }
    void tearDown()
    {
        TestDriver driver;
        // The documents are closed while the phone still runs; m_peer is reset only after that.
        closeAllDocuments(driver);
        QKSheetController::resetSharedSheetControllers();
        m_peer.reset();
        // A test's callback captures the test object and would otherwise stay installed for the
        // next test.
        SyncWriter::onCheckedCopyWritten({});
        ServiceDiscovery::setFactoryForTesting({});
        qunsetenv(qPrintable(ServiceDiscovery::staticServersVariable()));
        phone::setPortsForTesting(QString(), QString());
        HttpExchange::setDefaultTimeouts(HttpTimeouts());
        PhoneServiceFinder::setSearchTimeoutMs(10000);
    }
};

}  // namespace wifitest
