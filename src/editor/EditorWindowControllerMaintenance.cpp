// Record maintenance: deleting an empty record the user leaves, the
// whole-record sort, removing duplicate records and the values of deleted
// fields.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "SortCriteriaData.h"
#include "SubsetSortedData.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QHash>

#include <algorithm>
#include <QSet>

namespace {

const QString kIdentifier = QStringLiteral("Identifier");

QString stringValue(const plist::DictionaryPtr &fields, const QString &identifier)
{
    return fields ? fields->value(identifier).toString(QStringLiteral("")) : QStringLiteral("");
}

// The plain string of RTFD data, or nothing when it cannot be read.
std::optional<QString> rtfdString(const QByteArray &data)
{
    if (auto text = text::attributedStringFromRtfd(data))
        return text->string();
    return std::nullopt;
}

}  // namespace

void EditorWindowController::deleteIfEmptyRecordAtIndex(qint64 index)
{
    DatafileDocument *doc = document();
    // A deletion this window could not save is not made.
    if (!doc || g_isClone || !editsCanBeSaved() || selectedRecordCount() < 2)
        return;
    const RecordDataPtr record = recordAtIndex(index);
    if (!record || !isEmpty(record))
        return;
    const RecordDataPtr shown = g_currentRecord;
    const QString identifier = record->identifier();
    postWillDeleteRecords(doc, {identifier});
    doc->datafileRecords()->removeRecord(record);
    g_currentRecord.reset();
    if (m_editorTableController)
        m_editorTableController->reload();
    reloadStatusBar();
    setDatafileChanged();
    autoSaveChanges(true);
    if (shown && shown != record) {
        loadRecordAtIndex(indexOfRecordWithIdentifier(shown->identifier()));
    } else {
        // The record now at that position, or the first when the last one went.
        loadRecordAtIndex(index < selectedRecordCount() ? index : 0);
    }
    g_lastHitField = NoHitField;
    postDidDeleteRecords(doc, {identifier});
}

void EditorWindowController::sortDatafileByWholeRecord()
{
    if (!g_catalog)
        return;
    auto criteria = SortCriteriaData::criteria();
    criteria->setCompareSelector(SortCriteriaData::AllFieldsKind);
    g_catalog->setCriteria(criteria);
    g_catalog->sort();
}

qint64 EditorWindowController::stripDuplicateRecords(bool compareRTFD)
{
    DatafileDocument *doc = document();
    if (!doc || !g_catalog)
        return 0;
    const plist::ArrayPtr saved = g_catalog->pushCatalog();
    sortDatafileByWholeRecord();

    QStringList fieldIdentifiers;
    const plist::ArrayPtr definitions = settings()->fields();
    for (qsizetype i = 0; i < definitions->size(); ++i) {
        const plist::DictionaryPtr d = definitions->value(i).toDictionary();
        fieldIdentifiers.append(d ? d->value(kIdentifier).toString() : QString());
    }
    const auto duplicates = [&](const RecordDataPtr &a, const RecordDataPtr &b) {
        if (!a || !b)
            return false;
        const plist::DictionaryPtr fa = a->fields();
        const plist::DictionaryPtr fb = b->fields();
        for (const QString &identifier : fieldIdentifiers)
            if (stringValue(fa, identifier) != stringValue(fb, identifier))
                return false;
        if (!compareRTFD)
            return a->textString() == b->textString();
        const QByteArray ra = a->textRTFD();
        const QByteArray rb = b->textRTFD();
        if (ra.isEmpty() || rb.isEmpty())
            return a->textString() == b->textString();
        if (ra == rb)
            return true;
        const auto sa = rtfdString(ra);
        const auto sb = rtfdString(rb);
        return sa && sb && *sa == *sb;
    };

    // Records with the same values and text are compared with every one kept
    // before them, not only with their neighbour: the sort that orders them
    // may put a near duplicate ("ann" beside "Ann") between two equal ones.
    QStringList removed;
    QHash<size_t, QList<RecordDataPtr>> kept;
    const qint64 selected = selectedRecordCount();
    for (qint64 i = 0; i < selected; ++i) {
        const RecordDataPtr record = recordAtIndex(i);
        if (!record)
            continue;
        // Equal records hash alike; the comparison below settles it.
        size_t key = qHash(record->textString());
        const plist::DictionaryPtr values = record->fields();
        for (const QString &identifier : std::as_const(fieldIdentifiers)) {
            const plist::Value *value = values->find_ptr(identifier);
            const QString *text = value ? value->stringIf() : nullptr;
            key = qHash(text ? QStringView(*text) : QStringView(), key);
        }
        QList<RecordDataPtr> &group = kept[key];
        if (std::any_of(group.cbegin(), group.cend(), [&](const RecordDataPtr &k) { return duplicates(k, record); }))
            removed.append(record->identifier());
        else
            group.append(record);
    }
    // Every window (this one too) takes them from the catalog it shares and from its history.
    postWillDeleteRecords(doc, removed);
    for (const QString &identifier : std::as_const(removed)) {
        const RecordDataPtr record = recordForIdentifier(identifier);
        if (record) {
            if (record == g_currentRecord)
                g_currentRecord.reset();
            doc->datafileRecords()->removeRecord(record);
        }
    }
    if (!removed.isEmpty()) {
        goToLastRecord();
        goToFirstRecord();
        postDidDeleteRecords(doc, removed);
    } else {
        g_catalog->popCatalog(saved);
        g_catalog->rebuildSelectedIdentifiers();
    }
    return removed.size();
}

void EditorWindowController::removeDeletedFields()
{
    DatafileDocument *doc = document();
    if (!doc || !g_catalog)
        return;
    auto s = settings();
    if (s->mode() == QLatin1String("Basic") && m_editorTableController)
        m_editorTableController->selectRow(0);
    QSet<QString> identifiers;
    const plist::ArrayPtr definitions = s->fields();
    for (qsizetype i = 0; i < definitions->size(); ++i)
        if (const plist::DictionaryPtr d = definitions->value(i).toDictionary())
            identifiers.insert(d->value(kIdentifier).toString());
    const QString autoAddField = s->autoAddContentFieldID();
    for (qsizetype i = 0; i < g_catalog->count(); ++i) {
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
