#include "NewDatafileSheetController.h"

#include "MainController.h"

#include "platform/Strings.h"
#include "platform/widgets/WindowPlacement.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

void centreWindowOnScreen(QWidget *window)
{
    if (!window)
        return;
    QRect frame = window->geometry();
    frame.moveCenter(WindowPlacement::availableGeometryFor(frame, window).center());
    // A window larger than the screen is centred, then brought whole onto it.
    WindowPlacement::placeWindow(window, frame);
}

void NewDatafileSheetController::buildContents(QWidget *contentView)
{
    ModifyFieldsSheetController::buildContents(contentView);
    setWindowTitle(localizedString(QStringLiteral("New Datafile")));
    // A datafile that does not exist yet has no records to look at and no Sync ID.
    highlightEmptyFIeldsButton()->hide();
    syncIDwarning()->hide();
}

void NewDatafileSheetController::beginNewDatafileForWindow(QWidget *window, const plist::DictionaryPtr &,
                                                           MainController *delegate, const QVariant &contextInfo)
{
    this->window();
    setEditorWindowController(nullptr);
    // An empty list every time: the pooled sheet may still show the last one.
    prepareFieldList(plist::Array::make(), false);
    maintainButtons();

    centreWindowOnScreen(this->window());
    centreWindowOnScreen(window);
    QPointer<MainController> guard(delegate);
    beginSheetForWindow(
        window,
        [guard, contextInfo](QKSheetController *controller) {
            if (guard)
                guard->newDatafileDidEnd(controller->windowIfLoaded(), NSModalResponseOK, contextInfo);
        },
        delegate);
}
