// The List view's column widths as a person changes them: dragging a column's
// edge, clicking a header with modifier keys to fit columns to their cells or
// header texts, and every new width landing in the datafile's settings so
// that the next opening shows it again.

#include "test_listview_support.h"

#include "ListViewColumnWidths.h"
#include "QKStringMeasuringCategories.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"

#include <cmath>
#include <limits>

// Lets a plist::Value be carried in a test data column, as the "stored" column of
// widthsFromTheFile is.
Q_DECLARE_METATYPE(plist::Value)

using namespace listtest;

namespace {

// User default that decides whether a changed width marks the settings as changed. The drag test
// sets it and cleanup() removes it, so one row's choice does not reach the next.
const QString kNoUpdate = QStringLiteral("GeneralNoUpdateForViewChanges");

// Name and Telephone Number shown, Secret hidden between them; List sections Name, Telephone Number, Text.
Datafile contacts()
{
    // The hidden field makes section and field numbers differ: section 1 shows field 2. The texts
    // cover a line feed, a trailing carriage return and nothing at all, and the last record is
    // empty in every column.
    Datafile d;
    d.fields = {{QStringLiteral("Name")}, {QStringLiteral("Secret"), false}, {QStringLiteral("Telephone Number")}};
    d.records = {
        {{QStringLiteral("Alexandra Archibald-Smythe"), QStringLiteral("s1"), QStringLiteral("1")},
         QStringLiteral("A first line that is rather long\nsecond line")},
        {{QStringLiteral("Bo"), QStringLiteral("s2"), QStringLiteral("22")}, QStringLiteral("short\r")},
        {{QStringLiteral(""), QString(), QString()}, QString()},
    };
    return inListView(d);
}

// The field definition behind each List section (the text column: -1).
const int kDefinitionOfSection[] = {0, 2, -1};

// Unrounded width of the text. An empty text counts as 0 without being measured, so an empty cell
// adds nothing beyond the padding.
double widthOf(const QString &text, const QFont &font)
{
    return text.isEmpty() ? 0.0 : QKStringMeasuringCategories::widthOfStringWithFont(text, font);
}

}  // namespace

// Each test writes a datafile, opens it in List view, changes or reads the widths, and compares
// the table with the settings. The exception is whatOfTheTextIsFitted, which calls the text
// cutting directly and opens no window.
class TestListViewWidths : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Where openSpec() last wrote. The drag test needs it to read the stored file and open it
    // again after closing.
    QString m_lastPath;

    EditorWindowController *openSpec(const Datafile &spec)
    {
        // Counts across all tests of the run, so each call gets a file of its own: widths1.nv3,
        // widths2.nv3 and so on.
        static int n = 0;
        m_lastPath = write(m_dir.filePath(QStringLiteral("widths%1.nv3").arg(++n)), spec);
        return open(m_lastPath);
    }

    // Reads the settings in memory, not the file on disk. Section 1 leads to field definition 2
    // and its "Width"; the text column has no definition, so its width comes from the settings
    // themselves.
    double storedWidth(EditorWindowController *wc, int section) const
    {
        const int definition = kDefinitionOfSection[section];
        if (definition < 0)
            return double(wc->settings()->textColumnWidth());
        return wc->settings()->fields()->value(definition).toDictionary()->value(QStringLiteral("Width")).toReal();
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        // Runs after every data row, also after a failed one, so no window stays open for the
        // next. The default is removed last, so windows closed here still close under the row's
        // value.
        TestDriver driver;
        closeAll(driver);
        UserDefaults::standardUserDefaults().removeObjectForKey(kNoUpdate);
    }

    void draggingAColumnEdgeStoresItsWidth_data()
    {
        // A section number counts the shown columns, not the fields. Section 1 is the case that
        // fails if the hidden field is not skipped when the width is stored.
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("noUpdateForViewChanges");
        QTest::newRow("the first field") << 0 << false;
        QTest::newRow("a field after a hidden one") << 1 << false;
        QTest::newRow("the text column") << 2 << false;
        QTest::newRow("a field, view changes not kept") << 1 << true;
        QTest::newRow("the text column, view changes not kept") << 2 << true;
    }

    // Follows one width through all its places: the table, the settings in memory, the file after
    // closing, and the table of a second opening.
    void draggingAColumnEdgeStoresItsWidth()
    {
        QFETCH(int, section);
        QFETCH(bool, noUpdateForViewChanges);
        // Set in both cases and before the window opens, so the row does not depend on a value
        // left in the defaults.
        UserDefaults::standardUserDefaults().setBoolForKey(noUpdateForViewChanges, kNoUpdate);
        TestDriver driver;
        Datafile spec = contacts();
        // Closing then has nothing of its own to write into the settings.
        spec.settings->insert(QStringLiteral("OpenToFirstRecord"), plist::Value(true));
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        // Without this wait the window might not yet be allowed to save when it is closed below,
        // and the new width would be missing from the file.
        letTheWindowSave(driver);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *list = tc->listTableView();
        const QList<int> before{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)};
        // The later checks build on these starting widths: 120 is what a field goes back to when
        // view changes are not kept, and 300 is what the text column goes back to.
        QCOMPARE(before, (QList<int>{120, 120, 300}));

        dragSectionEdge(header(tc), section, 40);
        const int after = list->columnWidth(section);
        // The drag is 40, but 30 is enough here, so a few pixels lost at the edge do not matter.
        // The exact checks below use the width the table really reached.
        QVERIFY2(after >= before.at(section) + 30, qPrintable(QString::number(after)));
        // The width is in the settings at once (also when they are not marked changed); the
        // other columns keep theirs.
        QCOMPARE(storedWidth(wc, section), double(after));
        for (int other = 0; other < 3; ++other)
            if (other != section)
                QCOMPARE(list->columnWidth(other), before.at(other));
        // With view changes not kept, the new width is in the settings but they are not marked as
        // changed, which is why the file keeps the old one.
        QCOMPARE(wc->settings()->datafileSettingsDidChange(), !noUpdateForViewChanges);

        // Closing writes the settings; the next opening shows the width again.
        const QString path = m_lastPath;
        closeAll(driver);
        // For example, if section 1 went from 120 to 160, the file and the next opening should
        // have 160, or 120 when view changes are not kept.
        const int kept = noUpdateForViewChanges ? before.at(section) : after;
        const int definition = kDefinitionOfSection[section];
        const plist::Value onDisk = definition < 0 ? storedSetting(path, QStringLiteral("TextColumnWidth"))
                                                   : storedSetting(path, QStringLiteral("Width"), definition);
        // A key missing from the file reads as null. For the text column that means its default of
        // 300, so an untouched file passes when nothing was to be kept.
        QCOMPARE(onDisk.isNull() ? 300.0 : onDisk.toReal(), double(kept));
        EditorWindowController *again = open(path);
        QVERIFY(again);
        QCOMPARE(again->editorTableController()->listTableView()->columnWidth(section), kept);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Widths must outlast a reload with fewer rows, a switch to Basic view and a rebuild of the
    // tables.
    void widthsStayWhenTheRowsChange()
    {
        TestDriver driver;
        EditorWindowController *wc = openSpec(contacts());
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *list = tc->listTableView();
        dragSectionEdge(header(tc), 0, 50);
        // Taken after the drag, so a reset to the starting widths would show as a difference in
        // section 0.
        const QList<int> widths{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)};
        wc->session().catalog()->omitIdentifierRebuild(recordId(2), true);
        tc->reload();
        // Two of the three records are left. This proves the reload really changed the rows before
        // the widths are compared.
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE((QList<int>{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)}), widths);
        // Basic view keeps the List columns as they are, and a rebuild shows the stored widths.
        wc->settings()->setMode(EditorTableController::BasicMode);
        tc->changeMode(EditorTableController::BasicMode);
        wc->setupTables();
        QCOMPARE((QList<int>{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)}), widths);
        QCOMPARE(storedWidth(wc, 0), double(widths.at(0)));
    }

    void headerClicksFitColumns_data()
    {
        // Expected per section: '-' unchanged, 'c' fitted to its cells, 'h' fitted to its
        // header text, 'l' fitted to its cells then widened to its header text, '3' 300 wide.
        QTest::addColumn<int>("keys");  // Qt::KeyboardModifiers
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("expected");
        // The variables carry the Mac's key names. Qt there reports the Command key as
        // ControlModifier and the Control key as MetaModifier, so the two look swapped.
        const int option = Qt::AltModifier, control = Qt::MetaModifier, shift = Qt::ShiftModifier,
                  command = Qt::ControlModifier;
        QTest::newRow("no keys") << 0 << 0 << "---";
        QTest::newRow("Control alone") << control << 0 << "---";
        QTest::newRow("Shift alone") << shift << 2 << "---";
        // Option fits the clicked column to its cells, and adding Shift fits it to its header
        // instead. The other columns stay as they are.
        QTest::newRow("Option on a field") << option << 0 << "c--";
        QTest::newRow("Option on a field after a hidden one") << option << 1 << "-c-";
        QTest::newRow("Option on the text column") << option << 2 << "--c";
        QTest::newRow("Option-Shift on a field") << (option | shift) << 0 << "h--";
        QTest::newRow("Option-Shift on the text column") << (option | shift) << 2 << "--h";
        QTest::newRow("Option-Shift-Command counts as Option-Shift") << (option | shift | command) << 1 << "-h-";
        // From here on the click reaches all columns, whichever one was hit. Command gives the
        // fields the larger of both fits and sets the text column to 300; Option-Control works
        // like Option or Option-Shift, but on every column.
        QTest::newRow("Command") << command << 2 << "ll3";
        QTest::newRow("Option-Command") << (option | command) << 0 << "ll3";
        QTest::newRow("Option-Control") << (option | control) << 1 << "ccc";
        QTest::newRow("Option-Control-Command counts as Option-Control") << (option | control | command) << 0
                                                                         << "ccc";
        QTest::newRow("Option-Control-Shift") << (option | control | shift) << 2 << "hhh";
    }

    // Works out all three kinds of fit for each section from the font and the texts, then clicks
    // once and picks the expected width by the row's letter.
    void headerClicksFitColumns()
    {
        QFETCH(int, keys);
        QFETCH(int, clicked);
        QFETCH(QString, expected);
        TestDriver driver;
        const Datafile spec = contacts();
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        ZVTableView *list = tc->listTableView();
        const auto s = wc->settings();
        const QFont font = s->fieldsFont();
        // m is the smallest width a fit gives and p the padding added to a measured text. With a
        // font of size 13, m is 26 and p is 6, as 6.5 is rounded down.
        const double m = 2.0 * font.pointSizeF();
        const double p = std::floor(double(s->fieldsFontSize()) / 2.0);
        // The cells as the fitting measures them: the text up to its first line break.
        const QStringList texts{QStringLiteral("A first line that is rather long"), QStringLiteral("short"),
                                QString()};
        const QStringList titles{QStringLiteral("Name"), QStringLiteral("Telephone Number"), s->textName()};
        // Read before the click, because the click may change it and it limits the header fit
        // below.
        const double storedText = double(s->textColumnWidth());
        QList<double> content, head, larger;
        for (int section = 0; section < 3; ++section) {
            // Starting from m keeps a column of short or empty cells at the smallest width.
            double widest = m;
            for (int r = 0; r < spec.records.size(); ++r) {
                const QString value = section == 2 ? texts.at(r) : spec.records.at(r).values.at(kDefinitionOfSection[section]);
                widest = std::max(widest, p + widthOf(value, font));
            }
            content.append(widest);
            const double title = p + widthOf(titles.at(section), font);
            // The text column's header fit does not go beyond its stored width: with 300 stored, a
            // title of 350 gives 300. A field has no such limit, and a short title gives m in
            // both.
            head.append(section == 2 ? (title > storedText ? storedText : std::max(title, m)) : std::max(title, m));
            larger.append(section == 2 ? 300.0 : std::max(widest, title));
        }
        // Header texts and cells differ enough that every kind of fit shows.
        QCOMPARE_GT(content.at(0), head.at(0) + 20);
        // Section 0 has wider cells and section 1 a wider title, so the larger fit has to take the
        // cells in one and the title in the other.
        QCOMPARE_GT(head.at(1), content.at(1) + 20);
        QCOMPARE_NE(content.at(2), 300.0);
        QCOMPARE_NE(head.at(2), content.at(2));

        const QList<int> before{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)};
        clickHeader(header(tc), clicked, Qt::KeyboardModifiers(keys));
        bool anyChange = false;
        for (int section = 0; section < 3; ++section) {
            const QChar kind = expected.at(section);
            double want = before.at(section);
            if (kind == QLatin1Char('c'))
                want = content.at(section);
            else if (kind == QLatin1Char('h'))
                want = head.at(section);
            else if (kind == QLatin1Char('l'))
                want = larger.at(section);
            else if (kind == QLatin1Char('3'))
                want = 300.0;
            else if (kind != QLatin1Char('-'))
                QFAIL(qPrintable(QStringLiteral("unknown width kind ") + kind));
            const QString where = QStringLiteral("section %1").arg(section);
            // Fits are fractions while the table has whole pixels, so the expected width is
            // rounded to the nearest: 80.6 is shown as 81.
            QVERIFY2(list->columnWidth(section) == int(std::lround(want)),
                     qPrintable(where + QStringLiteral(": %1, expected %2").arg(list->columnWidth(section)).arg(want)));
            // What the settings hold is what the next opening shows.
            QVERIFY2(int(std::lround(storedWidth(wc, section))) == list->columnWidth(section),
                     qPrintable(where + QStringLiteral(": stored %1, shown %2")
                                            .arg(storedWidth(wc, section))
                                            .arg(list->columnWidth(section))));
            anyChange = anyChange || list->columnWidth(section) != before.at(section);
        }
        // A click that leaves every width as it was must not mark the settings as changed.
        QCOMPARE(s->datafileSettingsDidChange(), anyChange);
        // The hidden field keeps its width.
        QCOMPARE(s->fields()->value(1).toDictionary()->value(QStringLiteral("Width")).toReal(), 120.0);
    }

    void widthsFromTheFile_data()
    {
        // The same value as the first field's "Width" and as "TextColumnWidth".
        QTest::addColumn<plist::Value>("stored");
        // Fields and the text column treat bad values differently: a field falls to 0, while the
        // text column has a smallest width, or 300 when nothing is stored.
        QTest::addColumn<int>("fieldWidth");
        QTest::addColumn<int>("textWidth");  // -1: its smallest, twice the header's font size
        QTest::newRow("a whole number") << plist::Value(qint64(80)) << 80 << 80;
        QTest::newRow("a fraction") << plist::Value(80.6) << 81 << 81;
        QTest::newRow("missing") << plist::Value() << 0 << 300;
        QTest::newRow("not a number") << plist::Value(QStringLiteral("wide")) << 0 << -1;
        QTest::newRow("negative") << plist::Value(-50.0) << 0 << -1;
        // 1e12 and infinity are both beyond a 32-bit int, so the width has to be limited to 3000
        // before it becomes a whole number.
        QTest::newRow("huge") << plist::Value(1e12) << 3000 << 3000;
        QTest::newRow("infinite") << plist::Value(std::numeric_limits<double>::infinity()) << 3000 << 3000;
        // NaN compares false with every number, so a simple range check can let it through. It is
        // expected to end like a negative width.
        QTest::newRow("undefined") << plist::Value(std::numeric_limits<double>::quiet_NaN()) << 0 << -1;
    }

    void widthsFromTheFile()
    {
        QFETCH(plist::Value, stored);
        QFETCH(int, fieldWidth);
        QFETCH(int, textWidth);
        TestDriver driver;
        Datafile spec = contacts();
        // A null value stands for the missing key, so nothing is inserted here and "Width" is
        // removed below.
        if (!stored.isNull())
            spec.settings->insert(QStringLiteral("TextColumnWidth"), stored);
        const QString path = write(m_dir.filePath(QStringLiteral("odd-widths.nv3")), spec);
        // The first field's width as the file has it.
        auto root = plist::readFile(path)->toDictionary();
        // The definition is shared with root, not a copy: changing it changes what is written back
        // from root below. The window opens only after that.
        auto definition = root->dictionary(QStringLiteral("Settings"))->array(QStringLiteral("Fields"))->value(0).toDictionary();
        if (stored.isNull())
            definition->remove(QStringLiteral("Width"));
        else
            definition->insert(QStringLiteral("Width"), stored);
        QVERIFY(plist::writeXmlFile(path, plist::Value(root)));
        EditorWindowController *wc = open(path);
        QVERIFY(wc);
        ZVTableView *list = wc->editorTableController()->listTableView();
        QCOMPARE(list->columnWidth(0), fieldWidth);
        QCOMPARE(list->columnWidth(1), 120);
        // The smallest width comes from the header's font here, not from the fields' font. At 13
        // points it is 26.
        const int smallest = int(std::lround(2 * list->horizontalHeader()->font().pointSizeF()));
        QCOMPARE(list->columnWidth(2), textWidth < 0 ? smallest : textWidth);
        // A first column of width 0 must still hold its values; an odd width is no reason to lose
        // a cell.
        QCOMPARE(cell(list, 1, 0), QStringLiteral("Bo"));
    }

    void whatOfTheTextIsFitted_data()
    {
        // With a line feed, the text is cut there and nothing else is trimmed. Without one, a
        // single line break at the very end is dropped, and a carriage return in the middle stays.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("up to the first line feed") << QStringLiteral("abc\ndef\nghi") << QStringLiteral("abc");
        QTest::newRow("a carriage return before the line feed stays") << QStringLiteral("abc\r\ndef")
                                                                     << QStringLiteral("abc\r");
        QTest::newRow("one line ending in a carriage return") << QStringLiteral("abc\r") << QStringLiteral("abc");
        QTest::newRow("one line ending in a paragraph separator") << (QStringLiteral("abc") + QChar(0x2029))
                                                                  << QStringLiteral("abc");
        QTest::newRow("a carriage return inside one line") << QStringLiteral("a\rbc") << QStringLiteral("a\rbc");
        QTest::newRow("one line") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("nothing") << QString() << QString();
    }

    void whatOfTheTextIsFitted()
    {
        QFETCH(QString, text);
        QFETCH(QString, fitted);
        QCOMPARE(ListViewColumnWidths::textColumnFittingString(text), fitted);
    }

    void fittingWithOnlyTheTextColumn_data()
    {
        // Without fields the text column is section 0 and opens 3000 wide. Option fits leave it
        // so; Command still sets it to 300.
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("width");
        QTest::newRow("Option: nothing") << int(Qt::AltModifier) << 3000;
        QTest::newRow("Option-Control-Shift: nothing") << int(Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)
                                                       << 3000;
        QTest::newRow("Command: the text column becomes 300 wide") << int(Qt::ControlModifier) << 300;
    }

    void fittingWithOnlyTheTextColumn()
    {
        QFETCH(int, keys);
        QFETCH(int, width);
        TestDriver driver;
        Datafile spec;
        // The records have texts but no field values, to match a datafile without field
        // definitions.
        spec.records = {{{}, QStringLiteral("one")}, {{}, QStringLiteral("two")}};
        EditorWindowController *wc = openSpec(spec);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        // Checked before the click, so that an unchanged 3000 afterwards really means the click
        // did nothing.
        QCOMPARE(tc->listTableView()->columnWidth(0), 3000);
        clickHeader(header(tc), 0, Qt::KeyboardModifiers(keys));
        QCOMPARE(tc->listTableView()->columnWidth(0), width);
    }
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it has to be
// included after it.
NORVANE_TEST_MAIN(TestListViewWidths)
#include "test_listview_widths.moc"
