#pragma once

// What the synchronisation tests share: small datafiles written from one line
// of text, the same text read back from a window or a file, and the editor with
// the record and sync commands joined as the application has it.
//
// A side is written as tokens in catalog order:
//   A            record A (fields empty, no text, not flagged)
//   A=l          its first field "l";  A=l/k  and its second field "k"
//   A|some-text  its freeform text ("-" stands for a space)
//   A=l*         flagged "NeedsSync"
//   -C           C is in "DeletedRecords"
//   ?X           a catalog entry X without a record
// Letters are record identifiers (A is recordId(1)); a record the merge made
// under a new identifier reads as "new".

#include "../operations/records_test_support.h"

#include "EditorWindowSyncController.h"
#include "FieldEditor.h"
#include "SyncRegistration.h"

#include <QPushButton>
#include <QRegularExpression>

namespace synctest {

using namespace recordstest;

inline const QString kSyncID = QStringLiteral("5A5A5A5A-0000-4000-8000-000000000001");

inline void registerSyncEditor()
{
    recordstest::registerEditor();
    registerSync();
}

// Whether the menu item of action is enabled in the window, as the menu asks before it shows.
inline bool isEnabled(EditorWindowController *wc, const QString &action)
{
    ActionItem item;
    item.name = action;
    return ActionRouter::targetForAction(action, wc->window()) && ActionRouter::validateItem(item, wc->window());
}

// File > Save in the window, and the write over.
inline bool save(TestDriver &driver, EditorWindowController *wc)
{
    return isEnabled(wc, QStringLiteral("saveDocument:")) &&
           ActionRouter::sendAction(QStringLiteral("saveDocument:"), nullptr, wc->window()) && driver.waitForIdle();
}

// Opens a datafile as File > Open does and waits until its window may save.
inline EditorWindowController *openWindow(TestDriver &driver, const QString &path)
{
    EditorWindowController *wc = editorOf(openDatafile(path));
    driver.advanceClock(1.5);
    return wc;
}

// The window of the open datafile of path, or nothing.
inline EditorWindowController *windowOf(const QString &path)
{
    return editorOf(qobject_cast<DatafileDocument *>(DocumentController::sharedDocumentController().documentForURL(path)));
}

inline QString letterId(QChar letter)
{
    return recordId(letter.unicode() - u'A' + 1);
}

inline QString letterOf(const QString &identifier)
{
    for (QChar c = u'A'; c <= u'Z'; c = QChar(c.unicode() + 1))
        if (letterId(c) == identifier)
            return QString(c);
    return QStringLiteral("new");
}

struct Side {
    QStringList fieldOrder{QStringLiteral("1"), QStringLiteral("2")};  // field numbers in display order
    QString syncID = kSyncID;
    qint64 newRecordLocation = 0;
    bool mobile = false;
};

// Writes the side's datafile; answers its path.
inline QString writeSide(const QString &path, const QString &tokens, const Side &side = Side())
{
    QList<plist::DictionaryPtr> fields;
    for (const QString &n : side.fieldOrder)
        fields.append(datafilefixtures::fieldDictionary(fieldId(n.toInt()), QStringLiteral("F") + n, 150.0));
    auto settings = plist::Dictionary::make();
    if (!side.syncID.isEmpty())
        settings->insert(QStringLiteral("SyncID"), plist::Value(side.syncID));
    settings->insert(QStringLiteral("NewRecordLocation"), plist::Value(side.newRecordLocation));
    auto deleted = plist::Array::make();
    QList<datafilefixtures::CatalogRecord> records;
    QStringList catalogOnly;
    static const QRegularExpression token(QStringLiteral("^([A-Z])(?:=([^/|*]*)(?:/([^|*]*))?)?(?:\\|([^*]*))?(\\*)?$"));
    for (const QString &t : tokens.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (t.startsWith(QLatin1Char('-'))) {
            deleted->append(plist::Value(letterId(t.at(1))));
            continue;
        }
        if (t.startsWith(QLatin1Char('?'))) {
            catalogOnly.append(letterId(t.at(1)));
            records.append({nullptr, true});
            continue;
        }
        const QRegularExpressionMatch m = token.match(t);
        if (!m.hasMatch())
            qFatal("bad side token %s", qPrintable(t));
        auto values = plist::Dictionary::make();
        if (!m.captured(2).isEmpty())
            values->insert(fieldId(1), plist::Value(m.captured(2)));
        if (!m.captured(3).isEmpty())
            values->insert(fieldId(2), plist::Value(m.captured(3)));
        auto record = datafilefixtures::recordDictionary(letterId(t.at(0)), values,
                                                         m.captured(4).replace(QLatin1Char('-'), QLatin1Char(' ')));
        record->insert(QStringLiteral("NeedsSync"), plist::Value(!m.captured(5).isEmpty()));
        records.append({record, true});
    }
    settings->insert(QStringLiteral("DeletedRecords"), plist::Value(deleted));
    // Entries without a record go into the catalog only.
    QList<datafilefixtures::CatalogRecord> withRecords;
    for (const auto &r : records)
        if (r.record)
            withRecords.append(r);
    datafilefixtures::writeDatafile(path, settings, fields, withRecords);
    if (!catalogOnly.isEmpty()) {
        auto root = plist::readFile(path)->toDictionary();
        auto catalog = plist::Array::make();
        qsizetype next = 0;
        const auto stored = root->array(QStringLiteral("Catalog"));
        qsizetype only = 0;
        for (const auto &r : records) {
            if (r.record) {
                catalog->append(stored->at(next++));
            } else {
                catalog->append(plist::Value(SubsetSortedData::catalogDictionaryWithIdentifier(catalogOnly.at(only++))));
            }
        }
        root->insert(QStringLiteral("Catalog"), plist::Value(catalog));
        plist::writeXmlFile(path, plist::Value(root));
    }
    if (side.mobile) {
        const QString mobilePath = path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".nvm");
        QFile::remove(mobilePath);
        QFile::rename(path, mobilePath);
        return mobilePath;
    }
    return path;
}

// One record as a token (see above).
inline QString recordToken(const QString &identifier, const plist::Dictionary *fields, const QString &text,
                           bool flagged)
{
    QString token = letterOf(identifier);
    const QString first = fields ? fields->value(fieldId(1)).toString() : QString();
    const QString second = fields ? fields->value(fieldId(2)).toString() : QString();
    if (!first.isEmpty() || !second.isEmpty())
        token += QLatin1Char('=') + first + (second.isEmpty() ? QString() : QLatin1Char('/') + second);
    if (!text.isEmpty())
        token += QLatin1Char('|') + QString(text).replace(QLatin1Char(' '), QLatin1Char('-'));
    if (flagged)
        token += QLatin1Char('*');
    return token;
}

// The window's datafile as tokens: its catalog, then its deletions.
inline QString describe(EditorWindowController *wc)
{
    QStringList tokens;
    for (qint64 i = 0; i < wc->session().catalog()->count(); ++i) {
        const QString identifier =
            wc->session().catalog()->entryAtIndex(i)->value(QStringLiteral("Identifier")).toString();
        const RecordDataPtr r = wc->session().recordForIdentifier(identifier);
        tokens.append(r ? recordToken(identifier, r->existingFields(), r->textString(), r->needsSync())
                        : QLatin1Char('?') + letterOf(identifier));
    }
    for (const plist::Value &d : *wc->settings()->deletedIdentifiers())
        tokens.append(QLatin1Char('-') + letterOf(d.toString()));
    return tokens.join(QLatin1Char(' '));
}

// The same of a datafile on disk, read by our reader; "(unreadable)" when it cannot be.
inline QString describeFile(const QString &path)
{
    const auto root = plist::readFile(path);
    const auto top = root ? root->toDictionary() : nullptr;
    const auto records = top ? top->dictionary(QStringLiteral("Records")) : nullptr;
    const auto catalog = top ? top->array(QStringLiteral("Catalog")) : nullptr;
    const auto settings = top ? top->dictionary(QStringLiteral("Settings")) : nullptr;
    if (!records || !catalog || !settings)
        return QStringLiteral("(unreadable)");
    QStringList tokens;
    for (const plist::Value &entry : *catalog) {
        const QString identifier = entry.toDictionary()->value(QStringLiteral("Identifier")).toString();
        const auto r = records->dictionary(identifier);
        if (!r) {
            tokens.append(QLatin1Char('?') + letterOf(identifier));
            continue;
        }
        const auto fields = r->dictionary(QStringLiteral("Fields"));
        tokens.append(recordToken(identifier, fields.get(), r->value(QStringLiteral("TextString")).toString(),
                                  r->value(QStringLiteral("NeedsSync")).boolReading().value_or(false)));
    }
    if (const auto deleted = settings->array(QStringLiteral("DeletedRecords")))
        for (const plist::Value &d : *deleted)
            tokens.append(QLatin1Char('-') + letterOf(d.toString()));
    return tokens.join(QLatin1Char(' '));
}

inline QString syncIDOfFile(const QString &path)
{
    const auto root = plist::readFile(path);
    const auto top = root ? root->toDictionary() : nullptr;
    const auto settings = top ? top->dictionary(QStringLiteral("Settings")) : nullptr;
    return settings ? settings->value(QStringLiteral("SyncID")).toString(QStringLiteral("")) : QStringLiteral("(unreadable)");
}

// Replaces the value of a field of the shown record as a person types it.
inline void typeIntoField(EditorWindowController *wc, int field, const QString &text)
{
    EditorTableController *tables = wc->editorTableController();
    ZVTableView *table = tables->basicTableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(field, 1)).center());
    FieldEditor *editor = tables->fieldEditor();
    QVERIFY2(editor && tables->isEditing(), "a field is in editing");
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

inline void clickButton(QPushButton *button)
{
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace synctest
