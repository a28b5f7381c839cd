#pragma once

// An item a toolbar can show: an image button, a custom view, or a group of
// image buttons under one label. Its action (a selector string) goes to its
// target, or along the responder chain of the toolbar's window when it has none.

#include "Responder.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

class QAction;
#include <QWidget>
class ToolbarItem;

using ToolbarItemPtr = std::shared_ptr<ToolbarItem>;
using ToolbarItemArray = QList<ToolbarItemPtr>;

// The identifiers of the items every toolbar knows by itself.
inline const QString NSToolbarFlexibleSpaceItemIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
inline const QString NSToolbarSpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
inline const QString NSToolbarShowFontsItemIdentifier = QStringLiteral("NSToolbarShowFontsItem");
inline const QString NSToolbarShowColorsItemIdentifier = QStringLiteral("NSToolbarShowColorsItem");

class ToolbarItem : public QObject {
    Q_OBJECT
public:
    explicit ToolbarItem(const QString &itemIdentifier);
    ~ToolbarItem() override;

    QString itemIdentifier() const { return m_identifier; }

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QString paletteLabel() const { return m_paletteLabel; }
    void setPaletteLabel(const QString &label);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip);

    // The name of the image in the application's resources (kept for rebuilding).
    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name) { m_imageName = name; }
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image);

    // A custom view shown instead of an image; the item owns it.
    QWidget *view() const { return m_view.data(); }
    void setView(QWidget *view);
    // Accepted, not applied.
    void setMinSize(const QSize &size) { m_minSize = size; }
    void setMaxSize(const QSize &size) { m_maxSize = size; }
    QSize minSize() const { return m_minSize; }
    QSize maxSize() const { return m_maxSize; }

    // What the item shows in text-only mode (a menu item, possibly with a submenu).
    QAction *menuFormRepresentation() const { return m_menuForm.data(); }
    void setMenuFormRepresentation(QAction *action);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QObject *target() const { return m_target.data(); }
    void setTarget(QObject *target) { m_target = target; }
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Group items have sub-items, each with its own image, tool tip and action.
    virtual bool isGroup() const { return false; }
    virtual ToolbarItemArray subitems() const { return {}; }

    bool isSpace() const;

    // Validates the item, then sends the action along the chain of window (the
    // toolbar's window); false when refused or not taken.
    bool perform(QWidget *window);
    // Asks the responder that would perform the action; sets enabled from the answer.
    bool validate(QWidget *window);

Q_SIGNALS:
    void changed();

private:
    QString m_identifier;
    QString m_label;
    QString m_paletteLabel;
    QString m_toolTip;
    QString m_imageName;
    QIcon m_image;
    QPointer<QWidget> m_view;
    QPointer<QAction> m_menuForm;
    QSize m_minSize;
    QSize m_maxSize;
    bool m_enabled = true;
    QPointer<QObject> m_target;
    QString m_action;
    int m_tag = 0;
};

class ToolbarItemGroup : public ToolbarItem {
    Q_OBJECT
public:
    explicit ToolbarItemGroup(const QString &itemIdentifier) : ToolbarItem(itemIdentifier) {}
    bool isGroup() const override { return true; }
    ToolbarItemArray subitems() const override { return m_subitems; }
    void setSubitems(const ToolbarItemArray &items);

private:
    ToolbarItemArray m_subitems;
};

// What a responder sees of a toolbar item while validating it.
class ToolbarItemValidation : public ValidatedItem {
public:
    explicit ToolbarItemValidation(ToolbarItem *item) : m_item(item) {}
    QString action() const override { return m_item->action(); }
    int tag() const override { return m_item->tag(); }
    QString title() const override { return m_item->label(); }
    void setTitle(const QString &title) override { m_item->setLabel(title); }
    bool isToolbarItem() const override { return true; }
    QObject *itemObject() const override { return m_item; }
    ToolbarItem *toolbarItem() const { return m_item; }

private:
    ToolbarItem *m_item;
};
