// The whole-datafile commands as actions of the editor window, their items in
// the File menu, the clone window and showing the file in the file manager.

#include "EditorWindowDatafileController.h"

#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "MenuItem.h"
#include "ModalPresenter.h"
#include "QKSharedController.h"
#include "Strings.h"
#include "SubsetSortedData.h"

#include <QLineEdit>
#include <QPalette>
#include <QPointer>

namespace {

// Each of these names ties an action from installActions to its item in menuItems; both take it
// from here so that they cannot drift apart.
const QString kSaveAsOther = QStringLiteral("saveAsOtherFormatDatafile:");
const QString kSaveSelected = QStringLiteral("saveSelectedAs:");
const QString kSplit = QStringLiteral("splitDatafile:");
const QString kMerge = QStringLiteral("mergeDatafiles:");
const QString kClone = QStringLiteral("openCloneWindow:");
const QString kReveal = QStringLiteral("revealInFinder:");

}  // namespace

void EditorWindowDatafileController::installActions(EditorWindowController *windowController,
                                                    const EditorWindowActionAdder &add)
{
    if (!add)
        return;
    // The actions hold the window weakly: once it is gone, the commands do nothing and the
    // validators below answer false.
    const QPointer<EditorWindowController> w(windowController);
    // Fits only commands that take the window and return nothing. Saving the selection has a
    // second parameter and opening a clone returns a controller, so those two get their own
    // lambdas.
    const auto withWindow = [w](void (*command)(EditorWindowController *)) {
        return [w, command](QObject *) {
            if (w)
                command(w);
        };
    };
    add(kSaveAsOther, withWindow(&saveAsOtherFormatDatafile), {});
    add(
        kSaveSelected,
        [w](QObject *) {
            if (w)
                performSaveSelectedAs(w);
        },
        [w](ValidatedItem &) { return w && w->session().selectedRecordCount() > 0; });
    // Two records are the least that can be split with one left on either side.
    add(kSplit, withWindow(&splitDatafile),
        [w](ValidatedItem &) { return w && w->session().catalog() && w->session().catalog()->count() >= 2; });
    add(kMerge, withWindow(&mergeDatafiles), {});
    add(kClone, [w](QObject *) {
        if (w)
            openCloneWindowAndReturnController(w);
    }, {});
    // A datafile that was never saved has no file to show, so the item stays disabled for it.
    add(kReveal, withWindow(&revealInFinder),
        [w](ValidatedItem &) { return w && w->document() && !w->document()->fileURL().isEmpty(); });
}

QList<MenuItemSpec> EditorWindowDatafileController::menuItems()
{
    using S = MenuItemSpec;
    return {
        S::item(localizedString(QStringLiteral("Open Clone Window")), kClone),
        S::item(localizedString(QStringLiteral("Show in File Manager")), kReveal),
        S::separator(),
        // Retitled for the type of the main window's datafile.
        S::item(localizedString(QStringLiteral("Save As Norvane Mobile Datafile...")), kSaveAsOther),
        S::item(localizedString(QStringLiteral("Save Selected Records to New File...")), kSaveSelected),
        S::item(localizedString(QStringLiteral("Split Datafile...")), kSplit),
        S::item(localizedString(QStringLiteral("Merge Datafile...")), kMerge),
        S::separator(),
    };
}

void EditorWindowDatafileController::registerMenuItems()
{
    // One flag for the whole process, not for each window: later calls return without adding the
    // items a second time.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QKSharedController::addMainMenuItems(QStringLiteral("File"), menuItems(), QStringLiteral("quit:"));
}

// ---- the clone window

EditorWindowController *EditorWindowDatafileController::openCloneWindowAndReturnController(EditorWindowController *w)
{
    DatafileDocument *document = w ? w->document() : nullptr;
    // One clone at a time, and never a clone of a clone.
    if (!document || w->session().isClone() || document->windowControllers().size() >= 2) {
        Workspace::beep();
        return nullptr;
    }
    // 1. to 3. Its title carries "-CLONE" (windowTitleForDocumentDisplayName).
    const qint64 shown = w->session().indexOfShownRecord();
    auto *clone = new EditorWindowController(document);
    // Set before the document and prepare() see the controller, so whatever they run already finds
    // it marked as a clone.
    clone->setIsClone(true);
    document->addWindowController(clone);
    clone->prepare();
    // Without a window the clone is still returned, but this happens before the main window's text
    // is made read-only, so that text stays editable.
    QWidget *cloneWindow = clone->window();
    if (!cloneWindow)
        return clone;
    // 4. and 5.
    cloneWindow->move(cloneWindow->pos() + QPoint(20, 20));
    // A pale blue search field tells the clone apart from the main window. The palette is a copy,
    // so it has to be set back to take effect.
    if (QLineEdit *find = clone->searchField()) {
        QPalette palette = find->palette();
        palette.setColor(QPalette::Base, QColor::fromRgbF(0.8f, 0.9f, 1.0f, 1.0f));
        find->setPalette(palette);
        find->setAutoFillBackground(true);
    }
    // 6. The main window takes typing again once it becomes main.
    if (FreeformTextView *text = w->freeformTextView())
        text->setReadOnly(true);
    // 7. and 8.
    clone->showWindow();
    // The main window is raised first and the clone after it, which leaves the clone in front and
    // active with the main window directly behind.
    if (QWidget *main = w->window()) {
        main->raise();
        main->activateWindow();
    }
    cloneWindow->raise();
    cloneWindow->activateWindow();
    // A negative index means that no record was shown; the clone then starts at the first.
    clone->session().showRecordAtIndex(shown < 0 ? 0 : shown);
    return clone;
}

void EditorWindowDatafileController::showAlert(QWidget *window, const QString &message, const QString &informative)
{
    Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    // The callback is empty because OK is the only button and its answer decides nothing.
    if (window)
        alert.beginSheetModalForWindow(window, [](int) {});
    else
        alert.runModal();
}

// ---- the file manager

void EditorWindowDatafileController::revealInFinder(EditorWindowController *w)
{
    DatafileDocument *document = w ? w->document() : nullptr;
    const QString path = document ? document->fileURL() : QString();
    // The empty path is tested first, so the file manager is asked only about a real path; a
    // missing window, document or file and a failed attempt all end in the same beep.
    if (path.isEmpty() || !Workspace::revealFile(path))
        Workspace::beep();
}
