// List view printing through the File menu: the table cut into row blocks and
// column groups for given paper, margins and column widths, checked against
// the page count and the text of each page of the PDF file.

#include "PrintTestSupport.h"

#include "editor/EditorTableView.h"

#include <QHeaderView>
#include <cmath>

using namespace printtest;

class PrintListTest : public PrintTestBase {
    Q_OBJECT

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    void pagination_data()
    {
        QTest::addColumn<QList<double>>("widths");   // a negative width: a hidden field
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<double>("sideMargin");      // left and right
        QTest::addColumn<bool>("header");
        QTest::addColumn<int>("records");
        QTest::addColumn<QList<QStringList>>("groups");  // the field names of each column group

        const QSizeF letter(612, 792);
        QTest::newRow("three narrow columns in one group")
            << QList<double>{100, 100, 100} << letter << 72.0 << true << 100
            << QList<QStringList>{{"F1", "F2", "F3"}};
        QTest::newRow("the same without the header: more rows on a page, all whole")
            << QList<double>{100, 100, 100} << letter << 72.0 << false << 100
            << QList<QStringList>{{"F1", "F2", "F3"}};
        QTest::newRow("200, 200 and 300 points on 450 make two groups")
            << QList<double>{200, 200, 300} << letter << 81.0 << true << 25
            << QList<QStringList>{{"F1", "F2"}, {"F3"}};
        QTest::newRow("landscape A4 takes 650 points in one")
            << QList<double>{200, 200, 250} << QSizeF(842, 595) << 72.0 << true << 25
            << QList<QStringList>{{"F1", "F2", "F3"}};
        QTest::newRow("a hidden field prints no column")
            << QList<double>{200, -300, 200} << letter << 81.0 << true << 40
            << QList<QStringList>{{"F1", "F3"}};
        QTest::newRow("a first column wider than the page has a group of its own")
            << QList<double>{500, 100} << letter << 72.0 << true << 10
            << QList<QStringList>{{"F1"}, {"F2"}};
    }
    void pagination()
    {
        QFETCH(QList<double>, widths);
        QFETCH(QSizeF, paper);
        QFETCH(double, sideMargin);
        QFETCH(bool, header);
        QFETCH(int, records);
        QFETCH(QList<QStringList>, groups);

        QList<FieldSpec> fields;
        for (int f = 0; f < widths.size(); ++f)
            fields.append(FieldSpec{QStringLiteral("F%1").arg(f + 1), std::abs(widths.at(f)), widths.at(f) > 0});
        QList<RecordSpec> rows;
        for (int r = 1; r <= records; ++r) {
            QStringList values;
            for (int f = 1; f <= widths.size(); ++f)
                values.append(QStringLiteral("v%1r%2").arg(f).arg(r));
            rows.append(RecordSpec{values, QString()});
        }
        DatafilePrintInfo page;
        page.paperSize = paper;
        page.orientation = paper.width() > paper.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
        auto settings = plist::Dictionary::make();
        settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        settings->insert(QStringLiteral("HideMargins"), plist::Value(true));
        settings->insert(QStringLiteral("LVLeftMargin"), plist::Value(sideMargin));
        settings->insert(QStringLiteral("LVRightMargin"), plist::Value(sideMargin));
        settings->insert(QStringLiteral("LVHeader"), plist::Value(header));
        settings->insert(QStringLiteral("ListViewPrintInfo"), plist::Value(page.toData()));
        EditorWindowController *w =
            openPrintDatafile(pathFor(QStringLiteral("Table.nv3")), fields, rows, settings);
        QVERIFY(w);

        // What the table shows decides: its row height, and its columns as wide as the fields say.
        ZVTableView *table = w->editorTableController()->listTableView();
        int shownColumn = 0;
        for (double width : std::as_const(widths))
            if (width > 0)
                QCOMPARE(double(table->horizontalHeader()->sectionSize(shownColumn++)), width);
        const double rowHeight = table->verticalHeader()->defaultSectionSize();
        // The List view's half-inch top and bottom margins, above the floors of a PDF file.
        const double printableHeight = paper.height() - 36.0 - 36.0;
        // Rows below 18 points of the page header, or below half a row without it;
        // never more than fit whole below the header row.
        const int rowsPerPage =
            std::min(int(header ? (printableHeight - 18.0) / rowHeight : (printableHeight - rowHeight / 1.9) / rowHeight),
                     int(printableHeight / rowHeight) - 1);
        const int blocks = (records + rowsPerPage - 1) / rowsPerPage;

        const QString pdf = pathFor(QStringLiteral("table.pdf"));
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printAllListViewRecords:")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList());
        QCOMPARE(pdftext::pageCount(pdf), blocks * int(groups.size()));

        const QList<pdftext::Page> pages = pdftext::pages(pdf);
        QCOMPARE(pages.first().size, paper);
        for (int b = 0; b < blocks; ++b) {
            const int first = b * rowsPerPage + 1;
            const int last = std::min(records, first + rowsPerPage - 1);
            for (int g = 0; g < groups.size(); ++g) {
                const pdftext::Page &p = pages.at(b * groups.size() + g);
                const QString text = p.text();
                const QString where = QStringLiteral("block %1 group %2: %3").arg(b).arg(g).arg(text.left(300));
                // The titles of the group's columns, and the values of its first and last record.
                for (const QString &name : groups.at(g)) {
                    QVERIFY2(!p.wordsMatching(name).isEmpty(), qPrintable(where));
                    const QString f = name.mid(1);
                    QVERIFY2(!p.wordsMatching(QStringLiteral("v%1r%2").arg(f).arg(first)).isEmpty(), qPrintable(where));
                    QVERIFY2(!p.wordsMatching(QStringLiteral("v%1r%2").arg(f).arg(last)).isEmpty(), qPrintable(where));
                    QVERIFY2(p.wordsMatching(QStringLiteral("v%1r%2").arg(f).arg(last + 1)).isEmpty(), qPrintable(where));
                }
                for (int other = 0; other < groups.size(); ++other)
                    for (const QString &name : groups.at(other))
                        if (other != g)
                            QVERIFY2(p.wordsMatching(name).isEmpty(), qPrintable(where));
                QCOMPARE(text.contains(QStringLiteral("Page %1 of %2").arg(b * groups.size() + g + 1).arg(pages.size())),
                         header);
                // The page breaks between rows: each row's cell (its value centred in it) ends above the bottom margin.
                for (const pdftext::Word &value : p.words)
                    if (value.text.startsWith(QLatin1Char('v')))
                        QVERIFY2(value.box.center().y() + rowHeight / 2 <= paper.height() - 36.0 + 1.0,
                                 qPrintable(QStringLiteral("%1 at %2, %3").arg(value.text).arg(value.box.top()).arg(where)));
            }
        }
        // The table starts at the left margin and its header row right under the top margin.
        const pdftext::Word title = pages.first().wordsMatching(groups.first().first()).value(0);
        QVERIFY2(title.box.left() > sideMargin && title.box.left() < sideMargin + 4.0,
                 qPrintable(QString::number(title.box.left())));
        QVERIFY2(title.box.top() > 36.0 && title.box.bottom() < 36.0 + rowHeight + 1.0,
                 qPrintable(QString::number(title.box.top())));
    }

    void withoutFieldsTheTextPrintsContinuously()
    {
        auto settings = plist::Dictionary::make();
        settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
        EditorWindowController *w = openPrintDatafile(pathFor(QStringLiteral("Notes.nv3")), {},
                                                      {{{}, "First note"}, {{}, "Second note"}}, settings);
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("notes.pdf"));
        answerMarginsSheet([](PrintMarginsSheetController *sheet) {
            // A datafile without fields has neither empty fields nor names to make bold.
            QVERIFY(!sheet->dontPrintEmptyFieldsCheck()->isEnabled());
            QVERIFY(!sheet->printBoldFieldNamesCheck()->isEnabled());
            QVERIFY(sheet->printRecordNumbersCheck()->isEnabled());
        });
        m_driver->answerPrintPanel(pdf);
        // The List view command is for datafiles with fields; the run itself falls back.
        DatafilePrinting::forDocument(w->document())->printAllListViewRecordsListTableView(w, nullptr);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        const QString text = pdftext::pages(pdf).value(0).text();
        QVERIFY2(text.contains(QStringLiteral("First note ") + QString(50, QLatin1Char('-')) + QStringLiteral(" Second note")),
                 qPrintable(text));
    }
};

NORVANE_TEST_MAIN(PrintListTest)
#include "test_print_list.moc"
