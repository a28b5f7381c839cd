// Printing through the File menu as a person prints: the margins sheet and the
// print dialog answered, the PDF file read back by poppler-utils (pages, text
// in order, page header and footer, margins measured from the words' boxes),
// and what a cancelled or failed job leaves behind.

#include "PrintTestSupport.h"

#include "../operations/sheet_controls_test_support.h"

#include "editor/FreeformTextView.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/EditorProgressSheet.h"
#include "text/Rtfd.h"

#include <QFile>
#include <QTextCursor>

using namespace printtest;

namespace {

// Paragraphs of words each written once ("r1p2w017": record 1, paragraph 2, word 17),
// long enough to run over several pages.
QStringList uniqueWords(int record, int paragraphs, int words)
{
    QStringList all;
    for (int p = 1; p <= paragraphs; ++p)
        for (int w = 1; w <= words; ++w)
            all.append(QStringLiteral("r%1p%2w%3").arg(record).arg(p).arg(w, 3, 10, QLatin1Char('0')));
    return all;
}

QString paragraphsOf(const QStringList &words, int paragraphs)
{
    QStringList text;
    const qsizetype each = words.size() / paragraphs;
    for (int p = 0; p < paragraphs; ++p)
        text.append(words.mid(p * each, each).join(QLatin1Char(' ')));
    return text.join(QLatin1Char('\n'));
}

// Where the words printed first differ from the words of the text, or nothing.
QString firstDifference(const QStringList &expected, const QStringList &printed)
{
    for (qsizetype i = 0; i < std::max(expected.size(), printed.size()); ++i)
        if (expected.value(i) != printed.value(i))
            return QStringLiteral("word %1: %2 expected, %3 printed (then %4)")
                .arg(i)
                .arg(expected.value(i, QStringLiteral("nothing")), printed.value(i, QStringLiteral("nothing")),
                     printed.mid(i + 1, 4).join(QLatin1Char(' ')));
    return QString();
}

}  // namespace

class PrintingTest : public PrintTestBase {
    Q_OBJECT

    QList<FieldSpec> namePhone() const { return {{"Name"}, {"Phone"}}; }

    EditorWindowController *open(const QList<FieldSpec> &fields, const QList<RecordSpec> &records,
                                 plist::DictionaryPtr settings = plist::Dictionary::make())
    {
        EditorWindowController *w = openPrintDatafile(pathFor(QStringLiteral("Contacts.nv3")), fields, records,
                                                      std::move(settings));
        if (w) {
            w->window()->activateWindow();
            if (!QTest::qWaitForWindowActive(w->window()))
                qWarning("the datafile's window did not become active");
        }
        return w;
    }

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    void fileMenuHoldsThePrintCommands()
    {
        QStringList titles;
        for (QAction *a : m_controller->mainMenu()->menuNamed(QStringLiteral("File"))->actions())
            if (a->text().contains(QStringLiteral("Print")) || a->text().startsWith(QStringLiteral("Page")))
                titles.append(a->text() + (a->shortcut().isEmpty() ? QString() : QLatin1Char(' ') + a->shortcut().toString()));
        QCOMPARE(titles, (QStringList{"Page Setup... Ctrl+Shift+P", "Print Current Record... Ctrl+P", "Print Selection...",
                                      "Print Selected Records One by One...", "Print Selected Records Continuously...",
                                      "Print List View..."}));
        QVERIFY(menuItem(QStringLiteral("zoomToPrintingSize:")));
    }

    void printCurrentRecordWithItsKey()
    {
        EditorWindowController *w =
            open(namePhone(), {{{"Ann", "555 1234"}, "First line\nSecond line"}, {{"Bob", "777"}, ""}});
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("record.pdf"));
        answerMarginsSheet();
        m_driver->answerPrintPanel(pdf);
        QTest::keyClick(w->window(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList());
        QCOMPARE(m_driver->printPanels(), QStringList{"Contacts"});

        QCOMPARE(pdftext::pageCount(pdf), 1);
        QCOMPARE(pdftext::info(pdf, QStringLiteral("Title")), QStringLiteral("Contacts"));
        const QList<pdftext::Page> pages = pdftext::pages(pdf);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().size, QSizeF(612, 792));
        const QString text = pages.first().text();
        // The header (title, date), the record, the footer, in reading order.
        QVERIFY2(text.startsWith(QStringLiteral("Contacts ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Name: Ann Phone: 555 1234 Freeform Text Area: First line Second line "
                                              "Page 1 of 1")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Bob")), qPrintable(text));
        // Inch margins: the text starts an inch from the left and the top.
        const pdftext::Word name = pages.first().wordsMatching(QStringLiteral("Name:")).value(0);
        QVERIFY2(qAbs(name.box.left() - 72.0) < 1.0, qPrintable(QString::number(name.box.left())));
        QVERIFY2(name.box.top() >= 72.0 && name.box.top() < 76.0, qPrintable(QString::number(name.box.top())));
        // The page header sits in the 18 points above the text.
        const pdftext::Word title = pages.first().wordsMatching(QStringLiteral("Contacts")).value(0);
        QVERIFY2(title.box.bottom() <= 72.0 && title.box.top() >= 54.0, qPrintable(QString::number(title.box.top())));
    }

    void marginsAndOptionsComeFromTheSheet_data()
    {
        QTest::addColumn<bool>("header");
        QTest::addColumn<QString>("left");  // typed in centimetres
        QTest::addColumn<double>("leftPoints");

        QTest::newRow("2 cm with the header") << true << "2" << 72.0 * 2 / 2.54;
        QTest::newRow("5 cm without the header") << false << "5" << 72.0 * 5 / 2.54;
    }
    void marginsAndOptionsComeFromTheSheet()
    {
        QFETCH(bool, header);
        QFETCH(QString, left);
        QFETCH(double, leftPoints);
        EditorWindowController *w = open(namePhone(), {{{"Ann", ""}, ""}});
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("margins.pdf"));
        answerMarginsSheet([&](PrintMarginsSheetController *sheet) {
            QVERIFY(sheettest::click(sheet->centimetresButton()));
            typeMargin(sheet->marginsLeftField(), left);
            typeMargin(sheet->marginsTopField(), QStringLiteral("5"));
            if (!header)
                QVERIFY(sheettest::click(sheet->printHeaderCheck()));
            QVERIFY(sheettest::click(sheet->dontPrintEmptyFieldsCheck()));
            QVERIFY(sheettest::click(sheet->printRecordNumbersCheck()));
        });
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());

        const pdftext::Page page = pdftext::pages(pdf).value(0);
        const QString text = page.text();
        QVERIFY2(text.contains(QStringLiteral("Record number: 1 Name: Ann")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Phone")), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("Page 1 of 1")), header);
        const pdftext::Word first = page.wordsMatching(QStringLiteral("Record")).value(0);
        QVERIFY2(qAbs(first.box.left() - leftPoints) < 1.0, qPrintable(QString::number(first.box.left())));
        QVERIFY2(qAbs(first.box.top() - 72.0 * 5 / 2.54) < 4.0, qPrintable(QString::number(first.box.top())));
        // What the sheet said is the datafile's now, in the unit chosen.
        const auto s = w->settings();
        QCOMPARE(qRound(s->basicViewPrintLeftMargin() * 100), qRound(leftPoints * 100));
        QCOMPARE(s->basicViewPrintUseInches(), false);
        QCOMPARE(s->basicViewPrintHeader(), header);
        QCOMPARE(s->basicViewDontPrintEmptyFields(), true);
        QCOMPARE(s->basicViewPrintRecordNumbers(), true);
        QVERIFY(s->datafileSettingsDidChange());
    }

    void continuousRunPrintsEverySelectedRecord()
    {
        QList<RecordSpec> records = numberedRecords(60);
        EditorWindowController *w = open({{"Name"}, {"City"}}, records);
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("all.pdf"));
        answerMarginsSheet();
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printAllContinuousBasicViewRecords:")));
        QCOMPARE(unexpected(), QString());
        const int pageCount = pdftext::pageCount(pdf);
        QVERIFY2(pageCount >= 2, qPrintable(QString::number(pageCount)));
        const QList<pdftext::Page> pages = pdftext::pages(pdf);
        QString all;
        for (int p = 0; p < pages.size(); ++p) {
            const QString text = pages.at(p).text();
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pageCount)), qPrintable(text));
            all += text + QLatin1Char(' ');
        }
        // Every record once, in selection order, with a separator line between two.
        qsizetype at = 0;
        for (int i = 1; i <= 60; ++i) {
            const qsizetype found = all.indexOf(QStringLiteral("Name: Name%1 City: City%1 ").arg(i), at);
            QVERIFY2(found >= at, qPrintable(QStringLiteral("record %1 after %2").arg(i).arg(at)));
            at = found;
        }
        QCOMPARE(all.count(QString(50, QLatin1Char('-'))), 59);
    }

    // A page holds whole lines only: nothing of the first line of the next page
    // is drawn at its foot, so the file's text has every line once.
    void everyLineIsPrintedOnceAcrossPageBreaks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("topAndBottom");  // margins in points
        QTest::addColumn<bool>("header");

        QTest::newRow("current record, inch margins") << "printCurrentRecord:" << 72.0 << true;
        QTest::newRow("current record, 2 cm margins") << "printCurrentRecord:" << 72.0 * 2 / 2.54 << true;
        QTest::newRow("current record, 1.5 cm margins, no header") << "printCurrentRecord:" << 72.0 * 1.5 / 2.54 << false;
        QTest::newRow("each selected record, 2 cm margins")
            << "printAllIndividualBasicViewRecords:" << 72.0 * 2 / 2.54 << true;
        QTest::newRow("selected records continuously, 2 cm margins")
            << "printAllContinuousBasicViewRecords:" << 72.0 * 2 / 2.54 << true;
        QTest::newRow("the selected text") << "printSelection:" << 0.0 << false;
    }
    void everyLineIsPrintedOnceAcrossPageBreaks()
    {
        QFETCH(QString, action);
        QFETCH(double, topAndBottom);
        QFETCH(bool, header);
        const QStringList first = uniqueWords(1, 3, 500);
        const QStringList second = uniqueWords(2, 3, 500);
        auto settings = plist::Dictionary::make();
        settings->insert(QStringLiteral("HideMargins"), plist::Value(true));
        settings->insert(QStringLiteral("BVTopMargin"), plist::Value(topAndBottom));
        settings->insert(QStringLiteral("BVBottomMargin"), plist::Value(topAndBottom));
        settings->insert(QStringLiteral("BVHeader"), plist::Value(header));
        EditorWindowController *w =
            open(namePhone(), {{{"Ann", ""}, paragraphsOf(first, 3)}, {{"Bob", ""}, paragraphsOf(second, 3)}}, settings);
        QVERIFY(w);
        if (action == QStringLiteral("printSelection:")) {
            QTextCursor all(w->freeformTextView()->document());
            all.select(QTextCursor::Document);
            w->freeformTextView()->setTextCursor(all);
        }
        const QString pdf = pathFor(QStringLiteral("long.pdf"));
        m_driver->answerPrintPanel(pdf);
        QStringList files{pdf};
        QStringList expected = first;
        if (action == QStringLiteral("printAllIndividualBasicViewRecords:")) {
            // Without the margins sheet the run reports on its progress sheet, job after job.
            m_driver->leaveSheetOpen();
            QVERIFY(choose(action));
            QTRY_VERIFY(!w->progressPanel()->isUp());
            files.append(pathFor(QStringLiteral("long 2.pdf")));
        } else {
            QVERIFY(print(action));
        }
        if (action != QStringLiteral("printCurrentRecord:") && action != QStringLiteral("printSelection:"))
            expected += second;
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList());

        static const QRegularExpression word(QStringLiteral("^r\\d+p\\d+w\\d+$"));
        QStringList printed;
        for (const QString &file : std::as_const(files)) {
            QVERIFY2(pdftext::pageCount(file) >= 3, qPrintable(file));
            for (const QString &line : pdftext::rawLines(file))
                printed += line.split(QLatin1Char(' ')).filter(word);
        }
        QCOMPARE(firstDifference(expected, printed), QString());
    }

    void eachRecordIsAJobOfItsOwn()
    {
        EditorWindowController *w = open({{"Name"}, {"City"}}, numberedRecords(3));
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("each.pdf"));
        answerMarginsSheet();
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printAllIndividualBasicViewRecords:")));
        QTRY_VERIFY(QFile::exists(pathFor(QStringLiteral("each 3.pdf"))));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        // One dialog, for the first job; the later jobs go where it went, each to a file of its own.
        QCOMPARE(m_driver->printPanels().size(), 1);
        const QStringList files{pdf, pathFor(QStringLiteral("each 2.pdf")), pathFor(QStringLiteral("each 3.pdf"))};
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(pdftext::pageCount(files.at(i)), 1);
            const QString text = pdftext::pages(files.at(i)).value(0).text();
            QVERIFY2(text.contains(QStringLiteral("Name: Name%1 City: City%1").arg(i + 1)), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Name%1").arg(i == 0 ? 2 : 1)), qPrintable(text));
        }
        QCOMPARE(alertTexts(), QStringList());
    }

    void eachRecordRunWithoutTheSheetShowsItsProgress()
    {
        auto settings = plist::Dictionary::make();
        settings->insert(QStringLiteral("HideMargins"), plist::Value(true));
        EditorWindowController *w = open({{"Name"}, {"City"}}, numberedRecords(5), settings);
        QVERIFY(w);
        m_driver->leaveSheetOpen();
        m_driver->answerPrintPanel(pathFor(QStringLiteral("quiet.pdf")));
        QVERIFY(choose(QStringLiteral("printAllIndividualBasicViewRecords:")));
        QCOMPARE(w->progressMessage()->text(), QStringLiteral("Preparing..."));
        // Job after job from the event loop, until the progress sheet ends.
        QTRY_VERIFY(!w->progressPanel()->isUp());
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->sheets().size(), 1);  // the progress sheet, no margins sheet
        QCOMPARE(w->progressMessage()->text(), QStringLiteral("Printing record# 5"));
        QCOMPARE(pdftext::pageCount(pathFor(QStringLiteral("quiet 5.pdf"))), 1);
    }

    void cancelledOrFailedJobsSaySoAndChangeNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("alert");

        QTest::newRow("current record, dialog cancelled")
            << "printCurrentRecord:" << true << "Nothing was printed. / The print job was cancelled.";
        QTest::newRow("current record, file not writable")
            << "printCurrentRecord:" << false << "The print job could not be finished. / The file \"x.pdf\" could not be written.";
        QTest::newRow("each record, first dialog cancelled")
            << "printAllIndividualBasicViewRecords:" << true << "Nothing was printed. / The print job was cancelled.";
        QTest::newRow("continuous, file not writable")
            << "printAllContinuousBasicViewRecords:" << false
            << "The print job could not be finished. / The file \"x.pdf\" could not be written.";
        QTest::newRow("List view, dialog cancelled")
            << "printAllListViewRecords:" << true << "Nothing was printed. / The print job was cancelled.";
    }
    void cancelledOrFailedJobsSaySoAndChangeNothing()
    {
        QFETCH(QString, action);
        QFETCH(bool, cancel);
        QFETCH(QString, alert);
        EditorWindowController *w = open({{"Name"}, {"City"}}, numberedRecords(3));
        QVERIFY(w);
        answerMarginsSheet([](PrintMarginsSheetController *sheet) {
            typeMargin(sheet->marginsLeftField(), QStringLiteral("2"));
            QVERIFY(sheettest::click(sheet->printHeaderCheck()));
        });
        const QString missingFolder = pathFor(QStringLiteral("no such folder/x.pdf"));
        if (cancel)
            m_driver->cancelPrintPanel();
        else
            m_driver->answerPrintPanel(missingFolder);
        m_driver->answerAlert(Alert::FirstButtonReturn);
        QVERIFY(print(action));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{alert});
        QVERIFY(!QFile::exists(missingFolder));
        const auto s = w->settings();
        QVERIFY(!s->settingExistsForKey(QStringLiteral("BVLeftMargin")));
        QVERIFY(!s->settingExistsForKey(QStringLiteral("LVLeftMargin")));
        QVERIFY(!s->settingExistsForKey(QStringLiteral("BVHeader")));
        QVERIFY(!s->settingExistsForKey(QStringLiteral("LVHeader")));
        QVERIFY(!s->datafileSettingsDidChange());
        QVERIFY(!w->document()->isDocumentEdited());
    }

    void cancelledMarginsSheetPrintsNothing()
    {
        EditorWindowController *w = open(namePhone(), {{{"Ann", ""}, ""}});
        QVERIFY(w);
        m_driver->answerSheetWithCode(QKSheetController::NSModalResponseCancel);
        QVERIFY(print(QStringLiteral("printCurrentRecord:")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->printPanels(), QStringList());
        QCOMPARE(m_driver->logLines().filter(QStringLiteral("NSModalResponse")),
                 QStringList{"NSModalResponseCancel"});
    }

    void nothingSelectedIsSaid()
    {
        EditorWindowController *w = open(namePhone(), {{{"Ann", ""}, ""}});
        QVERIFY(w);
        w->session().catalog()->omitIdentifierRebuild(datafilefixtures::recordId(1), true);
        m_driver->answerAlert(Alert::FirstButtonReturn);
        QVERIFY(print(QStringLiteral("printAllContinuousBasicViewRecords:")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{"Nothing was printed. / No records are selected."});
        QCOMPARE(m_driver->printPanels(), QStringList());
    }

    void printSelectionPrintsWhatIsSelected()
    {
        EditorWindowController *w = open(namePhone(), {{{"Ann", ""}, "Keep this part, not the rest"}});
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("selection.pdf"));
        QVERIFY(print(QStringLiteral("printSelection:")));
        QCOMPARE(m_driver->beeps(), 1);
        QCOMPARE(m_driver->printPanels(), QStringList());

        FreeformTextView *text = w->freeformTextView();
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(14, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        m_driver->answerPrintPanel(pdf);
        QVERIFY(print(QStringLiteral("printSelection:")));
        QCOMPARE(unexpected(), QString());
        const pdftext::Page page = pdftext::pages(pdf).value(0);
        QCOMPARE(page.text(), QStringLiteral("Keep this part"));
        // No margins but the 1-point floor, and no header.
        QVERIFY2(page.inkBox().left() < 3.0 && page.inkBox().top() < 3.0, qPrintable(QString::number(page.inkBox().left())));
        QCOMPARE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("NSPrintHeaderAndFooter")), false);
    }

    void toolbarPrintPrintsTheRecordAsWrittenBack()
    {
        EditorWindowController *w = open(namePhone(), {{{"Ann", ""}, "Stored"}});
        QVERIFY(w);
        const QString pdf = pathFor(QStringLiteral("toolbar.pdf"));
        answerMarginsSheet();
        m_driver->answerPrintPanel(pdf);
        QVERIFY(ActionRouter::sendAction(QStringLiteral("printDocument:"), nullptr, w->window()));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        QVERIFY2(pdftext::pages(pdf).value(0).text().contains(QStringLiteral("Name: Ann")),
                 qPrintable(pdftext::pages(pdf).value(0).text()));
    }
};

NORVANE_TEST_MAIN(PrintingTest)
#include "test_printing.moc"
