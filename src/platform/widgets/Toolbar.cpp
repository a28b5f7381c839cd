/*
 * Shows a delegate's items in a QToolBar and keeps arrangement, look and visibility in step with
 * the user defaults and with other live toolbars of the same identifier. Inserting, removing and
 * moving all end in setItemIdentifiers(), which replaces m_items, rebuilds the bar, saves and
 * emits itemsChanged(). rebuild() discards the item widgets and makes new ones from m_items, so
 * lasting state belongs in the items or the Toolbar. attach() has to set the window and the bar
 * before it loads the configuration, because rebuild() does nothing without a bar.
 * m_applyingShared marks a configuration being taken in, so that it is not saved and shared again.
 * One scheduler for the whole process validates the items of the live toolbars.
 */
#include "Toolbar.h"

#include "ActionRouter.h"
#include "IconTheme.h"
#include "MenuItem.h"
#include "Sheets.h"
#include "ToolbarCustomizationPalette.h"
#include "UserDefaults.h"
#include "WindowTracker.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Dynamic property on the top-level window that points back to its Toolbar; attach() sets it,
// detach() clears it and toolbarForWindow() reads it.
const char kToolbarProperty[] = "norvaneToolbar";
// These four keys are the saved format: configurationDictionary() writes them and
// setConfigurationFromDictionary() reads them, so renaming one loses that part of existing
// configurations.
const QString kItemIdentifiersKey = QStringLiteral("TB Item Identifiers");
const QString kDisplayModeKey = QStringLiteral("TB Display Mode");
const QString kSizeModeKey = QStringLiteral("TB Size Mode");
const QString kIsShownKey = QStringLiteral("TB Is Shown");

// The Toolbar constructor adds to this list and the destructor removes from it. Validation and the
// sharing of configurations both find their toolbars here.
QList<Toolbar *> &liveToolbars()
{
    static QList<Toolbar *> toolbars;
    return toolbars;
}

// Revalidates every shown toolbar on the next turn of the event loop after
// something its items may depend on changed.
class ValidationScheduler : public QObject {
public:
    static ValidationScheduler &shared()
    {
        // Made on first use, by the first Toolbar constructor, and never deleted, so its timer and
        // connections are not torn down by static destruction at exit.
        static ValidationScheduler *scheduler = new ValidationScheduler;
        return *scheduler;
    }

    void schedule()
    {
        // Requests made while the timer is pending are folded into the one pass already due: a
        // mouse release that also moves the focus validates the toolbars once, not twice.
        if (!m_timer.isActive())
            m_timer.start();
    }

protected:
    // Installed on the application object, so it sees the events of all its widgets. It reacts to
    // releases rather than presses, when the input has had its effect.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::FocusIn:
        case QEvent::WindowActivate:
            schedule();
            break;
        default:
            break;
        }
        // The filter only watches; returning true would swallow the event before its receiver got
        // it.
        return false;
    }

private:
    ValidationScheduler()
    {
        m_timer.setSingleShot(true);
        // A zero interval fires once control is back in the event loop, after the handlers of the
        // triggering event have run, so validation sees the state they left.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [] {
            const auto toolbars = liveToolbars();
            for (Toolbar *t : toolbars) {
                // isVisible() is the toolbar's own shown flag, not the state of a widget. Hidden
                // toolbars are skipped here and caught up by setVisible(true), which schedules a
                // pass.
                if (t->window() && t->isVisible())
                    t->validateVisibleItems();
            }
        });
        connect(&ActionRouter::shared(), &ActionRouter::validationNeeded, this, [this] { schedule(); });
        connect(&WindowTracker::shared(), &WindowTracker::keyWindowChanged, this, [this] { schedule(); });
        connect(&WindowTracker::shared(), &WindowTracker::mainWindowChanged, this, [this] { schedule(); });
        // The filter needs the application object to exist when the first toolbar is made; the
        // connections above work without it.
        if (qApp)
            qApp->installEventFilter(this);
    }

    QTimer m_timer;
};

Qt::ToolButtonStyle buttonStyle(Toolbar::DisplayMode mode)
{
    switch (mode) {
    case Toolbar::DisplayModeIconOnly: return Qt::ToolButtonIconOnly;
    case Toolbar::DisplayModeLabelOnly: return Qt::ToolButtonTextOnly;
    // DisplayModeDefault lands here with DisplayModeIconAndLabel, so a toolbar with no chosen mode
    // shows both icon and text.
    default: return Qt::ToolButtonTextUnderIcon;
    }
}

// A label as a tool button shows it: the button takes "&" for a mnemonic marker.
QString buttonText(const QString &label)
{
    // "Find & Replace" becomes "Find && Replace", which the button draws with a single "&". QLabel
    // texts in this class are set without this doubling.
    return QString(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The key of the menu item that sends the action, as this desktop writes it:
// the item of window's own menus first, else any; empty when none has a key.
QString menuKeyFor(const QString &action, const QObject *window)
{
    if (action.isEmpty())
        return QString();
    QString anyKey;
    const auto items = MenuItem::allItems();
    for (const MenuItem *menuItem : items) {
        if (menuItem->actionName() != action || menuItem->shortcut().isEmpty())
            continue;
        const QString key = menuItem->shortcut().toString(QKeySequence::NativeText);
        // Ownership is read from the parent chain: a menu item belongs to the window if the window
        // is one of its ancestors. With a null window nothing matches and the first key found is
        // used.
        for (const QObject *o = menuItem; o; o = o->parent())
            if (o == window)
                return key;
        // Only the first key found elsewhere is kept, and the search goes on, since a later item
        // may belong to the window and takes precedence.
        if (anyKey.isEmpty())
            anyKey = key;
    }
    return anyKey;
}

// The items' tool tips end with their key as the other desktop names it
// ("Command-Shift-V"), a key no keyboard here has; shown, that line gives way to
// the key the menus give the same action, or goes when they give it none.
QString shownToolTip(const ToolbarItemPtr &item, const QObject *window)
{
    QString tip = item->toolTip();
    const qsizetype lineStart = tip.lastIndexOf(QLatin1Char('\n'));
    // Only the last line is tested, and only if there is a line break before it. A tip of a single
    // line is returned as it is, even if it starts with "Command-".
    if (lineStart < 0 || !QStringView(tip).mid(lineStart + 1).startsWith(QLatin1String("Command-")))
        return tip;
    // Cuts the line break along with the key line. "Paste\nCommand-V" becomes "Paste", then
    // "Paste\nCtrl+V" if the menus show that key for the action, and stays "Paste" if they have
    // none.
    tip.truncate(lineStart);
    const QString key = menuKeyFor(item->action(), window);
    return key.isEmpty() ? tip : tip + QLatin1Char('\n') + key;
}

// One placed item: its button(s) or view, and its label.
class ToolbarItemWidget : public QWidget {
public:
    // Builds one of three forms: a row of buttons for a group, the item's own view, or a single
    // button. Display and size mode are read only here, which is why a change of either needs a
    // rebuild of the bar.
    ToolbarItemWidget(const ToolbarItemPtr &item, Toolbar *toolbar, QWidget *parent)
        : QWidget(parent), m_item(item), m_toolbar(toolbar)
    {
        setObjectName(item->itemIdentifier());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(2, 0, 2, 0);
        column->setSpacing(0);
        const Toolbar::DisplayMode mode = toolbar->displayMode();
        const int iconSide = toolbar->sizeMode() == Toolbar::SizeModeSmall ? 24 : 32;

        if (item->isGroup()) {
            auto *row = new QHBoxLayout;
            row->setSpacing(0);
            const auto subs = item->subitems();
            for (const ToolbarItemPtr &sub : subs) {
                // Group members never carry text under their icons; the group's own label goes
                // below the whole row instead. In text-only mode the members show their text, as
                // they would otherwise have nothing to show.
                QToolButton *b = makeButton(sub, mode == Toolbar::DisplayModeLabelOnly ? Qt::ToolButtonTextOnly
                                                                                         : Qt::ToolButtonIconOnly,
                                            iconSide);
                // A member without a label would be a blank button in text-only mode, so its
                // identifier stands in. refresh() keeps this text as long as the label is empty.
                if (mode == Toolbar::DisplayModeLabelOnly && b->text().isEmpty())
                    b->setText(buttonText(sub->label().isEmpty() ? sub->itemIdentifier() : sub->label()));
                row->addWidget(b);
            }
            column->addLayout(row);
            addLabel(column, mode);
        } else if (item->view()) {
            QWidget *view = item->view();
            // The view is borrowed: the item keeps its pointer to it while this widget is its
            // parent, and the destructor undoes that.
            view->setParent(this);
            view->show();
            column->addWidget(view, 0, Qt::AlignHCenter);
            addLabel(column, mode);
        } else {
            column->addWidget(makeButton(item, buttonStyle(mode), iconSide), 0, Qt::AlignHCenter);
        }
        // Using this widget as the context ends the connection with it, so an item that outlives a
        // rebuild does not call into a deleted widget.
        connect(item.get(), &ToolbarItem::changed, this, [this] { refresh(); });
        refresh();
    }

    ~ToolbarItemWidget() override
    {
        // The view goes back to its item.
        if (QWidget *view = m_item->view(); view && view->parentWidget() == this) {
            view->hide();
            view->setParent(nullptr);
        }
    }

    ToolbarItem *item() const { return m_item.get(); }

private:
    // Makes a button for the item and records the pair in m_buttons. Text, icon and enabled state
    // are filled in later by refresh(), so callers must run it once the buttons exist.
    QToolButton *makeButton(const ToolbarItemPtr &item, Qt::ToolButtonStyle style, int iconSide)
    {
        auto *b = new QToolButton(this);
        b->setObjectName(item->itemIdentifier());
        b->setToolButtonStyle(style);
        b->setIconSize(QSize(iconSide, iconSide));
        b->setAutoRaise(true);
        // Clicking must not take the keyboard focus away from the view the user is working in.
        b->setFocusPolicy(Qt::NoFocus);
        // The lambda can hold a plain pointer because m_buttons keeps a shared reference to the
        // item for as long as this widget lives. The toolbar may go first, hence the QPointer.
        ToolbarItem *raw = item.get();
        QPointer<Toolbar> toolbar = m_toolbar;
        connect(b, &QToolButton::clicked, this, [raw, toolbar] {
            if (toolbar && raw->isEnabled())
                raw->perform(toolbar->window());
        });
        // In text-only mode an item whose menu form has a submenu shows that menu.
        if (style == Qt::ToolButtonTextOnly) {
            if (QAction *form = item->menuFormRepresentation(); form && form->menu<QMenu *>()) {
                b->setMenu(form->menu<QMenu *>());
                // With InstantPopup a press opens the menu at once instead of sending the item's
                // action.
                b->setPopupMode(QToolButton::InstantPopup);
            }
        }
        m_buttons.append({b, item});
        b->installEventFilter(this);
        return b;
    }

    // The window's menus may be made after its toolbar: a tool tip takes its
    // key from them as it shows.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            // The text is renewed before the event goes on to the button, so the tip that opens
            // already has the current key.
            for (const auto &[button, item] : std::as_const(m_buttons))
                if (button == watched)
                    button->setToolTip(shownToolTip(item, window()));
        }
        return QWidget::eventFilter(watched, event);
    }

    // Adds the caption for groups and views; a plain button draws its own text. In icon-only mode
    // m_label stays null, and refresh() tests for that.
    void addLabel(QVBoxLayout *column, Toolbar::DisplayMode mode)
    {
        if (mode == Toolbar::DisplayModeIconOnly)
            return;
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_label);
    }

    // Copies the current state of the items into the widgets. It runs at the end of construction
    // and again whenever m_item reports a change, so it must be repeatable without losing
    // anything.
    void refresh()
    {
        for (const auto &[button, item] : std::as_const(m_buttons)) {
            if (!button)
                continue;
            button->setIcon(item->image());
            // An empty label leaves the button's text as it is, which protects the identifier the
            // constructor put on an unlabelled group member.
            if (button->toolButtonStyle() != Qt::ToolButtonIconOnly || !item->label().isEmpty())
                button->setText(item->label().isEmpty() ? button->text() : buttonText(item->label()));
            button->setToolTip(shownToolTip(item, window()));
            button->setEnabled(item->isEnabled());
        }
        if (m_label) {
            m_label->setText(m_item->label());
            m_label->setToolTip(shownToolTip(m_item, window()));
        }
        // An item with a view has no entry in m_buttons, so its tool tip goes on the view itself.
        if (!m_item->isGroup() && m_item->view())
            m_item->view()->setToolTip(shownToolTip(m_item, window()));
    }

    ToolbarItemPtr m_item;
    QPointer<Toolbar> m_toolbar;
    // One entry for a plain item, one per member for a group, none for an item with a view.
    QList<std::pair<QPointer<QToolButton>, ToolbarItemPtr>> m_buttons;
    QLabel *m_label = nullptr;
};

// Removes and deletes every placed item; each item widget gives its view back
// to its item as it goes.
void clearToolBar(QToolBar *bar)
{
    const auto actions = bar->actions();
    for (QAction *a : actions) {
        bar->removeAction(a);
        // QToolBar::addWidget() wraps a widget in an action that owns it, so deleting the action
        // deletes the item widget or spacer too. Removing the action alone would leave the widget
        // behind.
        delete a;
    }
}

}  // namespace

Toolbar::Toolbar(const QString &identifier, QObject *parent) : QObject(parent), m_identifier(identifier)
{
    liveToolbars().append(this);
    ValidationScheduler::shared();
}

Toolbar::~Toolbar()
{
    // Leaving the list first keeps the scheduler and shareConfiguration() from reaching a toolbar
    // that is half destroyed.
    liveToolbars().removeAll(this);
    if (m_palette) {
        // The sheet is ended before its widget is deleted, so Sheets is not left presenting a
        // deleted palette.
        Sheets::endSheet(m_palette, 0);
        delete m_palette.data();
    }
    detach();
}

QWidget *Toolbar::window() const
{
    return m_window.data();
}

QToolBar *Toolbar::toolBarWidget() const
{
    return m_toolBar.data();
}

QString Toolbar::configurationKey(const QString &identifier)
{
    return QStringLiteral("NSToolbar Configuration ") + identifier;
}

bool Toolbar::isStandardIdentifier(const QString &identifier)
{
    return identifier == NSToolbarFlexibleSpaceItemIdentifier || identifier == NSToolbarSpaceItemIdentifier ||
           identifier == NSToolbarShowFontsItemIdentifier || identifier == NSToolbarShowColorsItemIdentifier;
}

// Spaces get a palette label but no label, since they show no text in the bar. Identifiers other
// than the four standard ones give null.
ToolbarItemPtr Toolbar::standardItem(const QString &identifier)
{
    auto item = std::make_shared<ToolbarItem>(identifier);
    if (identifier == NSToolbarFlexibleSpaceItemIdentifier) {
        item->setPaletteLabel(QStringLiteral("Flexible Space"));
    } else if (identifier == NSToolbarSpaceItemIdentifier) {
        item->setPaletteLabel(QStringLiteral("Space"));
    } else if (identifier == NSToolbarShowFontsItemIdentifier) {
        item->setLabel(QStringLiteral("Fonts"));
        item->setPaletteLabel(QStringLiteral("Fonts"));
        item->setToolTip(QStringLiteral("Show the Fonts panel"));
        item->setImage(IconTheme::icon(QStringLiteral("preferences-desktop-font")));
        item->setAction(QStringLiteral("orderFrontFontPanel:"));
    } else if (identifier == NSToolbarShowColorsItemIdentifier) {
        item->setLabel(QStringLiteral("Colors"));
        item->setPaletteLabel(QStringLiteral("Colors"));
        item->setToolTip(QStringLiteral("Show the Colors panel"));
        item->setImage(IconTheme::icon(QStringLiteral("preferences-desktop-color")));
        item->setAction(QStringLiteral("orderFrontColorPanel:"));
    } else {
        return nullptr;
    }
    return item;
}

// Standard identifiers are resolved before the delegate is asked, so a delegate cannot replace
// them. willBeInserted is true for an item going into the bar and false when the palette only
// wants to show it.
ToolbarItemPtr Toolbar::itemForIdentifier(const QString &identifier, bool willBeInserted)
{
    if (isStandardIdentifier(identifier))
        return standardItem(identifier);
    if (!m_delegate)
        return nullptr;
    return m_delegate->toolbarItemForItemIdentifier(this, identifier, willBeInserted);
}

QStringList Toolbar::allowedItemIdentifiers() const
{
    return m_delegate ? m_delegate->toolbarAllowedItemIdentifiers(const_cast<Toolbar *>(this)) : QStringList();
}

QStringList Toolbar::defaultItemIdentifiers() const
{
    return m_delegate ? m_delegate->toolbarDefaultItemIdentifiers(const_cast<Toolbar *>(this)) : QStringList();
}

QStringList Toolbar::itemIdentifiers() const
{
    QStringList ids;
    for (const ToolbarItemPtr &item : m_items)
        ids.append(item->itemIdentifier());
    return ids;
}

// Builds the new list beside the old one, reusing objects where it can, then swaps it in and tells
// the delegate what came and went. For [A, A, Space, Space] the result is [A, Space, Space].
void Toolbar::setItemIdentifiers(const QStringList &identifiers)
{
    const ToolbarItemArray old = m_items;
    ToolbarItemArray items;
    for (const QString &id : identifiers) {
        bool present = false;
        for (const ToolbarItemPtr &i : items)
            present = present || (i->itemIdentifier() == id && !i->isSpace());
        if (present)
            continue;
        ToolbarItemPtr item;
        // An item already shown stays the same object.
        for (const ToolbarItemPtr &o : old) {
            // Spaces are not matched with old ones: each call makes new space items and reports
            // the former ones as removed.
            if (o->itemIdentifier() == id && !o->isSpace() && !items.contains(o)) {
                item = o;
                break;
            }
        }
        if (!item) {
            // An identifier neither the standard set nor the delegate knows is dropped, so a saved
            // arrangement may name items that no longer exist.
            item = itemForIdentifier(id, true);
            if (!item)
                continue;
            if (m_delegate)
                m_delegate->toolbarWillAddItem(this, item.get());
        }
        items.append(item);
    }
    // Swapped in before the removal calls, so a delegate that asks for items() there sees the new
    // arrangement. The local copy keeps the removed items alive until it has been told.
    m_items = items;
    for (const ToolbarItemPtr &o : old) {
        if (!m_items.contains(o) && m_delegate)
            m_delegate->toolbarDidRemoveItem(this, o.get());
    }
    // Widgets first, then the saved form, then the signal, so that listeners such as the palette
    // find the toolbar in its final state.
    rebuild();
    saveConfiguration();
    Q_EMIT itemsChanged();
}

void Toolbar::insertItemWithItemIdentifier(const QString &identifier, int index)
{
    QStringList ids = itemIdentifiers();
    index = qBound(0, index, int(ids.size()));
    // True for everything except the two kinds of space. Such an item that is already in the bar
    // stays where it is, and the call changes nothing.
    if (!isStandardIdentifier(identifier) || identifier == NSToolbarShowFontsItemIdentifier ||
        identifier == NSToolbarShowColorsItemIdentifier) {
        if (ids.contains(identifier))
            return;
    }
    // The index was clamped to 0 through the item count: with three items, 9 becomes 3 and
    // appends.
    ids.insert(index, identifier);
    setItemIdentifiers(ids);
}

void Toolbar::removeItemAtIndex(int index)
{
    QStringList ids = itemIdentifiers();
    if (index < 0 || index >= ids.size())
        return;
    ids.removeAt(index);
    setItemIdentifiers(ids);
}

void Toolbar::moveItem(int from, int to)
{
    QStringList ids = itemIdentifiers();
    if (from < 0 || from >= ids.size())
        return;
    // The target is the position the item has after the move, so the last valid one is size - 1.
    // An empty arrangement has already returned, since no source index is valid there.
    to = qBound(0, to, int(ids.size()) - 1);
    ids.move(from, to);
    setItemIdentifiers(ids);
}

void Toolbar::setDisplayMode(DisplayMode mode)
{
    // Returning early on an unchanged mode spares a rebuild of every widget and a write to the
    // defaults.
    if (m_displayMode == mode)
        return;
    m_displayMode = mode;
    styleChanged();
}

void Toolbar::setSizeMode(SizeMode mode)
{
    if (m_sizeMode == mode)
        return;
    m_sizeMode = mode;
    styleChanged();
}

// Item widgets take mode and size only when they are built, so both settings need a full rebuild.
// itemsChanged() is emitted although the items are the same, because the palette updates its mode
// and size controls on it.
void Toolbar::styleChanged()
{
    rebuild();
    saveConfiguration();
    Q_EMIT itemsChanged();
}

void Toolbar::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (m_toolBar)
        m_toolBar->setVisible(visible);
    saveConfiguration();
    Q_EMIT visibilityChanged(visible);
    // Hidden toolbars are left out of validation, so the enabled state of the items may be out of
    // date when the bar appears.
    if (visible)
        ValidationScheduler::shared().schedule();
}

plist::DictionaryPtr Toolbar::configurationDictionary() const
{
    auto dict = plist::Dictionary::make();
    auto ids = plist::Array::make();
    for (const QString &id : itemIdentifiers())
        ids->append(plist::Value(id));
    dict->insert(kItemIdentifiersKey, plist::Value(ids));
    dict->insert(kDisplayModeKey, plist::Value(qint64(m_displayMode)));
    dict->insert(kSizeModeKey, plist::Value(qint64(m_sizeMode)));
    dict->insert(kIsShownKey, plist::Value(qint64(m_visible ? 1 : 0)));
    return dict;
}

// Each key is checked by itself: a missing, mistyped or out-of-range value leaves the current
// setting alone. Mode and size are taken before the items, so that the rebuild for the items
// already uses them.
void Toolbar::setConfigurationFromDictionary(const plist::DictionaryPtr &config)
{
    if (!config)
        return;
    const plist::Value mode = config->value(kDisplayModeKey);
    if (mode.isInteger() && mode.toInteger() >= DisplayModeDefault && mode.toInteger() <= DisplayModeLabelOnly)
        m_displayMode = DisplayMode(mode.toInteger());
    const plist::Value size = config->value(kSizeModeKey);
    if (size.isInteger() && size.toInteger() >= SizeModeDefault && size.toInteger() <= SizeModeSmall)
        m_sizeMode = SizeMode(size.toInteger());
    const plist::Value shown = config->value(kIsShownKey);
    // The flag is written as 0 or 1, but a boolean is accepted as well.
    if (shown.isInteger() || shown.isBool()) {
        m_visible = shown.isBool() ? shown.toBool() : shown.toInteger() != 0;
        if (m_toolBar)
            m_toolBar->setVisible(m_visible);
    }
    const plist::Value ids = config->value(kItemIdentifiersKey);
    QStringList list;
    if (ids.isArray()) {
        for (const plist::Value &v : *ids.toArray()) {
            if (v.isString())
                list.append(v.toString());
        }
        // The flag stops setItemIdentifiers() from saving and sharing what was just received. The
        // earlier value is put back rather than false, because loadConfiguration() and
        // shareConfiguration() may have set it already.
        const bool was = m_applyingShared;
        m_applyingShared = true;
        setItemIdentifiers(list);
        m_applyingShared = was;
    } else {
        // Without an item list the arrangement stays, but mode or size may have changed and needs
        // new widgets.
        rebuild();
    }
}

void Toolbar::loadConfiguration()
{
    plist::DictionaryPtr config;
    if (m_autosaves)
        config = UserDefaults::standardUserDefaults().dictionaryForKey(configurationKey(m_identifier));
    // An empty array still counts as a saved arrangement, so a toolbar the user has emptied does
    // not get the default items back.
    if (config && config->value(kItemIdentifiersKey).isArray()) {
        setConfigurationFromDictionary(config);
    } else {
        // Filling in the default set must not write it to the defaults as if the user had chosen
        // it. A saved mode, size or shown flag without an item list is applied first and kept.
        m_applyingShared = true;
        if (config)
            setConfigurationFromDictionary(config);
        setItemIdentifiers(defaultItemIdentifiers());
        m_applyingShared = false;
    }
}

void Toolbar::saveConfiguration()
{
    // Nothing is stored while a configuration is being applied, without autosaving, or before the
    // toolbar is on a window.
    if (m_applyingShared || !m_autosaves || !m_window)
        return;
    UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(configurationDictionary()),
                                                         configurationKey(m_identifier));
    shareConfiguration();
}

void Toolbar::shareConfiguration()
{
    const plist::DictionaryPtr config = configurationDictionary();
    const auto toolbars = liveToolbars();
    for (Toolbar *t : toolbars) {
        // Only toolbars that are on a window and autosave themselves follow; one without
        // autosaving keeps its own arrangement.
        if (t == this || t->m_identifier != m_identifier || !t->m_window || !t->m_autosaves)
            continue;
        const bool was = t->m_applyingShared;
        // Without this flag the other toolbar would save and share in turn, and the two would call
        // each other without end. It still emits itemsChanged(), so a palette open there is
        // updated.
        t->m_applyingShared = true;
        t->setConfigurationFromDictionary(config);
        t->m_applyingShared = was;
    }
}

void Toolbar::rebuild()
{
    if (!m_toolBar)
        return;
    // The old item widgets go first and give their views back, so the new widgets find them free
    // to take.
    clearToolBar(m_toolBar);
    m_toolBar->setToolButtonStyle(buttonStyle(m_displayMode));
    const int side = m_sizeMode == SizeModeSmall ? 24 : 32;
    m_toolBar->setIconSize(QSize(side, side));
    for (const ToolbarItemPtr &item : std::as_const(m_items)) {
        if (item->itemIdentifier() == NSToolbarFlexibleSpaceItemIdentifier) {
            auto *spacer = new QWidget(m_toolBar);
            spacer->setObjectName(item->itemIdentifier());
            // The expanding policy takes up the free width and pushes the items after it towards
            // the far end.
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            m_toolBar->addWidget(spacer);
        } else if (item->itemIdentifier() == NSToolbarSpaceItemIdentifier) {
            auto *spacer = new QWidget(m_toolBar);
            spacer->setObjectName(item->itemIdentifier());
            // A fixed space is as wide as an icon: 24 pixels in small size, otherwise 32.
            spacer->setFixedWidth(side);
            m_toolBar->addWidget(spacer);
        } else {
            m_toolBar->addWidget(new ToolbarItemWidget(item, this, m_toolBar));
        }
    }
    // New buttons start with the enabled state their items last had; the pass brings them up to
    // date on the next turn.
    ValidationScheduler::shared().schedule();
}

void Toolbar::validateVisibleItems()
{
    if (!m_window)
        return;
    const ToolbarItemArray items = m_items;
    // A group has its members validated, not itself, and an item with its own view is left out.
    // The local copy keeps the loop valid if a validation changes the arrangement.
    for (const ToolbarItemPtr &item : items) {
        if (item->isGroup()) {
            const auto subs = item->subitems();
            for (const ToolbarItemPtr &sub : subs)
                sub->validate(m_window);
        } else if (!item->view()) {
            item->validate(m_window);
        }
    }
}

void Toolbar::attach(QWidget *window)
{
    detach();
    m_window = window;
    auto *bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("NSToolbar ") + m_identifier);
    bar->setMovable(false);
    bar->setFloatable(false);
    // With this policy a right click emits the signal below; by default QMainWindow would show its
    // own menu for hiding toolbars.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, &Toolbar::showContextMenu);
    m_toolBar = bar;
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        // A main window has its own toolbar area. Elsewhere the bar becomes the first entry of the
        // box layout, and with any other layout it is only a child of the window.
        main->addToolBar(Qt::TopToolBarArea, bar);
    } else if (auto *box = qobject_cast<QBoxLayout *>(window->layout())) {
        box->insertWidget(0, bar);
    }
    window->setProperty(kToolbarProperty, QVariant::fromValue<QObject *>(this));
    // Must come after m_window and m_toolBar are set, since it fills the bar through rebuild().
    loadConfiguration();
    // Applied after loading, which may have changed m_visible, and also when no configuration was
    // saved.
    bar->setVisible(m_visible);
}

void Toolbar::detach()
{
    // The property is cleared only if it still names this toolbar, so another toolbar's claim on
    // the window survives.
    if (m_window && m_window->property(kToolbarProperty).value<QObject *>() == this)
        m_window->setProperty(kToolbarProperty, QVariant());
    if (m_toolBar) {
        clearToolBar(m_toolBar);
        delete m_toolBar.data();
    }
    // m_items is kept, so attaching again can reuse the same item objects where the loaded
    // arrangement names them.
    m_window = nullptr;
}

// Any widget of the window will do, as its top-level window is used. A null toolbar just takes the
// present one off; passing the present one again rebuilds it, since attach() detaches first.
void Toolbar::setToolbarForWindow(QWidget *window, Toolbar *toolbar)
{
    if (!window)
        return;
    window = window->window();
    if (Toolbar *previous = toolbarForWindow(window); previous && previous != toolbar)
        previous->detach();
    if (toolbar)
        toolbar->attach(window);
}

Toolbar *Toolbar::toolbarForWindow(const QWidget *window)
{
    if (!window)
        return nullptr;
    // Gives null when the property is unset. The destructor runs detach(), so a deleted toolbar is
    // not left behind in it.
    return qobject_cast<Toolbar *>(window->window()->property(kToolbarProperty).value<QObject *>());
}

float Toolbar::toolbarHeightForWindow(const QWidget *window)
{
    Toolbar *toolbar = toolbarForWindow(window);
    if (!toolbar || !toolbar->isVisible() || !toolbar->m_toolBar)
        return 0.0f;
    // Uses the size hint rather than the current height, so the answer does not wait for a layout
    // pass.
    return float(toolbar->m_toolBar->sizeHint().height());
}

void Toolbar::runCustomizationPalette(QObject *)
{
    if (!m_allowsCustomization || customizationPaletteIsRunning() || !m_window)
        return;
    // The palette is made once and kept for later runs; reload() below brings it up to date each
    // time.
    if (!m_palette)
        m_palette = new ToolbarCustomizationPalette(this);
    static_cast<ToolbarCustomizationPalette *>(m_palette.data())->reload();
    // The result needs no handling, because the palette applies each change to the toolbar as it
    // is made.
    Sheets::presentSheet(m_window, m_palette, [](int) {});
}

bool Toolbar::customizationPaletteIsRunning() const
{
    return m_palette && Sheets::isSheet(m_palette);
}

QWidget *Toolbar::customizationPalette() const
{
    return m_palette.data();
}

void Toolbar::showContextMenu(const QPoint &pos)
{
    // A toolbar the user may not customise keeps its look too.
    if (!m_toolBar || !m_allowsCustomization)
        return;
    auto *menu = new QMenu(m_toolBar);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const struct {
        const char *title;
        DisplayMode mode;
    } modes[] = {{"Icon and Text", DisplayModeIconAndLabel}, {"Icon Only", DisplayModeIconOnly}, {"Text Only", DisplayModeLabelOnly}};
    // The menu has no entry for the default mode, so the entry that looks the same is ticked.
    const DisplayMode current = m_displayMode == DisplayModeDefault ? DisplayModeIconAndLabel : m_displayMode;
    for (const auto &m : modes) {
        QAction *a = menu->addAction(QString::fromLatin1(m.title));
        a->setCheckable(true);
        a->setChecked(current == m.mode);
        const DisplayMode mode = m.mode;
        connect(a, &QAction::triggered, this, [this, mode] { setDisplayMode(mode); });
    }
    menu->addSeparator();
    QAction *small = menu->addAction(QStringLiteral("Use Small Size"));
    small->setCheckable(true);
    small->setChecked(m_sizeMode == SizeModeSmall);
    // Clearing the tick selects the regular size explicitly, not the default, and that choice is
    // what gets saved.
    connect(small, &QAction::triggered, this,
            [this](bool on) { setSizeMode(on ? SizeModeSmall : SizeModeRegular); });
    menu->addSeparator();
    QAction *customize = menu->addAction(QStringLiteral("Customize Toolbar..."));
    connect(customize, &QAction::triggered, this, [this] { runCustomizationPalette(); });
    menu->popup(m_toolBar->mapToGlobal(pos));
}
