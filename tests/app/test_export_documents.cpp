// Text and RTFD export through the editor window's File > Export menu: one
// document of every selected record, or a folder of one document a record,
// read back from the disk (the text files as UTF-16, the RTFD documents
// through the RTFD reader). A write that fails says why and leaves no file.

#include "ImportTestSupport.h"

#include "formats/TextExport.h"
#include "platform/widgets/Sheets.h"
#include "text/Rtfd.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QStringDecoder>

using namespace importtest;

namespace {

// An unreadable file gives a text naming its path, which then fails the caller's comparison.
// hasMark is written only when the file could be opened, so callers set it to false beforehand.
QString utf16File(const QString &path, bool *hasMark)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(path);
    const QByteArray bytes = file.readAll();
    *hasMark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // The decoder drops the byte-order mark, so the expected strings are written without one.
    return QStringDecoder(QStringConverter::Utf16).decode(bytes);
}

}  // namespace

// Each test works the menu of the People.nv3 window that init opened for it, and the exports
// differ only in the menu action and the path given to the panel.
class ExportDocumentsTest : public ImportTestBase {
    Q_OBJECT

    EditorWindowController *m_editor = nullptr;

    // The panel's answer is queued before the item is triggered, as the panel comes up during the
    // export. These exports show no options sheet, so the path is all they need.
    bool chooseExport(const QString &action, const QString &path)
    {
        m_driver->answerSavePanel(path);
        MenuItem *item = MenuBuilder::itemWithAction(m_editor->window()->findChild<QMenuBar *>(), action);
        if (!item || !item->validate())
            return false;
        item->trigger();
        return m_driver->waitForIdle();
    }

private Q_SLOTS:
    void init()
    {
        startApplication();
        // Ann has no phone and Bob has no text, so the expected strings show that an empty value
        // keeps its field line and an empty text still leaves its place.
        m_editor = openDatafile(pathFor(QStringLiteral("People.nv3")), {"Name", "Phone"},
                                {{"Ann", ""}, {"Bob", "5"}, {"Cy", "7"}}, QStringLiteral("Basic"), {"Hi", "", "x"});
        QVERIFY2(m_editor, "People.nv3 opens");
    }
    void cleanup() { stopApplication(); }

    void oneTextFile()
    {
        const QString path = pathFor(QStringLiteral("People.txt"));
        QVERIFY(chooseExport(QStringLiteral("exportAsTextFile:"), path));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).title, QStringLiteral("Save as Text File"));
        QCOMPARE(m_driver->panels().at(0).name, QStringLiteral("People.txt"));
        bool mark = false;
        // Each record is its field lines, every one ended by a line feed, and then its text. The
        // rule stands between records and not after the last. For Bob the empty text comes
        // straight after "Phone: 5" and its line feed, so a blank line is left before the rule.
        QCOMPARE(utf16File(path, &mark), QStringLiteral("Name: Ann\nPhone: \nHi\n____________________\n\n"
                                                        "Name: Bob\nPhone: 5\n\n____________________\n\n"
                                                        "Name: Cy\nPhone: 7\nx"));
        QVERIFY(mark);
    }

    void aFolderOfTextFiles_data()
    {
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("a new folder") << false;
        QTest::newRow("a folder that is there") << true;
    }
    void aFolderOfTextFiles()
    {
        QFETCH(bool, folderThere);
        const QString folder = pathFor(QStringLiteral("People Text Folder"));
        // Exporting into a folder that is already there must give the same files as a new one.
        if (folderThere)
            QVERIFY(QDir().mkdir(folder));
        QVERIFY(chooseExport(QStringLiteral("exportAsFolderofTextFiles:"), folder));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).title, QStringLiteral("Select Directory for Text Files"));
        QCOMPARE(m_driver->panels().at(0).prompt, QStringLiteral("Export"));
        QCOMPARE(m_driver->panels().at(0).name, QStringLiteral("People Text Folder"));
        // The whole listing is compared, so a file too many fails as well. Numbers start at 1 and
        // follow the order of the records.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{"People_1.txt", "People_2.txt", "People_3.txt"}));
        bool mark = false;
        // A file of its own holds just what stands between the rules in the single text file.
        QCOMPARE(utf16File(folder + QStringLiteral("/People_1.txt"), &mark), QStringLiteral("Name: Ann\nPhone: \nHi"));
        QCOMPARE(utf16File(folder + QStringLiteral("/People_3.txt"), &mark), QStringLiteral("Name: Cy\nPhone: 7\nx"));
    }

    void oneRtfdDocument()
    {
        const QString path = pathFor(QStringLiteral("People.rtfd"));
        QVERIFY(chooseExport(QStringLiteral("exportAsRTFD:"), path));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).name, QStringLiteral("People.rtfd"));
        // The optional is empty when the document cannot be read, so it is checked before it is
        // used.
        const std::optional<text::AttributedString> read = text::readRtfdFolder(path);
        QVERIFY2(read, qPrintable(path));
        // Records without styled text give their field lines and plain text all the same.
        QCOMPARE(read->string(),
                 QStringLiteral("____________________\nRecord number: 1\n\nName: Ann\nPhone: \n\n*** Freeform Text Area ***\n\nHi"
                                "\n\n____________________\nRecord number: 2\n\nName: Bob\nPhone: 5\n\n*** Freeform Text Area ***\n\n"
                                "\n\n____________________\nRecord number: 3\n\nName: Cy\nPhone: 7\n\n*** Freeform Text Area ***\n\nx"));
        // Index 0 lies in the rule that opens the first record's heading, which is bold; the field
        // lines below it are not. Checking both shows that the bold ends where the heading does.
        QCOMPARE(read->attributesAtIndex(0).fontWeight(), int(QFont::Bold));
        QCOMPARE(read->attributesAtIndex(read->string().indexOf(QLatin1String("Name: Ann"))).fontWeight(),
                 int(QFont::Normal));
    }

    void aFolderOfRtfdDocuments()
    {
        const QString folder = pathFor(QStringLiteral("People RTFD Folder"));
        QVERIFY(chooseExport(QStringLiteral("exportAsFolderofRTFDFiles:"), folder));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).title, QStringLiteral("Select Directory for RTFD Files"));
        // An RTFD document is itself a folder, so directories are listed here where the text
        // export's test lists files.
        QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"People_1.rtfd", "People_2.rtfd", "People_3.rtfd"}));
        const std::optional<text::AttributedString> first = text::readRtfdFolder(folder + QStringLiteral("/People_1.rtfd"));
        QVERIFY(first);
        // In a document of its own a record has neither the rule nor the "Record number" heading,
        // but the heading above the text stays.
        QCOMPARE(first->string(), QStringLiteral("Name: Ann\nPhone: \n\n*** Freeform Text Area ***\n\nHi"));
    }

    void aFailedWriteSaysWhy_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("target");
        // The folder "gone" is never created, so each of the three targets lies in a place that
        // does not exist.
        QTest::newRow("text file") << "exportAsTextFile:" << "gone/People.txt";
        QTest::newRow("RTFD document") << "exportAsRTFD:" << "gone/People.rtfd";
        QTest::newRow("folder of text files") << "exportAsFolderofTextFiles:" << "gone/People Text Folder";
    }
    void aFailedWriteSaysWhy()
    {
        QFETCH(QString, action);
        QFETCH(QString, target);
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("could not be exported"));
        QVERIFY(chooseExport(action, pathFor(target)));
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->alertMessages(), QStringList{QStringLiteral("The records could not be exported.")});
        // Just the words common to the three reasons are looked for, as one check serves all rows.
        QVERIFY2(m_driver->alerts().first().informative.contains(QLatin1String("could not be")),
                 qPrintable(m_driver->alerts().first().informative));
        // A failed export must not create the missing parent folder either.
        QVERIFY(!QFileInfo::exists(pathFor(QStringLiteral("gone"))));
    }

    void nameStems_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<QString>("stem");
        // The cut goes by the extension of the datafile's kind and not by the last dot: "Sales
        // 2.5" stays whole, and "List.nvm" loses its ending only when mobile is true. "ab" is
        // shorter than an extension and has to come through unharmed.
        QTest::newRow("desktop extension") << "Contacts.nv3" << false << "Contacts";
        QTest::newRow("mobile extension") << "List.nvm" << true << "List";
        QTest::newRow("short, none") << "ab" << false << "ab";
        QTest::newRow("another dot stays") << "Sales 2.5" << false << "Sales 2.5";
        QTest::newRow("the other kind's extension stays") << "List.nvm" << false << "List.nvm";
    }
    void nameStems()
    {
        QFETCH(QString, title);
        QFETCH(bool, mobile);
        QFETCH(QString, stem);
        QCOMPARE(TextExport::nameStem(title, mobile), stem);
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        // Slashes and zeros become hyphens, while leading dots are dropped, all of them and not
        // just the first. ".." has nothing left after that, so the name "Export" takes its place.
        // A name of 300 characters is cut to 200.
        QTest::newRow("a slash") << "a/b" << "a-b";
        QTest::newRow("a leading dot") << "..hidden" << "hidden";
        QTest::newRow("dots only") << ".." << "Export";
        // The length is passed because a conversion without it would stop at the zero and give
        // just "a".
        QTest::newRow("a zero") << QString::fromUtf16(u"a\0b", 3) << "a-b";
        QTest::newRow("too long") << QString(300, QLatin1Char('x')) << QString(200, QLatin1Char('x'));
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(TextExport::safeFileName(name), safe);
    }
};

NORVANE_TEST_MAIN(ExportDocumentsTest)
#include "test_export_documents.moc"
