#pragma once

// One print job: a print view laid out on the printable area of a page and
// drawn page by page on a printer (a real one or a PDF file), with the page
// header (the job's title and the date) and footer ("Page 2 of 5") when asked.
// The print dialog comes first when the job shows it; what the user chose
// there (printer, file, paper, pages) is what prints. Lengths are points.

#include "DatafileSettingsData.h"

#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

// What a print job draws: laid out once for the printable size, then drawn a
// page at a time in the printable area's coordinates (top-left 0, 0).
class PrintView {
public:
    virtual ~PrintView() = default;
    // The number of pages for this printable size (0: nothing to print).
    virtual int paginate(const QSizeF &printable) = 0;
    // page counts from 1.
    virtual void drawPage(QPainter *painter, int page) = 0;
    QString printJobTitle() const { return m_printJobTitle; }
    void setPrintJobTitle(const QString &title) { m_printJobTitle = title; }

private:
    QString m_printJobTitle;
};

namespace printing {

struct PrintJob {
    std::shared_ptr<PrintView> view;
    // Kept by the caller between the jobs of one run, so the choices of the first
    // job's dialog hold for the rest.
    std::shared_ptr<QPrinter> printer;
    DatafilePrintInfo pageSetup;  // paper, orientation and the run's margins (floors still to apply)
    bool printHeader = false;
    bool showPrintPanel = true;
    QWidget *window = nullptr;    // what the print dialog is modal for
};

enum class PrintResult { Printed, Cancelled, Failed };

// A printer set to the page setup's paper and printer (a PDF file when that
// printer is not installed here), full page: the job places the margins itself.
std::shared_ptr<QPrinter> makePrinter(const DatafilePrintInfo &pageSetup);
// The unprintable strips of the printer a job prints on.
QMarginsF unprintableMarginsOf(const QPrinter &printer, const DatafilePrintInfo &pageSetup);

// Runs the job; done gets the result and, for a failure, why (after run returns
// when a dialog is shown, else before).
void runPrintJob(const PrintJob &job, std::function<void(PrintResult result, const QString &why)> done);

// The pages to print of pageCount: the dialog's range when it asks for one
// (every page when its last is before its first), else every page.
std::pair<int, int> pageRange(const QPrinter &printer, int pageCount);

}  // namespace printing
