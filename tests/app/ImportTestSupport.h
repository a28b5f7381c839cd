#pragma once

// What the import tests share: the application started as a person starts it,
// the File menu's Import items, the options sheet worked through its cells,
// small datafiles to append to, and what a datafile window shows.

#include "AppTestSupport.h"
#include "DatafileFixtures.h"
#include "TestDriver.h"

#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "editor/EditorStatusBar.h"
#include "editor/EditorTableController.h"
#include "editor/EditorWindowController.h"
#include "exchange/ImportSheetController.h"
#include "model/DatafileSettingsData.h"
#include "model/SubsetSortedData.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/WindowTracker.h"
#include "plist/PropertyList.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace importtest {

// The File menu's item sending action (inside its Import submenu).
inline MenuItem *importItem(MainController *controller, const QString &action)
{
    QMenu *file = controller->mainMenu()->menuNamed(QStringLiteral("File"));
    return file ? MenuBuilder::itemWithAction(file, action) : nullptr;
}

// Chooses File > Import > the item, as a person does.
inline bool chooseImport(MainController *controller, const QString &action)
{
    MenuItem *item = importItem(controller, action);
    if (!item || !item->validate())
        return false;
    item->trigger();
    return true;
}

inline ImportSheetController *sheetOf(QWidget *dialog)
{
    return qobject_cast<ImportSheetController *>(WindowController::controllerForWidget(dialog));
}

enum class Mode { CreateNew, Append, Merge };

// Clicks the mode's cell and, when asked, the names box, then OK.
inline void workSheet(QWidget *dialog, Mode mode, bool namesInFirstRecord = false)
{
    ImportSheetController *sheet = sheetOf(dialog);
    QVERIFY2(sheet, "the import options sheet is up");
    QRadioButton *cell = mode == Mode::CreateNew ? sheet->createNew()
                         : mode == Mode::Append  ? sheet->appendToCurrent()
                                                 : sheet->mergeIntoCurrent();
    QVERIFY2(cell->isEnabled(), qPrintable(cell->objectName() + QStringLiteral(" is enabled")));
    QTest::mouseClick(cell, Qt::LeftButton);
    if (namesInFirstRecord) {
        QVERIFY2(sheet->namesInFirstRecord(), "the sheet has the names box");
        QTest::mouseClick(sheet->namesInFirstRecord(), Qt::LeftButton);
    }
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
}

// The cells as the sheet shows them: "new append merge | names | label", "-" for off, "x" for disabled.
inline QString sheetState(ImportSheetController *sheet)
{
    const auto cell = [](QAbstractButton *b, const char *name) {
        return !b->isEnabled() ? QStringLiteral("x") : b->isChecked() ? QString::fromLatin1(name) : QStringLiteral("-");
    };
    QString state = cell(sheet->createNew(), "new") + QLatin1Char(' ') + cell(sheet->appendToCurrent(), "append") +
                    QLatin1Char(' ') + cell(sheet->mergeIntoCurrent(), "merge");
    if (sheet->namesInFirstRecord())
        state += QStringLiteral(" | ") + cell(sheet->namesInFirstRecord(), "names");
    return state + QStringLiteral(" | ") + sheet->currentDatafileName()->text();
}

inline QList<DatafileDocument *> datafiles()
{
    QList<DatafileDocument *> all;
    for (Document *d : DocumentController::sharedDocumentController().documents())
        if (auto *datafile = qobject_cast<DatafileDocument *>(d))
            all.append(datafile);
    return all;
}

inline EditorWindowController *editorOf(Document *document)
{
    return datafilefixtures::editorOf(qobject_cast<DatafileDocument *>(document));
}

inline QStringList fieldNames(EditorWindowController *editor)
{
    return editor ? editor->session().fieldNames() : QStringList();
}

// The selected records in catalog order, each as "value|value|...", with " / text" when it has one.
inline QStringList recordTexts(EditorWindowController *editor)
{
    QStringList rows;
    if (!editor)
        return rows;
    const plist::ArrayPtr fields = editor->settings()->fields();
    for (qint64 i = 0; i < editor->session().selectedRecordCount(); ++i) {
        const RecordDataPtr record = editor->session().recordAtIndex(i);
        QStringList values;
        for (qsizetype f = 0; f < fields->size(); ++f) {
            const QString id = fields->value(f).toDictionary()->value(QStringLiteral("Identifier")).toString();
            values.append(record->fields()->value(id).toString());
        }
        QString row = values.join(QLatin1Char('|'));
        if (!record->textString().isEmpty())
            row += QStringLiteral(" / ") + record->textString();
        rows.append(row);
    }
    return rows;
}

// The List view table's rows as a person reads them, "cell|cell|...".
inline QStringList listRows(EditorWindowController *editor)
{
    QStringList rows;
    QAbstractItemModel *model = editor->editorTableController()->listTableView()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

// The saved datafile as its stored form says: field names, then each catalog
// entry's record as "value|value|..." with " / text" when it has one.
inline QStringList storedDatafile(const QString &path)
{
    const std::optional<plist::Value> root = plist::readFile(path);
    const plist::DictionaryPtr top = root ? root->toDictionary() : nullptr;
    if (!top)
        return {QStringLiteral("<unreadable>")};
    const plist::DictionaryPtr settings = top->dictionary(QStringLiteral("Settings"));
    const plist::ArrayPtr fields = settings ? settings->array(QStringLiteral("Fields")) : nullptr;
    QStringList names, ids;
    for (const plist::Value &f : fields ? fields->items() : QList<plist::Value>()) {
        names.append(f.toDictionary()->value(QStringLiteral("Name")).toString());
        ids.append(f.toDictionary()->value(QStringLiteral("Identifier")).toString());
    }
    QStringList lines{names.join(QLatin1Char(','))};
    const plist::DictionaryPtr records = top->dictionary(QStringLiteral("Records"));
    for (const plist::Value &entry : top->array(QStringLiteral("Catalog"))->items()) {
        const QString id = entry.toDictionary()->value(QStringLiteral("Identifier")).toString();
        const plist::DictionaryPtr record = records->dictionary(id);
        const plist::DictionaryPtr values = record->dictionary(QStringLiteral("Fields"));
        QStringList row;
        for (const QString &f : std::as_const(ids))
            row.append(values ? values->value(f).toString() : QString());
        QString line = row.join(QLatin1Char('|'));
        const QString text = record->value(QStringLiteral("TextString")).toString();
        if (!text.isEmpty())
            line += QStringLiteral(" / ") + text;
        lines.append(line);
    }
    return lines;
}

// The same as Python's plistlib reads it, an independent XML reader: a file
// that is no well-formed XML gives "<plistlib: what it said>".
inline QStringList peerStoredDatafile(const QString &path)
{
    const QString script = QStringLiteral(
        "import json, plistlib, sys\n"
        "try:\n"
        "    d = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "except Exception as e:\n"
        "    print(json.dumps(['<plistlib: %s>' % e])); sys.exit()\n"
        "fields = d['Settings'].get('Fields', [])\n"
        "lines = [','.join(f['Name'] for f in fields)]\n"
        "for entry in d['Catalog']:\n"
        "    r = d['Records'][entry['Identifier']]\n"
        "    line = '|'.join(r.get('Fields', {}).get(f['Identifier'], '') for f in fields)\n"
        "    if r.get('TextString'): line += ' / ' + r['TextString']\n"
        "    lines.append(line)\n"
        "print(json.dumps(lines))\n");
    QByteArray out, err;
    if (testsupport::runPython(script, {path}, &out, &err) != 0)
        return {QStringLiteral("<python: %1>").arg(QString::fromUtf8(err))};
    QStringList lines;
    for (const QJsonValue &line : QJsonDocument::fromJson(out).array())
        lines.append(line.toString());
    return lines;
}

// A datafile of the named fields and records (values in field order, freeform texts by record), written and opened.
inline EditorWindowController *openDatafile(const QString &path, const QStringList &fields,
                                            const QList<QStringList> &records, const QString &mode = "Basic",
                                            const QStringList &texts = {})
{
    QList<plist::DictionaryPtr> definitions;
    for (int f = 0; f < fields.size(); ++f)
        definitions.append(datafilefixtures::fieldDictionary(datafilefixtures::fieldId(f + 1), fields.at(f), 120.0));
    QList<datafilefixtures::CatalogRecord> entries;
    for (int i = 0; i < records.size(); ++i) {
        auto values = plist::Dictionary::make();
        for (int f = 0; f < records.at(i).size(); ++f)
            values->insert(datafilefixtures::fieldId(f + 1), plist::Value(records.at(i).at(f)));
        auto record = datafilefixtures::recordDictionary(datafilefixtures::recordId(i + 1), values, texts.value(i));
        datafilefixtures::setRecordDates(record, 1600000000.0 + i);
        entries.append({record, true});
    }
    auto settings = plist::Dictionary::make();
    settings->insert(QStringLiteral("Mode"), plist::Value(mode));
    datafilefixtures::writeDatafile(path, settings, definitions, entries);
    return datafilefixtures::editorOf(datafilefixtures::openDatafile(path));
}

// The application started with fresh defaults, the one-time notice seen, the
// command folders registered; the test driver answers every modal.
class ImportTestBase : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;

    QString pathFor(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = pathFor(name);
        if (!testsupport::writeFileContents(path, bytes))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }
    // File > Import > the item, as a person chooses it: the open panel answered with path, the
    // sheet with work, then the Save panel (when saveAs is given).
    void import(const QString &action, const QString &path, std::function<void(QWidget *)> work,
                const QString &saveAs = QString())
    {
        m_driver->answerOpenPanel({path});
        m_driver->answerSheet(std::move(work));
        if (!saveAs.isEmpty())
            m_driver->answerSavePanel(saveAs);
        QVERIFY2(chooseImport(m_controller.get(), action), qPrintable(action + QStringLiteral(" is in File > Import")));
        QVERIFY(m_driver->waitForIdle());
    }
    QString unexpected() const { return m_driver->unexpected().join(QLatin1Char('\n')); }
    QStringList alertTexts() const
    {
        QStringList texts;
        for (const TestDriver::ShownAlert &a : m_driver->alerts())
            texts.append(a.message + QStringLiteral(" / ") + a.informative);
        return texts;
    }

    void startApplication()
    {
        apptest::resetDefaults();
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->launch();
        m_driver->fireDueTimers();
        QVERIFY(m_driver->waitForIdle());
    }
    void stopApplication()
    {
        apptest::closeAllDocuments();
        m_driver->processDeferredDeletes();
        QKSheetController::resetSharedSheetControllers();
        m_controller.reset();
        m_driver.reset();
        m_dir.reset();
    }
};

}  // namespace importtest
