// Row heights of the editor tables: the height from the fields font, and Basic
// rows that grow with wrapped values (by estimate or by laying the text out),
// also while the user types.

#include "test_fieldtable_support.h"

#include "FieldEditor.h"

#include <QFontDatabase>

using namespace tabletest;

// Checks row heights at two levels: EditorTableController's static height functions with plain
// numbers, and the Basic table of a real editor window. For the window tests, openWrapping writes
// a datafile with the wrapping settings and a chosen first value and opens it. Those tests take
// the height of one row, h, from the controller and compare the table's rows with it, before and
// after typing, resizing, changing records or calling updateLineWrapping. cleanup closes the
// documents after each test, so the next one starts with its own window and file.
class TestFieldTableHeights : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The settings go into the file before it is opened, so the window starts with them. Callers
    // check the result for null before using it.
    EditorWindowController *openWrapping(bool wrapping, bool live, qint64 criterion, const QString &longValue)
    {
        // Static, so that data rows sharing m_dir get different names: wrap1.nv3, wrap2.nv3 and so
        // on.
        static int n = 0;
        Datafile spec = people();
        spec.records[0].values[0] = longValue;
        spec.settings->insert(QStringLiteral("FieldWrapping"), plist::Value(wrapping));
        spec.settings->insert(QStringLiteral("LiveFieldWrapping"), plist::Value(live));
        spec.settings->insert(QStringLiteral("FieldWrappingCriterion"), plist::Value(criterion));
        return open(write(m_dir.filePath(QStringLiteral("wrap%1.nv3").arg(++n)), spec));
    }

    // words(3) gives "word0 word1 word2". The spaces leave places to wrap at, and words(120) comes
    // to 849 characters.
    static QString words(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QStringLiteral("word%1").arg(i);
        return list.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        TestDriver driver;
        closeAll(driver);
    }

    void wrappedRowHeight_data()
    {
        QTest::addColumn<float>("columnWidth");
        QTest::addColumn<float>("valueWidth");
        QTest::addColumn<qint64>("criterion");
        QTest::addColumn<float>("laidOut");
        QTest::addColumn<int>("rows");  // the height in row heights of 22
        QTest::newRow("estimate: narrower than the column") << 100.f << 99.f << qint64(1) << 0.f << 1;
        // 100 / 100 is 1 and one row is added, giving 2; 99 / 100 truncates to 0 and gives 1.
        QTest::newRow("estimate: exactly as wide counts as two lines") << 100.f << 100.f << qint64(1) << 0.f << 2;
        QTest::newRow("estimate: the laid-out height is not asked") << 100.f << 50.f << qint64(1) << 500.f << 1;
        QTest::newRow("laid out: empty value") << 100.f << 0.f << qint64(0) << 18.f << 1;
        // The estimate is 2 + 1 = 3 rows, and 3 * 22 = 66 just holds the laid-out height, so no
        // row is added.
        QTest::newRow("laid out: 2.5 columns within three rows") << 100.f << 250.f << qint64(0) << 66.f << 3;
        // 66.5 no longer fits into 66, so a fourth row is needed: heights go up in whole rows, not
        // by the missing half pixel.
        QTest::newRow("laid out: a little more than three rows") << 100.f << 250.f << qint64(0) << 66.5f << 4;
        // The estimate is one row, but 4 * 22 = 88 is under 100 and 5 * 22 = 110 holds it.
        QTest::newRow("laid out: taller than the estimate grows row by row") << 100.f << 50.f << qint64(0) << 100.f
                                                                             << 5;
        // A column width of 0 can't be divided by; the result is a single row whatever the value
        // needs.
        QTest::newRow("no width yet") << 0.f << 250.f << qint64(0) << 66.f << 1;
    }

    void wrappedRowHeight()
    {
        QFETCH(float, columnWidth);
        QFETCH(float, valueWidth);
        QFETCH(qint64, criterion);
        QFETCH(float, laidOut);
        QFETCH(int, rows);
        QCOMPARE(EditorTableController::wrappedRowHeight(22.f, columnWidth, valueWidth, criterion, laidOut), rows * 22);
    }

    void rowHeightFromTheFont()
    {
        // Without this font Qt would substitute another one, whose metrics would not give 22.
        if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
            QSKIP("DejaVu Sans is not installed");
        // 12 points at 96 dpi: ascent + descent 18.64; 3 + 18.64 + 0.5 truncated is 22, above the "Tg" height.
        QFont font(QStringLiteral("DejaVu Sans"));
        // 12 points are 16 pixels at 96 dpi; at another resolution the expected height would
        // differ.
        font.setPointSizeF(12);
        QCOMPARE(EditorTableController::rowHeightForFont(font), 22.f);
    }

    void rowsWrapLongValues_data()
    {
        QTest::addColumn<bool>("wrapping");
        QTest::addColumn<qint64>("criterion");
        QTest::addColumn<bool>("grows");
        // The value is as long as in the other rows, so the setting alone keeps this one at a
        // single row.
        QTest::newRow("no wrapping") << false << qint64(0) << false;
        QTest::newRow("laid out") << true << qint64(0) << true;
        QTest::newRow("estimated") << true << qint64(1) << true;
    }

    void rowsWrapLongValues()
    {
        QFETCH(bool, wrapping);
        QFETCH(qint64, criterion);
        QFETCH(bool, grows);
        TestDriver driver;
        EditorWindowController *wc = openWrapping(wrapping, false, criterion, words(120));
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        // The controller's height can be fractional while table rows are whole pixels, so it is
        // rounded up.
        const int h = int(std::ceil(tc->listViewRowHeight()));
        // h is a divisor below, and a height of 0 would also let the comparisons with multiples of
        // h pass too easily.
        QCOMPARE_GT(h, 0);
        // Short values keep one row.
        QCOMPARE(table->rowHeight(1), h);
        QCOMPARE(table->rowHeight(2), h);
        if (!grows) {
            QCOMPARE(table->rowHeight(0), h);
            return;
        }
        // A lower bound, because the exact number of rows depends on the font and the column
        // width; the remainder then shows that the height is whole rows.
        QCOMPARE_GE(table->rowHeight(0), 3 * h);
        QCOMPARE(table->rowHeight(0) % h, 0);
        // A narrower value column needs more rows.
        const int wide = table->rowHeight(0);
        wc->window()->resize(wc->window()->width() / 2, wc->window()->height());
        // The new layout may come with later events, so this keeps processing them until the row
        // has grown or the time is up.
        QTRY_VERIFY(table->rowHeight(0) > wide);
        QCOMPARE(table->rowHeight(0) % h, 0);
        // Another record's short value gets one row again.
        wc->session().showRecordAtIndex(1);
        // Row 0 now shows "Bob Baker", so the height has to shrink as well as grow.
        QCOMPARE(table->rowHeight(0), h);
    }

    void liveWrappingGrowsTheRowWhileTyping()
    {
        TestDriver driver;
        EditorWindowController *wc = openWrapping(true, true, 0, QStringLiteral("short"));
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        const int h = int(std::ceil(tc->listViewRowHeight()));
        clickCell(table, 0, 1);
        FieldEditor *editor = tc->fieldEditor();
        // Puts the caret after "short" wherever the click left it, so the typing below is
        // appended.
        QTest::keyClick(editor, Qt::Key_End);
        QCOMPARE(table->rowHeight(0), h);
        QTest::keyClicks(editor, QStringLiteral(" ") + words(80));
        QCOMPARE_GE(table->rowHeight(0), 2 * h);
        // Still the same cell in editing, with the caret after what was typed.
        QVERIFY(tc->isEditing());
        QCOMPARE(editor->string(), QStringLiteral("short ") + words(80));
        QCOMPARE(editor->textCursor().position(), editor->string().size());
        // The editor has to grow along with its cell, or part of the typed text would lie outside
        // it.
        QCOMPARE(editor->geometry(), table->visualRect(table->model()->index(0, 1)));
        // Nothing reached the record yet.
        QCOMPARE(fieldValue(wc->session().shownRecord(), 0), QStringLiteral("short"));
    }

    void wrappingWithoutLiveWaitsForTheCommand()
    {
        TestDriver driver;
        EditorWindowController *wc = openWrapping(true, false, 0, QStringLiteral("short"));
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *table = tc->basicTableView();
        const int h = int(std::ceil(tc->listViewRowHeight()));
        clickCell(table, 0, 1);
        FieldEditor *editor = tc->fieldEditor();
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral(" ") + words(80));
        // The same typing makes the row grow when live wrapping is on.
        QCOMPARE(table->rowHeight(0), h);
        // A selection away from the end of the text, where typing left the caret, so that losing
        // it during the update would show.
        editor->setSelectedRange({2, 3});
        tc->updateLineWrapping(nullptr);
        QCOMPARE_GE(table->rowHeight(0), 2 * h);
        QVERIFY(tc->isEditing());
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(editor->selectedRange(), (text::TextRange{2, 3}));
        QCOMPARE(editor->string(), QStringLiteral("short ") + words(80));
    }
};

NORVANE_TEST_MAIN(TestFieldTableHeights)
#include "test_fieldtable_heights.moc"
