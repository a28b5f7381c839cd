// The shown record: reaching records through the catalog, loading a record into
// the window, writing the shown record back, the marks that make the datafile
// count as changed, the auto-save, the status line and the gate on typing in
// the Freeform Text Area.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorStatusBar.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "FreeformTextView.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"
#include "text/TextViewSupport.h"

#include <QMainWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUndoStack>

#include <algorithm>

namespace {

const QString kIdentifier = QStringLiteral("Identifier");
const QString kName = QStringLiteral("Name");

// Line feed, carriage return, tab, line separator and paragraph separator become
// spaces, in that order (a carriage return and line feed become two spaces).
QString cleanedFieldValue(const QString &value)
{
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

// How much of a plain text the Freeform Text Area shows (never half a surrogate pair).
qsizetype shownLength(const QString &text)
{
    qsizetype n = std::min(text.size(), FreeformTextView::kMostCharactersShown);
    if (n < text.size() && n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

}  // namespace

// ---- record access

RecordDataPtr EditorWindowController::recordAtIndex(qint64 index) const
{
    if (!g_catalog)
        return nullptr;
    const QString identifier = g_catalog->selectedIdentifierAtIndex(index);
    if (identifier.isNull())
        return nullptr;
    return recordForIdentifier(identifier);
}

RecordDataPtr EditorWindowController::recordAtCatalogIndex(qint64 index) const
{
    if (!g_catalog)
        return nullptr;
    const plist::DictionaryPtr entry = g_catalog->entryAtIndex(index);
    return entry ? recordForIdentifier(entry->value(kIdentifier).toString()) : nullptr;
}

RecordDataPtr EditorWindowController::recordForIdentifier(const QString &identifier) const
{
    DatafileDocument *doc = document();
    if (!doc || identifier.isEmpty() || !doc->datafileRecords())
        return nullptr;
    return doc->datafileRecords()->recordForIdentifier(identifier);
}

QList<RecordDataPtr> EditorWindowController::recordsForIdentifiers(const QStringList &identifiers) const
{
    DatafileDocument *doc = document();
    return doc ? doc->datafileRecords()->recordsForIdentifiers(identifiers) : QList<RecordDataPtr>();
}

QStringList EditorWindowController::identifiersForRecords(const QList<RecordDataPtr> &records) const
{
    DatafileDocument *doc = document();
    return doc ? doc->datafileRecords()->identifiersForRecords(records) : QStringList();
}

qint64 EditorWindowController::indexOfCurrentRecord() const
{
    if (!g_currentRecord || !g_catalog)
        return 0;
    const qint64 index = g_catalog->indexOfSelectedIdentifier(g_currentRecord->identifier());
    return index == QKNotFound ? 0 : index;
}

qint64 EditorWindowController::indexOfRecordWithIdentifier(const QString &identifier) const
{
    return g_catalog ? g_catalog->indexOfSelectedIdentifier(identifier) : QKNotFound;
}

qint64 EditorWindowController::lastIndex() const
{
    return selectedRecordCount() - 1;
}

qint64 EditorWindowController::selectedRecordCount() const
{
    return g_catalog ? g_catalog->countSelected() : 0;
}

bool EditorWindowController::isValidRecord(const RecordDataPtr &record) const
{
    if (!record || !g_catalog)
        return false;
    const QString identifier = record->identifier();
    return !identifier.isEmpty() && g_catalog->isSelectedIdentifier(identifier);
}

bool EditorWindowController::isEmpty(const RecordDataPtr &record) const
{
    if (!record)
        return false;
    if (const plist::DictionaryPtr fields = record->fields()) {
        for (const QString &key : fields->keys()) {
            const plist::Value value = fields->value(key);
            if (!value.isNull() && !(value.isString() && value.toString().isEmpty()))
                return false;
        }
    }
    return record->textString().isEmpty();
}

qint64 EditorWindowController::currentRecordNumberOfFields() const
{
    return settings()->fields()->size();
}

plist::DictionaryPtr EditorWindowController::fieldInformationAtIndex(qint64 index) const
{
    const plist::ArrayPtr fields = settings()->fields();
    if (index < 0 || index >= fields->size())
        return nullptr;
    return fields->value(index).toDictionary();
}

QString EditorWindowController::fieldNameForIdentifier(const QString &identifier) const
{
    const plist::ArrayPtr fields = settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr d = fields->value(i).toDictionary();
        if (d && d->value(kIdentifier).toString() == identifier)
            return d->value(kName).toString(QStringLiteral(""));
    }
    return QStringLiteral("");
}

QStringList EditorWindowController::fieldNames() const
{
    QStringList names;
    const plist::ArrayPtr fields = settings()->fields();
    for (qsizetype i = 0; i < fields->size(); ++i) {
        const plist::DictionaryPtr d = fields->value(i).toDictionary();
        names.append(d ? d->value(kName).toString(QStringLiteral("")) : QStringLiteral(""));
    }
    return names;
}

QList<qint64> EditorWindowController::emptyFieldList() const
{
    const plist::ArrayPtr fields = settings()->fields();
    QList<qint64> empty;
    const qint64 selected = selectedRecordCount();
    for (qsizetype f = 0; f < fields->size(); ++f) {
        const QString identifier = fieldIdentifierOf(fields->value(f));
        bool allEmpty = true;
        for (qint64 i = 0; i < selected && allEmpty; ++i) {
            const RecordDataPtr r = recordAtIndex(i);
            const plist::Value value = r ? r->fields()->value(identifier) : plist::Value();
            allEmpty = value.isNull() || (value.isString() && value.toString().isEmpty());
        }
        if (allEmpty)
            empty.append(f);
    }
    return empty;
}

QString EditorWindowController::addressBlockText() const
{
    DatafileDocument *doc = document();
    return doc ? doc->addressBlockAtIndex(indexOfCurrentRecord()) : QString();
}

// ---- loading

void EditorWindowController::loadRecordAtIndex(qint64 index)
{
    RecordDataPtr record = recordAtIndex(index);
    if (!record) {
        if (index != 0)
            loadRecordAtIndex(0);
        return;
    }
    if (!isValidRecord(record)) {
        // A first selected record that cannot be shown ends it: nothing is shown.
        if (index == 0)
            return;
        loadRecordAtIndex(0);
        record = recordAtIndex(0);
    } else {
        _privateLoadValidatedRecord(record);
    }
    // Only a record that is shown goes into the history.
    if (record && record == g_currentRecord)
        insertInViewedRecordList(record);
}

void EditorWindowController::loadRecord(const RecordDataPtr &record)
{
    if (isValidRecord(record))
        _privateLoadValidatedRecord(record);
    else
        loadRecordAtIndex(0);
}

void EditorWindowController::loadCurrentRecord()
{
    loadRecord(g_currentRecord);
}

void EditorWindowController::_privateLoadValidatedRecord(const RecordDataPtr &record)
{
    // Without its window nothing can be shown.
    if (!record || !m_freeformTextView)
        return;
    m_loadingRecord = true;
    // 1.
    showLockState(record);
    // 2. The record being left is written back.
    saveIfDifferentRecord(record);
    // 3. and 4.
    showFreeformTextOfRecord(record);
    // 5.
    m_freeformTextView->setReadOnly(g_isClone);
    // 6.
    g_currentRecord = record;
    if (m_editorTableController) {
        m_editorTableController->reload();
        ZVTableView *list = m_editorTableController->listTableView();
        if (settings()->mode() == QLatin1String("List") && list && list->model())
            list->scrollTo(list->model()->index(int(indexOfCurrentRecord()), 0));
    }
    // 7.
    m_freeformTextView->setCaretLocation(0);
    // 8.
    reloadStatusBar();
    if (DatafileDocument *doc = document())
        doc->undoManager()->clear();
    m_freeformTextView->document()->clearUndoRedoStacks();
    if (QWidget *w = windowIfLoaded())
        w->update();
    // 9. Marking the links is no step the user can undo, and no change of the text:
    // an unchanged text is stored back as it came.
    if (settings()->automaticallyEnableLinks()) {
        activateFreeformLinks();
        m_freeformTextView->document()->clearUndoRedoStacks();
        m_freeformLoadedRevision = m_freeformTextView->revision();
    }
    m_loadingRecord = false;
    // 10.
    m_recordInfoShowsEdit = false;
    updateRecordInfoPalette();
    Q_EMIT recordShown(record);
}

// The old text goes whole, links and all, and the new one is read straight into
// the view. A text longer than the view shows is shown in part.
void EditorWindowController::showFreeformTextOfRecord(const RecordDataPtr &record)
{
    const QByteArray rtfd = isMobile() ? QByteArray() : record->textRTFD();
    const QString plain = record->textString();
    auto s = settings();
    const QFont font = s->textFont();
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QColor(Qt::black));
    bool styled = false;
    const bool whole = m_freeformTextView->replaceText([&](QTextDocument *doc) {
        text::ReadLimit limit{FreeformTextView::kMostCharactersShown};
        m_loadedRtfd = std::make_unique<text::StoredRtfd>(text::StoredRtfd::loadInto(rtfd, doc, &limit));
        if (m_loadedRtfd->isReadable()) {
            styled = true;
            return !limit.cut;
        }
        // Plain text in the datafile's text font, natural alignment (a new paragraph's), black.
        doc->setDefaultFont(font);
        QTextCursor cursor(doc);
        cursor.setBlockCharFormat(format);
        const qsizetype shown = shownLength(plain);
        cursor.insertText(shown == plain.size() ? plain : QString::fromRawData(plain.constData(), shown), format);
        return shown == plain.size();
    });
    m_freeformTextView->setShownInPart(!whole);
    m_freeformLoadedRevision = m_freeformTextView->revision();
    m_freeformCopiedInto.reset();
    if (styled)
        return;
    // On the datafile's background.
    m_freeformTextView->setCurrentCharFormat(format);
    QPalette palette = m_freeformTextView->palette();
    palette.setColor(QPalette::Base, s->backgroundFTAcolor());
    m_freeformTextView->setPalette(palette);
}

// ---- writing back

void EditorWindowController::copyFreeformTextIntoRecord(const RecordDataPtr &record)
{
    if (!record || !m_freeformTextView)
        return;
    // A text shown in part is not all of the record's: the record keeps its own.
    if (m_freeformTextView->isShownInPart())
        return;
    // Leaving a record copies its text twice; the second time nothing has changed.
    const quint64 revision = m_freeformTextView->revision();
    if (m_freeformCopiedInto.lock() == record && m_freeformCopiedRevision == revision)
        return;
    const text::TextStorage shown(m_freeformTextView->document());
    record->setTextString(shown.string());
    if (!isMobile()) {
        const bool changed = revision != m_freeformLoadedRevision;
        record->setTextRTFD(m_loadedRtfd ? m_loadedRtfd->dataToStore(shown, changed) : text::writeRtfd(shown));
    }
    m_freeformCopiedInto = record;
    m_freeformCopiedRevision = revision;
}

void EditorWindowController::saveIfDifferentRecord(const RecordDataPtr &record)
{
    const RecordDataPtr current = g_currentRecord;
    if (record != current && !g_isClone) {
        // 2. Cleaning.
        if (current) {
            const plist::DictionaryPtr fields = current->fields();
            plist::DictionaryPtr cleaned;
            const plist::ArrayPtr definitions = settings()->fields();
            for (qsizetype i = 0; i < definitions->size(); ++i) {
                const QString identifier = fieldIdentifierOf(definitions->value(i));
                const plist::Value value = fields->value(identifier);
                if (!value.isString() || value.toString().isEmpty())
                    continue;
                const QString clean = cleanedFieldValue(value.toString());
                if (clean == value.toString())
                    continue;
                if (!cleaned)
                    cleaned = plist::Value(fields).shallowCopy().toDictionary();
                cleaned->insert(identifier, plist::Value(clean));
                setDatafileChanged();
            }
            if (cleaned)
                current->setFields(cleaned);
        }
        // 3.
        if (record) {
            record->viewed();
            if (DatafileDocument *doc = document())
                doc->noteRecordViewed(record);
        }
        // 4. A cell in editing is committed; only a cell that was in editing is
        // put back into editing afterwards (a table merely holding the focus is not).
        const bool tableWasActive = isEditingField();
        if (tableWasActive || tableViewActive())
            endEditing();
        // 5.
        if (current) {
            const quint64 field = m_editorTableController ? m_editorTableController->currentField()
                                                          : EditorTableController::NoField;
            const qint64 row = indexOfCurrentRecord();
            copyFreeformTextIntoRecord(current);
            if (tableWasActive && m_editorTableController) {
                m_editorTableController->activateCurrentTable();
                if (!record) {
                    m_editorTableController->tableViewHit(nullptr);
                    if (settings()->mode() == QLatin1String("List") && field != EditorTableController::NoField)
                        m_editorTableController->editColumnRow(m_editorTableController->listTableView(), int(field),
                                                               int(row), false);
                }
            }
        }
    }
    // 6.
    if (record)
        g_currentRecord = record;
}

void EditorWindowController::updateCurrentRecord()
{
    // A clone window shows what the main window writes; it never writes itself.
    if (g_isClone)
        return;
    if (tableViewActive() || isEditingField())
        endEditing();
    if (g_currentRecord) {
        copyFreeformTextIntoRecord(g_currentRecord);
        shownRecordEdited();
    }
}

// ---- marks and saving

void EditorWindowController::setDatafileChanged()
{
    if (g_isClone || g_nowSyncing)
        return;
    if (DatafileDocument *doc = document())
        doc->updateChangeCount(Document::ChangeType::Done);
}

void EditorWindowController::setCurrentRecordDirty(bool dirty)
{
    if (g_isClone)
        return;
    g_currentRecordDirty = dirty;
}

void EditorWindowController::autoSaveChanges(bool force)
{
    DatafileDocument *doc = document();
    if (!doc || !settings()->autoSaveChanges() || !canSaveChanges() || !editsCanBeSaved() || g_nowSyncing ||
        m_autoSaveSuspended)
        return;
    if (!(force || doc->isDocumentEdited() || g_currentRecordDirty))
        return;
    doc->saveDocument(nullptr);
}

// ---- status line

void EditorWindowController::reloadStatusBar()
{
    if (!m_statusBar)
        return;
    m_statusBar->setRecordNumberTitle(
        Strings::localizedFormat(QStringLiteral("#%lu"), QStringLiteral("Localizable"), quint64(indexOfCurrentRecord() + 1)));
    const auto all = datafileCatalog();
    m_statusBar->setSelectionTitle(Strings::localizedFormat(QStringLiteral("%lu of %lu selected"), QStringLiteral("Localizable"),
                                                            quint64(selectedRecordCount()),
                                                            quint64(all ? all->count() : 0)));
}

// ---- the Freeform Text Area's delegate

bool EditorWindowController::textShouldBeginEditing() const
{
    return shownRecordTakesEdits();
}

bool EditorWindowController::textViewShouldChangeText() const
{
    return !g_nowSyncing && !g_isClone && editsCanBeSaved();
}

void EditorWindowController::textDidChange()
{
    if (g_isClone || m_loadingRecord)
        return;
    if (g_currentRecord)
        g_currentRecord->modified();
    // The palette shows the new modifier once; the size follows when the text is written back.
    if (!m_recordInfoShowsEdit) {
        m_recordInfoShowsEdit = true;
        shownRecordEdited();
    }
    g_currentRecordDirty = true;
    setDatafileChanged();
    endRedoOfDocument();
}
