// CSV and tab-delimited export through the editor window's File > Export menu:
// the options sheet worked as a person works it, the Save panel answered, and
// the file on disk read back by Python's csv module to the values the records
// hold (line ends and tabs as spaces). A write that fails leaves no file and
// says why; a datafile without fields and field content only gives a beep.

#include "ImportTestSupport.h"

#include "exchange/ExportDelimitedSheetController.h"
#include "platform/widgets/Sheets.h"
#include "platform/plist/AtomicFile.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenuBar>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStringDecoder>

using namespace importtest;

namespace {

// One name holds a comma, so the CSV header line has to quote it; in the tab-delimited file the
// same comma is plain text.
const QStringList kFields{"Name", "City, Town", "Note"};
// The first record tries a comma and quotes, the second adds a bare line feed, a CR LF and a tab,
// and the third has a character outside the BMP (a surrogate pair in UTF-16), an empty value and a
// U+2028 line separator. Every row needs as many values as kFields has names.
const QList<QStringList> kRecords{
    {"Smith, John", "Paris", "He said \"hi\""},
    {"a \"b\", c", "line1\nline2\r\nline3", "tab\there"},
    {"\U0001F600 smile", "", "Z\u00fcrich\u2028next"},
};
// One text per record, matched by index: the expected rows take kTexts.at(i) for kRecords.at(i),
// so a record added above needs a text here too.
const QStringList kTexts{"Line1\nLine2", "", "text, with \"both\""};

// Python's csv module reading the file: its rows as JSON.
const char kPythonReader[] = R"(
import csv, json, sys
path, encoding, delimiter = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, newline='', encoding=encoding) as f:
    if delimiter == 'tab':
        rows = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
    else:
        rows = list(csv.reader(f))
print(json.dumps(rows))
)";

// The expected form of a value, worked out apart from the export. Each character is replaced on
// its own, so a CR LF gives two spaces and not one.
QString spaced(QString value)
{
    for (QChar &c : value)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x2028) || c == QChar(0x2029))
            c = QLatin1Char(' ');
    return value;
}

// Returns the rows as compact JSON, or a message with Python's error output in their place. The
// message cannot equal the expected JSON, so the caller's QCOMPARE fails and prints it. Python's
// utf-16 codec takes the byte order from the mark and drops it, while its utf-8 codec would leave
// a mark in the first cell.
QString pythonRows(const QString &path, bool utf16, bool csv)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPythonReader), path,
                                             utf16 ? QStringLiteral("utf-16") : QStringLiteral("utf-8"),
                                             csv ? QStringLiteral("csv") : QStringLiteral("tab")});
    // waitForFinished is false after 30 seconds without an end, and also when python3 could not be
    // started.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QStringLiteral("python3 failed: ") + QString::fromUtf8(python.readAllStandardError());
    // In the same compact form as json().
    const QJsonDocument read = QJsonDocument::fromJson(python.readAllStandardOutput());
    // json.dumps puts a space after each comma and escapes non-ASCII characters, so its output is
    // parsed and written again before it can be compared as a string.
    return QString::fromUtf8(read.toJson(QJsonDocument::Compact));
}

// Goes through the same Qt writer as pythonRows, so equal tables give equal strings and a failed
// comparison prints both tables.
QString json(const QList<QStringList> &rows)
{
    QJsonArray all;
    for (const QStringList &row : rows)
        all.append(QJsonArray::fromStringList(row));
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

// A click on the button's mark: a radio button or box takes clicks on its mark and its title only.
void clickMark(QAbstractButton *button)
{
    // The point is in the button's own coordinates: close to the left edge, and at half the height
    // so that it meets the mark however tall the button is.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The cast gives null when the dialog belongs to another kind of controller.
ExportDelimitedSheetController *exportSheetOf(QWidget *dialog)
{
    return qobject_cast<ExportDelimitedSheetController *>(WindowController::controllerForWidget(dialog));
}

}  // namespace

// Qt Test calls init and cleanup around each test function and each data row, so every row starts
// with a newly started application and a newly opened People.nv3. chooseExport works the menu of
// m_editor's window, so a test that opens another datafile has to point m_editor at it first.
class ExportDelimitedTest : public ImportTestBase {
    Q_OBJECT

    EditorWindowController *m_editor = nullptr;

    // File > Export > the item in the window's menu bar, as a person chooses it.
    bool chooseExport(const QString &action)
    {
        // Answers for the sheet, the Save panel and an alert must be queued on m_driver before
        // this is called, as the export runs between trigger and the end of waitForIdle. A missing
        // or disabled item gives false and triggers nothing.
        MenuItem *item = MenuBuilder::itemWithAction(m_editor->window()->findChild<QMenuBar *>(), action);
        if (!item || !item->validate())
            return false;
        item->trigger();
        return m_driver->waitForIdle();
    }

    EditorWindowController *openRecords(const QString &name, const QStringList &fields, const QList<QStringList> &records,
                                        const QStringList &texts)
    {
        return openDatafile(pathFor(name), fields, records, QStringLiteral("Basic"), texts);
    }

private Q_SLOTS:
    void init()
    {
        startApplication();
        m_editor = openRecords(QStringLiteral("People.nv3"), kFields, kRecords, kTexts);
        QVERIFY2(m_editor, "People.nv3 opens");
    }
    void cleanup()
    {
        // The limit is set through a static call and would outlast the test that set it. Qt Test
        // runs cleanup after a failed test too, so the next one starts without it.
        AtomicFile::simulateDiskFullAfter(-1);
        stopApplication();
    }

    void everyOptionReadsBackToTheValues_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::addColumn<bool>("utf16");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("fieldsOnly");
        // 2 x 2 x 3 x 2 x 2 choices give 48 rows, such as "CSV UTF-8 linefeed header". The
        // line-end strings are also the object names by which the test finds the sheet's radio
        // buttons. The values must be streamed in the order of the columns above.
        for (const bool csv : {true, false})
            for (const bool utf16 : {false, true})
                for (const char *lineEnd : {"linefeed", "carriageReturn", "crlf"})
                    for (const bool header : {true, false})
                        for (const bool fieldsOnly : {false, true})
                            QTest::addRow("%s %s %s%s%s", csv ? "CSV" : "tab", utf16 ? "UTF-16" : "UTF-8", lineEnd,
                                          header ? " header" : "", fieldsOnly ? " fields only" : "")
                                << csv << utf16 << QString::fromLatin1(lineEnd) << header << fieldsOnly;
    }
    void everyOptionReadsBackToTheValues()
    {
        QFETCH(bool, csv);
        QFETCH(bool, utf16);
        QFETCH(QString, lineEnd);
        QFETCH(bool, header);
        QFETCH(bool, fieldsOnly);
        // Skipping comes before any answer is queued, so no export is begun that could not be
        // checked.
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed");
        const QString path = pathFor(csv ? QStringLiteral("out.csv") : QStringLiteral("out.tab"));
        // The lambda runs while chooseExport waits, when the locals it captures by reference are
        // still alive. A failed QVERIFY2 inside it marks the test as failed but returns from the
        // lambda only.
        m_driver->answerSheet([&](QWidget *dialog) {
            ExportDelimitedSheetController *sheet = exportSheetOf(dialog);
            QVERIFY2(sheet, "the export sheet is up");
            clickMark(utf16 ? sheet->utf16Radio() : sheet->utf8Radio());
            clickMark(dialog->findChild<QRadioButton *>(lineEnd));
            // A click turns a check box over, so it is clicked only when its state differs from
            // the row's, whatever state the sheet opened in. A radio button that is already on
            // stays on when clicked, so those are clicked without asking.
            if (sheet->includingFieldNames()->isChecked() != header)
                clickMark(sheet->includingFieldNames());
            if (sheet->fieldContentOnly()->isChecked() != fieldsOnly)
                clickMark(sheet->fieldContentOnly());
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        m_driver->answerSavePanel(path);
        QVERIFY(chooseExport(csv ? QStringLiteral("exportAsCSV:") : QStringLiteral("exportAsTabDelimited:")));
        QCOMPARE(unexpected(), QString());
        // This also guards the at(0) calls below, which need a panel in the list.
        QCOMPARE(m_driver->panels().size(), 1);
        QCOMPARE(m_driver->panels().at(0).title, csv ? QStringLiteral("Save as CSV File")
                                                     : QStringLiteral("Save as Tab-Delimited File"));
        QCOMPARE(m_driver->panels().at(0).name, csv ? QStringLiteral("People.csv") : QStringLiteral("People.tab"));

        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();
        // UTF-16 starts with its byte-order mark, UTF-8 has none.
        QCOMPARE(bytes.left(2) == QByteArray("\xFF\xFE", 2) || bytes.left(2) == QByteArray("\xFE\xFF", 2), utf16);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // The UTF-16 decoder picks the byte order from the mark and removes it, so either order
        // passes and the text begins with the first cell.
        const QString text = utf16 ? QStringDecoder(QStringConverter::Utf16).decode(bytes)
                                   : QString::fromUtf8(bytes);
        const QString end = lineEnd == QLatin1String("linefeed") ? "\n" : lineEnd == QLatin1String("crlf") ? "\r\n" : "\r";
        QVERIFY2(text.endsWith(end), qPrintable(text.right(4).toUtf8().toPercentEncoding()));
        // Three records give 3 line ends, or 4 with the header. The second record holds line ends
        // of its own, so the count is right only if these became spaces; kept inside CSV quotes
        // they would raise it, although Python would still read the rows.
        QCOMPARE(text.count(end), (header ? 1 : 0) + kRecords.size());

        QList<QStringList> expected;
        // The text column comes last under its own title, and both title and column go when only
        // field content is exported.
        if (header)
            expected.append(fieldsOnly ? kFields : kFields + QStringList{QStringLiteral("Freeform Text Area")});
        // With the text column, the second record is expected as: a "b", c / line1 line2  line3 /
        // tab here / an empty cell.
        for (qsizetype i = 0; i < kRecords.size(); ++i) {
            QStringList row;
            for (const QString &value : kRecords.at(i))
                row.append(spaced(value));
            if (!fieldsOnly)
                row.append(spaced(kTexts.at(i)));
            expected.append(row);
        }
        // The tab-delimited file is read with quoting off, so a quote added around a value would
        // show up as a difference here.
        QCOMPARE(pythonRows(path, utf16, csv), json(expected));
    }

    void cancelWritesNothing()
    {
        // Two exports are given up at different points: the first in the options sheet, the second
        // in the Save panel after the sheet was accepted.
        m_driver->answerSheetWithCode(QKSheetController::NSModalResponseCancel);
        QVERIFY(chooseExport(QStringLiteral("exportAsCSV:")));
        m_driver->answerSheet([](QWidget *dialog) { QTest::mouseClick(exportSheetOf(dialog)->okayButton(), Qt::LeftButton); });
        m_driver->cancelPanel();
        QVERIFY(chooseExport(QStringLiteral("exportAsCSV:")));
        QCOMPARE(unexpected(), QString());
        // The count covers both exports, so one panel means that the cancelled sheet never led to
        // a Save panel.
        QCOMPARE(m_driver->panels().size(), 1);
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.csv")}, QDir::Files), QStringList());
    }

    void aFailedWriteSaysWhyAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the folder is gone") << "gone/out.csv" << false << "could not be saved because";
        QTest::newRow("the disk is full") << "full.csv" << true << "could not be saved because";
    }
    void aFailedWriteSaysWhyAndLeavesNoFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, diskFull);
        QFETCH(QString, reason);
        const QString path = pathFor(target);
        // The limit has to be in place before the export is chosen, as the file is written before
        // chooseExport returns.
        if (diskFull)
            AtomicFile::simulateDiskFullAfter(8);
        m_driver->answerSheet([](QWidget *dialog) { QTest::mouseClick(exportSheetOf(dialog)->okayButton(), Qt::LeftButton); });
        m_driver->answerSavePanel(path);
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("could not be exported"));
        QVERIFY(chooseExport(QStringLiteral("exportAsCSV:")));
        QCOMPARE(unexpected(), QString());
        // Comparing the whole list proves that there was exactly one alert, which the calls to
        // first() below rely on.
        QCOMPARE(m_driver->alertMessages(), QStringList{QStringLiteral("The records could not be exported.")});
        QVERIFY2(m_driver->alerts().first().informative.contains(reason), qPrintable(m_driver->alerts().first().informative));
        QVERIFY(m_driver->alerts().first().sheet);
        QVERIFY(!QFile::exists(path));
        // Hidden files are listed and the filter matches ".csv" anywhere in the name, so a partly
        // written file under a name derived from the target is found too. For the missing folder
        // the listing is empty in any case.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".csv")),
                 QStringList());
    }

    void noFieldsAndFieldContentOnly()
    {
        // No field names, one record without values, and a text with a tab in it. People.nv3 stays
        // open, but the menu used from here on is this window's.
        EditorWindowController *bare = openRecords(QStringLiteral("Bare.nv3"), {}, {{}}, {"only\ttext"});
        QVERIFY(bare);
        m_editor = bare;
        // The CSV sheet disables the box for a datafile without fields; the tab sheet leaves it to the user.
        bool csvBoxEnabled = true;
        // The state is carried out of the lambda and checked after the export; cancelling the
        // sheet keeps this round from reaching a Save panel.
        m_driver->answerSheet([&csvBoxEnabled](QWidget *dialog) {
            csvBoxEnabled = exportSheetOf(dialog)->fieldContentOnly()->isEnabled();
            QTest::mouseClick(exportSheetOf(dialog)->cancelButton(), Qt::LeftButton);
        });
        QVERIFY(chooseExport(QStringLiteral("exportAsCSV:")));
        QVERIFY(!csvBoxEnabled);
        m_driver->answerSheet([](QWidget *dialog) {
            ExportDelimitedSheetController *sheet = exportSheetOf(dialog);
            QVERIFY(sheet->fieldContentOnly()->isEnabled());
            if (!sheet->fieldContentOnly()->isChecked())
                clickMark(sheet->fieldContentOnly());
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        QVERIFY(chooseExport(QStringLiteral("exportAsTabDelimited:")));
        QCOMPARE(unexpected(), QString());
        // One beep for both rounds together: the cancelled CSV sheet gives none, and the accepted
        // tab sheet gives one in place of a Save panel.
        QCOMPARE(m_driver->beeps(), 1);
        QVERIFY(m_driver->panels().isEmpty());

        // With the text: the separator, then the text, on every line.
        m_driver->answerSheet([](QWidget *dialog) {
            ExportDelimitedSheetController *sheet = exportSheetOf(dialog);
            // This click is meant to take the tick off, and is made without asking: the sheet
            // opens with the choice accepted in the export before. Were the box off at this point,
            // the click would ask for field content alone again.
            clickMark(sheet->fieldContentOnly());
            QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
        });
        m_driver->answerSavePanel(pathFor(QStringLiteral("bare.tab")));
        QVERIFY(chooseExport(QStringLiteral("exportAsTabDelimited:")));
        QCOMPARE(unexpected(), QString());
        QFile file(pathFor(QStringLiteral("bare.tab")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Without fields the part before the separator is empty, so both lines begin with a tab.
        // The tab inside the text has become a space, or the line would read as three cells.
        QCOMPARE(file.readAll(), QByteArray("\tFreeform Text Area\n\tonly text\n"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
NORVANE_TEST_MAIN(ExportDelimitedTest)
#include "test_export_delimited.moc"
