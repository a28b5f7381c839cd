// The forward searches: the next place after the hit position, walking the
// selected records from the shown one to the last, then once more from the
// first up to the shown one.

#include "EditorSearchController.h"

#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "RecordData.h"
#include "SearchPasses.h"

#include <atomic>

namespace {

// The header's -1, which as an unsigned number is the largest value. It therefore also passes a
// test such as position >= n, so it has to be asked for by name first.
constexpr quint64 kNoHit = DatafileSession::NoHitField;

}  // namespace

// The selection matters even without a last hit: the all-terms search starts the shown record's
// text at the selection's end whatever the hit position is.
bool EditorSearchController::startedPastTheTop(const Walk &walk)
{
    // From the very top (the first record, no hit to resume from, the text's
    // selection at its start) the first pass read everything; from anywhere
    // else the wrap reaches what lay before.
    return walk.n == 0 || walk.cur != 0 || walk.hitAtStart != kNoHit || walk.selection.end() != 0;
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
    Hit hit;
    // Shows what hit holds at that moment, so hit must have been filled for record i before this
    // is called.
    const auto found = [&](qint64 i) {
        showOneTermHit(walk, i, hit, activateSearchField);
        selectSearchField();
        return true;
    };
    // The shown record resumes after the last hit; every other record is
    // searched whole, which the threads may share.
    if (const RecordData *shown = recordAt(walk, walk.cur);
        shown && forwardSearchInRecord(*shown, matcher, hit, walk, wholeWord, fieldsToSearchIn, true, walk.hitAtStart))
        return found(walk.cur);
    // Only the session's position is cleared. walk.hitAtStart keeps the old one, which
    // startedPastTheTop still needs to decide on the wrap.
    window->session().setLastHitField(kNoHit);
    // May run on several threads at once, so each call writes its find to a local Hit and answers
    // only yes or no. Writing to the shared hit here would be a data race.
    const auto holds = [&](qint64, qint64 index) {
        const RecordData *record = recordAt(walk, index);
        Hit ignored;
        return record && forwardSearchInRecord(*record, matcher, ignored, walk, wholeWord, fieldsToSearchIn, false, kNoHit);
    };
    const auto pass = [&](qint64 from, qint64 to) {
        // firstHolding gives back only a position. The record found is searched a second time on
        // the calling thread to fill hit with its field and range.
        const qint64 i = searchpasses::firstHolding(from, to, 1, holds);
        return i >= 0 && forwardSearchInRecord(*recordAt(walk, i), matcher, hit, walk, wholeWord, fieldsToSearchIn,
                                               false, kNoHit)
                   ? i
                   : -1;
    };
    if (!limitToCurrentRecord) {
        // With the shown record at 3 and the last at 9, this pass covers 4 to 9 and the wrap 0 to
        // 3. Record 3 is then searched whole, so a hit that is the only one in the datafile is
        // found again.
        if (const qint64 i = pass(walk.cur + 1, walk.last); i >= 0)
            return found(i);
        if (okayToWrap && startedPastTheTop(walk))
            if (const qint64 i = pass(0, walk.cur); i >= 0)
                return found(i);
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
    // showAllTermsHit always passes false for activate when it puts a field into editing.
    Q_UNUSED(activateSearchField);
    if (strings.isEmpty() || !window)
        return false;
    const QList<FindTextMatcher> matchers = matchersFor(strings, caseSensitive);
    const Walk walk = prepareSearch(window);
    AllTermsHit hit;
    if (const RecordData *shown = recordAt(walk, walk.cur)) {
        const bool holds = allTermsForwardInRecord(*shown, matchers, hit, walk, fieldsToSearchIn, true, walk.hitAtStart);
        // Raised when even one term was found, so foundInForwardSearch() can be true although the
        // search as a whole fails.
        g_foundInForwardSearch = g_foundInForwardSearch || hit.anyFind;
        if (holds) {
            showAllTermsHit(walk, walk.cur, hit);
            return true;
        }
    }
    window->session().setLastHitField(kNoHit);
    // A term found in a record that then fails counts as found too.
    std::atomic<bool> anyFind = false;
    const auto holds = [&](qint64, qint64 index) {
        const RecordData *record = recordAt(walk, index);
        AllTermsHit seen;
        const bool all = record && allTermsForwardInRecord(*record, matchers, seen, walk, fieldsToSearchIn, false, kNoHit);
        // Threads share this flag, hence the atomic. Relaxed order is enough because no other data
        // is handed over with it; pass reads it after firstHolding has returned.
        if (seen.anyFind)
            anyFind.store(true, std::memory_order_relaxed);
        return all;
    };
    const auto pass = [&](qint64 from, qint64 to) {
        const qint64 i = searchpasses::firstHolding(from, to, 1, holds);
        // The member is a plain bool, so it is updated here on the calling thread and not inside
        // holds.
        g_foundInForwardSearch = g_foundInForwardSearch || anyFind.load();
        return i >= 0 && allTermsForwardInRecord(*recordAt(walk, i), matchers, hit, walk, fieldsToSearchIn, false, kNoHit)
                   ? i
                   : -1;
    };
    if (!limitToCurrentRecord) {
        qint64 i = pass(walk.cur + 1, walk.last);
        if (i < 0 && okayToWrap && startedPastTheTop(walk))
            i = pass(0, walk.cur);
        if (i >= 0) {
            showAllTermsHit(walk, i, hit);
            return true;
        }
    }
    return failSearch(window, true);
}

bool EditorSearchController::forwardSearchInRecord(const RecordData &record, const FindTextMatcher &matcher, Hit &hit,
                                                   const Walk &walk, bool wholeWord, quint64 fieldsToSearchIn,
                                                   bool isCurrentRecord, quint64 position) const
{
    // Callers reuse one Hit for several records; clearing it keeps an earlier record's find from
    // showing through.
    hit = Hit();
    if (forwardSearchInFieldsOfRecord(record, matcher, hit, walk, wholeWord, fieldsToSearchIn, position))
        return true;
    // A search limited to one field ends here and never goes on to the text.
    if (fieldsToSearchIn != FreeformTextScope && fieldsToSearchIn != AllFieldsScope)
        return false;
    // In the shown record the text is searched after its selection when the
    // last hit lay there (or there are no fields to have held it).
    const bool afterSelection = isCurrentRecord && (position == DatafileSession::FreeformTextHitField || walk.n == 0);
    // A search reads record after record: their texts are decoded into one buffer.
    thread_local QString buffer;
    // If the last hit is the selected first word of "cat and cat", the selection ends at 3, the
    // search starts there and the range found begins at 8. Searching from 0 would find the same
    // word again and again.
    const FindRange range =
        matcher.firstOccurrence(record.textStringIn(buffer), afterSelection ? walk.selection.end() : 0, wholeWord);
    if (!range.isFound())
        return false;
    hit.field = walk.n;
    hit.range = range;
    hit.inFreeform = true;
    return true;
}

bool EditorSearchController::forwardSearchInFieldsOfRecord(const RecordData &record, const FindTextMatcher &matcher,
                                                           Hit &hit, const Walk &walk, bool wholeWord,
                                                           quint64 fieldsToSearchIn, quint64 &position) const
{
    // One field, and its last hit still selected: that hit is not found again.
    EditorTableController *table = walk.window->editorTableController();
    // Worker threads pass kNoHit, which never equals a field index, so the table's selection is
    // read only for the shown record. If nothing is selected in the table, the field is searched
    // again from its start.
    if (fieldsToSearchIn < walk.n && position == fieldsToSearchIn && table &&
        !table->tableTextSelectedRange().isEmpty()) {
        position = kNoHit;
        return false;
    }
    // The index n stands for the text in a Hit, so it names no field here. Leaving when n is 0
    // also keeps n - 1 below from wrapping round.
    if (walk.n == 0 || fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == walk.n)
        return false;
    quint64 first;
    quint64 last;
    if (fieldsToSearchIn == AllFieldsScope) {
        // After the hit field; none after a hit in the text or past the fields.
        if (position != kNoHit && position >= walk.n)
            return false;
        // With 5 fields and the last hit in field 2, fields 3 and 4 remain; after a hit in field
        // 4, first is 5 and the loop does not run. kNoHit starts at field 0.
        first = position == kNoHit ? 0 : position + 1;
        last = walk.n - 1;
    } else if (fieldsToSearchIn < walk.n) {
        first = last = fieldsToSearchIn;
    } else {
        return false;
    }
    for (quint64 f = first; f <= last && f < walk.n; ++f) {
        // Always from the start of the field, so a field gives at most one hit: a second
        // occurrence in it is passed over when the next search moves to the following field.
        const FindRange range = matcher.firstOccurrence(fieldValue(record, walk, f), 0, wholeWord);
        if (range.isFound()) {
            hit.field = f;
            hit.range = range;
            // A field hidden in the List view is still a hit; the flag lets the display code treat
            // it differently.
            hit.showFieldInListView = walk.fields.at(qsizetype(f)).shown;
            return true;
        }
    }
    return false;
}

// Unlike the one-term search, this starts after the selection in the shown record without asking
// where the last hit lay. hitRange is overwritten even when nothing is found.
bool EditorSearchController::forwardSearchInFreeformOfRecord(const RecordData &record, const FindTextMatcher &matcher,
                                                             FindRange &hitRange, const Walk &walk, bool wholeWord,
                                                             bool isCurrentRecord) const
{
    thread_local QString buffer;
    hitRange = matcher.firstOccurrence(record.textStringIn(buffer), isCurrentRecord ? walk.selection.end() : 0, wholeWord);
    return hitRange.isFound();
}

// Each term is looked for in the fields and in the text, even when a field already has it, so that
// both places can be shown. The first term found in neither ends the record, and hit keeps anyFind
// from the terms before it, which the callers read.
bool EditorSearchController::allTermsForwardInRecord(const RecordData &record, const QList<FindTextMatcher> &matchers,
                                                     AllTermsHit &hit, const Walk &walk, quint64 fieldsToSearchIn,
                                                     bool isCurrentRecord, quint64 position) const
{
    hit = AllTermsHit();
    const bool searchesText = fieldsToSearchIn == FreeformTextScope || fieldsToSearchIn == AllFieldsScope;
    for (const FindTextMatcher &matcher : matchers) {
        Hit fieldHit;
        const bool inField =
            forwardSearchInFieldsOfRecord(record, matcher, fieldHit, walk, false, fieldsToSearchIn, position);
        FindRange range;
        const bool inText =
            searchesText && forwardSearchInFreeformOfRecord(record, matcher, range, walk, false, isCurrentRecord);
        if (!addTermFinds(hit, inField ? &fieldHit : nullptr, inText ? &range : nullptr))
            return false;
    }
    return true;
}

void EditorSearchController::showOneTermHit(const Walk &walk, qint64 index, const Hit &hit, bool activate)
{
    g_foundInForwardSearch = true;
    showRecord(walk, index);
    displayOneTermHit(walk, index, hit, activate);
    // Set by this method because displayOneTermHit leaves the position to its caller. A hit in
    // field 2 stores 2, so the next search over all fields begins at field 3.
    walk.window->session().setLastHitField(hit.inFreeform ? DatafileSession::FreeformTextHitField : hit.field);
}

// The stored position n + 1 is past the fields: with 5 fields it is 6, and the next all-terms
// search looks only at the text after the selection before it leaves this record.
void EditorSearchController::showAllTermsHit(const Walk &walk, qint64 index, const AllTermsHit &hit)
{
    EditorWindowController *w = walk.window;
    g_foundInForwardSearch = true;
    showRecord(walk, index);
    if (!hit.ranges.isEmpty())
        showFreeformRanges(walk, hit.ranges);
    else
        scrollToField(walk, index, hit.lastField);
    // Without a field find, lastField is still its default 0, which would wrongly open the first
    // field for editing.
    if (!hit.fields.isEmpty())
        showFieldHit(walk, index, hit.lastField, hit.lastFieldRange, hit.lastFieldShown, false);
    // The next forward search skips this record's fields.
    w->session().setLastHitField(walk.n + 1);
}
