#pragma once

// The palette in which the user arranges a toolbar: the items the toolbar
// allows, the default set, and the arrangement itself. Items are dragged into
// the arrangement (or double-clicked), dragged within it to move them and out
// of it (or deleted with the Delete key) to remove them; the default set
// replaces the whole arrangement. Every change shows on the toolbar at once.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class Toolbar;

class ToolbarCustomizationPalette : public QDialog {
    Q_OBJECT
public:
    explicit ToolbarCustomizationPalette(Toolbar *toolbar);

    // Fills the lists and controls from the toolbar.
    void reload();

    QListWidget *currentItemsList() const { return m_current; }
    QListWidget *allowedItemsList() const { return m_allowed; }
    QListWidget *defaultSetList() const { return m_defaults; }

    // The mime type of dragged identifiers.
    static QString mimeType();

protected:
    void reject() override;

private:
    void finish();
    void addAllowedItem(int row);
    void useDefaultSet();
    void reloadCurrent();

    QPointer<Toolbar> m_toolbar;
    QListWidget *m_current = nullptr;
    QListWidget *m_allowed = nullptr;
    QListWidget *m_defaults = nullptr;
    QComboBox *m_displayMode = nullptr;
    QCheckBox *m_smallSize = nullptr;
    QPushButton *m_done = nullptr;
};
