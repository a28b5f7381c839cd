#pragma once

// The catalog's base: catalog entries (dictionaries with an "Identifier") in
// order, sorted by sort criteria. It knows the datafile's records, the field
// list of its own document (for the all-fields term) and the document whose
// address blocks the name, word and postal code terms read.

#include "DatafileRecordsData.h"
#include "LongJob.h"
#include "QKSortedData.h"
#include "RecordData.h"
#include "SortCriteriaData.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class SortedData : public QKSortedData {
public:
    // The field definitions of the catalog's own document, in display order.
    using FieldListProvider = std::function<plist::ArrayPtr()>;
    // A record's freeform address block, as the document builds it.
    using AddressBlockSource = std::function<QString(const RecordDataPtr &record)>;

    SortedData();
    SortedData(const plist::ArrayPtr &array, const QKSortCriteriaDataPtr &criteria);
    ~SortedData() override;

    // SortCriteriaData at their defaults.
    QKSortCriteriaDataPtr newSortCriteria() const override;

    // Sorts the entries by the criteria's sort keys: one term per entry, worked
    // out once; a stable sort by term; reversed as a whole when descending. YES.
    bool sort() override;

    // The same sort in three steps, so that the middle one may run on a worker:
    // the criteria and settings are read here; the new order is worked out
    // reading only the entries and the records (which nothing may change
    // meanwhile); it is put in place here. withSelection: the selection list
    // is to follow the new order (see sortEntries).
    struct SortWork;
    std::shared_ptr<SortWork> prepareSort(bool withSelection) const;
    // Whether the work reads the document's address blocks, which only the
    // document's own thread builds (the document offers no source that threads
    // may share): then it must run there.
    static bool sortReadsAddressBlocks(const SortWork &work);
    // False when stopped (control's Stop), when the entries are not those the
    // work was prepared for, or when the work was worked out once already;
    // nothing is changed either way.
    bool workOutSort(SortWork &work, LongJob::Control *control) const;
    // False, and nothing changed, when the order was not worked out in full.
    bool applySort(SortWork &work, QStringList *selectedIdentifiers);
    // The identifiers of the selected entries in the order worked out (for work
    // prepared withSelection): the selection list the sort will leave.
    static QStringList selectedIdentifiersInOrder(const SortWork &work);

    DatafileRecordsDataPtr records() const { return m_records; }
    void setRecords(const DatafileRecordsDataPtr &records) { m_records = records; }

    // The document whose address blocks the sort terms read, on its own
    // thread. Nothing: every address block is empty.
    void setDocument(AddressBlockSource freeformAddressBlock)
    {
        m_addressBlock = std::move(freeformAddressBlock);
        m_sharedAddressBlocks = nullptr;
    }
    // Any document with freeformAddressBlockForRecord(record); a QObject one is
    // watched, so a document that goes away leaves empty address blocks. One
    // that also has sharedFreeformAddressBlocks() (a source that threads may
    // share) is asked for it as each sort is prepared, so that the terms that
    // read address blocks are worked out side by side, on a worker too.
    template<class Document>
        requires requires(const Document *document, const RecordDataPtr &record) {
            { document->freeformAddressBlockForRecord(record) } -> std::convertible_to<QString>;
        }
    void setDocument(const Document *document)
    {
        m_sharedAddressBlocks = nullptr;
        if (!document) {
            m_addressBlock = nullptr;
        } else if constexpr (std::is_base_of_v<QObject, Document>) {
            QPointer<const Document> guarded(document);
            m_addressBlock = [guarded](const RecordDataPtr &record) {
                return guarded ? QString(guarded->freeformAddressBlockForRecord(record)) : QString();
            };
            if constexpr (requires { AddressBlockSource(document->sharedFreeformAddressBlocks()); })
                m_sharedAddressBlocks = [guarded] {
                    return guarded ? AddressBlockSource(guarded->sharedFreeformAddressBlocks()) : AddressBlockSource();
                };
        } else {
            m_addressBlock = [document](const RecordDataPtr &record) {
                return QString(document->freeformAddressBlockForRecord(record));
            };
            if constexpr (requires { AddressBlockSource(document->sharedFreeformAddressBlocks()); })
                m_sharedAddressBlocks = [document] { return AddressBlockSource(document->sharedFreeformAddressBlocks()); };
        }
    }
    bool hasDocument() const { return bool(m_addressBlock); }

    // Where the field list comes from. Nothing: the list is empty.
    void setFieldListProvider(FieldListProvider provider) { m_fieldListProvider = std::move(provider); }
    // The field definitions' identifiers in display order (a definition without
    // a string "Identifier" counts with the empty identifier, which no record holds).
    QStringList fieldListIdentifiers() const;

    // The sort criteria in use: the criteria themselves when they are sort
    // criteria, else sort criteria made from their dictionary.
    SortCriteriaDataPtr sortCriteria() const;

    // The term of one identifier (a field or a pseudo field) for one record (may
    // be missing); nothing for a field the record does not hold.
    std::optional<QString> termForFieldRecord(const QString &identifier, const RecordDataPtr &record) const;

    // The name, word and postal code terms by the catalog's criteria (never nothing).
    QString nameOnLine(const RecordDataPtr &record) const;
    QString wordOnLine(const RecordDataPtr &record) const;
    QString postalCode(const RecordDataPtr &record) const;
    static QString reassembledEmailDateString(const QString &text);
    static QString reassembledStandardDateString(const QString &text);

    // Lines are divided at each line feed, words at each single space; numbers
    // are 1-based and clamped to the lines or words there are.
    static QString lineNumberOfTextBlock(qint64 number, const QString &text);
    static QString negativeLineNumberOfTextBlock(qint64 number, const QString &text);
    static QString lastLineOfTextBlock(const QString &text);
    static QString nextToLastLineOfTextBlock(const QString &text);
    static QString wordNumberOfLine(qint64 number, const QString &line);
    static QString lastWordOfLine(const QString &line);

    // "0100-01-01 01:01:01 UTC": a date that is empty or cannot be rebuilt.
    static const QString dateSentinel;
    // The identifier of a catalog entry (the empty string when it has none).
    static QString identifierOfEntry(const plist::Value &entry);

protected:
    // The sort; with a list given, also the identifiers of the entries whose
    // "CurrentlySelected" is set, in the new order (what rebuilding the selection
    // list would give), without a second walk over the entries. The list's old
    // contents are replaced.
    bool sortEntries(QStringList *selectedIdentifiers);

    // A record's freeform address block; empty without a document.
    QString freeformAddressBlock(const RecordDataPtr &record) const;

    // What the terms of one sort share, worked out once.
    struct TermContext;
    TermContext termContext(const SortCriteriaData &criteria) const;
    // A record's freeform address block through the sort's own source when it has one.
    QString freeformAddressBlock(const TermContext &context, const RecordDataPtr &record) const;
    QString nameTerm(const TermContext &context, const RecordDataPtr &record) const;
    QString wordTerm(const TermContext &context, const RecordDataPtr &record) const;
    QString postalTerm(const TermContext &context, const RecordDataPtr &record) const;
    std::optional<QString> termForFieldRecord(const QString &identifier, const RecordDataPtr &record,
                                              const TermContext &context) const;

private:
    static void reorderSelection(const SortWork &work, QStringList &selectedIdentifiers);
    // The terms that need no share of the record (every one but the name, word and postal code).
    std::optional<QString> recordTerm(const QString &identifier, const RecordData *record,
                                      const TermContext &context) const;

    DatafileRecordsDataPtr m_records;
    AddressBlockSource m_addressBlock;
    std::function<AddressBlockSource()> m_sharedAddressBlocks;
    FieldListProvider m_fieldListProvider;
};

using SortedDataPtr = std::shared_ptr<SortedData>;
