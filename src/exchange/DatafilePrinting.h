#pragma once

// The printing of one datafile: its page setups and print margins per view, the
// margins sheet before a run, and the runs themselves. One object per
// document (a child of it, made on first use), holding the print state the
// document keeps for its runs. Its definitions are spread over files:
//   DatafilePrinting.cpp          page setups, Page Setup, starting a run and taking its values
//   DatafilePrintingRuns.cpp      the Basic view runs, Print Selection and the List view run
//   PrintingCommands.cpp          the commands of the menus and the toolbar, the zoom to printing width
//
// A run: the margins sheet (unless the datafile hides it) with the view's values;
// OK stores them in the settings; the job then prints through the print dialog.
// A job that fails or is cancelled says so and leaves the settings as they were.
//
// Fields named g_ are the document's print state under their given names.

#include "BasicPrintView.h"
#include "DatafileSettingsData.h"
#include "PrintGeometry.h"
#include "PrintMarginsSheetController.h"
#include "RecordData.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class DatafileDocument;
class EditorWindowController;
class PrintView;
class QAbstractItemView;
class QPrinter;
class QWidget;

class DatafilePrinting : public QObject {
    Q_OBJECT
public:
    // Print option codes: which run the margins sheet goes on to.
    enum PrintOption { CurrentRecord = 0, AllContinuous = 1, EachRecord = 2, ListView = 3 };

    // The printing of document, made on first use.
    static DatafilePrinting *forDocument(DatafileDocument *document);
    explicit DatafilePrinting(DatafileDocument *document);

    // ---- page setups
    // The page setup of the view last printed ("List" or else Basic): the
    // settings' own, else the document's.
    DatafilePrintInfo printInfoForView() const;
    // Stores the page setup under the window's current view and marks the
    // settings changed (unless view changes are not recorded).
    void setPrintInfoForView(const DatafilePrintInfo &info);
    DatafilePrintInfo printInfo() const { return m_printInfo; }
    // Page Setup: the dialog on printInfoForView(); OK stores the result.
    void runPageLayout(QWidget *window);
    void documentDidRunModalPageLayout(bool accepted, const QPrinter &printer);
    // The user default "NSPrintHeaderAndFooter".
    static void setHeaderAndFooterDefaults(bool flag);

    // ---- the runs (the editor's commands write the shown record back first)
    // The standard Print command: the shown record of the first window.
    void printDocument();
    void printRecordForWindow(const RecordDataPtr &record, EditorWindowController *window);
    void printAllIndividualBasicViewRecords(EditorWindowController *window);
    void printAllContinuousBasicViewRecords(EditorWindowController *window);
    void printAllListViewRecordsListTableView(EditorWindowController *window, QAbstractItemView *listTableView);
    // The selected part of the shown record's freeform text, without margins or header.
    void printSelection(EditorWindowController *window);

    // ---- the print state
    QString printMode() const { return g_printMode; }
    quint64 currentRecord() const { return g_currentRecord; }
    quint64 recordCount() const { return g_recordCount; }
    PrintMarginsSheetController *marginsSheet() const { return g_pmController.data(); }

private:
    using RunDidEnd = std::function<void()>;
    // What a run leaves in the settings until its job has printed.
    struct SettingsSnapshot {
        QList<std::pair<QString, plist::Value>> values;
        bool changed = false;
        bool taken = false;
    };

    EditorWindowController *firstWindow() const;
    std::shared_ptr<DatafileSettingsData> settings() const;
    bool listMode() const;
    // Starting a run: the sheet (or, when hidden, the did-end at once).
    void startRun(const QString &mode, PrintOption option, EditorWindowController *window, RunDidEnd didEnd);
    // The first step of every did-end: the sheet's values into the settings, or the settings' values.
    printing::PrintValues takeRunValues(bool listView);
    // The page setup of a job with the run's margins and the header switch.
    DatafilePrintInfo pageSetupForRun(DatafilePrintInfo info, const printing::PrintValues &values, bool listView);
    printing::RecordPrintOptions recordPrintOptions(const printing::PrintValues &values) const;
    // No record selected: says so; true when there are records.
    bool haveSelectedRecords(EditorWindowController *window);
    // Prints one job; a failure or a cancel is told and the run's settings are put back.
    using JobDone = std::function<void(printing::PrintResult result, const QString &why)>;
    void printJob(const std::shared_ptr<PrintView> &view, const DatafilePrintInfo &pageSetup, bool printHeader,
                  bool showPanel, QWidget *window, JobDone done);
    // A job that did not print: the run's settings put back, and the user told.
    void jobFailed(printing::PrintResult result, const QString &why, QWidget *window);
    void takeSnapshot();
    void restoreSnapshot();
    std::shared_ptr<BasicPrintView> basicPrintView() const;
    QWidget *windowOf(EditorWindowController *window) const;

    // The each-record run, job by job.
    void basicViewIndividualPrintMarginsSheetDidEnd1();
    void basicViewIndividualPrintMarginsSheetDidEnd();
    void printOperationDidRun(bool success);
    void currentRecordPrintMarginsSheetDidEnd(const RecordDataPtr &record);
    void basicViewContinuousPrintMarginsSheetDidEnd();
    void listViewPrintMarginsSheetDidEnd(QAbstractItemView *table);

    DatafileDocument *m_document;
    QString g_printMode;
    QPointer<PrintMarginsSheetController> g_pmController;
    quint64 g_currentRecord = 0;
    quint64 g_recordCount = 0;
    DatafilePrintInfo g_storedPrintInfo;
    // The document's own page setup: what a view without a stored one prints with.
    DatafilePrintInfo m_printInfo;
    // The printer of the run going on (the each-record run keeps the first job's choices).
    std::shared_ptr<QPrinter> m_runPrinter;
    QPointer<EditorWindowController> m_runWindow;
    SettingsSnapshot m_snapshot;
    // The each-record run: the file its first job printed to, the records that did not print.
    QString m_runFileName;
    int m_failedJobs = 0;
    QString m_failedWhy;
};

// Makes the print commands work in every editor window.
void registerPrinting();
