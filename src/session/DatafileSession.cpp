// The session's state, reading its records through the catalog, showing a
// record, the marks that make the datafile count as changed and the auto-save.

#include "DatafileSession.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "SubsetSortedData.h"

#include "platform/LockFile.h"
#include "platform/NotificationCenter.h"

namespace {

const QString kIdentifier = QStringLiteral("Identifier");
const QString kName = QStringLiteral("Name");
const QString kDidAdd = QStringLiteral("DidAddRecordNotification");

// Line feed, carriage return, tab, line separator and paragraph separator become
// spaces, in that order (a carriage return and line feed become two spaces).
QString cleanedFieldValue(const QString &value)
{
    // Each replacement swaps one character for one, so a value without these characters comes back
    // equal. leaveShownRecordFor uses that to tell whether anything has to be stored.
    QString cleaned = value;
    cleaned.replace(QChar(u'\n'), QChar(u' '));
    cleaned.replace(QChar(u'\r'), QChar(u' '));
    cleaned.replace(QChar(u'\t'), QChar(u' '));
    cleaned.replace(QChar(0x2028), QChar(u' '));
    cleaned.replace(QChar(0x2029), QChar(u' '));
    return cleaned;
}

QString fieldIdentifierOf(const plist::Value &definition)
{
    const plist::DictionaryPtr d = definition.toDictionary();
    return d ? d->value(kIdentifier).toString() : QString();
}

QString userInfoText(const plist::DictionaryPtr &userInfo, const QString &key)
{
    return userInfo ? userInfo->value(key).toString() : QString();
}

}  // namespace

DatafileSession::DatafileSession(DatafileDocument *document, QObject *parent) : QObject(parent)
{
    setDocument(document);
}

DatafileSession::~DatafileSession()
{
    // The observers capture this, so they must be gone before the session is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// However records come (a command, an import, another window) or go (a command,
// an empty record left, a bulk deletion), the catalog in use and the history follow.
void DatafileSession::setDocument(DatafileDocument *document)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Dropping the old observers first keeps a replaced document from still changing this
    // session's catalog, and also makes it valid to pass null.
    center.removeObserver(this);
    m_document = document;
    if (!document)
        return;
    center.addObserver(this, kDidAdd, document, [this](const Notification &n) {
        // A clone shares the catalog of its main window, which takes them in.
        if (m_isClone || !m_catalog)
            return;
        const QString after = userInfoText(n.userInfo, QStringLiteral("AfterIdentifier"));
        // A batch array takes precedence; the single "NewIdentifier" is read only when there is
        // none.
        const plist::ArrayPtr batch = n.userInfo ? n.userInfo->value(QStringLiteral("NewIdentifiers")).toArray() : nullptr;
        if (batch)
            m_catalog->insertIdentifiersAfterIdentifier(batch->strings(), after);
        else
            m_catalog->insertIdentifierAfterIdentifier(userInfoText(n.userInfo, QStringLiteral("NewIdentifier")), after);
    });
    center.addObserver(this, willDeleteNotification(), document, [this](const Notification &n) {
        const QSet<QString> identifiers = deletedIdentifiers(n.userInfo);
        // The history is trimmed before the catalog is checked, so a session without a catalog
        // also forgets the deleted records.
        removeFromViewedRecordList(identifiers);
        if (!m_catalog)
            return;
        if (identifiers.size() == 1)
            m_catalog->deleteIdentifier(*identifiers.cbegin());
        else
            m_catalog->deleteIdentifiers(identifiers);
    });
}

std::shared_ptr<DatafileSettingsData> DatafileSession::settings() const
{
    // Without a document the shared DatafileSettingsData::settings() stands in, which is why the
    // field methods below can be called on a session that has none.
    DatafileDocument *doc = document();
    return doc ? doc->datafileSettings() : DatafileSettingsData::settings();
}

void DatafileSession::setShownRecordDirty(bool dirty)
{
    // A clone ignores the mark, in either direction.
    if (!m_isClone)
        m_shownRecordDirty = dirty;
}

// ---- records

RecordDataPtr DatafileSession::recordAtIndex(qint64 index) const
{
    if (!m_catalog)
        return nullptr;
    // The index counts selected records only, unlike that of recordAtCatalogIndex, which goes to
    // the catalog's entries. A null identifier means there is nothing at that index.
    const QString identifier = m_catalog->selectedIdentifierAtIndex(index);
    if (identifier.isNull())
        return nullptr;
    return recordForIdentifier(identifier);
}

RecordDataPtr DatafileSession::recordAtCatalogIndex(qint64 index) const
{
    if (!m_catalog)
        return nullptr;
    const plist::DictionaryPtr entry = m_catalog->entryAtIndex(index);
    return entry ? recordForIdentifier(entry->value(kIdentifier).toString()) : nullptr;
}

RecordDataPtr DatafileSession::recordForIdentifier(const QString &identifier) const
{
    DatafileDocument *doc = document();
    if (!doc || identifier.isEmpty() || !doc->datafileRecords())
        return nullptr;
    return doc->datafileRecords()->recordForIdentifier(identifier);
}

QList<RecordDataPtr> DatafileSession::recordsForIdentifiers(const QStringList &identifiers) const
{
    DatafileDocument *doc = document();
    return doc ? doc->datafileRecords()->recordsForIdentifiers(identifiers) : QList<RecordDataPtr>();
}

QStringList DatafileSession::identifiersForRecords(const QList<RecordDataPtr> &records) const
{
    DatafileDocument *doc = document();
    return doc ? doc->datafileRecords()->identifiersForRecords(records) : QStringList();
}

qint64 DatafileSession::indexOfShownRecord() const
{
    if (!m_shownRecord || !m_catalog)
        return 0;
    const qint64 index = m_catalog->indexOfSelectedIdentifier(m_shownRecord->identifier());
    // 0 stands both for the first selected record and for "none shown or not selected". A caller
    // that must tell these apart should use indexOfRecordWithIdentifier, which passes QKNotFound
    // on.
    return index == QKNotFound ? 0 : index;
}

qint64 DatafileSession::indexOfRecordWithIdentifier(const QString &identifier) const
{
    return m_catalog ? m_catalog->indexOfSelectedIdentifier(identifier) : QKNotFound;
}

qint64 DatafileSession::selectedRecordCount() const
{
    return m_catalog ? m_catalog->countSelected() : 0;
}

bool DatafileSession::isValidRecord(const RecordDataPtr &record) const
{
    if (!record || !m_catalog)
        return false;
    // Being valid means being among the catalog's selected records; a record that exists in the
    // datafile but is not selected fails here.
    const QString identifier = record->identifier();
    return !identifier.isEmpty() && m_catalog->isSelectedIdentifier(identifier);
}

bool DatafileSession::isEmpty(const RecordDataPtr &record)
{
    // No record is not the same as an empty one, so null gives false.
    if (!record)
        return false;
    if (const plist::DictionaryPtr fields = record->fields()) {
        for (const QString &key : fields->keys()) {
            const plist::Value value = fields->value(key);
            // Only null and the empty string count as empty. A value of another type, even the
            // number 0, makes the record non-empty, and so does a string of spaces.
            if (!value.isNull() && !(value.isString() && value.toString().isEmpty()))
                return false;
        }
    }
    return record->isTextStringEmpty();
}

qint64 DatafileSession::fieldCount() const
{
    return settings()->fields()->size();
}

plist::DictionaryPtr DatafileSession::fieldInformationAtIndex(qint64 index) const
{
    const plist::ArrayPtr fields = settings()->fields();
    if (index < 0 || index >= fields->size())
        return nullptr;
    return fields->value(index).toDictionary();
}

QString DatafileSession::fieldNameForIdentifier(const QString &identifier) const
{
    const plist::ArrayPtr fields = settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr d = fields->value(i).toDictionary();
        // The first definition with the identifier wins. An unknown identifier and a field without
        // a name both give "".
        if (d && d->value(kIdentifier).toString() == identifier)
            return d->value(kName).toString(QStringLiteral(""));
    }
    return QStringLiteral("");
}

QStringList DatafileSession::fieldNames() const
{
    QStringList names;
    const plist::ArrayPtr fields = settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr d = fields->value(i).toDictionary();
        // A definition that is no dictionary still adds an entry, so a position in this list
        // matches the same position in the settings' fields and in fieldIdentifiers().
        names.append(d ? d->value(kName).toString(QStringLiteral("")) : QStringLiteral(""));
    }
    return names;
}

QStringList DatafileSession::fieldIdentifiers() const
{
    QStringList identifiers;
    const plist::ArrayPtr fields = settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i)
        identifiers.append(fieldIdentifierOf(fields->value(i)));
    return identifiers;
}

QList<qint64> DatafileSession::emptyFieldList() const
{
    const QStringList identifiers = fieldIdentifiers();
    QList<qint64> empty;
    const qint64 selected = selectedRecordCount();
    // Collects positions in the field list, not identifiers. The inner loop stops at the first
    // record with a value, so a field that is empty throughout costs a look at every selected
    // record. With no record selected, all fields are reported as empty.
    for (qsizetype f = 0; f < identifiers.size(); ++f) {
        bool allEmpty = true;
        for (qint64 i = 0; i < selected && allEmpty; ++i) {
            const RecordDataPtr r = recordAtIndex(i);
            // A record that cannot be read counts as having no value, so it does not keep a field
            // from being listed.
            const plist::Value value = r ? r->fields()->value(identifiers.at(f)) : plist::Value();
            allEmpty = value.isNull() || (value.isString() && value.toString().isEmpty());
        }
        if (allEmpty)
            empty.append(f);
    }
    return empty;
}

// ---- showing

void DatafileSession::showRecordAtIndex(qint64 index)
{
    RecordDataPtr record = recordAtIndex(index);
    if (!record) {
        // Falling back to the first record is tried once: at index 0 the call just returns, which
        // ends the recursion when there are no records.
        if (index != 0)
            showRecordAtIndex(0);
        return;
    }
    if (!isValidRecord(record)) {
        // A first selected record that cannot be shown ends it: nothing is shown.
        if (index == 0)
            return;
        showRecordAtIndex(0);
        // The fallback has shown the first record instead, so that one is fetched for the history
        // check below.
        record = recordAtIndex(0);
    } else {
        showRecord(record);
    }
    // Only a record that is shown goes into the history.
    if (record && record == m_shownRecord)
        insertInViewedRecordList(record);
}

void DatafileSession::showRecord(const RecordDataPtr &record)
{
    // This cannot loop with showRecordAtIndex, which calls back only with a record it has found
    // valid.
    if (!isValidRecord(record)) {
        showRecordAtIndex(0);
        return;
    }
    if (m_view) {
        m_view->presentRecord(record);
    } else {
        // Must come before the assignment, because leaveShownRecordFor takes the record being left
        // from m_shownRecord.
        leaveShownRecordFor(record);
        m_shownRecord = record;
    }
    // With a view, it depends on presentRecord whether the shown record changed; listeners are
    // told only if it is now the requested one.
    if (m_shownRecord == record)
        Q_EMIT shownRecordChanged(record);
}

void DatafileSession::leaveShownRecordFor(const RecordDataPtr &record)
{
    const RecordDataPtr current = m_shownRecord;
    // Showing the same record again neither cleans it nor counts as a view, and a clone does
    // neither for any record.
    if (record == current || m_isClone)
        return;
    if (current) {
        const plist::DictionaryPtr fields = current->fields();
        plist::DictionaryPtr cleaned;
        // Only fields defined in the settings are cleaned; values under other keys stay as they
        // are.
        const QStringList identifiers = fieldIdentifiers();
        for (const QString &identifier : identifiers) {
            const plist::Value value = fields->value(identifier);
            if (!value.isString() || value.toString().isEmpty())
                continue;
            const QString clean = cleanedFieldValue(value.toString());
            if (clean == value.toString())
                continue;
            // The copy is made at the first value that needs cleaning, so the record's own
            // dictionary is not altered in place and a clean record is not written. For example,
            // "Main St\nFloor 2" is stored as "Main St Floor 2".
            if (!cleaned)
                cleaned = plist::Value(fields).shallowCopy().toDictionary();
            cleaned->insert(identifier, plist::Value(clean));
            setDatafileChanged();
        }
        if (cleaned)
            current->setFields(cleaned);
    }
    // Null is allowed and means leaving the current record without showing another.
    if (record) {
        record->viewed();
        if (DatafileDocument *doc = document())
            doc->noteRecordViewed(record);
    }
}

// ---- marks and saving

void DatafileSession::setDatafileChanged()
{
    // Changes made by a clone or during a sync do not mark the document as edited.
    if (m_isClone || m_nowSyncing)
        return;
    if (DatafileDocument *doc = document())
        doc->updateChangeCount(Document::ChangeType::Done);
}

QString DatafileSession::shownAddressBlockText() const
{
    DatafileDocument *doc = document();
    // With no record shown, the index passed is 0, the same as for the first selected record.
    return doc ? doc->addressBlockAtIndex(indexOfShownRecord()) : QString();
}

void DatafileSession::writeBackShownRecordInPlace()
{
    // Without a view there is no typed text to write back, so nothing happens.
    if (m_view)
        m_view->writeBackTypedTextKeepingEditing();
}

void DatafileSession::autoSaveChanges(bool force)
{
    DatafileDocument *doc = document();
    // These conditions and canSaveChanges() hold back a forced save too.
    if (!doc || !settings()->autoSaveChanges() || m_nowSyncing || m_autoSaveSuspended || !editsCanBeSaved())
        return;
    if (!canSaveChanges())
        return;
    // Force skips only this test for something to save. The shown record's dirty mark counts on
    // its own, so a save can start although the document does not yet count as edited.
    if (!(force || doc->isDocumentEdited() || m_shownRecordDirty))
        return;
    doc->saveDocument(nullptr);
}
