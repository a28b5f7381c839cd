// The link commands as actions of the editor window, their validation and
// their items in the Records menu (with the link panel's, which the text view performs).

#include "EditorWindowLinksController.h"

#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "FreeformTextView.h"
#include "Strings.h"

#include "DatafileSettingsData.h"
#include "Pasteboard.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// These names tie the parts together: actions() registers a handler under a name, menuItems()
// refers to it and validateAction compares it. The colon at the end is part of the name.
const QString kCreateLinksForAllTelephoneNumbers = QStringLiteral("createLinksForAllTelephoneNumbers:");
const QString kInsertFileLink = QStringLiteral("insertFileLink:");
const QString kActivateLinks = QStringLiteral("activateLinks:");
const QString kRemoveLink = QStringLiteral("removeLink:");
const QString kDeactivateFieldLink = QStringLiteral("deactivateFieldLink:");
// The rich text view's own command (the link panel); its item sits with the link commands.
const QString kOrderFrontLinkPanel = QStringLiteral("orderFrontLinkPanel:");
const QString kGrabURL = QStringLiteral("grabURL:");
const QString kGrabURLWithPaste = QStringLiteral("grabURLWithPaste:");
const QString kGrabURLWithoutPaste = QStringLiteral("grabURLWithoutPaste:");
const QString kGrabURLWithToggle = QStringLiteral("grabURLWithToggle:");
const QString kGrabURLPastePlainText = QStringLiteral("grabURLPastePlainText:");
const QString kGrabURLWithPasteboard = QStringLiteral("grabURLWithPasteboard:");

using Plan = EditorWindowLinksController::GrabPlan;

// The plan the plain grab starts from: pasting follows the datafile's setting, the rest keeps its
// defaults. It uses the window without a check, so callers test the pointer first.
Plan menuPlan(EditorWindowController *w)
{
    Plan plan;
    plan.paste = w->settings()->pasteClipboard();
    return plan;
}

}  // namespace

// The general test comes first and settles the matter for all names; after it, three commands have
// conditions of their own.
bool EditorWindowLinksController::validateAction(EditorWindowController *w, const QString &action)
{
    // They write records: never in a clone, while synchronising, or where edits cannot be saved.
    if (!w || !fieldcommands::mayChangeRecords(w))
        return false;
    // With the freeform text active a datafile without fields will do; otherwise at least one
    // field is needed. With a field count of 0, the command is thus enabled in the text and
    // disabled elsewhere.
    if (action == kInsertFileLink)
        return !w->isMobile() && !w->searchFieldAreaActive() &&
               (w->freeformTextAreaActive() || w->session().fieldCount() > 0);
    // A bare insertion point isn't enough, since the command works on the links within a
    // selection.
    if (action == kRemoveLink)
        return w->freeformTextAreaActive() && w->freeformTextView()->textCursor().hasSelection();
    if (action == kDeactivateFieldLink)
        return w->tableViewActive();
    // Reached by the grabs, the telephone links, activateLinks and also any name not known here,
    // so a new command is enabled whenever records may be changed unless it gets a test above.
    return true;
}

QList<EditorWindowAction> EditorWindowLinksController::actions(EditorWindowController *windowController)
{
    // The handlers and validators outlive this call and may run after the window is gone. Each
    // holds this guarded pointer, which is then null, and validateAction answers false for it.
    const QPointer<EditorWindowController> w(windowController);
    // Makes one validator for each action, with the name copied into it. The item passed in is
    // left unchanged: just the answer counts.
    const auto validator = [w](const QString &action) {
        return [w, action](ValidatedItem &) { return validateAction(w, action); };
    };
    return {
        {kCreateLinksForAllTelephoneNumbers, [w](QObject *) { createLinksForAllTelephoneNumbers(w); },
         validator(kCreateLinksForAllTelephoneNumbers)},
        {kInsertFileLink, [w](QObject *) { insertFileLink(w); }, validator(kInsertFileLink)},
        {kActivateLinks, [w](QObject *) { activateLinks(w); }, validator(kActivateLinks)},
        {kRemoveLink, [w](QObject *) { removeLink(w); }, validator(kRemoveLink)},
        {kDeactivateFieldLink, [w](QObject *) { deactivateFieldLink(w); }, validator(kDeactivateFieldLink)},
        {kGrabURL, [w](QObject *) { if (w) grabURL(w, menuPlan(w)); }, validator(kGrabURL)},
        {kGrabURLWithPaste,
         [w](QObject *) {
             // Needed before menuPlan, which reads the window's settings.
             if (!w)
                 return;
             Plan plan = menuPlan(w);
             // Overrides the datafile's setting for this one grab; the setting itself isn't
             // written.
             plan.paste = true;
             grabURL(w, plan);
         },
         validator(kGrabURLWithPaste)},
        {kGrabURLWithoutPaste,
         [w](QObject *) {
             if (!w)
                 return;
             Plan plan = menuPlan(w);
             // The counterpart of the command above: nothing is pasted, even when the setting asks
             // for it.
             plan.paste = false;
             grabURL(w, plan);
         },
         validator(kGrabURLWithoutPaste)},
        {kGrabURLWithToggle, [w](QObject *) { grabURLWithToggle(w, QGuiApplication::keyboardModifiers()); },
         validator(kGrabURLWithToggle)},
        {kGrabURLPastePlainText,
         [w](QObject *) {
             // Built from the defaults and not from menuPlan: paste starts as true, so this
             // command pastes whatever the datafile's setting is.
             Plan plan;
             plan.plainText = true;
             grabURL(w, plan);
         },
         validator(kGrabURLPastePlainText)},
        {kGrabURLWithPasteboard,
         [w](QObject *) {
             if (!w)
                 return;
             Plan plan;
             // Unequal means that Alt reverses the setting. Setting on without Alt pastes, on with
             // Alt doesn't, off with Alt does. The cast reduces the modifier flags to a bool, so
             // that two truth values are compared. The keys are read when the command runs.
             plan.paste = w->settings()->pasteClipboard() != bool(QGuiApplication::keyboardModifiers() & Qt::AltModifier);
             plan.modalAlerts = true;
             // The pasteboard's contents are handed over here, while the other grabs leave the
             // data null and take the clipboard once the browser has answered.
             grabURL(w, plan, Pasteboard::generalContents());
         },
         validator(kGrabURLWithPasteboard)},
    };
}

void EditorWindowLinksController::installActions(EditorWindowController *windowController,
                                                 const EditorWindowActionAdder &add)
{
    // An empty adder couldn't be called, so nothing is registered.
    if (!add)
        return;
    for (const EditorWindowAction &action : actions(windowController))
        add(action.name, action.handler, action.validator);
}

// The items carry names and no window, so the list can be built without one. Not every action has
// an item here: inserting a file link, activating links, removing a link from the text and the
// toggle and pasteboard grabs are registered by actions() but not listed. The link panel and the
// telephone templates are listed but have no handler in actions().
QList<MenuItemSpec> EditorWindowLinksController::menuItems()
{
    return {
        MenuItemSpec::separator(),
        MenuItemSpec::item(localizedString(QStringLiteral("Link All Telephone Numbers")),
                           kCreateLinksForAllTelephoneNumbers),
        // Where the templates that decide what is a number are kept: the application answers it.
        MenuItemSpec::item(localizedString(QStringLiteral("Telephone Number Templates...")),
                           QStringLiteral("showTelephoneNumberTemplates:")),
        MenuItemSpec::separator(),
        MenuItemSpec::item(localizedString(QStringLiteral("Grab Web Address")), kGrabURL),
        MenuItemSpec::item(localizedString(QStringLiteral("Grab Web Address and Paste")), kGrabURLWithPaste),
        MenuItemSpec::item(localizedString(QStringLiteral("Grab Web Address and Paste as Plain Text")),
                           kGrabURLPastePlainText),
        MenuItemSpec::item(localizedString(QStringLiteral("Grab Web Address without Pasting")), kGrabURLWithoutPaste),
        MenuItemSpec::separator(),
        // Ctrl+Shift+L: the desktops keep Super and Ctrl+Alt combinations (Ctrl+Alt+L locks the screen on
        // some), and Ctrl+Shift+K is Select From Omitted.
        MenuItemSpec::item(localizedString(QStringLiteral("Open Link Panel")), kOrderFrontLinkPanel, QStringLiteral("L")),
        MenuItemSpec::item(localizedString(QStringLiteral("Remove Link from Field")), kDeactivateFieldLink),
    };
}
