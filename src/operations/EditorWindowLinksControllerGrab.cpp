// New records from the page a running web browser shows: its title and
// address put where the datafile's settings say, the clipboard pasted after
// them when asked.

#include "EditorWindowLinksController.h"

#include "Alert.h"
#include "BrowserQuery.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "FreeformLinks.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "Pasteboard.h"
#include "Strings.h"
#include "UserDefaults.h"

#include <QMimeData>
#include <QPointer>
#include <QTextCursor>

#include <exception>

namespace {

// Doubles as the settings' value for the freeform text and as the fallback in destination().
const QString kText = QStringLiteral("Text");
const QString kSupportAddressKey = QStringLiteral("SupportEmailAddress");
const QString kDefaultSupportAddress = QStringLiteral("support@norvane.example");

QString supportAddress()
{
    // Trimmed before the test, so a stored address of nothing but spaces also gives way to the
    // default.
    const QString address = UserDefaults::standardUserDefaults().stringForKey(kSupportAddressKey).trimmed();
    return address.isEmpty() ? kDefaultSupportAddress : address;
}

QString reportInformative()
{
    return localizedString(QStringLiteral("If you have a Web browser open, please report this to us at ")) +
           supportAddress() + QLatin1Char('.');
}

// A modal alert holds the caller until it is answered; a sheet is started and the caller goes on.
// The answer is ignored either way, as OK is the one button.
void show(EditorWindowController *w, Alert &alert, bool modal)
{
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    if (modal)
        alert.runModal();
    else
        alert.beginSheetModalForWindow(w->window(), [](int) {});
}

// Nothing answered on the port: what the user can do about it, with the port asked.
void noBrowserAlert(EditorWindowController *w, const EditorWindowLinksController::GrabPlan &plan, int port)
{
    Workspace::beep();
    Alert alert;
    alert.setMessageText(
        localizedString(QStringLiteral("Norvane Pro cannot find an open Web browser that it can communicate with.")));
    // The port is filled in after the lookup, so the key stays the same for every port and a
    // translation can place %1 where it needs it.
    alert.setInformativeText(localizedString(QStringLiteral("Start your Web browser with --remote-debugging-port=%1, "
                                                            "or set the port it was started with in Preferences."))
                                 .arg(port));
    show(w, alert, plan.modalAlerts);
}

void noPageAlert(EditorWindowController *w, const EditorWindowLinksController::GrabPlan &plan,
                 const QString &browserName)
{
    Alert alert;
    alert.setMessageText(
        localizedString(QStringLiteral("There is no Web page window available in the current browser (%1)."))
            .arg(browserName));
    alert.setInformativeText(plan.modalAlerts ? localizedString(QStringLiteral("Please open a Web page and try again."))
                                              : reportInformative());
    show(w, alert, plan.modalAlerts);
}

// A field the settings name but the field list no longer has: the freeform text.
QString destination(const QString &setting, const QStringList &fields)
{
    // With the fields "Name" and "Site", the setting "Site" stays "Site", while a removed "Web" or
    // an empty setting gives "Text". makeRecord therefore never writes to an identifier missing
    // from the list.
    return setting == kText || !fields.contains(setting) ? kText : setting;
}

// Returns whether a paste was tried and failed.
bool paste(EditorWindowController *w, const QMimeData *data, bool plainText, bool *pasted)
{
    // No view or no data means nothing was tried, which is not a failure.
    FreeformTextView *view = w->freeformTextView();
    if (!view || !data)
        return false;
    try {
        *pasted = plainText ? view->pasteAsPlainText(data) : view->readSelectionFromPasteboard(data);
        // A styled paste that reads nothing counts as failed; a plain one that inserts nothing
        // does not. If the text system throws, the assignment above never happens, so *pasted
        // keeps the caller's false while the result is true.
        return !*pasted && !plainText;
    } catch (const std::exception &) {
        EditorWindowRecordsController::memoryErrorSheet(w);
        return true;
    }
}

// Whether a record was made without a failed paste.
bool makeRecord(EditorWindowController *w, const EditorWindowLinksController::GrabPlan &plan, const BrowserPage &page,
                const QMimeData *data)
{
    // This form of adding leaves out placement, so placeNewRecord has to follow. Both come before
    // shownRecord() is asked, as the rest of the method fills the record shown by then.
    EditorWindowRecordsController::addRecordForModification(w);
    EditorWindowRecordsController::placeNewRecord(w);
    const RecordDataPtr record = w->session().shownRecord();
    FreeformTextView *view = w->freeformTextView();
    if (!record || !view)
        return false;

    // Page text is outside input: plain text, never markup.
    const QStringList fields = fieldcommands::fieldIdentifiers(w);
    const QString titleTo = destination(w->settings()->titleField(), fields);
    const QString addressTo = destination(w->settings()->urlField(), fields);
    // Collects what goes to the freeform text, title before address, each followed by an empty
    // line. With both sent there the text is title, empty line, address, empty line; an untitled
    // page leaves no gap at the top.
    QString buffer;
    if (titleTo == kText) {
        if (!page.title.isEmpty())
            buffer += page.title + QStringLiteral("\n\n");
    } else {
        fieldcommands::setFieldValue(*record, titleTo, page.title);
    }
    if (addressTo == kText)
        buffer += page.address + QStringLiteral("\n\n");
    else
        fieldcommands::setFieldValue(*record, addressTo, page.address);
    bool textUsed = false;
    // Skipped when both values went to fields, so the text the new record came with is left alone.
    // Otherwise setRawString puts the buffer in place of the whole text.
    if (titleTo == kText || addressTo == kText) {
        view->setRawString(buffer);
        w->textDidChange();
        textUsed = !buffer.isEmpty();
    }

    bool pasted = false;
    bool failed = false;
    if (plan.paste) {
        // The paste lands at the cursor, so the cursor goes to the end first; otherwise it could
        // split the title or the address.
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        view->setTextCursor(end);
        failed = paste(w, data, plan.plainText, &pasted);
        textUsed = textUsed || pasted;
    }

    // The field values were written straight to the model, past the window. The record and
    // datafile are marked changed, the window's state is stored, and then the session and the
    // table are reloaded to show the new values.
    record->modified();
    w->session().setShownRecordDirty(true);
    w->session().setDatafileChanged();
    w->updateCurrentRecord();
    w->session().reloadShownRecord();
    if (EditorTableController *table = w->editorTableController())
        table->reload();
    if (w->settings()->automaticallyEnableLinks())
        FreeformLinks::activateFreeformLinks(w);
    // Passing pasted adds an empty line after pasted content only; the buffer ends in one already.
    // If nothing reached the text, the focus stays where it is.
    if (textUsed)
        EditorWindowLinksController::activateFTA(w, pasted);
    return !failed;
}

}  // namespace

void EditorWindowLinksController::grabURL(EditorWindowController *windowController, const GrabPlan &plan,
                                          const QMimeData *data, std::function<void(bool)> done)
{
    // done is called on refusal too, here before grabURL returns, so a caller waiting for it is
    // not left hanging.
    if (!windowController || windowController->session().nowSyncing() || windowController->session().isClone()) {
        if (done)
            done(false);
        return;
    }
    const QPointer<EditorWindowController> w(windowController);
    // Only read; QPointer follows it in case its owner lets go before the answer.
    const QPointer<QMimeData> given(const_cast<QMimeData *>(data));
    // Remembered apart from the pointer, because given is null both when no data was passed and
    // when the data was destroyed meanwhile. In the second case the clipboard must not be pasted
    // in its place.
    const bool useGeneral = data == nullptr;
    // The answer can come after the window is gone, so the lambda holds it by QPointer and copies
    // the rest. A vanished window skips to done(false).
    BrowserQuery::current().askFrontPage(windowController, [w, plan, given, useGeneral, done](const BrowserPage &page) {
        bool result = false;
        // The window may have begun to synchronise while the browser answered.
        if (w && !w->session().nowSyncing() && !w->session().isClone()) {
            switch (page.outcome) {
            case BrowserPage::Outcome::NoBrowser:
                noBrowserAlert(w, plan, page.port);
                break;
            case BrowserPage::Outcome::NotPermitted:
            case BrowserPage::Outcome::NoPage:
                noPageAlert(w, plan, page.browserName);
                break;
            case BrowserPage::Outcome::Page:
                // The general clipboard is read only now, so what is pasted is its content when
                // the browser answers, not when the command was chosen.
                result = makeRecord(w, plan, page, useGeneral ? Pasteboard::generalContents() : given.data());
                break;
            }
        }
        if (done)
            done(result);
    });
}

void EditorWindowLinksController::grabURLWithToggle(EditorWindowController *w, Qt::KeyboardModifiers modifiers)
{
    if (!w)
        return;
    GrabPlan plan;
    // Option reverses the setting for this one call: setting on with Option gives no paste,
    // setting off with Option gives a paste. The bool cast is needed to compare the flag with the
    // setting.
    plan.paste = w->settings()->pasteClipboard() != bool(modifiers & Qt::AltModifier);
    // Shift alone changes nothing, as makeRecord looks at plainText only when plan.paste is set.
    plan.plainText = bool(modifiers & Qt::ShiftModifier);
    plan.modalAlerts = true;
    grabURL(w, plan);
}
