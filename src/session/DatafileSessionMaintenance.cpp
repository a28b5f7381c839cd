// Record maintenance: deleting an empty record that is left, the whole-record
// sort, removing duplicate records and the values of deleted fields, and the
// notices that tell every window of a document of records removed.

#include "DatafileSession.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "SortCriteriaData.h"
#include "SubsetSortedData.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include "platform/LongJob.h"
#include "platform/NotificationCenter.h"
#include "platform/ParallelPieces.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString &emptyString()
{
    static const QString empty = QStringLiteral("");
    return empty;
}

// A field's text read in place; empty when it holds none.
QStringView fieldText(const plist::Dictionary *fields, const QString &identifier)
{
    const plist::Value *value = fields ? fields->find_ptr(identifier) : nullptr;
    const QString *text = value ? value->stringIf() : nullptr;
    return text ? QStringView(*text) : QStringView(emptyString());
}

// The plain string of RTFD data, or nothing when it cannot be read.
std::optional<QString> rtfdString(const QByteArray &data)
{
    text::ScratchText text;  // not a new document a record: see ScratchText
    if (text::readRtfd(data, text.document()))
        return text.string();
    return std::nullopt;
}

// Whether two records are duplicates: the same field values and text. Only
// reads the records, so threads may share it; reading RTFD builds text
// documents, which is left to the thread that asks with readsRtfd.
struct DuplicateTest {
    enum Outcome { Different, Same, NeedsRtfd };

    const QStringList &fieldIdentifiers;
    bool compareRTFD;

    // Equal records have equal keys; the comparison settles it.
    size_t key(const RecordData &record) const
    {
        thread_local QString buffer;
        size_t key = qHash(record.textStringIn(buffer));
        const plist::Dictionary *values = record.existingFields();
        for (const QString &identifier : fieldIdentifiers) {
            const plist::Value *value = values ? values->find_ptr(identifier) : nullptr;
            const QString *text = value ? value->stringIf() : nullptr;
            key = qHash(text ? QStringView(*text) : QStringView(), key);
        }
        return key;
    }

    // The plain texts of two records, decoded (where they must be) into buffers each thread keeps.
    static bool sameText(const RecordData &a, const RecordData &b)
    {
        thread_local QString bufferA, bufferB;
        return a.textStringIn(bufferA) == b.textStringIn(bufferB);
    }

    Outcome compare(const RecordData &a, const RecordData &b, bool readsRtfd) const
    {
        const plist::Dictionary *fa = a.existingFields();
        const plist::Dictionary *fb = b.existingFields();
        for (const QString &identifier : fieldIdentifiers)
            if (fieldText(fa, identifier) != fieldText(fb, identifier))
                return Different;
        if (!compareRTFD)
            return sameText(a, b) ? Same : Different;
        const QByteArray ra = a.textRTFD();
        const QByteArray rb = b.textRTFD();
        if (ra.isEmpty() || rb.isEmpty())
            return sameText(a, b) ? Same : Different;
        if (ra == rb)
            return Same;
        if (!readsRtfd)
            return NeedsRtfd;
        const auto sa = rtfdString(ra);
        const auto sb = rtfdString(rb);
        return sa && sb && *sa == *sb ? Same : Different;
    }
};

const QString kWillDelete = QStringLiteral("WillDeleteRecordNotification");
const QString kDidDelete = QStringLiteral("DidDeleteRecordNotification");

// The notice being posted, while its observers run (on the main thread).
const DatafileSession::DeletionNotice *s_posting = nullptr;

// Observers that ask for the identifiers while it is posted get the notice's own set.
void postDeletionNotice(const QString &name, DatafileDocument *document, const DatafileSession::DeletionNotice &notice)
{
    if (notice.identifiers.isEmpty())
        return;
    const DatafileSession::DeletionNotice *outer = std::exchange(s_posting, &notice);
    NotificationCenter::defaultCenter().post(name, document, notice.userInfo);
    s_posting = outer;
}

plist::DictionaryPtr deletedInfo(const QStringList &identifiers)
{
    auto info = plist::Dictionary::make();
    if (identifiers.size() == 1)
        info->insert(QStringLiteral("Identifier"), plist::Value(identifiers.first()));
    else
        info->insert(QStringLiteral("Identifiers"), plist::Value(plist::Array::fromStrings(identifiers)));
    return info;
}

}  // namespace

// ---- removal notices

const QString &DatafileSession::willDeleteNotification()
{
    return kWillDelete;
}

const QString &DatafileSession::didDeleteNotification()
{
    return kDidDelete;
}

void DatafileSession::postWillDeleteRecords(DatafileDocument *document, const QStringList &identifiers)
{
    if (!identifiers.isEmpty())
        NotificationCenter::defaultCenter().post(kWillDelete, document, deletedInfo(identifiers));
}

void DatafileSession::postDidDeleteRecords(DatafileDocument *document, const QStringList &identifiers)
{
    if (!identifiers.isEmpty())
        NotificationCenter::defaultCenter().post(kDidDelete, document, deletedInfo(identifiers));
}

DatafileSession::DeletionNotice DatafileSession::deletionNotice(const QStringList &identifiers)
{
    DeletionNotice notice;
    notice.userInfo = deletedInfo(identifiers);
    notice.identifiers = QSet<QString>(identifiers.cbegin(), identifiers.cend());
    return notice;
}

void DatafileSession::postWillDeleteRecords(DatafileDocument *document, const DeletionNotice &notice)
{
    postDeletionNotice(kWillDelete, document, notice);
}

void DatafileSession::postDidDeleteRecords(DatafileDocument *document, const DeletionNotice &notice)
{
    postDeletionNotice(kDidDelete, document, notice);
}

QSet<QString> DatafileSession::deletedIdentifiers(const plist::DictionaryPtr &userInfo)
{
    if (s_posting && userInfo && s_posting->userInfo == userInfo)
        return s_posting->identifiers;
    const plist::ArrayPtr batch = userInfo ? userInfo->value(QStringLiteral("Identifiers")).toArray() : nullptr;
    if (!batch)
        return {userInfo ? userInfo->value(QStringLiteral("Identifier")).toString() : QString()};
    const QStringList identifiers = batch->strings();
    return QSet<QString>(identifiers.cbegin(), identifiers.cend());
}

// ---- maintenance

void DatafileSession::deleteIfEmptyRecordAtIndex(qint64 index)
{
    const RecordDataPtr record = recordAtIndex(index);
    const RecordDataPtr shown = m_shownRecord;
    deleteIfEmpty(record, [this, &record, &shown, index] {
        if (shown && shown != record) {
            showRecordAtIndex(indexOfRecordWithIdentifier(shown->identifier()));
        } else {
            // The record now at that position, or the first when the last one went.
            showRecordAtIndex(index < selectedRecordCount() ? index : 0);
        }
    });
}

bool DatafileSession::deleteIfEmpty(const RecordDataPtr &record, const std::function<void()> &showNext)
{
    DatafileDocument *doc = document();
    // A deletion this window could not save is not made.
    if (!doc || m_isClone || !editsCanBeSaved() || selectedRecordCount() < 2)
        return false;
    if (!record || !isEmpty(record) || !isValidRecord(record))
        return false;
    const QString identifier = record->identifier();
    postWillDeleteRecords(doc, {identifier});
    doc->datafileRecords()->removeRecord(record);
    m_shownRecord.reset();
    Q_EMIT recordsChanged();
    setDatafileChanged();
    autoSaveChanges(true);
    showNext();
    m_lastHitField = NoHitField;
    postDidDeleteRecords(doc, {identifier});
    return true;
}

DatafileSession::Deletion DatafileSession::deleteShownRecord()
{
    const qint64 count = m_catalog ? m_catalog->count() : 0;
    if (count == 1)
        return Deletion::Refused;
    if (m_nowSyncing)
        return Deletion::Ignored;
    if (count == 0 || m_isClone || !m_shownRecord)
        return Deletion::Refused;
    DatafileDocument *doc = document();
    if (!doc)
        return Deletion::Ignored;
    const RecordDataPtr record = m_shownRecord;
    const QString identifier = record->identifier();

    if (m_view)
        m_view->writeBackTypedText();
    removeFromViewedRecordList({identifier});
    const std::shared_ptr<DatafileSettingsData> s = settings();
    if (!s->syncID().isEmpty())
        s->addDeletedIdentifier(identifier);
    const qint64 index = indexOfShownRecord();
    const qint64 last = lastIndex();

    postWillDeleteRecords(doc, {identifier});
    doc->datafileRecords()->removeRecord(record);
    m_shownRecord.reset();
    if (m_catalog->countSelected() == 0)
        selectEveryRecordOfCatalog();

    // The record that followed takes the place; after the last one, the first.
    setDatafileChanged();
    autoSaveChanges(true);
    showRecordAtIndex(index == last ? 0 : index);
    m_lastHitField = NoHitField;
    postDidDeleteRecords(doc, {identifier});
    return Deletion::Deleted;
}

void DatafileSession::sortDatafileByWholeRecord()
{
    if (!m_catalog)
        return;
    auto criteria = SortCriteriaData::criteria();
    criteria->setCompareSelector(SortCriteriaData::AllFieldsKind);
    m_catalog->setCriteria(criteria);
    m_catalog->sort();
}

qint64 DatafileSession::stripDuplicateRecords(bool compareRTFD, LongJob *job, bool *stopped)
{
    if (stopped)
        *stopped = false;
    if (!document() || !m_catalog)
        return 0;
    qint64 removed = 0;
    const auto work = [&](LongJob::Control &control) {
        removed = stripDuplicateRecordsDuringJob(compareRTFD, control, stopped);
    };
    if (job) {
        job->run(m_catalog->count(), work);
    } else {
        LongJob here(nullptr, QString());
        here.run(0, work);
    }
    return removed;
}

qint64 DatafileSession::stripDuplicateRecordsDuringJob(bool compareRTFD, LongJob::Control &control, bool *stopped)
{
    if (stopped)
        *stopped = false;
    DatafileDocument *doc = nullptr;
    DatafileRecordsDataPtr collection;
    plist::ArrayPtr saved;
    QKSortCriteriaDataPtr criteriaBefore;
    std::shared_ptr<SortedData::SortWork> sortWork;
    QStringList identifiers;
    control.runHere([&] {
        doc = document();
        if (doc)
            collection = doc->datafileRecords();
    });
    if (!doc || !m_catalog)
        return 0;
    // The catalog of every record that the sort starts from is made here, as it only reads.
    plist::ArrayPtr rebuilt = m_catalog->everyRecordsCatalog();
    control.runHere([&] {
        saved = m_catalog->pushCatalog(std::move(rebuilt));
        criteriaBefore = m_catalog->criteria();
        // The whole-record order is worked out with the duplicates, on the job's
        // worker when there is one, and put in place once they are all found.
        auto wholeRecord = SortCriteriaData::criteria();
        wholeRecord->setCompareSelector(SortCriteriaData::AllFieldsKind);
        m_catalog->setCriteria(wholeRecord);
        sortWork = m_catalog->prepareSort(true);
        identifiers = fieldIdentifiers();
    });
    if (!sortWork)
        return 0;
    const DuplicateTest test{identifiers, compareRTFD};

    // Every record's key is worked out side by side; the records are read, never changed.
    QStringList order;
    QStringList removed;
    const auto findDuplicates = [&] {
        if (!m_catalog->workOutSort(*sortWork, &control))
            return;
        order = SortedData::selectedIdentifiersInOrder(*sortWork);
        const size_t selected = size_t(order.size());
        std::vector<const RecordData *> records(selected);
        std::vector<std::pair<size_t, size_t>> keys(selected);  // (key, position)
        parallel::forPieces(selected, 4096, [&](size_t from, size_t to) {
            if (control.stopRequested())
                return;
            for (size_t i = from; i < to; ++i) {
                const QString &identifier = order.at(qsizetype(i));
                records[i] = identifier.isEmpty() || !collection ? nullptr
                                                                 : collection->borrowedRecordForIdentifier(identifier);
                keys[i] = {records[i] ? test.key(*records[i]) : 0, i};
            }
        });
        // Records of one key, in catalog order, make a group: each is compared with
        // every one kept before it, not only with its neighbour, as the sort that
        // orders them may put a near duplicate ("ann" beside "Ann") between two equal
        // ones. Groups are settled side by side, each by the piece it starts in;
        // a group whose records need their RTFD read is left to this thread.
        if (control.stopRequested())
            return;
        parallel::sort(keys, std::less<>());
        std::vector<char> removedAt(selected, 0);
        std::vector<char> leftForThisThread(selected, 0);  // at the start of such a group
        const auto groupEnd = [&](size_t start) {
            size_t end = start + 1;
            while (end < selected && keys[end].first == keys[start].first)
                ++end;
            return end;
        };
        const auto settleGroup = [&](size_t start, size_t end, bool readsRtfd, std::vector<const RecordData *> &kept) {
            kept.clear();
            for (size_t at = start; at < end; ++at) {
                const size_t i = keys[at].second;
                const RecordData *record = records[i];
                if (!record)
                    continue;
                bool duplicate = false;
                for (const RecordData *k : kept) {
                    const DuplicateTest::Outcome outcome = test.compare(*k, *record, readsRtfd);
                    if (outcome == DuplicateTest::NeedsRtfd)
                        return false;
                    if ((duplicate = outcome == DuplicateTest::Same))
                        break;
                }
                removedAt[i] = duplicate;
                if (!duplicate)
                    kept.push_back(record);
            }
            return true;
        };
        if (control.stopRequested())
            return;
        parallel::forPieces(selected, 4096, [&](size_t from, size_t to) {
            if (control.stopRequested())
                return;
            std::vector<const RecordData *> kept;
            size_t start = from;
            while (start > 0 && start < to && keys[start - 1].first == keys[start].first)
                ++start;
            for (size_t end; start < to; start = end) {
                end = groupEnd(start);
                if (!settleGroup(start, end, false, kept))
                    leftForThisThread[start] = 1;
            }
        });
        std::vector<const RecordData *> kept;
        for (size_t start = 0; start < selected && !control.stopRequested(); ++start)
            if (leftForThisThread[start])
                settleGroup(start, groupEnd(start), true, kept);
        if (control.stopRequested())
            return;
        parallel::pickInOrder(
            removed, selected, 4096, [&](size_t i) { return removedAt[i] != 0; },
            [&](size_t i) { return records[i]->identifier(); });
    };
    findDuplicates();
    // Nothing is taken out before the duplicates are all found: a stop until
    // then leaves the records, their order and the criteria as they were.
    if (control.stopRequested()) {
        if (stopped)
            *stopped = true;
        control.runHere([&] {
            m_catalog->popCatalog(saved);
            m_catalog->rebuildSelectedIdentifiers();
            m_catalog->setCriteria(criteriaBefore);
        });
        return 0;
    }
    const qsizetype removedCount = removed.size();
    // From here the records change: each part below leaves them whole, as a
    // window may paint between two of them.
    control.runHere([&] { m_catalog->finishSort(*sortWork); });
    if (removedCount == 0) {
        control.runHere([&] {
            m_catalog->popCatalog(saved);
            m_catalog->rebuildSelectedIdentifiers();
        });
        return 0;
    }
    // Every window (this one too) takes them from the catalog it shares and from
    // its history; what the notice tells is made beforehand, here.
    const DeletionNotice notice = deletionNotice(removed);
    control.runHere([&] { postWillDeleteRecords(doc, notice); });
    // The records are found side by side, taken out a share at a time on the
    // job's thread, and let go of side by side once they are out of the datafile.
    std::vector<RecordDataPtr> gone(static_cast<size_t>(removedCount));
    parallel::forPieces(gone.size(), 4096, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            gone[i] = collection->recordForIdentifier(removed.at(qsizetype(i)));
    });
    control.runHere([&] {
        if (m_shownRecord && std::find(gone.cbegin(), gone.cend(), m_shownRecord) != gone.cend())
            m_shownRecord.reset();
    });
    constexpr size_t kShare = 32768;
    std::vector<RecordDataPtr> share;
    for (size_t from = 0; from < gone.size(); from += kShare) {
        const size_t to = std::min(gone.size(), from + kShare);
        share.assign(std::make_move_iterator(gone.begin() + qsizetype(from)),
                     std::make_move_iterator(gone.begin() + qsizetype(to)));
        control.runHere([&] {
            if (collection)
                collection->removeRecords(share);
        });
        parallel::forPieces(share.size(), 4096, [&share](size_t pieceFrom, size_t pieceTo) {
            for (size_t i = pieceFrom; i < pieceTo; ++i)
                share[i].reset();
        });
        control.setProgress(qint64(to), qint64(gone.size()));
    }
    control.runHere([&] { goToLastRecord(); });
    control.runHere([&] {
        goToFirstRecord();
        postDidDeleteRecords(doc, notice);
    });
    // Neither the catalog as it was before the sort nor the list is wanted.
    parallel::release(saved->items());
    parallel::release(removed);
    return qint64(removedCount);
}

void DatafileSession::removeDeletedFieldValues()
{
    if (!document() || !m_catalog)
        return;
    auto s = settings();
    QSet<QString> identifiers;
    const plist::ArrayPtr definitions = s->fields();
    for (qsizetype i = 0; i < definitions->size(); ++i)
        if (const plist::DictionaryPtr d = definitions->value(i).toDictionary())
            identifiers.insert(d->value(QStringLiteral("Identifier")).toString());
    const QString autoAddField = s->autoAddContentFieldID();
    for (qsizetype i = 0; i < m_catalog->count(); ++i) {
        const RecordDataPtr record = recordAtCatalogIndex(i);
        if (!record)
            continue;
        const plist::DictionaryPtr fields = record->fields();
        for (const QString &key : fields->keys()) {
            if (identifiers.contains(key))
                continue;
            fields->remove(key);
            if (!autoAddField.isEmpty() && key == autoAddField)
                s->setAutoAddContentFieldID(QStringLiteral(""));
        }
    }
}
