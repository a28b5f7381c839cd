#pragma once

// What the table tests share: a small datafile written to disk and opened as a
// person opens it (the document controller shows its window), the tables and
// the field editor of that window, and clicks on cells.

#include "DatafileDocument.h"
#include "DatafileFixtures.h"
#include "DatafileSettingsData.h"
#include "DocumentController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "plist/PropertyList.h"

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

namespace tabletest {

inline QString fieldId(int i)
{
    return QStringLiteral("7A000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
inline QString recordId(int i)
{
    return QStringLiteral("7B000000-0000-4000-9000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

struct Field {
    QString name;
    bool shown = true;
};

struct Record {
    QStringList values;  // one per field; a null string stores nothing
    QString text;
    bool selected = true;
    bool locked = false;
};

struct Datafile {
    QList<Field> fields;
    QList<Record> records;
    plist::DictionaryPtr settings = plist::Dictionary::make();
};

inline QString write(const QString &path, const Datafile &spec)
{
    QList<plist::DictionaryPtr> fields;
    for (int f = 0; f < spec.fields.size(); ++f) {
        auto d = datafilefixtures::fieldDictionary(fieldId(f + 1), spec.fields.at(f).name, 120.0);
        d->insert(QStringLiteral("Show"), plist::Value(spec.fields.at(f).shown));
        fields.append(d);
    }
    QList<datafilefixtures::CatalogRecord> records;
    for (int i = 0; i < spec.records.size(); ++i) {
        const Record &r = spec.records.at(i);
        auto values = plist::Dictionary::make();
        for (int f = 0; f < r.values.size(); ++f)
            if (!r.values.at(f).isNull())
                values->insert(fieldId(f + 1), plist::Value(r.values.at(f)));
        auto d = datafilefixtures::recordDictionary(recordId(i + 1), values, r.text);
        d->insert(QStringLiteral("RecordLocked"), plist::Value(r.locked));
        datafilefixtures::setRecordDates(d, 1600000000.0 + i);
        records.append({d, r.selected});
    }
    return datafilefixtures::writeDatafile(path, spec.settings, fields, records);
}

// The usual datafile: three fields (the last hidden in List view), three records.
inline Datafile people()
{
    Datafile d;
    d.fields = {{QStringLiteral("Name")}, {QStringLiteral("City")}, {QStringLiteral("Phone"), false}};
    d.records = {{{QStringLiteral("Ann Archer"), QStringLiteral("Oslo"), QStringLiteral("555-0101")},
                  QStringLiteral("Ann met us.\nSecond line.")},
                 {{QStringLiteral("Bob Baker"), QStringLiteral("Rome"), QString()}, QStringLiteral("Bob.")},
                 {{QStringLiteral("Cy Cole"), QString(), QStringLiteral("555-0303")}, QString()}};
    return d;
}

inline void registerEditor()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    datafilefixtures::registerEditor();
}

// Opens the file as File > Open does; the window is shown and made active.
inline EditorWindowController *open(const QString &path)
{
    return datafilefixtures::openActiveEditor(path);
}

inline void closeAll(TestDriver &driver)
{
    datafilefixtures::closeAllDocuments(driver);
}

inline QString cell(QAbstractItemView *table, int row, int column)
{
    return table->model()->index(row, column).data(Qt::DisplayRole).toString();
}

inline QPoint cellCenter(QAbstractItemView *table, int row, int column)
{
    return table->visualRect(table->model()->index(row, column)).center();
}

inline void clickCell(QAbstractItemView *table, int row, int column)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCenter(table, row, column));
}

// The second click lands on whatever the first put there (the field editor, say).
inline void doubleClickCell(QAbstractItemView *table, int row, int column)
{
    const QPoint at = cellCenter(table, row, column);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    QWidget *target = table->viewport()->childAt(at);
    if (!target)
        target = table->viewport();
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(table->viewport(), at));
}

inline QString fieldValue(const RecordDataPtr &record, int field)
{
    return record->fields()->value(fieldId(field + 1)).toString();
}

inline QString selectedText(FieldEditor *editor)
{
    return editor->textCursor().selectedText();
}

// Clicks into the Freeform Text Area and types at the start of its text.
inline void typeIntoFreeformText(EditorWindowController *wc, const QString &typed)
{
    FreeformTextView *text = wc->freeformTextView();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(text, typed);
}

// A stored record's plain freeform text, read back from the file.
inline QString storedText(const QString &path, const QString &identifier)
{
    const std::optional<plist::Value> root = plist::readFile(path);
    const plist::DictionaryPtr top = root ? root->toDictionary() : nullptr;
    const plist::DictionaryPtr records = top ? top->dictionary(QStringLiteral("Records")) : nullptr;
    const plist::DictionaryPtr record = records ? records->dictionary(identifier) : nullptr;
    return record ? record->value(QStringLiteral("TextString")).toString() : QStringLiteral("(no record)");
}

}  // namespace tabletest
