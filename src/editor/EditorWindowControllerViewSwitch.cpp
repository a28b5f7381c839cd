// The switch between Basic and List view.

#include "EditorWindowController.h"

#include "DatafileSettingsData.h"
#include "EditorFieldKeys.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "FieldEditor.h"
#include "WindowFrame.h"
#include "WindowPlacement.h"

#include <QAbstractItemModel>
#include <QWidget>

#include <optional>

namespace {

const QString kBasic = QStringLiteral("Basic");
const QString kList = QStringLiteral("List");

// A field counts as shown unless its definition holds a Show value that reads as false. A
// definition that is no dictionary, a missing Show and one that cannot be read as a boolean all
// count as shown.
bool fieldIsShown(const plist::Value &definition)
{
    auto d = definition.toDictionary();
    if (!d)
        return true;
    const plist::Value show = d->value(QStringLiteral("Show"));
    return show.isNull() || show.boolReading().value_or(true);
}

}  // namespace

// Uses settings() unchecked unless the session is a clone, so call it only once the settings are
// known to exist, as switchView does.
void EditorWindowController::markViewSettingChanged()
{
    if (!m_session->isClone() && !settings()->noUpdateForViewChanges())
        settings()->setDatafileSettingsDidChange(true);
}

void EditorWindowController::switchView(QObject *)
{
    EditorTableController *tables = editorTableController();
    auto s = settings();
    if (!tables || !s)
        return;
    const bool freeformWasActive = freeformTextAreaActive();
    const bool tableWasActive = tableViewActive();
    const plist::ArrayPtr fields = s->fields();
    const qint64 n = fields ? fields->size() : 0;

    // Without fields there is no cell to carry over, so the window goes to List whatever the mode
    // was, and returns before the index arithmetic below, which needs n - 1 to be at least 0.
    if (n == 0) {
        s->setMode(kList);
        markViewSettingChanged();
        tables->changeMode(kList);
        setToolbarViewButton(kList);
        applyViewFrame();
        g_splitViewPrefsSet = false;
        setupSplitterView();
        return;
    }

    // Read before endEditing closes the cell; it stays empty when no cell was in editing, and then
    // no selection is restored later.
    std::optional<text::TextRange> range;
    if (FieldEditor *editor = tables->fieldEditor(); editor && tables->isEditing())
        range = editor->selectedRange();
    endEditing();
    updateCurrentRecord();
    const quint64 c = tables->currentField();
    const qint64 current = c == DatafileSession::NoHitField ? 0 : qint64(c);

    const bool toList = s->mode() != kList;
    ZVTableView *target = nullptr;
    int row = 0;
    int column = 0;
    qint64 newField = 0;
    if (toList) {
        // Basic counts all fields, List only the shown ones. With fields A, B (hidden) and C and
        // the caret in C, current is 2, shown ends at 2 and the new column is 1. The clamp turns
        // the -1 of "none shown" into column 0.
        qint64 shown = 0;
        for (qint64 i = 0; i <= current && i < n; ++i)
            if (fieldIsShown(fields->at(i)))
                ++shown;
        target = tables->listTableView();
        const int columns = target && target->model() ? target->model()->columnCount() : 1;
        newField = qBound(qint64(0), shown - 1, qint64(qMax(0, columns - 1)));
        row = int(qMax<qint64>(0, m_session->indexOfShownRecord()));
        column = int(newField);
    } else {
        // The reverse mapping: each hidden field met pushes both the result and the end of the
        // search one further. With A, B (hidden) and C, column 1 starts at 1, meets B at index 1,
        // and ends at 2, which is C. Hidden fields at the very end could push it past the last
        // field, hence the clamp to n - 1.
        qint64 result = current;
        qint64 limit = current;
        for (qint64 i = 0; i <= limit && i < n; ++i) {
            if (!fieldIsShown(fields->at(i))) {
                ++result;
                ++limit;
            }
        }
        newField = qBound(qint64(0), result, n - 1);
        target = tables->basicTableView();
        row = int(newField);
        column = 1;
    }
    tables->setCurrentField(quint64(newField));
    s->setMode(toList ? kList : kBasic);
    markViewSettingChanged();
    tables->changeMode(toList ? kList : kBasic);
    setToolbarViewButton(toList ? kList : kBasic);
    applyViewFrame();
    g_splitViewPrefsSet = false;
    setupSplitterView();

    // The mode has changed by now; an empty table, such as List with no records, only goes without
    // a selected cell and a restored focus.
    if (!target || !target->model() || row >= target->model()->rowCount())
        return;
    target->selectRow(row);
    tables->editColumnRow(target, column, row, false);
    if (range && tables->fieldEditor())
        tables->fieldEditor()->setSelectedRange(*range);
    target->scrollTo(target->model()->index(row, column));

    if (freeformWasActive) {
        activateFreeformText();
    } else if (tableWasActive) {
        m_session->setLastHitField(quint64(newField));
        // The table takes the focus with the cell in editing again.
        EditorFieldKeys::activateField(this);
        // Opening the cell again refills the editor and leaves the caret at the end, so the range
        // has to be set a second time.
        if (range && tables->fieldEditor())
            tables->fieldEditor()->setSelectedRange(*range);
    } else {
        // The cell was opened above whatever had the focus, so it is closed again before the find
        // box takes over.
        endEditing();
        activateFindBox();
    }
}

void EditorWindowController::applyViewFrame()
{
    QWidget *w = windowIfLoaded();
    if (!w)
        return;
    // An empty frame leaves the window's size and place alone. The on-screen check runs either
    // way, after the frame is set, since a stored frame may lie outside the present screens.
    const QString frame = currentViewFrame();
    if (!frame.isEmpty()) {
        g_splitViewPrefsSet = false;
        WindowFrame::setFrameFromString(w, frame);
    }
    keepWindowOnScreen();
}

void EditorWindowController::keepWindowOnScreen()
{
    WindowPlacement::keepOnScreen(windowIfLoaded());
}
