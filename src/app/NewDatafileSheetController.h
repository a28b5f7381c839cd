#pragma once

// The New Datafile sheet: the field list of a datafile that does not exist
// yet. It is the Modify Fields sheet's table with its Insert and Delete
// buttons and its dragging of fields, started each time with an empty list and
// no Sync ID. On OK it reports to its delegate, the application controller,
// which makes the datafile from fields().

#include "operations/ModifyFieldsSheetController.h"

#include "platform/plist/Value.h"

#include <QVariant>

class MainController;

class NewDatafileSheetController : public ModifyFieldsSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("NewDatafileSheet"); }

    // Runs the sheet on window. settings is not used; on OK the sheet reports to
    // delegate->newDatafileDidEnd(sheet window, 1, contextInfo), whatever did-end
    // the caller had in mind.
    void beginNewDatafileForWindow(QWidget *window, const plist::DictionaryPtr &settings, MainController *delegate,
                                   const QVariant &contextInfo = QVariant());

protected:
    void buildContents(QWidget *contentView) override;
};

// Centres a window on its screen (the primary screen when it has none yet).
void centreWindowOnScreen(QWidget *window);
