#pragma once

// What the editor window tests share: datafiles written to disk, opened as a
// person opens them (through the document controller, which shows the window),
// and closed again.

#include "DatafileDocument.h"
#include "DatafileFixtures.h"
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

using datafilefixtures::closeAllDocuments;
using datafilefixtures::editorOf;
using datafilefixtures::fieldId;
using datafilefixtures::openDatafile;
using datafilefixtures::openEditor;
using datafilefixtures::recordId;
using datafilefixtures::registerEditor;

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
    auto fields = plist::Dictionary::make();
    for (int f = 0; f < spec.values.size(); ++f)
        if (!spec.values.at(f).isEmpty())
            fields->insert(fieldId(f + 1), plist::Value(spec.values.at(f)));
    auto r = datafilefixtures::recordDictionary(recordId(i), fields, spec.text);
    r->insert(QStringLiteral("TextRTFD"), plist::Value(spec.rtfd));
    r->insert(QStringLiteral("RecordLocked"), plist::Value(spec.locked));
    datafilefixtures::setRecordDates(r, 1700000000.0 + i);
    return r;
}

inline QString writeDatafile(const QString &path, const DatafileSpec &spec)
{
    QList<plist::DictionaryPtr> fields;
    for (int f = 0; f < spec.fieldNames.size(); ++f)
        fields.append(datafilefixtures::fieldDictionary(fieldId(f + 1), spec.fieldNames.at(f), 150.0));
    QList<datafilefixtures::CatalogRecord> records;
    for (int i = 0; i < spec.records.size(); ++i)
        records.append({recordDictionary(i + 1, spec.records.at(i)), spec.records.at(i).selected});
    return datafilefixtures::writeDatafile(path, spec.settings, fields, records);
}

// A fixture of tests/fixtures/editor copied into dir; a missing one fails the test.
inline QString copyFixture(const QTemporaryDir &dir, const QString &name,
                           std::source_location where = std::source_location::current())
{
    return testsupport::copyFixture(QStringLiteral("editor/") + name, dir.filePath(name), where);
}

// A datafile always opens with every record selected: records marked not
// selected are omitted afterwards, as a selection command does.
inline void applySelection(EditorWindowController *wc, const DatafileSpec &spec)
{
    for (int i = 0; i < spec.records.size(); ++i)
        if (!spec.records.at(i).selected)
            wc->session().catalog()->omitIdentifierRebuild(recordId(i + 1), true);
    wc->session().showRecordAtIndex(0);
}

// Lets the password gate run (1.0 s after the window became main): the window may then save.
inline void passGate(TestDriver &driver)
{
    driver.advanceClock(1.1);
}

}  // namespace editortest
