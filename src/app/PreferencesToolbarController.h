#pragma once

// The Preferences window's toolbar: one item per pane ("General", "Special",
// "Telephone"), icons with labels, not customisable and not saved.

#include "framework/widgets/QKToolbarController.h"

class PreferencesToolbarController : public QKToolbarController {
    Q_OBJECT
public:
    explicit PreferencesToolbarController(QObject *parent = nullptr);

    QString identifier() const override { return QStringLiteral("PreferencesToolbar"); }
    void addToolbarItems() override;
    QStringList toolbarDefaultItemIdentifiers(Toolbar *toolbar) override;

protected:
    void configureToolbar(Toolbar *toolbar) override;
};
