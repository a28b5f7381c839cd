// Selecting and sorting a 100,000-record datafile in List view, each timed from
// the sheet's OK to the repainted List view (best of the runs):
//  - Select Records with two criteria joined by And, and by Or;
//  - Sort Records by a field with a tie-breaking field, ascending and reversed;
//  - a named sort task by all three fields (the sheet offers two keys at most).
// Then, from a selection of about half the records, what the Select menu does
// on the main thread without a sheet: Select All Records, Omit This Record,
// Switch to Omitted Records and Revert to Previous Selection, each timed from
// the command to the repainted List view.
//
//   bench_selection [--records N] [--runs N]
//
// Goals: each under 300 ms; the Select menu's commands each under 1 s (at
// 1,000,000 records no longer than that without progress shown).

#include "BenchPresenter.h"
#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "EditorWindowController.h"
#include "QKPopUpButtonCategories.h"
#include "SearchRegistration.h"
#include "SelectRecordsSheetController.h"
#include "SelectionSortCommands.h"
#include "SortCriteriaData.h"
#include "SortFieldBasedRecordsSheetController.h"
#include "SubsetSortedData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr double kGoalMs = 300.0;

EditorWindowController *openDatafile(const QString &path)
{
    double readMs = 0;
    DatafileDocument *doc = bench::readDatafile(path, &readMs);
    if (!doc)
        std::exit(1);
    doc->makeWindowControllers();
    doc->showWindows();
    QApplication::processEvents();
    auto *wc = qobject_cast<EditorWindowController *>(doc->windowControllers().first());
    if (!wc || wc->editorTableController()->currentTableViewName() != EditorTableController::ListMode) {
        std::fprintf(stderr, "the window did not open in List view\n");
        std::exit(1);
    }
    return wc;
}

void choose(QComboBox *popUp, const QString &title)
{
    const int at = popUp->findText(title);
    if (at < 0) {
        std::fprintf(stderr, "no item %s in %s\n", qPrintable(title), qPrintable(popUp->objectName()));
        std::exit(1);
    }
    popUp->setCurrentIndex(at);
}

void repaintList(EditorWindowController *wc)
{
    wc->editorTableController()->listTableView()->viewport()->repaint();
    QApplication::processEvents();
}

void report(const char *what, double ms, qint64 selected)
{
    std::printf("%-52s %8.1f ms   %7lld selected   %s\n", what, ms, qlonglong(selected),
                bench::goal(ms < kGoalMs, "goal < 300 ms").c_str());
}

// The Select Records sheet filled as a person fills it: City contains "garden",
// then, joined by And or Or, Name does not contain "the".
void fillSelectSheet(EditorWindowController *wc, SelectRecordsSheetController *sheet, bool joinWithAnd)
{
    const std::shared_ptr<DatafileSettingsData> s = wc->settings();
    sheet->setCriteria(s->criteria() ? s->criteria() : SubsetSortCriteriaData::criteria());
    sheet->setFields(s->fields());
    sheet->addFieldsToBasedOnPopups(s->fields(), s->textName());
    sheet->resetSelectRecordsSheet();
    choose(sheet->basedOnPopup(0), QStringLiteral("City"));
    sheet->handleBasedOn1Click();
    sheet->whereField(0)->setText(QStringLiteral("garden"));
    QCheckBox *join = joinWithAnd ? sheet->andSelect() : sheet->orSelect();
    join->setChecked(true);
    if (joinWithAnd)
        sheet->handleAndSelectClick();
    else
        sheet->handleOrSelectClick();
    choose(sheet->basedOnPopup(1), QStringLiteral("Name"));
    sheet->handleBasedOn2Click();
    choose(sheet->wherePopup(1), QStringLiteral("Does Not Contain"));
    sheet->handleWhere2Click();
    sheet->whereField(1)->setText(QStringLiteral("the"));
    if (!sheet->maintainButtons()) {
        std::fprintf(stderr, "the Select Records sheet's OK is disabled\n");
        std::exit(1);
    }
}

// The field-based sort sheet set to City, then Name, as text without case.
void fillSortSheet(EditorWindowController *wc, SortFieldBasedRecordsSheetController *sheet, bool reverse)
{
    const std::shared_ptr<DatafileSettingsData> s = wc->settings();
    sheet->setCriteria(SortCriteriaData::criteria());
    sheet->addFieldsToPopups(s->fields(), s->textName());
    sheet->setFields(s->fields());
    sheet->resetSortRecordsSheet();
    choose(sheet->primaryPopup(), QStringLiteral("City"));
    sheet->handlePrimaryPopupClick();
    sheet->secondarySort()->setChecked(true);
    sheet->handleSecondaryCheckboxClick();
    choose(sheet->secondaryPopup(), QStringLiteral("Name"));
    sheet->reverseSortCheckbox()->setChecked(reverse);
}

// Every record selected, in an order unrelated to the sort keys (untimed).
void everyRecordByPhone(EditorWindowController *wc)
{
    wc->session().selectAllRecords();
    const SortCriteriaDataPtr byPhone = SortCriteriaData::criteria();
    const plist::DictionaryPtr phone = wc->settings()->fields()->value(2).toDictionary();
    byPhone->setPrimaryFieldIdentifier(phone->string(DatafileFieldKey::identifier));
    wc->session().sortRecordsWithCriteria(byPhone);
    repaintList(wc);
}

}  // namespace

int main(int argc, char *argv[])
{
    int records = 100000;
    int runs = 5;
    bench::readOptions(argc, argv, {{"--records", &records}, {"--runs", &runs}});
    QTemporaryDir dir;
    bench::prepareEnvironment(dir);
    QApplication app(argc, argv);
    // A large datafile's warning as it opens is answered as a person answers it.
    bench::QuietPresenter presenter;
    ModalPresenter::setCurrent(&presenter);
    const std::unique_ptr<bench::QuietPresenter, void (*)(bench::QuietPresenter *)> uninstall(
        &presenter, [](bench::QuietPresenter *) { ModalPresenter::setCurrent(nullptr); });
    bench::registerDatafileWindows();
    registerSearch();

    const QString path = dir.filePath(QStringLiteral("people.nv3"));
    bench::writeDatafile(path, records,
                         {21, QStringLiteral("List"),
                          [](std::mt19937_64 &rng) { return bench::sentence(rng, 20 + int(rng() % 40), bench::fewWords, 8); }},
                         {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Phone")});
    EditorWindowController *wc = openDatafile(path);
    std::printf("datafile: %lld records, fields Name, City, Phone\n", qlonglong(wc->session().catalog()->count()));

    auto *select = QKSheetController::controller<SelectRecordsSheetController>();
    for (bool withAnd : {true, false}) {
        const double ms = bench::bestOf(
            runs, [&] {
                SelectionSortCommands::selectRecordsSheetDidEnd(wc, select);
                repaintList(wc);
            },
            [&] {
                everyRecordByPhone(wc);
                fillSelectSheet(wc, select, withAnd);
            });
        report(withAnd ? "select: City contains, And Name does not contain"
                       : "select: City contains, Or Name does not contain",
               ms, wc->session().selectedRecordCount());
    }

    auto *sort = QKSheetController::controller<SortFieldBasedRecordsSheetController>();
    for (bool reverse : {false, true}) {
        const double ms = bench::bestOf(
            runs, [&] {
                SelectionSortCommands::sortRecordsSheetDidEnd(wc, sort);
                repaintList(wc);
            },
            [&] {
                everyRecordByPhone(wc);
                fillSortSheet(wc, sort, reverse);
            });
        report(reverse ? "sort: City, then Name, reversed" : "sort: City, then Name", ms,
               wc->session().selectedRecordCount());
    }

    const SortCriteriaDataPtr allFields = SortCriteriaData::criteria();
    allFields->setCompareSelector(SortCriteriaData::AllFieldsKind);
    const double allMs = bench::bestOf(
        runs,
        [&] {
            wc->session().sortRecordsWithCriteria(allFields);
            repaintList(wc);
        },
        [&] { everyRecordByPhone(wc); });
    report("sort task: all fields (Name, City, Phone)", allMs, wc->session().selectedRecordCount());
    // The catalog's own share: the same sort without the window around it.
    const double catalogMs = bench::bestOf(
        runs,
        [&] {
            wc->session().catalog()->setCriteria(allFields);
            wc->session().catalog()->sort();
        },
        [&] { everyRecordByPhone(wc); });
    report("  of which the catalog's sort alone", catalogMs, wc->session().selectedRecordCount());
    // About half the records selected: City contains "garden", Or Name does not contain "the".
    const auto selectHalf = [&] {
        everyRecordByPhone(wc);
        fillSelectSheet(wc, select, false);
        SelectionSortCommands::selectRecordsSheetDidEnd(wc, select);
        wc->session().showRecordAtIndex(wc->session().selectedRecordCount() / 2);
        repaintList(wc);
    };
    selectHalf();
    std::printf("(the Select menu's commands from %lld records selected)\n",
                qlonglong(wc->session().selectedRecordCount()));
    const struct {
        const char *what;
        std::function<void()> command;
    } commands[] = {
        {"select all records", [&] { wc->session().selectAllRecords(); }},
        {"omit this record", [&] { wc->session().omitShownRecord(); }},
        {"switch to omitted records", [&] { wc->session().switchToOmitted(); }},
        {"revert to previous selection", [&] { wc->session().revertToPreviousSelection(); }},
    };
    for (const auto &command : commands) {
        const double ms = bench::bestOf(
            runs,
            [&] {
                command.command();
                repaintList(wc);
            },
            selectHalf);
        std::printf("%-52s %8.1f ms   %7lld selected   %s\n", command.what, ms,
                    qlonglong(wc->session().selectedRecordCount()), bench::goal(ms < 1000.0, "goal < 1000 ms").c_str());
    }
    std::printf("first row: %s\n",
                qPrintable(wc->editorTableController()->listTableView()->model()->index(0, 0).data().toString()));
    std::printf("peak memory: %.1f MB\n", double(bench::peakMemoryKB()) / 1024.0);
    bench::printGoalsSummary();
    return 0;
}
