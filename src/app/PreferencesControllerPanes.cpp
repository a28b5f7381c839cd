// The Preferences window's widgets: the window, its General and Special
// panes and the web grab and update-check boxes on the Special pane (the
// Telephone pane builds itself).

#include "PreferencesController.h"

#include "PreferencesToolbarController.h"
#include "TelephoneTemplatesPane.h"

#include "platform/widgets/ColorWell.h"
#include "platform/Responder.h"
#include "platform/widgets/ScrollingPane.h"
#include "platform/Strings.h"
#include "platform/widgets/WindowTracker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The window: it answers the toolbar command itself, before the window's own
// handling would hide the toolbar.
class PreferencesWindow : public QMainWindow, public Responder {
public:
    // Registers the toolbar command with an action that does nothing and a validator that asks the
    // controller, whose validateAction() refuses it. The command therefore ends here and the
    // toolbar stays visible.
    explicit PreferencesWindow(PreferencesController *controller)
    {
        setObjectName(PreferencesController::nibName());
        const QString toggle = QStringLiteral("toggleToolbarShown:");
        // A guarded pointer, since the validator is kept by the window and could be asked after
        // the controller is gone; it then answers false, the same refusal.
        QPointer<PreferencesController> owner(controller);
        Responder::addAction(toggle, [](QObject *) {}, [owner, toggle](ValidatedItem &) {
            return owner && owner->validateAction(toggle);
        });
    }
};

// Makes a check box under the given object name and appends it to the layout. The title has to be
// localized already, and connecting the signal is left to the caller, because the boxes differ in
// which handler they need.
QCheckBox *addCheck(QWidget *parent, QVBoxLayout *layout, const char *outlet, const QString &title)
{
    auto *check = new QCheckBox(title, parent);
    check->setObjectName(QString::fromLatin1(outlet));
    layout->addWidget(check);
    return check;
}

QPushButton *addButton(QWidget *parent, QHBoxLayout *layout, const char *outlet, const QString &title)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(outlet));
    // Keeps the button from acting as an automatic default that Return would press, so Return can
    // end an entry in a field without setting off Help or a reset.
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

}  // namespace

// Builds the window and every pane, and fills in the control pointers the rest of the class works
// with. It puts no stored values in the controls; the constructor does that afterwards, once all
// of them exist.
void PreferencesController::loadWindow()
{
    auto *w = new PreferencesWindow(this);
    // The datafile windows stay the main ones while the preferences are edited.
    WindowTracker::setCanBecomeMainWindow(w, false);
    // A screen lower than a pane scrolls it: the window fits every screen.
    auto *scroller = new ScrollingPane(w);
    scroller->setObjectName(QStringLiteral("prefsScroller"));
    // The order of the addWidget() calls fixes the page numbers showPane() is called with, so a
    // new pane belongs at the end unless those calls change too.
    m_prefsTabView = new QStackedWidget(scroller);
    m_prefsTabView->setObjectName(QStringLiteral("prefsTabView"));
    m_prefsTabView->addWidget(buildGeneralPane(m_prefsTabView));
    m_prefsTabView->addWidget(buildSpecialPane(m_prefsTabView));
    m_telephonePane = new TelephoneTemplatesPane(m_prefsTabView);
    m_prefsTabView->addWidget(m_telephonePane);
    scroller->setWidget(m_prefsTabView);
    w->setCentralWidget(scroller);
    // Only a starting size. showPane() replaces the height as soon as the first pane is shown,
    // while the width is carried over from pane to pane.
    w->resize(560, generalContentHeight);
    setWindow(w);
}

// Lays out the General controls from top to bottom and connects them. The stored values arrive
// later through awakeFromNib(), so nothing here reads the defaults.
QWidget *PreferencesController::buildGeneralPane(QWidget *parent)
{
    auto *pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("generalPane"));
    auto *layout = new QVBoxLayout(pane);

    // One row for each plain check box, in the order shown: object name, default's key and title.
    // The key must also be in generalPreferenceKeys() for Factory Settings to cover it.
    const struct {
        const char *outlet;
        const char *key;
        const char *title;
    } checks[] = {
        {"highlightFindFieldCheck", "GeneralHighlightFindField", "Select the Find box text when a datafile window comes to the front"},
        {"beepWhenFindFailsCheck", "GeneralBeepWhenFindFails", "Beep when a search finds nothing"},
        {"highlightFieldTextCheck", "GeneralHighlightFieldText", "Select a field's whole text when editing starts"},
        {"leaveTextSelectedCheck", "GeneralLeaveTextSelected", "Leave text selected after highlighting it"},
        {"spellCheckerOffCheck", "GeneralSpellCheckerOff", "Turn off spell checking as you type"},
        {"noUpdateForViewChangesCheck", "GeneralNoUpdateForViewChanges",
         "Window, column and page setup changes do not mark a datafile changed"},
        {"quitWhenLastFileClosedCheck", "GeneralQuitAfterLastFile", "Quit when the last datafile window closes"},
        {"timeInDateStampCheck", "GeneralTimeInDateStamp", "Include the time in date stamps"},
        {"showSecondsInTimeStampCheck", "GeneralShowSecondsInTimeStamp", "Show seconds in the time of date stamps"},
    };
    for (const auto &c : checks) {
        QCheckBox *check = addCheck(pane, layout, c.outlet, localizedString(QString::fromLatin1(c.title)));
        // Connected to clicked(), not toggled(), because awakeFromNib() sets these boxes from code
        // and toggled() would make it write values back halfway through loading.
        connect(check, &QCheckBox::clicked, this, [this] { generalPrefHit(); });
        // This list ties each box to its key; awakeFromNib() reads through it and generalPrefHit()
        // writes through it, so a box left out would be neither loaded nor stored.
        m_generalChecks.append({check, QString::fromLatin1(c.key)});
    }

    auto *formatBox = new QGroupBox(localizedString(QStringLiteral("Date stamp format")), pane);
    auto *grid = new QGridLayout(formatBox);
    m_dateFormatMatrix = new QButtonGroup(formatBox);
    m_dateFormatMatrix->setObjectName(QStringLiteral("dateFormatMatrix"));
    // The tag serves three ends: it is the number stored for the format, the button's id in the
    // group and, less one, the grid row. Full, with tag 4, thus lands in row 3. The last column is
    // the address of the member that is to receive the sample label.
    const struct {
        int tag;
        const char *title;
        const char *sample;
        QLabel **label;
    } formats[] = {
        {1, "Short", "shortDateText", &m_shortDateText},
        {2, "Medium", "mediumDateText", &m_mediumDateText},
        {3, "Long", "longDateText", &m_longDateText},
        {4, "Full", "fullDateText", &m_fullDateText},
    };
    for (const auto &f : formats) {
        auto *cell = new QRadioButton(localizedString(QString::fromLatin1(f.title)), formatBox);
        cell->setObjectName(QStringLiteral("dateFormat") + QString::fromLatin1(f.title));
        // The id is given explicitly because awakeFromNib() finds the button by the stored number
        // and generalPrefHit() stores checkedId() as it is.
        m_dateFormatMatrix->addButton(cell, f.tag);
        auto *sample = new QLabel(formatBox);
        sample->setObjectName(QString::fromLatin1(f.sample));
        *f.label = sample;
        grid->addWidget(cell, f.tag - 1, 0);
        grid->addWidget(sample, f.tag - 1, 1);
    }
    grid->setColumnStretch(1, 1);
    connect(m_dateFormatMatrix, &QButtonGroup::idClicked, this, [this] { generalPrefHit(); });
    layout->addWidget(formatBox);

    // Kept out of the table above because it has its own handler, which also posts a notice,
    // whereas generalPrefHit() only stores values.
    m_useAlternatingRowColorsCheck = addCheck(pane, layout, "useAlternatingRowColorsCheck",
                                              localizedString(QStringLiteral("Use alternating row colors in tables")));
    connect(m_useAlternatingRowColorsCheck, &QCheckBox::clicked, this, [this] { useAlternatingColorHit(); });

    auto *colours = new QFormLayout;
    m_colorWell = new ColorWell(pane);
    m_colorWell->setObjectName(QStringLiteral("colorWell"));
    m_colorWell->setPanelTitle(localizedString(QStringLiteral("Highlighter Color")));
    // Each colour well has a handler for its own key, so choosing one colour does not rewrite the
    // other.
    connect(m_colorWell, &ColorWell::colorChosen, this, [this] { colorWellHit(); });
    colours->addRow(localizedString(QStringLiteral("Highlighter color:")), m_colorWell);
    m_searchHitColorWell = new ColorWell(pane);
    m_searchHitColorWell->setObjectName(QStringLiteral("searchHitColorWell"));
    m_searchHitColorWell->setPanelTitle(localizedString(QStringLiteral("Search Hit Color")));
    connect(m_searchHitColorWell, &ColorWell::colorChosen, this, [this] { searchHitColorWellHit(); });
    colours->addRow(localizedString(QStringLiteral("Search hit color:")), m_searchHitColorWell);
    layout->addLayout(colours);

    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    QPushButton *help = addButton(pane, buttons, "generalHelpButton", localizedString(QStringLiteral("Help")));
    connect(help, &QPushButton::clicked, this, [this] { generalHelpButtonHit(); });
    buttons->addStretch(1);
    // Its enabled state is not set here but by generalEnableControls(), which runs when the
    // controls are loaded and after each change on this pane.
    m_generalFactorySettingsButton = addButton(pane, buttons, "generalFactorySettingsButton",
                                               localizedString(QStringLiteral("Factory Settings")));
    connect(m_generalFactorySettingsButton, &QPushButton::clicked, this, [this] { generalFactorySettingsButtonHit(); });
    layout->addLayout(buttons);
    return pane;
}

// Stacks the check boxes, the sync choice and the web grab box, then the Help and Factory Settings
// buttons that belong to them. The update box comes below those buttons, as it has a pair of its
// own and its keys are not in specialPreferenceKeys().
QWidget *PreferencesController::buildSpecialPane(QWidget *parent)
{
    auto *pane = new QWidget(parent);
    pane->setObjectName(QStringLiteral("specialPane"));
    auto *layout = new QVBoxLayout(pane);
    m_confirmQuitCheck = addCheck(pane, layout, "confirmQuitCheck", localizedString(QStringLiteral("Ask before quitting")));
    m_noBackupAfterDeleteSelectedCheck =
        addCheck(pane, layout, "noBackupAfterDeleteSelectedCheck",
                 localizedString(QStringLiteral("Make no backup before deleting the selected records")));
    m_restorePreviousSessionCheck = addCheck(pane, layout, "restorePreviousSessionCheck",
                                             localizedString(QStringLiteral("Reopen the datafiles of the last session")));
    // The three share one handler, which stores them together, so these pointers must be set
    // before the loop runs.
    for (QCheckBox *check : {m_confirmQuitCheck, m_noBackupAfterDeleteSelectedCheck, m_restorePreviousSessionCheck})
        connect(check, &QCheckBox::clicked, this, [this] { specialPrefHit(); });

    auto *syncBox = new QGroupBox(localizedString(QStringLiteral("Synchronize with the phone")), pane);
    auto *syncLayout = new QVBoxLayout(syncBox);
    // Each row carries the member to fill and the handler to call. The row order is that of the
    // stored methods 1, 2 and 3, but the number itself is written by the handler, not taken from
    // the position.
    const struct {
        const char *outlet;
        const char *title;
        QRadioButton **button;
        void (PreferencesController::*hit)();
    } methods[] = {
        {"querySyncMethod", "Ask each time", &m_querySyncMethod, &PreferencesController::querySyncPrefHit},
        {"WiFiSyncMethod", "Over WiFi", &m_WiFiSyncMethod, &PreferencesController::wifiSyncPrefHit},
        {"localSyncMethod", "Through a local sync file", &m_localSyncMethod, &PreferencesController::localPrefHit},
    };
    for (const auto &m : methods) {
        auto *radio = new QRadioButton(localizedString(QString::fromLatin1(m.title)), syncBox);
        radio->setObjectName(QString::fromLatin1(m.outlet));
        // The three may all be off: no method chosen yet.
        radio->setAutoExclusive(false);
        // The lambda needs its own copy of the handler: the table is local to this method and is
        // gone by the time a button is clicked, so a reference to the row would dangle.
        const auto hit = m.hit;
        connect(radio, &QRadioButton::clicked, this, [this, hit] { (this->*hit)(); });
        syncLayout->addWidget(radio);
        *m.button = radio;
    }
    layout->addWidget(syncBox);
    layout->addWidget(buildWebGrabBox(pane));

    auto *buttons = new QHBoxLayout;
    QPushButton *help = addButton(pane, buttons, "specialHelpButton", localizedString(QStringLiteral("Help")));
    connect(help, &QPushButton::clicked, this, [this] { specialHelpButtonHit(); });
    buttons->addStretch(1);
    m_specialFactorySettingsButton = addButton(pane, buttons, "specialFactorySettingsButton",
                                               localizedString(QStringLiteral("Factory Settings")));
    connect(m_specialFactorySettingsButton, &QPushButton::clicked, this, [this] { specialFactorySettingsButtonHit(); });
    layout->addLayout(buttons);

    layout->addWidget(buildUpdatesBox(pane));
    layout->addStretch(1);
    return pane;
}

QWidget *PreferencesController::buildWebGrabBox(QWidget *parent)
{
    auto *box = new QGroupBox(localizedString(QStringLiteral("Web Address Grab")), parent);
    box->setObjectName(QStringLiteral("webGrabBox"));
    auto *form = new QFormLayout(box);
    m_webGrabPortField = new QSpinBox(box);
    m_webGrabPortField->setObjectName(QStringLiteral("webGrabPortField"));
    // Port numbers run from 1 to 65535; 0 is left out as it names no port a browser could be
    // reached on.
    m_webGrabPortField->setRange(1, 65535);
    m_webGrabPortField->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_webGrabPortField->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Written when the typing is done (Return or leaving the field), not at each digit.
    m_webGrabPortField->setKeyboardTracking(false);
    // Connected only after setRange(). A new spin box holds 0, which the range lifts to 1, and
    // that sends valueChanged(). Connected earlier, webGrabPortHit() would store port 1 and then
    // use the Special factory button, which buildSpecialPane() has not made yet.
    connect(m_webGrabPortField, &QSpinBox::valueChanged, this, [this] { webGrabPortHit(); });
    form->addRow(localizedString(QStringLiteral("Browser's remote-debugging port:")), m_webGrabPortField);
    auto *hint = new QLabel(localizedString(QStringLiteral("Start the browser with --remote-debugging-port set to this port.")), box);
    hint->setWordWrap(true);
    form->addRow(hint);
    return box;
}

// Builds the update check's controls, with its own Help and Factory Settings buttons. The popups
// start on their first item and the status labels empty until loadUpdateControls() fills them in.
QWidget *PreferencesController::buildUpdatesBox(QWidget *parent)
{
    auto *box = new QGroupBox(localizedString(QStringLiteral("Software Update")), parent);
    box->setObjectName(QStringLiteral("updatesBox"));
    auto *layout = new QVBoxLayout(box);
    auto *schedule = new QHBoxLayout;
    m_automaticCheck = new QCheckBox(localizedString(QStringLiteral("Check for updates")), box);
    m_automaticCheck->setObjectName(QStringLiteral("automaticCheck"));
    connect(m_automaticCheck, &QCheckBox::clicked, this, [this] { automaticCheckHit(); });
    schedule->addWidget(m_automaticCheck);
    m_frequencyPopup = new QComboBox(box);
    m_frequencyPopup->setObjectName(QStringLiteral("frequencyPopup"));
    // The number with each item is what gets stored, and updateInterval() turns it into seconds.
    // The items can be reordered freely, since selection goes by this number and not by position,
    // but the numbers have to stay.
    m_frequencyPopup->addItem(localizedString(QStringLiteral("Daily")), 0);
    m_frequencyPopup->addItem(localizedString(QStringLiteral("Weekly")), 1);
    m_frequencyPopup->addItem(localizedString(QStringLiteral("Every Four Weeks")), 2);
    // activated() is sent when the user picks an item, not when code sets the index, so loading
    // the popup does not store anything.
    connect(m_frequencyPopup, &QComboBox::activated, this, [this] { frequencyPopupHit(); });
    schedule->addWidget(m_frequencyPopup);
    schedule->addStretch(1);
    layout->addLayout(schedule);

    auto *level = new QFormLayout;
    m_levelPopup = new QComboBox(box);
    m_levelPopup->setObjectName(QStringLiteral("levelPopup"));
    // Stored as 0 for releases alone and 1 for previews as well, again found by number when
    // loading.
    m_levelPopup->addItem(localizedString(QStringLiteral("Releases")), 0);
    m_levelPopup->addItem(localizedString(QStringLiteral("Releases and previews")), 1);
    connect(m_levelPopup, &QComboBox::activated, this, [this] { levelPopupHit(); });
    level->addRow(localizedString(QStringLiteral("Look for:")), m_levelPopup);
    layout->addLayout(level);

    // Makes an empty label with its object name set. It is added to no layout here, because the
    // title and the message share a row while the other two each take a line.
    const auto stat = [box](const char *outlet) {
        auto *label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(outlet));
        return label;
    };
    m_nextScheduledStat = stat("nextScheduledStat");
    m_statusTitleStat = stat("statusTitleStat");
    m_lastStatusStat = stat("lastStatusStat");
    m_lastDateStat = stat("lastDateStat");
    layout->addWidget(m_nextScheduledStat);
    auto *status = new QHBoxLayout;
    status->addWidget(m_statusTitleStat);
    // The stretch gives the message all the spare width, so the title before it keeps to its own
    // size.
    status->addWidget(m_lastStatusStat, 1);
    layout->addLayout(status);
    layout->addWidget(m_lastDateStat);

    auto *buttons = new QHBoxLayout;
    QPushButton *help = addButton(box, buttons, "updatesHelpButton", localizedString(QStringLiteral("Help")));
    connect(help, &QPushButton::clicked, this, [this] { updatesHelpButtonHit(); });
    buttons->addStretch(1);
    QPushButton *checkNow = addButton(box, buttons, "checkNowButton", localizedString(QStringLiteral("Check Now")));
    connect(checkNow, &QPushButton::clicked, this, [this] { checkNowHit(); });
    // Enabled or disabled by updatesEnableControls(), which looks at the three update keys only;
    // changes elsewhere on the Special pane do not affect it.
    m_updatesFactorySettingsButton = addButton(box, buttons, "updatesFactorySettingsButton",
                                               localizedString(QStringLiteral("Factory Settings")));
    connect(m_updatesFactorySettingsButton, &QPushButton::clicked, this, [this] { updatesFactorySettingsButtonHit(); });
    layout->addLayout(buttons);
    return box;
}
