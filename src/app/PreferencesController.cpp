/*
 * Keeps the preference controls and the user defaults in step, in both directions. The constructor
 * has the window built, then awakeFromNib() and loadUpdateControls() copy the defaults into the
 * controls. From then on using a control stores its value at once, and the factory-settings
 * buttons are enabled by comparing the stored values, not the controls, with the factory ones. A
 * reset goes through restoreFactorySettings(), which changes the defaults and loads the controls
 * again. The panes share one window, which showPane() retitles and resizes for the pane in front.
 */
#include "PreferencesController.h"

#include "PreferencesToolbarController.h"
#include "TelephoneTemplatesPane.h"

#include "framework/widgets/HelpGuide.h"
#include "framework/QKUserDefaultsCategories.h"
#include "operations/BrowserQuery.h"
#include "platform/widgets/ColorWell.h"
#include "platform/DateStyles.h"
#include "platform/NotificationCenter.h"
#include "platform/Strings.h"
#include "platform/widgets/Toolbar.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowPlacement.h"
#include "platform/widgets/WindowTracker.h"
#include "platform/plist/KeyedArchive.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

// These strings are the stored keys themselves, spelling included. Changing one here would leave
// the value a user has already saved under it unread.
const QString kDateTimeFormat = QStringLiteral("GeneralDateTimeFormat");
const QString kUseAlternatingColors = QStringLiteral("GeneralUseAlternatingColors");
const QString kHighlighterColor = QStringLiteral("GeneralHighlighterColor");
const QString kSearchHitColor = QStringLiteral("GeneralSearchHitColor");
const QString kConfirmQuit = QStringLiteral("SharedConfirmQuit");
const QString kNoBackup = QStringLiteral("NoBackupForDelectedSelectedRecords");
const QString kRestoreSession = QStringLiteral("RestorePreviousSession");
// Holds 1 to ask each time, 2 for WiFi and 3 for a local sync file, the numbers setSyncMethod()
// turns into radio buttons.
const QString kSyncMethod = QStringLiteral("DefaultSynchMethod");
// Only the value 1 counts as automatic checking; automaticCheckHit() writes 1 or 0.
const QString kUpdateMode = QStringLiteral("SoftwareUpdateMode");
const QString kUpdateFrequency = QStringLiteral("SoftwareUpdateFrequency");
const QString kUpdateLevel = QStringLiteral("SoftwareUpdateLevel");
// Not a default's key like those above: it goes as the second argument to localizedString() and
// localizedFormat() for the update status texts.
const QString kShared = QStringLiteral("Shared");

UserDefaults &defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The archived colour of a key; the fallback when missing or unreadable.
QColor colorForKey(const QString &key, const QColor &fallback)
{
    const std::optional<plist::ArchivedColor> stored = plist::unarchiveColor(defaults().dataForKey(key));
    return stored ? QColor::fromRgbF(float(stored->r), float(stored->g), float(stored->b), float(stored->a)) : fallback;
}

// Stores the colour as red, green, blue and alpha fractions, the form colorForKey() reads back;
// opaque red becomes 1, 0, 0, 1. A colour held in another model, such as HSV, is turned into RGB
// first.
void storeColor(const QColor &color, const QString &key)
{
    const QColor rgb = color.toRgb();
    defaults().setObjectForKey(plist::Value(plist::archiveColor({rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()})),
                               key);
}

// The platform's description of a moment: "2025-01-05 12:00:00 +0000".
QString dateDescription(const plist::Value &value)
{
    if (!value.isDate())
        return QString();
    // The moment is moved to UTC before it is written out, because the +0000 at the end is fixed
    // text and would be wrong for a local time.
    return value.toDate().toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// Selects the item tagged so; none when no item has that tag.
void selectItemWithTag(QComboBox *popup, qint64 tag)
{
    // The popups carry plain ints as item data, so the tag is looked up as an int. findData()
    // gives -1 for an unknown tag, and setCurrentIndex(-1) clears the selection.
    popup->setCurrentIndex(popup->findData(int(tag)));
}

}  // namespace

PreferencesController::PreferencesController(QObject *parent) : WindowController(parent)
{
    addAction(QStringLiteral("showGeneralTab:"), [this](QObject *sender) { showGeneralTab(sender); });
    addAction(QStringLiteral("showSpecialTab:"), [this](QObject *sender) { showSpecialTab(sender); });
    addAction(QStringLiteral("showTelephoneTab:"), [this](QObject *sender) { showTelephoneTab(sender); });
    // Help > Norvane Pro Help (F1) here opens the help of the pane in front.
    addAction(QStringLiteral("helpGuide:"), [this](QObject *) {
        // The object name of the pane is the last part of the help key, so renaming generalPane or
        // specialPane in the pane builders also changes which help opens here. The Help buttons
        // spell the same keys out.
        const QWidget *pane = m_prefsTabView ? m_prefsTabView->currentWidget() : nullptr;
        HelpGuide::open(nibName() + QLatin1Char('.') + (pane ? pane->objectName() : QString()));
    });
    // Has to come before the loading below: awakeFromNib() and loadUpdateControls() use the
    // control pointers without a null check, and loadWindow() is what sets them.
    QWidget *w = window();
    setWindowFrameAutosaveName(nibName());
    m_toolbarController = new PreferencesToolbarController(this);
    m_toolbarController->setWindow(w);
    m_toolbarController->awakeFromNib();
    awakeFromNib();
    loadUpdateControls();
    // Comes last because it sets the window's title and height for the first pane, whatever height
    // the window has by then; x and width are kept.
    showGeneralTab();
}

PreferencesController::~PreferencesController() = default;

// Shows the window with the pane last chosen still in front. It does not itself reload the
// controls, which store their changes as they are made.
void PreferencesController::openPreferencesDialog()
{
    showWindow();
}

// ---- panes

void PreferencesController::showGeneralTab(QObject *)
{
    showPane(0, localizedString(QStringLiteral("General")), generalContentHeight);
}

void PreferencesController::showSpecialTab(QObject *)
{
    showPane(1, localizedString(QStringLiteral("Special")), specialContentHeight);
}

void PreferencesController::showTelephoneTab(QObject *)
{
    // Loaded before the pane is shown, so that showPane() measures it with its current templates
    // in place.
    m_telephonePane->loadFromDefaults();
    showPane(2, localizedString(QStringLiteral("Telephone")), telephoneContentHeight);
}

// Brings one pane to the front and fits the window to it. The index is the order in which
// loadWindow() adds the panes: 0 General, 1 Special, 2 Telephone. The height passed in is a
// minimum that the pane's own size hint can raise.
void PreferencesController::showPane(int index, const QString &title, int contentHeight)
{
    QWidget *w = window();
    if (!w || !m_prefsTabView)
        return;
    w->setWindowTitle(title);
    // Only the shown pane decides how small the window may be.
    for (int i = 0; i < m_prefsTabView->count(); ++i)
        m_prefsTabView->widget(i)->setSizePolicy(i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                                 i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // Has to precede the measuring below, which asks currentWidget() for its minimum height and
    // would otherwise get the pane being left.
    m_prefsTabView->setCurrentIndex(index);
    // A pane is never cut off where its controls need more room than planned.
    const int needed = std::max(contentHeight, m_prefsTabView->currentWidget()->minimumSizeHint().height());
    // Everything above the panes: the toolbar and, on this platform, the window's menu bar.
    int toolbarHeight = int(Toolbar::toolbarHeightForWindow(w));
    if (auto *main = qobject_cast<QMainWindow *>(w); main && main->menuWidget() && !main->menuWidget()->isHidden())
        toolbarHeight += main->menuWidget()->sizeHint().height();
    // With no screen at all the rectangle stays empty, and frameForContentHeight() then leaves the
    // top edge where it is.
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    WindowPlacement::placeWindow(w, frameForContentHeight(w->geometry(), needed, toolbarHeight, available));
}

QRect PreferencesController::frameForContentHeight(const QRect &frame, int contentHeight, int toolbarHeight,
                                                   const QRect &screen)
{
    const int height = contentHeight + toolbarHeight;
    int top = frame.y();
    if (!screen.isEmpty()) {
        const int screenBottom = screen.y() + screen.height();
        // Example: a screen from 0 to 800, top 300 and height 616 put the bottom at 916, so the
        // top becomes 800 - 5 - 616 = 179 and the bottom 795. A gap of 6 or more is left alone.
        // Running the result through again changes nothing, since a gap of 5 gives the same top.
        if (screenBottom - (top + height) < 6)
            top = screenBottom - 5 - height;
    }
    return QRect(frame.x(), top, frame.width(), height);
}

bool PreferencesController::validateAction(const QString &action) const
{
    return action != QLatin1String("toggleToolbarShown:");
}

// ---- loading

void PreferencesController::awakeFromNib()
{
    // Setting a check box or radio button from code does not send clicked(), the signal their
    // handlers are connected to, so this loading writes nothing back to the defaults. The port
    // field needs its signals blocked, as it reports through valueChanged().
    UserDefaults &d = defaults();
    // 1.
    for (const GeneralCheck &c : std::as_const(m_generalChecks))
        c.check->setChecked(c.key == QLatin1String("GeneralNoUpdateForViewChanges") ? d.integerForKey(c.key) != 0
                                                                                     : d.boolForKey(c.key));
    m_useAlternatingRowColorsCheck->setChecked(d.boolForKey(kUseAlternatingColors));
    // 2. A stored format outside the four leaves none of them chosen.
    const qint64 format = d.integerForKey(kDateTimeFormat);
    // The button ids are the stored numbers 1 to 4. Checking one unchecks the others through the
    // exclusive group, which refuses to let its checked button simply be turned off; the branch
    // below therefore lifts the exclusiveness for a moment.
    if (QAbstractButton *cell = m_dateFormatMatrix->button(int(format))) {
        cell->setChecked(true);
    } else if (QAbstractButton *checked = m_dateFormatMatrix->checkedButton()) {
        m_dateFormatMatrix->setExclusive(false);
        checked->setChecked(false);
        m_dateFormatMatrix->setExclusive(true);
    }
    // The sample texts are made from the day of loading, so they show today's date in each style
    // until the next load.
    const QDate today = QDate::currentDate();
    m_shortDateText->setText(DateStyles::formatDate(today, DateStyles::Short));
    m_mediumDateText->setText(DateStyles::formatDate(today, DateStyles::Medium));
    m_longDateText->setText(DateStyles::formatDate(today, DateStyles::Long));
    m_fullDateText->setText(DateStyles::formatDate(today, DateStyles::Full));
    // 3.
    m_colorWell->setColor(colorForKey(kHighlighterColor, Qt::yellow));
    m_searchHitColorWell->setColor(colorForKey(kSearchHitColor, Qt::red));
    // 4.
    generalEnableControls();
    // 5.
    m_confirmQuitCheck->setChecked(d.integerForKey(kConfirmQuit) != 0);
    m_noBackupAfterDeleteSelectedCheck->setChecked(d.integerForKey(kNoBackup) != 0);
    m_restorePreviousSessionCheck->setChecked(d.boolForKey(kRestoreSession));
    // 6.
    setSyncMethod(d.integerForKey(kSyncMethod));
    // 7.
    specialEnableControls();
    // The port the grab asks, which a stored value that is no port leaves at the default.
    const QSignalBlocker quiet(m_webGrabPortField);
    m_webGrabPortField->setValue(DebuggingPortBrowserQuery::port());
}

// Separate from awakeFromNib(), which leaves the update controls alone. A stored frequency or
// level that no popup item carries leaves that popup with nothing selected.
void PreferencesController::loadUpdateControls()
{
    UserDefaults &d = defaults();
    m_automaticCheck->setChecked(d.integerForKey(kUpdateMode) == 1);
    selectItemWithTag(m_frequencyPopup, d.integerForKey(kUpdateFrequency));
    selectItemWithTag(m_levelPopup, d.integerForKey(kUpdateLevel));
    updatesEnableControls();
    updateStatus();
}

// ---- the General pane

void PreferencesController::generalPrefHit()
{
    UserDefaults &d = defaults();
    // Every check box is written, not just the one clicked. That is harmless because the others
    // still show what was loaded or last stored, but it does give each of these keys a stored
    // value.
    for (const GeneralCheck &c : std::as_const(m_generalChecks))
        d.setBoolForKey(c.check->isChecked(), c.key);
    // With none of the four chosen (a stored value it does not know) the format stays as it is.
    if (const int tag = m_dateFormatMatrix->checkedId(); tag >= DateStyles::Short && tag <= DateStyles::Full)
        d.setIntegerForKey(tag, kDateTimeFormat);
    generalEnableControls();
}

void PreferencesController::useAlternatingColorHit()
{
    // Stored before the notice goes out, so that an observer reading the default gets the new
    // value.
    defaults().setBoolForKey(m_useAlternatingRowColorsCheck->isChecked(), kUseAlternatingColors);
    NotificationCenter::defaultCenter().post(QStringLiteral("UseAlternatingColorChanged"), this);
    generalEnableControls();
}

void PreferencesController::colorWellHit()
{
    storeColor(m_colorWell->color(), kHighlighterColor);
    generalEnableControls();
}

void PreferencesController::searchHitColorWellHit()
{
    storeColor(m_searchHitColorWell->color(), kSearchHitColor);
    generalEnableControls();
}

void PreferencesController::generalFactorySettingsButtonHit()
{
    // Read before the reset, which may change it. The notice is then posted only when the reset
    // really altered the value.
    const bool alternating = defaults().boolForKey(kUseAlternatingColors);
    restoreFactorySettings(generalPreferenceKeys());
    // The tables of open windows follow the colours they are drawn with.
    if (defaults().boolForKey(kUseAlternatingColors) != alternating)
        NotificationCenter::defaultCenter().post(QStringLiteral("UseAlternatingColorChanged"), this);
}

void PreferencesController::generalHelpButtonHit()
{
    HelpGuide::open(nibName() + QStringLiteral(".generalPane"));
}

// ---- the Special pane

void PreferencesController::specialPrefHit()
{
    // The first two settings are stored as numbers and the third as a bool, matching how
    // awakeFromNib() reads them. The sync method and the port have handlers of their own and are
    // not written here.
    UserDefaults &d = defaults();
    d.setIntegerForKey(m_confirmQuitCheck->isChecked() ? 1 : 0, kConfirmQuit);
    d.setIntegerForKey(m_noBackupAfterDeleteSelectedCheck->isChecked() ? 1 : 0, kNoBackup);
    d.setBoolForKey(m_restorePreviousSessionCheck->isChecked(), kRestoreSession);
    specialEnableControls();
}

void PreferencesController::setSyncMethod(qint64 method)
{
    // Any other value is no method chosen: none of the three is on.
    m_querySyncMethod->setChecked(method == 1);
    m_WiFiSyncMethod->setChecked(method == 2);
    m_localSyncMethod->setChecked(method == 3);
}

void PreferencesController::querySyncPrefHit()
{
    // The radio buttons are not exclusive, so a click on the one already on turns it off. Setting
    // all three here turns it on again and the other two off.
    setSyncMethod(1);
    defaults().setIntegerForKey(1, kSyncMethod);
}

void PreferencesController::wifiSyncPrefHit()
{
    setSyncMethod(2);
    defaults().setIntegerForKey(2, kSyncMethod);
}

void PreferencesController::localPrefHit()
{
    setSyncMethod(3);
    defaults().setIntegerForKey(3, kSyncMethod);
}

void PreferencesController::specialFactorySettingsButtonHit()
{
    restoreFactorySettings(specialPreferenceKeys());
}

void PreferencesController::webGrabPortHit()
{
    defaults().setIntegerForKey(m_webGrabPortField->value(), BrowserQuery::kPortKey);
    specialEnableControls();
}

void PreferencesController::specialHelpButtonHit()
{
    HelpGuide::open(nibName() + QStringLiteral(".specialPane"));
}

// ---- the update check

void PreferencesController::automaticCheckHit()
{
    defaults().setIntegerForKey(m_automaticCheck->isChecked() ? 1 : 0, kUpdateMode);
    updatesEnableControls();
    updateStatus();
}

void PreferencesController::frequencyPopupHit()
{
    // With nothing selected currentData() is invalid and toInt() gives 0, which would store Daily
    // without the user having picked it.
    if (m_frequencyPopup->currentIndex() >= 0)
        defaults().setIntegerForKey(m_frequencyPopup->currentData().toInt(), kUpdateFrequency);
    updatesEnableControls();
    updateStatus();
}

void PreferencesController::levelPopupHit()
{
    // The same guard as for the frequency: without a selection the 0 from toInt() would be stored
    // as Releases. The level plays no part in the status texts, so updateStatus() is not called.
    if (m_levelPopup->currentIndex() >= 0)
        defaults().setIntegerForKey(m_levelPopup->currentData().toInt(), kUpdateLevel);
    updatesEnableControls();
}

// Only announces the request. The check itself is up to whoever observes the notice, and the
// status labels here change when updateStatus() next runs.
void PreferencesController::checkNowHit()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("CheckForUpdates"), this);
}

void PreferencesController::updatesFactorySettingsButtonHit()
{
    restoreFactorySettings(updatesPreferenceKeys());
    // Needed because restoreFactorySettings() reloads the General and Special controls but not the
    // update box.
    loadUpdateControls();
}

void PreferencesController::updatesHelpButtonHit()
{
    HelpGuide::open(nibName() + QStringLiteral(".updates"));
}

// ---- key lists, buttons and the update status

QStringList PreferencesController::generalPreferenceKeys()
{
    return {QStringLiteral("GeneralHighlightFindField"), QStringLiteral("GeneralSpellCheckerOff"),
            QStringLiteral("GeneralBeepWhenFindFails"), QStringLiteral("GeneralHighlightFieldText"),
            QStringLiteral("GeneralQuitAfterLastFile"), QStringLiteral("GeneralNoUpdateForViewChanges"),
            QStringLiteral("GeneralTimeInDateStamp"), QStringLiteral("GeneralLeaveTextSelected"),
            QStringLiteral("GeneralShowSecondsInTimeStamp"), kDateTimeFormat, kSearchHitColor, kHighlighterColor,
            kUseAlternatingColors};
}

QStringList PreferencesController::specialPreferenceKeys()
{
    return {kConfirmQuit, kNoBackup, kRestoreSession, kSyncMethod, BrowserQuery::kPortKey};
}

QStringList PreferencesController::updatesPreferenceKeys()
{
    return {kUpdateMode, kUpdateFrequency, kUpdateLevel};
}

// Resets the given keys, then reloads the General and Special controls whichever pane asked.
// Reloading the other pane loses nothing, as its changes are already in the defaults.
void PreferencesController::restoreFactorySettings(const QStringList &keys)
{
    QKUserDefaultsCategories::restoreFactorySettingsForKeys(defaults(), keys);
    defaults().synchronize();
    awakeFromNib();
}

void PreferencesController::generalEnableControls()
{
    m_generalFactorySettingsButton->setEnabled(
        QKUserDefaultsCategories::changedFromFactorySettingsForKeys(defaults(), generalPreferenceKeys()));
}

void PreferencesController::specialEnableControls()
{
    m_specialFactorySettingsButton->setEnabled(
        QKUserDefaultsCategories::changedFromFactorySettingsForKeys(defaults(), specialPreferenceKeys()));
}

void PreferencesController::updatesEnableControls()
{
    // Follows the stored mode, not the check box, so a handler has to write the mode before
    // calling this. The level popup stays usable in either mode.
    m_frequencyPopup->setEnabled(defaults().integerForKey(kUpdateMode) == 1);
    m_updatesFactorySettingsButton->setEnabled(
        QKUserDefaultsCategories::changedFromFactorySettingsForKeys(defaults(), updatesPreferenceKeys()));
}

// Gives 1, 28 or 7 days in seconds: 0 is Daily (86400), 2 is Every Four Weeks (2419200), and 1 as
// well as any unknown value is Weekly (604800).
qint64 PreferencesController::updateInterval(qint64 frequency)
{
    if (frequency == 0)
        return 86400;
    if (frequency == 2)
        return 2419200;
    return 604800;
}

void PreferencesController::updateStatus()
{
    UserDefaults &d = defaults();
    // 1. and 2.
    const plist::Value lastCheck = d.objectForKey(QStringLiteral("SoftwareUpdateLastCheck"));
    QString next;
    // The next check is the last one plus the interval: weekly after 2025-01-05 12:00:00 +0000
    // gives 2025-01-12 12:00:00 +0000. Without a recorded date, or with automatic checking off,
    // the text stays empty and clears the label.
    if (lastCheck.isDate() && d.integerForKey(kUpdateMode) == 1) {
        const QDateTime at = lastCheck.toDate().toDateTime().addSecs(updateInterval(d.integerForKey(kUpdateFrequency)));
        next = Strings::localizedFormat(QStringLiteral("Next scheduled: %@"), kShared,
                                        dateDescription(plist::Value(plist::Date::fromDateTime(at))));
    }
    m_nextScheduledStat->setText(next);
    // 3.
    const qint64 status = d.integerForKey(QStringLiteral("SoftwareUpdateStatus"));
    m_statusTitleStat->setText(localizedString(status == 3   ? QStringLiteral("Last Attempt:")
                                               : status == 2 ? QStringLiteral("Last Check:")
                                                             : QStringLiteral("Status:"),
                                               kShared));
    // 4.
    const QString message = d.stringForKey(QStringLiteral("SoftwareUpdateLastMessage"));
    m_lastStatusStat->setText(message.isEmpty()
                                  ? localizedString(QStringLiteral("Welcome!  Please check for an update."), kShared)
                                  : message);
    // 5.
    m_lastDateStat->setText(dateDescription(d.objectForKey(QStringLiteral("SoftwareUpdateLastAttempt"))));
}

