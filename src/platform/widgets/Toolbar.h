#pragma once

// A window's toolbar: the arrangement of items the user sees, asked from a
// delegate by identifier, customisable in a palette, with its configuration
// (items, display mode, size, shown) saved in the user defaults under
// "NSToolbar Configuration <identifier>". Toolbars with the same identifier
// share one configuration: a change in one window shows in the others.
//
// Items are validated on the next turn of the event loop after input, focus and
// window changes and after every action the responder chain performed.

#include "ToolbarItem.h"

#include "plist/Value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QToolBar;
class QWidget;
class Toolbar;

class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    // The item for an identifier (the delegate's stored item); null when it has none.
    virtual ToolbarItemPtr toolbarItemForItemIdentifier(Toolbar *toolbar, const QString &identifier,
                                                        bool willBeInserted) = 0;
    virtual QStringList toolbarAllowedItemIdentifiers(Toolbar *toolbar) = 0;
    virtual QStringList toolbarDefaultItemIdentifiers(Toolbar *toolbar) = 0;
    virtual void toolbarWillAddItem(Toolbar *, ToolbarItem *) {}
    virtual void toolbarDidRemoveItem(Toolbar *, ToolbarItem *) {}
};

class Toolbar : public QObject {
    Q_OBJECT
public:
    enum DisplayMode { DisplayModeDefault = 0, DisplayModeIconAndLabel = 1, DisplayModeIconOnly = 2, DisplayModeLabelOnly = 3 };
    enum SizeMode { SizeModeDefault = 0, SizeModeRegular = 1, SizeModeSmall = 2 };

    explicit Toolbar(const QString &identifier, QObject *parent = nullptr);
    ~Toolbar() override;

    QString identifier() const { return m_identifier; }
    ToolbarDelegate *delegate() const { return m_delegate; }
    void setDelegate(ToolbarDelegate *delegate) { m_delegate = delegate; }

    bool allowsUserCustomization() const { return m_allowsCustomization; }
    void setAllowsUserCustomization(bool allows) { m_allowsCustomization = allows; }
    bool autosavesConfiguration() const { return m_autosaves; }
    void setAutosavesConfiguration(bool autosaves) { m_autosaves = autosaves; }

    DisplayMode displayMode() const { return m_displayMode; }
    void setDisplayMode(DisplayMode mode);
    SizeMode sizeMode() const { return m_sizeMode; }
    void setSizeMode(SizeMode mode);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    // The arrangement shown, in order.
    ToolbarItemArray items() const { return m_items; }
    QStringList itemIdentifiers() const;
    // Replaces the arrangement; identifiers without an item are left out, an item
    // other than a space appears once.
    void setItemIdentifiers(const QStringList &identifiers);
    void insertItemWithItemIdentifier(const QString &identifier, int index);
    void removeItemAtIndex(int index);
    void moveItem(int from, int to);

    // The toolbar's identifiers the palette offers, and the default set.
    QStringList allowedItemIdentifiers() const;
    QStringList defaultItemIdentifiers() const;
    // The item the delegate gives (or the standard item) for an identifier.
    ToolbarItemPtr itemForIdentifier(const QString &identifier, bool willBeInserted);

    // Our own palette, as a sheet on the toolbar's window.
    void runCustomizationPalette(QObject *sender = nullptr);
    bool customizationPaletteIsRunning() const;
    QWidget *customizationPalette() const;

    void validateVisibleItems();

    // Puts the toolbar on a window (a QMainWindow, or any window with a box layout),
    // replacing the window's previous toolbar; the arrangement comes from the saved
    // configuration, else the delegate's default set.
    static void setToolbarForWindow(QWidget *window, Toolbar *toolbar);
    static Toolbar *toolbarForWindow(const QWidget *window);
    QWidget *window() const;
    QToolBar *toolBarWidget() const;

    // The height the visible toolbar takes from the window; 0 without a shown toolbar.
    static float toolbarHeightForWindow(const QWidget *window);

    static QString configurationKey(const QString &identifier);
    plist::DictionaryPtr configurationDictionary() const;
    void setConfigurationFromDictionary(const plist::DictionaryPtr &config);

    // The standard items of every toolbar (spaces, fonts, colours); a new item each time.
    static ToolbarItemPtr standardItem(const QString &identifier);
    static bool isStandardIdentifier(const QString &identifier);

Q_SIGNALS:
    void itemsChanged();
    void visibilityChanged(bool visible);

private:
    void attach(QWidget *window);
    void detach();
    void loadConfiguration();
    void saveConfiguration();
    void shareConfiguration();
    void rebuild();
    void styleChanged();
    void showContextMenu(const QPoint &pos);

    QString m_identifier;
    ToolbarDelegate *m_delegate = nullptr;
    bool m_allowsCustomization = false;
    bool m_autosaves = false;
    DisplayMode m_displayMode = DisplayModeDefault;
    SizeMode m_sizeMode = SizeModeDefault;
    bool m_visible = true;
    ToolbarItemArray m_items;
    QPointer<QWidget> m_window;
    QPointer<QToolBar> m_toolBar;
    QPointer<QWidget> m_palette;
    bool m_applyingShared = false;
};
