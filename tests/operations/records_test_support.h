#pragma once

// What the record and field command tests share: datafiles written to disk and
// opened as a person opens them (the window shown), the commands sent as a
// menu item sends them (asking their validation first), and a look at a
// written datafile through Python's plistlib, an independent reader.

#include "ActionRouter.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "EditorWindowFieldsController.h"
#include "EditorWindowRecordsController.h"
#include "FieldEditor.h"
#include "SubsetSortedData.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "plist/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace recordstest {

inline QString fieldId(int i)
{
    return QStringLiteral("0F1E1D00-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
inline QString recordId(int i)
{
    return QStringLiteral("0A1B1C00-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

struct RecordSpec {
    QStringList values;  // one per field; an empty string stores nothing
    QString text;
};

struct DatafileSpec {
    QStringList fieldNames;
    QList<RecordSpec> records;
    plist::DictionaryPtr settings = plist::Dictionary::make();  // extra settings keys
};

inline QString writeDatafile(const QString &path, const DatafileSpec &spec)
{
    auto settings = spec.settings ? spec.settings : plist::Dictionary::make();
    auto fields = plist::Array::make();
    for (int f = 0; f < spec.fieldNames.size(); ++f) {
        auto d = plist::Dictionary::make();
        d->insert(QStringLiteral("Identifier"), plist::Value(fieldId(f + 1)));
        d->insert(QStringLiteral("Name"), plist::Value(spec.fieldNames.at(f)));
        d->insert(QStringLiteral("Width"), plist::Value(150.0));
        fields->append(plist::Value(d));
    }
    settings->insert(QStringLiteral("Fields"), plist::Value(fields));
    if (!settings->contains(QStringLiteral("Mode")))
        settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("Basic")));
    auto records = plist::Dictionary::make();
    auto catalog = plist::Array::make();
    for (int i = 0; i < spec.records.size(); ++i) {
        const RecordSpec &r = spec.records.at(i);
        auto record = plist::Dictionary::make();
        record->insert(QStringLiteral("RecordIdentifier"), plist::Value(recordId(i + 1)));
        auto values = plist::Dictionary::make();
        for (int f = 0; f < r.values.size(); ++f)
            if (!r.values.at(f).isEmpty())
                values->insert(fieldId(f + 1), plist::Value(r.values.at(f)));
        record->insert(QStringLiteral("Fields"), plist::Value(values));
        record->insert(QStringLiteral("TextString"), plist::Value(r.text));
        records->insert(recordId(i + 1), plist::Value(record));
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), plist::Value(recordId(i + 1)));
        // A datafile opens with every record selected: subsets are made with selectOnly().
        entry->insert(QStringLiteral("CurrentlySelected"), plist::Value(true));
        entry->insert(QStringLiteral("PreviouslySelected"), plist::Value(true));
        catalog->append(plist::Value(entry));
    }
    auto root = plist::Dictionary::make();
    root->insert(QStringLiteral("Settings"), plist::Value(settings));
    root->insert(QStringLiteral("Records"), plist::Value(records));
    root->insert(QStringLiteral("Catalog"), plist::Value(catalog));
    QString error;
    if (!plist::writeXmlFile(path, plist::Value(root), &error))
        qWarning("cannot write %s: %s", qPrintable(path), qPrintable(error));
    return path;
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

inline DatafileDocument *openDatafile(const QString &path)
{
    Document *opened = nullptr;
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        path, true, [&opened](Document *document, bool, const QString &) { opened = document; });
    return qobject_cast<DatafileDocument *>(opened);
}

inline EditorWindowController *editorOf(DatafileDocument *document)
{
    if (!document || document->windowControllers().isEmpty())
        return nullptr;
    return qobject_cast<EditorWindowController *>(document->windowControllers().first());
}

inline void closeAllDocuments(TestDriver &driver)
{
    for (Document *document : DocumentController::sharedDocumentController().documents())
        document->close();
    driver.processDeferredDeletes();
}

inline void registerEditor()
{
    DatafileDocument::registerDocumentTypes();
    EditorWindowController::registerWithDocuments();
}

// Sends a record or field command as its menu item would: only when its
// validation enables it. Answers whether it was enabled. Through the window's
// responder chain once the window registers the command, else straight from
// the commands' own table.
inline bool perform(EditorWindowController *wc, const QString &action)
{
    struct Item : ValidatedItem {
        QString name;
        QString action() const override { return name; }
        int tag() const override { return 0; }
        QString title() const override { return QString(); }
        void setTitle(const QString &) override {}
        QObject *itemObject() const override { return nullptr; }
    } item;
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
    auto catalog = wc->catalog();
    for (qint64 i = 0; i < catalog->count() && i < flags.size(); ++i) {
        const QString identifier = catalog->entryAtIndex(i)->value(QStringLiteral("Identifier")).toString();
        if (flags.at(i) == QLatin1Char('1'))
            catalog->includeIdentifierRebuild(identifier, false);
        else
            catalog->omitIdentifierRebuild(identifier, false);
    }
    catalog->rebuildSelectedIdentifiers();
    wc->loadRecordAtIndex(0);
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
    for (qint64 i = 0; i < wc->catalog()->count(); ++i)
        names.append(valueOf(wc->recordAtCatalogIndex(i), field));
    return names;
}

inline QStringList selectedNames(EditorWindowController *wc, const QString &field = fieldId(1))
{
    QStringList names;
    for (qint64 i = 0; i < wc->selectedRecordCount(); ++i)
        names.append(valueOf(wc->recordAtIndex(i), field));
    return names;
}

inline QString shownName(EditorWindowController *wc, const QString &field = fieldId(1))
{
    return wc->currentRecord() ? valueOf(wc->currentRecord(), field) : QStringLiteral("-");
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
