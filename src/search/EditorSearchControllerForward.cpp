// The forward searches: the next place after the hit position, walking the
// selected records from the shown one to the last, then once more from the
// first up to the shown one.

#include "EditorSearchController.h"

#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "RecordData.h"

namespace {

constexpr quint64 kNoHit = EditorWindowController::NoHitField;

}  // namespace

bool EditorSearchController::startedPastTheTop(const Walk &walk)
{
    // At the very top (first record, first field, no hit to resume from) the
    // first pass read everything; otherwise the wrap reaches what lay before.
    return walk.n == 0 || walk.currentField != 0 || walk.cur != 0 || walk.hitAtStart != kNoHit;
}

bool EditorSearchController::forwardSearchForString(const QString &string, EditorWindowController *window,
                                                    bool caseSensitive, bool wholeWord, bool activateSearchField,
                                                    quint64 fieldsToSearchIn, bool okayToWrap,
                                                    bool limitToCurrentRecord, bool multiFileFind)
{
    if (string.isEmpty() || !window)
        return false;
    const FindTextMatcher matcher(string, caseSensitive);
    const Walk walk = prepareSearch(window);
    const qint64 end = limitToCurrentRecord ? walk.cur : walk.last;
    Hit hit;
    const auto found = [&](qint64 i) {
        showOneTermHit(walk, i, hit, activateSearchField);
        selectSearchField();
        return true;
    };
    for (qint64 i = walk.cur; i <= end; ++i) {
        if (forwardSearchInRecord(i, matcher, hit, walk, wholeWord, fieldsToSearchIn, i == walk.cur))
            return found(i);
        window->setLastHitField(kNoHit);
    }
    if (!limitToCurrentRecord && okayToWrap && startedPastTheTop(walk)) {
        for (qint64 i = 0; i <= walk.cur; ++i) {
            if (forwardSearchInRecord(i, matcher, hit, walk, wholeWord, fieldsToSearchIn, false))
                return found(i);
            window->setLastHitField(kNoHit);
        }
    }
    return failSearch(window, !multiFileFind);
}

bool EditorSearchController::forwardSearchForArrayOfStrings(const QStringList &strings, EditorWindowController *window,
                                                            bool caseSensitive, bool wholeWord,
                                                            bool activateSearchField, quint64 fieldsToSearchIn,
                                                            bool okayToWrap, bool limitToCurrentRecord)
{
    // Every term is matched as a plain substring.
    Q_UNUSED(wholeWord);
    Q_UNUSED(activateSearchField);
    if (strings.isEmpty() || !window)
        return false;
    QList<FindTextMatcher> matchers;
    for (const QString &term : strings)
        matchers.append(FindTextMatcher(term, caseSensitive));
    const Walk walk = prepareSearch(window);
    const qint64 end = limitToCurrentRecord ? walk.cur : walk.last;
    AllTermsHit hit;
    for (qint64 i = walk.cur; i <= end; ++i) {
        if (allTermsForwardInRecord(i, matchers, hit, walk, fieldsToSearchIn, i == walk.cur)) {
            showAllTermsHit(walk, i, hit);
            return true;
        }
        window->setLastHitField(kNoHit);
    }
    if (!limitToCurrentRecord && okayToWrap && startedPastTheTop(walk)) {
        for (qint64 i = 0; i <= walk.cur; ++i) {
            if (allTermsForwardInRecord(i, matchers, hit, walk, fieldsToSearchIn, false)) {
                showAllTermsHit(walk, i, hit);
                return true;
            }
            window->setLastHitField(kNoHit);
        }
    }
    return failSearch(window, true);
}

bool EditorSearchController::forwardSearchInRecord(qint64 index, const FindTextMatcher &matcher, Hit &hit,
                                                   const Walk &walk, bool wholeWord, quint64 fieldsToSearchIn,
                                                   bool isCurrentRecord)
{
    hit = Hit();
    if (forwardSearchInFieldsOfRecord(index, matcher, hit, walk, wholeWord, fieldsToSearchIn))
        return true;
    if (fieldsToSearchIn != FreeformTextScope && fieldsToSearchIn != AllFieldsScope)
        return false;
    const RecordDataPtr record = recordAt(walk, index);
    if (!record)
        return false;
    const quint64 position = walk.window->lastHitField();
    // In the shown record the text is searched after its selection when the
    // last hit lay there (or there are no fields to have held it).
    const bool afterSelection =
        isCurrentRecord && (position == EditorWindowController::FreeformTextHitField || walk.n == 0);
    const FindRange range =
        matcher.firstOccurrence(record->textString(), afterSelection ? walk.selection.end() : 0, wholeWord);
    if (!range.isFound())
        return false;
    hit.field = walk.n;
    hit.range = range;
    hit.inFreeform = true;
    walk.window->setLastHitField(EditorWindowController::FreeformTextHitField);
    g_foundInForwardSearch = true;
    return true;
}

bool EditorSearchController::forwardSearchInFieldsOfRecord(qint64 index, const FindTextMatcher &matcher, Hit &hit,
                                                           const Walk &walk, bool wholeWord,
                                                           quint64 fieldsToSearchIn)
{
    const RecordDataPtr record = recordAt(walk, index);
    if (!record)
        return false;
    EditorWindowController *w = walk.window;
    const quint64 position = w->lastHitField();
    // One field, and its last hit still selected: that hit is not found again.
    EditorTableController *table = w->editorTableController();
    if (fieldsToSearchIn < walk.n && position == fieldsToSearchIn && table && !table->tableTextSelectedRange().isEmpty()) {
        w->setLastHitField(kNoHit);
        return false;
    }
    if (walk.n == 0 || fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == walk.n)
        return false;
    quint64 first;
    quint64 last;
    if (fieldsToSearchIn == AllFieldsScope) {
        // After the hit field; none after a hit in the text or past the fields.
        if (position != kNoHit && position >= walk.n)
            return false;
        first = position == kNoHit ? 0 : position + 1;
        last = walk.n - 1;
    } else if (fieldsToSearchIn < walk.n) {
        first = last = fieldsToSearchIn;
    } else {
        return false;
    }
    for (quint64 f = first; f <= last && f < walk.n; ++f) {
        const FindRange range = matcher.firstOccurrence(fieldValue(*record, walk, f), 0, wholeWord);
        if (range.isFound()) {
            hit.field = f;
            hit.range = range;
            hit.showFieldInListView = walk.fields.at(qsizetype(f)).shown;
            return true;
        }
    }
    return false;
}

bool EditorSearchController::forwardSearchInFreeformOfRecord(qint64 index, const FindTextMatcher &matcher,
                                                             FindRange &hitRange, const Walk &walk, bool wholeWord,
                                                             bool isCurrentRecord)
{
    const RecordDataPtr record = recordAt(walk, index);
    if (!record)
        return false;
    hitRange = matcher.firstOccurrence(record->textString(), isCurrentRecord ? walk.selection.end() : 0, wholeWord);
    return hitRange.isFound();
}

bool EditorSearchController::allTermsForwardInRecord(qint64 index, const QList<FindTextMatcher> &matchers,
                                                     AllTermsHit &hit, const Walk &walk, quint64 fieldsToSearchIn,
                                                     bool isCurrentRecord)
{
    hit = AllTermsHit();
    const bool searchesText = fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == AllFieldsScope;
    for (const FindTextMatcher &matcher : matchers) {
        Hit fieldHit;
        const bool inField = forwardSearchInFieldsOfRecord(index, matcher, fieldHit, walk, false, fieldsToSearchIn);
        FindRange range;
        const bool inText = searchesText && forwardSearchInFreeformOfRecord(index, matcher, range, walk, false,
                                                                            isCurrentRecord);
        if (inField) {
            hit.fields.append(fieldHit.field);
            hit.lastField = fieldHit.field;
            hit.lastFieldRange = fieldHit.range;
            hit.lastFieldShown = fieldHit.showFieldInListView;
            g_foundInForwardSearch = true;
        }
        if (inText) {
            hit.ranges.append(range);
            g_foundInForwardSearch = true;
        }
        if (!inField && !inText)
            return false;
    }
    return true;
}

void EditorSearchController::showOneTermHit(const Walk &walk, qint64 index, const Hit &hit, bool activate)
{
    g_foundInForwardSearch = true;
    showRecord(walk, index);
    displayOneTermHit(walk, index, hit, activate);
    walk.window->setLastHitField(hit.inFreeform ? EditorWindowController::FreeformTextHitField : hit.field);
}

void EditorSearchController::showAllTermsHit(const Walk &walk, qint64 index, const AllTermsHit &hit)
{
    EditorWindowController *w = walk.window;
    g_foundInForwardSearch = true;
    showRecord(walk, index);
    if (!hit.ranges.isEmpty())
        showFreeformRanges(walk, hit.ranges);
    else
        scrollToField(walk, index, hit.lastField);
    if (!hit.fields.isEmpty())
        showFieldHit(walk, index, hit.lastField, hit.lastFieldRange, hit.lastFieldShown, false);
    // The next forward search skips this record's fields.
    w->setLastHitField(walk.n + 1);
}
