// The import menu actions: each takes its importer's controller from the sheet
// registry and starts it with the application controller, which makes the new
// datafile the import fills.

#include "MainController.h"

#include "exchange/ImportCSVSheetController.h"
#include "exchange/ImportCustomDelimitedController.h"
#include "exchange/ImportEntourageContactsController.h"
#include "exchange/ImportTabDelimitedSheetController.h"

void MainController::registerImportActions()
{
    addAction(QStringLiteral("importCSV:"), [this](QObject *sender) { importCSV(sender); });
    addAction(QStringLiteral("importSSV:"), [this](QObject *sender) { importSSV(sender); });
    addAction(QStringLiteral("importTabDelimited:"), [this](QObject *sender) { importTabDelimited(sender); });
    addAction(QStringLiteral("importEntourageContacts:"), [this](QObject *sender) { importEntourageContacts(sender); });
    addAction(QStringLiteral("importCustomDelimited:"), [this](QObject *sender) { importCustomDelimited(sender); });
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
