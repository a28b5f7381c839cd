#pragma once

// The find box and the searches of one editor window. It owns the find box's
// three buttons (the magnifying-glass option button and the two arrows), turns
// the find box's text into search terms and runs the find box in the datafile's
// mode: Find mode searches forward and backward through the selected records
// and shows the next hit; Select mode narrows the selection to the records
// holding every term. The Find and Replace panel and Multi-File Find use its
// one-term forward search.
//
// Return in the find box searches forward, Shift-Return backward (Enter is
// Return); Tab goes into the current field. Option skips the rest of the shown
// record; Control keeps the focus at the hit. Nothing happens while the window
// synchronises.
//
// The window's hit position (EditorWindowController::lastHitField) is where the
// next search resumes: a field index, -2 the freeform text, n+1 after an
// all-terms forward hit, -3 after an all-terms reverse hit that put a field into
// editing, -1 none. Hits in the freeform text are coloured with a temporary
// colour of the view (never stored) until its selection next changes.
//
// The option button: a click toggles Find and Select mode, Alt-click the entry
// style and Ctrl-click (or Super-click) the case option; its arrow and a
// right-click open a menu of the three options, which Edit > Find repeats.
//
// Definitions by concern:
//   EditorSearchController.cpp         buttons, find box keys, the find-box actions, Select mode
//   EditorSearchControllerOptions.cpp  the option button, its menu and the three search options
//   EditorSearchControllerHits.cpp     what every search shares: preparation, reading records, showing hits, failing
//   EditorSearchControllerForward.cpp  the forward searches, one term and all terms
//   EditorSearchControllerReverse.cpp  the reverse searches, one term and all terms
//   EditorSearchControllerReplace.cpp  replacing the current hit, and every occurrence

#include "EditorSearchHook.h"
#include "EditorWindowController.h"
#include "FindTextMatcher.h"
#include "MenuBuilder.h"

#include <QColor>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <memory>

class DatafileRecordsData;
class QLineEdit;
class QMenu;
class QWidget;
class RecordData;
class SubsetSortedData;

class EditorSearchController : public QObject, public EditorSearchHook {
    Q_OBJECT
public:
    // Search scopes (fieldsToSearchIn) that are no field index.
    static constexpr quint64 FreeformTextScope = 1001;
    static constexpr quint64 AllFieldsScope = 1002;  // every field in order, then the freeform text

    // What a one-term search found in one record.
    struct Hit {
        quint64 field = 0;  // the field count n for the freeform text
        FindRange range;
        bool inFreeform = false;
        bool showFieldInListView = true;
    };
    // What an all-terms search found in one record, in term order.
    struct AllTermsHit {
        QList<quint64> fields;
        QList<FindRange> ranges;         // freeform ranges
        quint64 lastField = 0;           // the field of the last term found in a field
        FindRange lastFieldRange;
        bool lastFieldShown = true;
        bool anyFind = false;            // a term was found, also when the record is no hit
    };

    explicit EditorSearchController(EditorWindowController *window);
    ~EditorSearchController() override;

    // The window's search controller, when the search commands made it.
    static EditorSearchController *of(EditorWindowController *window);

    // ---- EditorSearchHook
    void findBoxPrepared() override;
    void searchOptionLockChanged() override;

    // ---- outlets
    QToolButton *findToggleButton() const { return m_findToggleButton; }
    QToolButton *forwardSearchButton() const { return m_forwardSearchButton; }
    QToolButton *reverseSearchButton() const { return m_reverseSearchButton; }
    QLineEdit *searchField() const;
    // The find box is its own scroll view.
    QWidget *scrollView() const;
    EditorWindowController *window() const { return m_window; }

    bool simulatedControlKeyDown() const { return g_simulatedControlKeyDown; }
    void setSimulatedControlKeyDown(bool down) { g_simulatedControlKeyDown = down; }
    bool foundInForwardSearch() const { return g_foundInForwardSearch; }

    // ---- the find box's actions
    // Select mode: quickSelect; Find mode: the search forward.
    void forwardSearch(QObject *sender = nullptr);
    // Select mode: quickSelectAll; Find mode: the search backward.
    void reverseSearch(QObject *sender = nullptr);
    // The same without the Option step, right after the window moved to the next
    // (previous) record.
    void forwardSearchSkip();
    void reverseSearchSkip();
    // Select mode: keeps selected only the records that hold every term.
    void quickSelect(QObject *sender = nullptr);
    // Select mode's reverse button: all records selected again, or the previous record.
    void quickSelectAll(QObject *sender = nullptr);
    // The terms of the text by the entry style of that window's datafile.
    QStringList targetStringListInWindow(const QString &text, EditorWindowController *window) const;
    // The List-view column of a field: the fields before it whose "Show" is set (missing counts as set).
    static quint64 columnFromFieldIndexInWindow(quint64 fieldIndex, EditorWindowController *window);
    // Selects the find box's whole text; the focus stays where it is.
    void selectSearchField();

    // ---- the option button and the search options (EditorSearchControllerOptions.cpp)
    // The option button: Find/Select; with Alt the entry style, with Ctrl or Super the case option.
    void toggleFindButton(QObject *sender = nullptr);
    // The button's menu (its arrow, a right-click).
    QMenu *optionMenu() const { return m_optionMenu; }
    // The items of that menu, which Edit > Find repeats: Find and Select mode
    // (tags 0 and 1), the classic and Internet entry styles (tags 0 and 1), the case option.
    static QList<MenuItemSpec> optionMenuItems();
    // Each sets one option of the datafile, shows it on the buttons and marks the
    // settings changed (written when the window closes); what is set already stays.
    void chooseFindMode(qint64 mode);
    void chooseFindEntryStyle(qint64 style);
    void toggleCaseSensitiveSearches();
    // Checks an option item as the datafile's options stand.
    bool validateOptionItem(ValidatedItem &item) const;

    // ---- forward searches
    // YES: the window shows the hit and the hit position is set for the next
    // search. NO: nothing anywhere; hit position -1, the find box focused with
    // its text selected, a beep when the preference says so (never for
    // Multi-File Find). An empty string answers NO at once, changing nothing.
    bool forwardSearchForString(const QString &string, EditorWindowController *window, bool caseSensitive,
                                bool wholeWord, bool activateSearchField, quint64 fieldsToSearchIn, bool okayToWrap,
                                bool limitToCurrentRecord, bool multiFileFind);
    // A record is a hit when it holds every term; all its places are shown at once.
    bool forwardSearchForArrayOfStrings(const QStringList &strings, EditorWindowController *window,
                                        bool caseSensitive, bool wholeWord, bool activateSearchField,
                                        quint64 fieldsToSearchIn, bool okayToWrap, bool limitToCurrentRecord);

    // ---- reverse searches
    // The mirror of the forward ones: the freeform text first (before its
    // selection, or all of it), then the fields from the last; they always wrap
    // and never match whole words only. A hit in another record deletes the
    // starting record when it is empty.
    bool reverseSearchForString(const QString &string, EditorWindowController *window, bool caseSensitive,
                                bool wholeWord, bool activateSearchField, quint64 fieldsToSearchIn);
    bool reverseSearchForArrayOfStrings(const QStringList &strings, EditorWindowController *window,
                                        bool caseSensitive, bool wholeWord, bool activateSearchField,
                                        quint64 fieldsToSearchIn);

    // ---- replacing (EditorSearchControllerReplace.cpp)
    // Every occurrence in the shown record (limitToCurrentRecord) or in every
    // selected record, locked records passed over, each text walked from its end
    // (text put in is never searched again); rich freeform text keeps its styles,
    // the new characters taking the style of the first one replaced. The count
    // shows in an alert sheet on the window, and is answered. The caller writes
    // the shown record back before and shows it again after. A window whose
    // changes could not be saved (a clone, synchronising, read-only) only beeps.
    quint64 replaceAll(const QString &search, const QString &replacement, EditorWindowController *window,
                       bool caseSensitive, bool wholeWord, quint64 fieldsToSearchIn, bool limitToCurrentRecord);
    // The current hit (the field being edited, or the freeform text's selection
    // by the hit position) replaced when its selected text is the search string,
    // compared exactly or upper-cased. The hit position stays. A locked shown
    // record clears the hit position and beeps, as a window that cannot save does.
    void replaceString(const QString &search, const QString &replacement, EditorWindowController *window,
                       bool caseSensitive);

    // The hit colour: the user default "GeneralSearchHitColor", red when missing or unreadable.
    static QColor searchHitColor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ---- buttons (EditorSearchController.cpp)
    void buildButtons();
    void findBoxAction(bool reverse, bool skip, QObject *sender);

    // ---- the option button (EditorSearchControllerOptions.cpp)
    void buildOptionMenu();
    // A right-click, or a press on the locked button's arrow; true when taken.
    bool optionButtonEvent(QEvent *event);
    void setOptionImage(qint64 entryMode, bool caseSensitive);
    void setArrowButtons(qint64 findMode);

    // ---- shared (EditorSearchControllerHits.cpp)
    // The fields of the window's datafile, in field-list order.
    struct Field {
        QString identifier;
        bool shown = true;
    };
    // What one search reads once before walking the records. The per-record
    // searches only read it and the records, and change nothing: the walks
    // share the records out to threads and keep the window's state themselves.
    struct Walk {
        EditorWindowController *window = nullptr;
        QList<Field> fields;
        quint64 n = 0;
        qint64 cur = 0;    // the shown record's position
        qint64 last = -1;  // the last selected position
        quint64 hitAtStart = 0;
        std::shared_ptr<RecordData> startRecord;
        FindRange selection;  // the Freeform Text Area's
        QColor hitColor;
        std::shared_ptr<SubsetSortedData> catalog;
        std::shared_ptr<DatafileRecordsData> records;
    };
    Walk prepareSearch(EditorWindowController *window);
    static QList<FindTextMatcher> matchersFor(const QStringList &terms, bool caseSensitive);
    // One term's finds in a record (in a field, in the text, either may be
    // nothing) added to the record's all-terms hit; false when neither found it.
    static bool addTermFinds(AllTermsHit &hit, const Hit *fieldHit, const FindRange *range);
    // The record at a position of the selection, borrowed; null past the selection.
    const RecordData *recordAt(const Walk &walk, qint64 index) const;
    // The field's stored string (an empty one when it has none), borrowed.
    const QString &fieldValue(const RecordData &record, const Walk &walk, quint64 field) const;
    bool isListView(const Walk &walk) const;
    // Moves to the record at index when it is not the shown one.
    void showRecord(const Walk &walk, qint64 index);
    // A one-term hit on the shown record at index: a field into editing, or the
    // freeform range selected and coloured. The hit position is the caller's.
    void displayOneTermHit(const Walk &walk, qint64 index, const Hit &hit, bool activate);
    // A field hit put into editing (Basic view, or a field the List view shows)
    // with the range selected and the field coloured; otherwise the record's row
    // selected and, with activate, the focus in the find box.
    void showFieldHit(const Walk &walk, qint64 index, quint64 field, FindRange range, bool shown, bool activate);
    void scrollToField(const Walk &walk, qint64 index, quint64 field);
    // Selects the last range, colours every range and scrolls to the selection.
    void showFreeformRanges(const Walk &walk, const QList<FindRange> &ranges);
    bool failSearch(EditorWindowController *window, bool beep);
    void freeformSelectionChanged();

    // ---- forward (EditorSearchControllerForward.cpp)
    // One record, resuming after the hit position.
    bool forwardSearchInRecord(const RecordData &record, const FindTextMatcher &matcher, Hit &hit, const Walk &walk,
                               bool wholeWord, quint64 fieldsToSearchIn, bool isCurrentRecord, quint64 position) const;
    // The position becomes none when a one-field search skips its last hit.
    bool forwardSearchInFieldsOfRecord(const RecordData &record, const FindTextMatcher &matcher, Hit &hit,
                                       const Walk &walk, bool wholeWord, quint64 fieldsToSearchIn,
                                       quint64 &position) const;
    bool forwardSearchInFreeformOfRecord(const RecordData &record, const FindTextMatcher &matcher,
                                         FindRange &hitRange, const Walk &walk, bool wholeWord,
                                         bool isCurrentRecord) const;
    bool allTermsForwardInRecord(const RecordData &record, const QList<FindTextMatcher> &matchers, AllTermsHit &hit,
                                 const Walk &walk, quint64 fieldsToSearchIn, bool isCurrentRecord,
                                 quint64 position) const;
    void showOneTermHit(const Walk &walk, qint64 index, const Hit &hit, bool activate);
    void showAllTermsHit(const Walk &walk, qint64 index, const AllTermsHit &hit);
    // Whether the first pass left something unsearched that a wrap reaches.
    static bool startedPastTheTop(const Walk &walk);

    // ---- reverse (EditorSearchControllerReverse.cpp)
    bool reverseSearchInRecord(const RecordData &record, const FindTextMatcher &matcher, Hit &hit, const Walk &walk,
                               quint64 fieldsToSearchIn, bool isCurrentRecord, quint64 position) const;
    // Every field from the last to the first (the hit position is not used).
    bool reverseSearchInFieldsOfRecord(const RecordData &record, const FindTextMatcher &matcher, Hit &hit,
                                       const Walk &walk, quint64 fieldsToSearchIn) const;
    bool reverseSearchInFreeformOfRecord(const RecordData &record, const FindTextMatcher &matcher,
                                         FindRange &hitRange, const Walk &walk, bool isCurrentRecord) const;
    bool allTermsReverseInRecord(const RecordData &record, const QList<FindTextMatcher> &matchers, AllTermsHit &hit,
                                 const Walk &walk, quint64 fieldsToSearchIn, bool isCurrentRecord) const;
    // Fields from start down to the first (scope 1002), or the one field of the scope.
    bool reverseFieldHit(const RecordData &record, const FindTextMatcher &matcher, Hit &hit, const Walk &walk,
                         quint64 fieldsToSearchIn, quint64 start) const;
    // Shows the found record, deletes the starting record when it is empty, and
    // answers the found record's position afterwards.
    qint64 showReverseRecord(const Walk &walk, qint64 index);
    void showReverseAllTermsHit(const Walk &walk, qint64 index, const AllTermsHit &hit, quint64 lastFieldFound,
                                bool anyFieldFound);

    // ---- state
    bool g_simulatedControlKeyDown = false;
    bool g_foundInForwardSearch = false;
    QPointer<QToolButton> m_findToggleButton;
    QPointer<QMenu> m_optionMenu;
    QPointer<QToolButton> m_forwardSearchButton;
    QPointer<QToolButton> m_reverseSearchButton;
    QPointer<EditorWindowController> m_window;
    bool m_followsFreeformSelection = false;
};
