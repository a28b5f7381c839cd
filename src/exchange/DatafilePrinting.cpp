// Page setups, Page Setup, starting a run and taking its values.

#include "DatafilePrinting.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "PrintMarginsSheetController.h"
#include "PrintOperation.h"
#include "PrintPanel.h"
#include "QKSheetController.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "SystemPaper.h"
#include "UserDefaults.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

const QString kBasic = QStringLiteral("Basic");
// Compared with both the settings' mode and g_printMode; any other value, an empty one included,
// is treated as Basic.
const QString kList = QStringLiteral("List");

// The settings a run writes, which a job that does not print puts back.
const QStringList &runSettingKeys()
{
    // The keys of both views are listed, so one snapshot serves either kind of run. A setting that
    // a run newly writes has to be added here, or a cancelled job would leave it changed.
    static const QStringList keys = {
        DatafileSettingsKey::hideMargins,
        DatafileSettingsKey::basicViewPrintTopMargin,
        DatafileSettingsKey::basicViewPrintBottomMargin,
        DatafileSettingsKey::basicViewPrintLeftMargin,
        DatafileSettingsKey::basicViewPrintRightMargin,
        DatafileSettingsKey::basicViewPrintUseInches,
        DatafileSettingsKey::basicViewPrintHeader,
        DatafileSettingsKey::listViewPrintTopMargin,
        DatafileSettingsKey::listViewPrintBottomMargin,
        DatafileSettingsKey::listViewPrintLeftMargin,
        DatafileSettingsKey::listViewPrintRightMargin,
        DatafileSettingsKey::listViewPrintUseInches,
        DatafileSettingsKey::listViewPrintHeader,
        DatafileSettingsKey::basicViewDontPrintEmptyFields,
        DatafileSettingsKey::basicViewPrintBoldFieldNames,
        DatafileSettingsKey::basicViewPrintRecordNumbers,
    };
    return keys;
}

// The paper of the desktop's default printer, else the one the system is set up
// for (a PDF file is printed on it too), else US Letter.
DatafilePrintInfo defaultPrintInfo()
{
    DatafilePrintInfo info;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        info.paperSize = printer.defaultPageSize().size(QPageSize::Point);
    else if (const std::optional<QPageSize> paper = SystemPaper::configured())
        info.paperSize = paper->size(QPageSize::Point);
    return info;
}

}  // namespace

DatafilePrinting *DatafilePrinting::forDocument(DatafileDocument *document)
{
    if (!document)
        return nullptr;
    // The document's direct children are the only record of the object, so no separate table is
    // kept, and the document deletes it along with itself.
    if (auto *existing = document->findChild<DatafilePrinting *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new DatafilePrinting(document);
}

DatafilePrinting::DatafilePrinting(DatafileDocument *document)
    : QObject(document), m_document(document), m_printInfo(defaultPrintInfo())
{
}

EditorWindowController *DatafilePrinting::firstWindow() const
{
    const QList<WindowController *> controllers = m_document->windowControllers();
    // Null when there is no window, and also when the first controller is not an editor window.
    return controllers.isEmpty() ? nullptr : qobject_cast<EditorWindowController *>(controllers.first());
}

std::shared_ptr<DatafileSettingsData> DatafilePrinting::settings() const
{
    return m_document->datafileSettings();
}

bool DatafilePrinting::listMode() const
{
    const auto s = settings();
    // A datafile set to the List view but without fields counts as Basic.
    return s && s->fields()->size() > 0 && s->mode() == kList;
}

QWidget *DatafilePrinting::windowOf(EditorWindowController *window) const
{
    EditorWindowController *w = window ? window : firstWindow();
    return w ? w->window() : nullptr;
}

// ---- page setups

DatafilePrintInfo DatafilePrinting::printInfoForView() const
{
    const auto s = settings();
    std::optional<DatafilePrintInfo> stored;
    // The choice follows g_printMode, not the view now on screen, so a run has to set the mode
    // before it asks for its page setup. Before the first run the mode is empty and the Basic
    // setup is taken.
    if (s)
        stored = g_printMode == kList ? s->listViewPrintInfo() : s->basicViewPrintInfo();
    return stored ? *stored : m_printInfo;
}

void DatafilePrinting::setPrintInfoForView(const DatafilePrintInfo &info)
{
    const auto s = settings();
    if (!s)
        return;
    if (listMode())
        s->setListViewPrintInfo(info);
    else
        s->setBasicViewPrintInfo(info);
    if (!s->noUpdateForViewChanges())
        s->setDatafileSettingsDidChange(true);
}

void DatafilePrinting::runPageLayout(QWidget *window)
{
    // Loaded before the dialog opens because documentDidRunModalPageLayout takes from m_printInfo
    // what the dialog's page layout does not carry.
    m_printInfo = printInfoForView();
    auto printer = printing::makePrinter(m_printInfo);
    printer->setFullPage(false);
    printer->setPageLayout(m_printInfo.pageLayout());
    printer->setDocName(m_document->displayName());
    // The answer may come after the document has closed, so the callback checks the guard first.
    // The callback also holds the shared printer, since the panel itself is handed only a plain
    // pointer.
    QPointer<DatafilePrinting> guard = this;
    PageLayoutPanel::begin(printer.get(), window, [guard, printer](bool accepted) {
        if (guard)
            guard->documentDidRunModalPageLayout(accepted, *printer);
    });
}

void DatafilePrinting::documentDidRunModalPageLayout(bool accepted, const QPrinter &printer)
{
    if (!accepted)
        return;
    DatafilePrintInfo chosen = DatafilePrintInfo::fromPageLayout(printer.pageLayout());
    // A printer name is kept only for output to a real printer; with PDF output it is left empty.
    chosen.printerName = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    // A page layout holds paper, orientation and margins, but not centring, scaling or the header
    // switch. Without these four lines each accepted Page Setup would reset them.
    chosen.horizontallyCentered = m_printInfo.horizontallyCentered;
    chosen.verticallyCentered = m_printInfo.verticallyCentered;
    chosen.scalingFactor = m_printInfo.scalingFactor;
    chosen.headerAndFooter = m_printInfo.headerAndFooter;
    m_printInfo = chosen;
    setPrintInfoForView(m_printInfo);
}

void DatafilePrinting::setHeaderAndFooterDefaults(bool flag)
{
    UserDefaults::standardUserDefaults().setBoolForKey(flag, QStringLiteral("NSPrintHeaderAndFooter"));
}

// ---- starting a run

void DatafilePrinting::startRun(const QString &mode, PrintOption option, EditorWindowController *window,
                                RunDidEnd didEnd)
{
    // Set before anything else, because printInfoForView below picks the page setup by this mode.
    g_printMode = mode;
    // Held weakly, so a did-end step can tell that the window was closed while the sheet was open.
    m_runWindow = window ? window : firstWindow();
    const auto s = settings();
    if (!s)
        return;
    // Here the did-end step runs before startRun returns. With no margins sheet controller set,
    // takeRunValues then uses the values already in the settings.
    if (s->hideMargins()) {
        didEnd();
        return;
    }
    const bool listView = mode == kList;
    // takeRunValues clears the pointer when it has read the sheet, so the next run asks for a
    // controller again.
    if (!g_pmController)
        g_pmController = QKSheetController::controller<PrintMarginsSheetController>();
    const DatafilePrintInfo page = printInfoForView();
    g_pmController->setPage(page.paperSize, printing::unprintableMargins(page));
    QPointer<DatafilePrinting> guard = this;
    g_pmController->beginSheetWithValues(printing::viewValues(*s, listView), listView, s, windowOf(window), this,
                                         option, [guard, didEnd](QWidget *, int, const QVariant &) {
                                             if (guard)
                                                 didEnd();
                                         });
}

printing::PrintValues DatafilePrinting::takeRunValues(bool listView)
{
    const auto s = settings();
    if (!s)
        return {};
    // No sheet to read: the stored values are used as they are, and the settings are neither
    // written nor marked changed. Later jobs of an each-record run come this way too, as the first
    // job has cleared the pointer, and so they read back what it stored.
    if (!g_pmController)
        return printing::viewValues(*s, listView);
    // Has to come before storeViewValues, or the snapshot would hold the new values and restoring
    // it would change nothing.
    takeSnapshot();
    const printing::PrintValues values = g_pmController->values();
    printing::storeViewValues(*s, values, listView);
    s->setDatafileSettingsDidChange(true);
    // The sheet's values are taken once per run; a second call falls back to the settings.
    g_pmController = nullptr;
    return values;
}

void DatafilePrinting::takeSnapshot()
{
    const auto s = settings();
    // Starting from an empty snapshot means that without settings it stays marked as not taken.
    m_snapshot = SettingsSnapshot();
    if (!s)
        return;
    for (const QString &key : runSettingKeys())
        m_snapshot.values.append({key, s->objectForKeyDefaultValue(key, plist::Value())});
    // The changed mark is saved as well, since takeRunValues sets it even when the job is
    // cancelled afterwards.
    m_snapshot.changed = s->datafileSettingsDidChange();
    m_snapshot.taken = true;
}

void DatafilePrinting::restoreSnapshot()
{
    const auto s = settings();
    // Without a snapshot this does nothing, so jobFailed can call it for a job that stored no
    // values.
    if (!s || !m_snapshot.taken)
        return;
    for (const auto &[key, value] : std::as_const(m_snapshot.values))
        s->setObjectForKey(value, key);
    // Put back after the values, so the mark ends as it was whatever writing them did to it.
    s->setDatafileSettingsDidChange(m_snapshot.changed);
    // Emptied, so the same snapshot is not put back a second time over later changes.
    m_snapshot = SettingsSnapshot();
}

DatafilePrintInfo DatafilePrinting::pageSetupForRun(DatafilePrintInfo info, const printing::PrintValues &values,
                                                    bool listView)
{
    // The run's margins replace those of the page setup. A List view job is centred both ways and
    // printed at full size; a Basic view job is not centred and keeps the scaling of the page
    // setup.
    info.margins = values.margins();
    info.horizontallyCentered = listView;
    info.verticallyCentered = listView;
    if (listView)
        info.scalingFactor = 1.0;
    info.headerAndFooter = values.printHeader;
    // The switch is written to the user defaults too, so it reaches beyond this job and this
    // document.
    setHeaderAndFooterDefaults(values.printHeader);
    // The document's own page setup keeps what a run did to it; a stored one is read anew each time.
    const auto s = settings();
    const bool stored = s && (g_printMode == kList ? s->listViewPrintInfo() : s->basicViewPrintInfo());
    if (!stored)
        m_printInfo = info;
    return info;
}

printing::RecordPrintOptions DatafilePrinting::recordPrintOptions(const printing::PrintValues &values) const
{
    const auto s = settings();
    printing::RecordPrintOptions options;
    options.fields = s ? s->fields() : plist::Array::make();
    options.textName = s ? s->textName() : QString();
    options.textFont = s ? s->textFont() : QFont();
    options.dontPrintEmptyFields = values.dontPrintEmptyFields;
    options.printBoldFieldNames = values.printBoldFieldNames;
    options.printRecordNumbers = values.printRecordNumbers;
    return options;
}

std::shared_ptr<BasicPrintView> DatafilePrinting::basicPrintView() const
{
    auto view = std::make_shared<BasicPrintView>();
    view->setPrintJobTitle(m_document->displayName());
    return view;
}

bool DatafilePrinting::haveSelectedRecords(EditorWindowController *window)
{
    // A missing window is treated like an empty selection.
    if (window && window->session().selectedRecordCount() > 0)
        return true;
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("Nothing was printed.")));
    alert.setInformativeText(localizedString(QStringLiteral("No records are selected.")));
    alert.beginSheetModalForWindow(windowOf(window), [](int) {});
    return false;
}

// ---- jobs

void DatafilePrinting::printJob(const std::shared_ptr<PrintView> &view, const DatafilePrintInfo &pageSetup,
                                bool printHeader, bool showPanel, QWidget *window, JobDone done)
{
    // A job that shows the print panel gets a new printer; one that does not reuses the last. In
    // an each-record run over three records, job 1 shows the panel, and jobs 2 and 3 print with
    // the printer and the choices made there.
    if (!m_runPrinter || showPanel)
        m_runPrinter = printing::makePrinter(pageSetup);
    printing::PrintJob job;
    job.view = view;
    job.printer = m_runPrinter;
    job.pageSetup = pageSetup;
    job.printHeader = printHeader;
    job.showPrintPanel = showPanel;
    job.window = window;
    QPointer<DatafilePrinting> guard = this;
    // The done callbacks capture this object as a plain pointer, so they may be called only after
    // the guard has been checked.
    printing::runPrintJob(job, [guard, done](printing::PrintResult result, const QString &why) {
        if (guard)
            done(result, why);
    });
}

void DatafilePrinting::jobFailed(printing::PrintResult result, const QString &why, QWidget *window)
{
    // The settings go back before the alert is shown, so they are right however long it stays
    // open. The reason in why is shown only for a failure; a cancel has its own fixed text.
    restoreSnapshot();
    Alert alert;
    if (result == printing::PrintResult::Cancelled) {
        alert.setMessageText(localizedString(QStringLiteral("Nothing was printed.")));
        alert.setInformativeText(localizedString(QStringLiteral("The print job was cancelled.")));
    } else {
        alert.setMessageText(localizedString(QStringLiteral("The print job could not be finished.")));
        alert.setInformativeText(why);
    }
    alert.beginSheetModalForWindow(window, [](int) {});
}
