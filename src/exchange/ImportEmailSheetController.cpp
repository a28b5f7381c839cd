/*
 * Runs the two mail imports, from a mailbox file and from a folder of messages, through one
 * options sheet. Each start refuses to begin while another import is under way, asks for a path,
 * stores the client code and opens the sheet; the did-end then reads the sheet's choices and
 * obtains a target with the eight mail fields. The file is converted within its did-end, while the
 * folder is handed to a MailFolderImport that reports back through a signal. The static flag and
 * MailFolderImport::running() together tell whether an import is under way, whichever controller
 * began it.
 */
#include "ImportEmailSheetController.h"

#include "EditorWindowController.h"
#include "EditorWindowRecordsController.h"
#include "ImportRecordBatch.h"
#include "MailFolderImport.h"
#include "SubsetSortedData.h"

#include "framework/QKFilePathStringCategories.h"
#include "platform/Log.h"
#include "platform/Strings.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QRadioButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {

// The sheet is up or its work runs.
bool s_sheetUp = false;

}  // namespace

// The order is a contract, as values are stored by position and not by name: "Date" has to stay at
// 1 and "File Name" at 6, which isMailboxOf leaves out. The names themselves change with the
// language.
QStringList ImportEmailSheetController::mailFieldNames()
{
    return {localizedString(QStringLiteral("Subject")), localizedString(QStringLiteral("Date")),
            localizedString(QStringLiteral("From")),    localizedString(QStringLiteral("Reply to")),
            localizedString(QStringLiteral("To")),      localizedString(QStringLiteral("cc")),
            localizedString(QStringLiteral("File Name")), localizedString(QStringLiteral("References"))};
}

void ImportEmailSheetController::buildContents(QWidget *contentView)
{
    ImportSheetController::buildContents(contentView);
    setWindowTitle(localizedString(QStringLiteral("Import Mail")));
}

void ImportEmailSheetController::addOptions(QVBoxLayout *layout)
{
    QWidget *parent = layout->parentWidget();
    // The group makes these two exclude each other without affecting other radio buttons under the
    // same parent.
    auto *group = new QButtonGroup(parent);
    m_importHTML = new QRadioButton(localizedString(QStringLiteral("Keep HTML messages as styled text")), parent);
    m_importHTML->setObjectName(QStringLiteral("importHTML"));
    m_importText = new QRadioButton(localizedString(QStringLiteral("Import the plain text of every message")), parent);
    m_importText->setObjectName(QStringLiteral("importText"));
    group->addButton(m_importHTML);
    group->addButton(m_importText);
    m_importHTML->setChecked(true);
    layout->addSpacing(8);
    layout->addWidget(m_importHTML);
    layout->addWidget(m_importText);
}

bool ImportEmailSheetController::importTextOnly() const
{
    return m_importText && m_importText->isChecked();
}

bool ImportEmailSheetController::mailImportRunning()
{
    return s_sheetUp || MailFolderImport::running();
}

// Does nothing when no folder import runs; a mailbox file being converted is not reached from
// here.
void ImportEmailSheetController::stopRunningImport()
{
    if (MailFolderImport *import = MailFolderImport::running())
        import->finishNow();
}

void ImportEmailSheetController::beginMailSheet(const std::function<void()> &didEnd)
{
    // Raised before the sheet begins, because the sheet may already have ended when
    // beginOptionsSheet returns. The callback lowers it even if the controller is gone, but calls
    // didEnd only while the controller lives, since didEnd holds a bare this.
    s_sheetUp = true;
    QPointer<ImportEmailSheetController> self(this);
    beginOptionsSheet(suitableMainWindow(mailFieldNames().size()), [self, didEnd] {
        s_sheetUp = false;
        if (self && didEnd)
            didEnd();
    });
    // Cancel, or a sheet that could not begin.
    if (!isInUse())
        s_sheetUp = false;
}

// The path, client and folder name are left alone; the starts reset what they need.
void ImportEmailSheetController::releaseImportState()
{
    s_sheetUp = false;
}

EditorWindowController *ImportEmailSheetController::mailTarget(const QString &draftName)
{
    return importTarget(mailFieldNames(), draftName, true, true, localizedString(QStringLiteral("Message")));
}

// ---- the mailbox file

void ImportEmailSheetController::importEmailFile(qint32 client, QKSharedController *sender)
{
    // Checked before startImport, so a refused start leaves the state of the running import
    // untouched.
    if (mailImportRunning())
        return;
    startImport(sender);
    g_emailFilePath.clear();
    const QString path = runOpenPanel(QStringLiteral("Select a message File to Import"), {}, PanelChoice::FileOrFolder);
    if (path.isEmpty())
        return;
    // Set only once a path is chosen; a cancelled panel keeps the previous client.
    setEmailClient(client);
    g_emailFilePath = path;
    beginMailSheet([this] { importEmailFileDidEnd(); });
}

void ImportEmailSheetController::importEmailFileDidEnd()
{
    const bool createNew = createNewIsOn();
    const bool append = appendToCurrentIsOn();
    EditorWindowController *target = mailTarget(QStringLiteral("Email"));
    if (!target)
        return;
    // Has to be set before the conversion, which reads the member and not the radio button.
    g_importTextOnly = importTextOnly();
    // The conversion polls for stop keys and redraws, so the window may be gone when it returns;
    // target must not be used after that without this check.
    QPointer<EditorWindowController> window(target);
    target->startIndeterminateProgressPanel(localizedString(QStringLiteral("Importing...")));
    convertEmailFile(g_emailClient, QString(g_emailFilePath), target);
    if (!window)
        return;
    target->endIndeterminateProgressPanel();
    // The datafile's total decides, not the number converted: ten old records with none appended
    // still take this branch.
    if (target->session().catalog() && target->session().catalog()->count() > 0) {
        // The batch showed the first record; an import that is not appended shows the newest mail first.
        if (!append) {
            target->setSortColumn(1);
            ImportRecordBatch::sortByDateNewestFirst(target->session());
        }
        if (createNew)
            bringNewDatafileToFront(target, true);
    } else {
        showNoRecordsAlert(mainWindow());
        EditorWindowRecordsController::addRecord(target);
    }
}

// ---- the folder of message files

void ImportEmailSheetController::importEmailFolder(qint32 client, QKSharedController *sender)
{
    if (mailImportRunning())
        return;
    // Stands until a folder is chosen.
    g_emailFolderName = QStringLiteral("Email");
    startImport(sender);
    g_emailFolderURL.clear();
    Log::system(QStringLiteral("operatingSystemVersionString => %1").arg(QSysInfo::prettyProductName()));
    const QString folder = runOpenPanel(QStringLiteral("Select a Messages Folder to Import"), {}, PanelChoice::Folder);
    if (folder.isEmpty())
        return;
    setEmailClient(client);
    g_emailFolderURL = folder;
    // A folder "Inbox.mbox" gives "Inbox Email" in English, which becomes the name of the draft.
    g_emailFolderName =
        Strings::localizedFormat(QStringLiteral("%@ Email"), QStringLiteral("Localizable"),
                                 QKFilePathStringCategories::lastPathComponentWithoutExtension(folder));
    beginMailSheet([this] { importEmailFolderDidEnd(); });
}

void ImportEmailSheetController::importEmailFolderDidEnd()
{
    const bool merge = mergeIntoCurrentIsOn();
    EditorWindowController *target = mailTarget(g_emailFolderName);
    if (!target)
        return;
    g_importTextOnly = importTextOnly();
    g_addedRecords = 0;
    MailFolderImport::Options options;
    options.folder = g_emailFolderURL;
    options.client = g_emailClient;
    options.importTextOnly = g_importTextOnly;
    options.merge = merge;
    auto *import = new MailFolderImport(target, options, this);
    g_importEmailThread = import;
    QPointer<ImportEmailSheetController> self(this);
    // Connected before start, so that an early finish is not missed. The count stays 0 until then,
    // as this method does not wait for the import.
    connect(import, &MailFolderImport::finished, this, [self, import] {
        if (self)
            self->g_addedRecords = import->addedRecords();
    });
    import->start();
}
