/*
 * Finds the user guide page for a sheet or window and opens it on the desktop. An identity is
 * looked up in a fixed table, the page is turned into an address, and that address is handed to
 * the desktop; a warning appears when there is no address or the desktop cannot open it. The
 * address comes from the "UserGuideURL" default when that is set, otherwise from the installed
 * guide folder. The setting and the folder are looked up afresh on each call, so a change applies
 * to the next page opened.
 */
#include "HelpGuide.h"

#include "platform/Alert.h"
#include "platform/ModalPresenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QStandardPaths>
#include <QUrl>

namespace HelpGuide {

namespace {

// Serves twice: as the page for unknown identities and as the file that proves a folder holds the
// guide.
const QString kStartPage = QStringLiteral("index.html");
const QString kInstalledFolder = QStringLiteral("doc/norvane-pro/help");

// While empty, the program's real folder is used.
QString s_applicationDirForTesting;

}  // namespace

const QList<std::pair<QString, QString>> &table()
{
    // Each pair is an identity and a page, optionally with "#" and a section in it. Several
    // identities may share a page, as the CSV and SSV imports do. An identity renamed in one place
    // only raises no error: its help just opens at the start page.
    static const QList<std::pair<QString, QString>> pages = {
        {QStringLiteral("TransitionGuide"), QStringLiteral("transitionGuide.html")},
        // The datafile window's own sheets
        {QStringLiteral("GotoRecordSheet"), QStringLiteral("DatafileWindow.html#record-number")},
        {QStringLiteral("MoveRecordSheet"), QStringLiteral("DatafileWindow.html#moving-records")},
        {QStringLiteral("CombineFilesSheet"), QStringLiteral("DatafileWindow.html#merging")},
        {QStringLiteral("NewDatafileSheet"), QStringLiteral("NewDatafile.html")},
        {QStringLiteral("ModifyFieldsSheet"), QStringLiteral("NewDatafile.html#modify-fields")},
        {QStringLiteral("SettingsSheet"), QStringLiteral("FileSettings.html")},
        {QStringLiteral("EnterPasswordSheet"), QStringLiteral("FileSettings.html#password")},
        // Finding, selecting and sorting
        {QStringLiteral("SelectRecordsSheet"), QStringLiteral("SelectRecords.html")},
        {QStringLiteral("SortFreeformRecordsSheet"), QStringLiteral("EditSort.html")},
        {QStringLiteral("SortFieldBasedRecordsSheet"), QStringLiteral("EditSort.html#fieldbased")},
        {QStringLiteral("MultiFileFindController"), QStringLiteral("EditFind.html#multi-file-find")},
        // Field contents
        {QStringLiteral("AddFieldWithContentSheet"), QStringLiteral("EditFields.html#add-field")},
        {QStringLiteral("FillEmptyFieldsSheetController"), QStringLiteral("EditFields.html#fill-empty")},
        {QStringLiteral("ReplaceFieldContentSheetController"), QStringLiteral("EditFields.html#replace")},
        {QStringLiteral("TransferFieldContentsSheetController"), QStringLiteral("EditFields.html#transfer")},
        {QStringLiteral("TotalFieldContentsSheet"), QStringLiteral("EditFields.html#total")},
        {QStringLiteral("MoveTextElementsSheet"), QStringLiteral("EditFields.html#move-text-elements")},
        // Importing, exporting, printing
        {QStringLiteral("ImportCSVSheet"), QStringLiteral("Import.html#csv")},
        {QStringLiteral("ImportSSVSheet"), QStringLiteral("Import.html#csv")},
        {QStringLiteral("ImportTabDelimitedSheet"), QStringLiteral("Import.html#tab-delimited")},
        {QStringLiteral("ImportCustomDelimited"), QStringLiteral("Import.html#custom-delimited")},
        {QStringLiteral("ImportTextFilesSheet"), QStringLiteral("Import.html#text-files")},
        {QStringLiteral("ImportEmailSheet"), QStringLiteral("Import.html#mail")},
        {QStringLiteral("ImportEntourageContactsSheet"), QStringLiteral("Import.html#contacts")},
        {QStringLiteral("ImportBookmarksSheet"), QStringLiteral("Import.html#bookmarks")},
        {QStringLiteral("ExportAsCSVSheet"), QStringLiteral("FileExportTab.html")},
        {QStringLiteral("ExportAsTabDelimitedSheet"), QStringLiteral("FileExportTab.html")},
        {QStringLiteral("ExportAsFreeformSheet"), QStringLiteral("FileExportFreeform.html")},
        {QStringLiteral("PrintMarginsSheet"), QStringLiteral("Printing.html#margins")},
        {QStringLiteral("ZoomMarginsSheet"), QStringLiteral("Printing.html#zoom")},
        // Synchronising with the phone
        {QStringLiteral("SyncChoiceNewSheet"), QStringLiteral("FileSync.html")},
        {QStringLiteral("PortNumberSheet"), QStringLiteral("FileSync.html#choosing-a-phone")},
        // The application's windows
        {QStringLiteral("HotKeyController"), QStringLiteral("DatafilesHotKeys.html")},
        // Preferences: its panes (by their object names) and the update check's box
        {QStringLiteral("PreferencesController.generalPane"), QStringLiteral("Preferences.html#general")},
        {QStringLiteral("PreferencesController.specialPane"), QStringLiteral("Preferences.html#special")},
        {QStringLiteral("PreferencesController.telephonePane"), QStringLiteral("Preferences.html#telephone")},
        {QStringLiteral("PreferencesController.updates"), QStringLiteral("Preferences.html#updates")},
    };
    return pages;
}

QString pageFor(const QString &identity)
{
    // The comparison is exact, including case, and the first match wins.
    for (const auto &[name, page] : table()) {
        if (name == identity)
            return page;
    }
    return kStartPage;
}

QString findFolder(const QString &applicationDir)
{
    // In order of preference: share beside the program's folder, share inside it, then the
    // desktop's data folders. For a program in /opt/app/bin the first is /opt/app/share. locate()
    // returns an empty string when it finds nothing, which the loop skips.
    const QStringList candidates = {
        applicationDir + QStringLiteral("/../share/") + kInstalledFolder,
        applicationDir + QStringLiteral("/share/") + kInstalledFolder,
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, kInstalledFolder, QStandardPaths::LocateDirectory),
    };
    for (const QString &candidate : candidates) {
        // The start page has to exist as a file, so an empty or half-removed folder does not hide
        // a complete guide further down the list. The canonical path takes out the ".." of the
        // first candidate.
        if (!candidate.isEmpty() && QFileInfo(candidate + QLatin1Char('/') + kStartPage).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return QString();
}

QString folder()
{
    return findFolder(s_applicationDirForTesting.isEmpty() ? QCoreApplication::applicationDirPath()
                                                           : s_applicationDirForTesting);
}

void setApplicationDirForTesting(const QString &dir)
{
    s_applicationDirForTesting = dir;
}

QString baseURL()
{
    const QString set = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("UserGuideURL"));
    if (!set.isEmpty())
        return set;
    const QString installed = folder();
    // The closing slash marks the address as a folder, so that a page name can be added directly
    // to it.
    return installed.isEmpty() ? QString() : QUrl::fromLocalFile(installed + QLatin1Char('/')).toString(QUrl::FullyEncoded);
}

QString urlForPage(const QString &page)
{
    // A configured address and the page are joined as plain text, "#" included, so the setting has
    // to end with its own separator.
    if (!UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("UserGuideURL")).isEmpty())
        return baseURL() + page;
    const QString installed = folder();
    if (installed.isEmpty())
        return QString();
    // The section is split off first, because fromLocalFile() would take "#" as part of the file
    // name and encode it. For "Import.html#csv" hash is 11, which gives the file "Import.html" and
    // the fragment "csv".
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    // Without a section hash is -1, and left() with a negative count returns the whole page name.
    QUrl url = QUrl::fromLocalFile(installed + QLatin1Char('/') + page.left(hash));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    // Fully encoded, so spaces and non-ASCII characters in the folder's path survive as a plain
    // address.
    return url.toString(QUrl::FullyEncoded);
}

void open(const QString &identity)
{
    openPage(pageFor(identity));
}

void openPage(const QString &page)
{
    const QString url = urlForPage(page);
    // The address is empty only when no "UserGuideURL" is set and no candidate folder holds the
    // start page.
    if (url.isEmpty()) {
        Alert alert;
        alert.setAlertStyle(Alert::Style::Warning);
        alert.setMessageText(QStringLiteral("The Norvane Pro user guide is not installed."));
        alert.setInformativeText(
            QStringLiteral("It is looked for in share/%1 beside the program's folder (%2) and in the desktop's "
                           "data folders. Installing Norvane Pro (cmake --install) puts it there.")
                .arg(kInstalledFolder, QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
        alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
        alert.runModal();
        return;
    }
    // Reaching the code below means the address was built but the desktop did not accept it, so
    // the message shows the address for the user to open by hand.
    if (Workspace::openURL(url))
        return;
    Alert alert;
    alert.setAlertStyle(Alert::Style::Warning);
    alert.setMessageText(QStringLiteral("The user guide could not be opened."));
    alert.setInformativeText(
        QStringLiteral("The desktop has no program to show this page (a web browser):\n%1").arg(url));
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.runModal();
}

void setHelpKey(QAbstractButton *button)
{
    // Uses the platform's standard help key, F1 on Windows, in place of any shortcut the button
    // had. The button must not be null. Giving the key to two active buttons of one window makes
    // it ambiguous, and then it clicks neither.
    button->setShortcut(QKeySequence(QKeySequence::HelpContents));
}

}  // namespace HelpGuide
