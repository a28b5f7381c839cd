// The Freeform Text Area's display scale (fourteen steps, the shared Scale
// menu, the scale field of the status line).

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

// Sets the zoom of the Freeform Text Area to one of a fixed table of steps. Choosing a menu item,
// stepping up or down and going back to 100% all end in applyScaleFactor, which remembers the
// step, moves the check mark, writes the label to the status line and scales the view last. The
// menu belongs to the application, so it may be missing, and a window has to put its own step into
// it again with resetScaleMenu.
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

}  // namespace

double EditorWindowController::scaleFactorAt(quint64 index)
{
    // The index is unsigned, so one upper bound is enough. An index past the table gives factor
    // 1.0 here but an empty label in scaleLabelAt.
    return index < ScaleStepCount ? kScaleSteps[index].factor : 1.0;
}

QString EditorWindowController::scaleLabelAt(quint64 index)
{
    return index < ScaleStepCount ? QString::fromLatin1(kScaleSteps[index].label) : QString();
}

void EditorWindowController::fillScaleMenu(QMenu *menu)
{
    // A menu that has items already is left alone, so a second call adds no duplicates.
    if (!menu || !menu->isEmpty())
        return;
    QList<MenuItemSpec> items;
    // The tag is the index into kScaleSteps, which scaleFTA reads back: "150%" has tag 6.
    for (quint64 i = 0; i < ScaleStepCount; ++i)
        items.append(MenuItemSpec::item(scaleLabelAt(i), QStringLiteral("scaleFTA:"), QString(), 0, int(i)));
    MenuBuilder::addItems(menu, items);
}

void EditorWindowController::applyScaleFactor(quint64 index)
{
    g_currentScaleIndex = index;
    QMenu *menu = sharedScaleMenu();
    // The mark is taken off every step, not just the last one used here, since the menu may still
    // show another window's step.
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
    // A negative tag is raised to 0 before the cast; as a quint64, -1 would become a huge index.
    if (auto *item = qobject_cast<MenuItem *>(sender))
        applyScaleFactor(quint64(qMax(0, item->tag())));
}

void EditorWindowController::increaseScale(QObject *)
{
    // At 6400% the index is 13, and 13 + 1 reaches the count of 14, so it beeps and the step
    // stays.
    if (g_currentScaleIndex + 1 >= ScaleStepCount) {
        Workspace::beep();
        return;
    }
    applyScaleFactor(g_currentScaleIndex + 1);
}

void EditorWindowController::decreaseScale(QObject *)
{
    // Tested before subtracting, because 0 - 1 would wrap round in an unsigned index.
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
