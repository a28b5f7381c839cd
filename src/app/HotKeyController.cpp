/*
 * Edits the list that ties the ten digit keys to datafiles, in a window with one row per digit.
 * The constructor builds the window and prepare copies the stored list into a working array, which
 * browse and clearDigit then change. Buttons carry their digit in a "tag" property, and the widget
 * arrays are indexed by that same digit. writeList stores the whole working array, after which
 * clickedSaveButton has the menu rebuilt.
 */
#include "HotKeyController.h"

#include "DatafilesFolder.h"

#include "framework/widgets/HelpGuide.h"
#include "framework/QKFilePathStringCategories.h"
#include "framework/widgets/QKSharedController.h"
#include "platform/FilePanel.h"
#include "platform/widgets/MenuItem.h"
#include "platform/UserDefaults.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString kHotKeySettings = QStringLiteral("HotKeySettings");
const QString kKeyEquivalent = QStringLiteral("KeyEquivalent");
const QString kPath = QStringLiteral("Path");

// Endings of the widgets' object names: digit 1 gives "hotKeyOne", "pathOne" and "trashButtonOne".
const char *const kDigitNames[10] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};

// Rows in key order: 1 to 9, then 0.
constexpr int kRowDigits[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

}  // namespace

HotKeyController::HotKeyController(QObject *parent) : WindowController(parent)
{
    // Builds the window first, because prepare skips fields that do not exist yet and would show
    // no paths.
    window();
    setWindowFrameAutosaveName(nibName());
    showWindow();
    prepare();
}

HotKeyController::~HotKeyController() = default;

void HotKeyController::loadWindow()
{
    auto *w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(nibName());
    w->setWindowTitle(QStringLiteral("Datafile Hot Keys"));
    auto *layout = new QVBoxLayout(w);
    auto *intro = new QLabel(QStringLiteral("Choose the datafiles that these keys open from the Datafiles menu."), w);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *grid = new QGridLayout;
    for (int row = 0; row < 10; ++row) {
        // Row and digit differ: row 0 holds digit 1 and row 9 holds digit 0. Only the grid goes by
        // row.
        const int digit = kRowDigits[row];
        const QString name = QString::fromLatin1(kDigitNames[digit]);
        const QString key =
            MenuItem::keySequenceFor(QString::number(digit), 0).toString(QKeySequence::NativeText);

        auto *button = new QPushButton(key, w);
        button->setObjectName(QStringLiteral("hotKey") + name);
        // tagOf reads this back to learn which digit a click belongs to.
        button->setProperty("tag", digit);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, button] { clickedHotKey(button); });

        auto *field = new QLineEdit(w);
        field->setObjectName(QStringLiteral("path") + name);
        // A path gets in only through the file panel or the stored list, never by typing.
        field->setReadOnly(true);
        field->setMinimumWidth(440);

        auto *trash = new QPushButton(QStringLiteral("Clear"), w);
        trash->setObjectName(QStringLiteral("trashButton") + name);
        trash->setProperty("tag", digit);
        trash->setAutoDefault(false);
        connect(trash, &QPushButton::clicked, this, [this, trash] { clickedTrashButton(trash); });

        grid->addWidget(button, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(trash, row, 2);
        m_hotKeyButtons[size_t(digit)] = button;
        m_pathFields[size_t(digit)] = field;
        m_trashButtons[size_t(digit)] = trash;
    }
    layout->addLayout(grid);

    auto *buttons = new QDialogButtonBox(w);
    auto *helpButton = new QPushButton(QStringLiteral("Help"), w);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    helpButton->setAutoDefault(false);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), w);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    auto *saveButton = new QPushButton(QStringLiteral("Save"), w);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    connect(helpButton, &QPushButton::clicked, this, [this] { help(); });
    HelpGuide::setHelpKey(helpButton);
    connect(cancelButton, &QPushButton::clicked, this, [this] { clickedCancelButton(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { clickedSaveButton(); });
    // In the order this desktop puts help, Save and Cancel.
    buttons->addButton(helpButton, QDialogButtonBox::HelpRole);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    buttons->addButton(saveButton, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    setWindow(w);
}

void HotKeyController::prepare()
{
    g_newDatafileListArray = UserDefaults::standardUserDefaults().arrayForKey(kHotKeySettings);
    // g_originalDatafileListArray is the working copy that gets edited and written;
    // g_newDatafileListArray just keeps what was read. The deep copy keeps edits away from the
    // array that came from the defaults. With nothing stored the copy is an empty list, so later
    // code needs no null check.
    g_originalDatafileListArray = g_newDatafileListArray ? g_newDatafileListArray->deepCopy() : plist::Array::make();
    for (QLineEdit *field : m_pathFields) {
        if (field)
            field->clear();
    }
    for (const plist::Value &item : std::as_const(*g_originalDatafileListArray)) {
        const plist::DictionaryPtr entry = item.toDictionary();
        if (!entry)
            continue;
        const QString key = entry->string(kKeyEquivalent);
        // Takes exactly one ASCII digit: "7" fills field 7, while "12" and an empty key are passed
        // over. isDigit alone would also accept the digits of other scripts. Entries not shown
        // here still stay in the working list.
        if (key.size() == 1 && key.at(0).isDigit() && key.at(0).unicode() < 0x80) {
            showPath(key.at(0).digitValue(), entry->string(kPath));
        }
    }
}

int HotKeyController::tagOf(QObject *sender)
{
    // Without a sender or a tag the result is 0, which is also a real digit, so the actions that
    // work on a digit need one of the tagged buttons.
    return sender ? sender->property("tag").toInt() : 0;
}

QPushButton *HotKeyController::hotKeyButton(int digit) const
{
    // Null for a digit outside 0 to 9, and also before the window is loaded.
    return digit >= 0 && digit < 10 ? m_hotKeyButtons[size_t(digit)] : nullptr;
}

QPushButton *HotKeyController::trashButton(int digit) const
{
    return digit >= 0 && digit < 10 ? m_trashButtons[size_t(digit)] : nullptr;
}

QLineEdit *HotKeyController::pathField(int digit) const
{
    return digit >= 0 && digit < 10 ? m_pathFields[size_t(digit)] : nullptr;
}

void HotKeyController::clickedHotKey(QObject *sender)
{
    g_hotKeyButtonHit = tagOf(sender);
    browse(sender);
}

void HotKeyController::browse(QObject *sender)
{
    const int digit = tagOf(sender);
    // Takes out the digit's old entry before the panel opens, so the callback has only to add the
    // new one.
    clearDigit(digit);
    OpenPanel panel;
    panel.setAllowedFileTypes({QStringLiteral("nv3"), QStringLiteral("nvm")});
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    // The default holds the folder as a file URL, while the panel wants a plain path.
    const QString folder = UserDefaults::standardUserDefaults().URLForKey(QStringLiteral("DatafilesFolderURL"));
    panel.setDirectory(QKFilePathStringCategories::pathForFileURL(folder));
    QPointer<HotKeyController> self(this);
    // The callback keeps its own copy of the panel, since the local one ends with browse, and
    // checks that the controller still exists. Any result but OK, or an empty path, leaves the
    // digit cleared.
    panel.beginSheetModalForWindow(window(), [self, panel, digit](int result) {
        if (!self || result != SavePanel::OK || panel.path().isEmpty())
            return;
        const QString path = DatafilesFolder::abbreviateWithTilde(panel.path());
        self->showPath(digit, path);
        auto entry = plist::Dictionary::make();
        // "Mode" and the key equivalent both get the digit as text, such as "3". prepare reads
        // that as a single character and clearDigit as a number, so both find the entry again.
        entry->insert(QStringLiteral("Mode"), plist::Value(QString::number(digit)));
        entry->insert(kPath, plist::Value(path));
        entry->insert(kKeyEquivalent, plist::Value(QString::number(digit)));
        // Changes the working list only; the entry is stored with the next writeList.
        self->g_originalDatafileListArray->insert(0, plist::Value(entry));
    });
}

void HotKeyController::showPath(int digit, const QString &path)
{
    QLineEdit *field = pathField(digit);
    if (!field)
        return;
    // An empty path blanks both the field and its tooltip, which is how clearDigit uses this.
    field->setText(path);
    // The start of a path says more than its end.
    field->setCursorPosition(0);
    field->setToolTip(path);
}

void HotKeyController::clickedTrashButton(QObject *sender)
{
    clearDigit(tagOf(sender));
}

void HotKeyController::clearDigit(int digit)
{
    // A reference to the working list's own items, so the removal below changes the list that
    // writeList stores.
    auto &items = g_originalDatafileListArray->items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const plist::DictionaryPtr entry = items.at(i).toDictionary();
        if (!entry)
            continue;
        // The platform's integer reading: a key that is not a number counts as 0.
        if (entry->value(kKeyEquivalent).int32Reading().value_or(0) != digit)
            continue;
        // One entry is removed per call, and returning right away avoids going on with shifted
        // indexes. When no entry matches, nothing is written and the field stays as it is.
        items.removeAt(i);
        writeList();
        showPath(digit, QString());
        return;
    }
}

void HotKeyController::writeList()
{
    // Replaces the stored list as a whole, including entries that have no row in the window.
    UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(g_originalDatafileListArray), kHotKeySettings);
}

void HotKeyController::clickedSaveButton(QObject *)
{
    // Stored before the rebuild, so that a menu built from the defaults meets the new keys.
    // Without a main controller the list is still saved. The window stays open either way.
    writeList();
    if (QKSharedController *controller = QKSharedController::mainController())
        controller->setupDatafilesMenu();
}

void HotKeyController::clickedCancelButton(QObject *)
{
    // Writes nothing; the working list is simply left unsaved.
    close();
}

void HotKeyController::help(QObject *)
{
    HelpGuide::open(nibName());
}
