#pragma once

// The two copies of a merge written from one line of text each and read as
// the document controller reads them, the local one with a session on it and
// no window; and the local datafile read back as the same text.
//
// A side is written as tokens in catalog order:
//   A            record A (fields empty, no text, not flagged)
//   A=l          its first field "l";  A=l/k  and its second field "k"
//   A|some-text  its freeform text ("-" stands for a space)
//   A=l*         flagged "NeedsSync"
//   -C           C is in "DeletedRecords"
// Letters are record identifiers; a record the merge made under a new
// identifier reads as "new", a catalog entry without a record as "?A".

#include "DatafileDocument.h"
#include "DatafileSession.h"
#include "DatafileSettingsData.h"
#include "RecordData.h"
#include "SubsetSortedData.h"
#include "TestSupport.h"
#include "plist/PropertyList.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace mergefixture {

inline const QString kSyncID = QStringLiteral("5A5A5A5A-0000-4000-8000-000000000001");

inline QString fieldId(int n)
{
    return QStringLiteral("F1E1D000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

inline QString letterId(QChar letter)
{
    return QStringLiteral("5E551000-0000-4000-A000-%1").arg(letter.unicode() - u'A' + 1, 12, 10, QLatin1Char('0'));
}

inline QString letterOf(const QString &identifier)
{
    for (QChar c = u'A'; c <= u'Z'; c = QChar(c.unicode() + 1))
        if (letterId(c) == identifier)
            return QString(c);
    return QStringLiteral("new");
}

struct Side {
    QString syncID = kSyncID;
    qint64 newRecordLocation = 0;
};

// Writes the side's datafile (the fields 1 and 2, in that order); answers its path.
inline QString writeSide(const QString &path, const QString &tokens, const Side &side = Side())
{
    auto fields = plist::Array::make();
    for (int n : {1, 2}) {
        auto field = plist::Dictionary::make();
        field->insert(QStringLiteral("Identifier"), plist::Value(fieldId(n)));
        field->insert(QStringLiteral("Name"), plist::Value(QStringLiteral("F%1").arg(n)));
        field->insert(QStringLiteral("Width"), plist::Value(150.0));
        fields->append(plist::Value(field));
    }
    auto settings = plist::Dictionary::make();
    settings->insert(QStringLiteral("Fields"), plist::Value(fields));
    settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("Basic")));
    if (!side.syncID.isEmpty())
        settings->insert(QStringLiteral("SyncID"), plist::Value(side.syncID));
    settings->insert(QStringLiteral("NewRecordLocation"), plist::Value(side.newRecordLocation));
    auto deleted = plist::Array::make();
    auto records = plist::Dictionary::make();
    auto catalog = plist::Array::make();
    static const QRegularExpression token(QStringLiteral("^([A-Z])(?:=([^/|*]*)(?:/([^|*]*))?)?(?:\\|([^*]*))?(\\*)?$"));
    for (const QString &t : tokens.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (t.startsWith(QLatin1Char('-'))) {
            deleted->append(plist::Value(letterId(t.at(1))));
            continue;
        }
        const QRegularExpressionMatch m = token.match(t);
        if (!m.hasMatch()) {
            testsupport::fail(QStringLiteral("bad side token ") + t);
            return QString();
        }
        auto values = plist::Dictionary::make();
        if (!m.captured(2).isEmpty())
            values->insert(fieldId(1), plist::Value(m.captured(2)));
        if (!m.captured(3).isEmpty())
            values->insert(fieldId(2), plist::Value(m.captured(3)));
        const QString identifier = letterId(t.at(0));
        auto record = plist::Dictionary::make();
        record->insert(QStringLiteral("RecordIdentifier"), plist::Value(identifier));
        record->insert(QStringLiteral("Fields"), plist::Value(values));
        record->insert(QStringLiteral("TextString"), plist::Value(m.captured(4).replace(QLatin1Char('-'), QLatin1Char(' '))));
        record->insert(QStringLiteral("NeedsSync"), plist::Value(!m.captured(5).isEmpty()));
        records->insert(identifier, plist::Value(record));
        catalog->append(plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(identifier)));
    }
    settings->insert(QStringLiteral("DeletedRecords"), plist::Value(deleted));
    auto root = plist::Dictionary::make();
    root->insert(QStringLiteral("Settings"), plist::Value(settings));
    root->insert(QStringLiteral("Records"), plist::Value(records));
    root->insert(QStringLiteral("Catalog"), plist::Value(catalog));
    QString error;
    if (!plist::writeXmlFile(path, plist::Value(root), &error))
        testsupport::fail(QStringLiteral("cannot write %1: %2").arg(path, error));
    return path;
}

// A datafile read as the document controller reads it (a phone's copy as a mobile datafile).
inline std::unique_ptr<DatafileDocument> readDatafile(const QString &path, bool mobile = false)
{
    const QString type = mobile ? DatafileDocument::mobileTypeName : DatafileDocument::desktopTypeName;
    auto document = std::make_unique<DatafileDocument>();
    document->setFileType(type);
    QString error;
    if (!document->readFromURLOfTypeError(path, type, &error)) {
        testsupport::fail(QStringLiteral("%1 did not read: %2").arg(path, error));
        return nullptr;
    }
    document->setFileURL(path);
    return document;
}

inline QString recordToken(const QString &identifier, const RecordData &record)
{
    QString token = letterOf(identifier);
    const plist::Dictionary *fields = record.existingFields();
    const plist::Value *first = fields ? fields->find_ptr(fieldId(1)) : nullptr;
    const plist::Value *second = fields ? fields->find_ptr(fieldId(2)) : nullptr;
    const QString one = first ? first->toString() : QString();
    const QString two = second ? second->toString() : QString();
    if (!one.isEmpty() || !two.isEmpty())
        token += QLatin1Char('=') + one + (two.isEmpty() ? QString() : QLatin1Char('/') + two);
    if (!record.textString().isEmpty())
        token += QLatin1Char('|') + QString(record.textString()).replace(QLatin1Char(' '), QLatin1Char('-'));
    if (record.needsSync())
        token += QLatin1Char('*');
    return token;
}

// The local copy and its session (showing the record at start, as a window does
// when it opens), and the other copy.
struct MergeFixture {
    QTemporaryDir dir;
    std::unique_ptr<DatafileDocument> local;
    std::unique_ptr<DatafileSession> session;
    std::unique_ptr<DatafileDocument> remote;

    bool open(const QString &localTokens, const QString &remoteTokens, const Side &localSide = Side(),
              const Side &remoteSide = Side(), bool remoteIsPhoneCopy = false)
    {
        local = readDatafile(writeSide(dir.filePath(QStringLiteral("local.nv3")), localTokens, localSide));
        remote = readDatafile(writeSide(dir.filePath(remoteIsPhoneCopy ? QStringLiteral("phone.nvm")
                                                                        : QStringLiteral("remote.nv3")),
                                        remoteTokens, remoteSide),
                              remoteIsPhoneCopy);
        if (!local || !remote)
            return false;
        session = std::make_unique<DatafileSession>(local.get());
        session->setCatalog(local->datafileCatalog());
        session->showRecordAtIndex(0);
        session->resetViewedRecordList(session->shownRecord());
        return true;
    }

    // The local datafile as tokens: its catalog, then its deletions.
    QString describe() const
    {
        QStringList tokens;
        const auto catalog = session->catalog();
        for (qint64 i = 0; i < catalog->count(); ++i) {
            const QString identifier = catalog->entryAtIndex(i)->value(QStringLiteral("Identifier")).toString();
            const RecordDataPtr r = session->recordForIdentifier(identifier);
            tokens.append(r ? recordToken(identifier, *r) : QLatin1Char('?') + letterOf(identifier));
        }
        for (const plist::Value &d : *session->settings()->deletedIdentifiers())
            tokens.append(QLatin1Char('-') + letterOf(d.toString()));
        return tokens.join(QLatin1Char(' '));
    }

    QString shown() const
    {
        const RecordDataPtr r = session->shownRecord();
        return r ? letterOf(r->identifier()) : QStringLiteral("(none)");
    }
};

}  // namespace mergefixture
