// The shown record: reaching records through the catalog, loading a record into
// the window, writing the shown record back, the marks that make the datafile
// count as changed, the auto-save, the status line and the gate on typing in
// the Freeform Text Area.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "EditorStatusBar.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "FreeformTextView.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"
#include "platform/widgets/TextViewSupport.h"

#include <QMainWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUndoStack>

#include <algorithm>

namespace {

// How much of a plain text the Freeform Text Area shows (never half a surrogate pair).
qsizetype shownLength(const QString &text)
{
    qsizetype n = std::min(text.size(), FreeformTextView::kMostCharactersShown);
    if (n < text.size() && n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

}  // namespace

// ---- record access (the session's)

RecordDataPtr EditorWindowController::recordAtIndex(qint64 index) const
{
    return m_session->recordAtIndex(index);
}

RecordDataPtr EditorWindowController::recordAtCatalogIndex(qint64 index) const
{
    return m_session->recordAtCatalogIndex(index);
}

RecordDataPtr EditorWindowController::recordForIdentifier(const QString &identifier) const
{
    return m_session->recordForIdentifier(identifier);
}

QList<RecordDataPtr> EditorWindowController::recordsForIdentifiers(const QStringList &identifiers) const
{
    return m_session->recordsForIdentifiers(identifiers);
}

QStringList EditorWindowController::identifiersForRecords(const QList<RecordDataPtr> &records) const
{
    return m_session->identifiersForRecords(records);
}

qint64 EditorWindowController::indexOfCurrentRecord() const
{
    return m_session->indexOfShownRecord();
}

qint64 EditorWindowController::indexOfRecordWithIdentifier(const QString &identifier) const
{
    return m_session->indexOfRecordWithIdentifier(identifier);
}

qint64 EditorWindowController::lastIndex() const
{
    return m_session->lastIndex();
}

qint64 EditorWindowController::selectedRecordCount() const
{
    return m_session->selectedRecordCount();
}

bool EditorWindowController::isValidRecord(const RecordDataPtr &record) const
{
    return m_session->isValidRecord(record);
}

bool EditorWindowController::isEmpty(const RecordDataPtr &record) const
{
    return DatafileSession::isEmpty(record);
}

qint64 EditorWindowController::currentRecordNumberOfFields() const
{
    return m_session->fieldCount();
}

plist::DictionaryPtr EditorWindowController::fieldInformationAtIndex(qint64 index) const
{
    return m_session->fieldInformationAtIndex(index);
}

QString EditorWindowController::fieldNameForIdentifier(const QString &identifier) const
{
    return m_session->fieldNameForIdentifier(identifier);
}

QStringList EditorWindowController::fieldNames() const
{
    return m_session->fieldNames();
}

QList<qint64> EditorWindowController::emptyFieldList() const
{
    return m_session->emptyFieldList();
}

QString EditorWindowController::addressBlockText() const
{
    DatafileDocument *doc = document();
    return doc ? doc->addressBlockAtIndex(indexOfCurrentRecord()) : QString();
}

// ---- loading

void EditorWindowController::loadRecordAtIndex(qint64 index)
{
    m_session->showRecordAtIndex(index);
}

void EditorWindowController::loadRecord(const RecordDataPtr &record)
{
    m_session->showRecord(record);
}

void EditorWindowController::loadCurrentRecord()
{
    loadRecord(m_session->shownRecord());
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
    m_freeformTextView->setReadOnly(m_session->isClone());
    // 6.
    m_session->setShownRecord(record);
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
    const RecordDataPtr current = m_session->shownRecord();
    if (record != current && !m_session->isClone()) {
        // 2. and 3. The field values cleaned, the record to show stamped viewed.
        m_session->leaveShownRecordFor(record);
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
        m_session->setShownRecord(record);
}

void EditorWindowController::updateCurrentRecord()
{
    // A clone window shows what the main window writes; it never writes itself.
    if (m_session->isClone())
        return;
    if (tableViewActive() || isEditingField())
        endEditing();
    if (m_session->shownRecord()) {
        copyFreeformTextIntoRecord(m_session->shownRecord());
        shownRecordEdited();
    }
}

// ---- marks and saving

void EditorWindowController::setDatafileChanged()
{
    m_session->setDatafileChanged();
}

void EditorWindowController::setCurrentRecordDirty(bool dirty)
{
    m_session->setShownRecordDirty(dirty);
}

void EditorWindowController::autoSaveChanges(bool force)
{
    m_session->autoSaveChanges(force);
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
    return !m_session->nowSyncing() && !m_session->isClone() && editsCanBeSaved();
}

void EditorWindowController::textDidChange()
{
    if (m_session->isClone() || m_loadingRecord)
        return;
    if (m_session->shownRecord())
        m_session->shownRecord()->modified();
    // The palette shows the new modifier once; the size follows when the text is written back.
    if (!m_recordInfoShowsEdit) {
        m_recordInfoShowsEdit = true;
        shownRecordEdited();
    }
    m_session->setShownRecordDirty(true);
    setDatafileChanged();
    endRedoOfDocument();
}
