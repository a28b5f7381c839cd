// Switching between Basic and List view with the menu command: the editing
// position follows the field across hidden fields, the mode is stored, and a
// datafile without fields stays in List view.

#include "test_listview_support.h"

using namespace listtest;

namespace {

// Fields A (hidden in List view), B and C.
Datafile hiddenFirst()
{
    Datafile d;
    // The false hides the field in List view. Its columns are then B at 0 and C at 1, while Basic
    // view still has rows 0 to 2 for A, B and C.
    d.fields = {{QStringLiteral("A"), false}, {QStringLiteral("B")}, {QStringLiteral("C")}};
    d.records = {{{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")}, QStringLiteral("one")},
                 {{QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("c2")}, QStringLiteral("two")}};
    return d;
}

// Fields A, B (hidden in List view) and C, left in List view.
Datafile hiddenMiddle()
{
    Datafile d;
    d.fields = {{QStringLiteral("A")}, {QStringLiteral("B"), false}, {QStringLiteral("C")}};
    d.records = {{{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")}, QStringLiteral("one")}};
    // List view has A at column 0 and C at column 1, but C is row 2 in Basic view. That gap is
    // what listToBasicSkipsHiddenFields() crosses.
    return inListView(d);
}

}  // namespace

class TestViewSwitch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    EditorWindowController *openSpec(const Datafile &spec)
    {
        // Each call writes a new file, switch1.nv3, switch2.nv3 and so on, so a view mode stored
        // by one test or data row cannot reach the next.
        static int n = 0;
        return open(write(m_dir.filePath(QStringLiteral("switch%1.nv3").arg(++n)), spec));
    }

    static bool sendSwitch(EditorWindowController *wc)
    {
        return ActionRouter::sendAction(QStringLiteral("switchView:"), nullptr, wc->window());
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    void basicToListFollowsTheField_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("column");
        // C is field 2 and, with A hidden, column 1. A has no column, so the position goes to the
        // first one shown, which is B. B itself moves from row 1 to column 0.
        QTest::newRow("on C") << 2 << 1;
        QTest::newRow("on the hidden A") << 0 << 0;
        QTest::newRow("on B") << 1 << 0;
    }
    void basicToListFollowsTheField()
    {
        QFETCH(int, field);
        QFETCH(int, column);
        TestDriver driver;
        EditorWindowController *wc = openSpec(hiddenFirst());
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        // Basic view has one row for each field, with the values in column 1, so the field number
        // serves as the row.
        clickCell(tc->basicTableView(), field, 1);
        QVERIFY(sendSwitch(wc));
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        QCOMPARE(wc->settings()->mode(), QStringLiteral("List"));
        // currentField() counts in the view now in front: for C it was 2 in Basic view and is 1
        // here.
        QCOMPARE(tc->currentField(), quint64(column));
        QVERIFY(tc->listTableView()->isVisible());
        QCOMPARE(tc->listTableView()->selectedRow(), 0);
        // The new mode must also mark the settings as changed, not only alter them in memory.
        QVERIFY(wc->settings()->datafileSettingsDidChange());
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void listToBasicSkipsHiddenFields()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(hiddenMiddle());
        QVERIFY(wc);
        letTheWindowSave(driver);
        EditorTableController *tc = wc->editorTableController();
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        clickCell(tc->listTableView(), 0, 1);  // into the C column
        QCOMPARE(tc->currentField(), quint64(1));
        QVERIFY(sendSwitch(wc));
        QCOMPARE(tc->currentTableViewName(), EditorTableController::BasicMode);
        QCOMPARE(wc->settings()->mode(), QStringLiteral("Basic"));
        // The same field C, now counted with the hidden B: column 1 has become row 2. Carrying the
        // number over unchanged would land on B.
        QCOMPARE(tc->currentField(), quint64(2));
        QVERIFY(tc->basicTableView()->isVisible());
        // And back again.
        QVERIFY(sendSwitch(wc));
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void theShownRecordAndTheFocusStayBothWays()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(hiddenFirst());
        QVERIFY(wc);
        letTheWindowSave(driver);
        EditorTableController *tc = wc->editorTableController();
        QVERIFY(ActionRouter::sendAction(QStringLiteral("goToNextRecord:"), nullptr, wc->window()));
        // The record is kept to compare with after each switch, so the test notices a jump to
        // another record even if the position in the field is right.
        const RecordDataPtr shown = wc->session().shownRecord();
        QCOMPARE(shown->textString(), QStringLiteral("two"));
        clickCell(tc->basicTableView(), 2, 1);  // C of the second record
        QVERIFY(sendSwitch(wc));
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        QCOMPARE(wc->session().shownRecord(), shown);
        QCOMPARE(tc->listTableView()->selectedRow(), 1);
        // The switch must carry the open field editor along, not only the selection. Its text, c2,
        // shows that both the record and the field are the right ones.
        QVERIFY(tc->isEditing());
        QCOMPARE(tc->fieldEditor()->toPlainText(), QStringLiteral("c2"));
        QVERIFY(wc->tableViewActive());

        // From the freeform text: back in Basic view, the same record, the text still active.
        QTest::mouseClick(wc->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(wc->freeformTextAreaActive());
        QVERIFY(sendSwitch(wc));
        QCOMPARE(tc->currentTableViewName(), EditorTableController::BasicMode);
        QCOMPARE(wc->session().shownRecord(), shown);
        QCOMPARE(cell(tc->basicTableView(), 2, 1), QStringLiteral("c2"));
        // The table's position is translated even while the text has the focus: column 1 becomes
        // field 2 again.
        QCOMPARE(tc->currentField(), quint64(2));
        QVERIFY(wc->freeformTextAreaActive());
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("two"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void withoutFieldsTheCommandIsOffAndListViewStays()
    {
        TestDriver driver;
        Datafile d;
        d.records = {{{}, QStringLiteral("only text")}};
        EditorWindowController *wc = openSpec(d);
        QVERIFY(wc);
        // This datafile did not go through inListView(); having no fields is enough to open it in
        // List view.
        QCOMPARE(wc->settings()->mode(), QStringLiteral("List"));
        MenuItem item(QStringLiteral("Switch View"), QStringLiteral("switchView:"));
        MenuItemValidation validation(&item);
        QVERIFY(!ActionRouter::validateItem(validation, wc->window()));
        // A direct call goes past the validation that disables the menu item, so the method has to
        // refuse by itself.
        wc->switchView(nullptr);
        QCOMPARE(wc->editorTableController()->currentTableViewName(), EditorTableController::ListMode);
        QCOMPARE(driver.unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestViewSwitch)
#include "test_viewswitch.moc"
