// Searches over many records, where the records past the shown one are shared
// out to threads: the hit found is still the first in the walk's order, both
// ways and across the wrap, and what the walk remembers of the records it
// passed is the same.

#include "search_test_support.h"

using namespace searchtest;

namespace {

constexpr int kRecords = 24000;

// Filler everywhere; the terms only where the test puts them.
Datafile longDatafile(const QMap<int, Record> &special)
{
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("Note")};
    d.records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        d.records.append(special.value(i, Record{{QStringLiteral("name %1").arg(i), QStringLiteral("note")},
                                                 QStringLiteral("some text of record %1").arg(i)}));
    return d;
}

}  // namespace

class TestFindLong : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    EditorWindowController *openLong(const QMap<int, Record> &special)
    {
        return open(write(m_dir.filePath(QStringLiteral("long%1.nv3").arg(++m_files)), longDatafile(special)));
    }

private Q_SLOTS:
    void initTestCase() { registerAll(); }
    void cleanup()
    {
        TestDriver driver;
        datafilefixtures::closeAllDocuments(driver);
    }

    void oneTermBothWays()
    {
        TestDriver driver;
        EditorWindowController *wc = openLong({{300, {{QString(), QString()}, QStringLiteral("a needle")}},
                                              {9000, {{QString(), QStringLiteral("needle")}, QString()}},
                                              {9001, {{QString(), QString()}, QStringLiteral("needle")}},
                                              {20000, {{QStringLiteral("needle"), QString()}, QString()}}});
        QVERIFY(wc);
        wc->session().showRecordAtIndex(5000);
        typeIntoFindBox(wc, QStringLiteral("NEEDLE"));
        QStringList seen;
        for (int i = 0; i < 5; ++i) {
            wc->searchField()->setFocus();
            pressInFindBox(wc, Qt::Key_Return);
            seen.append(hitShown(wc));
        }
        QCOMPARE(seen.join(QStringLiteral(" | ")),
                 QStringLiteral("R9000 F1 0,6 | R9001 text 0,6 (0,6) | R20000 F0 0,6 | R300 text 2,6 (2,6) | "
                                "R9000 F1 0,6"));
        seen.clear();
        for (int i = 0; i < 4; ++i) {
            wc->searchField()->setFocus();
            pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
            seen.append(hitShown(wc));
        }
        QCOMPARE(seen.join(QStringLiteral(" | ")),
                 QStringLiteral("R300 text 2,6 (2,6) | R20000 F0 0,6 | R9001 text 0,6 (0,6) | R9000 F1 0,6"));
        // Nowhere: every record read, the wrap included; a beep.
        typeIntoFindBox(wc, QStringLiteral("haystack"));
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(hitShown(wc), QStringLiteral("R9000 -"));
        QCOMPARE(driver.beeps(), 1);
    }

    // All terms backward: the hit holds both in its text, so the hit position
    // is the field of the last term a passed record held in a field.
    void allTermsRememberThePassedRecords()
    {
        TestDriver driver;
        EditorWindowController *wc = openLong({{12000, {{QString(), QString()}, QStringLiteral("alpha beta")}},
                                              {15000, {{QString(), QStringLiteral("alpha")}, QString()}},
                                              {20000, {{QStringLiteral("alpha"), QStringLiteral("beta")}, QString()}}});
        QVERIFY(wc);
        wc->session().showRecordAtIndex(kRecords - 1);
        typeIntoFindBox(wc, QStringLiteral("alpha&&beta"));
        pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(hitShown(wc), QStringLiteral("R20000 F1 0,4"));
        QCOMPARE(wc->session().lastHitField(), DatafileSession::ReverseAllTermsHitField);
        pressInFindBox(wc, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(hitShown(wc), QStringLiteral("R12000 text 6,4 (0,5 6,4)"));
        QCOMPARE(wc->session().lastHitField(), quint64(1));
        // Forward from here: the next record holding both, past the one holding one.
        pressInFindBox(wc, Qt::Key_Return);
        QCOMPARE(hitShown(wc), QStringLiteral("R20000 F1 0,4"));
        QCOMPARE(wc->session().lastHitField(), quint64(3));
    }
};

NORVANE_TEST_MAIN(TestFindLong)
#include "test_find_long.moc"
