// Find mode as a person uses it: the text typed into the find box, then Return
// (forward) or Shift-Return (backward) again and again, each time looking at
// the hit: a field in editing with the hit selected, or the hit selected and
// coloured in the freeform text; the wrap, and the "not found" ending.

#include "search_test_support.h"

using namespace searchtest;

namespace {

// Fields Name and City; the occurrences of "cat" spread over fields and texts.
Datafile cats()
{
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("City")};
    // Record 0 holds three hits: field 0, then the text at 2 and at 12. Record 1 has one in field
    // 1, inside a longer word. Record 2 has none and must be passed. Record 3 has one in a field,
    // capitalised, and one in the text. The expected strings count on these indexes and positions.
    d.records = {{{QStringLiteral("cat"), QString()}, QStringLiteral("a cat and a cat")},
                 {{QStringLiteral("dog"), QStringLiteral("Catania")}, QString()},
                 {{QString(), QString()}, QStringLiteral("no match")},
                 {{QStringLiteral("Cat"), QStringLiteral("x")}, QStringLiteral("cat")}};
    return d;
}

// Two terms spread over a field and the text.
Datafile catsInParis()
{
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("City")};
    // Record 0 holds the terms in two fields, record 1 holds both in its text but the other way
    // round: paris at 0, cat at 6.
    d.records = {{{QStringLiteral("cat"), QStringLiteral("Paris")}, QStringLiteral("x")},
                 {{QStringLiteral("x"), QString()}, QStringLiteral("paris cat")}};
    return d;
}

Datafile oneRecord()
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    // Being alone, the record is also the one that follows itself, so the wrap comes back to it.
    d.records = {{{QStringLiteral("cat")}, QStringLiteral("cat")}};
    return d;
}

Datafile streets()
{
    Datafile d;
    d.fields = {QStringLiteral("Street")};
    d.records = {{{QStringLiteral("Hauptstra\u00dfe 1")}, QStringLiteral("Ecke Hauptstrasse")},
                 {{QStringLiteral("Main Street")}, QStringLiteral("cafe\u0301 au coin")}};
    return d;
}

Datafile fixture(const QString &name)
{
    if (name == QLatin1String("cats"))
        return cats();
    if (name == QLatin1String("cats in Paris"))
        return catsInParis();
    if (name == QLatin1String("one record"))
        return oneRecord();
    if (name == QLatin1String("streets"))
        return streets();
    // An unknown name gives a datafile without records, which sequences() reports before it writes
    // anything.
    return {};
}

}  // namespace

// Each data row runs in a newly written datafile. A step starts from wherever the step before left
// the search, so a row checks what the search remembers as well as what it matches.
class TestFindSequences : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counted up before use and kept across the rows, so no two rows write to the same path in
    // m_dir.
    int m_files = 0;

private Q_SLOTS:
    void initTestCase() { registerAll(); }
    void cleanup()
    {
        // Qt Test runs cleanup() after each row, a failed one too. The row's own driver is
        // destroyed by then, hence a second one.
        TestDriver driver;
        datafilefixtures::closeAllDocuments(driver);
    }

    void sequences_data()
    {
        QTest::addColumn<QString>("datafile");
        QTest::addColumn<QString>("findText");
        QTest::addColumn<QString>("settings");  // "case" case-sensitive, "internet" the Internet entry style
        // One key per step: F Return, R Shift-Return, f Option-Return, r Option-Shift-Return.
        QTest::addColumn<QString>("keys");
        // "R0 text 2,3 (2,3)" reads: record 0, hit in the text at position 2 with length 3, the
        // coloured ranges in brackets. F1 is the field at index 1, "-" means no hit.
        QTest::addColumn<QString>("expected");  // what each step shows, " | " between steps

        QTest::newRow("one term forward: fields, then the text, record after record, then the wrap")
            << "cats" << "cat" << "" << "FFFFFFF"
            << "R0 F0 0,3 | R0 text 2,3 (2,3) | R0 text 12,3 (12,3) | R1 F1 0,3 | R3 F0 0,3 | R3 text 0,3 (0,3) | "
               "R0 F0 0,3";
        QTest::newRow("one term forward, case-sensitive: Catania and Cat are passed")
            << "cats" << "cat" << "case" << "FFFFF"
            << "R0 F0 0,3 | R0 text 2,3 (2,3) | R0 text 12,3 (12,3) | R3 text 0,3 (0,3) | R0 F0 0,3";
        // No hit is remembered yet, so the first step takes record 0 itself from its end. The
        // fourth has nothing before record 0 and wraps to record 3.
        QTest::newRow("one term reverse: the text from its end, then the fields from the last")
            << "cats" << "cat" << "" << "RRRRRRR"
            << "R0 text 12,3 (12,3) | R0 text 2,3 (2,3) | R0 F0 0,3 | R3 text 0,3 (0,3) | R3 F0 0,3 | R1 F1 0,3 | "
               "R0 text 12,3 (12,3)";
        QTest::newRow("forward then back again") << "cats" << "cat" << "" << "FFFRR"
                                                 << "R0 F0 0,3 | R0 text 2,3 (2,3) | R0 text 12,3 (12,3) | "
                                                    "R0 text 2,3 (2,3) | R0 F0 0,3";
        QTest::newRow("not found: nothing shown, a beep") << "cats" << "zebra" << "" << "FR"
                                                          << "R0 - beep | R0 - beep";
        // Record 0 is shown and none of its three hits was visited, yet the first step already
        // goes to record 1.
        QTest::newRow("Option-Return skips the rest of the shown record") << "cats" << "cat" << "" << "fF"
                                                                          << "R1 F1 0,3 | R3 F0 0,3";
        // No record comes before record 0, so the step wraps to the last one and takes its
        // hindmost hit, the one in the text.
        QTest::newRow("Option-Shift-Return skips to the records before") << "cats" << "cat" << "" << "Fr"
                                                                         << "R0 F0 0,3 | R3 text 0,3 (0,3)";
        QTest::newRow("a record found again by the wrap, from its top")
            << "one record" << "cat" << "" << "FFF" << "R0 F0 0,3 | R0 text 0,3 (0,3) | R0 F0 0,3";

        // One stop per record. The hit selected is that of the last term, paris; the brackets list
        // the ranges in the order typed, cat at 6,3 and then paris at 0,5.
        QTest::newRow("all terms forward: fields and text of one record")
            << "cats in Paris" << "cat&&paris" << "" << "FFF"
            << "R0 F1 0,5 | R1 text 0,5 (6,3 0,5) | R0 F1 0,5";
        QTest::newRow("all terms reverse after forward hits")
            << "cats in Paris" << "cat&&paris" << "" << "FFRRR"
            << "R0 F1 0,5 | R1 text 0,5 (6,3 0,5) | R0 F1 0,5 | R1 text 0,5 (6,3 0,5) | R0 F1 0,5";
        QTest::newRow("all terms: a term held nowhere") << "cats in Paris" << "cat&&rome" << "" << "F" << "R0 - beep";
        // An empty term and cat: the record holding cat fails too. The beep tells that a search
        // was made, unlike the next row, which stays silent.
        QTest::newRow("all terms: an empty term never matches") << "cats in Paris" << "&&cat" << "" << "F"
                                                                << "R0 - beep";
        QTest::newRow("an empty term alone: nothing at all") << "cats in Paris" << "&&" << "" << "F" << "R0 -";
        QTest::newRow("Internet style: spaces only are no term") << "cats in Paris" << "   " << "internet" << "F"
                                                                << "R0 -";
        // Record 0 has both words, but in separate fields, so it is passed.
        QTest::newRow("Internet style: a quoted phrase is one term")
            << "cats in Paris" << "\"paris cat\"" << "internet" << "F" << "R1 text 0,9 (0,9)";
        QTest::newRow("Internet style: words are all terms")
            << "cats in Paris" << " cat  paris " << "internet" << "FF" << "R0 F1 0,5 | R1 text 0,5 (6,3 0,5)";
        // The term is six characters long with its space; "Paris" in record 0 ends without one.
        QTest::newRow("classic style: the spaces stay in the term") << "cats in Paris" << "paris " << "" << "F"
                                                                    << "R1 text 0,6 (0,6)";

        // Lengths count the stored text, not the typed one: the seven letters typed match six
        // characters in the field and seven in the text.
        QTest::newRow("full case folding: STRASSE finds Stra\u00dfe")
            << "streets" << "STRASSE" << "" << "FFF" << "R0 F0 5,6 | R0 text 10,7 (10,7) | R0 F0 5,6";
        // This is the only hit in the datafile, so the second step goes all the way round and
        // lands on it again.
        QTest::newRow("case-sensitive: the sharp s is not ss") << "streets" << "strasse" << "case" << "FF"
                                                              << "R0 text 10,7 (10,7) | R0 text 10,7 (10,7)";
        // The four code units typed match five in the text.
        QTest::newRow("composed and decomposed letters are the same")
            << "streets" << QStringLiteral("CAF\u00c9") << "" << "F" << "R1 text 0,5 (0,5)";
    }
    void sequences()
    {
        QFETCH(QString, datafile);
        QFETCH(QString, findText);
        QFETCH(QString, settings);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        TestDriver driver;
        Datafile spec = fixture(datafile);
        QVERIFY2(!spec.records.isEmpty(), qPrintable(QStringLiteral("no fixture ") + datafile));
        // Both options are stored in the datafile, so they have to be set before write().
        spec.settings->insert(QStringLiteral("CaseSensitiveSearches"), plist::Value(settings.contains(QLatin1String("case"))));
        spec.settings->insert(QStringLiteral("FindEntryStyle"), plist::Value(settings.contains(QLatin1String("internet")) ? 1 : 0));
        EditorWindowController *wc = open(write(m_dir.filePath(QStringLiteral("find%1.nv3").arg(++m_files)), spec));
        QVERIFY(wc);
        // Where the first step starts depends on this: opening a datafile must leave no hit
        // remembered.
        QCOMPARE(wc->session().lastHitField(), DatafileSession::NoHitField);
        typeIntoFindBox(wc, findText);
        QStringList seen;
        for (const QChar key : keys) {
            Qt::KeyboardModifiers modifiers;
            // The two tests overlap on purpose: F sets nothing, R Shift, f Option, and r both.
            if (key == QLatin1Char('R') || key == QLatin1Char('r'))
                modifiers |= Qt::ShiftModifier;
            if (key == QLatin1Char('f') || key == QLatin1Char('r'))
                modifiers |= Qt::AltModifier;
            // Without this check a mistyped key in a row would pass for a plain Return.
            if (!QStringLiteral("FRfr").contains(key))
                QFAIL("unknown key");
            // Taken before the key, so that a beep is put down to this step alone.
            const int beeps = driver.beeps();
            // Back into the find box, as a person clicks it, then the key.
            wc->searchField()->setFocus();
            pressInFindBox(wc, Qt::Key_Return, modifiers);
            QString step = hitShown(wc);
            if (driver.beeps() > beeps)
                step += QStringLiteral(" beep");
            seen.append(step);
        }
        QCOMPARE(seen.join(QStringLiteral(" | ")), expected);
        // The find box's text is selected after every search, ready for the next one.
        QCOMPARE(wc->searchField()->selectedText(), wc->searchField()->text());
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

// The class has Q_OBJECT and is declared in a .cpp, so the moc output is included below, after the
// class it needs to see.
NORVANE_TEST_MAIN(TestFindSequences)
#include "test_find_sequences.moc"
