#pragma once

// The base of the application's toolbars. A subclass names its toolbar
// (identifier()), lists every item the toolbar can show (addToolbarItems(), with
// the builders of QKToolbarCategories) and its default set
// (toolbarDefaultItemIdentifiers()). awakeFromNib() builds the toolbar on the
// window: customisable, its configuration saved under its identifier.

#include "platform/Responder.h"
#include "platform/widgets/Toolbar.h"

#include <QObject>
#include <QPointer>

class WindowController;

class QKToolbarController : public QObject, public Responder, public ToolbarDelegate {
    Q_OBJECT
public:
    explicit QKToolbarController(QObject *parent = nullptr);
    ~QKToolbarController() override;

    // Outlets.
    WindowController *editorWindowController() const;
    void setEditorWindowController(WindowController *controller);
    QWidget *window() const;
    void setWindow(QWidget *window);

    // Builds the toolbar on window(); called once the outlets are set.
    virtual void awakeFromNib();
    // Fills toolbarItems(); every subclass overrides it wholly.
    virtual void addToolbarItems();
    // The toolbar's identifier; every subclass overrides it.
    virtual QString identifier() const;

    bool toolbarIsVisible() const;

    // ---- the toolbar's delegate
    ToolbarItemPtr toolbarItemForItemIdentifier(Toolbar *toolbar, const QString &identifier,
                                                bool willBeInserted) override;
    QStringList toolbarAllowedItemIdentifiers(Toolbar *toolbar) override;
    QStringList toolbarDefaultItemIdentifiers(Toolbar *toolbar) override;
    void toolbarWillAddItem(Toolbar *, ToolbarItem *) override {}
    void toolbarDidRemoveItem(Toolbar *, ToolbarItem *) override {}

    // ---- actions ("showHideToolbar:", "customizeToolbar:")
    void showHideToolbar(QObject *sender = nullptr);
    void customizeToolbar(QObject *sender = nullptr);

    Toolbar *toolbar() const { return m_toolbar.data(); }
    void setToolbar(Toolbar *toolbar);
    ToolbarItemArray &toolbarItems() { return m_toolbarItems; }
    const ToolbarItemArray &toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(const ToolbarItemArray &items) { m_toolbarItems = items; }

protected:
    // The steps of awakeFromNib: a new item list and toolbar, put on the window
    // (replacing the one before). Subclasses that rebuild call it.
    void buildToolbar();
    // Sets up a new toolbar before its items are asked for: by default the user
    // may customise it and its configuration is saved.
    virtual void configureToolbar(Toolbar *toolbar);

private:
    QPointer<Toolbar> m_toolbar;
    ToolbarItemArray m_toolbarItems;
    QPointer<WindowController> m_editorWindowController;
    QPointer<QWidget> m_window;
};
