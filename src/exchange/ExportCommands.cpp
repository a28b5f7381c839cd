/*
 * Writes the selected records of an editor window as delimited text, plain text or RTFD, and
 * supplies the menu items and window actions that start this. Each writer first commits the edits
 * in the shown record, then asks for a path, then reads records by index from the session and
 * passes their values to the formatting helpers. The delimited exports open an options sheet
 * before that and continue in its callback. Menu items and actions share the name constants below.
 * The freeform export is only wired up here; its work is done by FreeformDatafileExport.
 */
#include "ExportCommands.h"

#include "DatafileSettingsData.h"
#include "EditorWindowController.h"
#include "ExportDelimitedSheetController.h"
#include "FreeformDatafileExport.h"
#include "RecordData.h"
#include "RichTextExport.h"
#include "formats/DelimitedExport.h"

#include "text/Rtfd.h"

#include "platform/Alert.h"
#include "platform/FilePanel.h"
#include "platform/ModalPresenter.h"
#include "platform/Strings.h"
#include "platform/plist/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

using ExportCommands::commitShownRecord;

namespace {

// Each name is used twice, in installActions and in menuItems. Sharing the constant keeps a menu
// item from naming an action that no window has.
const QString kExportAsCSV = QStringLiteral("exportAsCSV:");
const QString kExportAsTabDelimited = QStringLiteral("exportAsTabDelimited:");
const QString kExportAsTextFile = QStringLiteral("exportAsTextFile:");
const QString kExportAsFolderofTextFiles = QStringLiteral("exportAsFolderofTextFiles:");
const QString kExportAsRTFD = QStringLiteral("exportAsRTFD:");
const QString kExportAsFolderofRTFDFiles = QStringLiteral("exportAsFolderofRTFDFiles:");
const QString kExportAsFreeformDatafile = QStringLiteral("exportAsFreeformDatafile:");

// The datafile's field names and identifiers, in list order.
void fieldsOf(EditorWindowController *w, QStringList *names, QStringList *ids)
{
    for (qint64 f = 0; f < w->session().fieldCount(); ++f) {
        const plist::DictionaryPtr field = w->session().fieldInformationAtIndex(f);
        // A missing field still adds an empty string to both lists, so names and ids stay paired
        // by index.
        names->append(field ? field->value(QStringLiteral("Name")).toString() : QString());
        ids->append(field ? field->value(QStringLiteral("Identifier")).toString() : QString());
    }
}

QStringList valuesOf(const RecordDataPtr &record, const QStringList &ids)
{
    QStringList values;
    const plist::DictionaryPtr fields = record ? record->fields() : nullptr;
    // Gives exactly one value per identifier, in the caller's order. With three ids and a missing
    // record the result is three empty strings, so values never slide under the wrong field name.
    for (const QString &id : ids)
        values.append(fields ? fields->value(id).toString() : QString());
    return values;
}

// The panel's path after OK, else empty.
QString runSavePanel(const QString &title, const QString &extension, const QString &name, bool folder)
{
    SavePanel panel;
    panel.setTitle(localizedString(title));
    // Folder exports pass an empty extension, which leaves the panel without a file type
    // restriction.
    if (!extension.isEmpty())
        panel.setAllowedFileTypes({extension});
    if (folder)
        panel.setPrompt(localizedString(QStringLiteral("Export")));
    panel.setCanCreateDirectories(true);
    panel.setNameFieldStringValue(name);
    if (panel.runModal() != SavePanel::OK)
        return QString();
    return panel.path();
}

// The folder chosen for a folder export, made when it is not there; empty after an alert when it cannot be.
QString exportFolder(EditorWindowController *w, const QString &path)
{
    // A cancelled panel arrives here as an empty path and is passed on without an alert, so the
    // callers just stop.
    if (path.isEmpty())
        return QString();
    // The result of mkdir is ignored because it is also false for a folder that already exists;
    // the isDir test decides. If a plain file has that name, mkdir fails, isDir is false and the
    // alert appears. Missing parent folders are not created.
    QDir().mkdir(path);
    if (QFileInfo(path).isDir())
        return path;
    Alert alert;
    alert.setMessageText(localizedString(QStringLiteral("The records could not be exported.")));
    alert.setInformativeText(QStringLiteral("The folder \u201C%1\u201D could not be made.").arg(QFileInfo(path).fileName()));
    alert.beginSheetModalForWindow(w->window(), [](int) {});
    return QString();
}

// Both text exports run through here: one file with all the records, or one numbered file for each
// record in a folder.
void writeText(EditorWindowController *w, bool folder)
{
    commitShownRecord(w);
    const QString stem = TextExport::nameStem(w->window()->windowTitle(), w->isMobile());
    const QString path =
        folder ? exportFolder(w, runSavePanel(QStringLiteral("Select Directory for Text Files"), QString(),
                                               stem + QStringLiteral(" Text Folder"), true))
               : runSavePanel(QStringLiteral("Save as Text File"), QStringLiteral("txt"),
                              stem + localizedString(QStringLiteral(".txt")), false);
    if (path.isEmpty())
        return;
    QStringList names, ids;
    fieldsOf(w, &names, &ids);
    // Counted after the panel has closed; the indexes from 0 to count - 1 address the selected
    // records.
    const qint64 count = w->session().selectedRecordCount();
    const auto textOf = [&](qint64 i) {
        const RecordDataPtr record = w->session().recordAtIndex(i);
        // A missing record is still formatted, with empty values and empty text, so it keeps its
        // place in the output.
        return TextExport::recordText(names, valuesOf(record, ids), record ? record->textString() : QString());
    };
    if (!folder) {
        QString all;
        for (qint64 i = 0; i < count; ++i) {
            // Separators go only between records: three records get two. With nothing selected the
            // text stays empty and the file is still written.
            if (i)
                all += TextExport::recordSeparator();
            all += textOf(i);
        }
        // The second argument is the flag that writeDelimited takes from options.utf16. The text
        // exports have no options sheet and always pass true.
        ExportCommands::writeExportFile(w, path, DelimitedExport::encode(all, true));
        return;
    }
    // The stem becomes part of a path built here, not one returned by the panel, so it is first
    // turned into a usable file name.
    const QString base = TextExport::safeFileName(stem);
    // Runs from the last record to the first, with file numbers counted from one: three records
    // give _3, _2 and _1. If _2 fails, _3 stays on disk and _1 is not tried, so one alert is shown
    // instead of one for each remaining file.
    for (qint64 k = count - 1; k >= 0; --k) {
        const QString file = path + QLatin1Char('/') + base + QStringLiteral("_%1.txt").arg(k + 1);
        if (!ExportCommands::writeExportFile(w, file, DelimitedExport::encode(textOf(k), true)))
            return;
    }
}

// Follows the same path as writeText but builds attributed text, and saves through its own write
// helper because an RTFD document is a folder, not one block of bytes.
void writeRtfd(EditorWindowController *w, bool folder)
{
    commitShownRecord(w);
    const QString stem = TextExport::nameStem(w->window()->windowTitle(), w->isMobile());
    const QString path =
        folder ? exportFolder(w, runSavePanel(QStringLiteral("Select Directory for RTFD Files"), QString(),
                                               stem + QStringLiteral(" RTFD Folder"), true))
               : runSavePanel(QStringLiteral("Save as RTFD File"), QStringLiteral("rtfd"),
                              stem + localizedString(QStringLiteral(".rtfd")), false);
    if (path.isEmpty())
        return;
    QStringList names, ids;
    fieldsOf(w, &names, &ids);
    // Two fonts are in play: this one for headers and field values, and textFont, which is handed
    // to recordRichText along with the record's text.
    const QFont fieldsFont = w->settings()->fieldsFont();
    const QFont textFont = w->settings()->textFont();
    const qint64 count = w->session().selectedRecordCount();
    const auto appendRecord = [&](text::AttributedString &document, qint64 i) {
        const RecordDataPtr record = w->session().recordAtIndex(i);
        if (!record)
            return;
        const text::AttributedString rich =
            TextExport::recordRichText(record->textRTFD(), record->textString(), textFont);
        // Without fields and without text there is nothing to add, so the document is left as it
        // was.
        if (names.isEmpty() && rich.isEmpty())
            return;
        // Field values come first and the record's own text follows them.
        document.append(TextExport::recordBody(names, valuesOf(record, ids), fieldsFont));
        document.append(rich);
    };
    // Reports its own failure in an alert. The folder loop needs the result to know when to stop,
    // while the single-document export can ignore it.
    const auto write = [&](const text::AttributedString &document, const QString &file) {
        QString error;
        if (text::writeRtfdFolder(document, file, {}, &error))
            return true;
        Alert alert;
        alert.setMessageText(localizedString(QStringLiteral("The records could not be exported.")));
        alert.setInformativeText(QStringLiteral("The file \u201C%1\u201D could not be saved (%2).")
                                     .arg(QFileInfo(file).fileName(), error));
        alert.beginSheetModalForWindow(w->window(), [](int) {});
        return false;
    };
    if (!folder) {
        text::AttributedString document;
        for (qint64 i = 0; i < count; ++i) {
            // The header is added before the record is looked at, so an empty or missing record
            // still takes its number. If the second of three is empty, the last one is still
            // headed 3. The flag marks the first header in the document.
            document.append(TextExport::recordHeader(quint64(i + 1), i == 0, fieldsFont));
            appendRecord(document, i);
        }
        write(document, path);
        return;
    }
    const QString base = TextExport::safeFileName(stem);
    // Numbered and stopped in the same way as the text files. There is no header here, and an
    // empty record still produces an RTFD file, so the numbers have no gaps.
    for (qint64 k = count - 1; k >= 0; --k) {
        text::AttributedString document;
        appendRecord(document, k);
        if (!write(document, path + QLatin1Char('/') + base + QStringLiteral("_%1.rtfd").arg(k + 1)))
            return;
    }
}

// Runs after the options sheet has ended; the format picks the panel title and file extension, the
// options shape the text and its encoding.
void writeDelimited(EditorWindowController *w, DelimitedExport::Format format, const DelimitedExport::Options &options)
{
    const bool csv = format == DelimitedExport::Format::CSV;
    const qint64 fieldCount = w->session().fieldCount();
    // Field content alone was asked for and there are no fields, so nothing could be written. It
    // beeps before any edits are committed or a panel is opened.
    if (fieldCount == 0 && options.fieldContentOnly) {
        Workspace::beep();
        return;
    }
    commitShownRecord(w);
    SavePanel panel;
    panel.setTitle(localizedString(csv ? QStringLiteral("Save as CSV File") : QStringLiteral("Save as Tab-Delimited File")));
    panel.setAllowedFileTypes({csv ? QStringLiteral("csv") : QStringLiteral("tab")});
    panel.setCanCreateDirectories(true);
    panel.setCanSelectHiddenExtension(true);
    panel.setNameFieldStringValue(ExportCommands::suggestedName(
        w->window()->windowTitle(), localizedString(csv ? QStringLiteral(".csv") : QStringLiteral(".tab"))));
    if (panel.runModal() != SavePanel::OK || panel.path().isEmpty())
        return;

    QStringList names, ids;
    for (qint64 f = 0; f < fieldCount; ++f) {
        const plist::DictionaryPtr field = w->session().fieldInformationAtIndex(f);
        names.append(field ? field->value(QStringLiteral("Name")).toString() : QString());
        ids.append(field ? field->value(QStringLiteral("Identifier")).toString() : QString());
    }
    // The formatter drives the loop: it gets the record count and calls back with an index to
    // fetch one record's values and text. The ids are captured by reference, so the callback must
    // not be kept beyond this function.
    const QString text = DelimitedExport::exportText(
        format, names, w->settings()->textName(), w->session().selectedRecordCount(),
        [w, &ids](qint64 i, QStringList &values, QString &textString) {
            const RecordDataPtr record = w->session().recordAtIndex(i);
            // A missing record leaves values and textString as the formatter passed them in.
            if (!record)
                return;
            const plist::DictionaryPtr fields = record->fields();
            // as_const keeps the range loop from detaching, and so copying, the implicitly shared
            // list.
            for (const QString &id : std::as_const(ids))
                values.append(fields ? fields->value(id).toString() : QString());
            textString = record->textString();
        },
        options);
    // The result can be dropped: writeExportFile has already shown the alert, and no further step
    // depends on it.
    ExportCommands::writeExportFile(w, panel.path(), DelimitedExport::encode(text, options.utf16));
}

// Sheet supplies the options and format decides the layout and extension, so callers must pass a
// matching pair.
template <class Sheet>
void exportDelimited(EditorWindowController *window, DelimitedExport::Format format)
{
    // The sheet's callback runs later, when the window may already be gone. The QPointer is then
    // null and the export is skipped.
    const QPointer<EditorWindowController> w(window);
    Sheet *sheet = QKSheetController::controller<Sheet>();
    sheet->beginSheetForWindow(window, [w, sheet, format] {
        // Options are read when the sheet ends, so they hold what was chosen in it and not what it
        // opened with.
        if (w)
            writeDelimited(w, format, sheet->options());
    });
}

}  // namespace

namespace ExportCommands {

// The order matters: the edit in progress is ended first, then the current record is updated, and
// only then is the shown record saved. Saving earlier would miss the last typing.
void commitShownRecord(EditorWindowController *w)
{
    w->endEditing();
    w->updateCurrentRecord();
    w->saveIfDifferentRecord(w->session().shownRecord());
}

QString suggestedName(const QString &windowTitle, const QString &extension)
{
    QString title = windowTitle;
    // Qt uses "[*]" in a window title as the place for the modified mark, and windowTitle()
    // returns it as written. Left in, it would end up in the file name.
    title.remove(QStringLiteral("[*]"));
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is replaced: "Notes.v2.data" with ".csv" gives "Notes.v2.csv". A
    // title without a dot, or with its only dot in front, is kept whole, so ".data" becomes
    // ".data.csv".
    return (dot > 0 ? title.left(dot) : title) + extension;
}

// The folder export of text files stops at the first false result; the single-file exports ignore
// it because the alert has been shown by then.
bool writeExportFile(EditorWindowController *window, const QString &path, const QByteArray &bytes)
{
    QString error;
    if (AtomicFile::write(path, bytes, &error))
        return true;
    Alert alert;
    alert.setAlertStyle(Alert::Style::Warning);
    alert.setMessageText(localizedString(QStringLiteral("The records could not be exported.")));
    alert.setInformativeText(error);
    alert.beginSheetModalForWindow(window->window(), [](int) {});
    return false;
}

void exportAsCSV(EditorWindowController *window)
{
    exportDelimited<ExportAsCSVSheetController>(window, DelimitedExport::Format::CSV);
}

void exportAsTabDelimited(EditorWindowController *window)
{
    exportDelimited<ExportAsTabDelimitedSheetController>(window, DelimitedExport::Format::Tab);
}

void exportAsTextFile(EditorWindowController *window)
{
    writeText(window, false);
}

void exportAsFolderofTextFiles(EditorWindowController *window)
{
    writeText(window, true);
}

void exportAsRTFD(EditorWindowController *window)
{
    writeRtfd(window, false);
}

void exportAsFolderofRTFDFiles(EditorWindowController *window)
{
    writeRtfd(window, true);
}

void installActions(EditorWindowController *window)
{
    // The closures below are stored with the window's actions, so they hold a guarded pointer and
    // test it before use.
    const QPointer<EditorWindowController> w(window);
    // cloneToo: the command is offered in a clone window as well.
    const auto add = [&](const QString &name, void (*run)(EditorWindowController *), bool cloneToo,
                         bool needsFields = false) {
        // One test serves every command added here. The window pointer is checked first, then
        // syncing, which blocks them all, then the clone and field conditions. In a clone window
        // without fields, CSV is refused because of the clone, the RTFD file is allowed, and the
        // freeform export is refused for want of fields.
        const auto allowed = [w, cloneToo, needsFields] {
            return w && !w->session().nowSyncing() && (cloneToo || !w->session().isClone()) &&
                   (!needsFields || w->session().fieldCount() > 0);
        };
        window->addWindowAction(
            name,
            [w, run, allowed](QObject *) {
                // Checked again when the command runs, since the window's state can change after
                // the menu item was validated.
                if (allowed())
                    run(w);
            },
            [allowed](ValidatedItem &) { return allowed(); });
    };
    // The CSV, tab-delimited and single text file exports are held back in clone windows; the
    // others are offered there too.
    add(kExportAsCSV, &exportAsCSV, false);
    add(kExportAsTabDelimited, &exportAsTabDelimited, false);
    add(kExportAsTextFile, &exportAsTextFile, false);
    add(kExportAsFolderofTextFiles, &exportAsFolderofTextFiles, true);
    add(kExportAsRTFD, &exportAsRTFD, true);
    add(kExportAsFolderofRTFDFiles, &exportAsFolderofRTFDFiles, true);
    // The only command that also needs at least one field.
    add(kExportAsFreeformDatafile, &FreeformDatafileExport::exportAsFreeformDatafile, true, true);
}

QList<MenuItemSpec> menuItems()
{
    using S = MenuItemSpec;
    // The items carry just a title and an action name, no window. Whether one is enabled is
    // answered by the validator that installActions adds under the same name.
    return {S::menu(localizedString(QStringLiteral("Export")),
                    {S::item(localizedString(QStringLiteral("CSV File...")), kExportAsCSV),
                     S::item(localizedString(QStringLiteral("Tab-delimited File...")), kExportAsTabDelimited),
                     S::separator(),
                     S::item(localizedString(QStringLiteral("Text File...")), kExportAsTextFile),
                     S::item(localizedString(QStringLiteral("Folder of Text Files...")), kExportAsFolderofTextFiles),
                     S::item(localizedString(QStringLiteral("RTFD File...")), kExportAsRTFD),
                     S::item(localizedString(QStringLiteral("Folder of RTFD Files...")), kExportAsFolderofRTFDFiles),
                     S::separator(),
                     S::item(localizedString(QStringLiteral("Freeform Text Datafile...")), kExportAsFreeformDatafile)})};
}

}  // namespace ExportCommands
