// A synchronisation whose writing fails at each step in turn (the copy over the
// sync file, reading it back, saving the datafile, a window that may no longer
// save): afterwards both files are as they were, an alert says what failed, and
// synchronising again without the fault gives exactly what an uninterrupted
// synchronisation gives, with no record lost or doubled and every conflict
// resolution kept or shown again.

#include "sync_test_support.h"

#include "SyncCommit.h"
#include "SynchronizationController.h"

#include <QPushButton>

using namespace synctest;

namespace {

// The document's own writer, failing at one step.
class FailingWriter : public SyncWriter {
public:
    QString failAt;
    int failures = 0;

    void writeCopy(DatafileDocument *document, const QString &path, const QString &typeName, Done done) override
    {
        if (fails(QStringLiteral("the copy")))
            return done(false, QStringLiteral("The disk is full."));
        SyncWriter::writeCopy(document, path, typeName, std::move(done));
    }
    bool readBack(DatafileDocument *document, const QString &path, QString *error) override
    {
        if (fails(QStringLiteral("reading it back"))) {
            *error = QStringLiteral("The file is garbled.");
            return false;
        }
        return SyncWriter::readBack(document, path, error);
    }
    void saveLocal(DatafileDocument *document, Done done) override
    {
        if (fails(QStringLiteral("the save")))
            return done(false, QStringLiteral("The save failed."));
        SyncWriter::saveLocal(document, std::move(done));
    }

private:
    bool fails(const QString &step)
    {
        if (failAt != step)
            return false;
        ++failures;
        return true;
    }
};

struct Scenario {
    QString local;
    QString other;
};

Scenario scenario(const QString &name)
{
    if (name == QLatin1String("without conflicts"))
        return {QStringLiteral("A=a* B C=c D=d -E"), QStringLiteral("A B=b* N=n* D E=e -C")};
    return {QStringLiteral("A=mine* B C -E"), QStringLiteral("A=theirs* B=b* N=n* C E")};
}

}  // namespace

class TestSyncFaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_pairs = 0;
    QString m_local;
    QString m_other;
    FailingWriter m_writer;

    void writePair(const Scenario &s)
    {
        ++m_pairs;
        QDir().mkpath(m_dir.filePath(QStringLiteral("pair%1").arg(m_pairs)));
        m_local = writeSide(m_dir.filePath(QStringLiteral("pair%1/Local.nv3").arg(m_pairs)), s.local);
        m_other = writeSide(m_dir.filePath(QStringLiteral("pair%1/Sync.nv3").arg(m_pairs)), s.other);
    }
    EditorWindowController *openLocal(TestDriver &driver) { return openWindow(driver, m_local); }

    // Synchronize from the menu; each conflict is kept as it is here and finished, then Done.
    // Answers the conflicts the window listed.
    QStringList synchronize(TestDriver &driver, EditorWindowController *wc)
    {
        driver.answerOpenPanel({m_other});
        // Without conflicts the window is closed and the datafile opened again.
        const QPointer<EditorWindowController> window(wc);
        if (!perform(wc, QStringLiteral("synchronizeDatafiles:")))
            return {QStringLiteral("(not enabled)")};
        driver.waitForIdle();
        QStringList listed;
        auto *conflicts = window ? qobject_cast<SynchronizationController *>(window->synchronizationController()) : nullptr;
        if (!conflicts)
            return listed;
        for (const QString &identifier : conflicts->unresolvedRecordIDs())
            listed.append(letterOf(identifier));
        while (conflicts->recordFinishedButton()->isEnabled() && !conflicts->doneButton()->isEnabled())
            QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
        QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
        driver.waitForIdle();
        return listed;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerSyncEditor();
        QVERIFY(m_dir.isValid());
        UserDefaults::standardUserDefaults().setIntegerForKey(3, QStringLiteral("DefaultSynchMethod"));
    }
    void init()
    {
        m_writer.failAt.clear();
        m_writer.failures = 0;
        SyncWriter::setCurrent(&m_writer);
    }
    void cleanup()
    {
        SyncWriter::setCurrent(nullptr);
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void aFailedStepLosesNothing_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("rerun");
        for (const char *s : {"without conflicts", "after the conflict window"}) {
            for (const char *rerun : {"after saving", "from the files"}) {
                QTest::addRow("%s, the copy fails, rerun %s", s, rerun)
                    << s << "the copy" << "Error Saving Remote Datafile" << rerun;
                QTest::addRow("%s, reading it back fails, rerun %s", s, rerun)
                    << s << "reading it back" << "Error Saving Remote Datafile" << rerun;
                QTest::addRow("%s, the save fails, rerun %s", s, rerun)
                    << s << "the save" << "The synchronization was not completed." << rerun;
            }
            QTest::addRow("%s, the window may no longer save, rerun after saving", s)
                << s << "no saving" << "The synchronization was not completed." << "after saving";
        }
    }
    void aFailedStepLosesNothing()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, failAt);
        QFETCH(QString, alert);
        QFETCH(QString, rerun);
        const Scenario s = ::scenario(scenario);

        // What an uninterrupted synchronisation gives.
        QString expected;
        QStringList expectedConflicts;
        {
            TestDriver driver;
            writePair(s);
            EditorWindowController *wc = openLocal(driver);
            expectedConflicts = synchronize(driver, wc);
            expected = describeFile(m_local);
            QCOMPARE(describeFile(m_other), expected);
            QCOMPARE(driver.alerts().size(), 0);
            closeAllDocuments(driver);
        }

        TestDriver driver;
        writePair(s);
        const QByteArray localBefore = testsupport::fileContents(m_local);
        const QByteArray otherBefore = testsupport::fileContents(m_other);
        EditorWindowController *wc = openLocal(driver);
        QMetaObject::Connection losesSaving;
        if (failAt == QLatin1String("no saving")) {
            // The window loses the right to save while the synchronisation is under way.
            losesSaving = QObject::connect(&DocumentController::sharedDocumentController(), &DocumentController::documentAdded, wc,
                             [wc] { wc->remoteSetCanSaveChanges(false); });
        } else {
            m_writer.failAt = failAt;
        }
        driver.answerAlertButton(QStringLiteral("OK"), alert);
        QCOMPARE(synchronize(driver, wc), expectedConflicts);
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().first().message, alert);
        QCOMPARE(m_writer.failures, failAt == QLatin1String("no saving") ? 0 : 1);
        // Both files as they were; the merge stays in the open window.
        QCOMPARE(testsupport::fileContents(m_local), localBefore);
        QCOMPARE(testsupport::fileContents(m_other), otherBefore);
        QVERIFY(windowOf(m_local));
        wc = windowOf(m_local);
        QCOMPARE(wc->document()->isDocumentEdited(), true);
        QCOMPARE(wc->session().autoSaveSuspended(), false);

        // Again, without the fault.
        QObject::disconnect(losesSaving);
        m_writer.failAt.clear();
        wc->remoteSetCanSaveChanges(true);
        if (rerun == QLatin1String("after saving")) {
            QVERIFY(save(driver, wc));
            QCOMPARE(wc->document()->isDocumentEdited(), false);
        } else if (rerun == QLatin1String("from the files")) {
            wc->document()->close();
            driver.processDeferredDeletes();
            wc = openLocal(driver);
        } else {
            QFAIL("unknown rerun");
        }
        // The conflicts come back, none of them lost or settled without the user.
        QCOMPARE(synchronize(driver, wc), expectedConflicts);
        QCOMPARE(describeFile(m_local), expected);
        QCOMPARE(describeFile(m_other), expected);
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestSyncFaults)
#include "test_sync_faults.moc"
