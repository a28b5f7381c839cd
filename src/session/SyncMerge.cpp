/*
 * Merges another copy of a datafile into the local session. The needsSync flag steers the pass: on
 * a remote record it means the content is to be taken, on a local one that it is to be kept, and
 * on both it makes a conflict that is reported and left alone. mergePass first overwrites or
 * creates records, then carries out the remote deletions, then empties the local deletion list.
 * The tests before it compare field identifiers and sync IDs without changing anything, and the
 * flag methods clear, collect or restore the flags around a pass.
 */
#include "SyncMerge.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "SubsetSortedData.h"
#include "text/ControlCharacters.h"

#include "platform/Log.h"
#include "platform/ParallelPieces.h"

#include <QHash>

#include <vector>

namespace {

// Field definitions and catalog entries both keep their identifier under this key, so the helpers
// below serve either.
const QString kIdentifier = QStringLiteral("Identifier");

// Borrowed: valid while the entry is unchanged; safe to call from several threads.
const QString *borrowedIdentifierOf(const plist::Value &entry)
{
    const plist::Dictionary *dictionary = entry.dictionaryIf();
    const plist::Value *identifier = dictionary ? dictionary->find_ptr(kIdentifier) : nullptr;
    return identifier ? identifier->stringIf() : nullptr;
}

QString identifierOf(const plist::Value &entry)
{
    // Returns a copy of its own, which may outlive the entry; a missing or non-string identifier
    // gives an empty string.
    const QString *text = borrowedIdentifierOf(entry);
    return text ? *text : QString();
}

QStringList fieldIdentifiers(const plist::ArrayPtr &fields)
{
    QStringList identifiers;
    if (!fields)
        return identifiers;
    // One string per definition, empty where it has no identifier, so the size of the result
    // equals the number of fields.
    identifiers.reserve(fields->size());
    for (const plist::Value &definition : *fields)
        identifiers.append(identifierOf(definition));
    return identifiers;
}

plist::ArrayPtr fieldsOf(const DatafileDocument *document)
{
    // A missing document or missing settings count as a datafile without fields.
    return document && document->datafileSettings() ? document->datafileSettings()->fields() : plist::Array::make();
}

// Identifiers the local datafile already uses, in its records or its catalog.
class LocalIdentifiers {
public:
    explicit LocalIdentifiers(const DatafileSession &local) : m_local(local) {}

    bool isUsed(const QString &identifier)
    {
        // Asked of the session each time, so records stored during the pass are seen; the catalog
        // is read just once, into the set.
        if (m_local.recordForIdentifier(identifier))
            return true;
        if (!m_catalogBuilt) {
            // Built once, when the first new record asks: most merges make none.
            m_catalogBuilt = true;
            if (const auto catalog = m_local.catalog()) {
                const qint64 count = catalog->count();
                m_catalog.reserve(count);
                for (qint64 i = 0; i < count; ++i)
                    m_catalog.insert(identifierOf(plist::Value(catalog->entryAtIndex(i))));
            }
        }
        return m_catalog.contains(identifier);
    }
    // The set is not read from the catalog again, so identifiers inserted during the pass have to
    // be added by hand.
    void add(const QString &identifier) { m_catalog.insert(identifier); }

private:
    const DatafileSession &m_local;
    QSet<QString> m_catalog;
    bool m_catalogBuilt = false;
};

}  // namespace

// ---- the tests before a merge

bool SyncMerge::goodMatchBetweenLocalDatafile(const DatafileDocument *local, const DatafileDocument *remote)
{
    // Order does not count: A, B, C matches C, A, B. Local A, B against remote A, C fails at B,
    // and two datafiles without fields match.
    const QStringList localIdentifiers = fieldIdentifiers(fieldsOf(local));
    const QStringList remoteIdentifiers = fieldIdentifiers(fieldsOf(remote));
    if (localIdentifiers.size() != remoteIdentifiers.size())
        return false;
    if (localIdentifiers.isEmpty())
        return true;
    const QSet<QString> remoteSet(remoteIdentifiers.begin(), remoteIdentifiers.end());
    for (const QString &identifier : localIdentifiers) {
        if (!remoteSet.contains(identifier)) {
            Log::system(QStringLiteral("no good match\n"));
            return false;
        }
    }
    return true;
}

bool SyncMerge::syncIDsMatch(const DatafileDocument *local, const DatafileDocument *remote)
{
    const QString localID = local->datafileSettings()->syncID();
    const QString remoteID = remote->datafileSettings()->syncID();
    // An empty ID on either side matches anything; two different non-empty ones do not. Both
    // documents and their settings must exist, as they are used unchecked.
    return localID.isEmpty() || remoteID.isEmpty() || localID == remoteID;
}

// ---- one record

void SyncMerge::overwriteRecord(RecordData &local, const plist::ArrayPtr &localFields, const RecordData &remote,
                                bool desktop)
{
    // The other copy brings no NUL: no peer's reader takes it as text.
    local.setTextString(text::withoutNul(remote.textString()));
    // Without desktop the remote rich text is not copied.
    if (desktop)
        local.setTextRTFD(remote.textRTFD());
    // Just the fields listed locally are copied. With local fields A, B and remote values for B,
    // C, B is replaced, A keeps its local value and C is dropped. A remote record without fields
    // changes no values.
    if (const plist::Dictionary *remoteValues = remote.existingFields()) {
        const plist::DictionaryPtr values = local.fields();
        for (const QString &identifier : fieldIdentifiers(localFields)) {
            if (const plist::Value *value = remoteValues->find_ptr(identifier)) {
                const QString *string = value->stringIf();
                values->insert(identifier, string ? plist::Value(text::withoutNul(*string)) : *value);
            }
        }
    }
    // Cleared last, so the record ends unflagged whatever the setters above do to the flag. The
    // deletion step of mergePass would otherwise take it for a record changed here.
    local.setNeedsSync(false);
}

// ---- the flags

void SyncMerge::resetSyncFlags(DatafileSession &local)
{
    const auto catalog = local.catalog();
    DatafileDocument *document = local.document();
    if (!catalog || !document || !document->datafileRecords())
        return;
    // Few records are flagged: one pass over the records finds them, and only
    // those are looked for among the catalog's entries.
    QHash<QString, RecordData *> flagged;
    // The plain pointers are good for this call, as the document's records keep owning what they
    // point to.
    for (const auto &[identifier, record] : document->datafileRecords()->entries()) {
        if (record && record->needsSync() && !identifier.isEmpty())
            flagged.insert(identifier, record.get());
    }
    const qint64 count = catalog->count();
    for (qint64 i = 0; i < count && !flagged.isEmpty(); ++i) {
        const plist::DictionaryPtr entry = catalog->entryAtIndex(i);
        const plist::Value *value = entry ? entry->find_ptr(kIdentifier) : nullptr;
        const QString *identifier = value ? value->stringIf() : nullptr;
        // Taking each match out of the hash lets the loop end early: with 3 flagged records found
        // within the first 10 entries, the rest are not visited. A flagged record without a
        // catalog entry keeps its flag.
        if (RecordData *record = identifier ? flagged.take(*identifier) : nullptr)
            record->setNeedsSync(false);
    }
}

QSet<QString> SyncMerge::flaggedIdentifiers(const DatafileDocument *local)
{
    // Identifiers are collected rather than records, so flagAgain can look each one up afresh and
    // pass over those that no longer exist.
    QSet<QString> flagged;
    for (const RecordDataPtr &record : local->datafileRecords()->allRecords()) {
        if (record->needsSync())
            flagged.insert(record->identifier());
    }
    return flagged;
}

void SyncMerge::flagAgain(const DatafileDocument *local, const QSet<QString> &identifiers)
{
    for (const QString &identifier : identifiers) {
        if (const RecordDataPtr record = local->datafileRecords()->recordForIdentifier(identifier))
            record->setNeedsSync(true);
    }
}

// ---- the merge pass

SyncMergeCounts SyncMerge::mergePass(DatafileSession &local, DatafileDocument *remote, QStringList &conflicts,
                                     const plist::ArrayPtr &localFields)
{
    SyncMergeCounts counts;
    DatafileDocument *localDocument = local.document();
    const auto catalog = local.catalog();
    const auto remoteCatalog = remote->datafileCatalog();
    const auto remoteRecords = remote->datafileRecords();
    // Gives up before anything has been changed. The remote document itself must not be null, as
    // it is already used above.
    if (!localDocument || !catalog || !remoteCatalog || !remoteRecords)
        return counts;
    const bool desktop = !localDocument->isMobile();
    const bool newRecordsFirst = local.settings()->newRecordLocation() == 1;
    LocalIdentifiers used(local);

    // 1. The other copy's records, in its catalog order. Few of them are flagged:
    // those are found first, by several threads that only read.
    const plist::ArrayPtr entries = remoteCatalog->sortedArray();
    const qsizetype n = entries ? entries->size() : 0;
    // Chars and not vector<bool>, which packs its elements into shared bytes: threads writing
    // neighbouring flags would then disturb each other.
    std::vector<char> flagged(size_t(n), 0);
    parallel::forPieces(size_t(n), 8192, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            // Borrowed pointers spare the threads from counting references on shared strings and
            // records. They hold because nothing changes the remote copy during this step.
            const QString *identifier = borrowedIdentifierOf(entries->at(qsizetype(i)));
            const RecordData *record = identifier ? remoteRecords->borrowedRecordForIdentifier(*identifier) : nullptr;
            flagged[i] = record && record->needsSync();
        }
    });
    bool currentChanged = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!flagged[size_t(i)])
            continue;
        // The anchor: the entry before it, flagged or not ("" for the first).
        const QString anchor = i == 0 ? QStringLiteral("") : identifierOf(entries->at(i - 1));
        const QString identifier = identifierOf(entries->at(i));
        if (const RecordDataPtr remoteRecord = remoteRecords->recordForIdentifier(identifier)) {
            if (const RecordDataPtr localRecord = local.recordForIdentifier(identifier)) {
                if (localRecord->needsSync()) {
                    // Changed on both sides: the local content stays, the flag too, and the caller
                    // gets the identifier.
                    conflicts.append(identifier);
                } else {
                    overwriteRecord(*localRecord, localFields, *remoteRecord, desktop);
                    currentChanged = currentChanged || localRecord == local.shownRecord();
                    ++counts.overwritten;
                }
            } else {
                const RecordDataPtr made = RecordData::record();
                // An identifier can be in the local catalog without having a record. The new
                // record then keeps the identifier it was made with, so that the catalog does not
                // list one twice.
                if (!used.isUsed(identifier))
                    made->setIdentifier(identifier);
                const QString madeIdentifier = made->identifier();
                used.add(madeIdentifier);
                localDocument->datafileRecords()->setRecordForIdentifier(made, madeIdentifier);
                // With remote order A, B, C where B and C are new here, B goes after A and C after
                // B, which by then is in the local catalog too.
                if (newRecordsFirst)
                    catalog->insertIdentifierAtBeginning(madeIdentifier);
                else if (anchor.isEmpty())
                    catalog->insertIdentifierAtEnd(madeIdentifier);
                else
                    catalog->insertIdentifierAfterIdentifier(madeIdentifier, anchor);
                // Filled once it is stored and listed, so clearing the flag is the last thing done
                // to it.
                overwriteRecord(*made, localFields, *remoteRecord, desktop);
                ++counts.created;
            }
        }
    }
    // Every record selected once for the whole pass (the new ones too); the shown
    // record is shown again as it now is. It is not written back first: the
    // window still shows what it held before the pass.
    if (counts.created > 0 || counts.overwritten > 0) {
        local.selectEveryRecordOfCatalog();
        // If just other records were overwritten, what the window shows is still right and is left
        // alone.
        if (currentChanged || counts.created > 0)
            local.showRecord(local.shownRecord());
    }

    // 2. The other copy's deletions, of records not changed here.
    const plist::ArrayPtr deletions = remote->datafileSettings()->deletedIdentifiers();
    for (const plist::Value &value : *deletions) {
        const QString identifier = value.toString();
        const RecordDataPtr record = local.recordForIdentifier(identifier);
        // A local change outweighs a remote deletion, so conflicting records survive. Records
        // overwritten in step 1 are unflagged by now and can be deleted.
        if (!record || record->needsSync())
            continue;
        // The deletion below acts on the shown record, so this one has to be shown first.
        local.showRecord(record);
        // Only the record asked for is deleted: one missing from the catalog cannot
        // be shown, and the session would show (and delete) another.
        if (local.shownRecord() != record) {
            Log::system(QStringLiteral("Synchronization: record %1 is not in the catalog and was not deleted").arg(identifier));
            continue;
        }
        const qint64 before = catalog->count();
        if (local.deleteShownRecord() == DatafileSession::Deletion::Refused)
            ++counts.refused;
        // Success is measured by the catalog getting shorter, not by the result returned: a
        // deletion that is not refused but leaves the count unchanged raises neither counter.
        if (catalog->count() < before)
            ++counts.deleted;
    }

    // 3.
    const auto settings = local.settings();
    // Emptied after the deletions above, so identifiers noted here while they ran go as well. The
    // remote list is left as it is.
    if (!settings->deletedIdentifiers()->isEmpty())
        settings->setDeletedIdentifiers(plist::Array::make());
    return counts;
}

// ---- before the merge

void SyncMerge::selectAllRecords(DatafileSession &session)
{
    // Unlike in mergePass, the window's edits are written back first; showing the record again
    // would otherwise replace them with the stored content.
    session.writeBackShownRecord();
    session.selectEveryRecordOfCatalog();
    session.showRecord(session.shownRecord());
}
