#pragma once

// A record with identity, name, flags, dates and user names, converted to and
// from a record dictionary. Each stored value is kept exactly as it was read
// and written back unchanged; the typed getters read a value of the wrong kind
// as the value a new record would have, so a damaged file never crashes them.
//
// Records are held as std::shared_ptr: a collection finds a record by identity.

#include "plist/PropertyList.h"
#include "plist/Value.h"

#include <QList>
#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

class QKKeyedRecordData {
public:
    // A new record: a fresh identifier, an empty name, three equal dates (now),
    // the current user's full name three times, all flags NO.
    QKKeyedRecordData();
    virtual ~QKKeyedRecordData();

    QKKeyedRecordData(const QKKeyedRecordData &) = delete;
    QKKeyedRecordData &operator=(const QKKeyedRecordData &) = delete;

    static std::shared_ptr<QKKeyedRecordData> record();
    static std::shared_ptr<QKKeyedRecordData> recordWithDictionary(const plist::DictionaryPtr &dictionary);

    // A new record of class R (new-record values), then loaded from the dictionary
    // when one is given: every known key present in it replaces the new value.
    // Without a string "RecordIdentifier" in it the record takes fallbackIdentifier
    // when one is given (a collection passes the record's key), else keeps its
    // fresh one.
    template<class R>
    static std::shared_ptr<R> makeWithDictionary(const plist::DictionaryPtr &dictionary,
                                                 const QString &fallbackIdentifier = QString())
    {
        static_assert(std::is_base_of_v<QKKeyedRecordData, R>, "R must be a keyed record");
        const bool holds = dictionary && holdsIdentifier(*dictionary);
        std::shared_ptr<R> record;
        {
            // Loading replaces the identifier, so making a fresh one first is wasted work.
            FreshIdentifierScope scope(!holds && fallbackIdentifier.isEmpty());
            record = std::make_shared<R>();
        }
        QKKeyedRecordData &loaded = *record;
        if (dictionary)
            loaded.loadDictionary(*dictionary);
        if (!holds && !fallbackIdentifier.isEmpty())
            loaded.setIdentifier(fallbackIdentifier);
        return record;
    }

    // YES when the record dictionary holds a string under "RecordIdentifier".
    static bool holdsIdentifier(const plist::Dictionary &dictionary);

    // A new record dictionary built from the record's values; every call builds a
    // fresh one. Nested containers (the fields) are the record's own, not copies.
    plist::DictionaryPtr dictionary() const { return mutableDictionary(); }
    virtual plist::DictionaryPtr mutableDictionary() const;
    // The entries of that dictionary where the record keeps them, for a writer
    // that reads them in place (plist::DeferredDictionary): valid while the
    // record is left as it is. Only reads, so threads may share it.
    void borrowStoredEntries(plist::BorrowedEntries &entries) const;

    // Where borrowStoredEntries finds each entry: its key, the position of its
    // value among storedValues(), and what stands for a value that holds nothing
    // (null: the entry is left out). In the order of the keys, the writer's.
    struct StoredKey {
        const QString *key;
        qsizetype slot;
        const plist::Value *whenNull;
    };
    using StoredKeys = std::vector<StoredKey>;
    virtual const StoredKeys &storedKeys() const;
    // The stored values, implicitly shared: a copy is a picture of the record as
    // it is, since the record's next change copies them first (containers among
    // them are not copied: they are shared objects of their own).
    const QList<plist::Value> &storedValues() const { return m_stored; }

    // modifiedDate = now, modifiedBy = the current user, needsSync = YES.
    void modified();
    // viewedDate = now, viewedBy = the current user; needsSync is left alone.
    void viewed();
    // recordWasLocked takes the current lock state, which is then negated;
    // returns YES when the record is now locked.
    bool toggleRecordLocked();

    QString identifier() const;
    void setIdentifier(const QString &identifier);
    QString name() const;
    void setName(const QString &name);
    plist::Date createdDate() const;
    void setCreatedDate(const plist::Date &date);
    plist::Date modifiedDate() const;
    void setModifiedDate(const plist::Date &date);
    plist::Date viewedDate() const;
    void setViewedDate(const plist::Date &date);
    QString createdBy() const;
    void setCreatedBy(const QString &user);
    QString modifiedBy() const;
    void setModifiedBy(const QString &user);
    QString viewedBy() const;
    void setViewedBy(const QString &user);

    // The flags are kept as stored; these answer their boolean reading (NO for a
    // value that has none).
    bool isSum() const;
    void setIsSum(bool isSum);
    bool recordLocked() const;
    void setRecordLocked(bool locked);
    bool recordWasLocked() const;
    void setRecordWasLocked(bool wasLocked);
    bool needsSync() const;
    void setNeedsSync(bool needsSync);

    // The name.
    QString searchableString() const;
    // "<class name> <identifier>: name = <name>".
    QString description() const;
    // The order of the two descriptions: -1, 0 or 1.
    int compare(const QKKeyedRecordData &other) const;

    virtual QString className() const;

    // The current user's full name: the account's full name up to the first ",",
    // else the login name. Worked out once; safe from any thread.
    static QString fullUserName();

protected:
    // A record with this many stored values, the first twelve this class's.
    explicit QKKeyedRecordData(qsizetype storedCount);
    static constexpr qsizetype baseStoredCount = 12;
    // The keys of this class's values, for a subclass's storedKeys().
    static const StoredKeys &baseStoredKeys();
    const plist::Value &stored(qsizetype slot) const { return m_stored.at(slot); }
    plist::Value &storedForChange(qsizetype slot) { return m_stored[slot]; }

    // Takes over the values of the known keys present in the dictionary; the rest
    // of the dictionary is ignored.
    void loadDictionary(const plist::Dictionary &dictionary);
    // Takes the value of one stored key; false when the key is none of this
    // class's. Subclasses add their own keys, then ask the base class.
    virtual bool loadValueForKey(const QString &key, const plist::Value &value);

    // The moment this record was made: what a date of the wrong kind reads as.
    plist::Date creationMoment() const { return m_creationMoment; }

private:
    // While one is alive on a thread, records made there get no fresh identifier.
    class FreshIdentifierScope {
    public:
        explicit FreshIdentifierScope(bool fresh);
        ~FreshIdentifierScope();
        FreshIdentifierScope(const FreshIdentifierScope &) = delete;
        FreshIdentifierScope &operator=(const FreshIdentifierScope &) = delete;

    private:
        bool m_previous;
    };

    plist::Date m_creationMoment;
    // In one shared block, so that a write's picture of every record costs a
    // reference a record; slots as in storedKeys().
    QList<plist::Value> m_stored;
};

using QKKeyedRecordDataPtr = std::shared_ptr<QKKeyedRecordData>;
