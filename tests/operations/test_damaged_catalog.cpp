// A datafile whose catalog does not list each of its records once, as another
// program may leave it (Python's plistlib writes them here): a duplicated
// entry, an entry of no record, a record left out. Opening it asks the repair
// question; what the window shows after either answer, what deleting and typing
// there do, and what lands on disk.

#include "records_test_support.h"

#include "FieldEditor.h"
#include "EditorTableView.h"

#include <QKeySequence>

using namespace recordstest;

namespace {

// sys.argv: the file, the catalog's letters (X names no record), the view, "read-only" or "".
const QString kWriter = QStringLiteral(R"(
import datetime, plistlib, sys
field = "0F1E1D00-0000-4000-8000-000000000001"
def ident(letter):
    return "0A1B1C00-0000-4000-9000-%012d" % " ABCDEFGHX".index(letter)
records = {}
for letter, name in (("A", "Ann"), ("B", "Bob"), ("C", "Cy")):
    records[ident(letter)] = {"RecordIdentifier": ident(letter), "RecordName": name, "Fields": {field: name},
                              "TextString": name, "NeedsSync": False, "IsSum": False, "RecordLocked": False,
                              "RecordCreatedDate": datetime.datetime(2020, 1, 1)}
settings = {"DataFormat": 1, "DataVersion": 1, "Mode": sys.argv[3],
            "Fields": [{"Identifier": field, "Name": "Name", "Width": 150.0}]}
if sys.argv[4] == "read-only":
    settings["ReadOnly"] = True
catalog = [{"Identifier": ident(l), "CurrentlySelected": True, "PreviouslySelected": True} for l in sys.argv[2]]
with open(sys.argv[1], "wb") as f:
    plistlib.dump({"Settings": settings, "Records": records, "Catalog": catalog}, f)
)");

// What plistlib reads back: the names in catalog order ("?" for an entry of
// no record), then every record's name.
const QString kReader = QStringLiteral(R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], "rb"))
field = "0F1E1D00-0000-4000-8000-000000000001"
names = {k: v["Fields"].get(field, "") for k, v in d["Records"].items()}
shown = [names.get(e["Identifier"], "?") for e in d.get("Catalog", [])]
sys.stdout.write(" ".join(shown) + " / " + " ".join(sorted(names.values())))
)");

// The button titles double as test data. They are the answers handed to the driver and, in this
// order, the complete list of buttons the alert must offer.
const QString kCorrect = QStringLiteral("Correct the Problem");
const QString kDontCorrect = QStringLiteral("Don't Correct");
const QString kInformative = QStringLiteral(
    "Norvane can correct this, but the record order will be changed in the process.\n\nDo you want to correct the problem?");

// Reads the first column straight from the list's model, so the result covers every row, including
// those scrolled out of sight. A row without a record behind it would still add an entry here,
// which is how a leftover empty row becomes visible to the comparisons.
QStringList rows(EditorWindowController *wc)
{
    ZVTableView *list = wc->editorTableController()->listTableView();
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts.append(list->model()->index(row, 0).data(Qt::DisplayRole).toString());
    return texts;
}

// visualRect() answers in viewport coordinates, so the click has to go to the viewport and not to
// the table itself. The row and column must exist, because an invalid index has no rectangle to
// click in.
void clickCell(QAbstractItemView *table, int row, int column)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, column)).center());
}

}  // namespace

class TestDamagedCatalog : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes the same three records, Ann, Bob and Cy, whatever the letters are; the letters only
    // decide the catalog's entries. "ABB" gives entries for Ann, Bob and Bob again and leaves Cy
    // unlisted, while X becomes an identifier ending in 9 that matches no record. The script reads
    // its fourth argument unconditionally, so extra is passed even when it is empty.
    QString write(const QString &catalog, const QString &mode = QStringLiteral("List"), const QString &extra = QString())
    {
        // The file name is fixed because the expected questions quote it.
        const QString path = m_dir->filePath(QStringLiteral("Catalog.nv3"));
        QByteArray out, err;
        if (testsupport::runPython(kWriter, {path, catalog, mode, extra}, &out, &err) != 0)
            testsupport::fail(QStringLiteral("plistlib could not write %1: %2").arg(path, QString::fromUtf8(err)));
        return path;
    }
    // A failed read returns the Python error as the text, so the comparison with the expected
    // names fails and shows the reason at the same place.
    static QString stored(const QString &path)
    {
        QByteArray out, err;
        if (testsupport::runPython(kReader, {path}, &out, &err) != 0)
            return QStringLiteral("plistlib could not read it: ") + QString::fromUtf8(err);
        return QString::fromUtf8(out);
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Each test function and each data row gets a new directory, since they all write a file of
    // the same name.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    // The test's own driver is a local that is gone by now, so closing the windows needs another
    // one. The directory goes last, so that the datafiles still exist while their documents close.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
        m_dir.reset();
    }

    // The number in the question is not simply the number of entries. ABB and AXB have three
    // entries each and are reported as 2, the records they really reach, while ABCX has four and
    // is reported as 4. In onDisk, the part after the slash is sorted by name, so only the part
    // before it shows the catalog's order.
    void openingAsksAndShows_data()
    {
        QTest::addColumn<QString>("catalog");   // letters; X names no record
        QTest::addColumn<QString>("answer");    // empty: no question
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("shown");     // the List view's names
        QTest::addColumn<QString>("onDisk");    // right after opening

        const QString twoOfThree = QStringLiteral("Catalog.nv3 shows 2 records, but actually contains 3.");
        // The order C, A, B differs from that of the identifiers, so this row also shows that a
        // sound catalog is neither sorted nor rewritten.
        QTest::newRow("a sound catalog") << "CAB" << "" << "" << "Cy Ann Bob" << "Cy Ann Bob / Ann Bob Cy";
        QTest::newRow("a duplicated entry, corrected")
            << "ABB" << kCorrect << twoOfThree << "Ann Bob Cy" << "Ann Bob Cy / Ann Bob Cy";
        // Declining still hides the second Bob in the window, but both entries stay on disk.
        QTest::newRow("a duplicated entry, not corrected")
            << "ABB" << kDontCorrect << twoOfThree << "Ann Bob" << "Ann Bob Bob / Ann Bob Cy";
        QTest::newRow("an entry of no record, corrected")
            << "AXB" << kCorrect << twoOfThree << "Ann Bob Cy" << "Ann Bob Cy / Ann Bob Cy";
        QTest::newRow("an entry of no record, not corrected")
            << "AXB" << kDontCorrect << twoOfThree << "Ann Bob" << "Ann ? Bob / Ann Bob Cy";
        // The corrected order is Ann Bob Cy and not Bob Ann Cy: the missing record is not just
        // appended, which is the change of order the alert's text warns about.
        QTest::newRow("a missing entry, corrected")
            << "BA" << kCorrect << twoOfThree << "Ann Bob Cy" << "Ann Bob Cy / Ann Bob Cy";
        QTest::newRow("a missing entry, not corrected")
            << "BA" << kDontCorrect << twoOfThree << "Bob Ann" << "Bob Ann / Ann Bob Cy";
        QTest::newRow("too many entries, not corrected")
            << "ABCX" << kDontCorrect << "Catalog.nv3 shows 4 records, but actually contains 3." << "Ann Bob Cy"
            << "Ann Bob Cy ? / Ann Bob Cy";
    }
    void openingAsksAndShows()
    {
        QFETCH(QString, catalog);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QString, shown);
        QFETCH(QString, onDisk);
        TestDriver driver;
        const QString path = write(catalog);
        // The answer is queued before opening, because the question comes up as part of opening
        // the file.
        if (!answer.isEmpty())
            driver.answerAlertButton(answer, question);
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        QVERIFY(driver.waitForIdle());
        // Comparing the whole list also proves that the question is asked once, and that a sound
        // catalog raises no alert.
        QCOMPARE(driver.alertMessages(), question.isEmpty() ? QStringList() : QStringList{question});
        if (!question.isEmpty()) {
            QCOMPARE(driver.alerts().first().informative, kInformative);
            QCOMPARE(driver.alerts().first().buttons, (QStringList{kCorrect, kDontCorrect}));
        }
        QCOMPARE(rows(wc).join(QLatin1Char(' ')), shown);
        // Nothing was saved by command, so a corrected catalog found here was written by the
        // opening itself.
        QCOMPARE(stored(path), onDisk);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Declined, the datafile still shows each record once at most: deleting the
    // one that was listed twice leaves no empty row, and what is typed lands in
    // the file; the record left out stays in it.
    void declinedThenWorkedOn()
    {
        TestDriver driver;
        const QString path = write(QStringLiteral("ABB"));
        driver.answerAlertButton(kDontCorrect, QStringLiteral("shows 2 records"));
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        // Moves past the password gate, after which the window may save.
        driver.advanceClock(1.1);
        ZVTableView *list = wc->editorTableController()->listTableView();
        // With the duplicate hidden, the rows are Ann and Bob, so row 1 is Bob.
        clickCell(list, 1, 0);
        QCOMPARE(shownName(wc), QStringLiteral("Bob"));
        // A click on a cell opens its field editor, as the loop below relies on. Editing is ended
        // first so that the delete command meets a record and not a text being edited.
        wc->editorTableController()->endEditing();
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("delete the current record"));
        QVERIFY(perform(wc, QStringLiteral("deleteRecord:")));
        QVERIFY(driver.waitForIdle());
        // Bob had two entries in the catalog. If only one of them went with the record, a second
        // row would remain here.
        QCOMPARE(rows(wc), QStringList{QStringLiteral("Ann")});

        // Types into each row that is left, so a row with no record behind it would be caught.
        // With Ann alone, the loop runs once.
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            clickCell(list, row, 0);
            FieldEditor *editor = wc->editorTableController()->fieldEditor();
            QVERIFY(editor);
            // End puts the cursor behind the existing text, so that " Jr" extends "Ann" instead of
            // going in before it or replacing it.
            QTest::keyClick(editor, Qt::Key_End);
            QTest::keyClicks(editor, QStringLiteral(" Jr"));
        }
        // The field editor is still open here, so the save itself has to pick up the text being
        // typed.
        QVERIFY(ActionRouter::sendAction(QStringLiteral("saveDocument:"), nullptr, wc->window()));
        QVERIFY(driver.waitForIdle());
        QVERIFY(WriteQueue::waitForAll(10000));
        // Bob is gone from both the catalog and the records. Cy, never listed, is still stored but
        // still has no entry.
        QCOMPARE(stored(path), QStringLiteral("Ann Jr / Ann Jr Cy"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // A read-only datafile is corrected for the window only: nothing is written
    // and nothing says a save failed.
    void aReadOnlyDatafileCorrectedInTheWindowOnly_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("corrected") << kCorrect << "Ann Bob Cy";
        QTest::newRow("not corrected") << kDontCorrect << "Ann Bob";
    }
    // Only the ReadOnly setting inside the datafile protects it. The file on disk keeps its
    // ordinary permissions, so a write would succeed and show up in the comparison of contents.
    void aReadOnlyDatafileCorrectedInTheWindowOnly()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        TestDriver driver;
        const QString path = write(QStringLiteral("ABB"), QStringLiteral("List"), QStringLiteral("read-only"));
        const QByteArray before = testsupport::fileContents(path);
        driver.answerAlertButton(answer, QStringLiteral("shows 2 records"));
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        driver.advanceClock(1.1);
        QVERIFY(driver.waitForIdle());
        // Lets any queued write finish before the file is compared, otherwise a late one would go
        // unnoticed.
        QVERIFY(WriteQueue::waitForAll(10000));
        QCOMPARE(rows(wc).join(QLatin1Char(' ')), shown);
        // The question is the only alert expected; a message about a failed save would make the
        // list longer.
        QCOMPARE(driver.alertMessages(), QStringList{QStringLiteral("Catalog.nv3 shows 2 records, but actually contains 3.")});
        // Compares bytes and not names, so even a rewrite with equal contents in another layout
        // would count as a change.
        QCOMPARE(testsupport::fileContents(path), before);
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below it.
NORVANE_TEST_MAIN(TestDamagedCatalog)
#include "test_damaged_catalog.moc"
