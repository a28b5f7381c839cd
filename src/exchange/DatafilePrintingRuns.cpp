// The Basic view runs, Print Selection and the List view run.

#include "DatafilePrinting.h"

#include "Alert.h"
#include "BasicPrintView.h"
#include "DatafileDocument.h"
#include "EditorProgressSheet.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "PrintOperation.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "TablePrintView.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTextCursor>

namespace {

const QString kBasic = QStringLiteral("Basic");
const QString kList = QStringLiteral("List");

// The file of a later job of a run that prints to a PDF file: "Records 2.pdf"
// beside "Records.pdf", so no job writes over another.
QString numberedFileName(const QString &first, quint64 number)
{
    // Only the last suffix is split off: "Report.v1.pdf" with 3 becomes "Report.v1 3.pdf", and
    // "Report" without a suffix becomes "Report 3".
    const QFileInfo info(first);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(QStringLiteral("%1 %2%3").arg(info.completeBaseName()).arg(number).arg(suffix));
}

}  // namespace

// ---- the current record

void DatafilePrinting::printRecordForWindow(const RecordDataPtr &record, EditorWindowController *window)
{
    EditorWindowController *first = firstWindow();
    if (!record || !first)
        return;
    g_printMode = kBasic;
    // Counts from 0. A negative index is raised to 0 first, as it would otherwise turn into a huge
    // unsigned number.
    g_currentRecord = quint64(std::max<qint64>(0, first->session().indexOfShownRecord()));
    // The record is captured now, so the one printed is the one the command was given for,
    // whatever is shown when the sheet closes.
    startRun(kBasic, CurrentRecord, window, [this, record] { currentRecordPrintMarginsSheetDidEnd(record); });
}

void DatafilePrinting::printDocument()
{
    EditorWindowController *first = firstWindow();
    // With no record to show, printRecordForWindow gets a null one and returns without starting a
    // run.
    if (first)
        printRecordForWindow(first->session().recordAtIndex(first->session().indexOfShownRecord()), first);
}

void DatafilePrinting::currentRecordPrintMarginsSheetDidEnd(const RecordDataPtr &record)
{
    // Comes first in every did-end step: it reads the sheet and stores its values, and the page
    // setup and the text are then built from what it returns.
    const printing::PrintValues values = takeRunValues(false);
    const DatafilePrintInfo pageSetup = pageSetupForRun(printInfoForView(), values, false);
    auto view = basicPrintView();
    const printing::RecordPrintOptions options = recordPrintOptions(values);
    // The index counts from 0 and the printed number from 1, so the first record reads 1.
    printing::appendRecordPrintText(view->text(), *record, qint64(g_currentRecord) + 1, options);
    view->setTabStops(printing::fieldNameTabStops(options.fields));
    QWidget *window = windowOf(m_runWindow);
    printJob(view, pageSetup, values.printHeader, true, window,
             [this, window](printing::PrintResult result, const QString &why) {
                 if (result != printing::PrintResult::Printed)
                     jobFailed(result, why, window);
             });
}

// ---- each selected record as its own job

void DatafilePrinting::printAllIndividualBasicViewRecords(EditorWindowController *window)
{
    EditorWindowController *w = window ? window : firstWindow();
    if (!haveSelectedRecords(w))
        return;
    // Set here although startRun sets it too, because printInfoForView is asked before startRun
    // and must give the Basic setup.
    g_printMode = kBasic;
    g_recordCount = quint64(w->session().selectedRecordCount());
    g_currentRecord = 0;
    g_storedPrintInfo = printInfoForView();
    m_runWindow = w;
    // What the last each-record run left behind is cleared: its printer, its file name and its
    // count of failures. A file name left over would give the new run's files the old name.
    m_runPrinter.reset();
    m_runFileName.clear();
    m_failedJobs = 0;
    m_failedWhy.clear();
    // This path does not go through startRun, so the mode and the window it would have set are set
    // above. The progress panel is opened first, as the first job may then use it as its parent.
    if (settings()->hideMargins()) {
        w->startIndeterminateProgressPanel(localizedString(QStringLiteral("Preparing...")));
        basicViewIndividualPrintMarginsSheetDidEnd();
        return;
    }
    startRun(kBasic, EachRecord, w, [this] { basicViewIndividualPrintMarginsSheetDidEnd1(); });
}

void DatafilePrinting::basicViewIndividualPrintMarginsSheetDidEnd1()
{
    basicViewIndividualPrintMarginsSheetDidEnd();
}

void DatafilePrinting::basicViewIndividualPrintMarginsSheetDidEnd()
{
    // If the window has been closed between two jobs, the run stops here.
    EditorWindowController *w = m_runWindow;
    if (!w)
        return;
    // The first job takes the sheet's values and stores them; each later one finds no sheet and
    // reads them from the settings.
    const printing::PrintValues values = takeRunValues(false);
    // Kept in the member, so each job starts from the setup of the one before instead of looking
    // it up again.
    g_storedPrintInfo = pageSetupForRun(g_storedPrintInfo, values, false);
    auto view = basicPrintView();
    const printing::RecordPrintOptions options = recordPrintOptions(values);
    const RecordDataPtr record = w->session().recordAtIndex(qint64(g_currentRecord));
    if (record)
        printing::appendRecordPrintText(view->text(), *record, qint64(g_currentRecord) + 1, options);
    view->setTabStops(printing::fieldNameTabStops(options.fields));
    const bool firstJob = g_currentRecord == 0;
    // Each name is made from the first job's file, not from the last one, so "Records.pdf" is
    // followed by "Records 2.pdf" and "Records 3.pdf". At the second job g_currentRecord is 1,
    // hence the added 1.
    if (!firstJob && m_runPrinter && m_runPrinter->outputFormat() == QPrinter::PdfFormat && !m_runFileName.isEmpty())
        m_runPrinter->setOutputFileName(numberedFileName(m_runFileName, g_currentRecord + 1));
    // A visible progress panel becomes the parent of the job's dialogs; otherwise the window does.
    QWidget *panelWindow = w->progressPanel() && w->progressPanel()->isVisible() ? w->progressPanel() : w->window();
    printJob(view, g_storedPrintInfo, values.printHeader, firstJob, panelWindow,
             [this](printing::PrintResult result, const QString &why) {
                 // Only the first reason is kept, for the one alert at the end of the run.
                 if (result != printing::PrintResult::Printed && m_failedWhy.isEmpty())
                     m_failedWhy = result == printing::PrintResult::Cancelled
                                       ? localizedString(QStringLiteral("The print job was cancelled."))
                                       : why;
                 // Read only after the first job, since the file may be chosen in its print panel,
                 // and before the next job renames the printer's output.
                 if (g_currentRecord == 0 && m_runPrinter)
                     m_runFileName = m_runPrinter->outputFileName();
                 // A first job that fails or is cancelled ends the whole run and puts the settings
                 // back. A failure in a later job is only counted, and the run goes on.
                 if (g_currentRecord == 0 && result != printing::PrintResult::Printed) {
                     if (m_runWindow)
                         m_runWindow->endIndeterminateProgressPanel();
                     jobFailed(result, why, windowOf(m_runWindow));
                     return;
                 }
                 printOperationDidRun(result == printing::PrintResult::Printed);
             });
}

void DatafilePrinting::printOperationDidRun(bool success)
{
    EditorWindowController *w = m_runWindow;
    if (!success)
        ++m_failedJobs;
    // Moved on whether or not the job printed, so a failed record is not tried again.
    ++g_currentRecord;
    // A closed window ends the run early. The alert then goes to the document's first window,
    // which windowOf falls back to.
    if (!w || g_currentRecord >= g_recordCount) {
        if (w)
            w->endIndeterminateProgressPanel();
        // Let go at the end, so the printer and the file chosen for this run do not outlast it.
        m_runPrinter.reset();
        if (m_failedJobs > 0) {
            Alert alert;
            alert.setMessageText(Strings::format(localizedString(QStringLiteral("%ld of %ld records were not printed.")),
                                                 {qint64(m_failedJobs), qint64(g_recordCount)}));
            alert.setInformativeText(m_failedWhy);
            alert.beginSheetModalForWindow(windowOf(w), [](int) {});
        }
        return;
    }
    // The count has already moved on, so this names the record about to print: after the first job
    // it is 1 and the panel says 2.
    w->incrementProgressPanel(localizedString(QStringLiteral("Printing record# ")) + QString::number(g_currentRecord + 1));
    // The next job from the event loop, so a long run keeps the window drawn.
    QMetaObject::invokeMethod(this, [this] { basicViewIndividualPrintMarginsSheetDidEnd(); }, Qt::QueuedConnection);
}

// ---- all selected records continuously

void DatafilePrinting::printAllContinuousBasicViewRecords(EditorWindowController *window)
{
    EditorWindowController *w = window ? window : firstWindow();
    if (!haveSelectedRecords(w))
        return;
    startRun(kBasic, AllContinuous, w, [this] { basicViewContinuousPrintMarginsSheetDidEnd(); });
}

void DatafilePrinting::basicViewContinuousPrintMarginsSheetDidEnd()
{
    // The window can be closed while the sheet is open; the run then ends without printing.
    EditorWindowController *w = m_runWindow;
    if (!w)
        return;
    const printing::PrintValues values = takeRunValues(false);
    const DatafilePrintInfo pageSetup = pageSetupForRun(printInfoForView(), values, false);
    auto view = basicPrintView();
    const printing::RecordPrintOptions options = recordPrintOptions(values);
    const QString separator = printing::recordSeparator();
    const qint64 count = w->session().selectedRecordCount();
    // All records go into one text and one job, so a record can start in the middle of a page. The
    // separator goes in front of each record after index 0, so none follows the last. The number
    // is the record's place among the selected ones.
    for (qint64 i = 0; i < count; ++i)
        if (const RecordDataPtr record = w->session().recordAtIndex(i))
            printing::appendRecordPrintText(view->text(), *record, i + 1, options, i > 0 ? separator : QString());
    view->setTabStops(printing::fieldNameTabStops(options.fields));
    QWidget *window = windowOf(w);
    printJob(view, pageSetup, values.printHeader, true, window,
             [this, window](printing::PrintResult result, const QString &why) {
                 if (result != printing::PrintResult::Printed)
                     jobFailed(result, why, window);
             });
}

// ---- the selected part of the freeform text

void DatafilePrinting::printSelection(EditorWindowController *window)
{
    EditorWindowController *w = window ? window : firstWindow();
    FreeformTextView *textView = w ? w->freeformTextView() : nullptr;
    const QTextCursor cursor = textView ? textView->textCursor() : QTextCursor();
    // No text view and no selection are treated alike: a beep and no job.
    if (!textView || !cursor.hasSelection()) {
        Workspace::beep();
        return;
    }
    // What the user sees selected, edits not yet written back included.
    const text::TextRange range{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    // There is no sheet and so no startRun here, which makes this the place to set the mode that
    // printInfoForView goes by.
    g_printMode = kBasic;
    DatafilePrintInfo pageSetup = printInfoForView();
    // Only this local copy loses its margins, centring and header; neither the settings nor the
    // document's own page setup is touched. The user default set below is the exception.
    pageSetup.margins = QMarginsF();
    pageSetup.horizontallyCentered = false;
    pageSetup.verticallyCentered = false;
    pageSetup.headerAndFooter = false;
    setHeaderAndFooterDefaults(false);
    auto view = basicPrintView();
    // No tab stops are given to the view, so paginate leaves those of the selected paragraphs in
    // place.
    view->text() = text::AttributedString::fromDocument(textView->document(), range);
    // This job changes no settings, so the snapshot is emptied; otherwise a cancel would make
    // jobFailed put back the settings of an earlier run.
    m_snapshot = SettingsSnapshot();
    QWidget *parent = w->window();
    printJob(view, pageSetup, false, true, parent, [this, parent](printing::PrintResult result, const QString &why) {
        if (result != printing::PrintResult::Printed)
            jobFailed(result, why, parent);
    });
}

// ---- the List view

void DatafilePrinting::printAllListViewRecordsListTableView(EditorWindowController *window,
                                                            QAbstractItemView *listTableView)
{
    EditorWindowController *w = window ? window : firstWindow();
    const auto s = settings();
    if (!s || !w)
        return;
    // Without fields there are no columns to print, so the records are printed as one continuous
    // Basic view run.
    if (s->fields()->isEmpty()) {
        printAllContinuousBasicViewRecords(w);
        return;
    }
    if (!haveSelectedRecords(w))
        return;
    // Held weakly, since the table can go away while the sheet is open.
    QPointer<QAbstractItemView> table = listTableView;
    startRun(kList, ListView, w, [this, table] { listViewPrintMarginsSheetDidEnd(table); });
}

void DatafilePrinting::listViewPrintMarginsSheetDidEnd(QAbstractItemView *table)
{
    EditorWindowController *w = m_runWindow;
    if (!w)
        return;
    const printing::PrintValues values = takeRunValues(true);
    // Passing true centres the table on the page and prints it at full size, whatever scaling the
    // page setup holds.
    const DatafilePrintInfo pageSetup = pageSetupForRun(printInfoForView(), values, true);
    auto view = std::make_shared<TablePrintView>();
    const auto s = settings();
    // Used when the command gave no table or it has since been deleted: the window's own List view
    // table takes its place.
    if (!table && w->editorTableController())
        table = w->editorTableController()->listTableView();
    view->setTableView(table, w->session().catalog(), m_document->datafileRecords(), s->fields(), values.printHeader,
                       m_document->displayName(), s->fieldsFont());
    QWidget *window = windowOf(w);
    printJob(view, pageSetup, values.printHeader, true, window,
             [this, window](printing::PrintResult result, const QString &why) {
                 if (result != printing::PrintResult::Printed)
                     jobFailed(result, why, window);
             });
}
