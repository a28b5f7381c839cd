// The merge of a datafile with its other copy: a pair of small datafiles in,
// the merged local datafile and its conflicts out, for every combination of
// change flags and deletions; the tests before a merge; what one record takes
// from the other; and a merge run a second time.

#include "sync_test_support.h"

#include "FreeformTextView.h"
#include "SyncMerge.h"

using namespace synctest;

namespace {

// Gives the letters in the order the merge listed its conflicts, so comparing the result checks
// that order as well as the members. With no conflicts it gives an empty string, which is what the
// rows without conflicts expect.
QString conflictLetters(const QStringList &conflicts)
{
    QStringList letters;
    for (const QString &identifier : conflicts)
        letters.append(letterOf(identifier));
    return letters.join(QLatin1Char(' '));
}

// The whole literal, NULs included.
template <size_t N>
QString withNuls(const char16_t (&text)[N])
{
    return QString::fromUtf16(text, qsizetype(N - 1));
}

}  // namespace

// The tests write both sides from short token strings. In "A=l/k|some-text*", l and k are the
// values of the first two fields, the text follows the bar with hyphens for spaces, and the star
// marks the record as changed. "-E" is an entry in the deletion list and "?X" a catalog entry
// without a record. The merged datafile is described in the same notation, so input and result can
// be compared at a glance.
class TestSyncMerge : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by both sides and never reset between tests, because the directory lasts for the
    // whole run; a repeated number could overwrite a file from an earlier row.
    int m_files = 0;

    QString nextPath(const QString &name)
    {
        return m_dir.filePath(QStringLiteral("%1%2.nv3").arg(name).arg(++m_files));
    }
    EditorWindowController *openLocal(const QString &tokens, const Side &side = Side())
    {
        // A window that did not open comes back as null, which mergeOutcome turns into "(not
        // opened)", so the test fails on a comparison instead of crashing here.
        EditorWindowController *wc = editorOf(openDatafile(writeSide(nextPath(QStringLiteral("local")), tokens, side)));
        if (wc)
            wc->setCanSaveChanges();
        return wc;
    }
    DatafileDocument *openRemote(const QString &tokens, const Side &side = Side())
    {
        return openDatafile(writeSide(nextPath(QStringLiteral("remote")), tokens, side));
    }

    // The tests before a merge, then the merge pass, as the flow runs them.
    static QString mergeOutcome(EditorWindowController *local, DatafileDocument *remote, QStringList &conflicts)
    {
        if (!local || !remote)
            return QStringLiteral("(not opened)");
        SyncMerge::selectAllRecords(local->session());
        // The Sync ID is tested before the fields, so a pair that fails both reports "not a pair".
        // Either refusal returns before the merge, leaving the local records and the conflict list
        // as they were.
        if (!SyncMerge::syncIDsMatch(local->document(), remote))
            return QStringLiteral("not a pair");
        if (!SyncMerge::goodMatchBetweenLocalDatafile(local->document(), remote))
            return QStringLiteral("field structure differs");
        // The field list comes from the local window, so the local datafile decides which fields
        // can be overwritten. The conflicts are handed back through the reference argument.
        EditorWindowSyncController::mergeIntoWindow(local, remote, conflicts, local->settings()->fields());
        return describe(local);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps anything formatted through the default QLocale from following the settings of the
        // machine that runs the tests.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerSyncEditor();
        // A failure here makes Qt Test skip the test functions, so none of them runs without a
        // usable directory.
        QVERIFY(m_dir.isValid());
    }
    void cleanup()
    {
        // The test's own driver is gone by the time cleanup runs, so closing needs a new one. This
        // happens after each data row and keeps the documents of one row from staying open into
        // the next.
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void theMergeTable_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<QString>("conflicts");
        QTest::addColumn<int>("newRecordLocation");
        QTest::addColumn<int>("beeps");

        // The values differ, l here and r there, yet nothing moves: the change flags decide, not a
        // comparison of contents.
        QTest::newRow("unchanged on both sides: nothing") << "A=l B=b" << "A=r B=b" << "A=l B=b" << "" << 0 << 0;
        QTest::newRow("changed here only: stays") << "A=l2* B" << "A=r B" << "A=l2* B" << "" << 0 << 0;
        QTest::newRow("changed there only: its text and values come over, unflagged")
            << "A=l/k|local-text B" << "A=r/s|remote-text* B" << "A=r/s|remote-text B" << "" << 0 << 0;
        // A keeps both its local value and its flag, while B, changed only there, is still taken:
        // a conflict holds back its own record and not the rest of the merge.
        QTest::newRow("changed on both sides: a conflict, neither version applied")
            << "A=l* B" << "A=r* B=b2*" << "A=l* B=b2" << "A" << 0 << 0;
        QTest::newRow("a value missing there leaves the local one")
            << "A=l/keep B" << "A=x* B" << "A=x/keep B" << "" << 0 << 0;
        QTest::newRow("new there: right after the record before it there")
            << "X A Y" << "A B=n*" << "X A B=n Y" << "" << 0 << 0;
        QTest::newRow("new there and first there: at the end")
            << "X A Y" << "B=n* A" << "X A Y B=n" << "" << 0 << 0;
        // C goes after B, which has itself only just come over, so the result depends on taking
        // the new records in the order of the other catalog.
        QTest::newRow("a run of new records keeps its order after its anchor")
            << "X A Y" << "A B=b* C=c*" << "X A B=b C=c Y" << "" << 0 << 0;
        // With location 1 each new record goes to the top: B first gives B X A Y, then C gives C B
        // X A Y.
        QTest::newRow("new records first: a run lands at the top in reverse order")
            << "X A Y" << "A B=b* C=c*" << "C=c B=b X A Y" << "" << 1 << 0;
        // Read without the repair, the other copy's catalog loses the entry: B follows A there.
        QTest::newRow("a catalog entry there without a record, left unrepaired")
            << "A Y" << "A ?X B=n*" << "A B=n Y" << "" << 0 << 0;
        QTest::newRow("deleted here, changed there: comes back under its own identifier")
            << "A -B" << "A B=n*" << "A B=n" << "" << 0 << 0;
        // B is unflagged there, so the deletion here stands and B does not return. Its entry is
        // dropped from the list all the same: the result is "A", not "A -B".
        QTest::newRow("deleted here, unchanged there: the deletion list is emptied")
            << "A -B" << "A B" << "A" << "" << 0 << 0;
        QTest::newRow("deleted there, unchanged here: deleted")
            << "A C B" << "A B -C" << "A B" << "" << 0 << 0;
        // The local change flag outweighs the deletion there, and this is not reported as a
        // conflict. C keeps its star.
        QTest::newRow("deleted there, changed here: stays")
            << "A C=l* B" << "A B -C" << "A C=l* B" << "" << 0 << 0;
        QTest::newRow("deleted there, missing here: nothing") << "A B" << "A B -Z" << "A B" << "" << 0 << 0;
        QTest::newRow("deleted there, the last record here: stays with a beep")
            << "C" << "-C" << "C" << "" << 0 << 1;
        // H is missing there but is not in that side's deletion list either. Absence alone never
        // counts as a deletion.
        QTest::newRow("only here: stays") << "A H=h*" << "A" << "A H=h*" << "" << 0 << 0;
        // A is unflagged here, so the version from there is applied without leaving a flag, and
        // the deletion that follows finds nothing to protect the record.
        QTest::newRow("changed and deleted there, unchanged here: overwritten, then deleted")
            << "A B" << "A=r* B -A" << "B" << "" << 0 << 0;
        QTest::newRow("changed and deleted there, changed here: a conflict that stays")
            << "A=l* B" << "A=r* B -A" << "A=l* B" << "A" << 0 << 0;
        // The phone's copy brings no NUL; other control characters come as its file holds them.
        QTest::newRow("NUL in the other copy's text and values stays out")
            << "A=l/k|t B" << withNuls(u"A=r\u0000s/x\u0001y|rem\u0000ote* B C=n\u0000ew*")
            << QString::fromUtf16(u"A=rs/x\u0001y|remote B C=new") << "" << 0 << 0;
        // A is flagged on both sides and becomes the conflict; B is new and follows A; C is
        // changed only there and takes rc; D is deleted there and unflagged here, so it goes; F
        // exists only here and stays; the deletion of E is dropped.
        QTest::newRow("everything at once")
            << "A=la* C=lc D F -E" << "A=ra* B=b* C=rc* -D" << "A=la* B=b C=rc F" << "A" << 0 << 0;
    }
    void theMergeTable()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QString, merged);
        QFETCH(QString, conflicts);
        QFETCH(int, newRecordLocation);
        QFETCH(int, beeps);
        TestDriver driver;
        Side localSide;
        localSide.newRecordLocation = newRecordLocation;
        EditorWindowController *wc = openLocal(local, localSide);
        // Opening a copy with a "?" entry brings up an alert about its records, so the answer has
        // to be in place before openRemote is called.
        if (remote.contains(QLatin1Char('?')))
            driver.answerAlertButton(QStringLiteral("Don't Correct"), QStringLiteral("records"));
        DatafileDocument *other = openRemote(remote);
        QStringList found;
        // This call also fills the conflict list that the next comparison reads, so the order of
        // the two matters.
        QCOMPARE(mergeOutcome(wc, other, found), merged);
        QCOMPARE(conflictLetters(found), conflicts);
        QCOMPARE(driver.beeps(), beeps);
        // The other copy is only read.
        QCOMPARE(other->isDocumentEdited(), false);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void theTestsBeforeAMerge_data()
    {
        QTest::addColumn<QStringList>("localFields");
        QTest::addColumn<QStringList>("remoteFields");
        QTest::addColumn<QString>("remoteSyncID");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("logged");
        const QStringList both{"1", "2"};
        QTest::newRow("the same fields and Sync ID pass") << both << both << kSyncID << "A=r" << false;
        QTest::newRow("another Sync ID: not a pair, nothing merged")
            << both << both << QStringLiteral("5A5A5A5A-0000-4000-8000-0000000000FF") << "not a pair" << false;
        QTest::newRow("the other copy without a Sync ID is not refused") << both << both << "" << "A=r" << false;
        QTest::newRow("another number of fields") << both << QStringList{"1", "2", "3"} << kSyncID
                                                  << "field structure differs" << false;
        // The count agrees here and only an identifier differs, which is the case that writes the
        // log line; the row above, with a different count, is refused without it.
        QTest::newRow("a field identifier missing there") << both << QStringList{"1", "3"} << kSyncID
                                                          << "field structure differs" << true;
        QTest::newRow("the same fields in another order: each value goes to its own field")
            << both << QStringList{"2", "1"} << kSyncID << "A=r" << false;
        // Two empty field lists count as a match, so the merge goes ahead and carries over the
        // text alone.
        QTest::newRow("no fields on either side: only the text") << QStringList() << QStringList() << kSyncID
                                                                 << "A|rt" << false;
    }
    void theTestsBeforeAMerge()
    {
        QFETCH(QStringList, localFields);
        QFETCH(QStringList, remoteFields);
        QFETCH(QString, remoteSyncID);
        QFETCH(QString, outcome);
        QFETCH(bool, logged);
        TestDriver driver;
        Side localSide;
        localSide.fieldOrder = localFields;
        Side remoteSide;
        remoteSide.fieldOrder = remoteFields;
        remoteSide.syncID = remoteSyncID;
        // Without fields there is nowhere to put a value, so those rows carry their difference in
        // the text instead.
        const bool fields = !localFields.isEmpty();
        EditorWindowController *wc = openLocal(fields ? QStringLiteral("A=l") : QStringLiteral("A|lt"), localSide);
        DatafileDocument *other = openRemote(fields ? QStringLiteral("A=r*") : QStringLiteral("A|rt*"), remoteSide);
        QStringList conflicts;
        QCOMPARE(mergeOutcome(wc, other, conflicts), outcome);
        // Checked in both directions: the line must be there for a missing identifier and must be
        // absent in the other rows.
        QCOMPARE(driver.logLines().contains(QStringLiteral("no good match\n")), logged);
    }

    // The record's own bookkeeping stays; the RTFD comes over only into a desktop datafile.
    void oneRecordTakesOnlyItsTextAndValues_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop datafile") << true;
        QTest::newRow("mobile datafile") << false;
    }
    void oneRecordTakesOnlyItsTextAndValues()
    {
        QFETCH(bool, desktop);
        auto local = RecordData::record();
        local->setName(QStringLiteral("local name"));
        local->setRecordLocked(true);
        local->setIsSum(true);
        local->setTextString(QStringLiteral("local text"));
        local->setTextRTFD(QByteArray("local rtfd"));
        local->fields()->insert(fieldId(1), plist::Value(QStringLiteral("l1")));
        local->fields()->insert(fieldId(2), plist::Value(QStringLiteral("l2")));
        // Field 9 has a value in both records but is not in the field list passed below, so it
        // must be neither overwritten nor removed.
        local->fields()->insert(fieldId(9), plist::Value(QStringLiteral("not a field")));
        const QString identifier = local->identifier();
        const plist::Date created = local->createdDate();
        auto remote = RecordData::record();
        remote->setName(QStringLiteral("remote name"));
        remote->setTextString(QStringLiteral("remote text"));
        remote->fields()->insert(fieldId(1), plist::Value(QStringLiteral("r1")));
        remote->fields()->insert(fieldId(9), plist::Value(QStringLiteral("r9")));
        // Both records are flagged, which the merge pass would treat as a conflict.
        // overwriteRecord applies the other version regardless and clears the local flag, so the
        // choice is up to its caller.
        remote->setNeedsSync(true);
        local->setNeedsSync(true);
        auto fields = plist::Array::make();
        fields->append(plist::Value(datafilefixtures::fieldDictionary(fieldId(1), QStringLiteral("F1"), 150)));
        fields->append(plist::Value(datafilefixtures::fieldDictionary(fieldId(2), QStringLiteral("F2"), 150)));

        SyncMerge::overwriteRecord(*local, fields, *remote, desktop);

        QCOMPARE(local->textString(), QStringLiteral("remote text"));
        // The other record was given no RTFD, so a desktop datafile ends up with none, and the old
        // formatted text does not outlive the plain text it belonged to. A mobile datafile keeps
        // its own.
        QCOMPARE(local->textRTFD(), desktop ? QByteArray() : QByteArray("local rtfd"));
        QCOMPARE(valueOf(local, fieldId(1)), QStringLiteral("r1"));
        // The other record has no value for field 2, and a missing value does not erase the local
        // one.
        QCOMPARE(valueOf(local, fieldId(2)), QStringLiteral("l2"));
        QCOMPARE(valueOf(local, fieldId(9)), QStringLiteral("not a field"));
        QCOMPARE(local->needsSync(), false);
        QCOMPARE(local->name(), QStringLiteral("local name"));
        QCOMPARE(local->identifier(), identifier);
        QCOMPARE(local->createdDate(), created);
        QCOMPARE(local->recordLocked(), true);
        QCOMPARE(local->isSum(), true);
    }

    void theShownRecordShowsWhatCameOver()
    {
        TestDriver driver;
        EditorWindowController *wc = openLocal(QStringLiteral("A=l B"));
        // The record has to be on screen before the merge: a view still holding the old value l
        // would write it back over the merged record on moving to another one.
        wc->session().showRecordAtIndex(0);
        DatafileDocument *other = openRemote(QStringLiteral("A=r|remote-text* B"));
        QStringList conflicts;
        QCOMPARE(mergeOutcome(wc, other, conflicts), QStringLiteral("A=r|remote-text B"));
        QCOMPARE(shownName(wc), QStringLiteral("r"));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("remote text"));
        // Moving on writes back what is shown: the merged record stays merged.
        wc->session().showRecordAtIndex(1);
        QCOMPARE(describe(wc), QStringLiteral("A=r|remote-text B"));
    }

    // A merge that is interrupted and run again with the other copy as it was
    // finds the records it made, so nothing is doubled.
    void aMergeRunAgainMakesNoDuplicates()
    {
        TestDriver driver;
        EditorWindowController *wc = openLocal(QStringLiteral("A B"));
        DatafileDocument *other = openRemote(QStringLiteral("A=r* N=n* B O=o*"));
        QStringList conflicts;
        const QString once = mergeOutcome(wc, other, conflicts);
        QCOMPARE(once, QStringLiteral("A=r N=n B O=o"));
        // The other copy still carries its flags, since the merge does not clear them. A is simply
        // overwritten with the same value, and N and O are found under the identifiers they came
        // over with.
        QCOMPARE(mergeOutcome(wc, other, conflicts), once);
        // Catalog and records are counted separately, because a record doubled in just one of them
        // might not show in the description. The four are A, N, B and O.
        QCOMPARE(wc->session().catalog()->count(), 4);
        QCOMPARE(wc->document()->datafileRecords()->count(), 4);
    }

    void aCatalogEntryThereWithoutARecordIsPassedOverAndStillAnchorsTheNext()
    {
        TestDriver driver;
        EditorWindowController *wc = openLocal(QStringLiteral("A Y"));
        DatafileDocument *other = openRemote(QStringLiteral("A B=n*"));
        QVERIFY(other);
        // An entry whose record went while the copy was open.
        other->datafileCatalog()->insertIdentifierAfterIdentifier(letterId(u'X'), letterId(u'A'));
        QStringList conflicts;
        // The other catalog now reads A X B, so the record before B is X, which does not exist
        // here, and B goes to the end. Had X been skipped as an anchor, B would follow A, as in
        // the table row where the entry is lost on reading.
        QCOMPARE(mergeOutcome(wc, other, conflicts), QStringLiteral("A Y B=n"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void aNewRecordWhoseIdentifierIsTakenHereGetsANewOne()
    {
        TestDriver driver;
        EditorWindowController *wc = openLocal(QStringLiteral("A B"));
        // A catalog entry whose record is gone (a catalog left unrepaired).
        wc->document()->datafileRecords()->removeRecordForIdentifier(letterId(u'B'));
        DatafileDocument *other = openRemote(QStringLiteral("A B=n*"));
        QStringList conflicts;
        // Calls the pass directly, without the selection and the two tests that mergeOutcome runs
        // first.
        SyncMerge::mergePass(wc->session(), other, conflicts, wc->settings()->fields());
        // B has no record here, so the one from there counts as new, but its identifier is still
        // in the local catalog. The record gets another identifier, described as "new", and lands
        // after A, while the stale entry stays as "?B".
        QCOMPARE(describe(wc), QStringLiteral("A new=n ?B"));
    }
};

NORVANE_TEST_MAIN(TestSyncMerge)
#include "test_sync_merge.moc"
