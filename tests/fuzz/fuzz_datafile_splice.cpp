// The settings-only write of a datafile, which copies the records' text from
// the file and writes afresh only the settings, the catalog and the records
// shown. Two files come of each input:
//
// - a datafile the input describes (fields, records holding odd text, a
//   catalog), written whole by the document; then new settings, another
//   catalog order and a few records shown. Its splice either refuses or writes
//   byte for byte what a write of the whole document writes, which reads back
//   into the same records and settings; the settings alone spliced in are the
//   file read and written again with those settings.
// - the input itself as a file on disk, known to be the file it is: a splice
//   of it refuses or writes the file's own property list with the catalog,
//   settings and records given put in, and never one that reads otherwise; a
//   record given that the file does not hold is refused.

#include "FuzzApplication.h"
#include "FuzzFiles.h"
#include "FuzzPresenter.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DatafileSnapshot.h"
#include "DatafileSplice.h"
#include "RecordData.h"
#include "SubsetSortedData.h"
#include "plist/PropertyList.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const QString kCatalog = QStringLiteral("Catalog");
const QString kRecords = QStringLiteral("Records");
const QString kSettings = QStringLiteral("Settings");

// The input taken a little at a time; zeros once it runs out.
class Input {
public:
    explicit Input(const QByteArray &bytes) : m_bytes(bytes) {}
    quint8 byte() { return m_at < m_bytes.size() ? quint8(m_bytes.at(m_at++)) : 0; }
    bool flag() { return byte() & 1; }
    QByteArray take(qsizetype n)
    {
        const QByteArray part = m_bytes.mid(m_at, n);
        m_at += part.size();
        return part;
    }

    // Text a datafile rarely holds, or a piece of the input read as UTF-8.
    QString oddText()
    {
        switch (byte() % 12) {
        case 0: return QString();
        case 1: return QStringLiteral("<![CDATA[ x ]]> ]]>");
        case 2: return QStringLiteral("</dict>\n\t\t<key>Z</key>\n\t\t<dict>");
        case 3: return QStringLiteral("& &amp; < > \" ' &#38;");
        case 4: return QStringLiteral("\U0001F600 \U0001D11E \u00e9");
        case 5: return QString(int(byte()) * 97 + 1, QChar(u'a' + byte() % 26));
        case 6: return QStringLiteral("\n\t<key>Settings</key>\n\t<dict>\n");
        case 7: return QStringLiteral("line\n\t\t<key>x</key>\n");
        case 8: return QStringLiteral("<!-- not a comment -->");
        default: return QString::fromUtf8(take(byte() % 24));
        }
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray xml(const plist::Value &value)
{
    return plist::writeXml(value);
}

std::unique_ptr<DatafileDocument> readDocument(const QString &path)
{
    auto document = std::make_unique<DatafileDocument>();
    document->setFileType(DatafileDocument::desktopTypeName);
    if (!document->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, nullptr))
        return nullptr;
    document->setFileURL(path);
    return document;
}

// The records of a document in the order of their keys, as the file holds them.
std::vector<std::pair<QString, RecordDataPtr>> recordsInFileOrder(const DatafileDocument &document)
{
    std::vector<std::pair<QString, RecordDataPtr>> keyed;
    for (const auto &[key, record] : document.datafileRecords()->entries())
        keyed.emplace_back(key, record);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return keyed;
}

// A record's entries as the settings-only write takes them.
plist::DictionaryPtr storedEntries(const RecordData &record)
{
    plist::BorrowedEntries borrowed;
    record.borrowStoredEntries(borrowed);
    std::vector<plist::Dictionary::Entry> entries;
    for (const auto &[key, value] : borrowed)
        entries.emplace_back(*key, value->deepCopy());
    return plist::Dictionary::fromEntries(std::move(entries));
}

// A datafile described by the input, written whole to path, then changed as
// the settings-only write is meant for; spliced and written whole, the two agree.
void spliceDescribedDatafile(Input &in)
{
    const QString path = fuzz::scratchFile(QStringLiteral("described.nv3"), QByteArray());
    const QString wholePath = fuzz::scratchFile(QStringLiteral("whole.nv3"), QByteArray());
    DatafileDocument document;
    document.setFileType(DatafileDocument::desktopTypeName);
    document.setFileURL(path);

    QStringList fields;
    auto fieldList = plist::Array::make();
    for (int i = 0, n = in.byte() % 4; i < n; ++i) {
        const QString identifier = QStringLiteral("F%1 %2").arg(i).arg(in.oddText().left(8));
        fields.append(identifier);
        auto field = plist::Dictionary::make();
        field->insert(QStringLiteral("Identifier"), plist::Value(identifier));
        field->insert(QStringLiteral("Name"), plist::Value(in.oddText()));
        field->insert(QStringLiteral("Width"), plist::Value(double(in.byte())));
        fieldList->append(plist::Value(field));
    }
    if (!fields.isEmpty())
        document.datafileSettings()->dictionary()->insert(QStringLiteral("Fields"), plist::Value(fieldList));

    const int count = in.flag() ? in.byte() % 24 : in.byte() * 2;
    for (int i = 0; i < count; ++i) {
        auto record = RecordData::record();
        const quint8 shape = in.byte();
        if (shape & 1)
            record->setIdentifier(QStringLiteral("%1 %2").arg(in.oddText().left(40)).arg(i));
        if (shape & 2)
            record->setName(in.oddText());
        if (shape & 4)
            record->setTextString(in.oddText());
        for (const QString &field : fields)
            if (in.flag())
                record->fields()->insert(field, plist::Value(in.oddText()));
        if (shape & 8)
            record->setViewedDate(plist::Date{double(in.byte()) * 86400.5});
        if (document.datafileRecords()->recordForIdentifier(record->identifier()))
            continue;
        document.datafileRecords()->setRecordForIdentifier(record, record->identifier());
        document.datafileCatalog()->sortedArray()->append(
            plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(record->identifier())));
    }
    QString error;
    check(document.writeToURLOfTypeError(path, DatafileDocument::desktopTypeName, &error));

    // What the settings-only write is for: settings, the catalog's order, records shown.
    const std::shared_ptr<DatafileSettingsData> settings = document.datafileSettings();
    settings->setMode(in.flag() ? QStringLiteral("List") : QStringLiteral("Basic"));
    if (in.flag())
        settings->dictionary()->insert(QStringLiteral("Frame"), plist::Value(in.oddText()));
    if (in.flag())
        settings->dictionary()->remove(QStringLiteral("Fields"));
    const plist::ArrayPtr catalog = document.datafileCatalog()->sortedArray();
    for (int i = 0, n = in.byte() % 4; i < n && catalog->size() > 1; ++i) {
        const qsizetype from = in.byte() % catalog->size(), to = in.byte() % catalog->size();
        const plist::Value moved = catalog->value(from);
        catalog->removeAt(from);
        catalog->insert(to, moved);
    }
    const auto order = recordsInFileOrder(document);
    std::vector<DatafileSplice::Record> shown;
    QSet<QString> shownKeys;
    for (int i = 0, n = in.byte() % 5; i < n && !order.empty(); ++i) {
        const quint8 at = in.byte();
        const auto &[key, record] = order.at(at & 0x80 ? order.size() - 1 - at % order.size() : at % order.size());
        record->viewed();
        record->setViewedDate(plist::Date{record->viewedDate().secondsSinceReference + double(in.byte()) + 0.5});
        if (!shownKeys.contains(key)) {
            shownKeys.insert(key);
            shown.push_back({key, nullptr});
        }
    }
    for (DatafileSplice::Record &record : shown)
        record.entries = storedEntries(*document.datafileRecords()->recordForIdentifier(record.key));

    const std::optional<DiskIdentity> identity = DiskIdentity::ofFile(path);
    check(identity.has_value());
    const QByteArray whole = xml(plist::Value(document.datafileDictionary()));
    check(document.writeToURLOfTypeError(wholePath, DatafileDocument::desktopTypeName, &error));
    check(contents(wholePath) == whole);

    // Not the file the document knows: refused.
    DiskIdentity other = *identity;
    other.changed += 1;
    check(!DatafileSplice::plan(path, other, catalog, settings->dictionary(), shown));

    const DatafileSnapshot picture(settings->dictionary(), catalog, DatafileRecordsData());
    const auto splice = DatafileSplice::plan(path, *identity, picture.catalog(), picture.settings(), shown);
    // Refusing is always safe: the caller writes the file whole.
    if (!splice)
        return;
    for (const auto &[key, record] : order)
        check(splice->fileHoldsRecord(key));
    check(splice->write(path, &error));
    const QByteArray spliced = contents(path);
    check(spliced == whole);
    const auto again = readDocument(path);
    check(again != nullptr);
    const plist::DictionaryPtr read = again->datafileDictionary();
    const plist::DictionaryPtr written = document.datafileDictionary();
    check(xml(read->value(kRecords)) == xml(written->value(kRecords)));
    check(xml(read->value(kSettings)) == xml(written->value(kSettings)));

    // The settings alone put beside the file's catalog and records.
    const auto identityNow = DiskIdentity::ofFile(path);
    check(identityNow.has_value());
    const auto settingsOnly = DatafileSplice::planSettings(path, *identityNow, nullptr);
    if (!settingsOnly)
        return;
    const plist::DictionaryPtr fileSettings = settingsOnly->fileSettings();
    check(fileSettings && xml(plist::Value(fileSettings)) == xml(written->value(kSettings)));
    auto newSettings = fileSettings->deepCopy();
    newSettings->insert(QStringLiteral("Mode"), plist::Value(in.oddText()));
    settingsOnly->setSettings(newSettings);
    check(settingsOnly->write(path, &error));
    const auto root = plist::readXml(spliced);
    check(root && root->isDictionary());
    auto expected = root->toDictionary()->mutableCopy();
    expected->insert(kSettings, plist::Value(newSettings));
    check(contents(path) == xml(plist::Value(expected)));
}

// The input's own bytes as a datafile on disk, known to be the file it is.
void spliceInputFile(const QByteArray &bytes, Input &in)
{
    const QString path = fuzz::scratchFile(QStringLiteral("input.nv3"), bytes);
    plist::ReadNotes notes;
    const std::optional<plist::Value> root = plist::readXml(bytes, nullptr, &notes);
    // What a reader of it takes the file for, when it reads as a datafile's
    // parts: the splice must keep to it.
    const plist::Dictionary *top = root && !notes.collidingKeys ? root->dictionaryIf() : nullptr;
    const plist::Dictionary *records = top ? top->value(kRecords).dictionaryIf() : nullptr;
    const bool readable = records && top->value(kSettings).isDictionary();
    // As a document holds it whole, which alone it splices: the root's three
    // entries and nothing else, every record a dictionary.
    bool plain = readable && top->size() == (top->contains(kCatalog) ? 3 : 2);
    if (plain)
        for (const auto &entry : *records)
            plain = plain && entry.second.isDictionary();

    auto catalog = plist::Array::make();
    for (int i = 0, n = in.byte() % 3; i < n; ++i)
        catalog->append(plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(in.oddText())));
    auto settings = plist::Dictionary::make();
    settings->insert(QStringLiteral("Mode"), plist::Value(in.oddText()));
    std::vector<DatafileSplice::Record> shown;
    bool absent = false;  // a record the file does not hold
    QSet<QString> keys;
    for (int i = 0, n = in.byte() % 4; i < n; ++i) {
        const quint8 pick = in.byte();
        QString key = records && records->size() && pick < 200
                          ? records->entries().at(size_t(pick % records->size())).first
                          : in.oddText();
        if (keys.contains(key))
            continue;
        keys.insert(key);
        if (!records || !records->contains(key))
            absent = true;
        auto entries = plist::Dictionary::make();
        entries->insert(QStringLiteral("RecordName"), plist::Value(in.oddText()));
        entries->insert(QStringLiteral("RecordViewedDate"), plist::Value(plist::Date{double(pick) * 1000.25}));
        shown.push_back({key, entries});
    }

    std::optional<DiskIdentity> identity = DiskIdentity::ofFile(path);
    check(identity.has_value());
    QString error;
    if (const auto splice = DatafileSplice::plan(path, *identity, catalog, settings, shown)) {
        check(splice->write(path, &error));
        if (readable) {
            check(!absent);
            auto expected = top->mutableCopy();
            expected->insert(kCatalog, plist::Value(catalog));
            expected->insert(kSettings, plist::Value(settings));
            auto expectedRecords = records->mutableCopy();
            for (const DatafileSplice::Record &record : shown)
                expectedRecords->insert(record.key, plist::Value(record.entries));
            expected->insert(kRecords, plist::Value(expectedRecords));
            const std::optional<plist::Value> spliced = plist::readFile(path);
            check(spliced && xml(*spliced) == xml(plist::Value(expected)));
        } else if (root) {
            check(plist::readFile(path).has_value());
        }
        fuzz::scratchFile(QStringLiteral("input.nv3"), bytes);
        identity = DiskIdentity::ofFile(path);
        check(identity.has_value());
    }

    if (const auto splice = DatafileSplice::planSettings(path, *identity, nullptr)) {
        const plist::DictionaryPtr fileSettings = splice->fileSettings();
        if (plain) {
            check(fileSettings && xml(plist::Value(fileSettings)) == xml(top->value(kSettings)));
            for (const auto &entry : *records)
                check(splice->fileHoldsRecord(entry.first));
        }
        splice->setSettings(settings);
        check(splice->write(path, &error));
        if (readable) {
            auto expected = top->mutableCopy();
            expected->insert(kSettings, plist::Value(settings));
            const std::optional<plist::Value> spliced = plist::readFile(path);
            check(spliced && xml(*spliced) == xml(plist::Value(expected)));
        } else if (root) {
            check(plist::readFile(path).has_value());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::presenter().answer = Alert::SecondButtonReturn;
    // Reading asks as the editor has it asked: an alert, of the presenter above.
    DatafileDocument::setQuestionAsker([](Alert question) { return question.runModal(); });
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Input in(bytes);
    spliceDescribedDatafile(in);
    Input again(bytes.right(64));
    spliceInputFile(bytes, again);
    return 0;
}
