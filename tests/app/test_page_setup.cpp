// Page Setup, the print margins sheet and the zoom to printing width, worked
// as a person works them: the sheets' fields in inches and centimetres, the
// boxes a run offers, margins that leave no room refused, page setups kept per
// view in the datafile (and one another program wrote left alone), the
// window sized to the printed width in both views, and its freeform text
// then breaking its lines where the printed page breaks them.

#include "FakeScreen.h"
#include "PrintTestSupport.h"

#include "../operations/sheet_controls_test_support.h"

#include "editor/FreeformTextView.h"
#include "platform/widgets/Sheets.h"
#include "platform/widgets/WindowFrame.h"
#include "plist/PropertyList.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

using namespace printtest;

namespace {

// A new dictionary for each call, so settings changed in one window cannot reach another test. A
// datafile opened with it starts in the List view, and an empty dictionary gives the Basic view.
plist::DictionaryPtr listMode()
{
    auto settings = plist::Dictionary::make();
    settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
    return settings;
}

// Null for any other sheet, so a print margins sheet coming up in place of the zoom sheet is
// noticed by the callers' checks.
ZoomMarginsSheetController *zoomSheetOf(QWidget *dialog)
{
    return qobject_cast<ZoomMarginsSheetController *>(WindowController::controllerForWidget(dialog));
}

// Paragraphs of words of many lengths, each paragraph many lines long.
QString paragraphs(int count, int words)
{
    static const QStringList pool{"a", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog's", "extraordinarily",
                                  "long", "tail,", "while", "seven", "wizards", "quietly", "hum", "incomprehensible",
                                  "tunes", "at", "dawn."};
    QStringList text;
    for (int p = 0; p < count; ++p) {
        QStringList paragraph;
        // The choice of words is fixed, so line breaks can be repeated from run to run. The first
        // paragraph begins with indexes 0, 5, 10 and 16, "a over long hum": w / 3 adds the extra 1
        // from the fourth word on and keeps the sequence from repeating after 21 words. p * 7
        // starts the next paragraphs at "lazy" and "wizards"; the fourth starts at "a" again.
        for (int w = 0; w < words; ++w)
            paragraph.append(pool.at((p * 7 + w * 5 + w / 3) % pool.size()));
        text.append(paragraph.join(QLatin1Char(' ')));
    }
    return text.join(QLatin1Char('\n'));
}

// The text of each line the view shows, paragraph by paragraph.
QStringList shownLines(FreeformTextView *view)
{
    QTextDocument *doc = view->document();
    doc->documentLayout()->documentSize();  // laid out to its end
    QStringList lines;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (int i = 0; block.layout() && i < block.layout()->lineCount(); ++i) {
            // A line's start and length count from the beginning of its block, so they are applied
            // to the block's text and not to the whole document's.
            const QTextLine line = block.layout()->lineAt(i);
            // A line broken between words keeps the space at its end. Trimming removes it, and
            // empty lines are dropped, so the result can be compared with lines read from a PDF.
            const QString text = block.text().mid(line.textStart(), line.textLength()).trimmed();
            if (!text.isEmpty())
                lines.append(text);
        }
    return lines;
}

}  // namespace

// Each slot queues answers for the sheet and the print or page layout panel, sends the command
// through print(), and then compares the stored settings, the PDF or the window. Sizes are in
// points, 72 to the inch, unless a sheet shows inches or centimetres.
class PageSetupTest : public PrintTestBase {
    Q_OBJECT

    EditorWindowController *open(plist::DictionaryPtr settings = plist::Dictionary::make(), const QString &name = "Setup")
    {
        // Two fields and two records are enough here, since margins and paper do not depend on the
        // amount of data. The settings go into the datafile before it opens, so the window starts
        // with them.
        return openPrintDatafile(pathFor(name + QStringLiteral(".nv3")), {{"Name"}, {"City"}}, numberedRecords(2),
                                 std::move(settings));
    }

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup()
    {
        // The provider is shared by the whole process. An empty one takes its place after each
        // slot, or one test's printer margins would change the next test's printing.
        printing::setUnprintableMarginsProvider({});
        stopApplication();
    }

    void marginsSheetInEachUnit_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("inches");
        QTest::addColumn<QString>("centimetres");
        QTest::addColumn<QString>("typed");       // the top margin typed while centimetres show
        QTest::addColumn<QString>("backInInches");
        QTest::addColumn<double>("storedTop");

        // One centimetre is 72 / 2.54, about 28.35 points, and shows as 0.3937 inches; the 3 of
        // the next row is about 85.04 points and shows as 1.1811.
        QTest::newRow("Basic view")
            << "printCurrentRecord:" << "B=1 L=1 R=1 T=1 in" << "B=2.54 L=2.54 R=2.54 T=2.54 cm" << "1"
            << "B=1 L=1 R=1 T=0.3937 in" << 72.0 / 2.54;
        QTest::newRow("List view")
            << "printAllListViewRecords:" << "B=0.5 L=1 R=1 T=0.5 in" << "B=1.27 L=2.54 R=2.54 T=1.27 cm" << "3"
            << "B=0.5 L=1 R=1 T=1.1811 in" << 3 * 72.0 / 2.54;
        // Nothing is typed in this row, so going to centimetres and back must not alter the
        // margin: exactly 72 points are expected, not a value rounded by the display.
        QTest::newRow("switched back without typing: the same points")
            << "printAllContinuousBasicViewRecords:" << "B=1 L=1 R=1 T=1 in" << "B=2.54 L=2.54 R=2.54 T=2.54 cm"
            << "" << "B=1 L=1 R=1 T=1 in" << 72.0;
    }
    void marginsSheetInEachUnit()
    {
        QFETCH(QString, action);
        QFETCH(QString, inches);
        QFETCH(QString, centimetres);
        QFETCH(QString, typed);
        QFETCH(QString, backInInches);
        QFETCH(double, storedTop);
        // The view follows from the action, and it selects the starting settings, the options
        // expected to be enabled and the set of stored margins to read.
        const bool listView = action == QStringLiteral("printAllListViewRecords:");
        EditorWindowController *w = open(listView ? listMode() : plist::Dictionary::make());
        QVERIFY(w);
        QStringList seen;
        // The sheet's text is taken three times: as it opens, after the change to centimetres, and
        // after the return to inches. The order of these entries is the order compared below.
        answerMarginsSheet([&](PrintMarginsSheetController *sheet) {
            seen.append(shownMargins(sheet));
            QVERIFY(sheettest::click(sheet->centimetresButton()));
            seen.append(shownMargins(sheet));
            // The margin is typed while centimetres show, so the number has to be taken in that
            // unit and keep its length when inches return.
            if (!typed.isEmpty())
                typeMargin(sheet->marginsTopField(), typed);
            QVERIFY(sheettest::click(sheet->inchesButton()));
            seen.append(shownMargins(sheet));
            // The Basic view's options are the Basic view's only.
            QCOMPARE(sheet->printBoldFieldNamesCheck()->isEnabled(), !listView);
            QCOMPARE(sheet->dontPrintEmptyFieldsCheck()->isEnabled(), !listView);
            QCOMPARE(sheet->printRecordNumbersCheck()->isEnabled(), !listView);
            QVERIFY(sheet->printHeaderCheck()->isEnabled());
            QVERIFY(sheet->hideThisDialogCheck()->isEnabled());
        });
        m_driver->answerPrintPanel(pathFor(QStringLiteral("units.pdf")));
        QVERIFY(print(action));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(seen, (QStringList{inches, centimetres, backInInches}));
        const auto s = w->settings();
        const float top = listView ? s->listViewPrintTopMargin() : s->basicViewPrintTopMargin();
        // The stored margin is a float and cannot hold 72 / 2.54 exactly, so both sides are
        // rounded to thousandths of a point, 28346 for one centimetre.
        QCOMPARE(qRound(top * 1000), qRound(storedTop * 1000));
        // The unit showing when the sheet was accepted is stored with the view; the last button
        // clicked was inches.
        QCOMPARE(listView ? s->listViewPrintUseInches() : s->basicViewPrintUseInches(), true);
        // The Basic view options went back as they were shown.
        QCOMPARE(s->basicViewPrintBoldFieldNames(), false);
        QCOMPARE(pdftext::pageCount(pathFor(QStringLiteral("units.pdf"))), 1);
    }

    void marginsThatLeaveNoRoomAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");

        // US Letter is 8.5 by 11 inches and the other margins stay at 1. So 7.5 + 1 takes up the
        // whole width and 10 + 1 the whole height: margins that leave exactly nothing are refused
        // too. A left margin of 6 leaves 1.5 inches.
        QTest::newRow("left and right wider than the paper") << "marginsLeftField" << "7.5" << true;
        QTest::newRow("top and bottom taller than the paper") << "marginsTopField" << "10" << true;
        QTest::newRow("not a number") << "marginsRightField" << "wide" << true;
        QTest::newRow("a negative margin") << "marginsRightField" << "-1" << true;
        QTest::newRow("generous but possible") << "marginsLeftField" << "6" << false;
    }
    void marginsThatLeaveNoRoomAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        EditorWindowController *w = open();
        QVERIFY(w);
        // Set inside the sheet function and compared afterwards. They start opposite to what a
        // refused size gives, so such a row cannot pass with values never set.
        bool okEnabled = true, warned = false;
        m_driver->answerSheet([&](QWidget *dialog) {
            PrintMarginsSheetController *sheet = marginsSheetOf(dialog);
            QVERIFY(sheet);
            // The field is found by its object name, so one function can serve the left, right and
            // top margins.
            typeMargin(sheet->window()->findChild<QLineEdit *>(field), typed);
            okEnabled = sheet->okayButton()->isEnabled();
            warned = sheet->noRoomInfo()->isVisibleTo(dialog);
            // OK is clicked in every row. A disabled button ignores the click and the sheet stays
            // up, which the next test notices, and Cancel then ends it; an accepted sheet is
            // already gone.
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
            if (Sheets::isSheet(dialog))
                QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        // An answer for the print panel is queued only where printing is expected to get that far.
        if (!refused)
            m_driver->answerPrintPanel(pathFor(QStringLiteral("room.pdf")));
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(okEnabled, !refused);
        // The message about room belongs to margins that are real lengths. "wide" converts to 0
        // and "-1" is below 0, so both are refused without it, while 7.5 and 10 bring it up.
        QCOMPARE(warned, refused && typed.toDouble() > 0);
        QCOMPARE(m_driver->printPanels().size(), refused ? 0 : 1);
        // Accepting stores the left margin, while a refused and cancelled sheet leaves no such key
        // at all, not even one with the default value.
        QCOMPARE(w->settings()->settingExistsForKey(QStringLiteral("BVLeftMargin")), !refused);
    }

    void aPrinterRaisesMarginsToItsFloor()
    {
        // A printer that cannot print the top 30 points: 20 points become 31 without the header.
        printing::setUnprintableMarginsProvider([](const DatafilePrintInfo &) { return QMarginsF(0, 30, 0, 0); });
        EditorWindowController *w = open();
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("floor.pdf"));
        answerMarginsSheet([](PrintMarginsSheetController *sheet) {
            // 0.2778 inches times 72 is 20.0016, which the last check rounds to 20.
            typeMargin(sheet->marginsTopField(), QStringLiteral("0.2778"));  // 20 points
            QVERIFY(sheettest::click(sheet->printHeaderCheck()));
        });
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());
        // value(0) gives a default entry where a list is empty, so a PDF without the word fails
        // the check below and does not read past the end of a list.
        const pdftext::Word first = pdftext::pages(pdf).value(0).wordsMatching(QStringLiteral("Name:")).value(0);
        // The word's box may begin a little below the margin, hence a range of four points. Text
        // placed at the typed 20 points would fall outside it.
        QVERIFY2(first.box.top() >= 31.0 && first.box.top() < 35.0, qPrintable(QString::number(first.box.top())));
        // What was typed is kept; the floor applies to the print only.
        QCOMPARE(qRound(w->settings()->basicViewPrintTopMargin()), 20);
    }

    void hiddenSheetComesBackThroughTheSettings()
    {
        EditorWindowController *w = open();
        QVERIFY(w);
        // Both changes are made in one sheet: the new margin has to be stored although the sheet
        // is told not to come back.
        answerMarginsSheet([](PrintMarginsSheetController *sheet) {
            typeMargin(sheet->marginsLeftField(), QStringLiteral("2"));
            QVERIFY(sheettest::click(sheet->hideThisDialogCheck()));
        });
        m_driver->answerPrintPanel(pathFor(QStringLiteral("first.pdf")));
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QVERIFY(w->settings()->hideMargins());
        // The next run prints at once with what is stored.
        const QString second = pathFor(QStringLiteral("second.pdf"));
        // No answer for a margins sheet is queued for this run. The count of sheets below stays at
        // 1, the one from the first run.
        m_driver->answerPrintPanel(second);
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->sheets().size(), 1);
        const pdftext::Word name = pdftext::pages(second).value(0).wordsMatching(QStringLiteral("Name:")).value(0);
        // The 2 inches typed in the first run are 144 points, measured here as the left edge of
        // the first word on the page.
        QVERIFY2(qAbs(name.box.left() - 144.0) < 1.0, qPrintable(QString::number(name.box.left())));
        // The sheet shows itself again once the setting is off, with a clear hide box.
        w->settings()->setHideMargins(false);
        bool hideBoxClear = false;
        // Sheet answers are queued again only now, for the third run, when the sheet is expected.
        answerMarginsSheet([&](PrintMarginsSheetController *sheet) {
            hideBoxClear = !sheet->hideThisDialogCheck()->isChecked();
            // The margin of the first run is still there: hiding the sheet and showing it again
            // resets nothing.
            QCOMPARE(shownMargins(sheet), QStringLiteral("B=1 L=2 R=1 T=1 in"));
        });
        m_driver->answerPrintPanel(pathFor(QStringLiteral("third.pdf")));
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());
        QVERIFY(hideBoxClear);
    }

    void pageSetupIsKeptPerView()
    {
        EditorWindowController *w = open(listMode());
        QVERIFY(w);
        // Nothing printed yet: Page Setup opens on the Basic view's (the document's) page setup ...
        QSizeF offered;
        // The answer first notes the page it was offered and only then replaces it; the other way
        // round it would read back its own A4.
        m_driver->answerPageLayoutPanel([&offered](QPrinter *printer) {
            offered = printer->pageLayout().fullRect(QPageLayout::Point).size();
            printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(20, 20, 20, 20)));
        });
        QVERIFY(print(QStringLiteral("runPageLayout:")));
        QCOMPARE(unexpected(), QString());
        // 612 by 792 points is US Letter, 8.5 by 11 inches upright.
        QCOMPARE(offered, QSizeF(612, 792));
        // ... and stores the result as the List view's, the view the window shows.
        const auto s = w->settings();
        // The Basic view must still have no page setup of its own, although its page was the one
        // offered.
        QVERIFY(!s->basicViewPrintInfo());
        QVERIFY(s->listViewPrintInfo());
        // A4 on its side is 842 by 595 points. Rounding to whole points keeps fractions in the
        // stored size from mattering.
        QCOMPARE(s->listViewPrintInfo()->paperSize.toSize(), QSize(842, 595));
        QVERIFY(s->datafileSettingsDidChange());

        // The List view prints on it; a cancelled Page Setup changes nothing.
        const QString pdf = pathFor(QStringLiteral("landscape.pdf"));
        answerMarginsSheet();
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printAllListViewRecords:")));
        // The size is measured in the PDF itself, so the stored page setup has to reach the
        // printing and not only the settings.
        QCOMPARE(pdftext::pages(pdf).value(0).size.toSize(), QSize(842, 595));
        m_driver->cancelPageLayoutPanel();
        QVERIFY(print(QStringLiteral("runPageLayout:")));
        QCOMPARE(s->listViewPrintInfo()->paperSize.toSize(), QSize(842, 595));
        QCOMPARE(unexpected(), QString());
    }

    // With no printer, a datafile without a page setup prints on the paper the
    // system is set up for (here by PAPERSIZE), not on US Letter.
    void withoutAPrinterTheSystemsPaperIsTheDefault()
    {
        // Held in a named variable so that it lasts until the slot ends. It has to be set before
        // the datafile opens and still be set when the record is printed.
        const testsupport::ScopedEnvironment paper("PAPERSIZE", "a4");
        EditorWindowController *w = open();
        QVERIFY(w);
        QSizeF offered;
        // This answer only looks at the page and leaves the printer as it was, so what is offered
        // is the default alone.
        m_driver->answerPageLayoutPanel(
            [&offered](QPrinter *printer) { offered = printer->pageLayout().fullRect(QPageLayout::Point).size(); });
        QVERIFY(print(QStringLiteral("runPageLayout:")));
        // A4 upright, in whole points.
        QCOMPARE(offered.toSize(), QSize(595, 842));
        const QString pdf = pathFor(QStringLiteral("a4.pdf"));
        answerMarginsSheet();
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(pdftext::pages(pdf).value(0).size.toSize(), QSize(595, 842));
    }

    void aPageSetupWeCannotReadIsLeftAlone()
    {
        // The start of another system's archive: nothing this program reads as a page setup.
        const QByteArray foreign = QByteArray("bplist00") + QByteArray::fromHex("d40102030405060708090a0b0c0d0e0f");
        auto settings = plist::Dictionary::make();
        // Put in under the key of the Basic view's page setup, so the program comes upon it when
        // it looks for its own.
        settings->insert(QStringLiteral("BasicViewPrintInfo"), plist::Value(foreign));
        EditorWindowController *w = open(settings, QStringLiteral("Foreign"));
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("foreign.pdf"));
        answerMarginsSheet();
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());
        // Printed on the default paper; the stored data stays as it was, saved or not.
        QCOMPARE(pdftext::pages(pdf).value(0).size, QSizeF(612, 792));
        // Asked for as raw data with an empty default, so a value replaced or removed by printing
        // would differ from the bytes put in.
        QCOMPARE(w->settings()->objectForKeyDefaultValue(QStringLiteral("BasicViewPrintInfo"), plist::Value()).toData(),
                 foreign);
        // The datafile is saved and then read from disk, because data intact in memory could still
        // be lost or rewritten on saving.
        w->document()->forceSave();
        QVERIFY(m_driver->waitForIdle());
        const std::optional<plist::Value> root = plist::readFile(pathFor(QStringLiteral("Foreign.nv3")));
        // The result is empty when the file cannot be read, so it is checked before it is used.
        QVERIFY(root);
        QCOMPARE(root->toDictionary()->dictionary(QStringLiteral("Settings"))->value(QStringLiteral("BasicViewPrintInfo")).toData(),
                 foreign);
    }

    void zoomToPrintingWidth_data()
    {
        QTest::addColumn<bool>("listView");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("width");

        // US Letter on a printer whose printable area starts 18 points in and is 576 wide.
        QTest::newRow("Basic view, inch margins") << false << "" << "" << 484;
        // Two margins of 72 points leave 468 of the 612 points of US Letter. The Basic view row
        // above is 16 wider at the same margins.
        QTest::newRow("List view, inch margins") << true << "" << "" << 468;
        // 0.1 inch is 7.2 points, below the 18 the printer needs. The expected width fits a floor
        // of 19 on each side, 612 - 2 * 19 = 574, one point above the limit as in the top margin
        // test.
        QTest::newRow("margins below the printer's floor") << true << "0.1" << "0.1" << 574;
        // With the 16 points by which the Basic view is wider, 574 would become 590, so the
        // printable 576 is what limits it.
        QTest::newRow("never wider than the printable width") << false << "0.1" << "0.1" << 576;
    }
    void zoomToPrintingWidth()
    {
        QFETCH(bool, listView);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, width);
        printing::setUnprintableMarginsProvider([](const DatafilePrintInfo &) { return QMarginsF(18, 18, 18, 18); });
        const QRect visible(0, 0, 1024, 700);
        // The screen is replaced before the window opens and stays so until the slot ends. Its
        // 1024 by 700 has room for every expected width, so it limits only the height.
        const testsupport::FakeScreen screen(visible, testsupport::kTitleBarMargins);
        EditorWindowController *w = open(listView ? listMode() : plist::Dictionary::make());
        QVERIFY(w);
        QString shown;
        m_driver->answerSheet([&](QWidget *dialog) {
            ZoomMarginsSheetController *sheet = zoomSheetOf(dialog);
            QVERIFY2(sheet, "the zoom margins sheet is up");
            // Read before anything is typed: each view starts from margins of one inch, and this
            // sheet shows only left and right.
            shown = shownMargins(sheet);
            if (!left.isEmpty())
                typeMargin(sheet->marginsLeftField(), left);
            if (!right.isEmpty())
                typeMargin(sheet->marginsRightField(), right);
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QVERIFY(print(QStringLiteral("zoomToPrintingSize:")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(shown, QStringLiteral("L=1 R=1 in"));
        // As wide as the print; the whole frame, title bar included, as tall as the screen at its top left.
        QCOMPARE(w->window()->geometry().width(), width);
        QCOMPARE(w->window()->geometry().marginsAdded(testsupport::kTitleBarMargins).topLeft(), visible.topLeft());
        QCOMPARE(w->window()->geometry().marginsAdded(testsupport::kTitleBarMargins).height(), visible.height());
        // The margins entered are the view's print margins now, floors or not.
        const auto s = w->settings();
        const float stored = listView ? s->listViewPrintLeftMargin() : s->basicViewPrintLeftMargin();
        // Tenths of a point: one inch is 72 points and gives 720, while 0.1 inch is 7.2 points and
        // gives 72. The typed value is stored, not the floor the width was worked out from.
        QCOMPARE(qRound(stored * 10), left.isEmpty() ? 720 : 72);
        // The other view's margin keeps its default of one inch, so zooming changes only the view
        // that is shown.
        QCOMPARE(listView ? s->basicViewPrintLeftMargin() : s->listViewPrintLeftMargin(), 72.0f);
    }

    // Zoomed, the freeform text breaks its lines where the printed page does, at
    // any density of the screen, and keeps them at another scale.
    void zoomedTextBreaksLinesAsPrinted_data()
    {
        QTest::addColumn<QString>("left");  // centimetres typed in the zoom sheet; empty keeps the inch
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("enlarged");  // Enlarge Scale chosen after the zoom
        QTest::addColumn<bool>("nextRecord");  // Go to Next Record after the zoom

        // The rows differ in line width, in scale and in the record shown. Metric margins give a
        // width that is no whole number of points, where a small error in measuring could move a
        // word to another line.
        QTest::newRow("inch margins") << "" << "" << 0 << false;
        QTest::newRow("2 and 1.7 cm margins") << "2" << "1.7" << 0 << false;
        QTest::newRow("inch margins, then at 150%") << "" << "" << 2 << false;
        QTest::newRow("2 and 1.7 cm margins, then the next record") << "2" << "1.7" << 0 << true;
    }
    void zoomedTextBreaksLinesAsPrinted()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, enlarged);
        QFETCH(bool, nextRecord);
        auto settings = plist::Dictionary::make();
        // With this set, printing brings up no margins sheet and uses the margins the zoom stored.
        // The zoom sheet still has to appear, and it is the only sheet answered here.
        settings->insert(QStringLiteral("HideMargins"), plist::Value(true));
        // Without the header, the lines read from the PDF after the label are those of the text
        // alone.
        settings->insert(QStringLiteral("BVHeader"), plist::Value(false));
        // The two records differ in their number of paragraphs and words, so the lines of one
        // cannot pass for those of the other.
        EditorWindowController *w = openPrintDatafile(pathFor(QStringLiteral("Zoom.nv3")), {{"Name"}, {"City"}},
                                                      {{{"Ann", "Paris"}, paragraphs(3, 120)},
                                                       {{"Bob", "Rome"}, paragraphs(4, 90)}},
                                                      settings);
        QVERIFY(w);
        m_driver->answerSheet([&](QWidget *dialog) {
            ZoomMarginsSheetController *sheet = zoomSheetOf(dialog);
            QVERIFY2(sheet, "the zoom margins sheet is up");
            // Left and right are given together, so the left one alone decides whether the sheet
            // is switched to centimetres.
            if (!left.isEmpty()) {
                QVERIFY(sheettest::click(sheet->centimetresButton()));
                typeMargin(sheet->marginsLeftField(), left);
                typeMargin(sheet->marginsRightField(), right);
            }
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QVERIFY(print(QStringLiteral("zoomToPrintingSize:")));
        // Two steps bring the scale to 150%. The lines must then break at the same words, although
        // the text may become wider than the window.
        for (int i = 0; i < enlarged; ++i)
            QVERIFY(choose(QStringLiteral("increaseScale:")));
        if (nextRecord) {
            // The shortcut is sent to the window, which has to be active first. Index 1 shows that
            // it went from the first record to the second, whose text must be broken at the
            // printed width too.
            w->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w->window()));
            QTest::keyClick(w->window(), Qt::Key_Apostrophe, Qt::ControlModifier);
            QCOMPARE(w->session().indexOfShownRecord(), 1);
        }
        // The view's lines are taken before printing, so they show what the zoom alone produced.
        const QStringList shown = shownLines(w->freeformTextView());
        // At 100% every line is seen whole, without scrolling sideways.
        if (enlarged == 0)
            QCOMPARE(w->freeformTextView()->horizontalScrollBar()->maximum(), 0);

        const QString pdf = pathFor(QStringLiteral("zoomed.pdf"));
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());
        // The page's lines are compared as the PDF has them. Everything after the label has to be
        // the freeform text, so one more or one fewer line fails as well as a different break.
        const QStringList page = pdftext::rawLines(pdf);
        const qsizetype label = page.indexOf(QStringLiteral("Freeform Text Area:"));
        QVERIFY2(label >= 0, qPrintable(page.join(QLatin1Char('\n'))));
        // Guards against an empty proof: without any wrapping the text would be only three or four
        // lines, one for each paragraph.
        QVERIFY2(shown.size() > 15, qPrintable(QString::number(shown.size())));
        QCOMPARE(shown, page.mid(label + 1));
    }

    void aWindowSizedByHandLaysTheTextOutForItself()
    {
        EditorWindowController *w = openPrintDatafile(pathFor(QStringLiteral("Zoom.nv3")), {{"Name"}, {"City"}},
                                                      {{{"Ann", "Paris"}, paragraphs(2, 120)}});
        QVERIFY(w);
        // The sheet is ended with OK and nothing typed, so the zoom uses the default margins.
        m_driver->answerSheetWithCode(QKSheetController::NSModalResponseOK);
        QVERIFY(print(QStringLiteral("zoomToPrintingSize:")));
        QCOMPARE(unexpected(), QString());
        FreeformTextView *view = w->freeformTextView();
        // Kept for comparison, because the view lays its text out anew once the window changes
        // size.
        const QStringList zoomed = shownLines(view);
        // Made wider by hand, the window shows the text for its own width again.
        w->window()->resize(w->window()->width() + 300, w->window()->height());
        // Asking for the lines has the document laid out to its end, so the new width counts for
        // every paragraph.
        const QStringList widened = shownLines(view);
        QVERIFY2(widened.size() < zoomed.size(), qPrintable(QStringLiteral("%1 %2").arg(widened.size()).arg(zoomed.size())));
        const QTextLine first = view->document()->begin().layout()->lineAt(0);
        // Fewer lines alone would also come from a width only slightly larger. The first line has
        // to reach within 100 pixels of the view's edge, which leaves room for a long word that
        // went to the next line.
        QVERIFY2(first.naturalTextWidth() > view->viewport()->width() - 100,
                 qPrintable(QStringLiteral("%1 of %2").arg(first.naturalTextWidth()).arg(view->viewport()->width())));
    }

    void zoomSheetUnitsAndCancel()
    {
        EditorWindowController *w = open();
        QVERIFY(w);
        // Taken before the sheet opens, as the state that cancelling has to preserve.
        const QRect before = w->window()->geometry();
        QStringList seen;
        m_driver->answerSheet([&](QWidget *dialog) {
            ZoomMarginsSheetController *sheet = zoomSheetOf(dialog);
            QVERIFY(sheet);
            QVERIFY(sheettest::click(sheet->centimetresButton()));
            seen.append(shownMargins(sheet));
            // 9 and 2.54 cm make 11.54 of the 21.59 cm that US Letter is wide, so OK stays
            // enabled.
            typeMargin(sheet->marginsLeftField(), QStringLiteral("9"));
            seen.append(sheet->okayButton()->isEnabled() ? QStringLiteral("OK") : QStringLiteral("refused"));
            // 20 cm and 2.54 cm are wider than US Letter.
            typeMargin(sheet->marginsLeftField(), QStringLiteral("20"));
            // Asked again after the second number, since the button has to follow each change and
            // not only the first.
            seen.append(sheet->okayButton()->isEnabled() ? QStringLiteral("OK") : QStringLiteral("refused"));
            // Cancelled with a changed margin still in the field: neither the window's place and
            // size nor the settings may take anything from it.
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        QVERIFY(print(QStringLiteral("zoomToPrintingSize:")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(seen, (QStringList{"L=2.54 R=2.54 cm", "OK", "refused"}));
        QCOMPARE(w->window()->geometry(), before);
        QVERIFY(!w->settings()->settingExistsForKey(QStringLiteral("BVLeftMargin")));
    }
};

NORVANE_TEST_MAIN(PageSetupTest)
#include "test_page_setup.moc"
