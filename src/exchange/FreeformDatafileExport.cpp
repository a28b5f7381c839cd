/*
 * Writes the selected records into a new datafile without fields, where each record's text is the
 * format template filled in from the old record. exportAsFreeformDatafile commits the shown
 * record, runs the format sheet and hands a copy of the format to runExport. That asks for a path,
 * lets writeDatafile build and save the datafile, and opens the file only when the write
 * succeeded. The window is used throughout for its session, its settings and its kind, mobile or
 * desktop, which must agree in the file extension, the type name and the record text.
 */
#include "FreeformDatafileExport.h"

#include "DatafileAddressBlocks.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "ExportAsFreeformSheetController.h"
#include "ExportCommands.h"
#include "FreeformTokens.h"
#include "RecordData.h"
#include "SubsetSortedData.h"
#include "formats/TextExport.h"

#include "framework/QKFilePathStringCategories.h"
#include "framework/widgets/QKSharedController.h"
#include "platform/Alert.h"
#include "platform/DocumentController.h"
#include "platform/FilePanel.h"
#include "platform/Log.h"
#include "platform/Strings.h"

#include <QPointer>
#include <QTextDocument>

#include <memory>

namespace FreeformDatafileExport {

namespace {

// Empty when there is no main controller or no folder is set; runExport then leaves the panel's
// own starting directory alone.
QString datafilesFolder()
{
    QKSharedController *main = QKSharedController::mainController();
    const QString url = main ? main->datafilesFolderURL() : QString();
    return url.isEmpty() ? QString() : QKFilePathStringCategories::pathForFileURL(url);
}

// The new datafile, written to path; false after an alert on the window when it could not be.
bool writeDatafile(EditorWindowController *w, const QTextDocument &format, const QString &path)
{
    const bool mobile = w->isMobile();
    const std::shared_ptr<DatafileSettingsData> sourceSettings = w->settings();
    // The calls below strip the copy, not the original. sourceSettings keeps its field list, which
    // the loop still needs to look up field values by name.
    std::shared_ptr<DatafileSettingsData> settings = sourceSettings->copySettings();
    settings->setFields(plist::Array::make());
    // A copy that claimed the source's sync partner would merge a fieldless datafile into its peer.
    settings->setSyncID(std::nullopt);
    settings->setDeletedIdentifiers(nullptr);

    const DatafileRecordsDataPtr records = DatafileRecordsData::collection();
    // Starts empty; the loop adds one identifier for each new record.
    const std::shared_ptr<SubsetSortedData> catalog =
        SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(plist::Array::make(), records, nullptr);
    const QFont textFont = sourceSettings->textFont();
    const qint64 count = w->session().selectedRecordCount();
    for (qint64 i = 0; i < count; ++i) {
        const RecordDataPtr old = w->session().recordAtIndex(i);
        // expand calls this with the field name of a token. The lambda refers to old and
        // sourceSettings and is used only during the call.
        const QString expansion = FreeformFormat::expand(format, [&](const QString &name) {
            return contentOfFieldInRecord(*sourceSettings, name, old);
        });
        const RecordDataPtr record = RecordData::record();
        // A mobile record gets the expansion alone. A desktop record gets styled and plain text
        // together: with the expansion "Ann" and an old styled text "Note", its plain text is
        // "Ann", a blank line and "Note".
        if (mobile) {
            record->setTextString(expansion);
        } else {
            const FreeformFormat::RichBlock block = FreeformFormat::richBlock(
                expansion, old ? old->textRTFD() : QByteArray(), old ? old->textString() : QString(), textFont);
            record->setTextRTFD(block.rtfd);
            record->setTextString(block.text);
        }
        // The collection finds a record by its identifier and the catalog lists the identifiers,
        // so each new record has to be entered in both.
        records->setRecordForIdentifier(record, record->identifier());
        catalog->insertIdentifierAfterIdentifier(record->identifier(), QString());
    }

    // This document serves only for the writing and ends with the function; the one the user sees
    // is read back from the file.
    DatafileDocument document;
    document.setIsMobile(mobile);
    document.setDatafileSettings(settings);
    document.setDatafileRecords(records);
    document.setDatafileCatalog(catalog);
    QString error;
    if (document.writeToURLOfTypeError(path, mobile ? DatafileDocument::mobileTypeName : DatafileDocument::desktopTypeName,
                                       &error))
        return true;
    Alert alert;
    alert.setAlertStyle(Alert::Style::Warning);
    alert.setMessageText(localizedString(QStringLiteral("The records could not be exported.")));
    alert.setInformativeText(error);
    alert.beginSheetModalForWindow(w->window(), [](int) {});
    return false;
}

void runExport(EditorWindowController *w, const QTextDocument &format)
{
    const bool mobile = w->isMobile();
    SavePanel panel;
    panel.setTitle(localizedString(QStringLiteral("Export As Freeform Text")));
    // The extension follows the same mobile test as the type name in writeDatafile, so that name
    // and content agree.
    panel.setAllowedFileTypes({mobile ? QStringLiteral("nvm") : QStringLiteral("nv3")});
    panel.setCanCreateDirectories(true);
    panel.setCanSelectHiddenExtension(true);
    const QString folder = datafilesFolder();
    if (!folder.isEmpty())
        panel.setDirectory(folder);
    panel.setNameFieldStringValue(suggestedName(w->window()->windowTitle(), mobile));
    // Cancelling ends the export before anything is built or written.
    if (panel.runModal() != SavePanel::OK || panel.path().isEmpty())
        return;
    const QString path = panel.path();

    if (!writeDatafile(w, format, path))
        return;
    // The callback holds its own copy of the path, since it may run after this function has
    // returned. A failure to open is only logged, and the written file stays where it is.
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        path, true, [path](Document *, bool, const QString &errorText) {
            if (!errorText.isEmpty())
                Log::system(Strings::stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), path, errorText));
        });
}

}  // namespace

// The suffix brings its own leading space: a stem of "Contacts" becomes "Contacts FF" where the
// suffix is not translated.
QString suggestedName(const QString &windowTitle, bool mobile)
{
    return TextExport::nameStem(windowTitle, mobile) + localizedString(QStringLiteral(" FF"));
}

void exportAsFreeformDatafile(EditorWindowController *window)
{
    // Comes before the sheet, so that the records read later include what was committed here.
    ExportCommands::commitShownRecord(window);
    // The window can close while the sheet is up. The pointer then turns null and the callback
    // exports nothing.
    const QPointer<EditorWindowController> w(window);
    ExportAsFreeformSheetController *sheet = QKSheetController::controller<ExportAsFreeformSheetController>();
    sheet->beginSheetForWindow(window, [w, sheet] {
        // A copy: the pooled sheet is free for the next export once this one has it.
        const std::unique_ptr<QTextDocument> format(sheet->freeformTextFormat()->clone());
        if (w)
            runExport(w, *format);
    });
}

}  // namespace FreeformDatafileExport
