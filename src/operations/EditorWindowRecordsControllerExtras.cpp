// Duplicating the shown record, copying it, the table of contents, removing
// duplicate records and the record locks.

#include "EditorWindowRecordsController.h"

#include "Alert.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "FieldCommandSupport.h"
#include "LongJob.h"
#include "ModalPresenter.h"
#include "Pasteboard.h"
#include "Strings.h"
#include "SubsetSortedData.h"
#include "text/PasteboardText.h"
#include "text/Rtfd.h"
#include "text/TextAttributes.h"

#include <QMimeData>
#include <QTextCharFormat>

namespace {

// The shown record written back; it, or nothing when none is shown.
RecordDataPtr writtenBackShownRecord(EditorWindowController *w)
{
    w->saveIfDifferentRecord(nullptr);
    return w->session().shownRecord();
}

// The shown record written back for a copy command; nothing (a beep without a record) when there is none to copy.
RecordDataPtr recordToCopy(EditorWindowController *w)
{
    if (!w || w->session().nowSyncing())
        return nullptr;
    const RecordDataPtr record = writtenBackShownRecord(w);
    if (!record)
        Workspace::beep();
    return record;
}

void informationalSheet(EditorWindowController *w, const QString &message)
{
    Alert alert;
    alert.setAlertStyle(Alert::Style::Informational);
    alert.setMessageText(message);
    alert.addButtonWithTitle(localizedString(QStringLiteral("OK")));
    alert.beginSheetModalForWindow(w->window(), [](int) {});
}

// The first line of a record's plain text, or one space when it has none.
QString tableOfContentsItem(const RecordDataPtr &record)
{
    const QString text = record ? record->textString() : QString();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QString line = end < 0 ? text : text.left(end);
    return line.isEmpty() ? QStringLiteral(" ") : line;
}

// The locks live in the records, which a close that writes only the settings
// leaves as they are on disk: the datafile is marked changed too, so that
// they are saved (or the user is asked) like any other change.
void markLocksChanged(EditorWindowController *w)
{
    w->settings()->setDatafileSettingsDidChange(true);
    w->session().setDatafileChanged();
    w->showShownRecordLockState();
}

}  // namespace

void EditorWindowRecordsController::duplicateCurrentRecord(EditorWindowController *w)
{
    if (!w || w->session().nowSyncing() || w->session().isClone())
        return;
    const RecordDataPtr source = writtenBackShownRecord(w);
    if (!source) {
        Workspace::beep();
        return;
    }
    if (w->session().isEmpty(source))
        return;
    addRecordForModification(w);
    const RecordDataPtr target = w->session().shownRecord();
    if (!target || target == source)
        return;

    // The auto-add field keeps the duplicate's own new content.
    const auto settings = w->settings();
    const QString autoAddField = settings->autoAddContentFieldID();
    for (const QString &identifier : fieldcommands::fieldIdentifiers(w)) {
        if (identifier.isEmpty() || identifier == autoAddField)
            continue;
        target->fields()->insert(identifier, plist::Value(fieldcommands::fieldValue(*source, identifier)));
    }
    target->setTextString(source->textString());
    if (!w->isMobile())
        target->setTextRTFD(source->textRTFD());
    w->session().reloadShownRecord();

    if (settings->duplicateRecordLocationMatchesNewRecordLocation()) {
        if (settings->newRecordLocation() == 1)
            w->session().makeShownTheFirstRecord();
        else if (settings->newRecordLocation() == 2)
            w->session().makeShownTheLastRecord();
    }
    w->session().setDatafileChanged();
}

void EditorWindowRecordsController::copyRecord(EditorWindowController *w)
{
    const RecordDataPtr record = recordToCopy(w);
    if (!record)
        return;
    QString fields;
    for (const QString &identifier : fieldcommands::fieldIdentifiers(w))
        fields += fieldcommands::fieldValue(*record, identifier) + QLatin1Char('\n');
    QTextCharFormat format;
    format.setFont(w->settings()->textFont());
    format.setForeground(QColor(Qt::black));

    // A record without readable styled text (every record of a mobile datafile)
    // is copied with its plain text, in the text font.
    text::DocumentAttributes attributes;
    std::optional<text::AttributedString> styled;
    if (!w->isMobile() && !record->textRTFD().isEmpty())
        styled = text::attributedStringFromRtfd(record->textRTFD(), &attributes);
    text::AttributedString copied = styled ? std::move(*styled) : text::AttributedString(record->textString(), format);
    copied.insert(text::AttributedString(fields, format), 0);
    Pasteboard::setGeneralContents(text::writeStyledTextToMimeData(copied, attributes));
}

void EditorWindowRecordsController::copyRecordWithFieldNames(EditorWindowController *w)
{
    const RecordDataPtr record = recordToCopy(w);
    if (!record)
        return;
    QString text;
    for (qint64 i = 0; i < w->session().fieldCount(); ++i) {
        const plist::DictionaryPtr field = w->session().fieldInformationAtIndex(i);
        if (!field)
            continue;
        const QString identifier = field->value(QStringLiteral("Identifier")).toString();
        text += field->value(QStringLiteral("Name")).toString() + QStringLiteral(":\t") +
                fieldcommands::fieldValue(*record, identifier) + QLatin1Char('\n');
    }
    text += QLatin1Char('\n') + w->settings()->textName() + QStringLiteral(":\n") + record->textString();
    auto *data = new QMimeData;
    data->setText(text);
    Pasteboard::setGeneralContents(data);
}

void EditorWindowRecordsController::addTOC(EditorWindowController *w)
{
    if (!w || w->session().nowSyncing() || w->session().isClone())
        return;
    // The list is of the records selected before the table of contents is added.
    w->endEditing();
    w->updateCurrentRecord();
    QList<RecordDataPtr> listed;
    for (const fieldcommands::SelectedRecord &selected : fieldcommands::selectedRecords(w))
        listed.append(selected.record);

    addRecord(w);
    const RecordDataPtr toc = w->session().shownRecord();
    if (!toc)
        return;
    const QString tocIdentifier = toc->identifier();
    w->session().makeShownTheFirstRecord();

    text::AttributedString contents(QStringLiteral("TABLE of CONTENTS\n\n"));
    const QTextCharFormat plain;
    for (const RecordDataPtr &record : std::as_const(listed)) {
        // An empty shown record reused for the table does not list itself.
        if (!record || record->identifier() == tocIdentifier)
            continue;
        QTextCharFormat link;
        text::setLink(link, QStringLiteral("uuid://") + record->identifier());
        contents.appendString(tableOfContentsItem(record), link);
        contents.appendString(QStringLiteral("\n\n"), plain);
    }
    // Stored in the table's own record, found again by its identifier: the
    // moves above may have shown another.
    const RecordDataPtr target = w->session().recordForIdentifier(tocIdentifier);
    if (!target)
        return;
    target->setTextString(contents.string());
    if (!w->isMobile())
        target->setTextRTFD(text::writeRtfd(contents));
    fieldcommands::showRecordFromModel(w, target);
    w->session().setDatafileChanged();
}

void EditorWindowRecordsController::removeDuplicateRecords(EditorWindowController *w)
{
    if (!w || w->session().nowSyncing() || w->session().isClone())
        return;
    w->endEditing();
    w->updateCurrentRecord();
    w->saveIfDifferentRecord(nullptr);
    w->session().autoSaveChanges(false);
    w->session().selectAllRecords();

    // Until the duplicates are all found, Stop leaves every record where it was.
    LongJob job(w->window(), localizedString(QStringLiteral("Removing Duplicate Records...")));
    job.setStoppable(true);
    bool stopped = false;
    const qint64 removed = w->session().stripDuplicateRecords(true, &job, &stopped);
    if (stopped)
        return;

    QString message;
    if (removed > 0) {
        message = Strings::localizedFormat(QStringLiteral("%lu duplicate record(s) removed."), QStringLiteral("Localizable"),
                                           quint64(removed));
        w->session().setDatafileChanged();
        w->reloadStatusBar();
        w->session().goToFirstRecord();
    } else {
        message = localizedString(QStringLiteral("No duplicate records were removed."));
    }
    informationalSheet(w, message);
}

// ---- locks

void EditorWindowRecordsController::changeAllRecordLocks(EditorWindowController *w, LockChange change)
{
    if (!w || w->session().nowSyncing() || !w->session().catalog())
        return;
    // The cell in editing is stored while its record still takes it.
    w->endEditing();
    w->updateCurrentRecord();
    for (const fieldcommands::SelectedRecord &selected : fieldcommands::selectedRecords(w)) {
        RecordData &record = *selected.record;
        switch (change) {
        case LockChange::Lock:
        case LockChange::Unlock:
            record.setRecordWasLocked(record.recordLocked());
            record.setRecordLocked(change == LockChange::Lock);
            break;
        case LockChange::Revert:
            record.setRecordLocked(record.recordWasLocked());
            break;
        }
    }
    markLocksChanged(w);
}

void EditorWindowRecordsController::toggleRecordLocked(EditorWindowController *w)
{
    if (!w || w->session().nowSyncing())
        return;
    const RecordDataPtr record = w->session().shownRecord();
    if (!record) {
        Workspace::beep();
        return;
    }
    w->endEditing();
    w->updateCurrentRecord();
    record->toggleRecordLocked();
    markLocksChanged(w);
    w->freshenWindowContentSettings();
}
