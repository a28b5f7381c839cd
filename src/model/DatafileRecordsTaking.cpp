/*
 * Gathers records piece by piece during a parse and joins them into one collection afterwards.
 * take makes a record from a dictionary and empties its place in the tree; records then goes
 * through the pieces in order, settles repeated keys and clears the pieces.
 */
#include "DatafileRecordsTaking.h"

#include <QHash>

const QString DatafileRecordsTaking::recordsKey = QStringLiteral("Records");

int DatafileRecordsTaking::newPiece()
{
    m_pieces.emplace_back();
    return int(m_pieces.size() - 1);
}

void DatafileRecordsTaking::take(int piece, const QString &key, plist::Value &child)
{
    std::vector<Entry> &children = m_pieces[size_t(piece)].children;
    if (!child.isDictionary()) {
        // Kept without a record so that it still counts in the comparison with the tree and can
        // override an earlier record of its key.
        children.emplace_back(key, nullptr);
        return;
    }
    children.emplace_back(key, DatafileRecordsData::recordOfEntry<RecordData>(key, child));
    // Let go here, on this thread, for the next record's parse to reuse.
    child = plist::Value();
}

void DatafileRecordsTaking::dropPiece(int piece)
{
    // Swapping with an empty vector frees the memory, and the piece itself stays so that the other
    // indexes hold.
    std::vector<Entry>().swap(m_pieces[size_t(piece)].children);
}

DatafileRecordsDataPtr DatafileRecordsTaking::records(const plist::Dictionary &treeRecords)
{
    if (!tookRecords())
        return nullptr;
    size_t children = 0;
    for (const Piece &piece : m_pieces)
        children += piece.children.size();
    std::vector<Entry> made;
    made.reserve(children);
    // Equal counts mean no key repeats; five children for four tree entries mean one does.
    if (qsizetype(children) == treeRecords.size()) {
        for (Piece &piece : m_pieces)
            for (Entry &child : piece.children)
                if (child.second)
                    made.push_back(std::move(child));
    } else {
        // Keys repeat: the first place with the last value, as the parse left the tree.
        QHash<QString, size_t> places;
        places.reserve(qsizetype(children));
        for (Piece &piece : m_pieces) {
            for (Entry &child : piece.children) {
                const auto place = places.constFind(child.first);
                if (place != places.constEnd()) {
                    // For a, b, a the second a takes slot 0, giving a, b.
                    made[*place].second = std::move(child.second);
                } else {
                    places.insert(child.first, made.size());
                    made.push_back(std::move(child));
                }
            }
        }
        // Done last, as removing entries earlier would shift the places noted.
        std::erase_if(made, [](const Entry &entry) { return !entry.second; });
    }
    m_pieces.clear();
    auto records = DatafileRecordsData::collection();
    records->initWithRecordsOfEntries(std::move(made));
    return records;
}

plist::DictionaryPtr DatafileRecordsTaking::keysOf(const DatafileRecordsData &records)
{
    const plist::Value empty(plist::Dictionary::make());
    auto keys = plist::Dictionary::make();
    keys->reserve(records.count());
    for (const auto &[identifier, record] : records.entries())
        keys->appendUnchecked(identifier, empty);
    return keys;
}
