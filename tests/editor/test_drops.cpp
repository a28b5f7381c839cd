// Plain text dropped on a cell of the Basic or the List table: it lands in that
// field (line breaks as spaces), replaces a value only with Command held, moves
// out of the cell being edited unless Option is held, and stamps the record it
// changed; drops where no value can go beep, and a window that takes no edits
// takes no drop.

#include "test_fieldtable_support.h"

#include "FieldEditor.h"
#include "SubsetSortedData.h"

#include <QDropEvent>
#include <QMimeData>

using namespace tabletest;

namespace {

// Drops text on the cell as the desktop delivers a drop; answers whether it was taken.
bool dropOn(ZVTableView *table, int row, int column, const QString &text, Qt::KeyboardModifiers modifiers = {})
{
    // The events keep only a pointer to the data, so it has to outlive both of them.
    QMimeData data;
    data.setText(text);
    // A negative row stands for the empty area below the rows: a point two pixels above the bottom
    // of the viewport.
    const QPoint at = row < 0 ? QPoint(5, table->viewport()->height() - 2) : cellCenter(table, row, column);
    // The enter event goes first and decides: a widget that refuses it is sent no drop. The
    // modifiers are in both events, so the table sees Command or Option at either stage.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(table->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(table->viewport(), &drop);
    return drop.isAccepted();
}

// The records' values, "Name,City,Phone" each, "|" between records.
QString values(EditorWindowController *wc)
{
    QStringList records;
    // Goes through the catalog, not the records shown in the window, so a change to any record
    // shows in the result. An empty value leaves its comma: "Bob Baker,Rome,".
    for (qint64 i = 0; i < wc->session().catalog()->count(); ++i) {
        const RecordDataPtr r = wc->session().recordAtCatalogIndex(i);
        records.append(fieldValue(r, 0) + QLatin1Char(',') + fieldValue(r, 1) + QLatin1Char(',') + fieldValue(r, 2));
    }
    return records.join(QLatin1Char('|'));
}

}  // namespace

// Each row writes its own datafile, opens it, drops text and compares the values of all records,
// so a drop that lands in the wrong cell fails as well as one that is lost. The object lives for
// the whole run, and so do the directory and the file counter.
class TestDrops : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counted up before use: drops1.nv3, drops2.nv3 and so on. No row opens a path that an earlier
    // one has used.
    int m_files = 0;

    // Goes through a real file instead of handing over the data. The result is null on failure,
    // which callers check.
    EditorWindowController *openSpec(const Datafile &spec)
    {
        EditorWindowController *wc = open(write(m_dir.filePath(QStringLiteral("drops%1.nv3").arg(++m_files)), spec));
        if (!wc)
            qWarning("could not open the datafile");
        return wc;
    }

    // Sets the mode in the datafile's settings, so the window comes up in that view and the test
    // does not have to switch.
    static Datafile inMode(const char *mode)
    {
        Datafile d = people();
        d.settings->insert(QStringLiteral("Mode"), plist::Value(QString::fromLatin1(mode)));
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        registerEditor();
    }
    // Runs after every row, failed ones included, so no window is left open for the next.
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    // In the Basic view rows are fields and column 1 holds the values; in the List view rows are
    // records and columns are fields. So 2, 1 is the phone number in the one and Cy Cole's city in
    // the other.
    void droppingOnACell_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("command");
        QTest::addColumn<QString>("values");  // afterwards; the second record is shown
        QTest::addColumn<int>("beeps");
        // What a refused drop must leave behind: the values as they were.
        const QString before = QStringLiteral("Ann Archer,Oslo,555-0101|Bob Baker,Rome,|Cy Cole,,555-0303");
        QTest::newRow("an empty Basic field takes the words, one space between")
            << "Basic" << 2 << 1 << "one\ntwo" << false
            << "Ann Archer,Oslo,555-0101|Bob Baker,Rome,one two|Cy Cole,,555-0303" << 0;
        QTest::newRow("a value stays without Command") << "Basic" << 1 << 1 << "Paris" << false << before << 1;
        // The tab at the end becomes a space and is kept, hence "Paris " in the expected values.
        QTest::newRow("with Command the value is replaced")
            << "Basic" << 1 << 1 << "Paris\t" << true
            << "Ann Archer,Paris ,555-0101|Bob Baker,Rome,|Cy Cole,,555-0303" << 0;
        QTest::newRow("a List cell of another record")
            << "List" << 2 << 1 << "Bergen" << false
            << "Ann Archer,Oslo,555-0101|Bob Baker,Rome,|Cy Cole,Bergen,555-0303" << 0;
        QTest::newRow("the List view's text column beeps") << "List" << 0 << 2 << "text" << false << before << 1;
        QTest::newRow("below the last row beeps") << "List" << -1 << 0 << "text" << false << before << 1;
    }
    void droppingOnACell()
    {
        QFETCH(QString, mode);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, command);
        // This local hides the helper of the same name, which is why the calls below are written
        // ::values.
        QFETCH(QString, values);
        QFETCH(int, beeps);
        TestDriver driver;
        EditorWindowController *wc = openSpec(inMode(qPrintable(mode)));
        QVERIFY(wc);
        driver.advanceClock(1.1);
        // The Basic view shows the first record; drops on the List view land where they fall.
        if (mode == QLatin1String("Basic") && row == 2)
            wc->session().showRecordAtIndex(1);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->currentTableView();
        // Picked before the drop, because a drop on the List view may concern a record other than
        // the shown one. In the Basic view the row is a field, so the record is always the shown
        // one.
        const RecordDataPtr target =
            row >= 0 && mode == QLatin1String("List") ? wc->session().recordAtIndex(row) : wc->session().shownRecord();
        const plist::Date modifiedBefore = target->modifiedDate();
        const bool taken = dropOn(table, row, column, text, command ? Qt::ControlModifier : Qt::NoModifier);
        // In these rows a drop is either taken silently or refused with one beep, so the number of
        // beeps also tells which is expected.
        QCOMPARE(taken, beeps == 0);
        QCOMPARE(driver.beeps(), beeps);
        QCOMPARE(::values(wc), values);
        QCOMPARE(wc->document()->isDocumentEdited(), taken);
        // A refused drop starts no editing and stamps nothing; the checks above are enough.
        if (!taken)
            return;
        // The target cell is in editing with the dropped text selected, and its record stamped.
        QVERIFY(tc->isEditing());
        QCOMPARE(selectedText(tc->fieldEditor()), FieldEditor::cleanedText(text));
        QVERIFY2(!(target->modifiedDate() == modifiedBefore), "the changed record was not stamped modified");
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Moving "Baker" out of "Bob Baker" leaves "Bob " with its space: only the selected characters
    // go.
    void textDraggedOutOfTheEditedCell_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("values");
        QTest::newRow("moves") << false << "Ann Archer,Oslo,555-0101|Bob ,Rome,Baker|Cy Cole,,555-0303";
        QTest::newRow("with Option, copies") << true << "Ann Archer,Oslo,555-0101|Bob Baker,Rome,Baker|Cy Cole,,555-0303";
    }
    void textDraggedOutOfTheEditedCell()
    {
        QFETCH(bool, option);
        QFETCH(QString, values);
        TestDriver driver;
        EditorWindowController *wc = openSpec(inMode("Basic"));
        QVERIFY(wc);
        driver.advanceClock(1.1);
        wc->session().showRecordAtIndex(1);
        EditorTableController *tc = wc->editorTableController();
        clickCell(tc->basicTableView(), 0, 1);
        QVERIFY(tc->isEditing());
        FieldEditor *editor = tc->fieldEditor();
        // Position 4, length 5: in "Bob Baker" that skips "Bob " and covers "Baker".
        editor->setSelectedRange(text::TextRange{4, 5});
        QCOMPARE(selectedText(editor), QStringLiteral("Baker"));
        // The drag's source is the field editor itself: what the table is told on a drop.
        QVERIFY(tc->tableViewAcceptDropRowColumn(tc->basicTableView(), QStringLiteral("Baker"), 2, 1,
                                                 option ? Qt::AltModifier : Qt::NoModifier, editor));
        // Both ends of the move are compared at once: the cell the text left and the one it went
        // to.
        QCOMPARE(::values(wc), values);
        QCOMPARE(selectedText(editor), QStringLiteral("Baker"));
        // Editing has moved along with the text, from field 0 to the phone number.
        QCOMPARE(tc->currentField(), quint64(2));
        // The same cell once more is the field editor's business.
        QVERIFY(!tc->tableViewAcceptDropRowColumn(tc->basicTableView(), QStringLiteral("x"), 2, 1, Qt::ControlModifier,
                                                  editor));
        // One beep in the whole test.
        QCOMPARE(driver.beeps(), 1);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void windowsThatTakeNoEditsTakeNoDrops_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("beeps");
        QTest::newRow("a read-only datafile, silently") << "read-only" << 0;
        QTest::newRow("a locked record beeps") << "locked record" << 1;
    }
    void windowsThatTakeNoEditsTakeNoDrops()
    {
        QFETCH(QString, kind);
        QFETCH(int, beeps);
        TestDriver driver;
        Datafile spec = inMode("Basic");
        // The restriction is put into the datafile before it is written, so the window meets it on
        // opening.
        if (kind == QLatin1String("read-only"))
            spec.settings->insert(QStringLiteral("ReadOnly"), plist::Value(true));
        else if (kind == QLatin1String("locked record"))
            spec.records[1].locked = true;
        else
            QFAIL("unknown kind");
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        driver.advanceClock(1.1);
        wc->session().showRecordAtIndex(1);
        // Taken from the open window, so the comparison after the drop shows a change by the drop
        // alone.
        const QString before = ::values(wc);
        // Bob's phone number is empty, so the drop cannot be refused for a value already there,
        // only for the lock or the read-only setting.
        QCOMPARE(dropOn(wc->editorTableController()->basicTableView(), 2, 1, QStringLiteral("dropped")), false);
        QCOMPARE(::values(wc), before);
        QCOMPARE(driver.beeps(), beeps);
        QCOMPARE(wc->document()->isDocumentEdited(), false);
    }
};

NORVANE_TEST_MAIN(TestDrops)
#include "test_drops.moc"
