#pragma once

// A write of a datafile that changes little of it (the settings, the catalog,
// the stamps of the records shown): the records' text is taken from the file
// as it stands on disk, run by run, and only what changed is written afresh,
// so that the write costs what it stores rather than the whole datafile made
// into text again. It stays atomic: the new file is written beside the old and
// renamed over it, as every write is; or, where only the settings at the end
// change length, the changed runs are written where they stand, with a
// rollback file (DatafileInPlace).
//
// The file's parts are found from its bytes, laid out as this system's writer
// lays them out (root keys in order, one tab a level); a file laid out
// otherwise, or one that changed since the document knew it, is not spliced
// and the caller writes it whole.

#include "plist/PropertyList.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Which file a path named when it was looked at: a file replaced, written or
// touched since gives another.
struct DiskIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;  // ns
    qint64 changed = 0;   // ns
    bool operator==(const DiskIdentity &) const = default;

    static std::optional<DiskIdentity> ofFile(const QString &path);
    static std::optional<DiskIdentity> ofDescriptor(int fd);
};

namespace DatafileInPlace {
struct Run;
}

class DatafileSplice {
public:
    // Whether the file may hold comments, character data sections or processing
    // instructions, which this writer never writes and which may hold text that
    // looks like the lines the parts are found by: a file that may is gone
    // through for them first (reading every byte of it), one that the caller
    // read without meeting any, or wrote itself, is not.
    enum class Markup { MayHold, NoneKnown };

    // A record written afresh: its key in the records dictionary and its entries.
    struct Record {
        QString key;
        plist::DictionaryPtr entries;
    };

    // The splice of path, when it is still the file expected (and laid out as
    // the writer lays files out): the catalog, the settings and records (each
    // one that the file holds) written afresh, all else copied. Made on the
    // main thread; the file is kept open, so a later replacement of path does
    // not change what is copied.
    static std::unique_ptr<DatafileSplice> plan(const QString &path, const DiskIdentity &expected,
                                                plist::ArrayPtr catalog, plist::DictionaryPtr settings,
                                                std::vector<Record> records, Markup markup = Markup::MayHold);
    // The same with the catalog kept as the file holds it and only the settings
    // new (the records the file holds, unchanged): for the settings of a
    // document whose edits are thrown away. On any thread.
    static std::unique_ptr<DatafileSplice> planSettings(const QString &path, const DiskIdentity &expected,
                                                        plist::DictionaryPtr settings, Markup markup = Markup::MayHold);
    ~DatafileSplice();
    DatafileSplice(const DatafileSplice &) = delete;
    DatafileSplice &operator=(const DatafileSplice &) = delete;

    // Whether the records dictionary of the file may hold an entry of this key
    // (false only when it surely does not). Main or worker, not both at once.
    bool fileHoldsRecord(const QString &key) const;
    // The settings dictionary of the file, read from its text; nothing when it cannot be read.
    plist::DictionaryPtr fileSettings() const;
    // Replaces the settings to write (planSettings).
    void setSettings(plist::DictionaryPtr settings) { m_settings = std::move(settings); }

    // How many catalog entries each thread makes into text for a write of the
    // file where it stands (tests make it small).
    static inline qsizetype catalogStretch = 32768;

    // Writes the new file in path's place (on a worker); false and why in *error
    // when it could not, or when the file it copies from changed meanwhile.
    bool write(const QString &path, QString *error) const;

private:
    struct Span {
        qint64 from = 0;
        qint64 to = 0;
        const Record *record = nullptr;
    };
    DatafileSplice() = default;
    // Opens the file when it is still the one expected, and scans it.
    bool openKnown(const QString &path, const DiskIdentity &expected, bool freshCatalog, Markup markup);
    bool scan(bool freshCatalog, Markup markup);
    std::optional<Span> findRecord(const QString &key) const;
    bool wholeRecord(const Span &span, const QString &key) const;
    // The runs of the file written afresh, as the file's bytes would be replaced.
    std::optional<std::vector<DatafileInPlace::Run>> inPlaceRuns() const;

    int m_fd = -1;
    DiskIdentity m_identity;
    const char *m_bytes = nullptr;  // the file mapped while it is planned
    qint64 m_catalogStart = 0;
    qint64 m_recordsStart = 0;
    qint64 m_recordsFrom = 0;  // the first record's key line
    qint64 m_recordsTo = 0;    // the end of the last record
    qint64 m_settingsStart = 0;
    plist::ArrayPtr m_catalog;
    plist::DictionaryPtr m_settings;
    std::vector<Record> m_records;
    std::vector<Span> m_spans;  // in the file's order
    mutable std::unique_ptr<QSet<QString>> m_allKeys;  // every record key, once looked for
    mutable bool m_unreadableKeys = false;
};
