/*
 * Carries an import from the choice of a file to the choice of a target window, and words its
 * alerts. A derived importer calls startImport(), runOpenPanel(), a reader and beginOptionsSheet()
 * in that order; the callback it passes then asks importTarget() where to write. The sender, the
 * file name, the offered window and its field count are kept in members between the two halves.
 * The offered window is checked before the sheet and again after it, because it may have closed or
 * changed in the meantime.
 */
#include "ImportSheetController.h"

#include "DatafileDocument.h"
#include "EditorWindowController.h"
#include "QKSharedController.h"
#include "formats/DelimitedText.h"
#include "formats/ImportTextReading.h"

#include "platform/Alert.h"
#include "platform/FilePanel.h"
#include "platform/Strings.h"
#include "platform/widgets/WindowTracker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Both texts are localized here, so callers pass the plain keys. A null sheetWindow makes the
// alert modal.
void showAlert(const QString &message, const QString &informative, QWidget *sheetWindow)
{
    Alert alert;
    alert.setMessageText(localizedString(message));
    alert.setInformativeText(localizedString(informative));
    if (sheetWindow)
        alert.beginSheetModalForWindow(sheetWindow, {});
    else
        alert.runModal();
}

}  // namespace

// This and the three queries below answer false for a control that was never made, so they can be
// asked before buildContents() has run and by importers that have no names box.
bool ImportSheetController::appendToCurrentIsOn() const
{
    return m_appendToCurrent && m_appendToCurrent->isChecked();
}

bool ImportSheetController::createNewIsOn() const
{
    return m_createNew && m_createNew->isChecked();
}

bool ImportSheetController::mergeIntoCurrentIsOn() const
{
    return m_mergeIntoCurrent && m_mergeIntoCurrent->isChecked();
}

bool ImportSheetController::namesInFirstRecordIsOn() const
{
    return m_namesInFirstRecord && m_namesInFirstRecord->isChecked();
}

// Meant to be called from an addOptions() override. The box takes the layout's widget as its
// parent, so the layout must already be set on one, as it is in buildContents().
void ImportSheetController::addNamesInFirstRecordBox(QVBoxLayout *layout)
{
    m_namesInFirstRecord =
        new QCheckBox(localizedString(QStringLiteral("The first record holds the field names")), layout->parentWidget());
    m_namesInFirstRecord->setObjectName(QStringLiteral("namesInFirstRecord"));
    layout->addSpacing(8);
    layout->addWidget(m_namesInFirstRecord);
}

void ImportSheetController::buildContents(QWidget *contentView)
{
    auto *layout = new QVBoxLayout(contentView);
    // A button group is exclusive by default, so checking one mode unchecks the others;
    // beginOptionsSheet() relies on this when it checks only the create-new cell.
    m_modeGroup = new QButtonGroup(contentView);
    m_createNew = new QRadioButton(localizedString(QStringLiteral("Create a new datafile")), contentView);
    m_createNew->setObjectName(QStringLiteral("createNew"));
    m_appendToCurrent = new QRadioButton(localizedString(QStringLiteral("Append to the current datafile")), contentView);
    m_appendToCurrent->setObjectName(QStringLiteral("appendToCurrent"));
    m_mergeIntoCurrent = new QRadioButton(
        localizedString(QStringLiteral("Merge into the current datafile, without duplicate records")), contentView);
    m_mergeIntoCurrent->setObjectName(QStringLiteral("mergeIntoCurrent"));
    m_currentDatafileName = new QLabel(contentView);
    m_currentDatafileName->setObjectName(QStringLiteral("currentDatafileName"));
    m_currentDatafileName->setIndent(24);
    for (QRadioButton *cell : {m_createNew, m_appendToCurrent, m_mergeIntoCurrent})
        m_modeGroup->addButton(cell);
    layout->addWidget(m_createNew);
    layout->addWidget(m_appendToCurrent);
    layout->addWidget(m_mergeIntoCurrent);
    layout->addWidget(m_currentDatafileName);
    // Called once the mode cells are in the layout, so an importer's own options come below them;
    // the stretch after it keeps everything at the top.
    addOptions(layout);
    layout->addStretch(1);
}

// ---- the start

void ImportSheetController::startImport(QKSharedController *sender)
{
    // A window offered in an earlier import must not be taken as the target of this one, so it is
    // forgotten before anything can fail. The count of -1 means that no window is offered.
    g_sender = sender;
    m_offeredWindow = nullptr;
    m_offeredFieldCount = -1;
}

QString ImportSheetController::runOpenPanel(const QString &message, const QStringList &extensions,
                                           PanelChoice choice)
{
    OpenPanel panel;
    // The two flags are tested by exclusion: Files allows only files, Folder only directories, and
    // FileOrFolder passes both tests.
    panel.setCanChooseFiles(choice != PanelChoice::Folder);
    panel.setCanChooseDirectories(choice != PanelChoice::Files);
    panel.setAllowsMultipleSelection(false);
    panel.setResolvesAliases(choice == PanelChoice::Files);
    if (choice == PanelChoice::Folder)
        panel.setPrompt(localizedString(QStringLiteral("Select")));
    panel.setAllowedFileTypes(extensions);
    panel.setMessage(localizedString(message));
    // Cleared before the panel runs, so that after a cancel no earlier file's name is left for the
    // sheet's prompt.
    m_fileName.clear();
    if (panel.runModal() != SavePanel::OK)
        return QString();
    m_fileName = QFileInfo(panel.path()).fileName();
    return panel.path();
}

QString ImportSheetController::readTextOrAlert(const QString &path, bool alertAsSheet)
{
    ImportTextReading::Status status = ImportTextReading::Status::Unreadable;
    QString reason;
    const QString text = ImportTextReading::readTextFile(path, &status, &reason);
    // An empty text is the one sign of failure, so callers need only test isEmpty(), and they must
    // not show an alert of their own.
    if (text.isEmpty())
        showReadFailureAlert(path, status, reason, alertWindow(alertAsSheet));
    return text;
}

QWidget *ImportSheetController::mainWindow()
{
    return WindowTracker::shared().mainWindow();
}

// Accepts null. The order of the tests matters: the session is asked only after the window and an
// open document are known to be there.
bool ImportSheetController::canTakeRecords(EditorWindowController *window)
{
    // A clone never adds records and a synchronising window keeps none; a datafile
    // whose edits cannot be saved would lose them.
    return window && window->windowIfLoaded() && window->document() && !window->document()->isClosed() &&
           !window->session().isClone() && !window->session().nowSyncing() && window->session().editsCanBeSaved();
}

qint32 ImportSheetController::firstLinePieceCount(const QString &content)
{
    const qsizetype pieces = DelimitedText::tabPieceCount(DelimitedText::firstLine(content));
    // Capped so that the conversion cannot wrap to a negative number, which suitableMainWindow()
    // would take as a request to skip the field count test.
    return qint32(qMin<qsizetype>(pieces, std::numeric_limits<qint32>::max()));
}

// A main window that is no datafile window becomes null in the cast and is refused by
// canTakeRecords(). A negative count skips the field test, but 0 does not: it asks for a datafile
// without fields.
EditorWindowController *ImportSheetController::suitableMainWindow(qint64 incomingFieldCount)
{
    auto *editor = qobject_cast<EditorWindowController *>(WindowController::controllerForWidget(mainWindow()));
    if (!canTakeRecords(editor))
        return nullptr;
    if (incomingFieldCount >= 0 && editor->session().fieldCount() != incomingFieldCount)
        return nullptr;
    return editor;
}

void ImportSheetController::beginOptionsSheet(EditorWindowController *offered, std::function<void()> didEnd)
{
    if (!window())
        return;
    m_offeredWindow = offered;
    // Kept beside the window because its fields can change while the sheet is up; importTarget()
    // compares the count of that moment with this one.
    m_offeredFieldCount = offered ? offered->session().fieldCount() : -1;
    setPrompt(Strings::localizedFormat(QStringLiteral("Import the records of \u201c%@\u201d into:"),
                                       QStringLiteral("Localizable"), m_fileName));
    // The cells keep their state from one import to the next, so an append or merge chosen last
    // time would otherwise remain checked even when no window is offered now.
    m_createNew->setChecked(true);
    if (m_namesInFirstRecord)
        m_namesInFirstRecord->setChecked(false);
    m_appendToCurrent->setEnabled(offered != nullptr);
    m_mergeIntoCurrent->setEnabled(offered != nullptr);
    // The title as the window shows it: without the place of its edited mark.
    m_currentDatafileName->setText(offered ? offered->window()->windowTitle().remove(QStringLiteral("[*]"))
                                           : localizedString(QStringLiteral("<No suitable datafile open>")));
    prepare();
    maintainButtons();
    // On its own, modal for the application: no datafile window carries it, so
    // a new datafile's window is made only once the sheet has ended with OK.
    QPointer<ImportSheetController> self(this);
    // didEnd comes before the release because it still reads the content that the start kept.
    beginSheetForWindow(nullptr, [self, didEnd](QKSheetController *) {
        if (didEnd)
            didEnd();
        // The controller may be gone by the time didEnd returns; the guarded pointer is then null
        // and there is nothing left to release.
        if (self)
            self->releaseImportState();
    });
    // If no sheet is in use after the call, the kept content is let go here instead of being held
    // until the next import.
    if (!isInUse())
        releaseImportState();
}

// The base class ends the sheet first, and only then is the content dropped.
void ImportSheetController::cancel()
{
    QKSheetController::cancel();
    releaseImportState();
}

// ---- the did-end

EditorWindowController *ImportSheetController::importTarget(const QStringList &fieldNames, const QString &draftName,
                                                            bool fieldCountTested, bool alertAsSheet,
                                                            const QString &textName)
{
    // This branch shows no alert: a sender that has gone, a datafile that could not be made, or
    // one whose first window controller is no editor all answer null, and the caller simply stops.
    if (createNewIsOn()) {
        Document *made = g_sender ? g_sender->createNewImportedDatafile(fieldNames, textName, draftName) : nullptr;
        const auto controllers = made ? made->windowControllers() : QList<WindowController *>();
        return controllers.isEmpty() ? nullptr : qobject_cast<EditorWindowController *>(controllers.first());
    }
    // The member is a guarded pointer, so a window destroyed while the sheet was up reads as null
    // here and fails canTakeRecords().
    EditorWindowController *target = m_offeredWindow;
    // The comparison is with the count at the time of the offer, not with the file's: a window
    // offered with 5 fields that now has 6 is refused. Without fieldCountTested such a change is
    // let through.
    const bool usable = canTakeRecords(target) &&
                        (!fieldCountTested || target->session().fieldCount() == m_offeredFieldCount);
    if (usable)
        return target;
    showAlert(QStringLiteral("No records were imported."),
              QStringLiteral("The datafile to import into was closed, or its fields changed, while the import options "
                             "were shown."),
              alertAsSheet ? mainWindow() : nullptr);
    return nullptr;
}

void ImportSheetController::bringNewDatafileToFront(EditorWindowController *target, bool save)
{
    if (!target || !target->window())
        return;
    WindowTracker::shared().makeKeyAndOrderFront(target->window());
    // The window has already come forward by now, so an import that made no records still shows
    // its new datafile, only without saving it.
    if (!save || !target->document())
        return;
    // A new datafile has no password: the gate opens at once, and the Save panel comes.
    target->setCanSaveChanges();
    target->document()->saveDocument(nullptr);
}

// ---- the alerts

void ImportSheetController::showNoRecordsAlert(QWidget *sheetWindow, const QString &why)
{
    QString informative = localizedString(QStringLiteral("Either the file was empty, or it had the wrong format."));
    // why is added as it stands after a blank line, so it must already be localized.
    if (!why.isEmpty())
        informative += QStringLiteral("\n\n") + why;
    // Built here because showAlert() would look up the assembled text as a localization key.
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("No records were imported.")));
    alert.setInformativeText(informative);
    if (sheetWindow)
        alert.beginSheetModalForWindow(sheetWindow, {});
    else
        alert.runModal();
}

// The format supplies the quotation marks and the final full stop, so a reason that ends with its
// own would show two. Only the file's name is shown, not its path.
QString ImportSheetController::unreadableReason(const QString &path, const QString &reason)
{
    return Strings::localizedFormat(QStringLiteral("\u201c%@\u201d could not be read: %@."),
                                    QStringLiteral("Localizable"), QFileInfo(path).fileName(), reason);
}

// Gives one line for each kind with a count above zero: 2 binary files and 1 unreadable one make
// two lines, and none of either makes an empty text. The wording for one file is fixed and takes
// no number, while the plural formats take the count as their first argument.
QString ImportSheetController::skippedFilesText(const ImportTextReading::SkippedFiles &skipped)
{
    const QString table = QStringLiteral("Localizable");
    QStringList lines;
    if (skipped.binary == 1)
        lines.append(localizedString(QStringLiteral("1 file was skipped: it is not a text file (it holds binary data).")));
    else if (skipped.binary > 1)
        lines.append(Strings::localizedFormat(
            QStringLiteral("%ld files were skipped: they are not text files (they hold binary data)."), table,
            skipped.binary));
    // All the reasons are joined into one list for the unreadable line, and they appear only when
    // at least one file is counted as unreadable.
    const QString why = skipped.reasons.join(QStringLiteral(", "));
    if (skipped.unreadable == 1)
        lines.append(Strings::localizedFormat(QStringLiteral("1 file could not be read: %@."), table, why));
    else if (skipped.unreadable > 1)
        lines.append(
            Strings::localizedFormat(QStringLiteral("%ld files could not be read: %@."), table, skipped.unreadable, why));
    return lines.join(QLatin1Char('\n'));
}

void ImportSheetController::showSkippedFilesAlert(EditorWindowController *window,
                                                  const ImportTextReading::SkippedFiles &skipped)
{
    // Without a window the alert is not shown at all; it does not fall back to a modal one as the
    // other alerts here do.
    if (!skipped.any() || !window || !window->window())
        return;
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("Some files were not imported.")));
    alert.setInformativeText(skippedFilesText(skipped));
    alert.beginSheetModalForWindow(window->window(), {});
}

// The caller has already found that there is nothing to import; the status only chooses the words.
// mailbox matters for TooLarge alone and is ignored by the other cases.
void ImportSheetController::showReadFailureAlert(const QString &path, ImportTextReading::Status status,
                                                 const QString &reason, QWidget *sheetWindow, bool mailbox)
{
    using ImportTextReading::Status;
    switch (status) {
    case Status::TooLarge:
        showTooLargeAlert(sheetWindow, mailbox);
        return;
    case Status::Unreadable:
        showNoRecordsAlert(sheetWindow, unreadableReason(path, reason));
        return;
    case Status::NotText:
        showNoRecordsAlert(sheetWindow, Strings::localizedFormat(
                                            QStringLiteral("\u201c%@\u201d is not a text file: it holds binary data."),
                                            QStringLiteral("Localizable"), QFileInfo(path).fileName()));
        return;
    // Reading succeeded but gave no text, so the general words about an empty or wrongly formatted
    // file are enough and no reason is added.
    case Status::Read:
        showNoRecordsAlert(sheetWindow);
        return;
    }
}

// The sizes are part of the fixed texts and no limit is tested here, so a change of a reading
// limit needs a change of these words and their translations too.
void ImportSheetController::showTooLargeAlert(QWidget *sheetWindow, bool mailbox)
{
    showAlert(QStringLiteral("No records were imported."),
              mailbox ? QStringLiteral("The file is too large to import: mailbox files of more than 2 GB cannot be "
                                       "imported.")
                      : QStringLiteral("The file is too large to import: files of more than 1 GB cannot be imported."),
              sheetWindow);
}
