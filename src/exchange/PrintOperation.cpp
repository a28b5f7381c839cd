/*
 * Prints a view on a QPrinter and reports the outcome through a callback. makePrinter prepares the
 * printer; runPrintJob names the document, shows the dialog if asked and hands over to paintJob,
 * which raises the margins to their floors, paginates and draws the chosen pages. Paper,
 * unprintable strips and page range are read back from the printer after the dialog, since the
 * user may have changed them there. Positions are points from the paper's corner, which is why the
 * printer is set to full page.
 */
#include "PrintOperation.h"

#include "PrintGeometry.h"
#include "PrintPanel.h"
#include "Strings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace {

// Has to match the room marginFloors keeps for the header; with less, the header strip could begin
// above the paper's edge.
constexpr double kHeaderHeight = 18.0;
constexpr double kHeaderFontSize = 9.0;

void drawHeaderAndFooter(QPainter *p, const QSizeF &paper, const QMarginsF &m, const QString &title, int page,
                         int pageCount)
{
    QFont font = p->font();
    font.setPointSizeF(kHeaderFontSize);
    p->setFont(font);
    p->setPen(Qt::black);
    const double width = paper.width() - m.left() - m.right();
    // With a top margin of 72 the strip runs from 54 to 68, which leaves 4 points above the view's
    // content.
    const QRectF header(m.left(), m.top() - kHeaderHeight, width, kHeaderHeight - 4.0);
    const QString date = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    p->drawText(header, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, title);
    p->drawText(header, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, date);
    // On paper 792 points high with a bottom margin of 72, the footer starts at 724, 4 points
    // below the content.
    const QRectF footer(m.left(), paper.height() - m.bottom() + 4.0, width, kHeaderHeight);
    p->drawText(footer, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                Strings::format(localizedString(QStringLiteral("Page %ld of %ld")), {qint64(page), qint64(pageCount)}));
}

void paintJob(const printing::PrintJob &job, const std::function<void(printing::PrintResult, const QString &)> &done)
{
    QPrinter &printer = *job.printer;
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Point).size();
    const QMarginsF floors =
        printing::marginFloors(printing::unprintableMarginsOf(printer, job.pageSetup), job.printHeader);
    const QMarginsF margins = printing::flooredMargins(job.pageSetup.margins, floors);
    if (!printing::hasPrintableArea(paper, margins)) {
        done(printing::PrintResult::Failed,
             localizedString(QStringLiteral("The margins leave no room to print on the page.")));
        return;
    }
    const QSizeF printable = printing::printableSize(paper, margins);
    const int pageCount = job.view->paginate(printable);
    if (pageCount <= 0) {
        done(printing::PrintResult::Failed, localizedString(QStringLiteral("There is nothing to print.")));
        return;
    }
    // Narrows only what is drawn: the footer keeps the full pageCount, so page 2 printed alone
    // still reads 2 of 5.
    const auto [first, last] = printing::pageRange(printer, pageCount);
    // A point is a device pixel: fonts, set in points, then draw at their size
    // (a painter resolves them for its device, whatever its scale).
    printer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString file = printer.outputFileName();
        done(printing::PrintResult::Failed,
             file.isEmpty() ? localizedString(QStringLiteral("The printer could not be reached."))
                            : Strings::format(localizedString(QStringLiteral("The file \"%@\" could not be written.")),
                                              {QFileInfo(file).fileName()}));
        return;
    }
    // setResolution is a request, so the result is read back: at 72 the scale is 1, at 300 it
    // would be about 4.17.
    const double scale = printer.resolution() / 72.0;
    for (int page = first; page <= last; ++page) {
        // begin has already opened the first page, so newPage is needed only between pages.
        if (page > first && !printer.newPage())
            break;
        painter.save();
        painter.scale(scale, scale);
        // This inner save confines the shift and the clip to the view's drawing; the header and
        // footer lie in the margins, outside that clip.
        painter.save();
        painter.translate(margins.left(), margins.top());
        painter.setClipRect(QRectF(QPointF(0, 0), printable));
        job.view->drawPage(&painter, page);
        painter.restore();
        if (job.printHeader)
            drawHeaderAndFooter(&painter, paper, margins, job.view->printJobTitle(), page, pageCount);
        painter.restore();
    }
    // Ended before the state is read, so that an error while finishing the output can count too.
    painter.end();
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        done(printing::PrintResult::Failed, localizedString(QStringLiteral("The printer reported an error.")));
        return;
    }
    done(printing::PrintResult::Printed, QString());
}

}  // namespace

namespace printing {

std::shared_ptr<QPrinter> makePrinter(const DatafilePrintInfo &pageSetup)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (!pageSetup.printerName.isEmpty() && !QPrinterInfo::printerInfo(pageSetup.printerName).isNull())
        printer->setPrinterName(pageSetup.printerName);
    printer->setFullPage(true);
    DatafilePrintInfo paperOnly = pageSetup;
    // The printer gets zero margins because paintJob places the content itself, using the margins
    // in the job's page setup.
    paperOnly.margins = QMarginsF();
    printer->setPageLayout(paperOnly.pageLayout());
    return printer;
}

QMarginsF unprintableMarginsOf(const QPrinter &printer, const DatafilePrintInfo &pageSetup)
{
    DatafilePrintInfo used = pageSetup;
    used.printerName = printer.outputFormat() == QPrinter::PdfFormat ? QString() : printer.printerName();
    used.paperSize = printer.pageLayout().fullRect(QPageLayout::Point).size();
    used.orientation = printer.pageLayout().orientation();
    return unprintableMargins(used);
}

void runPrintJob(const PrintJob &job, std::function<void(PrintResult, const QString &)> done)
{
    job.printer->setDocName(job.view->printJobTitle());
    if (!job.showPrintPanel) {
        paintJob(job, done);
        return;
    }
    // The lambda copies job and done, so the view and the printer stay alive while the dialog is
    // up.
    PrintPanel::begin(job.printer.get(), job.window, [job, done](bool ok) {
        if (!ok) {
            done(PrintResult::Cancelled, QString());
            return;
        }
        paintJob(job, done);
    });
}

std::pair<int, int> pageRange(const QPrinter &printer, int pageCount)
{
    // QPrinter gives 0 for a page that was never set, so an unset range falls back to all pages.
    if (printer.printRange() != QPrinter::PageRange || printer.toPage() < printer.fromPage() || printer.fromPage() < 1)
        return {1, pageCount};
    // Both ends are capped at the last page: 2 to 9 of 5 pages becomes 2 to 5.
    return {std::min(printer.fromPage(), pageCount), std::min(printer.toPage(), pageCount)};
}

}  // namespace printing
