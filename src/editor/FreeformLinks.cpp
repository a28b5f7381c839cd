// The links of the Freeform Text Area (marked when a record is shown), what a
// click on a link does (in the text or in a cell), and showing a linked record.

#include "FreeformLinks.h"

#include "Alert.h"
#include "DatafileSession.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "ModalPresenter.h"
#include "QKFilePathStringCategories.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "text/AttributedString.h"
#include "text/LinkDetection.h"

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
    // Tested first because folders usually carry the executable permission on Unix and would
    // otherwise count as programs.
    if (target.isDir())
        return false;
    // Catches programs and scripts whose file lacks the executable permission. Only the part after
    // the last dot is compared, in lower case, so "Setup.EXE" and "a.tar.sh" both match.
    static const QStringList programs{QStringLiteral("desktop"), QStringLiteral("exe"),      QStringLiteral("com"),
                                      QStringLiteral("bat"),     QStringLiteral("cmd"),      QStringLiteral("msi"),
                                      QStringLiteral("jar"),     QStringLiteral("appimage"), QStringLiteral("run"),
                                      QStringLiteral("sh"),      QStringLiteral("bash"),     QStringLiteral("py"),
                                      QStringLiteral("pl"),      QStringLiteral("rb")};
    return target.isExecutable() || programs.contains(target.suffix().toLower());
}

}  // namespace

// ---- marking

void FreeformLinks::activateFreeformLinks(EditorWindowController *w)
{
    FreeformTextView *view = w->freeformTextView();
    if (!view)
        return;
    QTextDocument *doc = view->document();
    // The links are collected before the text is touched; with none found the document is left
    // entirely alone.
    const std::vector<text::FoundLink> found = text::linksInDocument(doc, text::URLCharacters::Freeform);
    if (found.empty())
        return;
    // Marking changes the document, so it runs as the window's own edit and is not taken for
    // typing.
    FreeformTextView::ProgrammaticEdit guard(view);
    text::markLinks(doc, found);
}

// ---- following links

bool FreeformLinks::textViewClickedOnLinkAtIndex(EditorWindowController *w, const QString &link, int index)
{
    Q_UNUSED(index);
    // Only the test for a record link uses the decoded text; openLink gets the link as it was
    // written, since it decodes file links itself.
    const QString decoded = QUrl::fromPercentEncoding(link.toUtf8());
    if (decoded.startsWith(kRecordLinkPrefix)) {
        const RecordDataPtr record = w->session().recordForIdentifier(decoded.mid(kRecordLinkPrefix.size()));
        // What was typed into the shown record goes into it first, even when the link shows it again.
        w->updateCurrentRecord();
        // Called for a null record too, which is how a link to a missing record gets its message.
        // The result is true either way, as the click has been dealt with.
        loadLinkedRecord(w, record);
        if (record)
            w->session().insertInViewedRecordList(record);
        return true;
    }
    return openLink(w, link);
}

// Returns false for a link it does not handle: an unknown scheme, no colon at all or a colon in
// first place. The scheme is compared in lower case, so "HTTP:" works like "http:".
bool FreeformLinks::openLink(EditorWindowController *w, const QString &link)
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
    // Something that would run is only shown in its folder. An empty path or a missing target
    // leaves opened false.
    if (!path.isEmpty() && target.exists())
        opened = isLaunchable(target) ? Workspace::revealFile(path) : Workspace::openFile(path);
    // Reached when the target is missing and also when the desktop failed to open or reveal it;
    // both give the same message. The link still counts as handled, so true is returned below.
    if (!opened) {
        Alert alert;
        alert.setMessageText(localizedString(QStringLiteral("Could not find the file at:")));
        alert.setInformativeText(
            Strings::localizedFormat(QStringLiteral("%@\n\nYou should update the link or remove it."),
                                     QStringLiteral("Localizable"), decoded.mid(kFileLinkPrefix.size())));
        alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
        alert.beginSheetModalForWindow(w->window(), [](int) {});
    }
    return true;
}

// ---- a linked record

void FreeformLinks::loadLinkedRecord(EditorWindowController *w, const RecordDataPtr &record)
{
    // Three outcomes: a record in the current selection is shown at once, a null one gets a
    // message, and any other is offered for selecting first. A record with an empty identifier, or
    // a session without a catalog, also ends in the question.
    const auto catalog = w->session().catalog();
    if (record && !record->identifier().isEmpty() && catalog && catalog->isSelectedIdentifier(record->identifier())) {
        w->presentRecord(record);
        return;
    }
    Alert alert;
    if (!record) {
        alert.setMessageText(localizedString(QStringLiteral("You have linked to a record that no longer exists.")));
        alert.setInformativeText(localizedString(QStringLiteral("You should probably remove that link.")));
        alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
        alert.beginSheetModalForWindow(w->window(), [](int) {});
        return;
    }
    alert.setMessageText(
        localizedString(QStringLiteral("You have linked to a record that is not currently selected.")));
    alert.setInformativeText(localizedString(QStringLiteral("Do you want to select it and show it?")));
    // OK has to be added first, because loadLinkedRecordDidEnd recognises it as the first button.
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.addButtonWithTitle(localizedString(QStringLiteral("Cancel")));
    // The window may be gone by the time the sheet is answered, so the callback holds it weakly
    // and does nothing then. The record is captured by value, not by the reference passed in.
    const QPointer<EditorWindowController> self(w);
    alert.beginSheetModalForWindow(w->window(), [self, record](int code) {
        if (self)
            loadLinkedRecordDidEnd(self, code, record);
    });
}

void FreeformLinks::loadLinkedRecordDidEnd(EditorWindowController *w, int returnCode, const RecordDataPtr &record)
{
    // The catalog is checked again, as it may have changed while the question was open. Any answer
    // but OK leaves the selection and the shown record as they are.
    if (returnCode != Alert::FirstButtonReturn || !record || !w->session().catalog())
        return;
    // Selecting comes before showing, so the record is presented from within the selection, as on
    // the direct path in loadLinkedRecord.
    w->session().catalog()->includeIdentifierRebuild(record->identifier(), true);
    w->presentRecord(record);
}
