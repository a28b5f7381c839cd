#pragma once

// What the find box tests share: a small datafile written to disk and opened
// as a person opens it, the find box typed into and Return pressed, and what
// the person then sees of the hit.

#include "DatafileDocument.h"
#include "DatafileFixtures.h"
#include "DatafileSettingsData.h"
#include "EditorSearchController.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "FieldEditor.h"
#include "FreeformTextView.h"
#include "SearchRegistration.h"
#include "TestDriver.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "WindowTracker.h"
#include "platform/widgets/TextViewSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

namespace searchtest {

using datafilefixtures::fieldId;
using datafilefixtures::recordId;

struct Record {
    QStringList values;  // one per field; an empty string stores nothing
    QString text;
};

struct Datafile {
    QStringList fields;
    QList<bool> hidden;  // per field: hidden in the List view
    QList<Record> records;
    plist::DictionaryPtr settings = plist::Dictionary::make();
};

inline QString write(const QString &path, const Datafile &spec)
{
    QList<plist::DictionaryPtr> fields;
    for (int f = 0; f < spec.fields.size(); ++f) {
        auto d = datafilefixtures::fieldDictionary(fieldId(f + 1), spec.fields.at(f), 150.0);
        if (f < spec.hidden.size() && spec.hidden.at(f))
            d->insert(QStringLiteral("Show"), plist::Value(false));
        fields.append(d);
    }
    QList<datafilefixtures::CatalogRecord> records;
    for (int i = 0; i < spec.records.size(); ++i) {
        auto values = plist::Dictionary::make();
        const Record &r = spec.records.at(i);
        for (int f = 0; f < r.values.size(); ++f)
            if (!r.values.at(f).isEmpty())
                values->insert(fieldId(f + 1), plist::Value(r.values.at(f)));
        auto d = datafilefixtures::recordDictionary(recordId(i), values, r.text);
        datafilefixtures::setRecordDates(d, 1600000000.0 + i);
        records.append({d, true});
    }
    return datafilefixtures::writeDatafile(path, spec.settings, fields, records);
}

inline void registerAll()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    datafilefixtures::registerEditor();
    registerSearch();
    UserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("GeneralBeepWhenFindFails"));
}

// Opens the file as File > Open does; the window is shown and made active.
inline EditorWindowController *open(const QString &path)
{
    return datafilefixtures::openActiveEditor(path);
}

// "R2": the record shown (records are R0, R1 ... in the order written).
inline QString shownRecord(EditorWindowController *wc)
{
    const RecordDataPtr shown = wc->session().shownRecord();
    const QString identifier = shown ? shown->identifier() : QString();
    bool number = false;
    const int i = identifier.right(12).toInt(&number);
    return number && identifier == recordId(i) ? QStringLiteral("R%1").arg(i) : QStringLiteral("R?");
}

inline QString rangeText(qsizetype location, qsizetype length)
{
    return QStringLiteral("%1,%2").arg(location).arg(length);
}

// What a person sees of a hit: "R1 F1 0,3" (the cell of field 1 in editing,
// that range selected in it) or "R0 text 2,3 (2,3)" (that range of the
// Freeform Text Area selected; the coloured ranges in brackets).
inline QString hitShown(EditorWindowController *wc)
{
    EditorTableController *tc = wc->editorTableController();
    const QString record = shownRecord(wc);
    if (tc->isEditing() && tc->fieldEditor()->hasFocus()) {
        const text::TextRange range = tc->fieldEditor()->selectedRange();
        const QString where = tc->currentTableViewName() == EditorTableController::BasicMode
                                  ? QStringLiteral("F%1").arg(tc->currentField())
                                  : QStringLiteral("column %1").arg(tc->currentField());
        return record + QLatin1Char(' ') + where + QLatin1Char(' ') + rangeText(range.location, range.length);
    }
    const QTextCursor cursor = wc->freeformTextView()->textCursor();
    if (!cursor.hasSelection())
        return record + QStringLiteral(" -");
    QStringList colours;
    for (const text::TemporaryColor &colour : wc->freeformTextView()->support()->temporaryColors())
        colours.append(rangeText(colour.range.location, colour.range.length));
    return record + QStringLiteral(" text ") +
           rangeText(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()) + QStringLiteral(" (") +
           colours.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Types the text into the emptied find box, as a person does.
inline void typeIntoFindBox(EditorWindowController *wc, const QString &text)
{
    QLineEdit *box = wc->searchField();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

inline void pressInFindBox(EditorWindowController *wc, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(wc->searchField(), key, modifiers);
}

}  // namespace searchtest
