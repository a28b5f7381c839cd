// The Freeform Text Area's display scale (fourteen steps, the shared Scale
// menu, the scale field of the status line) and the commands that bring the
// freeform text back to the datafile's default font and colours.

#include "EditorWindowController.h"

#include "DatafileSettingsData.h"
#include "EditorTableController.h"
#include "FreeformTextView.h"
#include "MenuBuilder.h"
#include "MenuItem.h"
#include "ModalPresenter.h"
#include "QKSharedController.h"
#include "TextFormatting.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"
#include "text/TextAttributes.h"

#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

#include <array>

namespace {

struct ScaleStep {
    double factor;
    const char *label;
};

constexpr std::array<ScaleStep, EditorWindowController::ScaleStepCount> kScaleSteps = {{
    {0.1, "10%"}, {0.25, "25%"}, {0.5, "50%"}, {0.75, "75%"}, {1.0, "100%"}, {1.25, "125%"}, {1.5, "150%"},
    {2.0, "200%"}, {4.0, "400%"}, {8.0, "800%"}, {16.0, "1600%"}, {24.0, "2400%"}, {32.0, "3200%"}, {64.0, "6400%"},
}};

QMenu *sharedScaleMenu()
{
    QKSharedController *app = QKSharedController::mainController();
    return app ? app->scaleMenu() : nullptr;
}

// Changes every selected record's stored rich text; records without readable
// rich text are passed over. Mobile datafiles keep no rich text.
template <typename Change>
void changeStoredRichText(EditorWindowController *w, Change change)
{
    const qint64 count = w->selectedRecordCount();
    for (qint64 i = 0; i < count; ++i) {
        const RecordDataPtr record = w->recordAtIndex(i);
        // A locked record keeps its text.
        const QByteArray rtfd = record && !record->recordLocked() ? record->textRTFD() : QByteArray();
        if (rtfd.isEmpty())
            continue;
        text::DocumentAttributes attributes;
        std::optional<text::AttributedString> rich = text::attributedStringFromRtfd(rtfd, &attributes);
        if (!rich)
            continue;
        change(*rich);
        record->setTextRTFD(text::writeRtfd(*rich, attributes));
        record->setTextString(rich->string());
    }
}

}  // namespace

double EditorWindowController::scaleFactorAt(quint64 index)
{
    return index < ScaleStepCount ? kScaleSteps[index].factor : 1.0;
}

QString EditorWindowController::scaleLabelAt(quint64 index)
{
    return index < ScaleStepCount ? QString::fromLatin1(kScaleSteps[index].label) : QString();
}

void EditorWindowController::fillScaleMenu(QMenu *menu)
{
    if (!menu || !menu->isEmpty())
        return;
    QList<MenuItemSpec> items;
    for (quint64 i = 0; i < ScaleStepCount; ++i)
        items.append(MenuItemSpec::item(scaleLabelAt(i), QStringLiteral("scaleFTA:"), QString(), 0, int(i)));
    MenuBuilder::addItems(menu, items);
}

void EditorWindowController::applyScaleFactor(quint64 index)
{
    g_currentScaleIndex = index;
    QMenu *menu = sharedScaleMenu();
    for (int tag = 0; menu && tag < int(ScaleStepCount); ++tag) {
        if (MenuItem *item = MenuBuilder::itemWithTag(menu, tag))
            item->setState(0);
    }
    const double factor = scaleFactorAt(index);
    // The shared menu and the scale field show the window's step, whether it
    // changed or not (the window became main again).
    g_currentScaleMenuItem = menu ? MenuBuilder::itemWithTag(menu, int(index)) : nullptr;
    if (g_currentScaleMenuItem && index < ScaleStepCount)
        g_currentScaleMenuItem->setState(1);
    if (m_scaleInfo)
        m_scaleInfo->setText(scaleLabelAt(index));
    if (factor == g_currentScale)
        return;
    g_currentScale = factor;
    if (m_freeformTextView)
        m_freeformTextView->setDisplayScale(factor);
}

void EditorWindowController::scaleFTA(QObject *sender)
{
    if (auto *item = qobject_cast<MenuItem *>(sender))
        applyScaleFactor(quint64(qMax(0, item->tag())));
}

void EditorWindowController::increaseScale(QObject *)
{
    if (g_currentScaleIndex + 1 >= ScaleStepCount) {
        Workspace::beep();
        return;
    }
    applyScaleFactor(g_currentScaleIndex + 1);
}

void EditorWindowController::decreaseScale(QObject *)
{
    if (g_currentScaleIndex == 0) {
        Workspace::beep();
        return;
    }
    applyScaleFactor(g_currentScaleIndex - 1);
}

void EditorWindowController::setScaleToOneHundred()
{
    applyScaleFactor(HundredPercentScaleIndex);
}

void EditorWindowController::resetScaleMenu()
{
    applyScaleFactor(g_currentScaleIndex);
}

// ---- the default font and colours

void EditorWindowController::stripAnomalousBackgroundColors(QObject *)
{
    if (isMobile() || m_session->isClone() || !editsCanBeSaved())
        return;
    updateCurrentRecord();
    changeStoredRichText(this, [](text::AttributedString &rich) {
        rich.removeAttribute(text::Attribute::BackgroundColor, {0, rich.length()});
    });
    if (m_freeformTextView) {
        QPalette palette = m_freeformTextView->palette();
        palette.setColor(QPalette::Base, settings()->backgroundFTAcolor());
        m_freeformTextView->setPalette(palette);
    }
    setDatafileChanged();
    if (m_editorTableController)
        m_editorTableController->reload();
    // The shown record's text as now stored.
    loadCurrentRecord();
}

void EditorWindowController::changeAllToDefaultFont(QObject *)
{
    if (isMobile() || m_session->isClone() || !editsCanBeSaved())
        return;
    updateCurrentRecord();
    const QFont font = settings()->textFont();
    changeStoredRichText(this, [&font](text::AttributedString &rich) {
        const text::TextRange all{0, rich.length()};
        for (text::Attribute a : {text::Attribute::ForegroundColor, text::Attribute::BackgroundColor,
                                  text::Attribute::Underline, text::Attribute::Shadow, text::Attribute::Font})
            rich.removeAttribute(a, all);
        QTextCharFormat f;
        f.setFontFamilies(QStringList{font.family()});
        f.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : 12.0);
        rich.addAttributes(f, all);
    });
    setDatafileChanged();
    if (m_editorTableController)
        m_editorTableController->reload();
    loadCurrentRecord();
    changeCurrentRecordToDefaultFont(nullptr);
}

void EditorWindowController::changeCurrentRecordToDefaultFont(QObject *)
{
    FreeformTextView *view = m_freeformTextView;
    if (!view || isMobile() || !view->editingAllowed())
        return;
    QTextCursor all(view->document());
    all.beginEditBlock();
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        QTextCursor paragraph(block);
        QTextBlockFormat f = block.blockFormat();
        f.clearProperty(QTextFormat::BlockAlignment);
        paragraph.setBlockFormat(f);
    }
    applyDefaultFontToFreeformRange(0, view->document()->characterCount() - 1, DefaultFontUse::KeepShadow);
    all.endEditBlock();
    // What is typed next is in the datafile's font and black too.
    QTextCharFormat typing = view->currentCharFormat();
    typing.setFontFamilies(QStringList{settings()->textFont().family()});
    typing.setFontPointSize(settings()->textFont().pointSizeF() > 0 ? settings()->textFont().pointSizeF() : 12.0);
    typing.setForeground(QColor(Qt::black));
    typing.clearProperty(QTextFormat::BackgroundBrush);
    view->setCurrentCharFormat(typing);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, settings()->backgroundFTAcolor());
    view->setPalette(palette);
    setDatafileChanged();
    if (m_editorTableController)
        m_editorTableController->reload();
}

void EditorWindowController::changeSelectedTextToDefaultFontAndRuler(QObject *)
{
    FreeformTextView *view = m_freeformTextView;
    if (!view || !freeformTextAreaActive() || !view->editingAllowed())
        return;
    const QTextCursor selection = view->textCursor();
    QTextCursor edit(view->document());
    edit.beginEditBlock();
    // The default paragraph style (what a new find box has) onto the selected paragraphs.
    QTextCursor paragraphs = selection;
    paragraphs.setBlockFormat(QTextBlockFormat());
    applyDefaultFontToFreeformRange(selection.selectionStart(), selection.selectionEnd(), DefaultFontUse::Reset);
    edit.endEditBlock();
    setDatafileChanged();
}
