/*
 * Fills the toolbar of a preferences window with one item per pane, each carrying the command that
 * switches to its pane. addToolbarItems makes the items under fixed identifiers, and
 * toolbarDefaultItemIdentifiers names the same identifiers in their default order, so a new pane
 * needs an entry in both.
 */
#include "PreferencesToolbarController.h"

#include "framework/widgets/QKToolbarCategories.h"
#include "platform/IconTheme.h"
#include "platform/widgets/ToolbarItem.h"

namespace {

// Without an image of its own an item takes the desktop theme's (or the
// installed theme's, which IconTheme settles on the first look-up).
void fallBackToThemeIcon(const ToolbarItemPtr &item, const QString &themeName)
{
    // An item that already has an image keeps it, and a null item is passed over, so the result of
    // addToolbarItem can be handed in directly.
    if (item && item->image().isNull())
        item->setImage(IconTheme::icon(themeName));
}

}  // namespace

PreferencesToolbarController::PreferencesToolbarController(QObject *parent) : QKToolbarController(parent) {}

void PreferencesToolbarController::configureToolbar(Toolbar *toolbar)
{
    toolbar->setAllowsUserCustomization(false);
    toolbar->setAutosavesConfiguration(false);
    toolbar->setDisplayMode(Toolbar::DisplayModeIconAndLabel);
}

void PreferencesToolbarController::addToolbarItems()
{
    using QKToolbarCategories::addToolbarItem;
    const QString general = QStringLiteral("General");
    const QString special = QStringLiteral("Special");
    fallBackToThemeIcon(addToolbarItem(toolbarItems(), general, general, general, QString(), QStringLiteral("GeneralPane"),
                                       true, nullptr, QStringLiteral("showGeneralTab:")),
                        QStringLiteral("preferences-system"));
    fallBackToThemeIcon(addToolbarItem(toolbarItems(), special, special, special, QString(), QStringLiteral("SpecialPane"),
                                       true, nullptr, QStringLiteral("showSpecialTab:")),
                        QStringLiteral("preferences-other"));
    const QString telephone = QStringLiteral("Telephone");
    fallBackToThemeIcon(addToolbarItem(toolbarItems(), telephone, telephone, telephone, QString(),
                                       QStringLiteral("TelephonePane"), true, nullptr, QStringLiteral("showTelephoneTab:")),
                        QStringLiteral("call-start"));
}

// These strings have to match the identifiers given in addToolbarItems letter for letter; neither
// place is translated.
QStringList PreferencesToolbarController::toolbarDefaultItemIdentifiers(Toolbar *)
{
    return {QStringLiteral("General"), QStringLiteral("Special"), QStringLiteral("Telephone")};
}
