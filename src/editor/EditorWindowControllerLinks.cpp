// The links of the Freeform Text Area (marked when a record is shown), what a
// click on a link does (in the text or in a cell), and showing a linked record.

#include "EditorWindowController.h"

#include "Alert.h"
#include "FreeformTextView.h"
#include "text/LinkDetection.h"
#include "ModalPresenter.h"
#include "QKFilePathStringCategories.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "text/AttributedString.h"

#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

const QString kRecordLinkPrefix = QStringLiteral("uuid://");
const QString kFileLinkPrefix = QStringLiteral("file://");

// What a file link opens: a document or a folder, never something that would run.
bool isLaunchable(const QFileInfo &target)
{
    // Folders must be settled first: on Unix a folder normally carries the execute permission, so
    // the test below would take it for a program.
    if (target.isDir())
        return false;
    // The names are lower case because the suffix is lowered before the lookup. The list catches
    // scripts that lack the execute permission; only the last suffix counts, so "setup.tar.sh" is
    // tested as "sh".
    static const QStringList programs{QStringLiteral("desktop"), QStringLiteral("exe"),  QStringLiteral("com"),
                                      QStringLiteral("bat"),     QStringLiteral("cmd"),  QStringLiteral("msi"),
                                      QStringLiteral("jar"),     QStringLiteral("appimage"), QStringLiteral("run"),
                                      QStringLiteral("sh"),      QStringLiteral("bash"), QStringLiteral("py"),
                                      QStringLiteral("pl"),      QStringLiteral("rb")};
    return target.isExecutable() || programs.contains(target.suffix().toLower());
}

}  // namespace

// ---- marking

void EditorWindowController::activateFreeformLinks()
{
    if (!m_freeformTextView)
        return;
    QTextDocument *doc = m_freeformTextView->document();
    // The record's own text where the view holds just that: a long text is then
    // not copied once more beside the view's.
    const text::TextStorage shown(doc);
    const RecordDataPtr record = currentRecord();
    const QString stored = record ? record->textString() : QString();
    // The links found are marked in the view's document, so the string searched must be the text
    // it holds. With no record, an empty stored text or a view that differs from it, the view's
    // own text is taken.
    const QString string = !stored.isEmpty() && shown.hasString(stored) ? stored : shown.string();
    if (string.isEmpty())
        return;
    const std::vector<text::FoundLink> found = text::linksInString(string, text::URLCharacters::Freeform);
    if (found.empty())
        return;
    // The guard lives to the end of the method and so covers the marking. It is made after the
    // early returns, so a text without links never needs one.
    FreeformTextView::ProgrammaticEdit guard(m_freeformTextView);
    text::markLinks(doc, found);
}

// ---- following links

bool EditorWindowController::textViewClickedOnLinkAtIndex(const QString &link, int index)
{
    Q_UNUSED(index);
    // The prefix is tested on the decoded link, so one written as "uuid%3A//AB12" is recognised
    // too. The undecoded link is what goes on to openLink.
    const QString decoded = QUrl::fromPercentEncoding(link.toUtf8());
    if (decoded.startsWith(kRecordLinkPrefix)) {
        // This may be null when no record has the identifier; loadLinkedRecord then tells the user
        // so.
        const RecordDataPtr record = recordForIdentifier(decoded.mid(kRecordLinkPrefix.size()));
        // What was typed into the shown record goes into it first, even when the link shows it again.
        updateCurrentRecord();
        loadLinkedRecord(record);
        if (record)
            insertInViewedRecordList(record);
        // A link to a missing record counts as handled too, since the user has already been told.
        return true;
    }
    return openLink(link);
}

// Returns false for a scheme it does not handle. A file link returns true even when nothing
// opened, because the alert has then answered the click; for the desktop schemes the result is
// that of Workspace.
bool EditorWindowController::openLink(const QString &link)
{
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    const QString scheme = colon > 0 ? link.left(colon).toLower() : QString();
    static const QStringList desktop{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                     QStringLiteral("mailto"), QStringLiteral("tel")};
    if (desktop.contains(scheme))
        return Workspace::openURL(link);
    if (scheme != QLatin1String("file"))
        return false;
    const QString decoded = QUrl::fromPercentEncoding(link.toUtf8());
    const QString path = QKFilePathStringCategories::pathForFileURL(link);
    const QFileInfo target(path);
    bool opened = false;
    // Something launchable is shown in its folder instead of being started. An empty path, a
    // missing target or a failed call all leave opened false and lead to the alert.
    if (!path.isEmpty() && target.exists())
        opened = isLaunchable(target) ? Workspace::revealFile(path) : Workspace::openFile(path);
    if (!opened) {
        Alert alert;
        alert.setMessageText(localizedString(QStringLiteral("Could not find the file at:")));
        alert.setInformativeText(Strings::localizedFormat(QStringLiteral("%@\n\nYou should update the link or remove it."),
                                                          QStringLiteral("Localizable"),
                                                          decoded.mid(kFileLinkPrefix.size())));
        alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
        alert.beginSheetModalForWindow(window(), [](int) {});
    }
    return true;
}

// ---- a linked record

void EditorWindowController::loadLinkedRecord(const RecordDataPtr &record)
{
    // Only a record in the current selection is shown at once. One outside it, or one without an
    // identifier, leads to the question below.
    if (record && !record->identifier().isEmpty() && m_session->catalog() && m_session->catalog()->isSelectedIdentifier(record->identifier())) {
        _privateLoadValidatedRecord(record);
        return;
    }
    Alert alert;
    if (!record) {
        alert.setMessageText(localizedString(QStringLiteral("You have linked to a record that no longer exists.")));
        alert.setInformativeText(localizedString(QStringLiteral("You should probably remove that link.")));
        alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
        alert.beginSheetModalForWindow(window(), [](int) {});
        return;
    }
    alert.setMessageText(localizedString(QStringLiteral("You have linked to a record that is not currently selected.")));
    alert.setInformativeText(localizedString(QStringLiteral("Do you want to select it and show it?")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    // The answer comes after this method has returned, and the window may be gone by then, hence
    // the guarded pointer. The record is captured by copy because the parameter is only a
    // reference.
    const QPointer<EditorWindowController> self(this);
    alert.beginSheetModalForWindow(window(), [self, record](int code) {
        if (self)
            self->loadLinkedRecordDidEnd(code, record);
    });
}

void EditorWindowController::loadLinkedRecordDidEnd(int returnCode, const RecordDataPtr &record)
{
    // OK is the first button added to the sheet, so any other code means the user declined. The
    // catalog is tested again because time has passed since the question was put.
    if (returnCode != Alert::FirstButtonReturn || !record || !m_session->catalog())
        return;
    // The record joins the selection before it is loaded, which is the state loadLinkedRecord
    // requires for showing a record directly.
    m_session->catalog()->includeIdentifierRebuild(record->identifier(), true);
    _privateLoadValidatedRecord(record);
}
