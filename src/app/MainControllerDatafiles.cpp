// The Datafiles folder (asking for it, changing it, showing it) and the
// Datafiles menu.

#include "MainController.h"

#include "DatafilesFolder.h"
#include "DatafilesMenu.h"

#include "framework/QKFilePathStringCategories.h"
#include "platform/Alert.h"
#include "platform/DocumentController.h"
#include "platform/FilePanel.h"
#include "platform/Log.h"
#include "platform/widgets/MenuItem.h"
#include "platform/ModalPresenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowTracker.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

namespace {

// The open panel's directory callback in finishLaunchingStuff() spells out this same key, so the
// two have to change together.
const QString kFolderURLKey = QStringLiteral("DatafilesFolderURL");

}  // namespace

QString MainController::datafilesFolderURL()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.synchronize();
    const QString url = defaults.URLForKey(kFolderURLKey);
    // The empty string is still returned after logging, so callers have to test for it, as
    // setupDatafilesMenu() and revealDatafilesFolderInFinder() do.
    if (url.isEmpty())
        Log::system(QStringLiteral("directoryURL is nil - 2"));
    return url;
}

void MainController::checkDatafilesURL()
{
    // The question runs a modal event loop, in which the application can become active again and
    // reach this method through setupDatafilesMenu(). The flag stops a second question from
    // opening over the first, and each way out below has to clear it again.
    if (m_findDatafilesFolderDialogShowing)
        return;
    m_findDatafilesFolderDialogShowing = true;
    const QString storedURL = UserDefaults::standardUserDefaults().URLForKey(kFolderURLKey);
    // Nothing is asked when the stored folder exists, or when a folder was already chosen in this
    // run, even if that one has vanished since. A stored URL whose folder is missing leads to the
    // question. After a cancel neither condition has changed, so the next call asks again.
    if ((!storedURL.isEmpty() && QFileInfo::exists(QKFilePathStringCategories::pathForFileURL(datafilesFolderURL()))) ||
        !m_newDatafilesURL.isEmpty()) {
        m_findDatafilesFolderDialogShowing = false;
        return;
    }
    // Guarded because the window may be destroyed while the question is up; the pointer then reads
    // as null and no focus is handed back.
    const QPointer<QWidget> keyWindow = WindowTracker::shared().keyWindow();
    const QString chosen = chooseDatafilesFolder(storedURL);
    if (!chosen.isEmpty()) {
        // The chosen path is turned into a URL before it is kept, since the stored setting is read
        // back with URLForKey(). The member records that the question has been answered for this
        // run.
        m_newDatafilesURL = DatafilesFolder::folderURLForPath(chosen);
        UserDefaults::standardUserDefaults().setURLForKey(m_newDatafilesURL, kFolderURLKey);
    }
    // Without a window manager nothing gives the keyboard back to the window
    // that had it before the panel.
    if (keyWindow && keyWindow->isVisible())
        WindowTracker::shared().makeKeyWindow(keyWindow);
    m_findDatafilesFolderDialogShowing = false;
}

QString MainController::chooseDatafilesFolder(const QString &storedURL)
{
    const QString proposed = DatafilesFolder::expandTilde(DatafilesFolder::defaultFolderPath());
    // The proposal appears only when the stored URL is exactly that of the default folder. An
    // empty URL, or one for another folder, goes straight to the open panel.
    if (storedURL == DatafilesFolder::folderURLForPath(proposed)) {
        Alert alert;
        alert.setAlertStyle(Alert::Style::Informational);
        alert.setMessageText(QStringLiteral("Norvane Pro keeps your datafiles in one folder, the Datafiles folder."));
        alert.setInformativeText(
            QStringLiteral("It proposes this folder, which it makes for you:\n%1\n\nThe datafiles in it are listed "
                           "in the Datafiles menu.")
                .arg(DatafilesFolder::abbreviateWithTilde(proposed)));
        const int use = alert.addButtonWithTitle(QStringLiteral("Use This Folder"));
        const int other = alert.addButtonWithTitle(QStringLiteral("Choose Another Folder..."));
        alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
        const int answer = alert.runModal();
        // Compared with the two buttons that continue, so Cancel and any other way of ending the
        // alert count as no choice.
        if (answer != use && answer != other)
            return QString();
        if (answer == use) {
            // mkpath() also makes missing parent folders and succeeds when the folder already
            // exists. On failure the method does not give up: after the alert it carries on to the
            // open panel, just as if Choose Another Folder had been clicked.
            if (QDir().mkpath(proposed))
                return proposed;
            Alert failed;
            failed.setMessageText(QStringLiteral("The Datafiles folder could not be made."));
            failed.setInformativeText(QStringLiteral("%1\n\nChoose another folder for your datafiles.").arg(proposed));
            failed.addButtonWithTitle(localizedString(QStringLiteral("OK")));
            failed.runModal();
        }
    }
    OpenPanel panel;
    panel.setAllowsMultipleSelection(false);
    panel.setCanChooseDirectories(true);
    panel.setCanCreateDirectories(true);
    panel.setCanChooseFiles(false);
    panel.setResolvesAliases(false);
    panel.setPrompt(QStringLiteral("Select"));
    panel.setMessage(localizedString(QStringLiteral("Select Your Datafiles Folder (Shown in the Popup Menu).")));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location can be empty or name a folder that does not exist; the panel then
    // starts in the home folder.
    panel.setDirectory(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
    if (panel.runModal() != SavePanel::OK)
        return QString();
    return panel.path();
}

void MainController::setupDatafilesMenu()
{
    // Runs before the URL is read, so a folder chosen just now is the one scanned. It can block
    // for as long as the user takes to answer.
    checkDatafilesURL();
    const QString url = datafilesFolderURL();
    QMenu *menu = datafilesMenu();
    if (url.isEmpty() || !menu) {
        Log::system(QStringLiteral("directoryURL is nil - 1"));
        return;
    }
    const int count =
        scanDirectoryIntoMenuAndArray(QKFilePathStringCategories::pathForFileURL(url), menu, plist::Array::make());
    // A line between the menu's own commands and the datafiles.
    const auto actions = menu->actions();
    // The size test guarantees that the index used below exists. If there were 3 fixed items and 2
    // datafiles, the menu would hold 5 actions and the line would go in at index 3, ahead of the
    // first datafile. An empty folder gets no line.
    if (count > 0 && actions.size() > DatafilesMenuBuilder::fixedItemCount) {
        // The menu is the parent and so owns the separator; inserting an action into a menu does
        // not by itself transfer ownership.
        auto *separator = new QAction(menu);
        separator->setSeparator(true);
        menu->insertAction(actions.at(DatafilesMenuBuilder::fixedItemCount), separator);
    }
}

void MainController::resetupNorvaneMenus(QObject *)
{
    // While the question is up, checkDatafilesURL() would return at once and the menu would be
    // filled from the URL that is about to be replaced. The rebuild is skipped instead, and the
    // setupDatafilesMenu() call that raised the question fills the menu once it is answered.
    if (!m_findDatafilesFolderDialogShowing)
        setupDatafilesMenu();
}

int MainController::scanDirectoryIntoMenuAndArray(const QString &folderPath, QMenu *menu, const plist::ArrayPtr &array)
{
    // The builder gets the hot key lookup as a callback, which reads the stored settings whenever
    // it is called, so a rebuild picks up changed hot keys.
    DatafilesMenuBuilder builder(this, [this](const QString &path) { return findHotKeysEquivalentForPath(path); });
    return builder.scanDirectoryIntoMenuAndArray(folderPath, menu, array);
}

std::optional<QString> MainController::targetOfAlias(const QString &path)
{
    return DatafilesMenuBuilder::targetOfAlias(path);
}

QString MainController::findHotKeysEquivalentForPath(const QString &path) const
{
    return DatafilesMenu::hotKeyEquivalentForPath(
        UserDefaults::standardUserDefaults().arrayForKey(QStringLiteral("HotKeySettings")), path);
}

void MainController::openFromDatafileMenu(QObject *sender)
{
    // The path travels in the menu item itself, so a call from any other kind of sender, or from
    // none, has nothing to open and is ignored.
    auto *item = qobject_cast<MenuItem *>(sender);
    if (!item)
        return;
    const QString given = item->representedObject().toString();
    const QString path = DatafilesFolder::expandTilde(given);
    // The expanded path is opened, but the log names the path as the item holds it: for "~/a" the
    // home folder's file is opened and a failure is logged as "~/a".
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        path, true, [given](Document *document, bool, const QString &errorText) {
            if (!document)
                Log::system(Strings::stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), given, errorText));
        });
}

void MainController::resetDatafilesFolder(QObject *)
{
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("Are you sure you want to change your Datafiles folder?")));
    alert.setInformativeText(localizedString(
        QStringLiteral("If you change it, be sure to move or copy any datafiles into the new Datafiles folder.")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Change It")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    if (alert.runModal() != Alert::FirstButtonReturn)
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kFolderURLKey);
    // If the removal cannot be written, the method stops here, with the folder chosen in this run
    // still remembered and the menu left as it was.
    if (!defaults.synchronize())
        return;
    // Has to be emptied before the menu is set up, because checkDatafilesURL() takes a remembered
    // URL as an answer and would not ask for the new folder.
    m_newDatafilesURL.clear();
    setupDatafilesMenu();
}

void MainController::revealDatafilesFolderInFinder(QObject *)
{
    const QString url = datafilesFolderURL();
    if (!url.isEmpty())
        Workspace::revealFile(QKFilePathStringCategories::pathForFileURL(url));
}
