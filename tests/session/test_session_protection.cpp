// What the session decides without a window: whether it may save and take
// edits (the password gate, the read-only settings, another copy's lock, the
// record lock), the lock file of a shared datafile, when its records may be
// reordered, which record a datafile opens to and the shown record's info.

#include "SessionFixture.h"
#include "TestSupport.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "LockFile.h"
#include "RecordData.h"
#include "SortCriteriaData.h"
#include "SubsetSortedData.h"

#include <QFile>
#include <QTest>

#include <memory>

using sessionfixture::SessionFixture;

namespace {

// A window that only says whether a sheet is up on it; it shows a record by
// making it the shown one.
class SheetView : public DatafileSession::View {
public:
    explicit SheetView(DatafileSession *session) : m_session(session) {}
    bool sheet = false;
    int writeBacks = 0;

    void writeBackTypedText() override { ++writeBacks; }
    void writeBackTypedTextInPlace() override { ++writeBacks; }
    void writeBackShownRecord() override { ++writeBacks; }
    void writeBackTypedTextKeepingEditing() override { ++writeBacks; }
    void presentRecord(const RecordDataPtr &record) override
    {
        m_session->leaveShownRecordFor(record);
        m_session->setShownRecord(record);
    }
    void didMoveToRecord() override {}
    bool showsSheet() const override { return sheet; }

private:
    DatafileSession *m_session;
};

// The state as a line: edits saved, changes written, a record edited, why not.
QString gateState(const DatafileSession &session, const RecordDataPtr &record)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(session.editsCanBeSaved() ? 1 : 0)
        .arg(session.canSaveChanges() ? 1 : 0)
        .arg(session.recordTakesEdits(record) ? 1 : 0)
        .arg(session.savingRefusedReason().section(QLatin1Char(':'), 0, 0));
}

}  // namespace

class TestSessionProtection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { LockFile::setNetworkFileSystemCheck({}); }

    // Each row: the password, the read-only setting, a clone, the steps
    // ("gate" runs the password gate, "good"/"bad" answer its prompt, "sync"
    // starts a synchronisation), what the gate asks for, and the state after:
    // "edits-saved changes-written record-edited reason". A locked record never
    // takes edits.
    void saveGate_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("clone");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("state");
        const QString pw = QStringLiteral("secret");
        const QString hasPassword = QStringLiteral("This datafile has a password");
        QTest::newRow("no password, before the gate: edits, no writes yet") << QString() << false << false << ""
                                                                            << ""
                                                                            << "1 0 1 ";
        QTest::newRow("no password, the gate opens") << QString() << false << false << "gate"
                                                     << ""
                                                     << "1 1 1 ";
        QTest::newRow("a password, before the gate: nothing") << pw << false << false << ""
                                                              << "" << QStringLiteral("0 0 0 ") + hasPassword;
        QTest::newRow("a password, the gate asks and stays shut")
            << pw << false << false << "gate" << pw << QStringLiteral("0 0 0 ") + hasPassword;
        QTest::newRow("the right password opens it") << pw << false << false << "gate good" << pw << "1 1 1 ";
        QTest::newRow("a wrong one keeps it shut")
            << pw << false << false << "gate bad" << pw << QStringLiteral("0 0 0 ") + hasPassword;
        QTest::newRow("the gate runs once") << pw << false << false << "gate good gate" << pw << "1 1 1 ";
        QTest::newRow("read-only settings refuse edits, the gate still opens") << QString() << true << false << "gate"
                                                                               << ""
                                                                               << "0 1 0 This datafile is read-only";
        QTest::newRow("a clone never opens, and says nothing") << QString() << false << true << "gate good"
                                                               << ""
                                                               << "0 0 0 ";
        QTest::newRow("while synchronising no record takes edits") << QString() << false << false << "gate sync"
                                                                   << ""
                                                                   << "1 1 0 ";
    }

    void saveGate()
    {
        QFETCH(QString, password);
        QFETCH(bool, readOnly);
        QFETCH(bool, clone);
        QFETCH(QString, steps);
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QStringLiteral("b")}, 0));
        f.document->datafileSettings()->setPassword(password);
        f.document->datafileSettings()->setReadOnly(readOnly);
        f.session->setIsClone(clone);
        const RecordDataPtr locked = f.session->recordAtIndex(1);
        locked->setRecordLocked(true);
        QString asked;
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("gate"))
                asked += f.session->checkPassword();
            else if (step == QLatin1String("good") || step == QLatin1String("bad"))
                f.session->passwordAnswered(step == QLatin1String("good"));
            else if (step == QLatin1String("sync"))
                f.session->setNowSyncing(true);
            else
                QFAIL("unknown step");
        }
        QTEST(asked, "asked");
        QTEST(gateState(*f.session, f.session->recordAtIndex(0)), "state");
        QVERIFY(!f.session->recordTakesEdits(locked));
        // Without a record only the session is asked.
        QCOMPARE(f.session->recordTakesEdits(static_cast<const RecordData *>(nullptr)),
                 f.session->recordTakesEdits(f.session->recordAtIndex(0)));
    }

    // The password sheet's end: OK or its default with the flag; any other code
    // leaves the datafile read-only.
    void passwordSheetEnded_data()
    {
        QTest::addColumn<bool>("good");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("gateOpen");
        QTest::addColumn<bool>("openedReadOnly");
        QTest::newRow("OK with the right password") << true << 1 << true << false;
        QTest::newRow("OK with a wrong one") << false << 1 << false << false;
        QTest::newRow("code 0 with the right one") << true << 0 << true << false;
        QTest::newRow("cancelled") << true << 2 << false << true;
    }

    void passwordSheetEnded()
    {
        QFETCH(bool, good);
        QFETCH(int, code);
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a")}, 0));
        f.document->datafileSettings()->setPassword(QStringLiteral("secret"));
        QCOMPARE(f.session->checkPassword(), QStringLiteral("secret"));
        f.session->passwordSheetEnded(good, code);
        QTEST(f.session->saveGateOpen(), "gateOpen");
        QTEST(f.document->openedReadOnly(), "openedReadOnly");
        // The lock file's name follows the datafile once the sheet ends with OK.
        QCOMPARE(f.session->globalLockFileName().isEmpty(), code > 1);
    }

    // A shared datafile: the first session makes the lock file and opens
    // writable; a second one finds it, opens read-only and may not write even
    // with its gate open, saying why; closing the first lets the file go.
    void lockFileOfASharedDatafile()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a")}, 0));
        f.document->datafileSettings()->setNetworkShared(true);
        const QString lock = f.document->fileURL() + QStringLiteral(".lock");
        QCOMPARE(f.session->settleReadOnlyStateAndLockFile(), DatafileSession::OpeningState::Writable);
        QCOMPARE(f.session->globalLockFileName(), lock);
        QVERIFY(f.session->lockedOnOpening());
        QVERIFY(QFile::exists(lock));
        QVERIFY(!f.document->openedReadOnly());

        DatafileDocument other;
        other.setFileType(DatafileDocument::desktopTypeName);
        QString error;
        QVERIFY2(other.readFromURLOfTypeError(f.document->fileURL(), DatafileDocument::desktopTypeName, &error),
                 qPrintable(error));
        other.setFileURL(f.document->fileURL());
        other.datafileSettings()->setNetworkShared(true);
        DatafileSession second(&other);
        second.setCatalog(other.datafileCatalog());
        QCOMPARE(second.settleReadOnlyStateAndLockFile(), DatafileSession::OpeningState::LockedByAnother);
        QVERIFY(second.lockedByAnother());
        QVERIFY(!second.lockedOnOpening());
        QVERIFY(other.openedReadOnly());
        QCOMPARE(second.checkPassword(), QString());
        QVERIFY(second.saveGateOpen());
        QVERIFY(!second.canSaveChanges());
        QVERIFY(!second.editsCanBeSaved());
        QCOMPARE(second.savingRefusedReason(),
                 QStringLiteral("This datafile is locked: changes to it cannot be saved."));
        // The one that did not make the lock leaves it.
        second.releaseLockFile();
        QVERIFY(QFile::exists(lock));

        f.session->releaseLockFile();
        QVERIFY(!QFile::exists(lock));
        QVERIFY(!f.session->lockedOnOpening());
    }

    // What the user is told on opening: a read-only datafile that asks for it
    // warns; a datafile on no shared folder makes no lock; a clone touches nothing.
    void openingState_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("clone");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("openedReadOnly");
        QTest::addColumn<bool>("lockMade");
        const int writable = int(DatafileSession::OpeningState::Writable);
        const int warning = int(DatafileSession::OpeningState::ReadOnlyWarning);
        QTest::newRow("plain") << false << false << false << false << writable << false << false;
        QTest::newRow("read-only, silent") << true << false << false << false << writable << true << false;
        QTest::newRow("read-only, warned") << true << true << false << false << warning << true << false;
        QTest::newRow("on a network file system") << false << false << true << false << writable << false << true;
        QTest::newRow("a clone on a network file system")
            << false << false << true << true << writable << false << false;
    }

    void openingState()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, warning);
        QFETCH(bool, network);
        QFETCH(bool, clone);
        LockFile::setNetworkFileSystemCheck([network](const QString &) { return network; });
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a")}, 0));
        f.document->datafileSettings()->setReadOnly(readOnly);
        f.document->datafileSettings()->setReadOnlyWarning(warning);
        f.session->setIsClone(clone);
        QTEST(int(f.session->settleReadOnlyStateAndLockFile()), "state");
        QTEST(f.document->openedReadOnly(), "openedReadOnly");
        QTEST(f.session->lockedOnOpening(), "lockMade");
        QTEST(QFile::exists(f.document->fileURL() + QStringLiteral(".lock")), "lockMade");
        f.session->releaseLockFile();
    }

    // The selecting and sorting commands do nothing while a sheet is up on the
    // window or a synchronisation runs; switching with nothing omitted says so.
    void reorderingWaitsForSheetsAndSynchronisation_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<QString>("order");
        QTest::newRow("free") << ""
                              << "a b c";
        QTest::newRow("a sheet is up") << "sheet"
                                       << "b a";
        QTest::newRow("synchronising") << "sync"
                                       << "b a";
    }

    void reorderingWaitsForSheetsAndSynchronisation()
    {
        QFETCH(QString, hold);
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}, 0));
        SheetView view(f.session.get());
        f.session->setView(&view);
        f.session->omitShownRecord();
        QCOMPARE(f.order(), QStringLiteral("b a"));
        view.sheet = hold == QLatin1String("sheet");
        f.session->setNowSyncing(hold == QLatin1String("sync"));
        QCOMPARE(f.session->canReorderRecords(), hold.isEmpty());
        const int writeBacks = view.writeBacks;
        f.session->selectAllRecords();
        auto byName = SortCriteriaData::criteria();
        byName->setCompareSelector(SortCriteriaData::TextKind);
        byName->setPrimaryFieldIdentifier(sessionfixture::kNameField);
        byName->setCaseSensitive(false);
        f.session->sortRecordsWithCriteria(byName);
        if (!hold.isEmpty()) {
            f.session->revertToPreviousSelection();
            f.session->omitShownRecord();
            f.session->selectRecordsWithCriteria(nullptr);
        }
        QTEST(f.order(), "order");
        // Refused, nothing was even written back.
        QCOMPARE(view.writeBacks == writeBacks, !hold.isEmpty());
        // A switch refused is no switch that found nothing omitted.
        if (!hold.isEmpty())
            QCOMPARE(f.session->switchToOmitted(), true);
        f.session->setNowSyncing(false);
        view.sheet = false;
        f.session->selectAllRecords();
        QCOMPARE(f.session->switchToOmitted(), false);
        f.session->setView(nullptr);
    }

    // The record a datafile opens to: the settings' choice; a datafile without
    // one opens to the first record (or the last, as it says) and is given it.
    void recordToOpen_data()
    {
        QTest::addColumn<int>("openTo");  // -1: no choice stored
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        QTest::addColumn<int>("mostRecent");  // -1: none stored
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("storedAfter");
        QTest::newRow("no choice: the first, and 3 stored") << -1 << false << false << -1 << 0 << 3;
        QTest::newRow("no choice but the last: the last, and 4 stored") << -1 << false << true << -1 << 2 << 4;
        QTest::newRow("the first") << 1 << true << false << 1 << 0 << 1;
        QTest::newRow("the last") << 2 << false << true << 1 << 2 << 2;
        QTest::newRow("the most recent") << 0 << false << false << 1 << 1 << 0;
        QTest::newRow("the most recent, none stored") << 0 << false << false << -1 << 0 << 0;
    }

    void recordToOpen()
    {
        QFETCH(int, openTo);
        QFETCH(bool, first);
        QFETCH(bool, last);
        QFETCH(int, mostRecent);
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0));
        auto s = f.document->datafileSettings();
        if (openTo >= 0)
            s->setOpenToRecord(openTo);
        s->setOpenToFirstRecord(first);
        s->setOpenToLastRecord(last);
        if (mostRecent >= 0)
            s->setMostRecentRecord(sessionfixture::recordId(mostRecent));
        QTEST(int(f.session->recordToOpen()), "index");
        QTEST(int(s->openToRecord()), "storedAfter");
    }

    // A quick sort of a column: the field at the column, or the freeform text
    // beyond the fields; the stored criteria stay as they were.
    void sortByColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("order");
        QTest::newRow("the name, ascending") << 0 << false << "a b c";
        QTest::newRow("the name, descending") << 0 << true << "c b a";
        QTest::newRow("the text, ascending") << 1 << false << "c a b";
        QTest::newRow("beyond the fields is the text") << 7 << true << "b a c";
    }

    void sortByColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("b/z"), QStringLiteral("a/y"), QStringLiteral("c/x")}, 1));
        f.session->sortByColumnCriterionDescending(quint64(column), SortCriteriaData::TextKind, descending);
        QTEST(f.order(), "order");
        QCOMPARE(f.session->indexOfShownRecord(), 0);
        QVERIFY(f.document->isDocumentEdited());
    }

    // What the record info palette shows: seven strings, the size in UTF-16
    // units of the texts; nothing shown, seven empty ones.
    void shownRecordInfo()
    {
        SessionFixture f;
        QVERIFY(f.open({QStringLiteral("ab/cde")}, 0));
        const QStringList info = f.session->shownRecordInfo();
        QCOMPARE(info.size(), 7);
        QCOMPARE(DatafileSession::recordSize(f.session->shownRecord()), quint64(5));
        QCOMPARE(info.at(6), QStringLiteral("5 Bytes"));
        f.session->setShownRecord(nullptr);
        QCOMPARE(f.session->shownRecordInfo(), QStringList(7, QString()));
        QCOMPARE(DatafileSession::recordSize(nullptr), quint64(0));
    }
};

NORVANE_TEST_MAIN(TestSessionProtection)
#include "test_session_protection.moc"
