// Custom-delimited import through the File menu: the delimiter typed into the
// options sheet (OK only once there is one), plain and rich text cut into
// records, the new datafile saved, and records appended whatever the fields.

#include "ImportTestSupport.h"

#include "exchange/ImportCustomDelimitedController.h"
#include "text/Rtfd.h"

#include <QPlainTextEdit>

using namespace importtest;

namespace {

// Gives null when the dialog belongs to another kind of controller; import() checks for that
// before it touches the sheet.
ImportCustomDelimitedController *customSheetOf(QWidget *dialog)
{
    return qobject_cast<ImportCustomDelimitedController *>(WindowController::controllerForWidget(dialog));
}

// Types the delimiter as a person types it: characters, Return for a line break, Tab for a tab.
void typeDelimiter(QPlainTextEdit *view, const QString &delimiter)
{
    view->setFocus();
    // Selecting everything and pressing Backspace empties the view first, so text left from an
    // earlier use cannot end up in front of the new delimiter. In an empty view both steps change
    // nothing.
    view->selectAll();
    QTest::keyClick(view, Qt::Key_Backspace);
    // One key event per character: "\n\t" becomes Return, then Tab. This goes through the view's
    // own key handling, where Tab could move the focus or Return could press OK instead of adding
    // to the text.
    for (QChar c : delimiter) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(view, Qt::Key_Return);
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(view, Qt::Key_Tab);
        else
            QTest::keyClicks(view, QString(c));
    }
}

// Reads the selected records by index, so the list has the order of the selection and leaves out
// records that are not selected. Field values are not looked at.
QStringList texts(EditorWindowController *editor)
{
    QStringList all;
    for (qint64 i = 0; i < editor->session().selectedRecordCount(); ++i)
        all.append(editor->session().recordAtIndex(i)->textString());
    return all;
}

}  // namespace

class ImportCustomTest : public ImportTestBase {
    Q_OBJECT

    // The file chosen, the delimiter typed, the mode clicked, OK; then the Save panel when saveAs is given.
    void import(const QString &path, const QString &delimiter, Mode mode, const QString &saveAs = QString())
    {
        // The answers are queued before the menu item is chosen, because choosing it is what
        // brings up the panel and the sheet.
        m_driver->answerOpenPanel({path});
        m_driver->answerSheet([delimiter, mode](QWidget *dialog) {
            ImportCustomDelimitedController *sheet = customSheetOf(dialog);
            // A failed check in here returns from the lambda only; import() itself goes on to the
            // end.
            QVERIFY2(sheet, "the custom-delimited sheet is up");
            typeDelimiter(sheet->delimiterTextView(), delimiter);
            // Compares what the sheet reads back before OK is pressed, so a lost Tab or Return
            // fails here and not later as wrongly cut records.
            QCOMPARE(sheet->delimiterText(), delimiter);
            workSheet(dialog, mode);
        });
        // Callers that expect no Save panel leave saveAs empty and then check that one panel, the
        // open panel, came up.
        if (!saveAs.isEmpty())
            m_driver->answerSavePanel(saveAs);
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importCustomDelimited:")));
        QVERIFY(m_driver->waitForIdle());
    }

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    void plainTextIntoANewDatafile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("three pieces") << QByteArray("A###B###C") << "###" << QStringList{"A", "B", "C"};
        // Cutting "###A###" gives an empty piece, "A" and another empty piece; the empty ones at
        // the ends must not become records.
        QTest::newRow("delimiters around one piece make one record") << QByteArray("###A###") << "###" << QStringList{"A"};
        // Only "--" is taken out: the break before it stays at the end of the first record and the
        // one after it at the start of the second. Trimming the pieces would fail this row.
        QTest::newRow("line breaks next to a delimiter stay") << QByteArray("one\n--\ntwo") << "--"
                                                               << QStringList{"one\n", "\ntwo"};
        QTest::newRow("a delimiter of a line break and a tab")
            << QByteArray("a\n\tb\n\tc") << "\n\t" << QStringList{"a", "b", "c"};
        // "xENDyendz" is cut once, at "END". A search that ignored case would also cut at "end"
        // and give "x", "y" and "z".
        QTest::newRow("upper case does not cut at lower case") << QByteArray("xENDyendz") << "END"
                                                                << QStringList{"x", "yendz"};
    }
    void plainTextIntoANewDatafile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, records);
        import(writeFile(QStringLiteral("notes.txt"), file), delimiter, Mode::CreateNew,
               pathFor(QStringLiteral("Notes.nv3")));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).message, QStringLiteral("Select a Custom-delimited File to Import"));
        // The list stands in parentheses because QCOMPARE is a macro and would take the commas
        // between the braces as separators of its arguments.
        QCOMPARE(m_driver->panels().at(0).allowedFileTypes, (QStringList{"text", "txt", "rtfd", "rtf"}));
        QCOMPARE(m_driver->panels().at(1).name, QStringLiteral("Custom-Delimited"));
        QCOMPARE(datafiles().size(), 1);
        EditorWindowController *editor = editorOf(datafiles().first());
        // This import makes no fields in a new datafile: each piece goes into the text of its
        // record.
        QVERIFY(fieldNames(editor).isEmpty());
        QCOMPARE(texts(editor), records);
        QVERIFY(QFile::exists(pathFor(QStringLiteral("Notes.nv3"))));
        QVERIFY(!editor->document()->isDocumentEdited());
    }

    // The lambda notes the button's state after each step and the list is compared once the sheet
    // has gone: empty is off, ";" is on, Backspace makes it off again, and Return leaves the sheet
    // up with OK on, since a lone line break counts as a delimiter.
    void okWaitsForADelimiter()
    {
        QStringList seen;
        m_driver->answerOpenPanel({writeFile(QStringLiteral("a.txt"), "a;b")});
        m_driver->answerSheet([&seen](QWidget *dialog) {
            ImportCustomDelimitedController *sheet = customSheetOf(dialog);
            QPushButton *ok = sheet->okayButton();
            seen << (ok->isEnabled() ? "on" : "off");
            typeDelimiter(sheet->delimiterTextView(), QStringLiteral(";"));
            seen << (ok->isEnabled() ? "on" : "off");
            QTest::keyClick(sheet->delimiterTextView(), Qt::Key_Backspace);
            seen << (ok->isEnabled() ? "on" : "off");
            // Return in the delimiter is a line break, not OK.
            QTest::keyClick(sheet->delimiterTextView(), Qt::Key_Return);
            seen << (dialog->isVisible() ? "up" : "gone") << (ok->isEnabled() ? "on" : "off");
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importCustomDelimited:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        QCOMPARE(seen, (QStringList{"off", "on", "off", "up", "on"}));
        // Cancel must leave no datafile behind, even though a file had been chosen and a delimiter
        // typed.
        QVERIFY(datafiles().isEmpty());
    }

    void richTextKeepsTheStylesOfEachPiece()
    {
        import(writeFile(QStringLiteral("styled.rtf"), "{\\rtf1\\ansi {\\b Bold}###plain {\\i it}}"), QStringLiteral("###"),
               Mode::CreateNew, pathFor(QStringLiteral("Styled.nv3")));
        QCOMPARE(unexpected(), QString());
        EditorWindowController *editor = editorOf(datafiles().first());
        QCOMPARE(texts(editor), (QStringList{"Bold", "plain it"}));
        const auto first = text::attributedStringFromRtfd(editor->session().recordAtIndex(0)->textRTFD());
        const auto second = text::attributedStringFromRtfd(editor->session().recordAtIndex(1)->textRTFD());
        QVERIFY(first && second);
        QCOMPARE(first->string(), QStringLiteral("Bold"));
        QCOMPARE(first->attributesAtIndex(0).fontWeight(), int(QFont::Bold));
        QCOMPARE(second->string(), QStringLiteral("plain it"));
        QCOMPARE(second->attributesAtIndex(0).fontWeight(), int(QFont::Normal));
        // "plain " takes up indexes 0 to 5, so 6 is the "i" of "it", the first italic character.
        QVERIFY(second->attributesAtIndex(6).fontItalic());
    }

    // The pieces go into the record text and not into fields, so a datafile with three fields is
    // as good a target as one with none. Each new record shows as "|| / x": three empty fields,
    // then the text.
    void appendIsOfferedWhateverTheFields()
    {
        EditorWindowController *front = openDatafile(pathFor(QStringLiteral("Three.nv3")), {"A", "B", "C"},
                                                     {{"1", "2", "3"}});
        import(writeFile(QStringLiteral("more.txt"), "x|y"), QStringLiteral("|"), Mode::Append);
        QCOMPARE(unexpected(), QString());
        QCOMPARE(recordTexts(front), (QStringList{"1|2|3", "|| / x", "|| / y"}));
        QCOMPARE(m_driver->panels().size(), 1);
    }

    // "######" is two delimiters with nothing before, between or after them, so no piece is left
    // to import. The new datafile stays open with the one empty record it began with.
    void delimitersOnlyGiveTheAlertAndOneEmptyRecord()
    {
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        import(writeFile(QStringLiteral("only.txt"), "######"), QStringLiteral("###"), Mode::CreateNew);
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->alerts().size(), 1);
        QVERIFY(!m_driver->alerts().first().sheet);
        EditorWindowController *editor = editorOf(datafiles().first());
        QCOMPARE(texts(editor), QStringList{""});
        // Nothing to keep: no Save panel.
        QCOMPARE(m_driver->panels().size(), 1);
    }

    // No answer is queued for the options sheet: the alert has to follow the open panel directly,
    // because the contents do not match the .rtf name.
    void aFileThatIsNoRichTextMakesNothing()
    {
        m_driver->answerOpenPanel({writeFile(QStringLiteral("fake.rtf"), "not rich text")});
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importCustomDelimited:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->alerts().size(), 1);
        QVERIFY(!m_driver->alerts().first().sheet);
        // The host made after the panel went again.
        QVERIFY(datafiles().isEmpty());
        // Checks the controller's own count as well as the list of datafiles, so a host that is
        // closed but still counted would show up.
        QCOMPARE(m_controller->openDatafileCount(), 0);
    }
};

NORVANE_TEST_MAIN(ImportCustomTest)
#include "test_import_custom.moc"
