#include "ExchangeRegistration.h"

#include "DatafilePrinting.h"
#include "QKSharedController.h"

void registerExchange()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using S = MenuItemSpec;
    QKSharedController::addMainMenuItems(
        QStringLiteral("File"),
        {S::menu(QStringLiteral("Import"),
                 {S::item(QStringLiteral("CSV File..."), QStringLiteral("importCSV:")),
                  S::item(QStringLiteral("SSV File..."), QStringLiteral("importSSV:")),
                  S::item(QStringLiteral("Tab-delimited File..."), QStringLiteral("importTabDelimited:")),
                  S::item(QStringLiteral("Custom-delimited File..."), QStringLiteral("importCustomDelimited:")),
                  S::separator(),
                  S::item(QStringLiteral("Entourage Contacts..."), QStringLiteral("importEntourageContacts:"))}),
         S::separator()},
        QStringLiteral("quit:"));
    registerPrinting();
}
