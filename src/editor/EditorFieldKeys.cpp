// The keys that move the editing position between fields and records, and the
// commands that edit a field.

#include "EditorFieldKeys.h"

#include "DatafileSession.h"
#include "EditorWindowController.h"

#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorTableView.h"

#include <QAbstractItemModel>

namespace {

const QString kList = QStringLiteral("List");

}  // namespace

// A field position of the shown record is a field's row in Basic view, and a
// field column of the record's row in List view, where the last column (the
// freeform text) is none.
static bool isListMode(const EditorWindowController *w)
{
    return w->settings()->mode() == kList;
}

// The number of field positions of the current view: fields (Basic) or List field columns.
static qint64 fieldPositions(const EditorWindowController *w, ZVTableView **table)
{
    EditorTableController *tables = w->editorTableController();
    if (isListMode(w)) {
        *table = tables->listTableView();
        const int columns = *table && (*table)->model() ? (*table)->model()->columnCount() : 0;
        return qMax(0, columns - 1);
    }
    *table = tables->basicTableView();
    return w->session().fieldCount();
}

static void editFieldPosition(EditorWindowController *w, ZVTableView *table, qint64 field, bool select)
{
    EditorTableController *tables = w->editorTableController();
    const bool list = isListMode(w);
    const int row = list ? int(qMax<qint64>(0, w->session().indexOfShownRecord())) : int(field);
    const int column = list ? int(field) : 1;
    if (!table->model() || row >= table->model()->rowCount())
        return;
    table->selectRowIndex(row);
    tables->editColumnRow(table, column, row, select);
    tables->activateURLInField();
    tables->setCurrentField(quint64(field));
}

// Edits the next or previous field position of the shown record, wrapping round.
static void moveToField(EditorWindowController *w, bool next)
{
    EditorTableController *tables = w->editorTableController();
    ZVTableView *table = nullptr;
    // Nothing to move to when no field is shown (a List view of hidden fields only).
    const qint64 n = tables ? fieldPositions(w, &table) : 0;
    if (n <= 0 || !table)
        return;
    const quint64 c = tables->currentField();
    const bool none = c == EditorTableController::NoField || qint64(c) >= n;
    qint64 field = 0;
    if (next)
        field = none || qint64(c) + 1 >= n ? 0 : qint64(c) + 1;
    else
        field = none || c == 0 ? n - 1 : qint64(c) - 1;
    editFieldPosition(w, table, field, true);
}

// Shows the next or previous record and edits the same field position in it.
static void goToRecordKeepingTheField(EditorWindowController *w, bool next)
{
    EditorTableController *tables = w->editorTableController();
    if (!tables)
        return;
    if (next)
        w->session().goToNextRecord();
    else
        w->session().goToPreviousRecord();
    ZVTableView *table = nullptr;
    const qint64 n = fieldPositions(w, &table);
    const quint64 c = tables->currentField();
    if (n <= 0 || !table)
        return;
    editFieldPosition(w, table, c == EditorTableController::NoField ? 0 : qMin(qint64(c), n - 1), true);
}

void EditorFieldKeys::activateField(EditorWindowController *w)
{
    EditorTableController *tables = w->editorTableController();
    if (!tables)
        return;
    tables->activateCurrentTable();
    tables->tableViewHit(w);
}

static void activateFieldInNextRecord(EditorWindowController *w)
{
    EditorTableController *tables = w->editorTableController();
    if (!tables)
        return;
    tables->activateCurrentTable();
    const quint64 c = tables->currentField();
    w->session().goToNextRecord();
    const qint64 r = qMax<qint64>(0, w->session().indexOfShownRecord());
    tables->tableViewHit(w);
    if (c == EditorTableController::NoField)
        return;
    tables->setCurrentField(c);
    tables->selectRangeInFieldColumnRowForRangeHighlightFindField(tables->currentTableView(), c, quint64(r), {0, 0},
                                                                  false);
}

void EditorFieldKeys::installActions(EditorWindowController *w)
{
    const auto add = [w](const char *action, void (*run)(EditorWindowController *)) {
        w->addWindowAction(
            QString::fromLatin1(action), [w, run](QObject *) { run(w); },
            [w](ValidatedItem &) { return !w->session().nowSyncing(); });
    };
    add("selectNextField:", [](EditorWindowController *c) { moveToField(c, true); });
    add("selectPreviousField:", [](EditorWindowController *c) { moveToField(c, false); });
    add("selectNextRecord:", [](EditorWindowController *c) { goToRecordKeepingTheField(c, true); });
    add("selectPreviousRecord:", [](EditorWindowController *c) { goToRecordKeepingTheField(c, false); });
    add("activateField:", activateField);
    add("activateFieldInNextRecord:", activateFieldInNextRecord);
}
