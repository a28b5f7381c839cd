#pragma once

// What the editor window tests share: datafiles written to disk, opened as a
// person opens them (through the document controller, which shows the window),
// and closed again.

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "SubsetSortedData.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "plist/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace editortest {

// The identifiers of fixture-built datafiles: fields F1..., records R1...
inline QString fieldId(int i)
{
    return QStringLiteral("0F1E1D00-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
inline QString recordId(int i)
{
    return QStringLiteral("0A1B1C00-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

struct RecordSpec {
    RecordSpec(QStringList fieldValues = {}, QString freeformText = {})
        : values(std::move(fieldValues)), text(std::move(freeformText))
    {
    }
    QStringList values;  // one per field; an empty string stores nothing
    QString text;
    bool selected = true;  // see applySelection
    bool locked = false;
    QByteArray rtfd;
};

struct DatafileSpec {
    QStringList fieldNames;
    QList<RecordSpec> records;
    plist::DictionaryPtr settings = plist::Dictionary::make();  // extra settings keys
};

inline plist::DictionaryPtr recordDictionary(int i, const RecordSpec &spec)
{
    auto r = plist::Dictionary::make();
    r->insert(QStringLiteral("RecordIdentifier"), plist::Value(recordId(i)));
    auto fields = plist::Dictionary::make();
    for (int f = 0; f < spec.values.size(); ++f)
        if (!spec.values.at(f).isEmpty())
            fields->insert(fieldId(f + 1), plist::Value(spec.values.at(f)));
    r->insert(QStringLiteral("Fields"), plist::Value(fields));
    r->insert(QStringLiteral("TextString"), plist::Value(spec.text));
    r->insert(QStringLiteral("TextRTFD"), plist::Value(spec.rtfd));
    r->insert(QStringLiteral("RecordLocked"), plist::Value(spec.locked));
    const plist::Date when = plist::Date::fromUnixSeconds(1700000000.0 + i);
    r->insert(QStringLiteral("RecordCreatedDate"), plist::Value(when));
    r->insert(QStringLiteral("RecordModifiedDate"), plist::Value(when));
    r->insert(QStringLiteral("RecordViewedDate"), plist::Value(when));
    return r;
}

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
        records->insert(recordId(i + 1), plist::Value(recordDictionary(i + 1, spec.records.at(i))));
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), plist::Value(recordId(i + 1)));
        entry->insert(QStringLiteral("CurrentlySelected"), plist::Value(spec.records.at(i).selected));
        entry->insert(QStringLiteral("PreviouslySelected"), plist::Value(spec.records.at(i).selected));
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

inline QString copyFixture(const QTemporaryDir &dir, const QString &name)
{
    const QString target = dir.filePath(name);
    QFile::remove(target);
    QFile::copy(testsupport::fixturePath(QStringLiteral("editor/") + name), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Opens the file as File > Open does: the document, its window shown.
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

// A datafile always opens with every record selected: records marked not
// selected are omitted afterwards, as a selection command does.
inline void applySelection(EditorWindowController *wc, const DatafileSpec &spec)
{
    for (int i = 0; i < spec.records.size(); ++i)
        if (!spec.records.at(i).selected)
            wc->catalog()->omitIdentifierRebuild(recordId(i + 1), true);
    wc->loadRecordAtIndex(0);
}

// Lets the password gate run (1.0 s after the window became main): the window may then save.
inline void passGate(TestDriver &driver)
{
    driver.advanceClock(1.1);
}

// Closes every document without questions and lets the deletions happen.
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

}  // namespace editortest
