// The import menu actions: each takes its importer's controller from the sheet
// registry and starts it with the application controller, which makes the new
// datafile the import fills. Only one mail import runs at a time: its items
// are disabled while one is under way.

#include "MainController.h"

#include "exchange/ImportBookmarksController.h"
#include "exchange/ImportCSVSheetController.h"
#include "exchange/ImportCustomDelimitedController.h"
#include "exchange/ImportEmailSheetController.h"
#include "exchange/ImportEntourageContactsController.h"
#include "exchange/ImportTabDelimitedSheetController.h"
#include "exchange/ImportTextFilesController.h"

// The validator given to addAction decides whether a menu item is enabled. The mail actions get
// one and the rest pass none, so nothing here disables those. The lambdas hold a plain pointer to
// this controller, so they must not run after it is gone.
void MainController::registerImportActions()
{
    addAction(QStringLiteral("importCSV:"), [this](QObject *sender) { importCSV(sender); });
    addAction(QStringLiteral("importSSV:"), [this](QObject *sender) { importSSV(sender); });
    addAction(QStringLiteral("importTabDelimited:"), [this](QObject *sender) { importTabDelimited(sender); });
    addAction(QStringLiteral("importEntourageContacts:"), [this](QObject *sender) { importEntourageContacts(sender); });
    addAction(QStringLiteral("importCustomDelimited:"), [this](QObject *sender) { importCustomDelimited(sender); });
    addAction(QStringLiteral("importFolderOfTextFiles:"), [this](QObject *sender) { importFolderOfTextFiles(sender); });
    addAction(QStringLiteral("importFolderOfTextFilesWithFileNames:"),
              [this](QObject *sender) { importFolderOfTextFilesWithFileNames(sender); });

    // Asks for the running state at each validation instead of keeping a copy here, so the items
    // follow the import's start and end without being told. It ignores the item and captures
    // nothing, which lets one validator serve every mail action.
    const auto noMailImportRunning = [](ValidatedItem &) { return !ImportEmailSheetController::mailImportRunning(); };
    // Apple Mail stands outside the table because it goes through importEmailFolder, while the
    // clients below go through importEmailFile with their code.
    addAction(QStringLiteral("importNewAppleMail:"), [this](QObject *sender) { importNewAppleMail(sender); },
              noMailImportRunning);
    using C = ImportEmailSheetController;
    // Each row pairs an action name with the client code its handler receives: "importEudoraMail:"
    // ends in importEmailFile(C::Eudora).
    const std::pair<const char *, qint32> mailboxes[] = {
        {"importEntourageMail:", C::Entourage}, {"importEudoraMail:", C::Eudora},   {"importMailsmithMail:", C::Mailsmith},
        {"importMozillaMail:", C::Mozilla},     {"importNetscapeMail:", C::Netscape}, {"importPowerMail:", C::PowerMail},
    };
    for (const auto &[action, client] : mailboxes) {
        // A plain copy, because C++17 does not let a lambda capture a structured binding. It is
        // captured by value since the table is gone by the time the item is chosen.
        const qint32 code = client;
        addAction(QString::fromLatin1(action), [this, code](QObject *) { importEmailFile(code); }, noMailImportRunning);
    }
    using B = ImportBookmarksController;
    // The four actions share one handler and differ only in the tag, which tells the importer the
    // kind of source.
    const std::pair<const char *, qint64> bookmarks[] = {
        {"importHtmlBookmarks:", B::HtmlUpperCase},
        {"importOmniWebBookmarks:", B::HtmlLowerCase},
        {"importSafariBookmarks:", B::SafariPropertyList},
        {"importCaminoBookmarks:", B::CaminoPropertyList},
    };
    for (const auto &[action, source] : bookmarks) {
        const qint64 tag = source;
        addAction(QString::fromLatin1(action), [this, tag](QObject *) { importBookmarks(tag); });
    }
}

void MainController::importCSV(QObject *)
{
    QKSheetController::controller<ImportCSVSheetController>()->importCSVFile(this);
}

void MainController::importSSV(QObject *)
{
    QKSheetController::controller<ImportSSVSheetController>()->importSSVFile(this);
}

void MainController::importTabDelimited(QObject *)
{
    QKSheetController::controller<ImportTabDelimitedSheetController>()->importTabDelimitedFile(this);
}

void MainController::importEntourageContacts(QObject *)
{
    QKSheetController::controller<ImportEntourageContactsController>()->importEntourageContactsFile(this);
}

void MainController::importCustomDelimited(QObject *)
{
    QKSheetController::controller<ImportCustomDelimitedController>()->importCustomDelimitedFile(this);
}

void MainController::importFolderOfTextFiles(QObject *)
{
    QKSheetController::controller<ImportTextFilesController>()->importFolderOfTextFiles(this);
}

void MainController::importFolderOfTextFilesWithFileNames(QObject *)
{
    // Uses the same controller type as importFolderOfTextFiles and differs only in the entry
    // point, so a change to that controller can affect both actions.
    QKSheetController::controller<ImportTextFilesController>()->importFolderOfTextFilesWithFileNames(this);
}

void MainController::importNewAppleMail(QObject *)
{
    // Checked again because the validator only governs the item; a direct call would otherwise
    // start a second mail import. While one is running, the request is dropped without a message.
    if (!ImportEmailSheetController::mailImportRunning())
        QKSheetController::controller<ImportEmailSheetController>()->importEmailFolder(ImportEmailSheetController::AppleMail,
                                                                                     this);
}

void MainController::importEmailFile(qint32 client)
{
    // The client code is passed on unchecked, so callers must use the constants of
    // ImportEmailSheetController.
    if (!ImportEmailSheetController::mailImportRunning())
        QKSheetController::controller<ImportEmailSheetController>()->importEmailFile(client, this);
}

void MainController::importBookmarks(qint64 tag)
{
    // The controller comes first and the tag second here, the reverse of importEmailFile.
    QKSheetController::controller<ImportBookmarksController>()->importBookmarksFile(this, tag);
}

void MainController::stopRunningImports()
{
    // terminate() calls this after the quit is confirmed and before it closes the documents. Only
    // the mail import is stopped.
    ImportEmailSheetController::stopRunningImport();
}
