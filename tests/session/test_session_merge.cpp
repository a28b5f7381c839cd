// The merge of a datafile's session with the other copy of the datafile (a
// sync file, or the phone's copy), without a window: what the local datafile
// holds afterwards, the conflicts, what the pass counted, the record shown;
// the change flags reset and put back; a merge run a second time.

#include "MergeFixture.h"
#include "TestSupport.h"

#include "DatafileSession.h"
#include "SyncMerge.h"

#include <QSignalSpy>
#include <QTest>

using namespace mergefixture;

namespace {

// Keeps the order of the list, so an expected value with several letters would depend on the order
// in which the pass met the conflicts. An empty list gives an empty string, which is what the rows
// without a conflict expect.
QString conflictLetters(const QStringList &conflicts)
{
    QStringList letters;
    for (const QString &identifier : conflicts)
        letters.append(letterOf(identifier));
    return letters.join(QLatin1Char(' '));
}

// The order is fixed by the data rows: "1 0 1 0" is one overwritten, none created, one deleted,
// none refused.
QString countsText(const SyncMergeCounts &counts)
{
    return QStringLiteral("%1 %2 %3 %4").arg(counts.overwritten).arg(counts.created).arg(counts.deleted).arg(counts.refused);
}

// The tests before a merge, then the pass, as a synchronisation runs them.
QString merge(MergeFixture &f, QStringList &conflicts, SyncMergeCounts *counts = nullptr)
{
    // The pass starts from a session with every record selected; mergeWithTheOtherCopy checks that
    // selection and catalog still have the same size afterwards.
    SyncMerge::selectAllRecords(*f.session);
    // A failed test returns a sentence instead of a description of the records, so it shows up as
    // a mismatch in the "merged" column, with conflicts and counts left as they were.
    if (!SyncMerge::syncIDsMatch(f.local.get(), f.remote.get()))
        return QStringLiteral("not a pair");
    if (!SyncMerge::goodMatchBetweenLocalDatafile(f.local.get(), f.remote.get()))
        return QStringLiteral("field structure differs");
    // The conflicts come back through the caller's list and the counts as the return value. The
    // fields are those of the local session's settings.
    const SyncMergeCounts made = SyncMerge::mergePass(*f.session, f.remote.get(), conflicts, f.session->settings()->fields());
    if (counts)
        *counts = made;
    return f.describe();
}

}  // namespace

class TestSessionMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: both copies, the merged local datafile, the conflicts, what the pass
    // counted ("overwritten created deleted refused") and the record shown after it.
    void mergeWithTheOtherCopy_data()
    {
        // In both copies a letter is a record, "=" gives its name, "/" a second value, "|" its
        // text with "-" for a space, and "*" marks it changed. "-B" is an entry in the deletion
        // list. So "A=r/s|remote-text*" is record A, changed, named r, with second value s and the
        // text "remote text".
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("phoneCopy");
        QTest::addColumn<int>("newRecordLocation");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<QString>("conflicts");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("shown");

        QTest::newRow("unchanged on both sides: nothing")
            << "A=l B=b" << "A=r B=b" << false << 0 << "A=l B=b" << "" << "0 0 0 0" << "A";
        QTest::newRow("changed here only: stays") << "A=l2* B" << "A=r B" << false << 0 << "A=l2* B" << "" << "0 0 0 0"
                                                  << "A";
        QTest::newRow("changed there only: its text and values come over, unflagged")
            << "A=l/k|local-text B" << "A=r/s|remote-text* B" << false << 0 << "A=r/s|remote-text B" << "" << "1 0 0 0"
            << "A";
        // The name l becomes r and the text is replaced, but k stays because the phone's copy has
        // no second value to put there.
        QTest::newRow("the phone's copy changed: a value it lacks leaves the local one")
            << "A=l/k|local-text B" << "A=r|phone-text* B" << true << 0 << "A=r/k|phone-text B" << "" << "1 0 0 0"
            << "A";
        // A keeps its local value and its flag, and B is still overwritten: a conflict holds back
        // its own record, not the rest of the pass.
        QTest::newRow("changed on both sides: a conflict, neither version applied")
            << "A=l* B" << "A=r* B=b2*" << false << 0 << "A=l* B=b2" << "A" << "1 0 0 0" << "A";
        // The anchor is the record before B in the other copy, here A. X and Y are unknown there
        // and keep their places around it.
        QTest::newRow("added there: right after the record before it there")
            << "X A Y" << "A B=n*" << false << 0 << "X A B=n Y" << "" << "0 1 0 0" << "X";
        QTest::newRow("added there as its first record: at the end")
            << "X A Y" << "B=n* A" << false << 0 << "X A Y B=n" << "" << "0 1 0 0" << "X";
        // C's anchor is B, which the same pass has just added, so the run ends up as A B C.
        QTest::newRow("a run added on the phone keeps its order after its anchor")
            << "X A Y" << "A B=b* C=c*" << true << 0 << "X A B=b C=c Y" << "" << "0 2 0 0" << "X";
        // Each new record goes to the top in turn: B gives "B X A Y", then C gives "C B X A Y".
        QTest::newRow("new records first: a run lands at the top in reverse order")
            << "X A Y" << "A B=b* C=c*" << false << 1 << "C=c B=b X A Y" << "" << "0 2 0 0" << "X";
        // Counted as created, not overwritten, since no local record was left to write to; the
        // entry in the deletion list goes too.
        QTest::newRow("deleted here, changed there: comes back under its own identifier")
            << "A -B" << "A B=n*" << false << 0 << "A B=n" << "" << "0 1 0 0" << "A";
        QTest::newRow("deleted here, unchanged there: the deletion list is emptied")
            << "A -B" << "A B" << false << 0 << "A" << "" << "0 0 0 0" << "A";
        // A was shown before the merge. Deleting goes through the shown record, so C is shown
        // first and B, which follows it, stays shown.
        QTest::newRow("deleted there, unchanged here: deleted, the record after it shown")
            << "A C B" << "A B -C" << false << 0 << "A B" << "" << "0 0 1 0" << "B";
        QTest::newRow("deleted on the phone, changed here: stays")
            << "A C=l* B" << "A B -C" << true << 0 << "A C=l* B" << "" << "0 0 0 0" << "A";
        QTest::newRow("deleted there, missing here: nothing")
            << "A B" << "A B -Z" << false << 0 << "A B" << "" << "0 0 0 0" << "A";
        QTest::newRow("deleted there, the last record here: refused, it stays")
            << "C" << "-C" << false << 0 << "C" << "" << "0 0 0 1" << "C";
        // Overwriting leaves A unflagged, so the deletion that follows finds a record unchanged
        // here and takes it: one overwritten and one deleted for the same record.
        QTest::newRow("changed and deleted there, unchanged here: overwritten, then deleted")
            << "A B" << "A=r* B -A" << false << 0 << "B" << "" << "1 0 1 0" << "B";
        // The conflict leaves A flagged as changed here, and that flag keeps the deletion from
        // taking it.
        QTest::newRow("changed and deleted there, changed here: a conflict that stays")
            << "A=l* B" << "A=r* B -A" << false << 0 << "A=l* B" << "A" << "0 0 0 0" << "A";
        // A is a conflict, B is created after A, C is overwritten and D deleted, which gives "1 1
        // 1 0". E is gone from the deletion list, and F is shown because it followed D.
        QTest::newRow("everything at once")
            << "A=la* C=lc D F -E" << "A=ra* B=b* C=rc* -D" << false << 0 << "A=la* B=b C=rc F" << "A" << "1 1 1 0"
            << "F";
    }
    void mergeWithTheOtherCopy()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(bool, phoneCopy);
        QFETCH(int, newRecordLocation);
        Side localSide;
        // Only the local side gets the location; the other copy keeps the defaults of Side.
        localSide.newRecordLocation = newRecordLocation;
        MergeFixture f;
        QVERIFY(f.open(local, remote, localSide, Side(), phoneCopy));
        QCOMPARE(f.remote->isMobile(), phoneCopy);
        QStringList conflicts;
        SyncMergeCounts counts;
        // This has to come first: the call fills conflicts and counts, which the next checks read.
        QTEST(merge(f, conflicts, &counts), "merged");
        QTEST(conflictLetters(conflicts), "conflicts");
        QTEST(countsText(counts), "counts");
        QTEST(f.shown(), "shown");
        QCOMPARE(f.session->selectedRecordCount(), f.session->catalog()->count());
        // The other copy is only read.
        QVERIFY(!f.remote->isDocumentEdited());
    }

    // What the pass asks when the other copy deleted a record: the session's own
    // Delete Record, without the question.
    void theShownRecordIsDeletedAsDeleteRecordDoes_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("withSyncID");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("shown");

        QTest::newRow("the record after it is shown, its deletion kept for the other copy")
            << "A B C" << 1 << true << "" << "deleted" << "A C -B" << "C";
        QTest::newRow("after the last one, the first") << "A B C" << 2 << true << "" << "deleted" << "A B -C" << "A";
        QTest::newRow("without a Sync ID nothing is kept") << "A B C" << 0 << false << "" << "deleted" << "B C" << "B";
        QTest::newRow("the last record left is refused") << "A" << 0 << true << "" << "refused" << "A" << "A";
        QTest::newRow("a clone is refused") << "A B" << 0 << true << "clone" << "refused" << "A B" << "A";
        QTest::newRow("while synchronising it is ignored") << "A B" << 0 << true << "syncing" << "ignored" << "A B"
                                                           << "A";
    }
    void theShownRecordIsDeletedAsDeleteRecordDoes()
    {
        QFETCH(QString, records);
        QFETCH(int, start);
        QFETCH(bool, withSyncID);
        QFETCH(QString, state);
        Side side;
        // With no Sync ID the deletion leaves no "-A" in the description, as the row without one
        // expects.
        if (!withSyncID)
            side.syncID.clear();
        MergeFixture f;
        QVERIFY(f.open(records, QStringLiteral("A"), side));
        // The record is shown before the clone and syncing states are set, so those states bear on
        // the deletion alone.
        f.session->showRecordAtIndex(start);
        f.session->setIsClone(state == QLatin1String("clone"));
        f.session->setNowSyncing(state == QLatin1String("syncing"));
        const DatafileSession::Deletion deletion = f.session->deleteShownRecord();
        const QString outcome = deletion == DatafileSession::Deletion::Deleted   ? QStringLiteral("deleted")
                                : deletion == DatafileSession::Deletion::Refused ? QStringLiteral("refused")
                                                                                  : QStringLiteral("ignored");
        QTEST(outcome, "outcome");
        QTEST(f.describe(), "left");
        QTEST(f.shown(), "shown");
        // Records and catalog must agree in number whatever the outcome, refused and ignored
        // deletions included.
        QCOMPARE(f.local->datafileRecords()->count(), f.session->catalog()->count());
        // A deleted record must also leave the history. Its letter is found by position, as the
        // rows use one letter and one space per record: start 2 in "A B C" is character 4, "C".
        // For the other outcomes the identifier looked for is empty.
        QVERIFY(!f.session->viewedRecordList().contains(deletion == DatafileSession::Deletion::Deleted
                                                            ? letterId(records.at(start * 2))
                                                            : QString()));
    }

    // The records the pass changes are what a window showing the session shows.
    void theShownRecordIsShownAgainAsItCameOver()
    {
        MergeFixture f;
        QVERIFY(f.open(QStringLiteral("A=l B"), QStringLiteral("A=r|remote-text* B")));
        // Created after the fixture is opened, so only signals sent during the merge are counted.
        QSignalSpy shown(f.session.get(), &DatafileSession::shownRecordChanged);
        QStringList conflicts;
        QCOMPARE(merge(f, conflicts), QStringLiteral("A=r|remote-text B"));
        QVERIFY(!shown.isEmpty());
        QCOMPARE(f.session->shownRecord()->textString(), QStringLiteral("remote text"));
    }

    // After a commit no record is flagged; a failed one puts the flags back on
    // the records still there.
    void theChangeFlagsAreResetAndPutBack()
    {
        MergeFixture f;
        QVERIFY(f.open(QStringLiteral("A=a* B C=c* D*"), QStringLiteral("A")));
        // Taken before the reset, which clears the flags: this set is then the only trace of which
        // records had one.
        const QSet<QString> flagged = SyncMerge::flaggedIdentifiers(f.local.get());
        QCOMPARE(flagged, (QSet<QString>{letterId(u'A'), letterId(u'C'), letterId(u'D')}));
        SyncMerge::resetSyncFlags(*f.session);
        QCOMPARE(f.describe(), QStringLiteral("A=a B C=c D"));
        QVERIFY(SyncMerge::flaggedIdentifiers(f.local.get()).isEmpty());

        // The record goes but its catalog entry stays, which the description writes as "?D".
        // Flagging again must pass over the missing identifier without making a record for it.
        f.local->datafileRecords()->removeRecordForIdentifier(letterId(u'D'));
        SyncMerge::flagAgain(f.local.get(), flagged);
        QCOMPARE(f.describe(), QStringLiteral("A=a* B C=c* ?D"));
    }

    // A merge that is interrupted and run again with the other copy as it was
    // finds the records it made, so nothing is doubled.
    void aMergeRunAgainMakesNoDuplicates()
    {
        MergeFixture f;
        QVERIFY(f.open(QStringLiteral("A B"), QStringLiteral("A=r* N=n* B O=o*")));
        QStringList conflicts;
        const QString once = merge(f, conflicts);
        QCOMPARE(once, QStringLiteral("A=r N=n B O=o"));
        // The other copy still carries its flags, so A, N and O are met as changed again. The
        // first pass left them unflagged here, so they raise no conflict and come out the same.
        QCOMPARE(merge(f, conflicts), once);
        QCOMPARE(f.local->datafileRecords()->count(), 4);
    }

    // B has no record here, yet its identifier still stands in the catalog. The incoming B
    // therefore gets another identifier, described as "new", and lands after its anchor A, while
    // the old entry stays as "?B".
    void aNewRecordWhoseIdentifierIsTakenHereGetsANewOne()
    {
        MergeFixture f;
        QVERIFY(f.open(QStringLiteral("A B"), QStringLiteral("A B=n*")));
        // A catalog entry whose record is gone (a catalog left unrepaired).
        f.local->datafileRecords()->removeRecordForIdentifier(letterId(u'B'));
        QStringList conflicts;
        SyncMergeCounts counts;
        // The pass is called directly, without the selection and the pair and field tests that
        // merge() runs first.
        counts = SyncMerge::mergePass(*f.session, f.remote.get(), conflicts, f.session->settings()->fields());
        QCOMPARE(f.describe(), QStringLiteral("A new=n ?B"));
        QCOMPARE(counts.created, 1);
    }
};

NORVANE_TEST_MAIN(TestSessionMerge)
#include "test_session_merge.moc"
