// Folder of text files import through the File menu: one record for each
// plain or rich text file directly in the chosen folder, its text the record's
// freeform text; the second item also puts the file's name into the one field
// "File Name". What is not a text file, hidden files and subfolders are passed
// over; a folder with nothing to import gives the alert and one empty record.

#include "ImportTestSupport.h"

#include "platform/widgets/Sheets.h"
#include "text/Rtfd.h"

#include <QDir>
#include <QFile>

using namespace importtest;

namespace {

// Builds folders of small files, imports them through the two folder commands and checks which
// files became records, with what text, and what the alert says about the rest. folderWith() makes
// the folder, and import() hands it to the base class with the chosen sheet mode. The checks then
// read the editor's session, and in some tests the saved datafile as well. Record lists are sorted
// before comparison, so the tests do not depend on the order in which a folder is read. This
// sample has one bold and one normal word, so that styling can be checked along with the text.
const QByteArray kBoldRtf("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0 {\\b Bold} words}");

}  // namespace

// Each data row builds its own folder, and the expected lists follow from the file names and bytes
// given there. Changing one file usually means changing a record count or an alert text further
// down.
class ImportTextFilesTest : public ImportTestBase {
    Q_OBJECT

    // The folder a person picks, filled with files as name -> bytes; a name ending in "/" is a subfolder.
    QString folderWith(const QString &name, const QMap<QString, QByteArray> &files)
    {
        // Returns the full path, ready to be given to import(). Trouble in making the folder or a
        // file is only logged, so it shows up later as a failed comparison.
        const QString folder = pathFor(name);
        if (!QDir().mkpath(folder))
            qWarning("cannot make %s", qPrintable(folder));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = folder + QLatin1Char('/') + it.key();
            // Makes the parent of each file first, so keys such as "d/x.txt" and "e.rtfd/TXT.rtf"
            // can be written.
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!testsupport::writeFileContents(path, it.value()))
                qWarning("cannot write %s", qPrintable(path));
        }
        return folder;
    }

    // This overload hides the base class's import(), so the base version has to be called by its
    // qualified name. An empty saveAs is for runs in which no Save panel is expected.
    void import(const QString &action, const QString &folder, Mode mode, const QString &saveAs = QString())
    {
        ImportTestBase::import(action, folder, [mode](QWidget *dialog) { workSheet(dialog, mode); }, saveAs);
    }

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    // Ten entries give five records: a.txt, b.rtf, e.rtfd, empty.TXT and latin.text. The .rtfd
    // folder counts as one rich text document, while the subfolder "d" is not entered. An empty
    // plain file makes a record with empty text, but an empty .rtf makes none. "TXT" is accepted
    // as an ending and "Txt" is not.
    void textFilesIntoANewDatafile()
    {
        const QString folder = folderWith(
            QStringLiteral("Notes"),
            {{"a.txt", "Plain a\n"},
             {"b.rtf", kBoldRtf},
             {"c.doc", "not text"},
             {"d/x.txt", "inside a subfolder"},
             {"e.rtfd/TXT.rtf", kBoldRtf},
             {"empty.TXT", ""},
             {"empty.rtf", ""},
             {"latin.text", "Caf\xE9 cr\xE8me"},
             {"Mixed.Txt", "letter case not ours"},
             {".hidden.txt", "hidden"}});
        const QString saved = pathFor(QStringLiteral("Notes.nv3"));
        import(QStringLiteral("importFolderOfTextFiles:"), folder, Mode::CreateNew, saved);
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).message, QStringLiteral("Select a Folder of Text Files to Import"));
        QCOMPARE(m_driver->panels().at(0).prompt, QStringLiteral("Select"));
        QCOMPARE(m_driver->panels().at(1).name, QStringLiteral("Folder of Text FIles"));
        QCOMPARE(datafiles().size(), 1);
        EditorWindowController *editor = editorOf(datafiles().first());
        // This command makes a datafile with no fields at all; the records hold freeform text
        // only.
        QCOMPARE(fieldNames(editor), QStringList());
        QStringList texts;
        for (qint64 i = 0; i < editor->session().selectedRecordCount(); ++i)
            texts.append(editor->session().recordAtIndex(i)->textString());
        texts.sort();
        // An 8-bit file that is no UTF-8 reads as Windows-1252, never as UTF-16.
        QCOMPARE(texts, (QStringList{"", "Bold words", "Bold words", "Caf\u00e9 cr\u00e8me", "Plain a\n"}));
        for (qint64 i = 0; i < editor->session().selectedRecordCount(); ++i) {
            const RecordDataPtr record = editor->session().recordAtIndex(i);
            // Records of this command are marked for syncing, in contrast to those of the command
            // that also stores file names.
            QVERIFY2(record->needsSync(), qPrintable(record->textString()));
            if (record->textString() != QLatin1String("Bold words"))
                continue;
            // Plain text alone would not show whether the bold survived, so the stored RTFD is
            // turned back into styled text. It is checked before use, because reading attributes
            // from a failed result would crash the test.
            const auto styled = text::attributedStringFromRtfd(record->textRTFD());
            QVERIFY2(styled, "the rich text file's RTFD reads");
            QCOMPARE(styled->attributesAtIndex(0).fontWeight(), int(QFont::Bold));
            // In "Bold words" index 0 is the "B" and index 5 the "w", the first character after
            // the bold run and the space.
            QCOMPARE(styled->attributesAtIndex(5).fontWeight(), int(QFont::Normal));
        }
        // One entry for the field names, empty here, plus the five records.
        QCOMPARE(storedDatafile(saved).size(), 6);
        QCOMPARE(WindowTracker::shared().mainWindow(), editor->window());
    }

    // A binary file named as text, and one that cannot be read, are skipped and
    // counted; what the others bring that no datafile can hold stays out, and
    // the saved datafile reads in an independent XML reader.
    void filesThatAreNoTextAreSkippedAndCounted()
    {
        // 70 * 1024 is 71,680 bytes, which puts the zero byte of late.txt beyond the first 64 K
        // (65,536). A zero that far in does not make the file binary; the file is imported and the
        // zero is left out.
        const QByteArray long64k = QByteArray(70 * 1024, 'x');
        // Two of these become cleaned text: the control characters 07 and 0C in bell.txt turn into
        // spaces, and wide.txt is UTF-16 with a byte order mark. picture.txt holds PNG data under
        // a text name and is skipped. The explicit lengths 4 and 10 are needed because a
        // QByteArray made from a bare literal ends at the first zero byte.
        const QString folder = folderWith(
            QStringLiteral("Mixed"),
            {{"bell.txt", "ring\x07the bell\x0c"},
             {"late.txt", long64k + QByteArray("\0end", 4)},
             {"picture.txt", testsupport::readFixture(QStringLiteral("exchange/picture.png"))},
             {"wide.txt", QByteArray("\xff\xfew\0i\0d\0e\0", 10)}});
        // Gone by the time it is read: a link to nothing fails for every user.
        QVERIFY(QFile::link(pathFor(QStringLiteral("nowhere.txt")), folder + QStringLiteral("/gone.txt")));
        const QString saved = pathFor(QStringLiteral("Mixed.nv3"));
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("Some files were not imported."));
        import(QStringLiteral("importFolderOfTextFiles:"), folder, Mode::CreateNew, saved);
        QCOMPARE(unexpected(), QString());
        // The two reasons are counted apart: picture.txt as binary, gone.txt as unreadable with
        // the system's error text.
        QCOMPARE(alertTexts(), QStringList{QStringLiteral(
                                   "Some files were not imported. / 1 file was skipped: it is not a text file (it holds "
                                   "binary data).\n1 file could not be read: No such file or directory.")});
        // Listed in sorted order ("r", "w", "x"), since the lists compared with it are sorted
        // first.
        QStringList expected{"ring the bell ", "wide", QString::fromLatin1(long64k + "end")};
        QStringList shown;
        EditorWindowController *editor = editorOf(datafiles().first());
        for (qint64 i = 0; i < editor->session().selectedRecordCount(); ++i)
            shown.append(editor->session().recordAtIndex(i)->textString());
        shown.sort();
        QCOMPARE(shown, expected);
        QStringList stored = peerStoredDatafile(saved);
        // The names entry and three records. The failure message is cut to 400 characters because
        // one record is over 70,000 long.
        QVERIFY2(stored.size() == 4, qPrintable(stored.join(QLatin1Char('\n')).left(400)));
        // Drops the names entry so that only records are sorted and compared.
        stored = stored.mid(1);
        stored.sort();
        // A stored record reads as its fields, " / " and its text. With no fields only the
        // separator and the text remain. The same prefix on every entry keeps the list in order.
        for (QString &text : expected)
            text.prepend(QStringLiteral(" / "));
        QCOMPARE(stored, expected);
    }

    void fileNamesIntoTheFirstField_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("a new datafile of one field")
            << false << QStringList{"notes / n", "report.final / r"};
        QTest::newRow("appended: the names in the first of three fields")
            << true << QStringList{"1|2|3", "notes|| / n", "report.final|| / r"};
    }
    // Only the last extension is removed, in either letter case: "notes.TXT" gives "notes" and
    // "report.final.txt" gives "report.final". When appending, the name goes into the first field
    // whatever it is called, here "A", and the other two stay empty.
    void fileNamesIntoTheFirstField()
    {
        QFETCH(bool, append);
        QFETCH(QStringList, records);
        EditorWindowController *front = nullptr;
        // The target must be open before the import starts, or the sheet would have no datafile to
        // append to.
        if (append)
            front = openDatafile(pathFor(QStringLiteral("Three.nv3")), {"A", "B", "C"}, {{"1", "2", "3"}});
        const QString folder = folderWith(QStringLiteral("Files"), {{"notes.TXT", "n"}, {"report.final.txt", "r"}});
        import(QStringLiteral("importFolderOfTextFilesWithFileNames:"), folder, append ? Mode::Append : Mode::CreateNew,
               append ? QString() : pathFor(QStringLiteral("Files.nv3")));
        QCOMPARE(unexpected(), QString());
        EditorWindowController *editor = append ? front : editorOf(datafiles().first());
        if (!append) {
            QCOMPARE(fieldNames(editor), QStringList{QStringLiteral("File Name")});
            QCOMPARE(m_driver->panels().at(1).name, QStringLiteral("Folder of Files"));
        }
        QStringList made = recordTexts(editor);
        // When appending, the sort starts after the first entry, so the old record "1|2|3" must
        // really still come first, with the new ones behind it.
        std::sort(made.begin() + (append ? 1 : 0), made.end());
        QCOMPARE(made, records);
        // Records of this item are not stamped as changed for the phone.
        QVERIFY(!editor->session().recordAtIndex(editor->session().selectedRecordCount() - 1)->needsSync());
    }

    void aFolderWithNothingToImport_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("binary");
        QTest::newRow("text files") << "importFolderOfTextFiles:" << false;
        QTest::newRow("with file names") << "importFolderOfTextFilesWithFileNames:" << false;
        QTest::newRow("text files, two of them binary") << "importFolderOfTextFiles:" << true;
    }
    // empty.rtf yields no record and picture.png is passed over by its name, so neither is counted
    // in the alert. In the binary row a.txt and b.TXT have text names but binary content, and the
    // alert gains a second paragraph for those two.
    void aFolderWithNothingToImport()
    {
        QFETCH(QString, action);
        QFETCH(bool, binary);
        QMap<QString, QByteArray> files{{"empty.rtf", ""}, {"picture.png", "png"}};
        if (binary) {
            files.insert(QStringLiteral("a.txt"), testsupport::readFixture(QStringLiteral("exchange/picture.png")));
            // The length 5 keeps the closing zero byte, and in so short a file that one byte is
            // enough to count as binary. Compare late.txt above, where the zero comes after 70 K.
            files.insert(QStringLiteral("b.TXT"), QByteArray("text\0", 5));
        }
        const QString folder = folderWith(QStringLiteral("Nothing"), files);
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        import(action, folder, Mode::CreateNew);
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(),
                 QStringList{QStringLiteral("No records were imported. / Either the file was empty, or it had the wrong "
                                            "format.") +
                             (binary ? QStringLiteral("\n\n2 files were skipped: they are not text files (they hold "
                                                      "binary data).")
                                     : QString())});
        // The new datafile is left with one empty record and is not saved.
        EditorWindowController *editor = editorOf(datafiles().first());
        // The blank record belongs to the new datafile and does not come from empty.rtf, so the
        // count is 1 in all three rows.
        QCOMPARE(editor->session().catalog()->count(), 1);
        QCOMPARE(editor->session().recordAtIndex(0)->textString(), QString());
        // Only the open panel was shown; a Save panel would have made it two.
        QCOMPARE(m_driver->panels().size(), 1);
    }

    // An empty answer stands for Cancel. The menu item is chosen directly because no options sheet
    // follows, and the wait lets the command finish before the check that no datafile was made.
    void cancelledPanelImportsNothing()
    {
        m_driver->answerOpenPanel({});
        QVERIFY(chooseImport(m_controller.get(), QStringLiteral("importFolderOfTextFiles:")));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(unexpected(), QString());
        QVERIFY(datafiles().isEmpty());
    }
};

// As with other Q_OBJECT classes defined in a .cpp file, the .moc include has to stay below the
// class it describes.
NORVANE_TEST_MAIN(ImportTextFilesTest)
#include "test_import_text_files.moc"
