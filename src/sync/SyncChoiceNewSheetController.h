#pragma once

// The sheet that asks how to synchronise a datafile: with a local sync file or
// over WiFi. Each choice button ends the sheet with OK and leaves its method
// code in creationMethod (3 local, 2 WiFi); with "always use" checked it also
// becomes the user default "DefaultSynchMethod". WiFi cannot be chosen for a
// mobile datafile.

#include "QKSheetController.h"

#include <functional>

class QCheckBox;
class QPushButton;

class SyncChoiceNewSheetController : public QKSheetController {
    Q_OBJECT
public:
    static QString nibName() { return QStringLiteral("SyncChoiceNewSheet"); }

    // Begins the sheet on window; didEnd runs on OK only, after the sheet closed.
    void beginSyncChoiceForWindow(QWidget *window, bool isMobile, QObject *delegate,
                                  std::function<void(SyncChoiceNewSheetController *sheet)> didEnd);

    void localHit();
    void wifiHit();

    qint32 creationMethod() const { return _creationMethod; }
    void setCreationMethod(qint32 method) { _creationMethod = method; }

    QPushButton *localButton() const { return m_localButton; }
    QPushButton *wifiButton() const { return m_wifiButton; }
    QCheckBox *alwaysUseCheckbox() const { return m_alwaysUseCheckbox; }

protected:
    void buildContents(QWidget *contentView) override;

private:
    void choose(qint32 method);

    QPushButton *m_localButton = nullptr;
    QPushButton *m_wifiButton = nullptr;
    QCheckBox *m_alwaysUseCheckbox = nullptr;
    qint32 _creationMethod = 0;
};
