// The reverse searches: the previous place before the hit position, walking the
// selected records from the shown one down to the first, then from the last
// down to the shown one.

#include "EditorSearchController.h"

#include "EditorWindowController.h"
#include "QKSortedData.h"
#include "RecordData.h"
#include "SearchPasses.h"

#include <vector>

namespace {

// Two values of the session's last hit field that are not field numbers. Passed as a position to
// reverseSearchInRecord, both let the freeform text be searched, while a plain field number skips
// it.
constexpr quint64 kNoHit = DatafileSession::NoHitField;
constexpr quint64 kFreeformHit = DatafileSession::FreeformTextHitField;

}  // namespace

// The shown record can be searched twice: first only before the last hit and the selection, then
// in full at the end of the wrap, so a hit behind the starting point is still found. An empty
// string or a missing window returns false before prepareSearch runs.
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
        // The field is set twice. displayOneTermHit runs with hit.field, which for a text hit is
        // the number of fields; afterwards a text hit is stored as kFreeformHit, the value
        // reverseSearchInRecord knows as a position in the text.
        window->session().setLastHitField(hit.field);
        displayOneTermHit(walk, shown, hit, activateSearchField);
        window->session().setLastHitField(hit.inFreeform ? kFreeformHit : hit.field);
        selectSearchField();
        return true;
    };
    if (const RecordData *shown = recordAt(walk, walk.cur);
        shown && reverseSearchInRecord(*shown, matcher, hit, walk, fieldsToSearchIn, true, walk.hitAtStart))
        return found(walk.cur);
    window->session().setLastHitField(kNoHit);
    // Only tests a record: its find goes into a local that is dropped, and hit stays untouched
    // until pass has settled on an index.
    const auto holds = [&](qint64, qint64 index) {
        const RecordData *record = recordAt(walk, index);
        Hit ignored;
        return record && reverseSearchInRecord(*record, matcher, ignored, walk, fieldsToSearchIn, false, kNoHit);
    };
    // Searches the chosen record once more to fill hit for found. The arguments must stay the same
    // as in holds, or the second search could miss what the first one found.
    const auto pass = [&](qint64 from, qint64 to) {
        const qint64 i = searchpasses::firstHolding(from, to, -1, holds);
        return i >= 0 && reverseSearchInRecord(*recordAt(walk, i), matcher, hit, walk, fieldsToSearchIn, false, kNoHit)
                   ? i
                   : -1;
    };
    // Down to the first record, then always the wrap from the last down to the shown one.
    if (const qint64 i = pass(walk.cur - 1, 0); i >= 0)
        return found(i);
    // The range includes walk.cur. With records 0 to 9 and record 3 shown, the two passes cover 2
    // to 0 and then 9 to 3.
    if (const qint64 i = pass(walk.last, walk.cur); i >= 0)
        return found(i);
    return failSearch(window, true);
}

// All terms must be found in the same record, but each may be in another field or in the text.
// Field finds are also collected from visited records that lack a term, because
// showReverseAllTermsHit needs the last of them.
bool EditorSearchController::reverseSearchForArrayOfStrings(const QStringList &strings, EditorWindowController *window,
                                                            bool caseSensitive, bool wholeWord,
                                                            bool activateSearchField, quint64 fieldsToSearchIn)
{
    Q_UNUSED(wholeWord);
    Q_UNUSED(activateSearchField);
    if (strings.isEmpty() || !window)
        return false;
    const QList<FindTextMatcher> matchers = matchersFor(strings, caseSensitive);
    const Walk walk = prepareSearch(window);
    // After a hit that put a field of the shown record into editing, or after a
    // forward search found something there, the search starts before it.
    qint64 start = walk.cur;
    if (walk.hitAtStart == DatafileSession::ReverseAllTermsHitField) {
        start = walk.cur - 1;
    } else if (g_foundInForwardSearch) {
        // Cleared once used, so that one forward find moves the start of only one reverse search.
        g_foundInForwardSearch = false;
        start = walk.cur - 1;
    }
    // A step back from record 0 gives -1, which becomes the last record. With a single record that
    // is the shown one again, and its selection then still limits the text.
    if (start < 0)
        start = walk.last;
    AllTermsHit hit;
    // The field of the last term found in a field, in any record visited.
    quint64 lastFieldFound = 0;
    bool anyFieldFound = false;
    const auto noteFieldFinds = [&](const AllTermsHit &seen) {
        if (!seen.fields.isEmpty()) {
            anyFieldFound = true;
            lastFieldFound = seen.fields.last();
        }
    };
    const auto show = [&](qint64 i) {
        showReverseAllTermsHit(walk, i, hit, lastFieldFound, anyFieldFound);
        return true;
    };
    if (const RecordData *first = recordAt(walk, start)) {
        const bool holds = allTermsReverseInRecord(*first, matchers, hit, walk, fieldsToSearchIn, start == walk.cur);
        // Noted before the result is looked at, since a record that lacks a later term may have
        // given field finds for earlier ones.
        noteFieldFinds(hit);
        if (holds)
            return show(start);
    }
    window->session().setLastHitField(kNoHit);
    const auto pass = [&](qint64 from, qint64 to) {
        // Each record's last field find, so that the visited ones can be told afterwards.
        std::vector<qint64> lastFields(size_t(std::max<qint64>(from - to + 1, 0)), -1);
        // Writes only to the slot of its own position; the shared variables are set after the
        // walk, in walking order.
        const auto holds = [&](qint64 position, qint64 index) {
            const RecordData *record = recordAt(walk, index);
            AllTermsHit seen;
            const bool all = record && allTermsReverseInRecord(*record, matchers, seen, walk, fieldsToSearchIn, false);
            if (!seen.fields.isEmpty())
                lastFields[size_t(position)] = qint64(seen.fields.last());
            return all;
        };
        const qint64 i = searchpasses::firstHolding(from, to, -1, holds);
        // Slots beyond the hit are not read. With from 9 and a hit at 6, visited is 4, for records
        // 9, 8, 7 and 6; without a hit the whole range counts.
        const qint64 visited = i >= 0 ? from - i + 1 : qint64(lastFields.size());
        for (qint64 p = 0; p < visited; ++p) {
            if (lastFields[size_t(p)] >= 0) {
                anyFieldFound = true;
                lastFieldFound = quint64(lastFields[size_t(p)]);
            }
        }
        return i >= 0 && allTermsReverseInRecord(*recordAt(walk, i), matchers, hit, walk, fieldsToSearchIn, false) ? i : -1;
    };
    if (const qint64 i = pass(start - 1, 0); i >= 0)
        return show(i);
    // Ends on start, which is searched again, this time without the selection limit.
    if (const qint64 i = pass(walk.last, start); i >= 0)
        return show(i);
    return failSearch(window, true);
}

// Takes the highest field at or below start that holds the term, and in it the last occurrence.
// With a single field as the scope only that field is looked at and start is not used. When it
// returns false, hit is left as it was.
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
    // The unsigned counter is compared before it is decremented, so field 0 is still reached and
    // the loop ends after it. With first 2 and last 0 the body runs for 2, 1 and 0; with both at 4
    // it runs once.
    for (quint64 f = first + 1; f-- > last;) {
        const QString &value = fieldValue(record, walk, f);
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

// The freeform text counts as lying behind the last field, so going backwards it comes first and
// the fields follow from the highest down. A datafile without fields has its text searched
// whatever the scope.
bool EditorSearchController::reverseSearchInRecord(const RecordData &record, const FindTextMatcher &matcher, Hit &hit,
                                                   const Walk &walk, quint64 fieldsToSearchIn, bool isCurrentRecord,
                                                   quint64 position) const
{
    hit = Hit();
    // After a field hit (or an all-terms hit) the text is skipped: the fields before it follow.
    if (walk.n > 0 && position != kNoHit && position != kFreeformHit) {
        // Nothing lies before field 0, and walk.n or more is no field number here. With five
        // fields and position 3, an all-fields search goes on with 2, 1 and 0.
        if (position == 0 || position >= walk.n)
            return false;
        return reverseFieldHit(record, matcher, hit, walk, fieldsToSearchIn, position - 1);
    }
    if (fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == AllFieldsScope || walk.n == 0) {
        FindRange range;
        if (reverseSearchInFreeformOfRecord(record, matcher, range, walk, isCurrentRecord)) {
            hit.field = walk.n;
            hit.range = range;
            hit.inFreeform = true;
            return true;
        }
    }
    if (fieldsToSearchIn == FreeformTextScope || walk.n == 0)
        return false;
    return reverseFieldHit(record, matcher, hit, walk, fieldsToSearchIn, walk.n - 1);
}

bool EditorSearchController::reverseSearchInFieldsOfRecord(const RecordData &record, const FindTextMatcher &matcher,
                                                           Hit &hit, const Walk &walk,
                                                           quint64 fieldsToSearchIn) const
{
    // Without fields, walk.n - 1 would wrap round to a huge unsigned number.
    if (walk.n == 0 || fieldsToSearchIn == FreeformTextScope)
        return false;
    return reverseFieldHit(record, matcher, hit, walk, fieldsToSearchIn, walk.n - 1);
}

bool EditorSearchController::reverseSearchInFreeformOfRecord(const RecordData &record, const FindTextMatcher &matcher,
                                                             FindRange &hitRange, const Walk &walk,
                                                             bool isCurrentRecord) const
{
    // A search reads record after record: their texts are decoded into one buffer.
    thread_local QString buffer;
    // Each thread has its own buffer, so calls on different threads do not overwrite each other's
    // text. The next call on the same thread may reuse it, which is why only a range is handed
    // out.
    const QString &text = record.textStringIn(buffer);
    // Before the selection of the shown record; a caret alone leaves the whole text.
    const qsizetype limit = isCurrentRecord && walk.selection.length > 0 ? walk.selection.location : text.size();
    // With 40 characters of text and a selection of 4 at position 12, the limit is 12; with only a
    // caret it is 40.
    hitRange = matcher.lastOccurrence(text, limit);
    return hitRange.isFound();
}

// Stops at the first term that addTermFinds refuses. hit can then still hold the finds of the
// terms before it, and reverseSearchForArrayOfStrings reads its fields even after false.
bool EditorSearchController::allTermsReverseInRecord(const RecordData &record, const QList<FindTextMatcher> &matchers,
                                                     AllTermsHit &hit, const Walk &walk, quint64 fieldsToSearchIn,
                                                     bool isCurrentRecord) const
{
    hit = AllTermsHit();
    const bool searchesText = fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == AllFieldsScope;
    for (const FindTextMatcher &matcher : matchers) {
        Hit fieldHit;
        const bool inField = reverseSearchInFieldsOfRecord(record, matcher, fieldHit, walk, fieldsToSearchIn);
        FindRange range;
        const bool inText =
            searchesText && reverseSearchInFreeformOfRecord(record, matcher, range, walk, isCurrentRecord);
        // A null pointer stands for a place where the term was not found.
        if (!addTermFinds(hit, inField ? &fieldHit : nullptr, inText ? &range : nullptr))
            return false;
    }
    return true;
}

// Returns where the record stands after it is shown, and callers must go on with that index. If
// the empty start record was at 4 and the hit at 7, the deletion moves the hit to 6.
qint64 EditorSearchController::showReverseRecord(const Walk &walk, qint64 index)
{
    EditorWindowController *w = walk.window;
    const RecordDataPtr found = w->session().recordAtIndex(index);
    // A hit in the start record itself ends here too, so that record is never put up for deletion.
    if (!found || found == walk.startRecord)
        return index;
    showRecord(walk, index);
    // The empty record the search started from goes; the window follows the
    // found record to its new position.
    if (walk.startRecord && w->session().recordAtIndex(walk.cur) == walk.startRecord)
        w->session().deleteIfEmptyRecordAtIndex(walk.cur);
    const qint64 now = w->session().indexOfRecordWithIdentifier(found->identifier());
    return now == QKNotFound ? index : now;
}

// Writes the last hit field in steps, so the order counts. It begins with the last field find of
// the walk, or 0 without one. ReverseAllTermsHitField comes last, after showFieldHit, and makes
// the next reverse search for all terms start one record earlier.
void EditorSearchController::showReverseAllTermsHit(const Walk &walk, qint64 index, const AllTermsHit &hit,
                                                    quint64 lastFieldFound, bool anyFieldFound)
{
    EditorWindowController *w = walk.window;
    const qint64 shown = showReverseRecord(walk, index);
    w->session().setLastHitField(anyFieldFound ? lastFieldFound : 0);
    if (!hit.ranges.isEmpty()) {
        showFreeformRanges(walk, hit.ranges);
    } else {
        scrollToField(walk, shown, hit.lastField);
        w->session().setLastHitField(hit.lastField);
    }
    if (hit.fields.isEmpty())
        return;
    showFieldHit(walk, shown, hit.lastField, hit.lastFieldRange, hit.lastFieldShown, false);
    if (!isListView(walk) || hit.lastFieldShown)
        w->session().setLastHitField(DatafileSession::ReverseAllTermsHitField);
}
