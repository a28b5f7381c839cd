// Rounds of random edits, additions and deletions on both copies, with a
// synchronisation through the menu after each round (conflicts settled either
// way in the conflict window). After every round both files hold the same
// records, nothing is flagged or listed as deleted, and each record holds what
// the rules say: an edit made since the last synchronisation survives unless the
// other copy deleted the record unchanged here, or changed it too (then the
// user's choice decides).

#include "sync_test_support.h"

#include "SynchronizationController.h"

#include <QPushButton>

#include <map>
#include <random>

using namespace synctest;

namespace {

// A datafile on disk: identifier -> first field, in catalog order, and whether
// its bookkeeping is clean (nothing flagged, nothing listed as deleted).
struct Contents {
    // The catalog order keeps an identifier listed twice, while the map below folds it into one
    // entry, so comparing their sizes shows a doubled record.
    QStringList order;
    std::map<QString, QString> values;
    bool clean = true;
};

// Reads the file from disk, not the open document, so the test sees what was really saved. A file
// that can't be read, or that lacks records, catalog or settings, comes back empty and not clean.
Contents contentsOf(const QString &path)
{
    Contents c;
    const auto root = plist::readFile(path);
    const auto top = root ? root->toDictionary() : nullptr;
    const auto records = top ? top->dictionary(QStringLiteral("Records")) : nullptr;
    const auto catalog = top ? top->array(QStringLiteral("Catalog")) : nullptr;
    const auto settings = top ? top->dictionary(QStringLiteral("Settings")) : nullptr;
    if (!records || !catalog || !settings) {
        c.clean = false;
        return c;
    }
    for (const plist::Value &entry : *catalog) {
        const QString identifier = entry.toDictionary()->value(QStringLiteral("Identifier")).toString();
        const auto r = records->dictionary(identifier);
        c.order.append(identifier);
        // A catalog entry without a record gets "?" as its value. No edit produces that text, so
        // the later comparison fails visibly instead of dereferencing null here.
        c.values[identifier] = r ? r->dictionary(QStringLiteral("Fields"))->value(fieldId(1)).toString() : QStringLiteral("?");
        if (r && r->value(QStringLiteral("NeedsSync")).boolReading().value_or(false))
            c.clean = false;
    }
    const auto deleted = settings->array(QStringLiteral("DeletedRecords"));
    if (deleted && !deleted->isEmpty())
        c.clean = false;
    return c;
}

// What one side did since the last synchronisation.
struct Changes {
    // A record edited twice in one round keeps the later value, as the file does.
    std::map<QString, QString> edited;  // also the records added
    QSet<QString> deleted;
};

// Turns the map into one line so that a failed comparison prints readable text. The map is sorted
// by identifier, so equal maps give equal lines whatever the catalog order.
QString describeValues(const std::map<QString, QString> &values)
{
    QStringList parts;
    for (const auto &[identifier, value] : values)
        parts.append(identifier.left(8) + QLatin1Char('=') + value);
    return parts.join(QLatin1Char(' '));
}

}  // namespace

// Each round edits the other copy, then the local one, synchronises, and compares both files with
// a result computed from the last synchronised values and the two change lists. That result
// becomes the starting point of the next round, so the rounds depend on each other and can't be
// run singly.
class TestSyncRandom : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_local;
    QString m_other;
    // The fixed seed makes every run draw the same numbers. An added or removed draw shifts all
    // the later choices.
    std::mt19937 m_rng{20261219};
    // Counts over both sides and all rounds, so no value is written twice: the other copy may get
    // "o1", the local one "l2" and an added record "lnew3". A value left over from an earlier
    // round can't pass for a new one.
    int m_edits = 0;

    // Gives 0 to n - 1, so below(3) is 0, 1 or 2. n must be above zero, because the remainder of a
    // division by zero is undefined.
    int below(int n) { return int(m_rng() % unsigned(n)); }


    // A few random edits, a deletion and an addition, saved.
    Changes editRandomly(TestDriver &driver, const QString &path, const QString &side)
    {
        Changes changes;
        EditorWindowController *wc = openWindow(driver, path);
        if (!wc)
            return changes;
        const int edits = below(3);
        for (int i = 0; i < edits; ++i) {
            // The same record may be drawn twice. The catalog is never empty here, because a side
            // deletes at most one record and only when it has more than three: from four, two
            // different deletions still leave two.
            const RecordDataPtr r = wc->session().recordAtCatalogIndex(below(int(wc->session().catalog()->count())));
            const QString value = QStringLiteral("%1%2").arg(side).arg(++m_edits);
            r->fields()->insert(fieldId(1), plist::Value(value));
            // The value was put straight into the field dictionary, so the record has to be told
            // of the change separately.
            r->modified();
            changes.edited[r->identifier()] = value;
        }
        if (below(3) == 0 && wc->session().catalog()->count() > 3) {
            const RecordDataPtr r = wc->session().recordAtCatalogIndex(below(int(wc->session().catalog()->count())));
            // A record edited in this round is not deleted, and no other is drawn in its place.
            // One side's edited and deleted sets therefore stay disjoint, which the rules below
            // rely on.
            if (!changes.edited.count(r->identifier())) {
                // The deletion is given only the window, so the record must be the shown one
                // first.
                wc->session().showRecord(r);
                EditorWindowRecordsController::deleteRecordWithoutWarning(wc);
                changes.deleted.insert(r->identifier());
            }
        }
        if (below(3) == 0) {
            wc->session().showRecordAtIndex(below(int(wc->session().selectedRecordCount())));
            EditorWindowRecordsController::addRecordForModification(wc);
            // After the addition the shown record is the new one. It is noted as an edit, since
            // its identifier is missing from the last synchronised state.
            const RecordDataPtr r = wc->session().shownRecord();
            const QString value = QStringLiteral("%1new%2").arg(side).arg(++m_edits);
            r->fields()->insert(fieldId(1), plist::Value(value));
            r->modified();
            changes.edited[r->identifier()] = value;
        }
        wc->session().setDatafileChanged();
        wc->document()->saveToURL(path, wc->document()->fileType(), Document::SaveOperation::Save);
        // The save has to finish before the document closes, and the closed window has to be gone
        // before the next one opens.
        driver.waitForIdle();
        wc->document()->close();
        driver.processDeferredDeletes();
        return changes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        registerSyncEditor();
        QVERIFY(m_dir.isValid());
        UserDefaults::standardUserDefaults().setIntegerForKey(3, QStringLiteral("DefaultSynchMethod"));
    }

    void roundsOfRandomEditsOnBothCopies()
    {
        m_local = writeSide(m_dir.filePath(QStringLiteral("Local.nv3")), QStringLiteral("A=a B=b C=c D=d E=e F=f"));
        m_other = writeSide(m_dir.filePath(QStringLiteral("Sync.nv3")), QStringLiteral("A=a B=b C=c D=d E=e F=f"));
        // The starting state is read back from the file, so it holds the identifiers as they were
        // written.
        std::map<QString, QString> synced = contentsOf(m_local).values;
        // Must pass 10 by the end, or the run fails for having hardly tried the conflict branch.
        int conflictsSeen = 0;
        for (int round = 0; round < 200; ++round) {
            // A new driver for each round, so the alerts and unexpected events checked below
            // belong to this round alone.
            TestDriver driver;
            const Changes there = editRandomly(driver, m_other, QStringLiteral("o"));
            const Changes here = editRandomly(driver, m_local, QStringLiteral("l"));

            // Synchronize; every conflict settled one way or the other.
            std::map<QString, QString> chosen;
            // Without conflicts the window closes and the datafile opens again.
            const QPointer<EditorWindowController> wc = openWindow(driver, m_local);
            QVERIFY(wc);
            // The answer is queued before the command that opens the panel.
            driver.answerOpenPanel({m_other});
            QVERIFY(perform(wc, QStringLiteral("synchronizeDatafiles:")));
            QVERIFY(driver.waitForIdle());
            if (auto *conflicts = wc ? qobject_cast<SynchronizationController *>(wc->synchronizationController()) : nullptr) {
                // Ends only because each click on the finished button takes a record off the
                // unresolved list.
                while (!conflicts->unresolvedRecordIDs().isEmpty()) {
                    const QString identifier = conflicts->unresolvedRecordIDs().at(conflicts->currentIndex());
                    ++conflictsSeen;
                    const bool takeTheirs = below(2) == 0;
                    // A conflict needs an edit on both sides. If the chosen side has none for this
                    // record, at() throws instead of letting a false conflict pass.
                    const QString value = takeTheirs ? there.edited.at(identifier) : here.edited.at(identifier);
                    // Keeping the local value needs no write, because this window already holds
                    // it.
                    if (takeTheirs) {
                        const RecordDataPtr r = wc->session().recordForIdentifier(identifier);
                        r->fields()->insert(fieldId(1), plist::Value(value));
                        r->modified();
                    }
                    chosen[identifier] = value;
                    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
                }
                QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
                QVERIFY(driver.waitForIdle());
            }
            QCOMPARE(driver.alerts().size(), 0);
            QCOMPARE(driver.unexpected(), QStringList());

            // The rules, from the state of the last synchronisation.
            std::map<QString, QString> expected;
            QSet<QString> all;
            // The union also covers records deleted on either side, since they are still in the
            // last synchronised state.
            for (const auto &m : {synced, here.edited, there.edited})
                for (const auto &[identifier, value] : m)
                    all.insert(identifier);
            // Edits are tested before deletions, so an edit beats a deletion on the other side. If
            // A was "a", the other copy deleted it and the local one made it "l5", A stays as
            // "l5"; without the local edit it is gone. The last branch is reached only for
            // identifiers in the synchronised state, so its at() finds them.
            for (const QString &identifier : all) {
                const bool editedHere = here.edited.count(identifier) > 0;
                const bool editedThere = there.edited.count(identifier) > 0;
                if (editedHere && editedThere)
                    expected[identifier] = chosen.at(identifier);
                else if (editedHere)
                    expected[identifier] = here.edited.at(identifier);
                else if (editedThere)
                    expected[identifier] = there.edited.at(identifier);
                else if (!here.deleted.contains(identifier) && !there.deleted.contains(identifier))
                    expected[identifier] = synced.at(identifier);
            }
            const Contents local = contentsOf(m_local);
            const Contents other = contentsOf(m_other);
            QVERIFY2(local.clean && other.clean, qPrintable(QStringLiteral("round %1").arg(round)));
            // The order needs its own check, because the value lines are sorted by identifier.
            QCOMPARE(other.order, local.order);
            QCOMPARE(describeValues(local.values), describeValues(expected));
            QCOMPARE(describeValues(other.values), describeValues(expected));
            QCOMPARE(local.order.size(), qsizetype(expected.size()));  // nothing doubled
            synced = expected;
            // The next round has to open both files afresh from disk.
            closeAllDocuments(driver);
        }
        // The rounds did meet the conflict window.
        QVERIFY(conflictsSeen > 10);
    }
};

NORVANE_TEST_MAIN(TestSyncRandom)
#include "test_sync_random.moc"
