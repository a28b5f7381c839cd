#pragma once

// What a write of a datafile stores, taken on the main thread in a moment and
// written afterwards on a worker: the settings and the catalog copied, and the
// stored values of every record copied where they are kept. Values share their
// texts and data with the datafile (copies of them cost a reference), so the
// picture is cheap to take; containers are copied, so nothing done to the
// datafile afterwards reaches it. Records are copied by several threads at once
// while the caller waits.

#include "DatafileRecordsData.h"
#include "plist/PropertyList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class DatafileSnapshot {
public:
    DatafileSnapshot(const plist::DictionaryPtr &settings, const plist::ArrayPtr &catalog,
                     const DatafileRecordsData &records);
    // Lets go of the copies on several threads, too.
    ~DatafileSnapshot();
    DatafileSnapshot(const DatafileSnapshot &) = delete;
    DatafileSnapshot &operator=(const DatafileSnapshot &) = delete;

    // The copies of the settings and the catalog.
    const plist::DictionaryPtr &settings() const { return m_settings; }
    const plist::ArrayPtr &catalog() const { return m_catalog; }

    // The text of the datafile's dictionary as it was, byte for byte what
    // plist::writeXml writes; nothing when it nests too deeply.
    QList<QByteArray> xmlPieces() const;
    // The same written atomically to path as it is made (never held whole).
    bool writeXmlFile(const QString &path, QString *error) const;
    // Whether the two make the same text: the same records in the same order,
    // and every value of the same kind and equal (a text or container that
    // both share is not looked into). Compared by several threads at once.
    bool holdsTheSameAs(const DatafileSnapshot &other) const;

private:
    // The keys of a record's stored entries, copied once for every run of records that share them.
    using Keys = std::vector<QString>;
    struct Record {
        QString key;
        const Keys *keys = nullptr;
        size_t first = 0;  // where its values start in its part
        size_t part = 0;
    };
    // What one thread copied: the values of a run of records, one after another.
    struct Part {
        std::vector<plist::Value> values;
        std::deque<Keys> keys;
    };

    plist::Value root() const;
    plist::DeferredDictionary deferred() const;

    plist::DictionaryPtr m_settings;
    plist::ArrayPtr m_catalog;
    plist::DictionaryPtr m_placeholder = plist::Dictionary::make();
    std::vector<Record> m_records;
    std::vector<Part> m_parts;
};
