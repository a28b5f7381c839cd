/*
 * Runs the sheet in which the settings of one datafile are edited. beginSheetWithSettings takes
 * the settings, path and editor window, prepare copies the stored values into the controls, and
 * okay, after its checks, has continueOkayFunction copy them back and refresh the editor window.
 * Two kinds of button do not wait for OK: the password buttons write to the settings at once,
 * which cancel undoes from g_oldPassword, and the buttons for new datafiles write to the user
 * defaults, which cancel leaves. A new setting needs a control in a build method and a line in
 * both prepare and continueOkayFunction.
 */
#include "SettingsSheetController.h"

#include "editor/EditorWindowController.h"
#include "editor/FreeformTextView.h"
#include "framework/widgets/QKSharedController.h"
#include "model/DatafileDocument.h"
#include "model/DatafileSettingsData.h"
#include "platform/widgets/ColorWell.h"
#include "platform/widgets/MenuBuilder.h"
#include "platform/ModalPresenter.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowTracker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Has to stay the same as the key autoOpenDatafiles reads at launch to open the listed paths.
const QString kAutoOpen = QStringLiteral("AutoOpenDatafilePaths");
const QString kText = QStringLiteral("Text");
constexpr int kFreeformTag = 1000;

QCheckBox *check(QWidget *parent, const char *name, const char *title)
{
    auto *box = new QCheckBox(localizedString(QString::fromUtf8(title)), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Qt treats auto-exclusive radio buttons with the same parent as one group, so parent decides
// which buttons switch each other off.
QRadioButton *radio(QWidget *parent, const char *name, const char *title)
{
    auto *button = new QRadioButton(localizedString(QString::fromUtf8(title)), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The font named and sized by the three user defaults of new datafiles.
const char *const kDefaultNameKeys[3] = {"DefaultTextFontName", "DefaultFieldsFontName", "DefaultFindBoxFontName"};
// Index 0 is the freeform text, 1 the fields, 2 the find box. The name keys above, the control
// arrays and the fonts in prepare follow the same order.
const char *const kDefaultSizeKeys[3] = {"DefaultTextFontSize", "DefaultFieldsFontSize", "DefaultFindBoxFontSize"};

}  // namespace

// ---- registration

void SettingsSheetController::registerWithEditorWindows()
{
    // A second call would put the menu item in twice and add a second installer.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EditorWindowController::addActionInstaller([](EditorWindowController *controller) {
        // The action may outlive the window it was made for, so it keeps a weak pointer and does
        // nothing once the window or its document is gone.
        const QPointer<EditorWindowController> w(controller);
        controller->addWindowAction(QStringLiteral("editDatafileSettings:"), [w](QObject *) {
            if (!w || !w->document())
                return;
            // The shown record is written back first: the sheet may change what shows it.
            w->saveIfDifferentRecord(nullptr);
            QKSheetController::controller<SettingsSheetController>()->beginSheetWithSettings(
                w->settings(), w->document()->fileURL(), w->window(), w);
        });
    });
    QKSharedController::addMainMenuItems(
        QStringLiteral("File"),
        {MenuItemSpec::item(localizedString(QStringLiteral("Datafile Settings...")),
                            QStringLiteral("editDatafileSettings:")),
         MenuItemSpec::separator()},
        QStringLiteral("quit:"));
}

// ---- the controls

void SettingsSheetController::buildContents(QWidget *contentView)
{
    setWindowTitle(localizedString(QStringLiteral("Datafile Settings")));
    setPrompt(localizedString(QStringLiteral("Settings of this datafile")));
    auto *layout = new QVBoxLayout(contentView);
    m_tabView = new QTabWidget(contentView);
    m_tabView->setObjectName(QStringLiteral("tabView"));
    m_tabView->addTab(buildGeneralTab(), localizedString(QStringLiteral("General")));
    m_tabView->addTab(buildProtectionTab(), localizedString(QStringLiteral("Protection")));
    m_tabView->addTab(buildTextTab(), localizedString(QStringLiteral("Text and Fonts")));
    m_tabView->addTab(buildPrintingTab(), localizedString(QStringLiteral("Printing")));
    m_tabView->addTab(buildAddressTab(), localizedString(QStringLiteral("Address Block")));
    // Last: OK shows it when the Title and URL fields clash.
    m_tabView->addTab(buildWebTab(), localizedString(QStringLiteral("Web Grabs")));
    layout->addWidget(m_tabView);
}

QWidget *SettingsSheetController::buildGeneralTab()
{
    auto *tab = new QWidget;
    // Two columns: the sheet stays lower than the datafile window it is on.
    auto *columns = new QHBoxLayout(tab);
    auto *layout = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(layout);
    columns->addLayout(right);
    m_autoOpen = check(tab, "autoOpenCheck", "Open this datafile when Norvane Pro starts");
    m_saveChanges = check(tab, "saveChangesCheck", "Save changes automatically");
    m_customSorting = check(tab, "customSortingCheck", "Custom sorting");
    m_enableLinks = check(tab, "automaticallyEnableLinksCheck", "Enable links automatically");
    m_warnTooLarge = check(tab, "warnWhenTooLargeCheck", "Warn when the datafile becomes too large");
    m_pasteClipboard = check(tab, "pasteClipboardCheck", "Paste the clipboard into new records");
    for (QWidget *w : {static_cast<QWidget *>(m_autoOpen), static_cast<QWidget *>(m_saveChanges),
                       static_cast<QWidget *>(m_customSorting), static_cast<QWidget *>(m_enableLinks),
                       static_cast<QWidget *>(m_warnTooLarge), static_cast<QWidget *>(m_pasteClipboard)})
        layout->addWidget(w);

    // Each group box is the parent of its own radio buttons, so choosing one here does not clear
    // the choice under Add new records.
    auto *opening = new QGroupBox(localizedString(QStringLiteral("Open to")), tab);
    auto *openingLayout = new QVBoxLayout(opening);
    m_openFirst = radio(opening, "openToFirstRecordButton", "The first record");
    m_openLast = radio(opening, "openToLastRecordButton", "The last record");
    m_openRecent = radio(opening, "openToMostRecentRecordButton", "The record shown last");
    for (QRadioButton *b : {m_openFirst, m_openLast, m_openRecent})
        openingLayout->addWidget(b);
    layout->addWidget(opening);

    auto *adding = new QGroupBox(localizedString(QStringLiteral("Add new records")), tab);
    auto *addingLayout = new QVBoxLayout(adding);
    m_newRecord[0] = radio(adding, "addNewRecordAfterCurrentButton", "After the current record");
    m_newRecord[1] = radio(adding, "addNewRecordToBeginningOfButton", "At the beginning");
    m_newRecord[2] = radio(adding, "addNewRecordToEndOFButton", "At the end");
    // The index is also the number stored in the settings: 0 after the current record, 1 at the
    // beginning, 2 at the end. A click puts it into g_newRecordLocation; setChecked does not emit
    // clicked, so a stored number without a button survives prepare untouched.
    for (int tag = 0; tag < 3; ++tag) {
        addingLayout->addWidget(m_newRecord[tag]);
        connect(m_newRecord[tag], &QRadioButton::clicked, this, [this, tag] { g_newRecordLocation = tag; });
    }
    m_duplicateMatches = check(adding, "duplicateRecordLocationMatchesCheck", "Duplicated records go there too");
    addingLayout->addWidget(m_duplicateMatches);
    right->addWidget(adding);

    auto *wrapping = new QGroupBox(localizedString(QStringLiteral("Fields")), tab);
    auto *wrappingLayout = new QVBoxLayout(wrapping);
    m_fieldWrapping = check(wrapping, "fieldWrappingCheck", "Wrap long field contents");
    m_liveWrapping = check(wrapping, "liveFieldWrappingCheck", "Wrap while typing");
    m_preferAllLines = radio(wrapping, "preferShowingAllLinesButton", "Prefer showing all lines");
    m_preferSpeed = radio(wrapping, "preferSpeedButton", "Prefer speed");
    for (QWidget *w : {static_cast<QWidget *>(m_fieldWrapping), static_cast<QWidget *>(m_liveWrapping),
                       static_cast<QWidget *>(m_preferAllLines), static_cast<QWidget *>(m_preferSpeed)})
        wrappingLayout->addWidget(w);
    // clicked answers the user only, so prepare calls the handler itself after setting the box.
    connect(m_fieldWrapping, &QCheckBox::clicked, this, &SettingsSheetController::fieldWrappingCheckHit);
    // 0 stands for all lines and 1 for speed, the two values continueOkayFunction stores as the
    // wrapping criterion.
    connect(m_preferAllLines, &QRadioButton::clicked, this, [this] { g_lineWrappingPref = 0; });
    connect(m_preferSpeed, &QRadioButton::clicked, this, [this] { g_lineWrappingPref = 1; });
    right->addWidget(wrapping);
    layout->addStretch();
    right->addStretch();
    return tab;
}

QWidget *SettingsSheetController::buildProtectionTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    m_readOnly = check(tab, "readOnlyCheck", "Always open read-only");
    m_readOnlyWarning = check(tab, "readOnlyWarningCheck", "Say so when it opens");
    m_networkShared = check(tab, "networkSharedCheck", "Shared on a network (a lock file while open)");
    connect(m_readOnly, &QCheckBox::clicked, this, &SettingsSheetController::readOnlyCheckHit);
    layout->addWidget(m_readOnly);
    layout->addWidget(m_readOnlyWarning);
    layout->addWidget(m_networkShared);

    auto *password = new QGroupBox(localizedString(QStringLiteral("Password for saving changes")), tab);
    auto *form = new QFormLayout(password);
    m_enterPassword = new QLineEdit(password);
    m_enterPassword->setObjectName(QStringLiteral("enterPasswordField"));
    m_reEnterPassword = new QLineEdit(password);
    m_reEnterPassword->setObjectName(QStringLiteral("reEnterPasswordField"));
    for (QLineEdit *field : {m_enterPassword, m_reEnterPassword}) {
        field->setEchoMode(QLineEdit::Password);
        // textEdited is emitted for typing but not for setText or clear, so code that changes
        // these fields sets the buttons itself.
        connect(field, &QLineEdit::textEdited, this, &SettingsSheetController::passwordTextDidChange);
    }
    form->addRow(localizedString(QStringLiteral("Password:")), m_enterPassword);
    form->addRow(localizedString(QStringLiteral("Again:")), m_reEnterPassword);
    auto *buttons = new QHBoxLayout;
    m_setPassword = new QPushButton(localizedString(QStringLiteral("Set Password")), password);
    m_setPassword->setObjectName(QStringLiteral("setPasswordButton"));
    m_removePassword = new QPushButton(localizedString(QStringLiteral("Remove Password")), password);
    m_removePassword->setObjectName(QStringLiteral("removePasswordButton"));
    // Return in the sheet is OK, never one of these.
    static_cast<QPushButton *>(m_setPassword)->setAutoDefault(false);
    static_cast<QPushButton *>(m_removePassword)->setAutoDefault(false);
    connect(m_setPassword, &QAbstractButton::clicked, this, &SettingsSheetController::setPasswordButtonHit);
    connect(m_removePassword, &QAbstractButton::clicked, this, &SettingsSheetController::removePasswordButtonHit);
    buttons->addWidget(m_setPassword);
    buttons->addWidget(m_removePassword);
    form->addRow(buttons);
    layout->addWidget(password);
    layout->addStretch();
    return tab;
}

QWidget *SettingsSheetController::buildTextTab()
{
    auto *tab = new QWidget;
    auto *form = new QFormLayout(tab);
    m_textName = new QLineEdit(tab);
    m_textName->setObjectName(QStringLiteral("textName"));
    form->addRow(localizedString(QStringLiteral("Label of the freeform text:")), m_textName);
    m_backgroundWell = new ColorWell(tab);
    m_backgroundWell->setObjectName(QStringLiteral("backgroundColorWell"));
    m_backgroundWell->setPanelTitle(localizedString(QStringLiteral("Background Colour")));
    form->addRow(localizedString(QStringLiteral("Background of the freeform text:")), m_backgroundWell);
    // The index which runs through text, fields and find box. Object names are put together from
    // it, so 1 gives fieldsFontFamily, fieldsFontSize and fieldsFontApplyButton.
    const char *const titles[3] = {"Freeform text font:", "Fields font:", "Find box font:"};
    const char *const names[3] = {"textFont", "fieldsFont", "findBoxFont"};
    for (int which = 0; which < 3; ++which) {
        auto *row = new QHBoxLayout;
        m_fontFamily[which] = new QFontComboBox(tab);
        m_fontFamily[which]->setObjectName(QString::fromLatin1(names[which]) + QStringLiteral("Family"));
        m_fontSize[which] = new QSpinBox(tab);
        m_fontSize[which]->setObjectName(QString::fromLatin1(names[which]) + QStringLiteral("Size"));
        // setValue clamps a size outside this range: 300 is shown as 288, and OK then stores 288.
        m_fontSize[which]->setRange(1, 288);
        auto *apply = new QPushButton(localizedString(QStringLiteral("Use for New Datafiles")), tab);
        apply->setObjectName(QString::fromLatin1(names[which]) + QStringLiteral("ApplyButton"));
        apply->setAutoDefault(false);
        connect(apply, &QPushButton::clicked, this, [this, which] { applyFontToAllNew(which); });
        connect(m_fontFamily[which], &QFontComboBox::currentFontChanged, this, [this, which] { updateFontStat(which); });
        row->addWidget(m_fontFamily[which], 1);
        row->addWidget(m_fontSize[which]);
        row->addWidget(apply);
        form->addRow(localizedString(QString::fromLatin1(titles[which])), row);
    }
    return tab;
}

QWidget *SettingsSheetController::buildPrintingTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    m_hideMargins = check(tab, "hideMarginsDialogCheck", "Do not ask for margins before printing");
    m_dontPrintEmpty = check(tab, "dontPrintEmptyFieldsCheck", "Do not print empty fields");
    m_printBold = check(tab, "printBoldFieldNamesCheck", "Print field names in bold");
    m_printNumbers = check(tab, "printRecordNumbersCheck", "Print record numbers");
    for (QCheckBox *box : {m_hideMargins, m_dontPrintEmpty, m_printBold, m_printNumbers})
        layout->addWidget(box);
    layout->addStretch();
    return tab;
}

// The popups stay empty here because their items are the fields of the datafile; addFieldsToPopups
// fills them when the sheet is prepared.
QWidget *SettingsSheetController::buildWebTab()
{
    auto *tab = new QWidget;
    auto *form = new QFormLayout(tab);
    m_titlePopup = new QComboBox(tab);
    m_titlePopup->setObjectName(QStringLiteral("titleFieldPopup"));
    m_urlPopup = new QComboBox(tab);
    m_urlPopup->setObjectName(QStringLiteral("urlFieldPopup"));
    form->addRow(localizedString(QStringLiteral("Put the page title into:")), m_titlePopup);
    form->addRow(localizedString(QStringLiteral("Put the web address into:")), m_urlPopup);
    return tab;
}

QRadioButton *SettingsSheetController::addNewRecordButton(int tag) const
{
    return tag >= 0 && tag < 3 ? m_newRecord[tag] : nullptr;
}

// ---- opening

void SettingsSheetController::beginSheetWithSettings(const std::shared_ptr<DatafileSettingsData> &settings,
                                                     const QString &path, QWidget *window,
                                                     EditorWindowController *delegate)
{
    // 1. and 2.
    this->window();
    // The window must exist by now, because prepare and the line for m_setPassword use controls
    // that buildContents makes. These members have to be set before prepare, which reads the
    // settings, the path and the delegate from them.
    g_settings = settings;
    g_path = path;
    g_modalDelegate = delegate;
    g_datafileWindow = window;
    m_setPassword->setEnabled(true);
    prepare();
    // 3.
    const std::shared_ptr<DatafileSettingsData> edited = settings;
    beginSheetForWindow(
        window,
        [edited](QKSheetController *) {
            // The callback holds its own share of the settings, so it marks the ones this sheet
            // was opened with even if g_settings has since been replaced.
            if (edited)
                edited->setDatafileSettingsDidChange(true);
        },
        delegate);
    // 4.
    DatafileDocument *document = delegate ? delegate->document() : nullptr;
    // Being opened read-only is not enough for this alert; the datafile must be marked as network
    // shared too. It comes after the sheet has been begun and does not end it.
    if (document && document->openedReadOnly() && settings->networkShared()) {
        Alert alert;
        alert.setMessageText(localizedString(QStringLiteral("Changes to Datafile Settings will not be saved")));
        alert.setInformativeText(
            localizedString(QStringLiteral("This datafile has been opened as read-only, so no changes can be saved.")));
        alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
        QWidget *main = WindowTracker::shared().mainWindow();
        alert.beginSheetModalForWindow(main ? main : window, [](int) {});
    }
}

// Loads the controls from g_settings. Values are set anew because an earlier opening may have left
// others, and the order matters where one control depends on another. Returns false without
// touching a control when there are no settings.
bool SettingsSheetController::prepare()
{
    const auto s = g_settings;
    if (!s)
        return false;
    // 1.
    g_clickedSetButton = false;
    g_clickedRemoveButton = false;
    m_tabView->setCurrentIndex(0);
    // 2.
    const QStringList autoOpen = UserDefaults::standardUserDefaults().stringArrayForKey(kAutoOpen);
    // A datafile without a path cannot be listed: the box is off and disabled, and
    // continueOkayFunction leaves the list alone.
    m_autoOpen->setChecked(!g_path.isEmpty() && autoOpen.contains(g_path));
    m_autoOpen->setEnabled(!g_path.isEmpty());
    m_saveChanges->setChecked(s->autoSaveChanges());
    m_customSorting->setChecked(s->customSorting());
    m_readOnly->setChecked(s->readOnly());
    m_readOnlyWarning->setChecked(s->readOnly() && s->readOnlyWarning());
    m_networkShared->setChecked(s->networkShared());
    readOnlyCheckHit();
    m_hideMargins->setChecked(s->hideMargins());
    m_enableLinks->setChecked(s->automaticallyEnableLinks());
    m_warnTooLarge->setChecked(s->warnWhenTooLarge());
    m_pasteClipboard->setChecked(s->pasteClipboard());
    m_fieldWrapping->setChecked(s->fieldWrapping());
    m_liveWrapping->setChecked(s->liveFieldWrapping());
    // Anything but 0 counts as speed, so a stored 2 is shown as speed and later saved as 1.
    g_lineWrappingPref = s->fieldWrappingCriterion() == 0 ? 0 : 1;
    (g_lineWrappingPref == 0 ? m_preferAllLines : m_preferSpeed)->setChecked(true);
    fieldWrappingCheckHit();
    (s->openToFirstRecord() ? m_openFirst : s->openToLastRecord() ? m_openLast : m_openRecent)->setChecked(true);
    g_newRecordLocation = s->newRecordLocation();
    // No button for a stored value outside 0 to 2.
    for (QRadioButton *b : m_newRecord)
        b->setAutoExclusive(false);
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusiveness is off for
    // this loop. Otherwise a stored 5 would leave the button of the last opening checked; this way
    // all three are off and g_newRecordLocation keeps the 5.
    for (int tag = 0; tag < 3; ++tag)
        m_newRecord[tag]->setChecked(g_newRecordLocation == tag);
    for (QRadioButton *b : m_newRecord)
        b->setAutoExclusive(true);
    m_duplicateMatches->setChecked(s->duplicateRecordLocationMatchesNewRecordLocation());
    // 3.
    const QFont fonts[3] = {s->textFont(), s->fieldsFont(), s->findBoxFont()};
    for (int which = 0; which < 3; ++which) {
        m_fontFamily[which]->setCurrentFont(fonts[which]);
        // A font sized in pixels reports -1 points and is shown as 1; a fraction is cut off, so
        // 12.5 shows as 12.
        m_fontSize[which]->setValue(qMax(1, int(fonts[which].pointSizeF())));
        // Called after the size is set, because currentFontChanged came while the old size was
        // still there, or not at all if the font was the same.
        updateFontStat(which);
    }
    // 4.
    m_textName->setText(s->textName());
    m_backgroundWell->setColor(s->backgroundFTAcolor());
    // 5.
    g_oldPassword = s->password();
    m_enterPassword->setText(g_oldPassword);
    m_reEnterPassword->setText(g_oldPassword);
    // Without a delegate, or in a session that cannot save, OK and the password controls are
    // disabled, which leaves Cancel as the way out.
    const bool maySave = g_modalDelegate && g_modalDelegate->session().canSaveChanges();
    g_passwordSet = maySave && !g_oldPassword.isEmpty();
    // Set starts enabled only with a stored password, as both fields are then filled; otherwise
    // passwordTextDidChange enables it once both have text.
    m_setPassword->setEnabled(g_passwordSet);
    m_removePassword->setEnabled(g_passwordSet);
    m_enterPassword->setEnabled(maySave);
    m_reEnterPassword->setEnabled(maySave);
    okayButton()->setEnabled(maySave);
    // 6.
    m_textName->selectAll();
    m_dontPrintEmpty->setChecked(s->basicViewDontPrintEmptyFields());
    m_printBold->setChecked(s->basicViewPrintBoldFieldNames());
    m_printNumbers->setChecked(s->basicViewPrintRecordNumbers());
    // 7. and 8.
    addFieldsToPopups();
    loadAddressSettings();
    // 9.
    return QKSheetController::prepare();
}

// The warning is offered only for read-only datafiles and network sharing only for the others.
// Disabling a box keeps its tick, and OK stores a disabled box's state like that of an enabled
// one.
void SettingsSheetController::readOnlyCheckHit()
{
    m_readOnlyWarning->setEnabled(m_readOnly->isChecked());
    m_networkShared->setEnabled(!m_readOnly->isChecked());
}

void SettingsSheetController::fieldWrappingCheckHit()
{
    const bool on = m_fieldWrapping->isChecked();
    m_liveWrapping->setEnabled(on);
    m_preferAllLines->setEnabled(on);
    m_preferSpeed->setEnabled(on);
}

// ---- Title and URL fields

void SettingsSheetController::addFieldsToPopups()
{
    m_titlePopup->clear();
    m_urlPopup->clear();
    const plist::ArrayPtr fields = g_settings->fields();
    for (qsizetype i = 0; fields && i < fields->size(); ++i) {
        // An entry that is no dictionary still gets an item, with empty name and identifier, so
        // item i stays field i.
        const plist::Dictionary *field = fields->value(i).dictionaryIf();
        const QString name = field ? field->value(QStringLiteral("Name")).toString() : QString();
        const QString identifier = field ? field->value(QStringLiteral("Identifier")).toString() : QString();
        for (QComboBox *popUp : {m_titlePopup, m_urlPopup})
            popUp->addItem(name, identifier);
    }
    // Has to come last, because okay takes the last item for the freeform text. With three fields
    // the items are 0 to 2 and this one is 3.
    const QString label = g_settings->textName();
    for (QComboBox *popUp : {m_titlePopup, m_urlPopup})
        popUp->addItem(label, kText);
    if (fields && !fields->isEmpty()) {
        // findData gives -1 for an identifier that no item has, and the popup then shows no
        // choice.
        m_titlePopup->setCurrentIndex(m_titlePopup->findData(g_settings->titleField()));
        m_urlPopup->setCurrentIndex(m_urlPopup->findData(g_settings->urlField()));
    } else {
        // Without fields the freeform text is the only item, so both popups take it and okay lets
        // that pass.
        m_titlePopup->setCurrentIndex(0);
        m_urlPopup->setCurrentIndex(0);
    }
    Q_UNUSED(kFreeformTag);
}

// ---- fonts

void SettingsSheetController::updateFontStat(int which)
{
    QFont font = m_fontFamily[which]->currentFont();
    font.setPointSize(m_fontSize[which]->value());
    m_fontFamily[which]->setToolTip(QStringLiteral("%1 %2").arg(font.family()).arg(m_fontSize[which]->value()));
}

// Takes effect at once, without OK, and leaves the settings of this datafile alone. With which at
// 1 and a size of 12, DefaultFieldsFontName gets the family and DefaultFieldsFontSize gets 12.
void SettingsSheetController::applyFontToAllNew(int which)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey(plist::Value(m_fontFamily[which]->currentFont().family()),
                             QString::fromLatin1(kDefaultNameKeys[which]));
    defaults.setIntegerForKey(m_fontSize[which]->value(), QString::fromLatin1(kDefaultSizeKeys[which]));
}

QFont SettingsSheetController::defaultFieldsFont()
{
    return SettingsTextAttachmentCell::chipFont();
}

// ---- the password

void SettingsSheetController::passwordTextDidChange()
{
    // Both fields need text, but not yet the same text; setPasswordButtonHit compares them when
    // the button is pressed.
    m_setPassword->setEnabled(!m_enterPassword->text().isEmpty() && !m_reEnterPassword->text().isEmpty());
    m_removePassword->setEnabled(g_passwordSet);
}

// Compares the two fields and, if they agree, writes the password to the settings at once. The two
// clicked flags tell okay and continueOkayFunction how the password was last dealt with and are
// never both true; g_passwordSet tells passwordTextDidChange whether Remove is to be enabled.
void SettingsSheetController::setPasswordButtonHit()
{
    if (m_enterPassword->text() == m_reEnterPassword->text()) {
        g_settings->setPassword(m_enterPassword->text());
        g_clickedSetButton = true;
        g_clickedRemoveButton = false;
        m_removePassword->setEnabled(true);
        g_passwordSet = true;
        return;
    }
    // A mismatch leaves the settings alone, empties both fields and puts the cursor in the first
    // for another try. clear emits no textEdited, so the buttons are disabled by hand.
    Workspace::beep();
    m_enterPassword->clear();
    m_reEnterPassword->clear();
    m_setPassword->setEnabled(false);
    m_removePassword->setEnabled(false);
    m_enterPassword->setFocus(Qt::OtherFocusReason);
    g_clickedSetButton = false;
    g_passwordSet = false;
    g_clickedRemoveButton = true;
}

void SettingsSheetController::removePasswordButtonHit()
{
    m_enterPassword->clear();
    m_reEnterPassword->clear();
    g_settings->setPassword(QString());
    g_clickedRemoveButton = true;
    g_clickedSetButton = false;
    g_passwordSet = false;
    m_setPassword->setEnabled(false);
    m_removePassword->setEnabled(false);
}

// ---- OK and Cancel

void SettingsSheetController::okay()
{
    // The button's state is tested as well as isInUse, so that a call which does not come from the
    // button cannot store anything where prepare has ruled out saving.
    if (!isInUse() || !okayButton()->isEnabled())
        return;
    // 1. The freeform text, the last item, may take both.
    const int title = m_titlePopup->currentIndex();
    // With three fields as items 0 to 2 and the freeform text as 3, both popups on 1 stop here
    // while both on 3 go on. Two popups without a choice are both -1 and stop too.
    if (title == m_urlPopup->currentIndex() && title != m_titlePopup->count() - 1) {
        m_tabView->setCurrentIndex(m_tabView->count() - 1);
        Alert alert;
        alert.setMessageText(
            localizedString(QStringLiteral("The Title field and the URL field are the same. Please change one of them.")));
        alert.setInformativeText(localizedString(QStringLiteral("The title and the URL cannot both be put into the same field.")));
        alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
        alert.runModal();
        return;
    }
    // 2.
    const QString typed = m_enterPassword->text();
    // Asks when both fields agree on some text but g_clickedSetButton is false. Once Set has taken
    // a password there is no question, and continueOkayFunction stores the text the fields hold by
    // then, provided they still agree.
    if (!typed.isEmpty() && typed == m_reEnterPassword->text() && !g_clickedSetButton) {
        Alert alert;
        alert.setMessageText(localizedString(QStringLiteral("You have entered a password, but have not set it")));
        alert.setInformativeText(localizedString(QStringLiteral("Do you want to set that password?")));
        alert.addButtonWithTitle(localizedString(QStringLiteral("Set")));
        alert.addButtonWithTitle(localizedString(QStringLiteral("Do Not Set")));
        // The answer may come after this method has returned, so the callback checks that the
        // controller still exists, and continueOkayFunction checks that the sheet is still in use.
        const QPointer<SettingsSheetController> self(this);
        alert.beginSheetModalForWindow(window(), [self](int code) {
            if (!self)
                return;
            if (code == Alert::FirstButtonReturn) {
                // Both flags are needed: after an earlier mismatch or removal
                // g_clickedRemoveButton is true and would keep continueOkayFunction from storing
                // the password.
                self->g_clickedSetButton = true;
                self->g_clickedRemoveButton = false;
            }
            self->continueOkayFunction();
        });
        return;
    }
    // 3.
    continueOkayFunction();
}

// Does the storing for okay, either straight away or after the password question. Nothing is
// written when there are no settings or the sheet is no longer in use.
void SettingsSheetController::continueOkayFunction()
{
    const auto s = g_settings;
    if (!s || !isInUse())
        return;
    // 1.
    if (!g_path.isEmpty()) {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        QStringList paths = defaults.stringArrayForKey(kAutoOpen);
        // The list is written only if the tick differs from what it holds, so an unchanged choice
        // leaves it alone; removeAll also takes out a path listed twice.
        if (paths.contains(g_path) != m_autoOpen->isChecked()) {
            if (m_autoOpen->isChecked())
                paths.append(g_path);
            else
                paths.removeAll(g_path);
            auto array = plist::Array::make();
            for (const QString &path : std::as_const(paths))
                array->append(plist::Value(path));
            defaults.removeObjectForKey(kAutoOpen);
            defaults.setObjectForKey(plist::Value(array), kAutoOpen);
        }
    }
    // 2.
    s->setAutoSaveChanges(m_saveChanges->isChecked());
    s->setCustomSorting(m_customSorting->isChecked());
    s->setReadOnly(m_readOnly->isChecked());
    s->setReadOnlyWarning(m_readOnlyWarning->isChecked());
    s->setNetworkShared(m_networkShared->isChecked());
    s->setHideMargins(m_hideMargins->isChecked());
    s->setAutomaticallyEnableLinks(m_enableLinks->isChecked());
    s->setWarnWhenTooLarge(m_warnTooLarge->isChecked());
    s->setPasteClipboard(m_pasteClipboard->isChecked());
    s->setFieldWrapping(m_fieldWrapping->isChecked());
    s->setLiveFieldWrapping(m_liveWrapping->isChecked());
    s->setFieldWrappingCriterion(g_lineWrappingPref);
    // A stored location outside 0 to 2 stays as it is unless a button was clicked.
    if (g_newRecordLocation >= 0 && g_newRecordLocation <= 2)
        s->setNewRecordLocation(g_newRecordLocation);
    s->setDuplicateRecordLocationMatchesNewRecordLocation(m_duplicateMatches->isChecked());
    // The record shown last is stored as both of these being false, which prepare reads back by
    // falling through to m_openRecent.
    s->setOpenToFirstRecord(m_openFirst->isChecked());
    s->setOpenToLastRecord(m_openLast->isChecked());
    s->setTextName(m_textName->text());
    s->setBackgroundFTAcolor(m_backgroundWell->color());
    s->setTextFontName(m_fontFamily[0]->currentFont().family());
    s->setTextFontSize(m_fontSize[0]->value());
    s->setFieldsFontName(m_fontFamily[1]->currentFont().family());
    s->setFieldsFontSize(m_fontSize[1]->value());
    s->setFindBoxFontName(m_fontFamily[2]->currentFont().family());
    s->setFindBoxFontSize(m_fontSize[2]->value());
    s->setBasicViewDontPrintEmptyFields(m_dontPrintEmpty->isChecked());
    s->setBasicViewPrintBoldFieldNames(m_printBold->isChecked());
    s->setBasicViewPrintRecordNumbers(m_printNumbers->isChecked());
    // The item's data is stored, a field identifier or Text for the freeform text, not the name on
    // show; a popup without a choice gives an empty string.
    s->setTitleField(m_titlePopup->currentData().toString());
    s->setUrlField(m_urlPopup->currentData().toString());
    // 3.
    if (g_clickedSetButton && !g_clickedRemoveButton && m_enterPassword->text() == m_reEnterPassword->text())
        s->setPassword(m_enterPassword->text());
    // 4. and 5.
    storeAddressSettings();
    s->setDatafileSettingsDidChange(true);
    // 6.
    if (EditorWindowController *w = g_modalDelegate) {
        // The editor window is refreshed only after the settings hold the new values, so that
        // anything it reads from them is up to date.
        w->setupTables();
        w->adjustFindBox();
        if (FreeformTextView *text = w->freeformTextView()) {
            QPalette palette = text->palette();
            palette.setColor(QPalette::Base, s->backgroundFTAcolor());
            text->setPalette(palette);
        }
        if (QWidget *shown = w->window())
            shown->update();
    }
    // 7.
    g_oldPassword.clear();
    QKSheetController::okay();
}

void SettingsSheetController::cancel()
{
    // After OK g_oldPassword is empty, so without the isInUse test a late cancel could wipe the
    // stored password.
    if (g_settings && isInUse())
        g_settings->setPassword(g_oldPassword);
    g_oldPassword.clear();
    QKSheetController::cancel();
}
