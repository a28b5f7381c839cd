// The shown record in the window: showing the record the session shows,
// writing back what was typed, the status line and the gate on typing in the
// Freeform Text Area.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "EditorStatusBar.h"
#include "EditorTableController.h"
#include "EditorTableView.h"
#include "FreeformLineSort.h"
#include "FreeformLinks.h"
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

// ---- showing a record the session shows

void EditorWindowController::presentRecord(const RecordDataPtr &record)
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
            list->scrollTo(list->model()->index(int(m_session->indexOfShownRecord()), 0));
    }
    // 7.
    m_freeformTextView->setCaretLocation(0);
    // 8.
    reloadStatusBar();
    if (DatafileDocument *doc = document())
        doc->undoManager()->clear();
    m_freeformTextView->document()->clearUndoRedoStacks();
    // The window shows the record at once: each view that changed asks to be
    // drawn again. Drawing the whole window again (its toolbar, find box and
    // status line among it) took a third of a record move.
    // 9. Marking the links is no step the user can undo, and no change of the text:
    // an unchanged text is stored back as it came.
    if (settings()->automaticallyEnableLinks()) {
        FreeformLinks::activateFreeformLinks(this);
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
        // Decoded here only: a rich text's plain copy is no part of what the view shows.
        const QString plain = record->textString();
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
            const qint64 row = m_session->indexOfShownRecord();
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

// ---- status line

void EditorWindowController::reloadStatusBar()
{
    if (!m_statusBar)
        return;
    m_statusBar->setRecordNumberTitle(Strings::localizedFormat(QStringLiteral("#%lu"), QStringLiteral("Localizable"),
                                                               quint64(m_session->indexOfShownRecord() + 1)));
    const auto all = datafileCatalog();
    m_statusBar->setSelectionTitle(
        Strings::localizedFormat(QStringLiteral("%lu of %lu selected"), QStringLiteral("Localizable"),
                                 quint64(m_session->selectedRecordCount()), quint64(all ? all->count() : 0)));
}

// ---- the Freeform Text Area's delegate

bool EditorWindowController::textShouldBeginEditing() const
{
    return m_session->shownRecordTakesEdits();
}

bool EditorWindowController::textViewShouldChangeText() const
{
    return !m_session->nowSyncing() && !m_session->isClone() && m_session->editsCanBeSaved();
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
    m_session->setDatafileChanged();
    FreeformLineSort::endRedoOfDocument(document());
}
