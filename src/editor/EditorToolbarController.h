#pragma once

// The editor window's toolbar: every item the user may place on it (groups of
// buttons under one label and single items), its default set, and its two
// image sets. The user default "GeneralToolbarFormat" 5 shows the first set,
// any other value the second; showChangedStyle rebuilds the toolbar in the
// set the default names, keeping the user's arrangement (saved under
// "NSToolbar Configuration DatafileEditor").
//
// Items carry no target: their actions go along the window's responder chain,
// and the window's validation enables them. An item whose command no responder
// performs stays disabled.

#include "QKToolbarController.h"

class EditorWindowController;

class EditorToolbarController : public QKToolbarController {
    Q_OBJECT
public:
    explicit EditorToolbarController(EditorWindowController *windowController, QObject *parent = nullptr);

    QString identifier() const override;
    void addToolbarItems() override;
    QStringList toolbarDefaultItemIdentifiers(Toolbar *toolbar) override;

    // A new toolbar in the image set of the current format, with the view
    // switch showing the other view, put on the window in the saved arrangement.
    void showChangedStyle();
    // The format the items were made for.
    qint64 builtFormat() const { return m_builtFormat; }

    // "GeneralToolbarFormat" of the user defaults.
    static qint64 toolbarFormat();
    // The identifiers of the help and preferences items (texts of the "Shared" table).
    static QString helpItemIdentifier();
    static QString preferencesItemIdentifier();

private:
    EditorWindowController *windowController() const;

    qint64 m_builtFormat = 5;
};
