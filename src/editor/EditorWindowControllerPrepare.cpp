// Preparing the window for its document, the record shown first, the find
// box's size, the Sort Tasks menu, the search-option lock texts and the size
// warning.

#include "EditorWindowController.h"

#include "Alert.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorSearchHook.h"
#include "EditorSplitter.h"
#include "EditorTableController.h"
#include "FreeformTextView.h"
#include "MenuBuilder.h"
#include "MenuItem.h"
#include "QKSharedController.h"
#include "QKStringMeasuringCategories.h"
#include "SortTasksMenu.h"
#include "SpellCheckedLineEdit.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "TextSpellChecking.h"
#include "UserDefaults.h"
#include "WindowFrame.h"
#include "WindowTracker.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>

#include <algorithm>

namespace {

const QString kBasic = QStringLiteral("Basic");
const QString kList = QStringLiteral("List");

// Lays the hidden window out now, so that its panes have their sizes before it shows.
void layOutNow(QWidget *widget)
{
    if (!widget)
        return;
    widget->ensurePolished();
    if (QLayout *layout = widget->layout())
        layout->activate();
    // Parents are laid out before their children, because a child's layout can only divide the
    // size its parent has given it. Child windows are skipped, as they are not placed by this
    // layout.
    for (QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            layOutNow(child);
}

}  // namespace

// Brings the window from its document's settings to its first shown record. The order matters: the
// catalog is set before the tables, the frame before the splitter, and the record is shown before
// the read-only state is settled and the change count cleared. Without a document nothing is done.
void EditorWindowController::prepare()
{
    DatafileDocument *doc = document();
    if (!doc)
        return;
    auto s = settings();
    QWidget *w = window();

    // 1. Dark mode.
    applyDarkMode();
    // 2.
    g_preparing = true;
    m_session->setPasswordChecked(false);
    // 3. Scale.
    g_currentScale = 1.0;
    // The index, the scale 1.0 and the menu tag 4 looked up below belong together; changing one
    // alone would tick an item that does not match the scale.
    g_currentScaleIndex = 4;
    if (QKSharedController *app = QKSharedController::mainController()) {
        if (QMenu *scaleMenu = app->scaleMenu()) {
            // The menu is filled first, since the item to be ticked is looked up in it next.
            fillScaleMenu(scaleMenu);
            g_currentScaleMenuItem = MenuBuilder::itemWithTag(scaleMenu, 4);
            if (g_currentScaleMenuItem)
                g_currentScaleMenuItem->setState(1);
        }
    }
    // 4. Viewed-record history.
    m_session->setMovingInViewedRecordList(true);
    // The history is emptied here and begun again with the first record once that is shown. The
    // flag set above keeps loads made in between out of it.
    m_session->resetViewedRecordList(nullptr);
    g_windowWillResize = false;
    // 5.
    SortTasksMenu::setupSortTasksMenu(this);
    setSearchOptionLock();
    adjustFindBox();
    m_session->setFieldsDeleted(false);
    // 6.
    m_session->setCatalog(doc->datafileCatalog());
    // 7. Tables.
    m_editorTableController->setupTables();
    // Any stored mode other than "List", an empty one included, gives the Basic table.
    m_editorTableController->changeMode(s->mode() == kList ? kList : kBasic);
    setToolbarViewButton(s->mode());
    // 8. Frame.
    const QString frame = currentViewFrame();
    // Without a stored frame the window's present one is stored; otherwise the stored one is
    // applied. Either way the window is then brought onto the screen, as a stored frame may come
    // from another screen arrangement.
    if (frame.isEmpty())
        setCurrentViewFrame(WindowFrame::frameStringOfWindow(w));
    else
        WindowFrame::setFrameFromString(w, frame);
    keepWindowOnScreen();
    // 9. Splitter.
    g_preparing = false;
    g_splitViewPrefsSet = false;
    // The splitter is set up from pane sizes, which a window not yet shown has only after this.
    layOutNow(w);
    setupSplitterView();
    // 10.
    registerObservers();
    // 11. First record.
    const qint64 first = m_session->recordToOpen();
    m_session->setSaveGateOpen(false);
    m_session->showRecordAtIndex(first);
    m_session->resetViewedRecordList(m_session->shownRecord());
    // 12.
    freshenWindowContentSettings();
    // 13. A datafile without fields shows its records as a list.
    if (m_session->fieldCount() == 0 && s->mode() == kBasic) {
        // The new mode goes into the settings as well, so that the table, the toolbar button and
        // the settings agree.
        s->setMode(kList);
        m_editorTableController->changeMode(kList);
        setToolbarViewButton(kList);
        m_editorTableController->reload();
    }
    // 14. Freeform Text Area.
    applySpellCheckingPreference();
    // With the window as context object, the connection ends when the window is destroyed. Changes
    // to other keys are ignored.
    connect(&UserDefaults::standardUserDefaults(), &UserDefaults::changed, this,
            [this](const QString &key) {
                if (key == QLatin1String("GeneralSpellCheckerOff"))
                    applySpellCheckingPreference();
            });
    m_freeformTextView->setImportsGraphics(!isMobile());
    {
        // Starting from the view's present palette keeps the text colour that applyDarkMode may
        // have set in step 1; only the background changes.
        QPalette palette = m_freeformTextView->palette();
        palette.setColor(QPalette::Base, s->backgroundFTAcolor());
        m_freeformTextView->setPalette(palette);
    }
    // 15. Find box buttons.
    if (m_editorSearchController)
        m_editorSearchController->findBoxPrepared();
    // 16.
    if (!m_session->isClone() && !m_countedOpen) {
        if (QKSharedController *app = QKSharedController::mainController())
            app->setOpenDatafileCount(app->openDatafileCount() + 1);
        // The flag keeps a window from being counted twice if it is prepared again. Clones are not
        // counted.
        m_countedOpen = true;
    }
    // 17.
    settleReadOnlyStateAndLockFile();
    // This follows the settling above because the lock shown depends on whether the session
    // refuses saving.
    showLockState(m_session->shownRecord());
    // 18. The palette is made with the first window; from now on loads enter the viewed-record history.
    recordInfoPaletteController();
    m_session->setMovingInViewedRecordList(false);
    // 20. The marks made while preparing do not leave the document edited.
    if (!m_session->isClone())
        doc->updateChangeCount(Document::ChangeType::Cleared);
    // 22.
    if (s->warnWhenTooLarge())
        warnWhenTooLarge();
}

void EditorWindowController::adjustFindBox()
{
    if (!m_searchField)
        return;
    auto s = settings();
    QFont font = s->findBoxFont();
    // Sizes above 36 points are cut to 36, so 48 gives 36. Zero or less leaves the font's own
    // size, as Qt accepts only point sizes above zero.
    const double size = std::min<double>(double(s->findBoxFontSize()), 36.0);
    if (size > 0)
        font.setPointSizeF(size);
    const float h = QKStringMeasuringCategories::heightOfStringWithFont(QStringLiteral("Tg"), font);
    // The font is set before measuring, so that the size hint and the metrics below both refer to
    // it and their difference is the frame alone.
    m_searchField->setFont(font);
    // The box keeps its frame around a text line of that height.
    const int frameExtra = qMax(0, m_searchField->sizeHint().height() - m_searchField->fontMetrics().height());
    // With a hint of 30, metrics of 20 and a text height of 22.6, the frame is 10 and the box
    // becomes 22 + 10 = 32 high; the fraction is dropped.
    m_searchField->setFixedHeight(int(h) + frameExtra);
    m_searchField->update();
}

void EditorWindowController::setSearchOptionLock()
{
    if (m_editorSearchController)
        m_editorSearchController->searchOptionLockChanged();
    QKSharedController *app = QKSharedController::mainController();
    MenuItem *lockItem = app ? app->magnifyingGlassToggleItem() : nullptr;
    if (!lockItem)
        return;
    // The title names what choosing the item will do, not the present state: while the button is
    // disabled it reads "Enable".
    if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("MagnifyingGlassDisabled"))) {
        lockItem->setTitle(localizedString(QStringLiteral("Enable Search Option Button")));
        lockItem->setToolTip(localizedString(QStringLiteral("Enable magnifying glass button.")));
    } else {
        lockItem->setTitle(localizedString(QStringLiteral("Disable Search Option Button")));
        lockItem->setToolTip(localizedString(QStringLiteral("Disable magnifying glass button.")));
    }
}

void EditorWindowController::warnWhenTooLarge()
{
    if (!settings()->warnWhenTooLarge())
        return;
    DatafileDocument *doc = document();
    const QString path = doc ? doc->fileURL() : QString();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const qint64 size = info.size();
    // This is 1,073,741,824 bytes. A file of exactly that size already warns; one byte less does
    // not.
    constexpr qint64 oneGB = qint64(1) << 30;
    if (size < oneGB)
        return;
    Alert alert;
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    // The second message begins above 1,610,612,736 bytes; a file of exactly that size still gets
    // the first.
    alert.setMessageText(localizedString(size <= oneGB + oneGB / 2 ? QStringLiteral("This datafile is over 1 GB in size.")
                                                                   : QStringLiteral("This datafile is over 1.5 GB in size.")));
    alert.setInformativeText(localizedString(QStringLiteral(
        "Warning: To avoid having this datafile become too large to open in Norvane Pro, you should consider splitting "
        "it into two or more smaller datafiles. See the User Guide article for the Split Datafile item in the File "
        "menu.")));
    // This waits for the answer, which is why prepare calls it as its very last step.
    alert.runModal();
}

void EditorWindowController::setTextFontToDefault()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString name = defaults.stringForKey(QStringLiteral("DefaultTextFontName"));
    const qint64 size = defaults.integerForKey(QStringLiteral("DefaultTextFontSize"));
    // The settings are changed only when a font name is stored and the size is positive, so name
    // and size are replaced together or not at all.
    if (defaults.objectForKey(QStringLiteral("DefaultTextFontName")).isNull() || size <= 0)
        return;
    auto s = settings();
    s->setTextFontName(name);
    s->setTextFontSize(size);
}

void EditorWindowController::rebuildCatalog()
{
    if (m_session->catalog())
        m_session->catalog()->rebuildCatalog(false);
}

// ---- dark mode

bool EditorWindowController::isDarkMode() const
{
    const plist::Value style = UserDefaults::standardUserDefaults().valueInGlobalDomain(QStringLiteral("AppleInterfaceStyle"));
    // The case is ignored, so "Dark" counts as well. A missing or non-text value means light.
    return style.isString() && style.toString().compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0;
}

void EditorWindowController::applySpellCheckingPreference()
{
    // The stored preference says "off", so it is turned round here.
    const bool on = !UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GeneralSpellCheckerOff"));
    if (m_freeformTextView)
        m_freeformTextView->spellChecking()->setContinuous(on);
    // The cast gives null for a missing or plain search field, which is then left alone.
    if (auto *findBox = qobject_cast<SpellCheckedLineEdit *>(m_searchField.data()))
        findBox->setContinuousSpellChecking(on);
}

void EditorWindowController::applyDarkMode()
{
    if (!m_freeformTextView || !isDarkMode())
        return;
    // The caret is drawn in the text colour: black, as the loaded text is.
    QPalette palette = m_freeformTextView->palette();
    palette.setColor(QPalette::Text, Qt::black);
    m_freeformTextView->setPalette(palette);
}
