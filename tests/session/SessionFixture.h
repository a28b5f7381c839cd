#pragma once

// A datafile written to disk and read into a document as the document
// controller reads it, with a session on it and no window: what the session
// tests run their commands on, and how they read back what they did.

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "RecordData.h"
#include "TestSupport.h"
#include "plist/PropertyList.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace sessionfixture {

inline const QString kNameField = QStringLiteral("5E551000-0000-4000-8000-000000000001");
inline const QString kDateField = QStringLiteral("5E551000-0000-4000-8000-000000000003");
inline const QString kGoneField = QStringLiteral("5E551000-0000-4000-8000-000000000002");

inline QString recordId(int i)
{
    return QStringLiteral("5E551000-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

// A record as the rows write it: "name", "name/text", or "" for an empty record;
// "name|date" in a datafile with a date field.
inline plist::DictionaryPtr recordFromSpec(int i, const QString &spec)
{
    const qsizetype slash = spec.indexOf(QLatin1Char('/'));
    const QString values = slash < 0 ? spec : spec.left(slash);
    auto fields = plist::Dictionary::make();
    fields->insert(kNameField, plist::Value(values.section(QLatin1Char('|'), 0, 0)));
    if (values.contains(QLatin1Char('|')))
        fields->insert(kDateField, plist::Value(values.section(QLatin1Char('|'), 1)));
    auto record = plist::Dictionary::make();
    record->insert(QStringLiteral("RecordIdentifier"), plist::Value(recordId(i)));
    record->insert(QStringLiteral("Fields"), plist::Value(fields));
    record->insert(QStringLiteral("TextString"), plist::Value(slash < 0 ? QString() : spec.mid(slash + 1)));
    return record;
}

// A datafile of the field Name (and Date after it, withDate), its records in
// the order given, all selected.
inline QString writeDatafile(const QString &path, const QStringList &specs, bool withDate)
{
    auto fields = plist::Array::make();
    const auto addField = [&fields](const QString &identifier, const QString &name) {
        auto field = plist::Dictionary::make();
        field->insert(QStringLiteral("Identifier"), plist::Value(identifier));
        field->insert(QStringLiteral("Name"), plist::Value(name));
        field->insert(QStringLiteral("Width"), plist::Value(120.0));
        fields->append(plist::Value(field));
    };
    addField(kNameField, QStringLiteral("Name"));
    if (withDate)
        addField(kDateField, QStringLiteral("Date"));
    auto settings = plist::Dictionary::make();
    settings->insert(QStringLiteral("Fields"), plist::Value(fields));
    settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("Basic")));
    auto records = plist::Dictionary::make();
    auto catalog = plist::Array::make();
    for (qsizetype i = 0; i < specs.size(); ++i) {
        records->insert(recordId(int(i)), plist::Value(recordFromSpec(int(i), specs.at(i))));
        auto entry = plist::Dictionary::make();
        entry->insert(QStringLiteral("Identifier"), plist::Value(recordId(int(i))));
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
        testsupport::fail(QStringLiteral("cannot write %1: %2").arg(path, error));
    return path;
}

// A datafile read as the document controller reads it, and a session on it
// that shows the record at `start`, as a window does when it opens.
struct SessionFixture {
    QTemporaryDir dir;
    std::unique_ptr<DatafileDocument> document;
    std::unique_ptr<DatafileSession> session;

    bool open(const QStringList &specs, qint64 start, bool withDate = false)
    {
        const QString path = writeDatafile(dir.filePath(QStringLiteral("session.nv3")), specs, withDate);
        document = std::make_unique<DatafileDocument>();
        document->setFileType(DatafileDocument::desktopTypeName);
        QString error;
        if (!document->readFromURLOfTypeError(path, DatafileDocument::desktopTypeName, &error)) {
            testsupport::fail(QStringLiteral("%1 did not read: %2").arg(path, error));
            return false;
        }
        document->setFileURL(path);
        session = std::make_unique<DatafileSession>(document.get());
        session->setCatalog(document->datafileCatalog());
        session->showRecordAtIndex(start);
        session->resetViewedRecordList(session->shownRecord());
        return true;
    }

    static QString nameOf(const RecordDataPtr &record)
    {
        if (!record)
            return QStringLiteral("(none)");
        const QString name = record->fields()->value(kNameField).toString();
        return name.isEmpty() ? QStringLiteral("_") : name;
    }

    QString shown() const { return nameOf(session->shownRecord()); }

    // The selected records in catalog order ("_" for an empty one).
    QString order() const
    {
        QStringList names;
        for (qint64 i = 0; i < session->selectedRecordCount(); ++i)
            names.append(nameOf(session->recordAtIndex(i)));
        return names.join(QLatin1Char(' '));
    }

    // The viewed records, the one the history stands at in brackets.
    QString history() const
    {
        QStringList names;
        const QStringList viewed = session->viewedRecordList();
        for (qsizetype i = 0; i < viewed.size(); ++i) {
            const QString name = nameOf(session->recordForIdentifier(viewed.at(i)));
            names.append(i == session->currentRecordInList() ? QLatin1Char('[') + name + QLatin1Char(']') : name);
        }
        return names.join(QLatin1Char(' '));
    }

    // Runs commands as the menu items and sheets give them: "next", "goto:2" (the
    // record number entered minus one), "moveAfter:1" ...
    void run(const QString &commands)
    {
        for (const QString &command : commands.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString verb = command.section(QLatin1Char(':'), 0, 0);
            const qint64 n = command.section(QLatin1Char(':'), 1).toLongLong();
            if (verb == QLatin1String("next"))
                session->goToNextRecord();
            else if (verb == QLatin1String("previous"))
                session->goToPreviousRecord();
            else if (verb == QLatin1String("first"))
                session->goToFirstRecord();
            else if (verb == QLatin1String("last"))
                session->goToLastRecord();
            else if (verb == QLatin1String("back"))
                session->goBackOneRecord();
            else if (verb == QLatin1String("forward"))
                session->goForwardOneRecord();
            else if (verb == QLatin1String("goto"))
                session->goToRecordAtIndex(n);
            else if (verb == QLatin1String("makeFirst"))
                session->makeShownTheFirstRecord();
            else if (verb == QLatin1String("makeLast"))
                session->makeShownTheLastRecord();
            else if (verb == QLatin1String("moveAfter"))
                session->moveShownAfterRecordAtIndex(n);
            else if (verb == QLatin1String("omit"))
                session->omitShownRecord();
            else if (verb == QLatin1String("revert"))
                session->revertToPreviousSelection();
            else if (verb == QLatin1String("switch"))
                session->switchToOmitted();
            else if (verb == QLatin1String("selectAll"))
                session->selectAllRecords();
            else
                testsupport::fail(QStringLiteral("no command ") + command);
        }
    }
};


}  // namespace sessionfixture
