#pragma once

// The Preferences window: edits the user defaults the user may change, pane by
// pane (General, Special with the update check), each control writing its
// default the moment it is used; there is no OK or Cancel. Readers pick a
// change up the next time they read the default; the alternating-colours
// change is also announced ("UseAlternatingColorChanged"), so open windows
// redraw at once. Each pane has a factory-settings button that removes its
// keys, so the registered values apply again.
//
// Made once by MainController::startPreferences and kept. Its files:
//   PreferencesController.cpp       window life, panes, loading the controls, the actions
//   PreferencesControllerPanes.cpp  the panes' widgets
// The Telephone pane is a class of its own (TelephoneTemplatesPane.h).
// The controls are named as the outlets below (objectName), for tests.

#include "platform/widgets/WindowController.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

class ColorWell;
class PreferencesToolbarController;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TelephoneTemplatesPane;

class PreferencesController : public WindowController {
    Q_OBJECT
public:
    explicit PreferencesController(QObject *parent = nullptr);
    ~PreferencesController() override;

    static QString nibName() { return QStringLiteral("PreferencesController"); }
    // Shows the window in front.
    void openPreferencesDialog();

    // ---- panes (toolbar actions "showGeneralTab:", "showSpecialTab:", "showTelephoneTab:")
    static constexpr int generalContentHeight = 556;
    static constexpr int specialContentHeight = 294;
    static constexpr int telephoneContentHeight = 460;
    void showGeneralTab(QObject *sender = nullptr);
    void showSpecialTab(QObject *sender = nullptr);
    // The telephone-number templates, loaded afresh from the user defaults.
    void showTelephoneTab(QObject *sender = nullptr);
    // The window's geometry for a pane: width and top edge kept, the content
    // height plus the toolbar's; a bottom edge that would come within 6 pixels
    // of the screen's bottom is put 5 pixels above it.
    static QRect frameForContentHeight(const QRect &frame, int contentHeight, int toolbarHeight, const QRect &screen);
    // Refuses only "toggleToolbarShown:": the toolbar of this window cannot be hidden.
    bool validateAction(const QString &action) const;

    // ---- loading: every General and Special control from the user defaults
    void awakeFromNib();
    // The update-check controls from the user defaults.
    void loadUpdateControls();

    // ---- the General pane
    // Writes all ten General settings from the controls (the date format only
    // while one of its choices is selected).
    void generalPrefHit();
    void useAlternatingColorHit();
    void colorWellHit();
    void searchHitColorWellHit();
    void generalFactorySettingsButtonHit();
    void generalHelpButtonHit();

    // ---- the Special pane
    void specialPrefHit();
    void querySyncPrefHit();
    void wifiSyncPrefHit();
    void localPrefHit();
    void specialFactorySettingsButtonHit();
    void specialHelpButtonHit();
    // The port the web grab asks the browser on.
    void webGrabPortHit();

    // ---- the update check
    void automaticCheckHit();
    void frequencyPopupHit();
    void levelPopupHit();
    void checkNowHit();
    void updatesFactorySettingsButtonHit();
    void updatesHelpButtonHit();

    static QStringList generalPreferenceKeys();
    static QStringList specialPreferenceKeys();
    static QStringList updatesPreferenceKeys();
    void generalEnableControls();
    void specialEnableControls();
    void updatesEnableControls();
    void updateStatus();
    // The seconds between automatic checks for a "SoftwareUpdateFrequency" value.
    static qint64 updateInterval(qint64 frequency);

    // ---- outlets
    QStackedWidget *prefsTabView() const { return m_prefsTabView; }
    PreferencesToolbarController *preferencesToolbarController() const { return m_toolbarController; }
    TelephoneTemplatesPane *telephonePane() const { return m_telephonePane; }

protected:
    void loadWindow() override;
    bool windowShouldClose() override { return true; }

private:
    struct GeneralCheck {
        QCheckBox *check = nullptr;
        QString key;
    };

    QWidget *buildGeneralPane(QWidget *parent);
    QWidget *buildSpecialPane(QWidget *parent);
    QWidget *buildUpdatesBox(QWidget *parent);
    QWidget *buildWebGrabBox(QWidget *parent);
    void showPane(int index, const QString &title, int contentHeight);
    void setSyncMethod(qint64 method);
    void restoreFactorySettings(const QStringList &keys);

    QStackedWidget *m_prefsTabView = nullptr;
    PreferencesToolbarController *m_toolbarController = nullptr;

    // General
    QList<GeneralCheck> m_generalChecks;
    QButtonGroup *m_dateFormatMatrix = nullptr;
    QLabel *m_shortDateText = nullptr;
    QLabel *m_mediumDateText = nullptr;
    QLabel *m_longDateText = nullptr;
    QLabel *m_fullDateText = nullptr;
    QCheckBox *m_useAlternatingRowColorsCheck = nullptr;
    ColorWell *m_colorWell = nullptr;
    ColorWell *m_searchHitColorWell = nullptr;
    QPushButton *m_generalFactorySettingsButton = nullptr;

    // Special
    QCheckBox *m_confirmQuitCheck = nullptr;
    QCheckBox *m_noBackupAfterDeleteSelectedCheck = nullptr;
    QCheckBox *m_restorePreviousSessionCheck = nullptr;
    QRadioButton *m_querySyncMethod = nullptr;
    QRadioButton *m_WiFiSyncMethod = nullptr;
    QRadioButton *m_localSyncMethod = nullptr;
    QSpinBox *m_webGrabPortField = nullptr;
    QPushButton *m_specialFactorySettingsButton = nullptr;

    // Update check
    QCheckBox *m_automaticCheck = nullptr;
    QComboBox *m_frequencyPopup = nullptr;
    QComboBox *m_levelPopup = nullptr;
    QLabel *m_nextScheduledStat = nullptr;
    QLabel *m_statusTitleStat = nullptr;
    QLabel *m_lastStatusStat = nullptr;
    QLabel *m_lastDateStat = nullptr;
    QPushButton *m_updatesFactorySettingsButton = nullptr;

    TelephoneTemplatesPane *m_telephonePane = nullptr;
};
