#include "ExportCommands.h"

#include "DatafileSettingsData.h"
#include "DelimitedExport.h"
#include "EditorWindowController.h"
#include "ExportDelimitedSheetController.h"
#include "RecordData.h"

#include "platform/Alert.h"
#include "platform/FilePanel.h"
#include "platform/ModalPresenter.h"
#include "platform/Strings.h"
#include "platform/plist/AtomicFile.h"

#include <QFileInfo>
#include <QPointer>

namespace {

const QString kExportAsCSV = QStringLiteral("exportAsCSV:");
const QString kExportAsTabDelimited = QStringLiteral("exportAsTabDelimited:");

// The shown record's edits go into it before its values are read.
void commitShownRecord(EditorWindowController *w)
{
    w->endEditing();
    w->updateCurrentRecord();
    w->saveIfDifferentRecord(w->currentRecord());
}

void writeDelimited(EditorWindowController *w, DelimitedExport::Format format, const DelimitedExport::Options &options)
{
    const bool csv = format == DelimitedExport::Format::CSV;
    const qint64 fieldCount = w->currentRecordNumberOfFields();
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
        const plist::DictionaryPtr field = w->fieldInformationAtIndex(f);
        names.append(field ? field->value(QStringLiteral("Name")).toString() : QString());
        ids.append(field ? field->value(QStringLiteral("Identifier")).toString() : QString());
    }
    const QString text = DelimitedExport::exportText(
        format, names, w->settings()->textName(), w->selectedRecordCount(),
        [w, &ids](qint64 i, QStringList &values, QString &textString) {
            const RecordDataPtr record = w->recordAtIndex(i);
            if (!record)
                return;
            const plist::DictionaryPtr fields = record->fields();
            for (const QString &id : std::as_const(ids))
                values.append(fields ? fields->value(id).toString() : QString());
            textString = record->textString();
        },
        options);
    ExportCommands::writeExportFile(w, panel.path(), DelimitedExport::encode(text, options.utf16));
}

template <class Sheet>
void exportDelimited(EditorWindowController *window, DelimitedExport::Format format)
{
    const QPointer<EditorWindowController> w(window);
    Sheet *sheet = QKSheetController::controller<Sheet>();
    sheet->beginSheetForWindow(window, [w, sheet, format] {
        if (w)
            writeDelimited(w, format, sheet->options());
    });
}

bool validate(const QPointer<EditorWindowController> &w)
{
    return w && !w->isClone() && !w->nowSyncing();
}

}  // namespace

namespace ExportCommands {

QString suggestedName(const QString &windowTitle, const QString &extension)
{
    QString title = windowTitle;
    title.remove(QStringLiteral("[*]"));
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? title.left(dot) : title) + extension;
}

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

void installActions(EditorWindowController *window)
{
    const QPointer<EditorWindowController> w(window);
    const auto add = [&](const QString &name, void (*run)(EditorWindowController *)) {
        window->addWindowAction(
            name,
            [w, run](QObject *) {
                if (validate(w))
                    run(w);
            },
            [w](ValidatedItem &) { return validate(w); });
    };
    add(kExportAsCSV, &exportAsCSV);
    add(kExportAsTabDelimited, &exportAsTabDelimited);
}

QList<MenuItemSpec> menuItems()
{
    using S = MenuItemSpec;
    return {S::menu(localizedString(QStringLiteral("Export")),
                    {S::item(localizedString(QStringLiteral("CSV File...")), kExportAsCSV),
                     S::item(localizedString(QStringLiteral("Tab-delimited File...")), kExportAsTabDelimited)})};
}

}  // namespace ExportCommands
