// The option button and the three search options it sets: the find mode, the
// entry style and the case option.
//
// A Linux window manager takes Alt-click (to move the window) and the Super
// key, and Ctrl is the key a person here calls Control; so besides its clicks
// the button has a menu of the three options (its arrow, or a right-click),
// which Edit > Find repeats.

#include "EditorSearchController.h"

#include "DatafileSettingsData.h"
#include "FindBoxImages.h"
#include "MenuBuilder.h"
#include "MenuItem.h"
#include "ModalPresenter.h"
#include "SearchRegistration.h"
#include "Strings.h"
#include "UserDefaults.h"
#include "WindowTracker.h"
#include "formats/SearchTerms.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace {

// The key of the preference that locks the option button's clicks and menu.
const QString kMagnifyingGlassDisabled = QStringLiteral("MagnifyingGlassDisabled");
// The stored find mode and the menu items' tags share this number. Find is written as 0, and a
// mode other than 1 is treated as Find.
constexpr qint64 kSelectMode = 1;

// Asked at each click and not kept, so a changed preference works at once. Only the tool tip has
// to be told, through searchOptionLockChanged.
bool optionButtonLocked()
{
    return UserDefaults::standardUserDefaults().boolForKey(kMagnifyingGlassDisabled);
}

QString toggleToolTip(bool locked)
{
    // Set as they are, not looked up in the string tables.
    return locked ? QStringLiteral("This button is disabled. See the last item in the Find sub-menu under the Edit menu.")
                  : QStringLiteral("Click to toggle between Find and Select.\nCtrl-click to toggle Case-sensitive "
                                   "searching.\nRight-click or click the arrow to choose Find or Select,\nClassic "
                                   "Norvane-style or Internet-style searching, and Case-sensitive\nsearching (also "
                                   "in the Find sub-menu under the Edit menu).");
}

// Where a press opens the button's menu.
QRect menuArrowRect(const QToolButton *button)
{
    // The style decides where the arrow lies, so it is asked instead of assuming a width. The
    // option has to describe the button as buildOptionMenu sets it up, with a menu and a separate
    // arrow, for the style to reserve room for one.
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    option.toolButtonStyle = button->toolButtonStyle();
    option.iconSize = button->iconSize();
    return button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, button);
}

}  // namespace

// ---- the option button

void EditorSearchController::buildOptionMenu()
{
    if (!m_findToggleButton)
        return;
    m_optionMenu = MenuBuilder::buildMenu(localizedString(QStringLiteral("Search Options")), optionMenuItems(),
                                          m_findToggleButton);
    m_optionMenu->setObjectName(QStringLiteral("findOptionMenu"));
    // Its items act on this window wherever the focus is.
    const auto items = m_optionMenu->actions();
    for (QAction *a : items) {
        if (auto *item = qobject_cast<MenuItem *>(a))
            item->setTarget(m_window);
    }
    // In this popup mode the arrow opens the menu while the rest of the button still clicks, which
    // leaves the click free for toggling.
    m_findToggleButton->setMenu(m_optionMenu);
    m_findToggleButton->setPopupMode(QToolButton::MenuButtonPopup);
    // An event filter sees a press before the button does. That is what lets a locked button's
    // arrow beep instead of opening the menu.
    m_findToggleButton->installEventFilter(this);
}

// Items of one group share an action and differ by their tag, which is the value to store.
// validateOptionItem compares the same action names, so a name changed here must change there too,
// or the tick is lost.
QList<MenuItemSpec> EditorSearchController::optionMenuItems()
{
    using S = MenuItemSpec;
    // The titles are read as Latin-1, so a character outside ASCII in a literal would come out
    // wrong from a UTF-8 source.
    const auto t = [](const char *title) { return localizedString(QString::fromLatin1(title)); };
    return {
        S::item(t("Find Mode"), QStringLiteral("chooseFindMode:"), QString(), 0, 0),
        S::item(t("Select Mode"), QStringLiteral("chooseFindMode:"), QString(), 0, kSelectMode),
        S::separator(),
        S::item(t("Classic Norvane-Style Searching"), QStringLiteral("chooseFindEntryStyle:"), QString(), 0,
                SearchTerms::ClassicEntryStyle),
        S::item(t("Internet-Style Searching"), QStringLiteral("chooseFindEntryStyle:"), QString(), 0,
                SearchTerms::InternetEntryStyle),
        S::separator(),
        S::item(t("Case-Sensitive Searching"), QStringLiteral("toggleCaseSensitiveSearches:")),
    };
}

// True means the event is used up and the button never sees it; false lets it through. A left
// click beside the arrow passes even when locked, since toggleFindButton gives the beep for it.
bool EditorSearchController::optionButtonEvent(QEvent *event)
{
    QToolButton *button = m_findToggleButton;
    if (!button || !m_optionMenu)
        return false;
    // A right-click opens the menu at the pointer. The event is used up in the locked case too,
    // after the beep.
    if (event->type() == QEvent::ContextMenu) {
        if (optionButtonLocked())
            Workspace::beep();
        else
            m_optionMenu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // The locked button's arrow beeps as its click does.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // The second press of a quick pair arrives as a double-click event, not as a press, so
        // both types are tested; otherwise the second one would still open a locked menu.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && optionButtonLocked() &&
            menuArrowRect(button).contains(mouse->position().toPoint())) {
            Workspace::beep();
            return true;
        }
    }
    return false;
}

// Brings the button, the arrows, the picture and the tool tip in line with the window's settings.
// It only reads the settings and so does not mark them as changed, unlike the choosing methods
// below.
void EditorSearchController::findBoxPrepared()
{
    if (!m_window)
        return;
    const auto s = m_window->settings();
    const qint64 mode = s->findDisplayState();
    if (m_findToggleButton)
        m_findToggleButton->setChecked(mode == kSelectMode);
    setArrowButtons(mode);
    setOptionImage(s->findEntryMode(), s->caseSensitiveSearches());
    searchOptionLockChanged();
}

void EditorSearchController::searchOptionLockChanged()
{
    if (m_findToggleButton)
        m_findToggleButton->setToolTip(toggleToolTip(optionButtonLocked()));
}

// Two options share one picture, so both must be known whenever either changes. Classic entry
// without case gives the Amper picture, Internet entry with case the QuotesCase one; a style other
// than classic counts as Internet.
void EditorSearchController::setOptionImage(qint64 entryMode, bool caseSensitive)
{
    const QString name = entryMode == SearchTerms::ClassicEntryStyle
                             ? (caseSensitive ? QStringLiteral("TB_C_findButtonAmperCase") : QStringLiteral("TB_C_findButtonAmper"))
                             : (caseSensitive ? QStringLiteral("TB_C_findButtonQuotesCase") : QStringLiteral("TB_C_findButtonQuotes"));
    FindBoxImages::setImages(m_findToggleButton, name, name);
}

// The same two buttons serve both modes: in Select mode the reverse button selects all records and
// the forward button those that match. Pictures and tool tips must therefore change together with
// the mode.
void EditorSearchController::setArrowButtons(qint64 findMode)
{
    const bool select = findMode == kSelectMode;
    // The second line names the keys of Find Next and Find Previous as this desktop writes them.
    const QString forwardKey = QLatin1Char('\n') + findMenuKey(QStringLiteral("forwardSearchForFindBoxText:"));
    // The key is joined on after the translation, so the sentence looked up stays the same
    // whatever the shortcut is.
    const QString reverseKey = QLatin1Char('\n') + findMenuKey(QStringLiteral("reverseSearchForFindBoxText:"));
    if (select) {
        FindBoxImages::setImages(m_reverseSearchButton, QStringLiteral("TB_C_selectAllButton"),
                                 QStringLiteral("TB_C_selectAllButtonDark"));
        FindBoxImages::setImages(m_forwardSearchButton, QStringLiteral("TB_C_selectButton"),
                                 QStringLiteral("TB_C_selectButtonDark"));
    } else {
        FindBoxImages::setImages(m_reverseSearchButton, QStringLiteral("TB_C_findBwd"), QStringLiteral("TB_C_findBwdDark"));
        FindBoxImages::setImages(m_forwardSearchButton, QStringLiteral("TB_C_findFwd"), QStringLiteral("TB_C_findFwdDark"));
    }
    if (m_reverseSearchButton)
        m_reverseSearchButton->setToolTip(
            localizedString(select ? QStringLiteral("Select ALL records.")
                                   : QStringLiteral("Perform reverse search for text in Find Box.")) +
            reverseKey);
    if (m_forwardSearchButton)
        m_forwardSearchButton->setToolTip(
            localizedString(select ? QStringLiteral("Select records that contain text in Find Box.")
                                   : QStringLiteral("Perform forward search for text in Find Box.")) +
            forwardKey);
}

// A checkable button has already flipped itself when its click is reported. The last step
// therefore sets it back from the settings, which matters after a locked click or one that changed
// another option.
void EditorSearchController::toggleFindButton(QObject *sender)
{
    Q_UNUSED(sender);
    EditorWindowController *w = m_window;
    if (!w)
        return;
    const auto s = w->settings();
    if (optionButtonLocked()) {
        Workspace::beep();
    } else {
        // Alt is tested first, so a click with both Alt and Ctrl changes the entry style and
        // leaves the case option alone. A click without these modifiers switches between Find and
        // Select.
        const Qt::KeyboardModifiers modifiers = WindowTracker::shared().currentEventModifiers();
        // Alt-click where the window manager lets it through; Ctrl-click as Super-click.
        if (modifiers & Qt::AltModifier)
            chooseFindEntryStyle(s->findEntryMode() == SearchTerms::InternetEntryStyle ? SearchTerms::ClassicEntryStyle
                                                                                       : SearchTerms::InternetEntryStyle);
        else if (modifiers & (Qt::MetaModifier | Qt::ControlModifier))
            toggleCaseSensitiveSearches();
        else
            chooseFindMode(s->findDisplayState() == kSelectMode ? 0 : kSelectMode);
    }
    // The button shows the mode, whatever the click changed.
    if (m_findToggleButton)
        m_findToggleButton->setChecked(s->findDisplayState() == kSelectMode);
}

// ---- the three options

void EditorSearchController::chooseFindMode(qint64 mode)
{
    if (!m_window)
        return;
    const auto s = m_window->settings();
    // Choosing the mode already in force leaves the settings unmarked, so it causes no needless
    // save.
    if (s->findDisplayState() != mode) {
        s->setFindDisplayState(mode);
        setArrowButtons(mode);
        s->setDatafileSettingsDidChange(true);
    }
    // Stands outside the test, because the button's own state can differ from the mode even when
    // the mode stays the same.
    if (m_findToggleButton)
        m_findToggleButton->setChecked(mode == kSelectMode);
}

void EditorSearchController::chooseFindEntryStyle(qint64 style)
{
    if (!m_window)
        return;
    const auto s = m_window->settings();
    // Choosing the current style again neither redraws the picture nor marks the settings as
    // changed.
    if (s->findEntryMode() == style)
        return;
    s->setFindEntryMode(style);
    setOptionImage(style, s->caseSensitiveSearches());
    s->setDatafileSettingsDidChange(true);
}

void EditorSearchController::toggleCaseSensitiveSearches()
{
    if (!m_window)
        return;
    const auto s = m_window->settings();
    s->setCaseSensitiveSearches(!s->caseSensitiveSearches());
    // Read back after the flip, so the picture shows the new case option beside the unchanged
    // entry style.
    setOptionImage(s->findEntryMode(), s->caseSensitiveSearches());
    s->setDatafileSettingsDidChange(true);
}

// The result tells whether the item can be used, which needs a window; the tick is set separately
// through the item's state.
bool EditorSearchController::validateOptionItem(ValidatedItem &item) const
{
    if (!m_window)
        return false;
    const auto s = m_window->settings();
    const QString action = item.action();
    bool on = false;
    // Both sides are first reduced to whether they mean Select, so exactly one of the two items is
    // ticked even for an unexpected stored number. With mode 0, the item tagged 0 compares false
    // with false and is on; the item tagged 1 compares false with true and is off.
    if (action == QLatin1String("chooseFindMode:"))
        on = (s->findDisplayState() == kSelectMode) == (item.tag() == kSelectMode);
    else if (action == QLatin1String("chooseFindEntryStyle:"))
        on = (s->findEntryMode() == SearchTerms::ClassicEntryStyle) == (item.tag() == SearchTerms::ClassicEntryStyle);
    else if (action == QLatin1String("toggleCaseSensitiveSearches:"))
        on = s->caseSensitiveSearches();
    // Checkable from the first look, also while off.
    if (auto *shown = qobject_cast<QAction *>(item.itemObject()))
        shown->setCheckable(true);
    // Set after the item was made checkable, since an action that is not checkable shows no tick.
    item.setState(on ? 1 : 0);
    return true;
}
