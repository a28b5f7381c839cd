/*
 * Decides from an action's name and a snapshot of the window's state whether the command may run.
 * The name lists are folded once into a hash that gives each action a set of flags and at most one
 * condition. Validation looks up that rule, lets the flags refuse in a fixed order and leaves the
 * last word to the condition. The two classification queries read the same flags, so they cannot
 * drift from what validation uses. To change how a command behaves, edit the lists rather than the
 * chain.
 */
#include "EditorValidation.h"

#include "ListViewSortMenu.h"

#include <QHash>
#include <QStringList>

#include <initializer_list>

namespace {

// The rows an action stands in (rows 1 to 7).
enum Flag : quint32 {
    // Each flag is a bit of its own, so one action can stand in several rows at once.
    RefusedInClone = 1u << 0,
    // The only flag that permits: during synchronising its absence refuses the action, while the
    // other flags refuse by being present.
    AllowedWhileSyncing = 1u << 1,
    // rules() sets this together with RefusedInClone, so a command that writes records is refused
    // in a clone even if kCloneRefuses does not name it.
    WritesRecords = 1u << 2,
    // Refuses when no record is shown. EditsShownRecord alone does not: it matters only when the
    // shown record is locked.
    NeedsShownRecord = 1u << 3,
    EditsShownRecord = 1u << 4,
    // Edits the focused text: the shown record's unless the find box is the focus.
    EditsFocusedText = 1u << 5,
    NeedsTextArea = 1u << 6,
    RefusedWhenMobile = 1u << 7,
};

// Row 8: the command's own condition.
enum class Condition : quint8 {
    // The default, which always holds; such an action is decided by its flags alone.
    None,
    MaySave,
    TableActive,
    TextSelectedInTextArea,
    LineWrapping,
    Fields,
    TwoRecords,
    Subset,
    EveryRecordSelected,
    HistoryBack,
    HistoryForward,
    ClassicEntry,
    FileLink,
    NoSyncID,
    SyncID,
    NoClone,
};

// A default rule has no flags and no condition, so nothing but synchronising refuses it.
struct Rule {
    quint32 flags = 0;
    Condition condition = Condition::None;
};

using Names = std::initializer_list<const char *>;

// Overlaps with kWritesRecords, which does no harm because flags are combined with OR. Names that
// write no records, such as the exports, the panels and "editDatafileSettings:", depend on this
// list for their refusal in a clone.
const Names kCloneRefuses = {
    "activateLinks:", "addFieldWithContent:", "addRecord:", "addRecordWithPaste:", "addRecordWithPasteAsPlainText:",
    "addRecordWithToggle:", "addTOC:", "deleteRecord:", "deleteRecordWithToggle:", "deleteRecordWithoutWarning:",
    "deselectCurrentRecord:", "deleteAllSelectedRecords:", "duplicateCurrentRecord:", "editDatafileSettings:",
    "exportAsCSV:", "exportAsTabDelimited:", "exportAsTextFile:", "fillEmptyFields:", "replaceFieldContents:",
    "grabURL:", "grabURLPastePlainText:", "grabURLWithToggle:", "grabURLWithoutPaste:", "grabURLWithPaste:",
    "grabURLWithPasteboard:", "insertDateTime:", "insertFileLink:", "makeThisTheFirstRecord:",
    "makeThisTheLastRecord:", "mergeDatafiles:", "modifyFields:", "moveAfterRecordNumber:",
    "moveAllFreeformTextIntoFields:", "moveCurrentFreeformTextIntoFields:", "openCloneWindow:",
    "orderFrontColorPanel:", "orderFrontFontPanel:", "orderFrontLinkPanel:", "orderFrontListPanel:",
    "orderFrontSpacingPanel:", "orderFrontTablePanel:", "paste:", "pastePlainText:", "pasteAsPlainText:",
    "pasteFTAStyle:", "removeBlankLines:", "removeDuplicateRecords:", "selectAllRecords:", "selectFromOmitted:",
    "selectRecords:", "setVisible:", "sortDatafile:", "startMultiFileFind:", "switchToOmitted:",
    "toggleHighlighter:", "totalFieldContents:", "transferFieldContents:",
};

// Quit is "quit:" in this application's menu; "terminate:" is the platform's name.
const Names kSyncAllows = {"copy:", "terminate:", "quit:"};

// Besides the quick sorts of the List view's sort menu.
const Names kWritesRecords = {
    "activateLinks:", "addFieldWithContent:", "addRecord:", "addRecordWithPaste:", "addRecordWithPasteAsPlainText:",
    "addRecordWithPasteboard:", "addRecordWithToggle:", "addTOC:", "deleteRecord:", "deleteRecordWithToggle:",
    "deleteRecordWithoutWarning:", "deleteAllSelectedRecords:", "duplicateCurrentRecord:", "fillEmptyFields:",
    "replaceFieldContents:", "grabURL:", "grabURLPastePlainText:", "grabURLWithToggle:", "grabURLWithoutPaste:",
    "grabURLWithPaste:", "grabURLWithPasteboard:", "insertDateTime:", "insertFileLink:", "makeThisTheFirstRecord:",
    "makeThisTheLastRecord:", "mergeDatafiles:", "modifyFields:", "moveAfterRecordNumber:",
    "moveAllFreeformTextIntoFields:", "moveCurrentFreeformTextIntoFields:", "moveTextElements:", "pastePlainText:",
    "pasteAsPlainText:", "pasteAsRichText:", "pasteAndMatchStyle:", "pasteFTAStyle:", "pasteFTARuler:",
    "removeBlankLines:", "removeDuplicateRecords:", "removeLink:", "sortDatafile:", "sortTasksListHit:",
    "sortFreeformTextByLine:", "toggleHighlighter:", "totalFieldContents:", "transferFieldContents:",
    "changeCurrentRecordToDefaultFont:", "changeAllToDefaultFont:", "changeSelectedTextToDefaultFontAndRuler:",
    "stripAnomalousBackgroundColors:", "createLinksForAllTelephoneNumbers:", "lockAllRecords:",
    "unlockAllRecords:", "revertAllRecordsLockedState:", "toggleRecordLocked:", "replace:", "replaceAll:",
    "replaceThenFind:", "splitDatafile:",
};

// Includes commands that only read the record, such as printing and copying. "toggleRecordLocked:"
// is here but not in kEditsShownRecord; otherwise a locked record could not be unlocked.
const Names kNeedsShownRecord = {
    "deleteRecord:", "deleteRecordWithToggle:", "deleteRecordWithoutWarning:", "duplicateCurrentRecord:",
    "deselectCurrentRecord:", "makeThisTheFirstRecord:", "makeThisTheLastRecord:", "moveAfterRecordNumber:",
    "printCurrentRecord:", "printDocument:", "copyRecordWithFieldNames:", "copyAddressBlock:",
    "copyRecordIdentifierToPasteboard:", "toggleRecordLocked:",
};

// The formatting commands of the Freeform Text Area (row 6).
const Names kNeedsTextArea = {
    "orderFrontFontPanel:", "orderFrontSpacingPanel:", "addFontTrait:", "underline:", "modifyFont:",
    "useAllLigatures:", "useStandardLigatures:", "useStandardKerning:", "turnOffKerning:", "turnOffLigatures:",
    "tightenKerning:", "loosenKerning:", "unscript:", "superscript:", "subscript:", "raiseBaseline:",
    "lowerBaseline:", "pasteFTAStyle:", "pasteFTARuler:", "alignLeft:", "alignCenter:", "alignJustified:",
    "alignRight:",
};

// Wider than kNeedsTextArea: "toggleFreeformRuler:" and the default font commands are refused for
// a mobile datafile but do not need the text area to be the focus.
const Names kRefusedWhenMobile = {
    "orderFrontFontPanel:", "orderFrontSpacingPanel:", "orderFrontLinkPanel:", "orderFrontListPanel:",
    "orderFrontTablePanel:", "addFontTrait:", "underline:", "modifyFont:", "toggleFreeformRuler:",
    "changeCurrentRecordToDefaultFont:", "changeAllToDefaultFont:", "useAllLigatures:", "useStandardLigatures:",
    "useStandardKerning:", "turnOffKerning:", "turnOffLigatures:", "tightenKerning:", "loosenKerning:",
    "unscript:", "superscript:", "subscript:", "raiseBaseline:", "lowerBaseline:", "pasteFTAStyle:",
    "pasteFTARuler:", "alignLeft:", "alignCenter:", "alignJustified:", "alignRight:",
    // The Format menu's own pasting of styles and rulers, and its ruler.
    "pasteFont:", "pasteRuler:", "toggleRuler:",
};

// What changes the shown record's text (its formatting included); a locked record refuses it.
// The web grabs make a new record, so a locked shown record does not stop them.
const Names kEditsShownRecord = {
    "toggleHighlighter:", "pastePlainText:", "pasteAsPlainText:", "pasteAsRichText:", "pasteAndMatchStyle:",
    "insertFileLink:", "removeLink:", "activateLinks:", "changeCurrentRecordToDefaultFont:",
    "changeSelectedTextToDefaultFontAndRuler:", "moveCurrentFreeformTextIntoFields:", "sortFreeformTextByLine:",
    "addFontTrait:", "underline:", "modifyFont:", "useAllLigatures:", "useStandardLigatures:",
    "useStandardKerning:", "turnOffKerning:", "turnOffLigatures:", "tightenKerning:", "loosenKerning:", "unscript:",
    "superscript:", "subscript:", "raiseBaseline:", "lowerBaseline:", "pasteFTAStyle:", "pasteFTARuler:",
    "alignLeft:", "alignCenter:", "alignJustified:", "alignRight:", "pasteFont:", "pasteRuler:",
};

// Kept apart from kEditsShownRecord because these act on whatever has the focus. With the find box
// focused they do not touch the record, so a locked or absent record must not disable them.
const Names kEditsFocusedText = {"paste:", "cut:", "delete:", "insertDateTime:"};


// Built on the first call and constant from then on. Initialisation of a local static is
// thread-safe, and callers share the table by reference.
const QHash<QString, Rule> &rules()
{
    static const QHash<QString, Rule> table = [] {
        QHash<QString, Rule> t;
        // operator[] inserts a default rule for a new name, and OR keeps the flags set by earlier
        // lists. "pasteFTAStyle:" is in five lists and ends with 1 + 4 + 16 + 64 + 128 = 213.
        const auto mark = [&t](Names names, quint32 flag) {
            for (const char *name : names)
                t[QString::fromLatin1(name)].flags |= flag;
        };
        mark(kCloneRefuses, RefusedInClone);
        mark(kSyncAllows, AllowedWhileSyncing);
        mark(kWritesRecords, WritesRecords | RefusedInClone);
        // Taken from the sort menu itself, so a quick sort added there gets both flags without an
        // edit here.
        for (const ListViewSortMenu::QuickSort &sort : ListViewSortMenu::quickSorts())
            t[sort.action].flags |= WritesRecords | RefusedInClone;
        mark(kNeedsShownRecord, NeedsShownRecord);
        mark(kEditsShownRecord, EditsShownRecord);
        mark(kEditsFocusedText, EditsFocusedText);
        mark(kNeedsTextArea, NeedsTextArea);
        mark(kRefusedWhenMobile, RefusedWhenMobile);
        // Assigns instead of combining, so an action has one condition and the last call to name
        // it wins. Keep each name in a single call below; a command that needs two tests needs a
        // Condition that joins them, as FileLink does.
        const auto condition = [&t](Names names, Condition c) {
            for (const char *name : names)
                t[QString::fromLatin1(name)].condition = c;
        };
        // Both names of the save command get the same condition, and neither carries a flag, so
        // only synchronising and maySave decide them.
        condition({"save:", "saveDocument:"}, Condition::MaySave);
        condition({"deactivateFieldLink:"}, Condition::TableActive);
        condition({"removeLink:"}, Condition::TextSelectedInTextArea);
        condition({"updateLineWrapping:"}, Condition::LineWrapping);
        condition({"exportAsFreeformDatafile:", "printAllListViewRecords:", "switchView:", "fillEmptyFields:",
                   "replaceFieldContents:", "copyRecordWithFieldNames:", "moveAllFreeformTextIntoFields:",
                   "moveCurrentFreeformTextIntoFields:", "totalFieldContents:", "transferFieldContents:"},
                  Condition::Fields);
        condition({"deleteRecord:", "deleteRecordWithToggle:", "deleteRecordWithoutWarning:"}, Condition::TwoRecords);
        // These need at least one omitted record, or there would be nothing left to select or to
        // switch to.
        condition({"deleteAllSelectedRecords:", "selectAllRecords:", "switchToOmitted:", "selectFromOmitted:"},
                  Condition::Subset);
        // Changing a record's place is offered only while no record is omitted.
        condition({"moveAfterRecordNumber:", "makeThisTheFirstRecord:", "makeThisTheLastRecord:"},
                  Condition::EveryRecordSelected);
        condition({"goBackOneRecord:"}, Condition::HistoryBack);
        condition({"goForwardOneRecord:"}, Condition::HistoryForward);
        condition({"insertAmpersand:"}, Condition::ClassicEntry);
        condition({"insertFileLink:"}, Condition::FileLink);
        condition({"addFieldWithContent:", "moveTextElements:"}, Condition::NoSyncID);
        condition({"synchronizeDatafiles:", "removeSyncID:"}, Condition::SyncID);
        condition({"openCloneWindow:"}, Condition::NoClone);
        return t;
    }();
    return table;
}

// Tests the state for one condition. The switch has no default, so a compiler that checks enum
// switches can point out a new enumerator that lacks a case.
bool conditionHolds(Condition condition, const EditorValidationState &s)
{
    switch (condition) {
    case Condition::None: return true;
    case Condition::MaySave: return s.maySave;
    case Condition::TableActive: return s.tableActive;
    case Condition::TextSelectedInTextArea: return s.textAreaActive && s.textSelection;
    case Condition::LineWrapping: return s.fieldWrapping && s.basicMode;
    case Condition::Fields: return s.fieldCount > 0;
    case Condition::TwoRecords: return s.catalogCount >= 2;
    // With 10 entries and 4 selected this holds, and with all 10 selected it fails. An empty
    // catalog has 0 of 0 selected and so counts as every record selected.
    case Condition::Subset: return s.selectedCount != s.catalogCount;
    case Condition::EveryRecordSelected: return s.selectedCount == s.catalogCount;
    // With 3 entries, index 0 allows only forward, index 1 allows both directions and index 2
    // allows only back. Fewer than two entries allow neither.
    case Condition::HistoryBack: return s.historyCount >= 2 && s.historyIndex != 0;
    case Condition::HistoryForward: return s.historyCount >= 2 && s.historyIndex < s.historyCount - 1;
    case Condition::ClassicEntry: return s.findEntryMode == 0;
    case Condition::FileLink:
        // Tested first because a mobile datafile or a focused find box refuses the link even when
        // the datafile has fields.
        if (s.mobile || s.findBoxActive)
            return false;
        return s.textAreaActive || s.fieldCount > 0;
    case Condition::NoSyncID: return !s.hasSyncID;
    case Condition::SyncID: return s.hasSyncID;
    // The count includes the window that asks: 1 allows a clone to be opened, 2 means one is
    // already there.
    case Condition::NoClone: return s.windowControllerCount < 2;
    }
    // Reached only for a value outside the enumeration; it satisfies functions that must return on
    // every path.
    return true;
}

}  // namespace

namespace EditorValidation {

// The name must match a listed one exactly, colon included; a misspelt name is treated as an
// unlisted command.
bool validateAction(const QString &action, const EditorValidationState &s)
{
    const auto found = rules().constFind(action);
    // An action in no list gets the default rule instead of a refusal, so a new command is enabled
    // until it is listed.
    const Rule rule = found == rules().constEnd() ? Rule{} : *found;
    if (s.clone && (rule.flags & RefusedInClone))
        return false;
    // Ends the chain either way. "copy:" is therefore enabled during synchronising without any
    // look at the focus, the record or a condition.
    if (s.syncing)
        return (rule.flags & AllowedWhileSyncing) != 0;
    if (!s.editsCanBeSaved && (rule.flags & WritesRecords))
        return false;
    // For "paste:" this is true while a text or table has the focus and false while the find box
    // has it.
    const bool editsFocused = (rule.flags & EditsFocusedText) && !s.findBoxActive;
    // Joins both kinds of edit for the lock test. The test for a missing record uses editsFocused
    // only.
    const bool editsShown = (rule.flags & EditsShownRecord) || editsFocused;
    // Commands that edit the shown record and find none do nothing on their own.
    if (!s.shownRecord && ((rule.flags & NeedsShownRecord) || editsFocused))
        return false;
    if (s.shownRecordLocked && editsShown)
        return false;
    if (!s.textAreaActive && (rule.flags & NeedsTextArea))
        return false;
    if (s.mobile && (rule.flags & RefusedWhenMobile))
        return false;
    // Reached only when no flag has refused, so a condition can narrow what the flags allow but
    // cannot override a refusal.
    return conditionHolds(rule.condition, s);
}

// An unlisted action gives false, so a command that writes must be added to kWritesRecords to be
// recognised here.
bool writesRecords(const QString &action)
{
    const auto found = rules().constFind(action);
    return found != rules().constEnd() && (found->flags & WritesRecords);
}

// Leaves out the commands that edit the focused text: "paste:" gives false, because whether it
// changes the record depends on the focus, which this function is not given.
bool editsShownRecord(const QString &action)
{
    const auto found = rules().constFind(action);
    return found != rules().constEnd() && (found->flags & EditsShownRecord);
}

// Includes names that have only a condition, such as "goBackOneRecord:". The hash yields its keys
// in no fixed order, so sorting makes the result repeatable between runs.
QStringList namedActions()
{
    QStringList names = rules().keys();
    names.sort();
    return names;
}

}  // namespace EditorValidation
