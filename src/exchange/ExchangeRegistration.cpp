/*
 * Builds the import and export submenus once per process, adds them to the File menu and hands the
 * window-level export actions and the printing commands over for registration. Menu items and
 * actions meet only through action names such as "importCSV:", so a name here has to match the one
 * its handler answers to. The menus are added a single time, while the export actions are passed
 * on as a function that takes an editor window.
 */
#include "ExchangeRegistration.h"

#include "DatafilePrinting.h"
#include "EditorWindowController.h"
#include "ExportCommands.h"
#include "QKSharedController.h"

void registerExchange()
{
    // Guards against repeat calls: a second call returns before it can add the same menu items or
    // register the same installer again.
    static bool registered = false;
    if (registered)
        return;
    // Set before the work, so a call that arrives while registration is still running also returns
    // at once.
    registered = true;
    using S = MenuItemSpec;
    QList<MenuItemSpec> items{
        S::menu(QStringLiteral("Import"),
                {S::item(QStringLiteral("CSV File..."), QStringLiteral("importCSV:")),
                 S::item(QStringLiteral("SSV File..."), QStringLiteral("importSSV:")),
                 S::item(QStringLiteral("Tab-delimited File..."), QStringLiteral("importTabDelimited:")),
                 S::item(QStringLiteral("Custom-delimited File..."), QStringLiteral("importCustomDelimited:")),
                 S::separator(),
                 S::item(QStringLiteral("Folder of Text Files..."), QStringLiteral("importFolderOfTextFiles:")),
                 S::item(QStringLiteral("Folder of Text Files with File Names..."),
                         QStringLiteral("importFolderOfTextFilesWithFileNames:")),
                 S::separator(),
                 S::item(QStringLiteral("Apple Mail Messages Folder..."), QStringLiteral("importNewAppleMail:")),
                 S::item(QStringLiteral("Entourage Mailbox..."), QStringLiteral("importEntourageMail:")),
                 S::item(QStringLiteral("Eudora Mailbox..."), QStringLiteral("importEudoraMail:")),
                 S::item(QStringLiteral("Mailsmith Mailbox..."), QStringLiteral("importMailsmithMail:")),
                 S::item(QStringLiteral("Mozilla Mailbox..."), QStringLiteral("importMozillaMail:")),
                 S::item(QStringLiteral("Netscape Mailbox..."), QStringLiteral("importNetscapeMail:")),
                 S::item(QStringLiteral("PowerMail Mailbox..."), QStringLiteral("importPowerMail:")),
                 S::separator(),
                 S::item(QStringLiteral("Entourage Contacts..."), QStringLiteral("importEntourageContacts:")),
                 S::separator(),
                 S::item(QStringLiteral("HTML Bookmarks File..."), QStringLiteral("importHtmlBookmarks:")),
                 S::item(QStringLiteral("OmniWeb Bookmarks..."), QStringLiteral("importOmniWebBookmarks:")),
                 S::item(QStringLiteral("Safari Bookmarks..."), QStringLiteral("importSafariBookmarks:")),
                 S::item(QStringLiteral("Camino or Demeter Bookmarks..."), QStringLiteral("importCaminoBookmarks:"))})};
    items += ExportCommands::menuItems();
    // Ends the list, so the two submenus are divided from what comes after them.
    items.append(S::separator());
    QKSharedController::addMainMenuItems(QStringLiteral("File"), items, QStringLiteral("quit:"));
    // The function itself is passed, not called, because the export actions bind to one particular
    // window and none is at hand here.
    EditorWindowController::addActionInstaller(&ExportCommands::installActions);
    registerPrinting();
}
