// The phone's copy of a datafile, as its bytes come, read as the other copy
// and merged into the open local datafile as a synchronisation merges it: the
// pairing and field structure tests first, then the pass over the other copy's
// catalog. A pass makes or overwrites only records the other copy flags, finds
// conflicts only among records flagged on both sides, deletes only records not
// flagged here and never the last one, empties the local list of deletions,
// and leaves a catalog that names every record once and nothing else.

#include "FuzzEditor.h"

#include "DatafileSettingsData.h"
#include "SyncMerge.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The entries of the other copy's catalog that name one of its records flagged "NeedsSync".
qsizetype flaggedEntries(const DatafileDocument &remote)
{
    qsizetype flagged = 0;
    const std::shared_ptr<SubsetSortedData> catalog = remote.datafileCatalog();
    for (qint64 i = 0; i < catalog->count(); ++i) {
        const plist::DictionaryPtr entry = catalog->entryAtIndex(i);
        const RecordDataPtr record = entry ? remote.datafileRecords()->recordForIdentifier(
                                                 entry->value(QStringLiteral("Identifier")).toString())
                                           : nullptr;
        flagged += record && record->needsSync();
    }
    return flagged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureEditor();
    fuzz::presenter().forget();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    DatafileDocument remote;
    QString error;
    if (!remote.readFromURLOfTypeError(fuzz::scratchFile(QStringLiteral("phone.nv3"), bytes),
                                       DatafileDocument::desktopTypeName, &error))
        return 0;

    fuzz::OpenDatafile local(QStringLiteral(NORVANE_FUZZ_FIXTURES "/local.nv3"));
    EditorWindowController *w = local.window();
    DatafileDocument *document = local.document();
    SyncMerge::selectAllRecords(w->session());
    if (!SyncMerge::syncIDsMatch(document, &remote) || !SyncMerge::goodMatchBetweenLocalDatafile(document, &remote))
        return 0;

    const qint64 before = w->session().catalog()->count();
    const QSet<QString> flaggedHere = SyncMerge::flaggedIdentifiers(document);
    QStringList conflicts;
    const SyncMergeCounts counts = SyncMerge::mergePass(w->session(), &remote, conflicts, w->settings()->fields());
    const qint64 after = w->session().catalog()->count();

    check(counts.created >= 0 && counts.overwritten >= 0 && counts.deleted >= 0);
    check(counts.created + counts.overwritten + conflicts.size() <= flaggedEntries(remote));
    for (const QString &identifier : std::as_const(conflicts))
        check(flaggedHere.contains(identifier) && w->session().recordForIdentifier(identifier));
    for (const QString &identifier : flaggedHere)
        check(w->session().recordForIdentifier(identifier) != nullptr);
    check(after == before + counts.created - counts.deleted);
    check(before == 0 || after > 0);
    check(w->settings()->deletedIdentifiers()->isEmpty());
    check(fuzz::catalogMatchesRecords(*document));
    check(fuzz::presenter().panels == 0);
    return 0;
}
