// A datafile's bytes as the application opens a file: the property list read
// alone and shared out to threads (which must agree), then the document read
// twice, as a desktop datafile whose parse was offered ahead and whose catalog
// repair is accepted, and as a mobile one whose repair is declined. The repair
// is asked exactly when the catalog does not list each record once and nothing
// else; an accepted one leaves one entry per record. What the document holds
// writes out through the several-threaded writer as the plain writer writes it,
// and reads back into a document that, once the selection has settled,
// writes the very same text. The stored
// sort and selection criteria are then applied to the catalog.

#include "FuzzApplication.h"
#include "FuzzFiles.h"
#include "FuzzPresenter.h"

#include "DatafileDocument.h"
#include "DatafileRecordsData.h"
#include "DatafileSettingsData.h"
#include "ParseAhead.h"
#include "SubsetSortedData.h"
#include "plist/PropertyList.h"
#include "plist/Tuning.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Dictionaries among the records, dictionaries among the catalog's entries and
// the records those entries name, each once: what the reader weighs before it
// asks about a repair. Nothing when the read refuses the file before that point.
struct Counts {
    qsizetype records = 0;
    qsizetype entries = 0;
    qsizetype listed = 0;
    bool sound() const { return entries == records && listed == records; }
};

std::optional<Counts> countsBeforeRepair(const std::optional<plist::Value> &root)
{
    const plist::Dictionary *top = root ? root->dictionaryIf() : nullptr;
    const plist::Dictionary *records = top ? top->value(QStringLiteral("Records")).dictionaryIf() : nullptr;
    const plist::Dictionary *settings = top ? top->value(QStringLiteral("Settings")).dictionaryIf() : nullptr;
    if (!records || !settings || !DatafileSettingsData::settingsWithDictionary(settings->mutableCopy()))
        return std::nullopt;
    Counts counts;
    for (const auto &entry : *records)
        counts.records += entry.second.isDictionary();
    QSet<QString> named;
    if (const plist::Array *catalog = top->value(QStringLiteral("Catalog")).arrayIf()) {
        for (const plist::Value &item : *catalog) {
            const plist::Dictionary *entry = item.dictionaryIf();
            if (!entry)
                continue;
            ++counts.entries;
            const plist::Value stored = entry->value(QStringLiteral("Identifier"));
            const QString key = stored.stringIf() ? *stored.stringIf() : QString();
            if (records->value(key).isDictionary())
                named.insert(key);
        }
    }
    counts.listed = named.size();
    return counts;
}

// Whether the records read are those made of the tree's records dictionary, in
// its order (dates aside: a record without them takes the moment it is made).
bool sameRecords(const DatafileRecordsData &read, const plist::Value &tree)
{
    const auto plain =
        DatafileRecordsData::collectionWithDictionaryForClass<RecordData>(tree.toDictionary()->dictionary(QStringLiteral("Records")));
    if (read.allIdentifiers() != plain->allIdentifiers())
        return false;
    const auto undated = [](const RecordDataPtr &record) {
        plist::DictionaryPtr stored = record->dictionary();
        for (const char *key : {"RecordCreatedDate", "RecordModifiedDate", "RecordViewedDate"})
            stored->remove(QString::fromLatin1(key));
        return stored;
    };
    for (const auto &[identifier, record] : *plain)
        if (*undated(record) != *undated(read.recordForIdentifier(identifier)))
            return false;
    return true;
}

QByteArray joined(const QList<QByteArray> &pieces)
{
    QByteArray all;
    for (const QByteArray &piece : pieces)
        all += piece;
    return all;
}

// The text the document writes, after checking that both writers agree on it.
QByteArray writtenText(DatafileDocument &document)
{
    const QByteArray text = joined(document.datafileXml());
    check(!text.isEmpty());
    check(text == plist::writeXml(plist::Value(document.datafileDictionary())));
    return text;
}

// The text written by a desktop document read from text.
QByteArray rewritten(const QByteArray &text)
{
    DatafileDocument document;
    QString error;
    check(document.readFromURLOfTypeError(fuzz::scratchFile(QStringLiteral("again.nv3"), text),
                                          DatafileDocument::desktopTypeName, &error));
    return writtenText(document);
}

// What a person's further work asks of what was read: the stored criteria
// applied to the catalog, fonts, address blocks.
void useWhatWasRead(DatafileDocument &document)
{
    const std::shared_ptr<DatafileSettingsData> settings = document.datafileSettings();
    const std::shared_ptr<SubsetSortedData> catalog = document.datafileCatalog();
    settings->textFont();
    settings->fieldsFont();
    const qsizetype entries = catalog->count();
    catalog->sort();
    check(catalog->count() == entries);
    catalog->selectWithCriteriaFromOmitted(catalog->subsetCriteria(), false);
    check(catalog->countSelected() <= entries);
    for (qsizetype i = 0; i < catalog->countSelected() && i < 4; ++i) {
        if (RecordDataPtr record = document.datafileRecords()->recordForIdentifier(catalog->selectedIdentifierAtIndex(i)))
            document.freeformAddressBlockForRecord(record);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::Presenter &presenter = fuzz::presenter();
    // Reading asks as the editor has it asked: an alert, of the presenter above.
    DatafileDocument::setQuestionAsker([](Alert question) { return question.runModal(); });
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Threads take their share of any container of a few hundred bytes.
    plist::ReadNotes aloneNotes, sharedNotes;
    const std::optional<plist::Value> alone = plist::read(bytes, nullptr, &aloneNotes);
    const std::size_t threshold = plist::tuning::parallelReadBytes.exchange(256);
    const std::optional<plist::Value> shared = plist::read(bytes, nullptr, &sharedNotes);
    plist::tuning::parallelReadBytes = threshold;
    check(bool(alone) == bool(shared));
    if (alone) {
        check(plist::writeXml(*alone) == plist::writeXml(*shared));
        check(aloneNotes.replacedCharacters == sharedNotes.replacedCharacters &&
              aloneNotes.collidingKeys == sharedNotes.collidingKeys);
    }
    const std::optional<Counts> counts = aloneNotes.collidingKeys ? std::nullopt : countsBeforeRepair(alone);
    const bool asks = counts && !counts->sound();

    const QString path = fuzz::scratchFile(QStringLiteral("input.nv3"), bytes);
    for (const bool desktop : {true, false}) {
        if (desktop)
            ParseAhead::offer(path, bytes);
        presenter.forget();
        presenter.answer = desktop ? Alert::FirstButtonReturn : Alert::SecondButtonReturn;
        DatafileDocument document;
        QString error;
        // The read that parses for itself makes the records as it parses, in pieces.
        const std::size_t readBytes = plist::tuning::parallelReadBytes.load();
        plist::tuning::parallelReadBytes = desktop ? readBytes : 256;
        const bool read = document.readFromURLOfTypeError(
            path, desktop ? DatafileDocument::desktopTypeName : DatafileDocument::mobileTypeName, &error);
        plist::tuning::parallelReadBytes = readBytes;
        check(!desktop || !ParseAhead::isOffered(path));
        check(presenter.alerts.size() == (asks ? 1 : 0));
        if (!read)
            continue;
        check(counts.has_value());
        check(sameRecords(*document.datafileRecords(), *alone));
        check(document.correctedCatalog() == (asks && desktop));
        if (document.correctedCatalog())
            check(document.datafileCatalog()->count() == counts->records);

        // Opening makes every entry selected and keeps what was selected as the
        // previous selection, so the text settles after its first write.
        const QByteArray once = writtenText(document);
        const QByteArray twice = rewritten(once);
        check(rewritten(twice) == twice);
        useWhatWasRead(document);
    }
    check(presenter.panels == 0 && presenter.sheets == 0);
    return 0;
}
