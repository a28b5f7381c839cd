/*
 * Builds the toolbar of a window and answers the toolbar's questions about its items. buildToolbar
 * fills m_toolbarItems through addToolbarItems, and the delegate methods then look items up in
 * that list by identifier. The window must be set and identifier() overridden before awakeFromNib
 * runs; without a window the toolbar is made but not put on one. Toolbar, window and editor
 * controller are held in QPointers, which turn null when the object is deleted elsewhere.
 */
#include "QKToolbarController.h"

#include "QKToolbarCategories.h"

#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/widgets/WindowController.h"

QKToolbarController::QKToolbarController(QObject *parent) : QObject(parent)
{
    addAction(QStringLiteral("showHideToolbar:"), [this](QObject *sender) { showHideToolbar(sender); });
    addAction(QStringLiteral("customizeToolbar:"), [this](QObject *sender) { customizeToolbar(sender); });
}

QKToolbarController::~QKToolbarController()
{
    // Deleted by hand while this delegate and its item list are still whole. Left to QObject's
    // child clean-up, the toolbar would go only after m_toolbarItems had been destroyed.
    delete m_toolbar.data();
    m_toolbarItems.clear();
}

WindowController *QKToolbarController::editorWindowController() const
{
    return m_editorWindowController.data();
}

void QKToolbarController::setEditorWindowController(WindowController *controller)
{
    m_editorWindowController = controller;
}

QWidget *QKToolbarController::window() const
{
    return m_window.data();
}

void QKToolbarController::setWindow(QWidget *window)
{
    m_window = window;
}

void QKToolbarController::awakeFromNib()
{
    buildToolbar();
}

// Calls the virtual identifier(), configureToolbar() and addToolbarItems(), so it must not run
// from a base constructor, where a subclass's overrides are not yet in effect.
void QKToolbarController::buildToolbar()
{
    // The builders append, so without this a second build would list the items twice.
    m_toolbarItems.clear();
    auto *toolbar = new Toolbar(identifier(), this);
    toolbar->setDelegate(this);
    configureToolbar(toolbar);
    Toolbar *previous = m_toolbar.data();
    // Switched before the items are made, so an addToolbarItems() override that calls toolbar()
    // gets the new one.
    m_toolbar = toolbar;
    addToolbarItems();
    if (m_window)
        Toolbar::setToolbarForWindow(m_window, toolbar);
    // Deferred, so that a rebuild started from the old toolbar does not destroy it while its code
    // is still running.
    if (previous)
        previous->deleteLater();
}

void QKToolbarController::configureToolbar(Toolbar *toolbar)
{
    toolbar->setAllowsUserCustomization(true);
    toolbar->setAutosavesConfiguration(true);
}

QString QKToolbarController::identifier() const
{
    // No return statement follows, so this relies on assertionFailed not returning.
    assertionFailed(QStringLiteral("QKToolbarController -identifier -- Forgot to override to specify the toolbar identifier."),
                    QStringLiteral("QKToolbarController"), __LINE__);
}

void QKToolbarController::addToolbarItems()
{
    using QKToolbarCategories::addToolbarItem;
    // The identifiers are themselves localized strings. A default set must look up the same key in
    // the same table to match, as toolbarDefaultItemIdentifiers does with "Feedback" in "Shared".
    addToolbarItem(m_toolbarItems, localizedString(QStringLiteral("Check for Updates..."), QStringLiteral("Shared")),
                   localizedString(QStringLiteral("Check for Updates")), localizedString(QStringLiteral("Check for Updates")),
                   localizedString(QStringLiteral("Check for software updates")), QStringLiteral("ToolbarPrefsUpdates"),
                   true, nullptr, QStringLiteral("checkForUpdates:"));
    addToolbarItem(m_toolbarItems, localizedString(QStringLiteral("Preferences..."), QStringLiteral("Shared")),
                   localizedString(QStringLiteral("Preferences")), localizedString(QStringLiteral("Preferences")),
                   localizedString(QStringLiteral("Show the Preferences window\nCommand-Comma")),
                   QStringLiteral("ToolbarPrefsGeneral"), true, nullptr, QStringLiteral("startPreferences:"));
    addToolbarItem(m_toolbarItems, localizedString(QStringLiteral("Feedback"), QStringLiteral("Shared")),
                   localizedString(QStringLiteral("Feedback")), localizedString(QStringLiteral("Provide Feedback")),
                   localizedString(QStringLiteral("Send feedback on the application")), QStringLiteral("ToolbarFeedback"),
                   true, nullptr, QStringLiteral("helpFeedback:"));
}

bool QKToolbarController::toolbarIsVisible() const
{
    return m_toolbar && m_toolbar->isVisible();
}

ToolbarItemPtr QKToolbarController::toolbarItemForItemIdentifier(Toolbar *, const QString &identifier, bool)
{
    // Hands out the listed item itself, not a copy, whether or not it is about to be inserted.
    return QKToolbarCategories::toolbarItemForIdentifier(m_toolbarItems, identifier);
}

QStringList QKToolbarController::toolbarAllowedItemIdentifiers(Toolbar *)
{
    return QKToolbarCategories::toolbarItemIdentifiersIncludingStandardItems(m_toolbarItems, true);
}

QStringList QKToolbarController::toolbarDefaultItemIdentifiers(Toolbar *)
{
    return {NSToolbarShowFontsItemIdentifier, NSToolbarShowColorsItemIdentifier, NSToolbarFlexibleSpaceItemIdentifier,
            localizedString(QStringLiteral("Feedback"), QStringLiteral("Shared")),
            localizedString(QStringLiteral("User Guide"), QStringLiteral("Shared"))};
}

void QKToolbarController::showHideToolbar(QObject *)
{
    if (m_toolbar)
        m_toolbar->setVisible(!m_toolbar->isVisible());
}

void QKToolbarController::customizeToolbar(QObject *sender)
{
    if (m_toolbar)
        m_toolbar->runCustomizationPalette(sender);
}

void QKToolbarController::setToolbar(Toolbar *toolbar)
{
    // Only the pointer changes: the toolbar is neither put on the window nor given this object as
    // delegate, and the previous one is not deleted. The destructor or the next buildToolbar()
    // deletes the one set here.
    m_toolbar = toolbar;
}
