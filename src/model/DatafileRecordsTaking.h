#pragma once

// A datafile's records made while its file is parsed, each as soon as its
// dictionary is read, on the parse's threads: made so, a record takes the place
// its dictionary leaves, where records made from the whole tree afterwards lie
// between the tree's leftovers once it goes (some 0.6 KB of a record's memory).
// What a record is made of leaves the tree (its place there holds nothing).

#include "DatafileRecordsData.h"
#include "plist/PropertyList.h"

#include <QString>

#include <deque>
#include <vector>

class DatafileRecordsTaking final : public plist::ChildTaker {
public:
    // The root's entry whose dictionary holds the records.
    static const QString recordsKey;  // "Records"

    int newPiece() override;
    void take(int piece, const QString &key, plist::Value &child) override;
    void dropPiece(int piece) override;

    // Whether the parse's records are the ones taken (else they stay in the tree).
    bool tookRecords() const { return claims() == 1; }
    // The records taken, as DatafileRecordsData::collectionWithDictionaryForClass
    // makes them of the records dictionary that the parse left in the tree
    // (treeRecords, which holds as many entries as that one would): a repeated
    // key's record where the key was first, made of its last dictionary. Called
    // once, after the parse; nothing unless tookRecords().
    DatafileRecordsDataPtr records(const plist::Dictionary &treeRecords);

    // A dictionary of the records' identifiers in their order, each with an empty
    // dictionary: what the records dictionary read plainly looks like to a check
    // of its keys (the catalog's repair).
    static plist::DictionaryPtr keysOf(const DatafileRecordsData &records);

private:
    using Entry = DatafileRecordsData::Entry;
    struct Piece {
        std::vector<Entry> children;  // every child; no record for one that is not a dictionary
    };
    // Only newPiece adds, and never while a take runs: references stay good.
    std::deque<Piece> m_pieces;
};
