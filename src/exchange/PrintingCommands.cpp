// The commands of the menus and the toolbar, and the zoom to printing width.

#include "DatafilePrinting.h"

#include "DatafileDocument.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "EditorWindowController.h"
#include "PrintMarginsSheetController.h"
#include "QKSharedController.h"
#include "QKSheetController.h"
#include "Strings.h"
#include "WindowFrame.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

namespace {

const QString kList = QStringLiteral("List");

DatafilePrinting *printingOf(EditorWindowController *w)
{
    return w ? DatafilePrinting::forDocument(w->document()) : nullptr;
}

// The List view's print margins when the datafile has fields and shows its List view, else the Basic view's.
bool viewMarginsAreList(const DatafileSettingsData &s)
{
    return s.fields()->size() > 0 && s.mode() == kList;
}

// The page setup of the window's view: the settings' own, else the document's.
DatafilePrintInfo viewPageSetup(EditorWindowController *w, bool listView)
{
    const auto s = w->settings();
    const std::optional<DatafilePrintInfo> stored = listView ? s->listViewPrintInfo() : s->basicViewPrintInfo();
    return stored ? *stored : printingOf(w)->printInfo();
}

void zoomToPrintingSizeDidEnd(EditorWindowController *w, ZoomMarginsSheetController *sheet)
{
    const auto s = w->settings();
    const bool listView = viewMarginsAreList(*s);
    const float left = sheet->leftMargin();
    const float right = sheet->rightMargin();
    QWidget *window = w->window();
    QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    if (listView) {
        s->setListViewPrintRightMargin(right);
        s->setListViewPrintLeftMargin(left);
    } else {
        s->setBasicViewPrintRightMargin(right);
        s->setBasicViewPrintLeftMargin(left);
    }
    const DatafilePrintInfo page = viewPageSetup(w, listView);
    const double width = printing::zoomWidth(page.paperSize, printing::unprintableMargins(page), left, right, !listView);
    if (!window || width < 1.0)
        return;
    WindowFrame::setFrame(window, QRect(visible.x(), visible.y(), qRound(width), visible.height()));
}

void zoomToPrintingSize(EditorWindowController *w)
{
    const auto s = w->settings();
    const bool listView = viewMarginsAreList(*s);
    auto *sheet = QKSheetController::controller<ZoomMarginsSheetController>();
    const DatafilePrintInfo page = viewPageSetup(w, listView);
    sheet->setPage(page.paperSize, printing::unprintableMargins(page));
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

QList<MenuItemSpec> pageSetupItems()
{
    using S = MenuItemSpec;
    return {S::item(localizedString(QStringLiteral("Page Setup...")), QStringLiteral("runPageLayout:"),
                    QStringLiteral("P")),
            S::item(localizedString(QStringLiteral("Print Current Record...")), QStringLiteral("printCurrentRecord:"),
                    QStringLiteral("p")),
            S::item(localizedString(QStringLiteral("Print Selected Records One by One...")),
                    QStringLiteral("printAllIndividualBasicViewRecords:")),
            S::item(localizedString(QStringLiteral("Print Selected Records Continuously...")),
                    QStringLiteral("printAllContinuousBasicViewRecords:")),
            S::item(localizedString(QStringLiteral("Print List View...")), QStringLiteral("printAllListViewRecords:")),
            S::item(localizedString(QStringLiteral("Print Selection...")), QStringLiteral("printSelection:")),
            S::separator()};
}

// The shown record written back, then the run asked for.
void flushed(EditorWindowController *w, const std::function<void(DatafilePrinting *)> &run)
{
    w->saveIfDifferentRecord(nullptr);
    run(printingOf(w));
}

}  // namespace

void registerPrinting()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QKSharedController::addMainMenuItems(QStringLiteral("File"), pageSetupItems(), QStringLiteral("quit:"));
    QKSharedController::addMainMenuItems(
        QStringLiteral("View"), {MenuItemSpec::item(localizedString(QStringLiteral("Zoom to Printing Size")),
                                                    QStringLiteral("zoomToPrintingSize:"))});
    EditorWindowController::addActionInstaller([](EditorWindowController *w) {
        const auto notSyncing = [w](ValidatedItem &) { return !w->nowSyncing(); };
        const auto fields = [w](ValidatedItem &) { return !w->nowSyncing() && w->currentRecordNumberOfFields() > 0; };
        w->addWindowAction(QStringLiteral("printDocument:"),
                           [w](QObject *) { printingOf(w)->printDocument(); }, notSyncing);
        w->addWindowAction(QStringLiteral("runPageLayout:"),
                           [w](QObject *) { printingOf(w)->runPageLayout(w->window()); }, notSyncing);
        w->addWindowAction(QStringLiteral("printSelection:"),
                           [w](QObject *) { printingOf(w)->printSelection(w); }, notSyncing);
        w->addWindowAction(QStringLiteral("zoomToPrintingSize:"), [w](QObject *) { zoomToPrintingSize(w); },
                           notSyncing);
        w->addWindowAction(QStringLiteral("printCurrentRecord:"), [w](QObject *) {
            flushed(w, [w](DatafilePrinting *p) { p->printRecordForWindow(w->recordAtIndex(w->indexOfCurrentRecord()), w); });
        }, notSyncing);
        w->addWindowAction(QStringLiteral("printAllIndividualBasicViewRecords:"), [w](QObject *) {
            flushed(w, [w](DatafilePrinting *p) { p->printAllIndividualBasicViewRecords(w); });
        }, notSyncing);
        w->addWindowAction(QStringLiteral("printAllContinuousBasicViewRecords:"), [w](QObject *) {
            flushed(w, [w](DatafilePrinting *p) { p->printAllContinuousBasicViewRecords(w); });
        }, notSyncing);
        w->addWindowAction(QStringLiteral("printAllListViewRecords:"), [w](QObject *) {
            flushed(w, [w](DatafilePrinting *p) {
                p->printAllListViewRecordsListTableView(
                    w, w->editorTableController() ? w->editorTableController()->listTableView() : nullptr);
            });
        }, fields);
    });
}
