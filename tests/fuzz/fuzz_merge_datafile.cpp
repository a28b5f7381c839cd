// Another datafile's bytes merged into an open datafile, in both modes (added
// at the end with duplicates taken out, and put first with duplicates kept).
// A file that is no property list, or whose field count differs, changes
// nothing; otherwise the merge adds no more records than the incoming catalog
// walks (putting them first, all of them but an empty one the window lets go
// of), the outcome says how many records were added, and the catalog still
// names every record once and nothing else.

#include "FuzzEditor.h"

#include "DatafileSettingsData.h"
#include "EditorWindowDatafileController.h"
#include "Strings.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The field count of a datafile's root (every entry counts, as the merge counts them),
// the number of records, and the number of its catalog's entries.
struct Incoming {
    bool readable = false;
    qsizetype fields = 0;
    qsizetype records = 0;
    qsizetype entries = 0;
};

Incoming incomingOf(const QByteArray &bytes)
{
    Incoming in;
    const std::optional<plist::Value> root = plist::read(bytes);
    const plist::Dictionary *top = root ? root->dictionaryIf() : nullptr;
    if (!top)
        return in;
    in.readable = true;
    const plist::Dictionary *settings = top->value(QStringLiteral("Settings")).dictionaryIf();
    if (const plist::Array *fields = settings ? settings->value(QStringLiteral("Fields")).arrayIf() : nullptr)
        in.fields = fields->size();
    if (const plist::Dictionary *records = top->value(QStringLiteral("Records")).dictionaryIf())
        in.records = records->size();
    if (const plist::Array *catalog = top->value(QStringLiteral("Catalog")).arrayIf())
        in.entries = catalog->size();
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureEditor();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Incoming in = incomingOf(bytes);
    const QString path = fuzz::scratchFile(QStringLiteral("incoming.nv3"), bytes);
    for (const qint64 mode : {0, 1}) {
        fuzz::presenter().forget();
        fuzz::OpenDatafile local(QStringLiteral(NORVANE_FUZZ_FIXTURES "/local.nv3"));
        EditorWindowController *w = local.window();
        const qint64 before = w->session().catalog()->count();
        const qsizetype ownFields = w->settings()->fields()->size();
        const EditorWindowDatafileController::MergeResult result =
            EditorWindowDatafileController::mergeFile(w, path, mode);
        const qint64 after = w->session().catalog()->count();
        check(result.readable == in.readable);
        check(fuzz::catalogMatchesRecords(*local.document()));
        if (!in.readable || in.fields != ownFields) {
            check(after == before);
            continue;
        }
        const qint64 walked = qMin(in.records, in.entries);
        check(after >= before && after - before <= walked);
        // Putting them first keeps duplicates; only an empty record shown last may go.
        if (mode == 1)
            check(after - before >= walked - 1);
        const QString added = Strings::stringWithFormat(
            Strings::localizedString(QStringLiteral("Added %lu new record(s).")), after - before);
        check(result.message ==
              (after > before ? added : Strings::localizedString(QStringLiteral("No new records were added."))));
    }
    check(fuzz::presenter().alerts.isEmpty() && fuzz::presenter().panels == 0);
    return 0;
}
