#pragma once

// What a write of a datafile stores, taken on the main thread in a moment and
// written afterwards on a worker: the settings and the catalog copied, and a
// picture of every record. A record keeps its stored values, and a dictionary
// its entries, in implicitly shared lists that its next change copies first: the
// picture of a record is a reference to its values and to its fields' entries,
// so taking it costs a few references a record, and nothing done to the datafile
// afterwards reaches it. (Containers nested deeper, which only a damaged file
// holds, are copied.) Records are pictured by several threads at once while the
// caller waits.

#include "DatafileRecordsData.h"
#include "plist/PropertyList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class DatafileSnapshot {
public:
    DatafileSnapshot(const plist::DictionaryPtr &settings, const plist::ArrayPtr &catalog,
                     const DatafileRecordsData &records);
    // Lets go of the pictures on several threads, too.
    ~DatafileSnapshot();
    DatafileSnapshot(const DatafileSnapshot &) = delete;
    DatafileSnapshot &operator=(const DatafileSnapshot &) = delete;

    // The copy of the settings, and one of the catalog (made on each call).
    const plist::DictionaryPtr &settings() const { return m_settings; }
    plist::ArrayPtr catalog() const;

    // The text of the datafile's dictionary as it was, byte for byte what
    // plist::writeXml writes; nothing when it nests too deeply.
    QList<QByteArray> xmlPieces() const;
    // The same written atomically to path as it is made (never held whole).
    bool writeXmlFile(const QString &path, QString *error) const;
    // Whether the two make the same text: the same records in the same order,
    // and every value of the same kind and equal (a text, container or list of
    // values that both share is not looked into). Compared by several threads at once.
    bool holdsTheSameAs(const DatafileSnapshot &other) const;

private:
    // One record as it was: its stored values, and the entries of the one
    // dictionary among them (its fields) when it holds no containers itself.
    struct Record {
        // Its key; held here only when it is not the very string its values hold as identifier.
        QString key;
        const QString *sharedKey = nullptr;
        const QString &keyText() const { return sharedKey ? *sharedKey : key; }
        QList<plist::Value> values;
        const QKKeyedRecordData::StoredKeys *keys = nullptr;
        plist::Dictionary::Entries dictionary;
        qsizetype dictionarySlot = -1;
    };
    // One catalog entry as it was: the entries of a dictionary of plain
    // values (the usual entry), or else a copy of the value.
    struct CatalogItem {
        plist::Dictionary::Entries entries;
        plist::Value other;
        bool pictured = false;
    };
    // Items made and let go of by several threads at once (a million of them
    // are not made one by one first).
    template<class T>
    struct Items {
        Items() = default;
        ~Items();
        Items(const Items &) = delete;
        Items &operator=(const Items &) = delete;
        void allocate(size_t n);
        T *items = nullptr;
        size_t count = 0;
    };

    static void picture(Record &into, const QString &key, const RecordData &record);
    static void picture(CatalogItem &into, const plist::Value &item);
    static bool sameRecord(const Record &a, const Record &b);
    static bool sameItem(const CatalogItem &a, const CatalogItem &b);
    plist::Value root() const;
    plist::DeferredDictionary deferred() const;

    plist::DictionaryPtr m_settings;
    plist::DictionaryPtr m_placeholder = plist::Dictionary::make();
    plist::ArrayPtr m_catalogPlaceholder = plist::Array::make();
    Items<Record> m_records;
    Items<CatalogItem> m_catalog;
};
