// The reverse searches: the previous place before the hit position, walking the
// selected records from the shown one down to the first, then from the last
// down to the shown one.

#include "EditorSearchController.h"

#include "EditorWindowController.h"
#include "QKSortedData.h"
#include "RecordData.h"

namespace {

constexpr quint64 kNoHit = EditorWindowController::NoHitField;
constexpr quint64 kFreeformHit = EditorWindowController::FreeformTextHitField;

}  // namespace

bool EditorSearchController::reverseSearchForString(const QString &string, EditorWindowController *window,
                                                    bool caseSensitive, bool wholeWord, bool activateSearchField,
                                                    quint64 fieldsToSearchIn)
{
    Q_UNUSED(wholeWord);
    if (string.isEmpty() || !window)
        return false;
    const FindTextMatcher matcher(string, caseSensitive);
    const Walk walk = prepareSearch(window);
    Hit hit;
    const auto found = [&](qint64 i) {
        const qint64 shown = showReverseRecord(walk, i);
        window->setLastHitField(hit.field);
        displayOneTermHit(walk, shown, hit, activateSearchField);
        window->setLastHitField(hit.inFreeform ? kFreeformHit : hit.field);
        selectSearchField();
        return true;
    };
    for (qint64 i = walk.cur; i >= 0; --i) {
        if (reverseSearchInRecord(i, matcher, hit, walk, fieldsToSearchIn, i == walk.cur))
            return found(i);
        window->setLastHitField(kNoHit);
    }
    for (qint64 i = walk.last; i >= walk.cur; --i) {
        if (reverseSearchInRecord(i, matcher, hit, walk, fieldsToSearchIn, false))
            return found(i);
        window->setLastHitField(kNoHit);
    }
    return failSearch(window, true);
}

bool EditorSearchController::reverseSearchForArrayOfStrings(const QStringList &strings, EditorWindowController *window,
                                                            bool caseSensitive, bool wholeWord,
                                                            bool activateSearchField, quint64 fieldsToSearchIn)
{
    Q_UNUSED(wholeWord);
    Q_UNUSED(activateSearchField);
    if (strings.isEmpty() || !window)
        return false;
    QList<FindTextMatcher> matchers;
    for (const QString &term : strings)
        matchers.append(FindTextMatcher(term, caseSensitive));
    const Walk walk = prepareSearch(window);
    // After a hit that put a field of the shown record into editing, or after a
    // forward search found something there, the search starts before it.
    qint64 start = walk.cur;
    if (walk.hitAtStart == EditorWindowController::ReverseAllTermsHitField) {
        start = walk.cur - 1;
    } else if (g_foundInForwardSearch) {
        g_foundInForwardSearch = false;
        start = walk.cur - 1;
    }
    if (start < 0)
        start = walk.last;
    AllTermsHit hit;
    quint64 lastFieldFound = 0;
    bool anyFieldFound = false;
    const auto visit = [&](qint64 i, bool isCurrent) {
        const bool holds = allTermsReverseInRecord(i, matchers, hit, walk, fieldsToSearchIn, isCurrent);
        if (!hit.fields.isEmpty()) {
            anyFieldFound = true;
            lastFieldFound = hit.fields.last();
        }
        if (holds)
            showReverseAllTermsHit(walk, i, hit, lastFieldFound, anyFieldFound);
        else
            window->setLastHitField(kNoHit);
        return holds;
    };
    for (qint64 i = start; i >= 0; --i)
        if (visit(i, i == start && start == walk.cur))
            return true;
    for (qint64 i = walk.last; i >= start; --i)
        if (visit(i, false))
            return true;
    return failSearch(window, true);
}

bool EditorSearchController::reverseFieldHit(const RecordData &record, const FindTextMatcher &matcher, Hit &hit,
                                             const Walk &walk, quint64 fieldsToSearchIn, quint64 start) const
{
    quint64 first;
    quint64 last;
    if (fieldsToSearchIn == AllFieldsScope) {
        if (start >= walk.n)
            return false;
        first = start;
        last = 0;
    } else if (fieldsToSearchIn < walk.n) {
        first = last = fieldsToSearchIn;
    } else {
        return false;
    }
    for (quint64 f = first + 1; f-- > last;) {
        const QString value = fieldValue(record, walk, f);
        const FindRange range = matcher.lastOccurrence(value, value.size());
        if (range.isFound()) {
            hit.field = f;
            hit.range = range;
            hit.showFieldInListView = walk.fields.at(qsizetype(f)).shown;
            return true;
        }
    }
    return false;
}

bool EditorSearchController::reverseSearchInRecord(qint64 index, const FindTextMatcher &matcher, Hit &hit,
                                                   const Walk &walk, quint64 fieldsToSearchIn, bool isCurrentRecord)
{
    hit = Hit();
    const RecordDataPtr record = recordAt(walk, index);
    if (!record)
        return false;
    EditorWindowController *w = walk.window;
    const quint64 position = w->lastHitField();
    // After a field hit (or an all-terms hit) the text is skipped: the fields before it follow.
    if (walk.n > 0 && position != kNoHit && position != kFreeformHit) {
        if (position == 0 || position >= walk.n)
            return false;
        return reverseFieldHit(*record, matcher, hit, walk, fieldsToSearchIn, position - 1);
    }
    if (fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == AllFieldsScope || walk.n == 0) {
        FindRange range;
        if (reverseSearchInFreeformOfRecord(index, matcher, range, walk, isCurrentRecord)) {
            hit.field = walk.n;
            hit.range = range;
            hit.inFreeform = true;
            w->setLastHitField(kFreeformHit);
            return true;
        }
    }
    if (fieldsToSearchIn == FreeformTextScope || walk.n == 0)
        return false;
    return reverseFieldHit(*record, matcher, hit, walk, fieldsToSearchIn, walk.n - 1);
}

bool EditorSearchController::reverseSearchInFieldsOfRecord(qint64 index, const FindTextMatcher &matcher, Hit &hit,
                                                           const Walk &walk, quint64 fieldsToSearchIn)
{
    const RecordDataPtr record = recordAt(walk, index);
    if (!record || walk.n == 0 || fieldsToSearchIn == FreeformTextScope)
        return false;
    return reverseFieldHit(*record, matcher, hit, walk, fieldsToSearchIn, walk.n - 1);
}

bool EditorSearchController::reverseSearchInFreeformOfRecord(qint64 index, const FindTextMatcher &matcher,
                                                             FindRange &hitRange, const Walk &walk,
                                                             bool isCurrentRecord)
{
    const RecordDataPtr record = recordAt(walk, index);
    if (!record)
        return false;
    const QString text = record->textString();
    // Before the selection of the shown record; a caret alone leaves the whole text.
    const qsizetype limit = isCurrentRecord && walk.selection.length > 0 ? walk.selection.location : text.size();
    hitRange = matcher.lastOccurrence(text, limit);
    return hitRange.isFound();
}

bool EditorSearchController::allTermsReverseInRecord(qint64 index, const QList<FindTextMatcher> &matchers,
                                                     AllTermsHit &hit, const Walk &walk, quint64 fieldsToSearchIn,
                                                     bool isCurrentRecord)
{
    hit = AllTermsHit();
    const bool searchesText = fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == AllFieldsScope;
    for (const FindTextMatcher &matcher : matchers) {
        Hit fieldHit;
        const bool inField = reverseSearchInFieldsOfRecord(index, matcher, fieldHit, walk, fieldsToSearchIn);
        FindRange range;
        const bool inText = searchesText && reverseSearchInFreeformOfRecord(index, matcher, range, walk, isCurrentRecord);
        if (inField) {
            hit.fields.append(fieldHit.field);
            hit.lastField = fieldHit.field;
            hit.lastFieldRange = fieldHit.range;
            hit.lastFieldShown = fieldHit.showFieldInListView;
        }
        if (inText)
            hit.ranges.append(range);
        if (!inField && !inText)
            return false;
    }
    return true;
}

qint64 EditorSearchController::showReverseRecord(const Walk &walk, qint64 index)
{
    EditorWindowController *w = walk.window;
    const RecordDataPtr found = recordAt(walk, index);
    if (!found || found == walk.startRecord)
        return index;
    showRecord(walk, index);
    // The empty record the search started from goes; the window follows the
    // found record to its new position.
    if (walk.startRecord && w->recordAtIndex(walk.cur) == walk.startRecord)
        w->deleteIfEmptyRecordAtIndex(walk.cur);
    const qint64 now = w->indexOfRecordWithIdentifier(found->identifier());
    return now == QKNotFound ? index : now;
}

void EditorSearchController::showReverseAllTermsHit(const Walk &walk, qint64 index, const AllTermsHit &hit,
                                                    quint64 lastFieldFound, bool anyFieldFound)
{
    EditorWindowController *w = walk.window;
    const qint64 shown = showReverseRecord(walk, index);
    w->setLastHitField(anyFieldFound ? lastFieldFound : 0);
    if (!hit.ranges.isEmpty()) {
        showFreeformRanges(walk, hit.ranges);
    } else {
        scrollToField(walk, shown, hit.lastField);
        w->setLastHitField(hit.lastField);
    }
    if (hit.fields.isEmpty())
        return;
    showFieldHit(walk, shown, hit.lastField, hit.lastFieldRange, hit.lastFieldShown, false);
    if (!isListView(walk) || hit.lastFieldShown)
        w->setLastHitField(EditorWindowController::ReverseAllTermsHitField);
}
