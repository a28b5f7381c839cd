#pragma once

// Small datafiles written to disk for tests, opened as a person opens them
// (the document controller shows the window) and closed again.
//
// Header-only on purpose: it needs the model and editor classes, which the
// test support library does not link. Include it only from tests that link
// the editor (directly or through a library that does).

#include "DatafileDocument.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "WriteQueue.h"
#include "plist/PropertyList.h"

#include <QFileInfo>
#include <QList>
#include <QTest>
#include <QString>
#include <QStringList>

namespace datafilefixtures {

// The identifiers of fixture-built datafiles: fields F1..., records R1...
inline QString fieldId(int i)
{
    return QStringLiteral("0F1E1D00-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
inline QString recordId(int i)
{
    return QStringLiteral("0A1B1C00-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

// A field's settings entry.
inline plist::DictionaryPtr fieldDictionary(const QString &identifier, const QString &name, double width)
{
    auto d = plist::Dictionary::make();
    d->insert(QStringLiteral("Identifier"), plist::Value(identifier));
    d->insert(QStringLiteral("Name"), plist::Value(name));
    d->insert(QStringLiteral("Width"), plist::Value(width));
    return d;
}

// A record with its identifier, field values and text; callers add what else
// their tests need (lock, dates, rich text).
inline plist::DictionaryPtr recordDictionary(const QString &identifier, const plist::DictionaryPtr &fieldValues,
                                             const QString &text)
{
    auto r = plist::Dictionary::make();
    r->insert(QStringLiteral("RecordIdentifier"), plist::Value(identifier));
    r->insert(QStringLiteral("Fields"), plist::Value(fieldValues));
    r->insert(QStringLiteral("TextString"), plist::Value(text));
    return r;
}

// Created, modified and viewed all at the same moment.
inline void setRecordDates(const plist::DictionaryPtr &record, double unixSeconds)
{
    const plist::Date when = plist::Date::fromUnixSeconds(unixSeconds);
    record->insert(QStringLiteral("RecordCreatedDate"), plist::Value(when));
    record->insert(QStringLiteral("RecordModifiedDate"), plist::Value(when));
    record->insert(QStringLiteral("RecordViewedDate"), plist::Value(when));
}

struct CatalogRecord {
    plist::DictionaryPtr record;  // carries its "RecordIdentifier"
    bool selected = true;
};

// Writes the datafile as an XML property list: the fields go into the
// settings (in Basic mode unless the settings name one), the records into the
// record table and the catalog, in order. Answers the path.
inline QString writeDatafile(const QString &path, plist::DictionaryPtr settings,
                             const QList<plist::DictionaryPtr> &fieldEntries, const QList<CatalogRecord> &entries)
{
    if (!settings)
        settings = plist::Dictionary::make();
    auto fields = plist::Array::make();
    for (const plist::DictionaryPtr &field : fieldEntries)
        fields->append(plist::Value(field));
    settings->insert(QStringLiteral("Fields"), plist::Value(fields));
    if (!settings->contains(QStringLiteral("Mode")))
        settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("Basic")));
    auto records = plist::Dictionary::make();
    auto catalog = plist::Array::make();
    for (const CatalogRecord &e : entries) {
        const QString identifier = e.record->value(QStringLiteral("RecordIdentifier")).toString();
        records->insert(identifier, plist::Value(e.record));
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), plist::Value(identifier));
        entry->insert(QStringLiteral("CurrentlySelected"), plist::Value(e.selected));
        entry->insert(QStringLiteral("PreviouslySelected"), plist::Value(e.selected));
        catalog->append(plist::Value(entry));
    }
    auto root = plist::Dictionary::make();
    root->insert(QStringLiteral("Settings"), plist::Value(settings));
    root->insert(QStringLiteral("Records"), plist::Value(records));
    root->insert(QStringLiteral("Catalog"), plist::Value(catalog));
    QString error;
    if (!plist::writeXmlFile(path, plist::Value(root), &error))
        testsupport::fail(QStringLiteral("cannot write the datafile %1: %2").arg(path, error));
    return path;
}

// Opens the file as File > Open does: the document, its window shown. When the
// file is missing or does not open, fails the running test naming the file and
// the reason, and answers null: the caller's QVERIFY(doc) then leaves the test.
inline DatafileDocument *openDatafile(const QString &path,
                                      std::source_location where = std::source_location::current())
{
    if (path.isEmpty())
        return nullptr;  // a fixture that was not copied, and the copy said why
    if (!QFileInfo::exists(path)) {
        testsupport::fail("no datafile at " + path, where);
        return nullptr;
    }
    Document *opened = nullptr;
    QString reason;
    DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
        path, true, [&](Document *document, bool, const QString &error) {
            opened = document;
            reason = error;
        });
    auto *datafile = qobject_cast<DatafileDocument *>(opened);
    if (!datafile)
        testsupport::fail(path + " did not open as a datafile: " + reason, where);
    return datafile;
}

inline EditorWindowController *editorOf(DatafileDocument *document)
{
    if (!document || document->windowControllers().isEmpty())
        return nullptr;
    return qobject_cast<EditorWindowController *>(document->windowControllers().first());
}

// The same, answering the editor window; fails the running test (naming the file)
// when there is none.
inline EditorWindowController *openEditor(const QString &path,
                                          std::source_location where = std::source_location::current())
{
    DatafileDocument *document = openDatafile(path, where);
    if (!document)
        return nullptr;
    EditorWindowController *window = editorOf(document);
    if (!window)
        testsupport::fail(path + " opened without its editor window", where);
    return window;
}

// The same, the window made active as a person's click would make it, so that
// the focus moves as it does for a person.
inline EditorWindowController *openActiveEditor(const QString &path,
                                                std::source_location where = std::source_location::current())
{
    EditorWindowController *wc = openEditor(path, where);
    if (wc) {
        QWidget *w = wc->window();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            testsupport::fail(path + ": the editor window did not become active", where);
    }
    return wc;
}

// Closes every document without questions and lets the deletions happen
// (once the writes the closing windows left are over).
inline void closeAllDocuments(TestDriver &driver)
{
    for (Document *document : DocumentController::sharedDocumentController().documents())
        document->close();
    QVERIFY(WriteQueue::waitForAll(10000));
    driver.processDeferredDeletes();
}

inline void registerEditor()
{
    DatafileDocument::registerDocumentTypes();
    EditorWindowController::registerWithDocuments();
}

}  // namespace datafilefixtures
