// The previous session and the auto-open list: the datafiles open at the last
// quit reopen at the records they showed, then the datafiles the user marked to
// open at launch.
//
// The session is a flat list of strings in pairs, [file URL, record identifier],
// in the order of the open documents. Whatever the list holds is the user's own
// defaults file, but it may still be damaged: an entry that is no string reads
// as missing, a URL that names no local file fails to open like a moved file.

#include "MainController.h"

#include "DatafilesFolder.h"

#include "editor/EditorWindowController.h"
#include "framework/QKFilePathStringCategories.h"
#include "platform/Document.h"
#include "platform/DocumentController.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/WindowController.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const QString kPreviousSessionList = QStringLiteral("PreviousSessionList");
const QString kAutoOpenDatafilePaths = QStringLiteral("AutoOpenDatafilePaths");
const QString kRestorePreviousSession = QStringLiteral("RestorePreviousSession");

EditorWindowController *firstEditorWindow(Document *document)
{
    const auto controllers = document ? document->windowControllers() : QList<WindowController *>();
    return controllers.isEmpty() ? nullptr : qobject_cast<EditorWindowController *>(controllers.first());
}

void logOpenFailure(const QString &what, const QString &errorText)
{
    Log::system(Strings::stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), what, errorText));
}

}  // namespace

void MainController::saveCurrentSession()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kPreviousSessionList);
    const QList<Document *> documents = DocumentController::sharedDocumentController().documents();
    if (documents.isEmpty())
        return;
    auto list = plist::Array::make();
    for (Document *document : documents) {
        if (document->fileURL().isEmpty())
            continue;
        list->append(plist::Value(QUrl::fromLocalFile(document->fileURL()).toString(QUrl::FullyEncoded)));
        // No record has an empty identifier, so a window showing nothing restores to its first record.
        QString identifier = QStringLiteral("");
        if (EditorWindowController *editor = firstEditorWindow(document)) {
            if (const RecordDataPtr record = editor->session().shownRecord())
                identifier = record->identifier();
        }
        list->append(plist::Value(identifier));
    }
    defaults.setObjectForKey(plist::Value(list), kPreviousSessionList);
}

void MainController::restorePreviousSession()
{
    const plist::ArrayPtr list = UserDefaults::standardUserDefaults().arrayForKey(kPreviousSessionList);
    if (!list)
        return;
    // A last string without its identifier is left alone.
    for (qsizetype i = 0; i + 1 < list->size(); i += 2) {
        const QString urlText = list->value(i).toString();
        const QString identifier = list->value(i + 1).toString();
        if (urlText.isEmpty())
            continue;
        const QString path = QKFilePathStringCategories::pathForFileURL(urlText);
        if (path.isEmpty()) {
            const QString named = QUrl(urlText).path();
            logOpenFailure(named, Document::couldNotOpenMessage(QFileInfo(named).fileName()));
            continue;
        }
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [path, identifier](Document *document, bool, const QString &errorText) {
                if (!document) {
                    logOpenFailure(path, errorText);
                    return;
                }
                if (EditorWindowController *editor = firstEditorWindow(document))
                    editor->session().showRecord(editor->session().recordForIdentifier(identifier));
            });
    }
}

void MainController::autoOpenDatafiles()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (!DocumentController::sharedDocumentController().documents().isEmpty() &&
        !defaults.boolForKey(kRestorePreviousSession))
        return;
    const plist::ArrayPtr paths = defaults.arrayForKey(kAutoOpenDatafilePaths);
    if (!paths)
        return;
    for (qsizetype i = 0; i < paths->size(); ++i) {
        const QString listed = paths->value(i).toString();
        if (listed.isEmpty())
            continue;
        const QString expanded = DatafilesFolder::expandTilde(
            DatafilesFolder::resolvingSymlinks(DatafilesFolder::expandTilde(listed)));
        const QString path = QFileInfo(expanded).absoluteFilePath();
        // A datafile already open is only brought forward.
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [listed](Document *document, bool, const QString &errorText) {
                if (!document)
                    logOpenFailure(listed, errorText);
            });
    }
}
