#pragma once

// The window that lists the datafiles on the phone app for desktop datafiles
// (the server on port 8080) and downloads a chosen one into the Datafiles
// folder, where it becomes an ordinary datafile: the Datafiles menu is rebuilt
// and the datafile opens. One controller lives for the whole run; closing the
// window only hides it.
//
// The exchanges run on the event loop under the window's progress sheet, so
// the window never blocks; each has a size cap and a deadline, and the sheet's
// Cancel ends it at once. A title from the
// phone becomes a file only as one bare file name inside the Datafiles folder;
// a title that is not one is not listed. A download is written atomically and
// replaces a file only after the overwrite question (and never a datafile that
// is open).

#include "PhoneServiceFinder.h"

#include "WindowController.h"
#include "platform/HttpExchange.h"
#include "platform/plist/Value.h"

#include "EditorProgressSheet.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTableWidget>

class WiFiListRequestController : public WindowController {
    Q_OBJECT
public:
    WiFiListRequestController();
    ~WiFiListRequestController() override;

    void startWiFiListRequest();
    // The list reply: fills the table.
    void handleReturnedList(const QByteArray &data);
    void clickedTable();
    void clickedDownloadButton();
    // The downloaded datafile: stored and opened.
    void saveGottenFile(const QByteArray &data);
    // Asks before a datafile of the same name is replaced; true for Replace.
    bool confirmOverwrite();
    void clickedDoneButton();

    // The requests (started once the phone server is known).
    void performListRequest();
    void performGet();

    // ---- state and outlets
    const QList<plist::DictionaryPtr> &wifiList() const { return g_WiFiList; }
    QString pathOfDatafileOnDevice() const { return g_pathOfDatafileOnDevice; }
    QString fullDatafileName() const { return g_fullDatafileName; }
    PhoneServiceFinder *finder() const { return m_finder; }
    // The Datafiles folder's path (empty when none is set).
    static QString datafilesFolderPath();
    QTableWidget *listTable() const { return m_listTable; }
    QPushButton *downloadButton() const { return m_downloadButton; }
    QPushButton *doneButton() const { return m_doneButton; }
    EditorProgressSheet *progressPanel() const { return m_progressPanel; }
    // Whether an exchange with the phone is under way.
    bool isBusy() const { return m_exchange != nullptr; }

    // A trace line on standard error ("  %s\n").
    static void updateMinorStatus(const QString &status);

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    // The window's close button does what Done does.
    bool windowShouldClose() override;

private:
    void resolved(const QString &port);
    void nothingFound();
    void reloadTable();
    // The progress sheet's Cancel (and Escape) ends the exchange under way, with nothing written.
    void offerCancel();
    void endProgress();
    void showAlert(const QString &message, const QString &informative);
    void noServerDetected();
    void startGet(bool repeat);
    void finishGet(const HttpResult &result, bool repeated);

    PhoneServiceFinder *m_finder = nullptr;
    QList<plist::DictionaryPtr> g_WiFiList;
    QString g_pathOfDatafileOnDevice;
    QString g_fullDatafileName;
    bool g_replaceExistingDatafile = false;

    QPointer<QTableWidget> m_listTable;
    QPointer<QPushButton> m_downloadButton;
    QPointer<QPushButton> m_doneButton;
    QPointer<EditorProgressSheet> m_progressPanel;
    QPointer<HttpExchange> m_exchange;
};
