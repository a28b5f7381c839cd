#pragma once

// The catalog: a datafile's catalog entries in display order, each a shared
// dictionary {"Identifier", "CurrentlySelected", "PreviouslySelected"} (other
// keys of an entry are kept), the criteria of the last selection or sort, and
// the selection list: the identifiers of the selected entries in catalog order.
//
// Two index spaces, never mixed: a catalog index is a position among all
// entries (objectAtIndex, isValidIndex, moveIdentifierToIndex); a selection
// index is a position in the selection list (selectedIdentifierAtIndex,
// indexOfSelectedIdentifier, isValidSelectedIndex), which is what the editor
// shows and walks.
//
// Every edit and selection rebuilds the selection list before it returns,
// except insertIdentifierAtEnd (bulk inserts rebuild once at the end),
// includeIdentifier / omitIdentifier without rebuild, rebuildCatalog and popCatalog.

#include "SortedData.h"
#include "SubsetSortCriteriaData.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class SubsetSortedData : public SortedData {
public:
    SubsetSortedData();
    SubsetSortedData(const SubsetSortedData &) = delete;
    SubsetSortedData &operator=(const SubsetSortedData &) = delete;
    ~SubsetSortedData() override;

    // Posted with the catalog as object when a selection by criteria would leave
    // nothing selected (the selection is then reverted).
    static const QString selectionWouldBeEmptyErrorNotification;  // "SelectionWouldBeEmptyErrorNotification"

    // A new catalog over the entries of the array (entries that are not
    // dictionaries are dropped; they stay the given dictionaries, shared), the
    // records and the criteria (none: selection criteria at their defaults).
    // Without any entry, one entry per record is made and sorted by the
    // criteria's sort keys. Then every entry is selected: each stored
    // "CurrentlySelected" becomes "PreviouslySelected".
    static std::shared_ptr<SubsetSortedData> catalogWithSortedArrayOfRecordsCriteria(
        const plist::ArrayPtr &sortedArray, const DatafileRecordsDataPtr &records,
        const QKSortCriteriaDataPtr &criteria);

    // A new entry for the identifier, both flags YES.
    static plist::DictionaryPtr catalogDictionaryWithIdentifier(const QString &identifier);

    // SubsetSortCriteriaData at their defaults.
    QKSortCriteriaDataPtr newSortCriteria() const override;

    // Entries that are not dictionaries are dropped.
    void setSortedArray(const plist::ArrayPtr &array) override;

    // The entry at a catalog index, or nothing.
    plist::DictionaryPtr entryAtIndex(qint64 index) const;

    // ---- selection queries (selection index space)
    qsizetype countSelected() const { return m_selectedIdentifiers.size(); }
    const QStringList &selectedIdentifiers() const { return m_selectedIdentifiers; }
    void setSelectedIdentifiers(const QStringList &identifiers);
    QStringList selectedIdentifierEnumerator() const { return m_selectedIdentifiers; }
    // Nothing (a null string) outside 0 to countSelected() - 1.
    QString selectedIdentifierAtIndex(qint64 index) const;
    bool isValidSelectedIndex(qint64 index) const;
    // QKNotFound when the identifier is not in the list or not given.
    qint64 indexOfSelectedIdentifier(const QString &identifier) const;
    bool isSelectedIdentifier(const QString &identifier) const;
    // Whether those questions are answered by the index made for them, not by walks (for tests).
    bool answersFromIndex() const { return m_selectedIndexBuilt; }

    // ---- edits (catalog index space)
    // After the entry of existingIdentifier; at the end when it has none or is not given.
    void insertIdentifierAfterIdentifier(const QString &identifier, const QString &existingIdentifier);
    // The identifiers in their order, likewise after existingIdentifier's entry; one rebuild for all.
    void insertIdentifiersAfterIdentifier(const QStringList &identifiers, const QString &existingIdentifier);
    // Appends without rebuilding the selection list: call rebuildSelectedIdentifiers() after a batch.
    void insertIdentifierAtEnd(const QString &identifier);
    void insertIdentifierAtBeginning(const QString &identifier);
    // Puts the entry at the index of the array without it; an index below 0 or
    // past the remaining entries puts it at the end. No entry: nothing changes.
    void moveIdentifierToIndex(const QString &identifier, qint64 index);
    // Puts the entry right after existingIdentifier's entry, wherever the two are. Nothing
    // changes when either has no entry or they are the same.
    void moveIdentifierAfterIdentifier(const QString &identifier, const QString &existingIdentifier);
    void deleteIdentifier(const QString &identifier);
    // The entries of all these identifiers, in one pass.
    void deleteIdentifiers(const QSet<QString> &identifiers);
    // "CurrentlySelected" YES / NO ("PreviouslySelected" untouched).
    void includeIdentifierRebuild(const QString &identifier, bool rebuild);
    void omitIdentifierRebuild(const QString &identifier, bool rebuild);
    // "CurrentlySelected" NO for every entry of the identifiers, in one pass and one rebuild.
    void omitIdentifiers(const QStringList &identifiers);

    // ---- selecting
    // Tests the selected entries (or, from the omitted ones, the unselected
    // entries) against the criteria. YES, or when nothing would be selected in a
    // non-empty catalog: the notification, then revertToPrevious()'s answer.
    bool selectWithCriteriaFromOmitted(const SubsetSortCriteriaDataPtr &criteria, bool fromOmitted);
    // Keeps the selected records that hold every term (in the text or a field of
    // the field list), compared as the searches compare (FindTextMatcher). NO,
    // with nothing changed, when none does.
    bool selectForFindCaseSensitive(const QStringList &terms, bool caseSensitive);
    // The same two in two steps, so that the tests may run on a worker: which
    // entries the tests choose (by position; reading only the entries and the
    // records, which nothing may change meanwhile; cut short at control's
    // Stop), then the flags and the selection list written from that.
    std::vector<char> chosenByCriteriaFromOmitted(const SubsetSortCriteriaDataPtr &criteria, bool fromOmitted,
                                                  LongJob::Control *control) const;
    bool selectChosenWithCriteriaFromOmitted(const std::vector<char> &chosen, const SubsetSortCriteriaDataPtr &criteria,
                                             bool fromOmitted);
    std::vector<char> holdingForFindCaseSensitive(const QStringList &terms, bool caseSensitive,
                                                  LongJob::Control *control) const;
    bool selectHoldingForFind(const std::vector<char> &holding);
    bool selectAll();
    // Select-all YES, And NO, Or NO on the criteria, which become the catalog's.
    void resetSubsetCriteria(const SubsetSortCriteriaDataPtr &criteria);
    // Swaps the two flags of every entry. NO when the catalog has entries and none is selected afterwards.
    bool revertToPrevious();
    // Inverts "CurrentlySelected"; NO, with nothing changed, when every entry is selected.
    bool switchToOmitted();

    // The catalog's criteria as selection criteria: sort criteria are converted
    // (keeping their sort keys) and the converted ones become the catalog's.
    SubsetSortCriteriaDataPtr subsetCriteria();

    // ---- the one-criterion test (see SelectionCriterion), for the record of the identifier
    bool handleCriterion(const QString &identifier, qint64 wherePopup, qint64 basedOnPopup,
                         const QString &fieldIdentifier, const QString &whereField, qint64 treatAsPopup) const;
    bool handleContainsCriterion(const QString &identifier, qint64 basedOnPopup, const QString &fieldIdentifier,
                                 const QString &whereField, bool caseSensitive, bool negative) const;
    bool handleTextEqualsCriterion(const QString &identifier, qint64 basedOnPopup, const QString &fieldIdentifier,
                                   const QString &whereField, bool caseSensitive, bool negative) const;
    bool handleBeginsWithCriterion(const QString &identifier, qint64 basedOnPopup, const QString &fieldIdentifier,
                                   const QString &whereField, bool caseSensitive, bool negative) const;
    bool handleIsEmptyCriterion(const QString &identifier, qint64 basedOnPopup, const QString &fieldIdentifier,
                                bool negative) const;
    // desiredResult: -1 earlier, 0 same, 1 later.
    bool handleDateComparison(const QString &identifier, qint64 basedOnPopup, const QString &fieldIdentifier,
                              const QString &whereField, int desiredResult, bool negative) const;
    // negative: "is greater than" instead of "is less than".
    bool handleIsLessThanCriterion(const QString &identifier, qint64 basedOnPopup, const QString &fieldIdentifier,
                                   const QString &whereField, bool negative) const;
    bool handleNumberEqualsCriterion(const QString &identifier, qint64 basedOnPopup, const QString &fieldIdentifier,
                                     const QString &whereField, bool negative) const;

    // ---- sorting and rebuilding
    // Sorts, then rebuilds the selection list.
    bool sort() override;
    // The last step of sort() taken in steps (prepareSort(true), workOutSort):
    // the order put in place and the selection list following it. False, and
    // nothing changed, when the order was not worked out in full.
    bool finishSort(SortWork &work);
    // One new entry per record (both flags YES) in the records' own order,
    // sorted when asked. The selection list is not rebuilt.
    void rebuildCatalog(bool sort);
    // A copy of the entry array (the same entries), then rebuildCatalog(NO).
    plist::ArrayPtr pushCatalog();
    // The same with the rebuilt catalog made beforehand by everyRecordsCatalog().
    plist::ArrayPtr pushCatalog(plist::ArrayPtr rebuilt);
    // The entries rebuildCatalog() puts in place, made without putting them
    // there: it only reads the records, so a worker may make them.
    plist::ArrayPtr everyRecordsCatalog() const;
    // The array becomes the entry array (a copy of it); the caller rebuilds the selection list.
    void popCatalog(const plist::ArrayPtr &array);
    const QStringList &rebuildSelectedIdentifiers();

private:
    qsizetype indexOfIdentifier(const QString &identifier) const;
    qint64 lookUpSelectedIdentifier(const QString &identifier) const;
    RecordDataPtr recordForIdentifier(const QString &identifier) const;
    void selectionChanged();
    bool selectsEveryEntry() const;
    // Stores a selection list made from the flags just written.
    void setSelection(QStringList &&identifiers);
    // Calls write with every entry and its catalog index, side by side, then
    // rebuilds the selection list from the flags written.
    void rewriteFlags(const std::function<void(plist::Dictionary &entry, size_t index)> &write);

    QStringList m_selectedIdentifiers;
    // Where each selected identifier stands, as (its hash, its selection index) in
    // order: a lookup is a binary search. Made side by side in the background after
    // a few questions following each change, in a few tens of milliseconds at a
    // million, where a hash table took a second on this thread and three times the
    // memory; until it is there, the questions are answered by walks.
    struct SelectedIndexBuild;
    // The last few answers since the change: showing a record asks where it
    // stands several times over.
    struct SelectedAnswer {
        QString identifier;
        qint64 index = 0;
    };
    mutable std::array<SelectedAnswer, 4> m_recentAnswers;
    mutable size_t m_nextAnswer = 0;
    mutable std::vector<std::pair<size_t, qint64>> m_selectedIndex;
    mutable std::shared_ptr<SelectedIndexBuild> m_selectedIndexBuild;
    mutable bool m_selectedIndexBuilt = false;
    mutable int m_walksSinceChange = 0;
};

using SubsetSortedDataPtr = std::shared_ptr<SubsetSortedData>;
