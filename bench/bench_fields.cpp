// The bulk field commands over every record of a large datafile, each as its
// sheet's OK runs it, in a child process of its own (so its memory is its own):
//
//   fill       Fill Empty Fields into a field empty everywhere
//   replace    Replace Field Contents of a field filled everywhere
//   transfer   Transfer Field Contents, copied to the start of the text
//   lines      Move All Freeform Text into Fields (texts of several lines)
//   total      Total Field Contents of two numeric fields, money
//   addfield   Add Field with Content numbering every record
//   *-rich     the same where every record holds rich text (RTFD)
//
// For each size: the time of the command (best of the runs) and the peak
// memory beside the memory before it.
//
//   bench_fields [--records N[,N...]] [--runs R] [--commands a,b,...] [--keep FOLDER]
//
// Goals: each under 1 s at 100,000 records, and linear: 100,000 records within
// 2.5x the time of 50,000.

#include "AddFieldWithContentSheetController.h"
#include "BenchSupport.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "EditorWindowFieldsController.h"
#include "FieldContentsSheets.h"
#include "OperationsRegistration.h"
#include "QKSheetController.h"
#include "SubsetSortedData.h"
#include "TotalFieldContentsSheetController.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Field positions of the bench datafile: Name, Street, City, Phone, Email.
constexpr int kCity = 2;
constexpr int kPhone = 3;
constexpr int kEmail = 4;

QString fieldIdentifier(EditorWindowController *wc, int position)
{
    return wc->settings()->fields()->at(position).toDictionary()->value(QStringLiteral("Identifier")).toString();
}

// Runs one command on the datafile at path and prints "ms beforeMB peakMB".
int child(const std::string &command, const char *path)
{
    bench::ChildApplication app("bench_fields");
    registerOperations();

    EditorWindowController *wc = bench::showDatafile(QString::fromLocal8Bit(path));
    if (!wc)
        return 1;
    const auto records = wc->document()->datafileRecords();
    const plist::ArrayPtr fields = wc->settings()->fields();

    // What each command's sheet would hand over, set up untimed.
    std::function<void()> run;
    const std::string base = command.substr(0, command.find('-'));
    if (base == "fill") {
        EditorWindowFieldsController::appendNewFieldWithName(wc, QStringLiteral("Empty"));
        auto *sheet = QKSheetController::controller<FillEmptyFieldsSheetController>();
        sheet->addFieldsToPopup(fields);
        sheet->fieldNamesPopup()->setCurrentIndex(sheet->fieldNamesPopup()->count() - 1);
        sheet->replacementTextField()->setText(QStringLiteral("filled"));
        run = [wc, sheet] { EditorWindowFieldsController::fillEmptyFieldsDidEnd(wc, sheet); };
    } else if (base == "replace") {
        auto *sheet = QKSheetController::controller<ReplaceFieldContentSheetController>();
        sheet->addFieldsToPopup(fields);
        sheet->fieldNamesPopup()->setCurrentIndex(kCity);
        sheet->replacementTextField()->setText(QStringLiteral("Paris"));
        run = [wc, sheet] { EditorWindowFieldsController::replaceFieldContentsDidEnd(wc, sheet, 1); };
    } else if (base == "transfer") {
        auto *sheet = QKSheetController::controller<TransferFieldContentsSheetController>();
        sheet->addFieldsToPopup(fields);
        sheet->fieldNamesPopup()->setCurrentIndex(kCity);
        run = [wc, sheet] { EditorWindowFieldsController::transferFieldContentsDidEnd(wc, sheet, 1); };
    } else if (base == "lines") {
        run = [wc] { EditorWindowFieldsController::moveAllFreeformTextIntoFieldsDidEnd(wc, 1); };
    } else if (base == "total") {
        const QString phone = fieldIdentifier(wc, kPhone), email = fieldIdentifier(wc, kEmail);
        qint64 i = 0;
        for (const QString &identifier : wc->session().catalog()->selectedIdentifiers()) {
            const RecordDataPtr r = records->recordForIdentifier(identifier);
            r->fields()->insert(phone, plist::Value(QStringLiteral("$1,%1.%2").arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i % 100)));
            r->fields()->insert(email, plist::Value(QString::number(i++ - 50000)));
        }
        auto *sheet = QKSheetController::controller<TotalFieldContentsSheetController>();
        sheet->setFields(fields);
        sheet->setupFieldsArray();
        sheet->tableViewSetObjectValueForTableColumnRow(true, TotalFieldsTableModel::AddColumn, kPhone);
        sheet->tableViewSetObjectValueForTableColumnRow(true, TotalFieldsTableModel::AddColumn, kEmail);
        sheet->treatAsMoneyCheck()->setChecked(true);
        run = [wc, sheet] { EditorWindowFieldsController::totalFieldContentsDidEnd(wc, sheet, 1); };
    } else if (base == "addfield") {
        auto *sheet = QKSheetController::controller<AddFieldWithContentSheetController>();
        sheet->fieldNameField()->setText(QStringLiteral("Number"));
        sheet->sequentialNumbersCheck()->setChecked(true);
        sheet->startingNumberField()->setText(QStringLiteral("1"));
        sheet->leadingZeroesCheck()->setChecked(true);
        sheet->digitCountField()->setText(QStringLiteral("6"));
        sheet->staticPrefixCheck()->setChecked(true);
        sheet->staticPrefixField()->setText(QStringLiteral("N-"));
        run = [wc, sheet] { EditorWindowFieldsController::addFieldWithContentDidEnd2(wc, sheet, 1); };
    } else {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    }
    bench::printChildRun(run);
    // The process ends here: tearing 100,000 records down is no part of the measure.
    std::_Exit(0);
}

struct Result {
    double ms = -1, beforeMB = 0, peakMB = 0;
};

Result measure(const std::string &self, const std::string &command, const QString &path, int runs)
{
    const std::vector<double> n = bench::fastestChild(self, command, path, runs, 3);
    return n.empty() ? Result{} : Result{n[0], n[1], n[2]};
}

QString datafile(const QString &folder, int records, bool rich)
{
    const QString path = folder + QStringLiteral("/fields-%1%2.nv3").arg(records).arg(rich ? "-rich" : "");
    if (QFile::exists(path))
        return path;
    // Texts of several lines; rich ones hold two styles.
    bench::DatafileShape shape{17, QStringLiteral("Basic"), [](std::mt19937_64 &rng) {
                                   return bench::sentence(rng, 20 + int(rng() % 40), bench::fewWords, 6);
                               }};
    if (rich) {
        shape.rtfd = [](int i) {
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            text::AttributedString styled(QStringLiteral("Heading %1\n").arg(i), bold);
            styled.appendString(QStringLiteral("first line of the body\nsecond line\nthird line"), QTextCharFormat());
            return text::writeRtfd(styled);
        };
    }
    bench::writeDatafile(path, records, shape);
    return path;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3]);

    std::vector<int> sizes{50000, 100000};
    std::vector<std::string> commands{"fill", "replace", "transfer", "lines", "total", "addfield", "transfer-rich",
                                      "lines-rich"};
    int runs = 3;
    QString keep;
    std::vector<std::string> sizeNames;
    bench::readOptions(argc, argv, {{"--runs", &runs}}, {{"--keep", &keep}},
                       {{"--records", &sizeNames}, {"--commands", &commands}});
    runs = std::max(1, runs);
    if (!sizeNames.empty()) {
        sizes.clear();
        for (const std::string &n : sizeNames)
            sizes.push_back(QByteArray::fromStdString(n).toInt());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QApplication app(appArgc, argv);
    QTemporaryDir dir;
    const QString folder = bench::filesFolder(dir, keep);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();

    std::printf("%-14s", "command");
    for (int n : sizes)
        std::printf(" %10d: ms  before MB  peak MB", n);
    std::printf("   ratio  goals\n");
    for (const std::string &command : commands) {
        const bool rich = command.size() > 5 && command.compare(command.size() - 5, 5, "-rich") == 0;
        std::vector<Result> results;
        std::printf("%-14s", command.c_str());
        for (int n : sizes) {
            const Result r = measure(self, command, datafile(folder, n, rich), runs);
            results.push_back(r);
            if (r.ms < 0)
                std::printf(" %18s", bench::goal(false, "failed").c_str());
            else
                std::printf(" %14.0f %10.0f %8.0f", r.ms, r.beforeMB, r.peakMB);
            std::fflush(stdout);
        }
        // Each goal is judged where its sizes were run: the time wherever 100,000 was.
        bool fast = true;
        for (size_t i = 0; i < sizes.size(); ++i)
            fast = fast && (sizes[i] != 100000 || (results[i].ms > 0 && results[i].ms < 1000));
        if (sizes.size() == 2 && results[0].ms > 0 && results[1].ms > 0) {
            const double ratio = results[1].ms / results[0].ms;
            std::printf("   %5.2f  %s, %s", ratio, bench::goal(fast, "under 1 s").c_str(),
                        bench::goal(ratio <= 2.5, "linear").c_str());
        } else if (std::find(sizes.begin(), sizes.end(), 100000) != sizes.end()) {
            std::printf("   %5s  %s", "", bench::goal(fast, "under 1 s").c_str());
        }
        std::printf("\n");
    }
    bench::printGoalsSummary();
    return 0;
}
