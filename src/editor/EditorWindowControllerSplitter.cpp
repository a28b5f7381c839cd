// The splitter and the window frame stored per view mode, the progress sheet,
// the record info palette and adding a field definition.

#include "EditorWindowController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorProgressSheet.h"
#include "EditorSplitter.h"
#include "EditorTableController.h"
#include "FreeformTextView.h"
#include "RecordInfoPalette.h"
#include "Strings.h"
#include "WindowFrame.h"
#include "WindowTracker.h"

#include <QScrollBar>
#include <QUuid>

namespace {

// Keeps the split height and the window frame in the datafile's settings, one pair for List mode
// and one for every other mode. setupSplitterView puts the stored height into the panes and sets
// g_splitViewPrefsSet; from then on splitViewDidResizeSubviews stores each change. A clone window
// reads these values but never writes them. The rest passes progress messages to the sheet, if
// there is one, fills the record info palette and adds field definitions.
bool isListMode(const DatafileSettingsData &settings)
{
    return settings.mode() == QLatin1String("List");
}

// One provider serves all windows. It is built empty on first use, so it can be set at any time,
// and callers must test it before calling.
EditorWindowController::RecordInfoPaletteProvider &recordInfoPaletteProvider()
{
    static EditorWindowController::RecordInfoPaletteProvider provider;
    return provider;
}

}  // namespace

// ---- split height and frame

float EditorWindowController::currentSplitHeight() const
{
    auto s = settings();
    const float h = isListMode(*s) ? s->listSplitHeight() : s->basicSplitHeight();
    // The divider dragged to its minimum is stored as 20: the tables' pane opens collapsed.
    return h == 20.0f ? 0.0f : h;
}

void EditorWindowController::setCurrentSplitHeight(float height)
{
    if (m_session->isClone())
        return;
    auto s = settings();
    if (isListMode(*s))
        s->setListSplitHeight(height);
    else
        s->setBasicSplitHeight(height);
}

QString EditorWindowController::currentViewFrame() const
{
    auto s = settings();
    return isListMode(*s) ? s->listViewFrame() : s->basicViewFrame();
}

void EditorWindowController::setCurrentViewFrame(const QString &frame)
{
    if (m_session->isClone())
        return;
    auto s = settings();
    if (isListMode(*s))
        s->setListViewFramePreparing(frame, g_preparing);
    else
        s->setBasicViewFramePreparing(frame, g_preparing);
}

void EditorWindowController::setupSplitterView()
{
    if (!m_splitterView)
        return;
    m_splitterView->layOutPanes();
    const int H = m_splitterView->totalHeight();
    const int t = m_splitterView->dividerThickness();
    float h = currentSplitHeight();
    // A negative height stands for no usable stored value: the top pane's present height is stored
    // in its place.
    if (h < 0.0f) {
        const int top = m_splitterView->topHeight();
        setCurrentSplitHeight(float(top));
        // The panes keep their sizes; from here on only a change of them is stored.
        m_splitterView->setPaneHeights(top, qMax(0, H - t - top));
    } else {
        // At least 24 is left for the lower pane. With H 600 and a divider of 10 the limit is 566,
        // so a stored 580 becomes 566, is stored again, and the lower pane gets 24.
        const float limit = float(H) - float(t) - 24.0f;
        if (h > limit) {
            h = limit;
            setCurrentSplitHeight(h);
        }
        // In a very low window the limit can be negative: H 20 and a divider of 10 give -14, so
        // the top pane gets 0 and the lower one 10.
        const int top = qMax(0, int(h));
        m_splitterView->setPaneHeights(top, qMax(0, H - t - top));
        if (m_freeformTextView) {
            // Drawn again for the new size.
            m_freeformTextView->verticalScrollBar()->update();
            m_freeformTextView->viewport()->update();
        }
    }
    // Set last: until the first setup is done splitViewDidResizeSubviews stores nothing, so early
    // size changes can't overwrite the stored height.
    g_splitViewPrefsSet = true;
}

void EditorWindowController::splitViewDidResizeSubviews()
{
    if (!g_splitViewPrefsSet || !m_splitterView)
        return;
    // Stored as one less than the pane's height: a top pane of 21 is stored as 20, which
    // currentSplitHeight gives back as 0.
    setCurrentSplitHeight(float(m_splitterView->topHeight() - 1));
    if (QWidget *w = windowIfLoaded())
        setCurrentViewFrame(WindowFrame::frameStringOfWindow(w));
}

void EditorWindowController::changeSplitViewForNewFBDatafile()
{
    if (!m_splitterView || !m_editorTableController)
        return;
    // Moves the divider down by three list rows. With rows of 17 the top pane grows by 51, say
    // from 100 to 151, and the lower one shrinks from 300 to 249, but never below 0.
    const int L = int(3 * m_editorTableController->listViewRowHeight());
    const int top = m_splitterView->topHeight() + L;
    const int bottom = qMax(0, m_splitterView->bottomHeight() - L);
    m_splitterView->setPaneHeights(top, bottom);
}

QSize EditorWindowController::windowWillResizeToSize(const QSize &proposedSize)
{
    // The proposed size is accepted as it is; the call only notes it beside the window's size
    // before the change.
    g_windowWillResize = true;
    g_proposedFrameSize = proposedSize;
    if (QWidget *w = windowIfLoaded())
        g_currentFrameSize = w->size();
    return proposedSize;
}

// ---- progress sheet

void EditorWindowController::startIndeterminateProgressPanel(const QString &message)
{
    if (m_progressPanel)
        m_progressPanel->startIndeterminate(message);
}

void EditorWindowController::startUnthreadedIndeterminateProgressPanel(const QString &message)
{
    startIndeterminateProgressPanel(message);
}

void EditorWindowController::incrementProgressPanel(const QString &message)
{
    if (!m_progressPanel)
        return;
    m_progressPanel->setMessage(message);
    m_progressPanel->redisplayNow();
}

void EditorWindowController::startMailProgressPanel(const QString &message)
{
    // Set back even without a sheet, so a new mail run never starts from the last run's total.
    g_totalIncrements = 0.0;
    if (m_progressPanel)
        m_progressPanel->startDeterminate(message);
}

void EditorWindowController::incrementMailProgressPanel(const QString &message, quint64 fileCount)
{
    if (!m_progressPanel)
        return;
    m_progressPanel->increment(message, fileCount);
    // The sheet does the counting; this is a copy of its total, taken after the step was added.
    g_totalIncrements = m_progressPanel->totalIncrements();
}

void EditorWindowController::endIndeterminateProgressPanel()
{
    if (m_progressPanel)
        m_progressPanel->end();
}

// ---- the record info palette

void EditorWindowController::setRecordInfoPaletteProvider(RecordInfoPaletteProvider provider)
{
    recordInfoPaletteProvider() = std::move(provider);
}

RecordInfoPalette *EditorWindowController::recordInfoPaletteController() const
{
    const RecordInfoPaletteProvider &provider = recordInfoPaletteProvider();
    // Calling an empty std::function throws, so without a provider the answer is null and
    // updateRecordInfoPalette does nothing.
    return provider ? provider() : nullptr;
}

void EditorWindowController::updateRecordInfoPalette()
{
    if (RecordInfoPalette *palette = recordInfoPaletteController())
        palette->setRecordInfo(m_session->shownRecordInfo());
}

void EditorWindowController::shownRecordEdited()
{
    QWidget *w = windowIfLoaded();
    // Windows share the palette's provider, so an edit in a window that is not the main one must
    // not replace what the palette shows. updateRecordInfoPalette itself makes no such test.
    if (w && WindowTracker::shared().mainWindow() == w)
        updateRecordInfoPalette();
}

// ---- fields

void EditorWindowController::addField(const QString &name)
{
    // Editing ends before the list changes: the new field goes in at 0 and moves every other
    // field's index up by one, so a cell being edited in field 2 would belong to field 3.
    endEditing();
    auto s = settings();
    plist::ArrayPtr fields = s->fields();
    // The array is fetched again after storing an empty one, because the insert below is not
    // followed by setFields and relies on working on the array the settings hold.
    if (!s->settingExistsForKey(DatafileSettingsKey::fields)) {
        s->setFields(plist::Array::make());
        fields = s->fields();
    }
    auto definition = plist::Dictionary::make();
    // A fresh identifier for each field keeps two fields of the same name apart.
    definition->insert(QStringLiteral("Identifier"),
                       plist::Value(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    definition->insert(QStringLiteral("Name"), plist::Value(name));
    definition->insert(QStringLiteral("Width"), plist::Value(150.0));
    fields->insert(0, plist::Value(definition));
}
