#pragma once

// Identifier -> record, converted to and from a dictionary of record
// dictionaries. Records are found by identifier (hashed) and by identity;
// identifiers keep the order in which they were first stored, an order that
// carries no meaning beyond being repeatable.

#include "Log.h"
#include "QKKeyedRecordData.h"
#include "platform/BackgroundRelease.h"
#include "platform/ParallelPieces.h"
#include "plist/Value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template<class R = QKKeyedRecordData>
class QKKeyedCollectionData {
    static_assert(std::is_base_of_v<QKKeyedRecordData, R>, "R must be a keyed record");

public:
    using Record = R;
    using RecordPtr = std::shared_ptr<R>;
    using Entry = std::pair<QString, RecordPtr>;
    using Entries = std::list<Entry>;

    QKKeyedCollectionData() = default;
    virtual ~QKKeyedCollectionData() = default;
    QKKeyedCollectionData(const QKKeyedCollectionData &) = delete;
    QKKeyedCollectionData &operator=(const QKKeyedCollectionData &) = delete;

    static std::shared_ptr<QKKeyedCollectionData> collection() { return std::make_shared<QKKeyedCollectionData>(); }

    // A collection loaded from a dictionary of record dictionaries with records of class S.
    template<class S = R>
    static std::shared_ptr<QKKeyedCollectionData> collectionWithDictionaryForClass(const plist::DictionaryPtr &dictionary)
    {
        auto collection = std::make_shared<QKKeyedCollectionData>();
        collection->template initWithDictionaryForClass<S>(dictionary);
        return collection;
    }

    // Adds a record of class S for every key of the dictionary, under that key,
    // the empty key included (a file may hold one). A value that is not a
    // dictionary is not a record and is skipped. A record dictionary without a
    // string "RecordIdentifier" takes its key as identifier.
    template<class S = R>
    void initWithDictionaryForClass(const plist::DictionaryPtr &dictionary)
    {
        static_assert(std::is_base_of_v<R, S>,
                      "QKKeyedCollectionData -initWithDictionary:forClass: - class instances don't respond to "
                      "-initWithDictionary:");
        QK_ASSERT(dictionary, QStringLiteral("QKKeyedCollectionData -initWithDictionary:forClass: - missing dictionary"),
                  QStringLiteral("QKKeyedCollectionData"), 73);
        const auto &entries = dictionary->entries();
        std::vector<std::shared_ptr<S>> made(size_t(entries.size()));
        parallel::forPieces(made.size(), 4096, [&entries, &made](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                const auto &[key, value] = entries[qsizetype(i)];
                made[i] = recordOfEntry<S>(key, value);
            }
        });
        if (!m_entries.empty()) {
            m_index.reserve(count() + dictionary->size());
            m_identities.reserve(count() + dictionary->size());
            for (size_t i = 0; i < made.size(); ++i) {
                if (!made[i])
                    continue;
                const QString &key = entries[qsizetype(i)].first;
                store(std::move(made[i]), key.isEmpty() ? QStringLiteral("") : key);
            }
            return;
        }
        std::vector<Entry> parts;
        parts.reserve(made.size());
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i])
                parts.emplace_back(entries[qsizetype(i)].first, std::move(made[i]));
        initWithRecordsOfEntries(std::move(parts));
    }

    // The record of class S that a record dictionary's entry (key, value) of a
    // dictionary of records is, as initWithDictionaryForClass makes it: nothing
    // for a value that is not a dictionary. Safe on any thread.
    template<class S = R>
    static std::shared_ptr<S> recordOfEntry(const QString &key, const plist::Value &value)
    {
        plist::DictionaryPtr recordDictionary = value.toDictionary();
        if (!recordDictionary)
            return nullptr;
        std::shared_ptr<S> record = QKKeyedRecordData::makeWithDictionary<S>(recordDictionary, key);
        if (key.isEmpty() && !QKKeyedRecordData::holdsIdentifier(*recordDictionary))
            record->setIdentifier(QStringLiteral(""));
        else if (!key.isEmpty() && record->identifier() == key)
            record->setIdentifier(key);
        return record;
    }

    // An empty collection takes the records (each under its key, which no two
    // share) in their order, as initWithDictionaryForClass stores its records.
    void initWithRecordsOfEntries(std::vector<Entry> made)
    {
        QK_ASSERT(m_entries.empty(), QStringLiteral("QKKeyedCollectionData - records taken into a collection that holds some"),
                  QStringLiteral("QKKeyedCollectionData"), 74);
        m_index.reserve(qsizetype(made.size()));
        m_identities.reserve(qsizetype(made.size()));
        constexpr size_t chunk = 32768;
        std::vector<Entries> parts((made.size() + chunk - 1) / chunk);
        parallel::forPieces(parts.size(), 1, [&made, &parts](size_t from, size_t to) {
            for (size_t part = from; part < to; ++part) {
                for (size_t i = part * chunk; i < std::min(made.size(), (part + 1) * chunk); ++i) {
                    QString &key = made[i].first;
                    parts[part].emplace_back(key.isEmpty() ? QStringLiteral("") : std::move(key), std::move(made[i].second));
                }
            }
        });
        for (Entries &part : parts)
            m_entries.splice(m_entries.end(), part);
        parallel::forPieces(2, 1, [this](size_t from, size_t to) {
            for (size_t which = from; which < to; ++which) {
                for (auto position = m_entries.begin(); position != m_entries.end(); ++position) {
                    if (which == 0)
                        m_index.insert(position->first, position);
                    else
                        m_identities.insert(position->second.get(), Identity{position, 1});
                }
            }
        });
    }

    plist::DictionaryPtr dictionary() const { return mutableDictionary(); }
    plist::DictionaryPtr mutableDictionary() const
    {
        auto result = plist::Dictionary::make();
        result->reserve(count());
        for (const auto &[identifier, record] : m_entries) {
            if (plist::DictionaryPtr recordDictionary = record->dictionary())
                result->appendUnchecked(identifier, plist::Value(recordDictionary));
        }
        return result;
    }

    // Room for this many records in all, before many are stored.
    void reserve(qsizetype count)
    {
        m_index.reserve(count);
        m_identities.reserve(count);
    }

    // The same room made on another thread: the indexes copied into tables of
    // that size, which at a million records is most of a second. Nothing may
    // change the collection from roomFor until takeRoom.
    class Room;
    Room roomFor(qsizetype count) const;
    // Puts the room in place, on the collection's own thread; the indexes it
    // replaces are let go of on a worker. A collection changed since the room
    // was made (its indexes are no longer the ones copied) makes its room here.
    void takeRoom(Room &&room, qsizetype count);

    // Stores the record under the identifier, replacing any record there. Nothing
    // happens without a record or with a missing or empty identifier.
    void setRecordForIdentifier(const RecordPtr &record, const QString &identifier)
    {
        if (!record || identifier.isEmpty())
            return;
        store(RecordPtr(record), identifier);
    }
    // The same, taking the caller's share: a large import stores every record so.
    void setRecordForIdentifier(RecordPtr &&record, const QString &identifier)
    {
        if (!record || identifier.isEmpty())
            return;
        store(std::move(record), identifier);
    }

    // Entries made away from the collection (on another thread, say) to be stored
    // together by storeNewEntries(): nodes made and records handed over where
    // they are made leave the storing thread only the lookups.
    class NewEntries {
    public:
        // As setRecordForIdentifier() would take it.
        void add(RecordPtr record, const QString &identifier)
        {
            if (!record || identifier.isEmpty())
                return;
            m_entries.emplace_back(identifier, std::move(record));
            m_positions.push_back(std::prev(m_entries.end()));
        }
        qsizetype size() const { return qsizetype(m_positions.size()); }

    private:
        friend class QKKeyedCollectionData;
        Entries m_entries;
        std::vector<typename Entries::iterator> m_positions;  // splicing keeps them
    };

    // setRecordForIdentifier() for each of the entries, in the order they were added.
    void storeNewEntries(NewEntries &&added)
    {
        Entries &nodes = added.m_entries;
        size_t i = 0;
        try {
            for (; i < added.m_positions.size(); ++i) {
                const Position position = added.m_positions[i];
                const qsizetype before = m_index.size();
                Position &slot = m_index[position->first];
                if (m_index.size() == before) {
                    forgetIdentity(slot);
                    slot->second = std::move(position->second);
                    noteIdentity(slot);
                    nodes.erase(position);
                } else {
                    slot = position;
                    noteIdentity(slot);
                }
            }
        } catch (...) {
            // The entries not yet in the index go; those before are kept, as one by one.
            for (size_t j = i; j < added.m_positions.size(); ++j) {
                const Position position = added.m_positions[j];
                if (j > i || m_index.value(position->first) != position)
                    nodes.erase(position);
            }
            m_entries.splice(m_entries.end(), nodes);
            throw;
        }
        m_entries.splice(m_entries.end(), nodes);
    }

    void removeRecordForIdentifier(const QString &identifier)
    {
        if (!identifier.isEmpty())
            erase(identifier);
    }

    // Removes the entry that identifierForRecord() finds (also one under the empty
    // key that a file held); nothing when the record is not in this collection.
    void removeRecord(const RecordPtr &record)
    {
        if (record && m_identities.contains(record.get()))
            erase(identifierForRecord(record));
    }

    // removeRecord() for each record in turn, for many at once: a record that one
    // entry holds (the usual case) is taken out without being looked for again,
    // and when many go the identifier index is made anew rather than thinned
    // one by one.
    void removeRecords(const std::vector<RecordPtr> &records)
    {
        std::vector<Position> taken;
        for (const RecordPtr &record : records) {
            auto found = record ? m_identities.find(record.get()) : m_identities.end();
            if (found == m_identities.end())
                continue;
            if (found->count != 1) {
                erase(identifierForRecord(record));
                continue;
            }
            taken.push_back(found->position);
            m_identities.erase(found);
        }
        const bool remake = taken.size() >= 1024 && taken.size() * 4 >= m_entries.size();
        for (const Position position : taken) {
            if (!remake)
                m_index.remove(position->first);
            m_entries.erase(position);
        }
        if (remake) {
            m_index.clear();
            m_index.reserve(qsizetype(m_entries.size()));
            for (auto position = m_entries.begin(); position != m_entries.end(); ++position)
                m_index.insert(position->first, position);
        }
    }

    // The first key (in the collection's order) holding this very record; a null
    // string when there is none.
    QString identifierForRecord(const RecordPtr &record) const
    {
        if (!record)
            return QString();
        auto found = m_identities.constFind(record.get());
        if (found == m_identities.constEnd())
            return QString();
        if (found->count == 1)
            return found->position->first;
        for (const auto &[identifier, stored] : m_entries) {
            if (stored == record)
                return identifier;
        }
        return QString();
    }

    RecordPtr recordForIdentifier(const QString &identifier) const
    {
        auto found = m_index.constFind(identifier);
        return found == m_index.constEnd() ? nullptr : found.value()->second;
    }
    // The same without taking a share of it: for long loops that only read.
    const Record *borrowedRecordForIdentifier(const QString &identifier) const
    {
        auto found = m_index.constFind(identifier);
        return found == m_index.constEnd() ? nullptr : found.value()->second.get();
    }

    // Each record's own identifier, in the given order (records that are null are left out).
    QStringList identifiersForRecords(const QList<RecordPtr> &records) const
    {
        QStringList identifiers;
        identifiers.reserve(records.size());
        for (const RecordPtr &record : records) {
            if (record)
                identifiers.append(record->identifier());
        }
        return identifiers;
    }

    // The records of the identifiers, in the given order; identifiers this
    // collection does not hold are skipped, so the result may be shorter.
    QList<RecordPtr> recordsForIdentifiers(const QStringList &identifiers) const
    {
        QList<RecordPtr> records;
        records.reserve(identifiers.size());
        for (const QString &identifier : identifiers) {
            if (RecordPtr record = recordForIdentifier(identifier))
                records.append(std::move(record));
        }
        return records;
    }

    QStringList allIdentifiers() const
    {
        QStringList identifiers;
        identifiers.reserve(count());
        for (const auto &entry : m_entries)
            identifiers.append(entry.first);
        return identifiers;
    }

    QList<RecordPtr> allRecords() const
    {
        QList<RecordPtr> records;
        records.reserve(count());
        for (const auto &entry : m_entries)
            records.append(entry.second);
        return records;
    }

    qsizetype count() const { return qsizetype(m_index.size()); }

    // The backing entries in the collection's order (the `collection` getter; the
    // name collection() is the factory). Also what begin() and end() walk.
    const Entries &entries() const { return m_entries; }
    typename Entries::const_iterator begin() const { return m_entries.begin(); }
    typename Entries::const_iterator end() const { return m_entries.end(); }

    // Replaces every entry; a later entry with the same identifier replaces an earlier one.
    void setCollection(const Entries &entries)
    {
        clear();
        for (const auto &[identifier, record] : entries)
            setRecordForIdentifier(record, identifier);
    }

    // "<class name>: contains <count> records".
    QString description() const
    {
        return QStringLiteral("%1: contains %2 records").arg(className()).arg(count());
    }

    virtual QString className() const { return QStringLiteral("QKKeyedCollectionData"); }

private:
    using Position = typename Entries::iterator;

    void store(RecordPtr record, const QString &identifier)
    {
        // One lookup finds the entry or makes its place: a large import stores every record here.
        const qsizetype before = m_index.size();
        Position &slot = m_index[identifier];
        if (m_index.size() == before) {
            forgetIdentity(slot);
            slot->second = std::move(record);
            noteIdentity(slot);
            return;
        }
        try {
            m_entries.emplace_back(identifier, std::move(record));
        } catch (...) {
            m_index.remove(identifier);
            throw;
        }
        slot = std::prev(m_entries.end());
        noteIdentity(slot);
    }

    void erase(const QString &identifier)
    {
        auto found = m_index.find(identifier);
        if (found == m_index.end())
            return;
        auto position = found.value();
        m_index.erase(found);
        forgetIdentity(position);
        m_entries.erase(position);
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
        m_identities.clear();
    }

    // Each record is known with the number of entries holding it; the position
    // is that of its entry while it has only one.
    struct Identity {
        Position position;
        qsizetype count = 0;
    };

    void noteIdentity(Position position)
    {
        Identity &identity = m_identities[position->second.get()];
        if (identity.count++ == 0)
            identity.position = position;
    }

    void forgetIdentity(Position position)
    {
        const R *record = position->second.get();
        auto found = m_identities.find(record);
        if (found == m_identities.end())
            return;
        if (--found->count == 0) {
            m_identities.erase(found);
            return;
        }
        if (found->count == 1) {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it != position && it->second.get() == record) {
                    found->position = it;
                    break;
                }
            }
        }
    }

    Entries m_entries;
    QHash<QString, Position> m_index;
    QHash<const R *, Identity> m_identities;
};

template<class R>
class QKKeyedCollectionData<R>::Room {
    friend class QKKeyedCollectionData;
    QHash<QString, Position> m_indexBefore, m_index;
    QHash<const R *, Identity> m_identitiesBefore, m_identities;
};

template<class R>
typename QKKeyedCollectionData<R>::Room QKKeyedCollectionData<R>::roomFor(qsizetype count) const
{
    Room room;
    room.m_indexBefore = m_index;
    room.m_identitiesBefore = m_identities;
    room.m_index = m_index;
    room.m_index.reserve(count);
    room.m_identities = m_identities;
    room.m_identities.reserve(count);
    return room;
}

template<class R>
void QKKeyedCollectionData<R>::takeRoom(Room &&room, qsizetype count)
{
    const bool unchanged =
        m_index.isSharedWith(room.m_indexBefore) && m_identities.isSharedWith(room.m_identitiesBefore);
    if (unchanged) {
        m_index.swap(room.m_index);
        m_identities.swap(room.m_identities);
    }
    BackgroundRelease::release(std::make_shared<Room>(std::move(room)));
    if (!unchanged)
        reserve(count);
}

