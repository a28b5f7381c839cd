#pragma once

// What the record and field command tests share: datafiles written to disk and
// opened as a person opens them (the window shown), the commands sent as a
// menu item sends them (asking their validation first), and a look at a
// written datafile through Python's plistlib, an independent reader.

#include "ActionRouter.h"
#include "DatafileDocument.h"
#include "DatafileFixtures.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "EditorWindowFieldsController.h"
#include "EditorWindowRecordsController.h"
#include "FieldEditor.h"
#include "OperationsRegistration.h"
#include "SubsetSortedData.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "plist/PropertyList.h"
#include "text/AttributedString.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace recordstest {

using datafilefixtures::closeAllDocuments;
using datafilefixtures::editorOf;
using datafilefixtures::fieldId;
using datafilefixtures::openDatafile;
using datafilefixtures::openEditor;
using datafilefixtures::recordId;

// The editor with the record and field commands joined, as the application has it.
inline void registerEditor()
{
    datafilefixtures::registerEditor();
    registerOperations();
}

struct RecordSpec {
    QStringList values;  // one per field; an empty string stores nothing
    QString text;
    QByteArray rtfd = {}; // stored as "TextRTFD" when given
    bool locked = false; // "RecordLocked"
    bool isSum = false;  // "IsSum"
};

struct DatafileSpec {
    QStringList fieldNames;
    QList<RecordSpec> records;
    plist::DictionaryPtr settings = plist::Dictionary::make();  // extra settings keys
};

// A datafile opens with every record selected: subsets are made with selectOnly().
inline QString writeDatafile(const QString &path, const DatafileSpec &spec)
{
    QList<plist::DictionaryPtr> fields;
    for (int f = 0; f < spec.fieldNames.size(); ++f)
        fields.append(datafilefixtures::fieldDictionary(fieldId(f + 1), spec.fieldNames.at(f), 150.0));
    QList<datafilefixtures::CatalogRecord> records;
    for (int i = 0; i < spec.records.size(); ++i) {
        const RecordSpec &r = spec.records.at(i);
        auto values = plist::Dictionary::make();
        for (int f = 0; f < r.values.size(); ++f)
            if (!r.values.at(f).isEmpty())
                values->insert(fieldId(f + 1), plist::Value(r.values.at(f)));
        plist::DictionaryPtr record = datafilefixtures::recordDictionary(recordId(i + 1), values, r.text);
        if (!r.rtfd.isEmpty())
            record->insert(QStringLiteral("TextRTFD"), plist::Value(r.rtfd));
        if (r.locked)
            record->insert(QStringLiteral("RecordLocked"), plist::Value(true));
        if (r.isSum)
            record->insert(QStringLiteral("IsSum"), plist::Value(true));
        records.append({record, true});
    }
    return datafilefixtures::writeDatafile(path, spec.settings, fields, records);
}

// The datafiles of one test class: each is written under a new numbered name
// and opened as File > Open does (a test fails, naming the file, when it does not open).
class DatafileFolder {
public:
    explicit DatafileFolder(const QString &stem) : m_stem(stem) {}
    EditorWindowController *open(const DatafileSpec &spec, QString *path = nullptr)
    {
        const QString file = m_dir.filePath(QStringLiteral("%1%2.nv3").arg(m_stem).arg(++m_files));
        if (path)
            *path = file;
        return openEditor(writeDatafile(file, spec));
    }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_stem;
    int m_files = 0;
};

// A read-only clone window of the window's datafile, prepared as the clone command makes it.
inline EditorWindowController *openClone(EditorWindowController *wc)
{
    auto *clone = new EditorWindowController(wc->document());
    wc->document()->addWindowController(clone);
    clone->setIsClone(true);
    clone->prepare();
    return clone;
}

// Records named by the value of their first field, in the given field.
inline DatafileSpec namedRecords(const QStringList &names, const QStringList &fieldNames = {QStringLiteral("Name")})
{
    DatafileSpec spec;
    spec.fieldNames = fieldNames;
    for (const QString &name : names)
        spec.records.append(RecordSpec{{name}, QString()});
    return spec;
}

// A menu item of an action, as validation sees it.
struct ActionItem : ValidatedItem {
    QString name;
    QString action() const override { return name; }
    int tag() const override { return 0; }
    QString title() const override { return QString(); }
    void setTitle(const QString &) override {}
    QObject *itemObject() const override { return nullptr; }
};

// Sends a record or field command as its menu item would: only when its
// validation enables it. Answers whether it was enabled. Through the window's
// responder chain once the window registers the command, else straight from
// the commands' own table.
inline bool perform(EditorWindowController *wc, const QString &action)
{
    ActionItem item;
    item.name = action;
    if (static_cast<Responder *>(wc)->respondsToAction(action)) {
        if (!ActionRouter::validateItem(item, wc->window()))
            return false;
        return ActionRouter::sendAction(action, nullptr, wc->window());
    }
    QList<EditorWindowAction> all = EditorWindowRecordsController::actions(wc);
    all += EditorWindowFieldsController::actions(wc);
    for (const EditorWindowAction &a : std::as_const(all)) {
        if (a.name != action)
            continue;
        if (a.validator && !a.validator(item))
            return false;
        a.handler(nullptr);
        return true;
    }
    qWarning("no action %s", qPrintable(action));
    return false;
}

// Selects the records whose flag is "1" (one flag per catalog entry), as a
// selection command leaves the catalog.
inline void selectOnly(EditorWindowController *wc, const QString &flags)
{
    auto catalog = wc->session().catalog();
    for (qint64 i = 0; i < catalog->count() && i < flags.size(); ++i) {
        const QString identifier = catalog->entryAtIndex(i)->value(QStringLiteral("Identifier")).toString();
        if (flags.at(i) == QLatin1Char('1'))
            catalog->includeIdentifierRebuild(identifier, false);
        else
            catalog->omitIdentifierRebuild(identifier, false);
    }
    catalog->rebuildSelectedIdentifiers();
    wc->session().showRecordAtIndex(0);
}

// The value of a field in a record ("" when missing).
inline QString valueOf(const RecordDataPtr &record, const QString &field)
{
    return record ? record->fields()->value(field).toString(QStringLiteral("")) : QStringLiteral("?");
}

// The first field of every catalog entry, in catalog order.
inline QStringList catalogNames(EditorWindowController *wc, const QString &field = fieldId(1))
{
    QStringList names;
    for (qint64 i = 0; i < wc->session().catalog()->count(); ++i)
        names.append(valueOf(wc->session().recordAtCatalogIndex(i), field));
    return names;
}

inline QStringList selectedNames(EditorWindowController *wc, const QString &field = fieldId(1))
{
    QStringList names;
    for (qint64 i = 0; i < wc->session().selectedRecordCount(); ++i)
        names.append(valueOf(wc->session().recordAtIndex(i), field));
    return names;
}

inline QString shownName(EditorWindowController *wc, const QString &field = fieldId(1))
{
    return wc->session().shownRecord() ? valueOf(wc->session().shownRecord(), field) : QStringLiteral("-");
}

// The bold characters of a text, as a person sees them.
inline QString boldPart(const text::TextStorage &text)
{
    QString bold;
    for (const text::AttributeRun &run : text.attributeRuns())
        if (run.format.fontWeight() >= QFont::Bold)
            bold += text.substring(run.range);
    return bold;
}

// Python's plistlib reads the file; the script gets it as `d` and prints JSON.
inline QJsonDocument readWithPython(const QString &path, const QString &expression)
{
    const QString script = QStringLiteral(
                               "import plistlib, json, sys, datetime\n"
                               "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                               "def enc(o):\n"
                               "    if isinstance(o, datetime.datetime): return o.isoformat()\n"
                               "    if isinstance(o, bytes): return len(o)\n"
                               "    raise TypeError(str(type(o)))\n"
                               "print(json.dumps(%1, default=enc))\n")
                               .arg(expression);
    QByteArray out, err;
    const int rc = testsupport::runPython(script, {path}, &out, &err);
    if (rc != 0)
        qWarning("python: %s", err.constData());
    return QJsonDocument::fromJson(out);
}

// The Datafiles folder as a file URL, the way the shell stores it.
inline QString datafilesFolder()
{
    return testsupport::homePath() + QStringLiteral("/Documents/Norvane/Norvane Pro Datafiles");
}
inline void setDatafilesFolder(const QString &path)
{
    UserDefaults::standardUserDefaults().setURLForKey(
        QStringLiteral("file://localhost") + QString::fromUtf8(QUrl::toPercentEncoding(path, "/")) +
            QLatin1Char('/'),
        QStringLiteral("DatafilesFolderURL"));
}

}  // namespace recordstest
