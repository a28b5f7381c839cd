/*
 * Asks a phone for its list of datafiles, shows the titles in a table and stores the chosen one on
 * disk before opening it. A run starts in startWiFiListRequest: the finder looks for a phone and
 * calls back into resolved, which sends the request that fits the pending operation. The list
 * reply fills g_WiFiList and the table, and a selected row then leads through performGet, startGet
 * and finishGet to saveGottenFile. The list and download requests share m_exchange, so one runs at
 * a time, and its callback clears that pointer before it handles the result.
 */
#include "WiFiListRequestController.h"

#include "formats/PhoneProtocol.h"

#include "EditorProgressSheet.h"
#include "framework/QKFilePathStringCategories.h"
#include "framework/widgets/QKSharedController.h"
#include "platform/Alert.h"
#include "platform/DocumentController.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/plist/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("title");
constexpr qint32 kDownload = 1;
constexpr qint32 kList = 3;
// The shift is done in 64 bits and gives 1073741824 bytes, the largest reply body a download asks
// for.
constexpr qint64 kMaxDatafileBytes = qint64(1) << 30;

}  // namespace

WiFiListRequestController::WiFiListRequestController()
{
    setObjectName(QStringLiteral("WiFiListRequestController"));
    PhoneServiceFinder::Owner owner;
    // The finder asks for the window when it needs it, because the window is not built yet while
    // this constructor runs.
    owner.window = [this] { return window(); };
    owner.resolved = [this](const QString &port) { resolved(port); };
    owner.sheetDidEnd = [this] {
        // The button exists only once loadWindow has run, hence the test.
        if (m_downloadButton)
            m_downloadButton->setEnabled(false);
    };
    owner.nothingFound = [this] { nothingFound(); };
    owner.trace = [](const QString &text) { updateMinorStatus(text); };
    m_finder = new PhoneServiceFinder(std::move(owner), this);
    setWindowFrameAutosaveName(QStringLiteral("WiFiListRequestController"));
}

WiFiListRequestController::~WiFiListRequestController()
{
    // The callback given to the exchange captures this controller, so a running exchange is ended
    // before the members it uses go away.
    if (m_exchange)
        m_exchange->abort();
}

void WiFiListRequestController::updateMinorStatus(const QString &status)
{
    Log::trace(QStringLiteral("  ") + status);
}

void WiFiListRequestController::loadWindow()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("WiFiListRequestWindow"));
    w->setWindowTitle(localizedString(QStringLiteral("Datafiles on Norvane Mobile PLUS")));
    auto *layout = new QVBoxLayout(w);
    m_listTable = new QTableWidget(0, 1, w);
    m_listTable->setObjectName(QStringLiteral("listTable"));
    m_listTable->setHorizontalHeaderLabels({localizedString(QStringLiteral("Datafile"))});
    m_listTable->horizontalHeader()->setStretchLastSection(true);
    m_listTable->verticalHeader()->hide();
    m_listTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With whole rows and single selection there is at most one selected row, which is why
    // clickedDownloadButton can take the first one as the choice.
    m_listTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_listTable);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_downloadButton = new QPushButton(localizedString(QStringLiteral("Download")), w);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_doneButton = new QPushButton(localizedString(QStringLiteral("Done")), w);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->setDefault(true);
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_doneButton);
    layout->addLayout(buttons);
    w->resize(420, 360);
    m_progressPanel = new EditorProgressSheet(w);
    m_progressPanel->setParentWindow(w);
    connect(m_listTable, &QTableWidget::itemSelectionChanged, this, &WiFiListRequestController::clickedTable);
    connect(m_downloadButton, &QPushButton::clicked, this, &WiFiListRequestController::clickedDownloadButton);
    connect(m_doneButton, &QPushButton::clicked, this, &WiFiListRequestController::clickedDoneButton);
    // The application's keys (Quit, Close) work from it as from every window.
    if (QKSharedController *app = QKSharedController::mainController())
        app->installMainMenu(w);
    setWindow(w);
}

void WiFiListRequestController::windowDidLoad()
{
    g_WiFiList.clear();
    reloadTable();
    m_downloadButton->setEnabled(false);
}

// ---- the list

void WiFiListRequestController::startWiFiListRequest()
{
    // This call comes first because m_listTable, used below, is created in loadWindow.
    window();
    m_finder->setServiceChosen(false);
    // The path of an earlier run is dropped, since nothingFound stays silent while a path is set
    // and would otherwise hide that this search found no phone.
    m_finder->setIPhonePath(QString());
    m_finder->setWiFiOperation(kList);
    m_listTable->clearSelection();
    m_finder->beginWiFiConnection();
}

// Sorts the answering server by its port. The wrong kind of server stops the search with an alert,
// an unrecognised one brings up the service sheet, and otherwise the pending operation decides
// between download and list.
void WiFiListRequestController::resolved(const QString &port)
{
    const phone::ServerKind kind = m_finder->serverKind(port);
    if (kind == phone::ServerKind::Mobile) {
        m_finder->stopResolvingService();
        showAlert(QStringLiteral("Incorrect Datafile Type"),
                  QStringLiteral("An nv3 datafile cannot be synced to Norvane Mobile.\nIt requires Norvane Mobile PLUS."));
        return;
    }
    if (kind == phone::ServerKind::None) {
        m_finder->showServiceSheet();
        return;
    }
    if (m_finder->wifiOperation() == kDownload)
        performGet();
    else if (m_finder->wifiOperation() == kList)
        performListRequest();
    m_finder->stopResolvingService();
}

void WiFiListRequestController::nothingFound()
{
    // A running exchange or a known path means a phone was found after all, so a late report of an
    // empty search raises no alert.
    if (m_exchange || m_finder->iPhonePath().size() > 0)
        return;
    m_finder->shutDownNetServices();
    noServerDetected();
}

void WiFiListRequestController::noServerDetected()
{
    showAlert(localizedString(QStringLiteral("No Norvane Mobile Server Detected")),
              localizedString(QStringLiteral("Make sure the WiFi Server page is open in Norvane Mobile Plus.")));
}

void WiFiListRequestController::performListRequest()
{
    m_finder->shutDownNetServices();
    if (m_finder->iPhonePath().isEmpty()) {
        noServerDetected();
        return;
    }
    // The search is already shut down at this point, but a second list request does not replace
    // the exchange under way.
    if (m_exchange)
        return;
    HttpRequestSpec spec;
    spec.method = "LIST";
    spec.url = m_finder->wifiDocumentURL();
    spec.headers = {{"Content-Type", phone::multipartContentType()}};
    spec.body = phone::multipartBody(QStringLiteral("(null)"), QByteArray());
    spec.maxReplyBytes = phone::maxListReplyBytes;
    spec.timeouts = HttpExchange::defaultTimeouts();
    // The default deadline is kept when it is shorter than a minute and cut to a minute otherwise:
    // 30000 stays 30000, 120000 becomes 60000.
    spec.timeouts.deadlineMs = qMin(spec.timeouts.deadlineMs, 60000);
    m_progressPanel->startIndeterminate(localizedString(QStringLiteral("Downloading...")));
    offerCancel();
    m_exchange = HttpExchange::start(spec, this, [this](const HttpResult &result) {
        // Cleared first so that isBusy is false and a new request can start while the result is
        // handled. The sheet is ended before the alerts below, which are sheets on the same
        // window.
        m_exchange = nullptr;
        endProgress();
        if (result.cancelled)
            return;
        if (result.arrived) {
            handleReturnedList(result.body);
            return;
        }
        const QString text = phone::uploadFailureText(result.description, result.reason, result.errorCode);
        updateMinorStatus(QStringLiteral("LIST REQUEST failed"));
        showAlert(localizedString(QStringLiteral("Connection Failed")), text);
    });
}

// A reply that cannot be decoded empties the list, so titles from an earlier reply are not left on
// offer. Otherwise the list is rebuilt from the entries with a downloadable title: of three
// entries with one unsuitable title, two rows remain.
void WiFiListRequestController::handleReturnedList(const QByteArray &data)
{
    const auto entries = phone::decodeWiFiList(data);
    if (!entries) {
        g_WiFiList.clear();
        // The table shows the list it offers, so an emptied list is shown too.
        reloadTable();
        updateMinorStatus(QStringLiteral("List download failed"));
        return;
    }
    g_WiFiList.clear();
    for (const plist::DictionaryPtr &entry : *entries) {
        if (phone::isDownloadableTitle(entry->string(kTitle)))
            g_WiFiList.append(entry);
    }
    reloadTable();
    updateMinorStatus(QStringLiteral("List download successful"));
}

void WiFiListRequestController::reloadTable()
{
    // The table is missing until the window is loaded; windowDidLoad calls this again once it is
    // there.
    if (!m_listTable)
        return;
    m_listTable->clearContents();
    // Row n shows entry n of g_WiFiList, and clickedDownloadButton relies on that when it turns
    // the selected row into a title. The table must therefore be refilled whenever the list
    // changes.
    m_listTable->setRowCount(int(g_WiFiList.size()));
    for (int row = 0; row < g_WiFiList.size(); ++row) {
        // Titles come from the network: shown as plain text, never edited.
        auto *item = new QTableWidgetItem(g_WiFiList.at(row)->string(kTitle));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_listTable->setItem(row, 0, item);
    }
    // Called directly so that the Download button matches the new selection even if refilling the
    // table emits no selection change.
    clickedTable();
}

void WiFiListRequestController::clickedTable()
{
    if (m_downloadButton && m_listTable)
        m_downloadButton->setEnabled(!m_listTable->selectionModel()->selectedRows().isEmpty());
}

// ---- the download

void WiFiListRequestController::clickedDownloadButton()
{
    const QModelIndexList rows = m_listTable->selectionModel()->selectedRows();
    if (rows.isEmpty() || m_exchange)
        return;
    const int row = rows.first().row();
    if (row < 0 || row >= g_WiFiList.size())
        return;
    g_pathOfDatafileOnDevice = g_WiFiList.at(row)->string(kTitle);
    performGet();
}

// Works on the title already stored in g_pathOfDatafileOnDevice, so that must be set before the
// call. Without a phone path the list is emptied too, as none of its titles could be fetched.
void WiFiListRequestController::performGet()
{
    if (m_finder->iPhonePath().isEmpty()) {
        noServerDetected();
        g_WiFiList.clear();
        reloadTable();
        m_downloadButton->setEnabled(false);
        return;
    }
    // The title is tested again because this method can be reached without going through the
    // filtered table.
    if (m_exchange || !phone::isDownloadableTitle(g_pathOfDatafileOnDevice))
        return;
    m_progressPanel->startIndeterminate(localizedString(QStringLiteral("Downloading...")));
    offerCancel();
    startGet(false);
}

// Sends one download request and remembers in repeat whether it is the second try. The progress
// sheet is left alone, so it stays up across both tries.
void WiFiListRequestController::startGet(bool repeat)
{
    HttpRequestSpec spec;
    spec.url = phone::datafileURL(m_finder->iPhonePath(), g_pathOfDatafileOnDevice, QStringLiteral(".nv3"));
    spec.maxReplyBytes = kMaxDatafileBytes;
    spec.timeouts = HttpExchange::defaultTimeouts();
    m_exchange = HttpExchange::start(spec, this, [this, repeat](const HttpResult &result) {
        m_exchange = nullptr;
        finishGet(result, repeat);
    });
}

void WiFiListRequestController::finishGet(const HttpResult &result, bool repeated)
{
    if (result.cancelled) {
        endProgress();
        return;
    }
    // A first exchange that brings no bytes is made once more; only the second
    // counts. A phone that was answering, only too slowly (it dripped bytes
    // until time ran out), is not waited for twice.
    const bool slowAnswer = result.errorCode == HttpExchange::TimedOut && result.bytesReceived > 0;
    // An empty reply or a refused connection on the first try leads to a second one. A timeout
    // after 500 bytes makes slowAnswer true and goes straight to the failure alert. On the second
    // try repeated is true, so there is never a third.
    if (!repeated && (result.arrived ? result.body.isEmpty() : !slowAnswer)) {
        startGet(true);
        return;
    }
    endProgress();
    if (!result.arrived) {
        showAlert(localizedString(QStringLiteral("Download Failed")),
                  phone::downloadFailureText(result.description, result.reason, result.errorCode));
        return;
    }
    // A body of no bytes gets this far only on the second try, because the first is repeated
    // above.
    switch (phone::classifyDownload(result.body)) {
    case phone::DownloadReply::Empty:
        return;
    case phone::DownloadReply::FileNotFound:
        m_finder->setServiceChosen(false);
        m_finder->shutDownNetServices();
        return;
    case phone::DownloadReply::Datafile:
        saveGottenFile(result.body);
        return;
    case phone::DownloadReply::Other:
        showAlert(localizedString(QStringLiteral("Download Failed")),
                  localizedString(QStringLiteral("What the phone sent is not a datafile.")));
        return;
    }
}

QString WiFiListRequestController::datafilesFolderPath()
{
    QKSharedController *main = QKSharedController::mainController();
    // Without a main controller the folder is read from the stored defaults.
    const QString url = main ? main->datafilesFolderURL()
                             : UserDefaults::standardUserDefaults().URLForKey(QStringLiteral("DatafilesFolderURL"));
    return url.isEmpty() ? QString() : QKFilePathStringCategories::pathForFileURL(url);
}

// Checks the folder, the title and the resulting path before anything is written. Each early
// return leaves the disk as it was.
void WiFiListRequestController::saveGottenFile(const QByteArray &data)
{
    const QString folder = datafilesFolderPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        showAlert(localizedString(QStringLiteral("Download Failed")),
                  localizedString(QStringLiteral("There is no Datafiles folder to store the datafile in.")));
        return;
    }
    if (!phone::isDownloadableTitle(g_pathOfDatafileOnDevice))
        return;
    const QString path = Strings::stringWithFormat(QStringLiteral("%@/%@%@"), folder, g_pathOfDatafileOnDevice,
                                                   QStringLiteral(".nv3"));
    // One file directly inside the folder, whatever the title held.
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return;
    g_fullDatafileName = path;
    if (QFileInfo::exists(path)) {
        // Tested before the overwrite question, so the user is not asked about a replacement that
        // would be refused anyway.
        if (DocumentController::sharedDocumentController().documentForURL(path)) {
            showAlert(localizedString(QStringLiteral("Download Failed")),
                      Strings::stringWithFormat(localizedString(QStringLiteral(
                                                    "The datafile “%@” is open. Close it, then download it again.")),
                                                QFileInfo(path).fileName()));
            return;
        }
        g_replaceExistingDatafile = confirmOverwrite();
        if (!g_replaceExistingDatafile)
            return;
    }
    QString error;
    if (!AtomicFile::write(path, data, &error)) {
        updateMinorStatus(QStringLiteral("File download failed"));
        showAlert(localizedString(QStringLiteral("Download Failed")), error);
        return;
    }
    if (QKSharedController *main = QKSharedController::mainController())
        main->setupDatafilesMenu();
    updateMinorStatus(QStringLiteral("File download successful"));
    // The callback keeps its own copy of path, so it does not depend on this call still running. A
    // failed opening is only logged, and the stored file stays.
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        path, true, [path](Document *document, bool, const QString &errorText) {
            if (!document)
                Log::system(Strings::stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), path, errorText));
        });
}

bool WiFiListRequestController::confirmOverwrite()
{
    Log::system(QStringLiteral("\nconfirmOverwrite was called\n"));
    Alert alert;
    alert.setAlertStyle(Alert::Style::Warning);
    // Replace must be added first, because the return value below compares the answer with the
    // first button.
    alert.addButtonWithTitle(QStringLiteral("Replace"));
    alert.addButtonWithTitle(QStringLiteral("Cancel"));
    alert.setMessageText(QStringLiteral("This datafile already exists."));
    alert.setInformativeText(QStringLiteral("This action cannot be undone.\nAre you sure you want to replace it?"));
    return alert.runModal() == Alert::FirstButtonReturn;
}

void WiFiListRequestController::clickedDoneButton()
{
    windowShouldClose();
    close();
}

// Ends the search and any exchange, then lets the window close. A second call is harmless for the
// exchange, since m_exchange is already null by then.
bool WiFiListRequestController::windowShouldClose()
{
    m_finder->shutDownNetServices();
    if (m_exchange) {
        m_exchange->abort();
        m_exchange = nullptr;
        // The sheet is ended here because the exchange is dropped without waiting for its
        // callback.
        endProgress();
    }
    if (m_downloadButton)
        m_downloadButton->setEnabled(false);
    return true;
}

// ---- alerts and the progress sheet

void WiFiListRequestController::offerCancel()
{
    // The action looks up m_exchange when Cancel is pressed, not now. It can therefore be set
    // before the exchange starts, and it also reaches the second try of a download.
    m_progressPanel->setCancelAction([this] {
        if (m_exchange)
            m_exchange->cancel();
    });
}

void WiFiListRequestController::endProgress()
{
    if (m_progressPanel)
        m_progressPanel->end();
}

void WiFiListRequestController::showAlert(const QString &message, const QString &informative)
{
    Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    // The empty handler fits alerts that need no answer. confirmOverwrite uses runModal instead,
    // as it must know the choice before the file is written.
    alert.beginSheetModalForWindow(window(), [](int) {});
}
