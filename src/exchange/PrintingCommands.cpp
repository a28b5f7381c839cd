// The commands of the menus and the toolbar, and the zoom to printing width.

#include "DatafilePrinting.h"

#include "DatafileDocument.h"
#include "EditorPrintingHook.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "PrintMarginsSheetController.h"
#include "QKSharedController.h"
#include "QKSheetController.h"
#include "Strings.h"
#include "WindowPlacement.h"

#include <QMainWindow>
#include <QPointer>

namespace {

// Compared exactly with the settings' mode, so a mode spelled in another way counts as Basic view.
const QString kList = QStringLiteral("List");

// Gives null for a null window. The commands below use the result at once, so they need a live
// window whose document has a printing object.
DatafilePrinting *printingOf(EditorWindowController *w)
{
    return w ? DatafilePrinting::forDocument(w->document()) : nullptr;
}

// The List view's print margins when the datafile has fields and shows its List view, else the Basic view's.
bool viewMarginsAreList(const DatafileSettingsData &s)
{
    // Both tests are needed: a datafile in List mode with an empty field list still uses the Basic
    // view's margins.
    return s.fields()->size() > 0 && s.mode() == kList;
}

// The page setup of the window's view: the settings' own, else the document's.
DatafilePrintInfo viewPageSetup(EditorWindowController *w, bool listView)
{
    // The two views are looked up apart, so one may have a page setup of its own while the other
    // falls back on the document's.
    const auto s = w->settings();
    const std::optional<DatafilePrintInfo> stored = listView ? s->listViewPrintInfo() : s->basicViewPrintInfo();
    return stored ? *stored : printingOf(w)->printInfo();
}

// Runs when the margins sheet ends. It stores the sheet's margins for the current view, derives a
// window width from the paper, the unprintable edges and those margins, and zooms the window to
// that width.
void zoomToPrintingSizeDidEnd(EditorWindowController *w, ZoomMarginsSheetController *sheet)
{
    const auto s = w->settings();
    // Asked again rather than carried over from the opening of the sheet, so the margins go to the
    // view the settings name at this moment.
    const bool listView = viewMarginsAreList(*s);
    const float left = sheet->leftMargin();
    const float right = sheet->rightMargin();
    QWidget *window = w->window();
    if (listView) {
        s->setListViewPrintRightMargin(right);
        s->setListViewPrintLeftMargin(left);
    } else {
        s->setBasicViewPrintRightMargin(right);
        s->setBasicViewPrintLeftMargin(left);
    }
    const DatafilePrintInfo page = viewPageSetup(w, listView);
    const QMarginsF unprintable = printing::unprintableMargins(page);
    const double width = printing::zoomWidth(page.paperSize, unprintable, left, right, !listView);
    // The margins are already stored by now, so they are kept even when there is no window or when
    // less than one point of width is left to zoom to.
    if (!window || width < 1.0)
        return;
    // The whole frame, title bar included, spans the screen's height at its left edge.
    WindowPlacement::zoomWindow(window, qRound(width));
    // The freeform text prints in Basic view only: there its lines break as on the page.
    if (!listView && w->freeformTextView())
        w->freeformTextView()->setPrintedTextWidth(
            int(printing::basicTextWidth(page.paperSize, unprintable, left, right)));
}

// Only opens the sheet, filled with the current view's margins and unit. The settings and the
// window change later, in the end handler above.
void zoomToPrintingSize(EditorWindowController *w)
{
    const auto s = w->settings();
    const bool listView = viewMarginsAreList(*s);
    auto *sheet = QKSheetController::controller<ZoomMarginsSheetController>();
    const DatafilePrintInfo page = viewPageSetup(w, listView);
    // The page is set before the sheet opens, so the paper size and unprintable margins are in
    // place while the user edits.
    sheet->setPage(page.paperSize, printing::unprintableMargins(page));
    // The window controller may be destroyed while the sheet is open. The QPointer is then null
    // and the handler does nothing, where a plain pointer would dangle.
    QPointer<EditorWindowController> guard = w;
    sheet->beginSheetWithLeftMargin(
        listView ? s->listViewPrintLeftMargin() : s->basicViewPrintLeftMargin(),
        listView ? s->listViewPrintRightMargin() : s->basicViewPrintRightMargin(),
        listView ? s->listViewPrintUseInches() : s->basicViewPrintUseInches(), s, w->window(), w,
        [guard, sheet](QWidget *, int, const QVariant &) {
            if (guard)
                zoomToPrintingSizeDidEnd(guard, sheet);
        });
}

// What the editor's print commands ask for, after they wrote the shown record back.
class DocumentPrintingHook : public EditorPrintingHook {
public:
    // The hook holds no state: each override finds the printing object through the window it is
    // given, so one instance can serve several windows.
    void printRecordForWindow(const RecordDataPtr &record, EditorWindowController *window) override
    {
        printingOf(window)->printRecordForWindow(record, window);
    }
    void printAllIndividualBasicViewRecords(EditorWindowController *window) override
    {
        printingOf(window)->printAllIndividualBasicViewRecords(window);
    }
    void printAllContinuousBasicViewRecords(EditorWindowController *window) override
    {
        printingOf(window)->printAllContinuousBasicViewRecords(window);
    }
    void printAllListViewRecordsListTableView(EditorWindowController *window, QAbstractItemView *listTableView) override
    {
        printingOf(window)->printAllListViewRecordsListTableView(window, listTableView);
    }
};

}  // namespace

void registerPrinting()
{
    // A second run would add the menu items and the action installer again, so later calls return
    // at once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using S = MenuItemSpec;
    // Beside the editor's print commands.
    QKSharedController::addMainMenuItems(
        QStringLiteral("File"),
        {S::item(localizedString(QStringLiteral("Page Setup...")), QStringLiteral("runPageLayout:"), QStringLiteral("P"))},
        QStringLiteral("printCurrentRecord:"));
    QKSharedController::addMainMenuItems(
        QStringLiteral("File"),
        {S::item(localizedString(QStringLiteral("Print Selection...")), QStringLiteral("printSelection:"))},
        QStringLiteral("printAllIndividualBasicViewRecords:"));
    QKSharedController::addMainMenuItems(
        QStringLiteral("View"),
        {S::item(localizedString(QStringLiteral("Zoom to Printing Size")), QStringLiteral("zoomToPrintingSize:"))});
    EditorWindowController::setPrintingHook(std::make_shared<DocumentPrintingHook>());
    // The actions keep the raw controller pointer, so they must not run after the controller is
    // gone.
    EditorWindowController::addActionInstaller([](EditorWindowController *w) {
        // Asks the session at each validation, not once at installation, so the commands follow
        // the start and end of a sync.
        const auto notSyncing = [w](ValidatedItem &) { return !w->session().nowSyncing(); };
        w->addWindowAction(QStringLiteral("printDocument:"),
                           [w](QObject *) { printingOf(w)->printDocument(); }, notSyncing);
        w->addWindowAction(QStringLiteral("runPageLayout:"),
                           [w](QObject *) { printingOf(w)->runPageLayout(w->window()); }, notSyncing);
        w->addWindowAction(QStringLiteral("printSelection:"),
                           [w](QObject *) { printingOf(w)->printSelection(w); }, notSyncing);
        w->addWindowAction(QStringLiteral("zoomToPrintingSize:"), [w](QObject *) { zoomToPrintingSize(w); },
                           notSyncing);
    });
}
