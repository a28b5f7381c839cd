#pragma once

// What the printing tests share: the application started as a person starts
// it, datafiles with the fields, records and print settings a test needs,
// the File and View menus' print commands chosen as a person chooses them, the
// margins sheet worked through its fields and boxes, and the printed PDF file
// read back by poppler-utils.

#include "ImportTestSupport.h"
#include "PdfText.h"

#include "exchange/DatafilePrinting.h"
#include "exchange/PrintGeometry.h"
#include "exchange/PrintMarginsSheetController.h"
#include "platform/widgets/MenuBuilder.h"

#include <QLineEdit>
#include <QPrinter>

namespace printtest {

struct FieldSpec {
    QString name;
    double width = 120.0;
    bool shown = true;
};

struct RecordSpec {
    QStringList values;  // one per field
    QString text;
    QByteArray rtfd = {};
};

// Writes and opens a datafile; settings holds extra settings keys.
inline EditorWindowController *openPrintDatafile(const QString &path, const QList<FieldSpec> &fields,
                                                 const QList<RecordSpec> &records,
                                                 plist::DictionaryPtr settings = plist::Dictionary::make())
{
    QList<plist::DictionaryPtr> definitions;
    for (int f = 0; f < fields.size(); ++f) {
        auto d = datafilefixtures::fieldDictionary(datafilefixtures::fieldId(f + 1), fields.at(f).name,
                                                   fields.at(f).width);
        if (!fields.at(f).shown)
            d->insert(QStringLiteral("Show"), plist::Value(false));
        definitions.append(d);
    }
    QList<datafilefixtures::CatalogRecord> entries;
    for (int i = 0; i < records.size(); ++i) {
        auto values = plist::Dictionary::make();
        for (int f = 0; f < records.at(i).values.size(); ++f)
            if (!records.at(i).values.at(f).isEmpty())
                values->insert(datafilefixtures::fieldId(f + 1), plist::Value(records.at(i).values.at(f)));
        auto record = datafilefixtures::recordDictionary(datafilefixtures::recordId(i + 1), values, records.at(i).text);
        if (!records.at(i).rtfd.isEmpty())
            record->insert(QStringLiteral("TextRTFD"), plist::Value(records.at(i).rtfd));
        datafilefixtures::setRecordDates(record, 1600000000.0 + i);
        entries.append({record, true});
    }
    datafilefixtures::writeDatafile(path, settings, definitions, entries);
    return datafilefixtures::editorOf(datafilefixtures::openDatafile(path));
}

// n records of fields "Name" and "City": "Name 1", "City 1", ...
inline QList<RecordSpec> numberedRecords(int n)
{
    QList<RecordSpec> records;
    for (int i = 1; i <= n; ++i)
        records.append(RecordSpec{{QStringLiteral("Name%1").arg(i), QStringLiteral("City%1").arg(i)}, QString()});
    return records;
}

inline PrintMarginsSheetController *marginsSheetOf(QWidget *dialog)
{
    return qobject_cast<PrintMarginsSheetController *>(WindowController::controllerForWidget(dialog));
}

// The margins sheet's fields as shown: "top left bottom right unit", unit "in" or "cm".
inline QString shownMargins(MarginsSheetController *sheet)
{
    QStringList texts;
    for (QLineEdit *field : sheet->window()->findChildren<QLineEdit *>(QRegularExpression(QStringLiteral("^margins"))))
        texts.append(field->objectName().mid(7, 1) + QLatin1Char('=') + field->text());
    texts.sort();
    texts.append(sheet->inchesButton()->isChecked() ? QStringLiteral("in") : QStringLiteral("cm"));
    return texts.join(QLatin1Char(' '));
}

// Types into a margin field as a person does.
inline void typeMargin(QLineEdit *field, const QString &text)
{
    QVERIFY2(field && field->isEnabled(), "the margin field takes typing");
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

class PrintTestBase : public importtest::ImportTestBase {
protected:
    // The item of the main menu that sends action, validated for the window in front.
    MenuItem *menuItem(const QString &action) const
    {
        for (const QString &menu : {QStringLiteral("File"), QStringLiteral("View")})
            if (QMenu *m = m_controller->mainMenu()->menuNamed(menu))
                if (MenuItem *item = MenuBuilder::itemWithAction(m, action))
                    return item;
        return nullptr;
    }
    // Chooses the menu item as a person does: only when it is enabled.
    bool choose(const QString &action)
    {
        MenuItem *item = menuItem(action);
        if (!item || !item->validate())
            return false;
        item->trigger();
        return true;
    }
    // Chooses the command and waits for its sheets and dialogs; false when it was not enabled.
    bool print(const QString &action)
    {
        if (!choose(action))
            return false;
        return m_driver->waitForIdle();
    }
    void answerMarginsSheet(std::function<void(PrintMarginsSheetController *sheet)> work = {})
    {
        m_driver->answerSheet([work](QWidget *dialog) {
            PrintMarginsSheetController *sheet = marginsSheetOf(dialog);
            QVERIFY2(sheet, "the print margins sheet is up");
            if (work)
                work(sheet);
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
    }
};

}  // namespace printtest
