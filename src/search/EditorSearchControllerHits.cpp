// What every search shares: the preparation, reading the records, showing a
// hit in a field or in the freeform text, and the ending of a search that found
// nothing.

#include "EditorSearchController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "QKUserDefaultsColorCategories.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"
#include "text/AttributedString.h"
#include "platform/widgets/TextViewSupport.h"

#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QUndoStack>

#include <algorithm>

// Red stands in when no colour is stored. prepareSearch reads the colour anew for each search, so
// a changed preference shows from the next search on.
QColor EditorSearchController::searchHitColor()
{
    return QKUserDefaultsColorCategories::colorForKey(UserDefaults::standardUserDefaults(),
                                                      QStringLiteral("GeneralSearchHitColor"), QColor(Qt::red));
}

// Gathers into one Walk what the steps after it need, so that they read the same fields, bounds
// and selection throughout. Text still being edited goes into the shown record first, because the
// search reads the records and would otherwise miss it.
EditorSearchController::Walk EditorSearchController::prepareSearch(EditorWindowController *window)
{
    Walk walk;
    walk.window = window;
    FreeformTextView *text = window->freeformTextView();
    // From the first search on, a change of the text's selection takes the hit colours away.
    if (!m_followsFreeformSelection && text) {
        // The flag keeps the two connections single: connecting again at every search would call
        // the slot once more for each earlier search. While the window has no text view the flag
        // stays false, and a later search tries again.
        m_followsFreeformSelection = true;
        connect(text, &QTextEdit::selectionChanged, this, &EditorSearchController::freeformSelectionChanged);
        connect(text, &QTextEdit::cursorPositionChanged, this, &EditorSearchController::freeformSelectionChanged);
    }
    walk.hitColor = searchHitColor();
    // What was typed into the Freeform Text Area is searched as it stands.
    if (const RecordDataPtr shown = window->session().shownRecord(); shown && text) {
        DatafileDocument *doc = window->document();
        // Something to undo, in the document or in the text view, is taken as the sign of an edit.
        // Without it the record is left alone, so that merely searching does not mark the datafile
        // as changed.
        const bool canUndo = (doc && doc->undoManager()->canUndo()) || text->document()->isUndoAvailable();
        if (canUndo) {
            shown->setTextString(text::TextStorage(text->document()).string());
            window->session().setDatafileChanged();
        }
    }
    const plist::ArrayPtr definitions = window->settings()->fields();
    for (const plist::Value &definition : *definitions) {
        const plist::DictionaryPtr d = definition.toDictionary();
        // A definition that is no dictionary still adds an empty Field, because a field is known
        // by its position. With three definitions and the second malformed, n is 3 and the third
        // is still field 2.
        Field field;
        if (d) {
            field.identifier = d->value(QStringLiteral("Identifier")).toString();
            field.shown = d->value(QStringLiteral("Show")).boolReading().value_or(true);
        }
        walk.fields.append(field);
    }
    walk.n = quint64(walk.fields.size());
    walk.cur = window->session().indexOfShownRecord();
    walk.last = window->session().lastIndex();
    walk.hitAtStart = window->session().lastHitField();
    walk.startRecord = window->session().shownRecord();
    walk.catalog = window->session().catalog();
    walk.records = window->document() ? window->document()->datafileRecords() : nullptr;
    if (text) {
        const QTextCursor cursor = text->textCursor();
        // A range is a start and a length. A selection from 5 to 9 becomes 5 and 4, whichever way
        // it was dragged, and a bare cursor gives length 0.
        walk.selection = FindRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    }
    return walk;
}

QList<FindTextMatcher> EditorSearchController::matchersFor(const QStringList &terms, bool caseSensitive)
{
    QList<FindTextMatcher> matchers;
    for (const QString &term : terms)
        matchers.append(FindTextMatcher(term, caseSensitive));
    return matchers;
}

// Adds what one term found to the hit that all terms share. The return value speaks of this term
// alone, while anyFind stays true once a term was found. If the first term is in field 2 and the
// second only in the text, fields holds 2, lastField stays 2 and ranges has one entry.
bool EditorSearchController::addTermFinds(AllTermsHit &hit, const Hit *fieldHit, const FindRange *range)
{
    if (fieldHit) {
        hit.fields.append(fieldHit->field);
        hit.lastField = fieldHit->field;
        hit.lastFieldRange = fieldHit->range;
        hit.lastFieldShown = fieldHit->showFieldInListView;
    }
    if (range)
        hit.ranges.append(*range);
    hit.anyFind = hit.anyFind || fieldHit || range;
    return fieldHit || range;
}

// The index counts in the selected records' order. walk.last was read when the search began, so
// the list's present size is checked as well before it is indexed.
const RecordData *EditorSearchController::recordAt(const Walk &walk, qint64 index) const
{
    if (index < 0 || index > walk.last || !walk.catalog || !walk.records)
        return nullptr;
    const QStringList &identifiers = walk.catalog->selectedIdentifiers();
    return index < identifiers.size() ? walk.records->borrowedRecordForIdentifier(identifiers.at(index)) : nullptr;
}

// Hands out a reference to spare a copy for every field searched. A missing field, a value that is
// no string or a field number past the end gives the static empty string. Otherwise the reference
// points into the record, so it must not outlive a change of that value.
const QString &EditorSearchController::fieldValue(const RecordData &record, const Walk &walk, quint64 field) const
{
    static const QString none;
    const plist::Dictionary *fields = record.existingFields();
    const plist::Value *value = fields && field < walk.n ? fields->find_ptr(walk.fields.at(qsizetype(field)).identifier)
                                                         : nullptr;
    const QString *string = value ? value->stringIf() : nullptr;
    return string ? *string : none;
}

bool EditorSearchController::isListView(const Walk &walk) const
{
    EditorTableController *table = walk.window->editorTableController();
    return table && table->currentTableViewName() == EditorTableController::ListMode;
}

void EditorSearchController::showRecord(const Walk &walk, qint64 index)
{
    EditorWindowController *w = walk.window;
    if (w->session().shownRecord() && w->session().recordAtIndex(index) == w->session().shownRecord())
        return;
    // Saving comes before the switch, while the record being left is still the shown one.
    w->session().autoSaveChanges(false);
    w->session().showRecordAtIndex(index);
}

// For a hit in the text, the text is activated first and the find box after it, so with activate
// set the find box has the last word.
void EditorSearchController::displayOneTermHit(const Walk &walk, qint64 index, const Hit &hit, bool activate)
{
    EditorWindowController *w = walk.window;
    if (!hit.inFreeform) {
        showFieldHit(walk, index, hit.field, hit.range, hit.showFieldInListView, activate);
        return;
    }
    showFreeformRanges(walk, {hit.range});
    w->activateFreeformText(this);
    if (activate)
        w->activateFindBox();
}

void EditorSearchController::showFieldHit(const Walk &walk, qint64 index, quint64 field, FindRange range, bool shown,
                                          bool activate)
{
    EditorWindowController *w = walk.window;
    EditorTableController *table = w->editorTableController();
    if (!table)
        return;
    // Outside the List view a field is a row and can be selected directly. In the List view a
    // field is a column, which may be hidden; then the record's whole row is selected instead.
    const bool list = isListView(walk);
    if (!list || shown) {
        // The hit's range is selected in the cell: Replace acts on it, and a
        // one-field search goes on to the next hit.
        const quint64 column = list ? columnFromFieldIndexInWindow(field, w) : field;
        table->selectRangeInFieldColumnRowForRangeHighlightFindField(table->currentTableView(), column, quint64(index),
                                                                     text::TextRange{range.location, range.length}, false);
        table->setFieldFoundTextColor(walk.hitColor);
    } else {
        table->selectRow(index);
        if (activate)
            w->activateFindBox();
    }
    scrollToField(walk, index, field);
}

// For field 3 of record 10, the List view scrolls to row 10 and the column of field 3, the other
// view to row 3 and column 1.
void EditorSearchController::scrollToField(const Walk &walk, qint64 index, quint64 field)
{
    EditorTableController *table = walk.window->editorTableController();
    if (!table)
        return;
    const bool list = isListView(walk);
    ZVTableView *view = list ? table->listTableView() : table->basicTableView();
    if (!view || !view->model())
        return;
    const int row = list ? int(index) : int(field);
    const int column = list ? int(columnFromFieldIndexInWindow(field, walk.window)) : 1;
    const QModelIndex cell = view->model()->index(row, std::min(column, view->model()->columnCount() - 1));
    if (cell.isValid())
        view->scrollTo(cell);
}

void EditorSearchController::showFreeformRanges(const Walk &walk, const QList<FindRange> &ranges)
{
    FreeformTextView *text = walk.window->freeformTextView();
    if (!text || ranges.isEmpty())
        return;
    // The selection first: its change takes the earlier colours away, not these.
    // (A text shown in part may end before a hit.)
    const qsizetype shownLength = text->document()->characterCount() - 1;
    // characterCount includes the paragraph end that Qt keeps after the last character, so
    // shownLength is the last position a cursor can take. With 80 characters shown, a hit at 90
    // puts the cursor at 80 and selects nothing.
    QTextCursor cursor(text->document());
    cursor.setPosition(int(std::min(ranges.last().location, shownLength)));
    cursor.setPosition(int(std::min(ranges.last().end(), shownLength)), QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    // The same selection again is no change: the last hit's colours go here.
    freeformSelectionChanged();
    // All the ranges are coloured but only the last is selected, as a text cursor holds one
    // selection.
    for (const FindRange &range : ranges)
        text->support()->addTemporaryColor(text::TextRange{range.location, range.length}, walk.hitColor);
    text->ensureCursorVisible();
}

// Runs for both signals and directly from showFreeformRanges. Checking for colours first keeps
// ordinary typing and cursor moves from clearing the whole text for nothing.
void EditorSearchController::freeformSelectionChanged()
{
    EditorWindowController *w = m_window;
    FreeformTextView *text = w ? w->freeformTextView() : nullptr;
    if (text && !text->support()->temporaryColors().isEmpty())
        text->support()->removeTemporaryColors(text::TextRange{0, text->document()->characterCount()});
}

// Returns false so that a search can end by returning this call. With the last hit reset, a
// following Replace does not take the text's selection for a hit.
bool EditorSearchController::failSearch(EditorWindowController *window, bool beep)
{
    window->session().setLastHitField(DatafileSession::NoHitField);
    if (QLineEdit *box = searchField(); box && box->isEnabled() && box->focusPolicy() != Qt::NoFocus)
        window->activateFindBox();
    if (beep && UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralBeepWhenFindFails")))
        Workspace::beep();
    selectSearchField();
    return false;
}
