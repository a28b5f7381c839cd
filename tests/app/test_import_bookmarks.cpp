// Bookmarks import through the File menu: bookmark HTML in both letter cases
// and the property lists (binary and XML) into a new datafile of "Category",
// "Title" and "URL", saved; appended to a datafile of three fields; files
// without bookmarks.

#include "ImportTestSupport.h"

#include "platform/widgets/Sheets.h"

using namespace importtest;

namespace {

QString bookmarksFixture(const QString &name)
{
    return testsupport::fixturePath(QStringLiteral("exchange/bookmarks/") + name);
}

// Each record is "category|title|URL". Nested folder names are joined with " / ", while a slash
// within a name stays bare, as in "News/Daily". Records follow the file's order: the subfolder's
// bookmark stands between its neighbours, and the one after it has the outer category again. A
// bookmark outside any folder has an empty category.
const QStringList kSafari{"BookmarksBar|Alpha & Co|https://a.example/",
                          "BookmarksBar / News/Daily|B\u00e9ta|https://b.example/?q=1&r=2",
                          "BookmarksBar|After the subfolder|https://c.example/", "|Top|https://top.example/"};

}  // namespace

// The tests choose an import action, answer the open panel with a file and work the options sheet
// in a callback. They then compare the records in the editor, and for a new datafile also those
// read back from the saved file. Records are written as their values joined with "|", so "||" is a
// record of three empty values.
class ImportBookmarksTest : public ImportTestBase {
    Q_OBJECT

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup() { stopApplication(); }

    void intoANewDatafile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("records");
        // In the HTML rows a space follows each folder name, so a folder Tools within Work gives
        // "Work Tools " and the outer one "Work ". The property lists of kSafari join with " / "
        // instead.
        QTest::newRow("HTML, upper case")
            << "importHtmlBookmarks:" << "bookmarks.html"
            << QStringList{"Work |Alpha & Co|https://a.example/", "Work Tools |T1|https://t.example/x?a=1&b=2",
                           "Work |B\u00e9ta|https://b.example/", "|Top|https://top.example/"};
        QTest::newRow("HTML, lower case")
            << "importOmniWebBookmarks:" << "bookmarks-lower.html"
            << QStringList{"Work |Alpha & Co|https://a.example/", "Work Tools |T1|https://t.example/x?a=1",
                           "Work |Beta|https://b.example/", "|Top|https://top.example/"};
        // References that name no character are kept as they are written. Both numeric limits are
        // covered: 0, and 1114112, which is 0x110000 and so one past the last Unicode code point,
        // 0x10FFFF. References in the URLs are resolved too.
        QTest::newRow("HTML with character references; unknown ones as written")
            << "importHtmlBookmarks:" << "entities.html"
            << QStringList{"R&D <lab> |It's \"new\" & improved|https://search.example/?q=a&lang=fr&x=%22y%22",
                           QString::fromUtf16(u"R&D <lab> |Caf\u00e9 \u2014 na\u00efve\u00a0menu \u20ac5|"
                                              u"https://caf.example/menu"),
                           QString::fromUtf16(u"R&D <lab> |Old \u2013 1252 \U0001F600|https://w.example/win"),
                           "|AT&T &bogus; &#xZZ; &amp no end &#0; &#1114112;|https://att.example/?a=1&b=2"};
        // The binary and the XML file hold the same bookmarks, so both must give the same list.
        QTest::newRow("binary property list") << "importSafariBookmarks:" << "safari-binary.plist" << kSafari;
        QTest::newRow("XML property list") << "importSafariBookmarks:" << "safari-xml.plist" << kSafari;
        // Here the folder names are each followed by a space, as in HTML. The last record expected
        // has no category, title or URL, so an entry without any of them is not skipped.
        QTest::newRow("the other property list")
            << "importCaminoBookmarks:" << "camino.plist"
            << QStringList{"Folder A Sub |X|http://x.example/", "|Top|http://t.example/", "||"};
    }
    void intoANewDatafile()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(QStringList, records);
        // Passed to import() as the last argument: the new datafile is saved there in the same
        // run, which is why a second panel is looked at below.
        const QString saved = pathFor(QStringLiteral("Bookmarks.nv3"));
        import(action, bookmarksFixture(file), [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); }, saved);
        QCOMPARE(unexpected(), QString());
        QCOMPARE(m_driver->panels().at(0).message, QStringLiteral("Select a Bookmarks File to Import"));
        // The open panel allows a single type, which goes with the action; the fixture's ending
        // tells which one to expect.
        QCOMPARE(m_driver->panels().at(0).allowedFileTypes,
                 QStringList{file.endsWith(QLatin1String(".plist")) ? QStringLiteral("plist") : QStringLiteral("html")});
        QCOMPARE(m_driver->panels().at(1).name, QStringLiteral("Bookmarks"));
        EditorWindowController *editor = editorOf(datafiles().first());
        QCOMPARE(fieldNames(editor), (QStringList{"Category", "Title", "URL"}));
        QCOMPARE(recordTexts(editor), records);
        QVERIFY(editor->session().recordAtIndex(0)->needsSync());
        // The first item read back is the line of field names, so mid(1) leaves the records alone.
        QCOMPARE(storedDatafile(saved).mid(1), records);
        QCOMPARE(peerStoredDatafile(saved).mid(1), records);
    }

    void appendedToADatafileOfThreeFields()
    {
        EditorWindowController *front =
            openDatafile(pathFor(QStringLiteral("Links.nv3")), {"Group", "Name", "Address"}, {{"g", "n", "a"}});
        QString offered;
        import(QStringLiteral("importSafariBookmarks:"), bookmarksFixture(QStringLiteral("safari-xml.plist")),
               [&offered](QWidget *dialog) {
                   offered = sheetState(sheetOf(dialog));
                   workSheet(dialog, Mode::Append);
               });
        QCOMPARE(unexpected(), QString());
        // The state reads as the chosen mode, then append and merge, then the datafile they would
        // go to. A "-" marks a mode that is offered and not chosen, an "x" one that is not
        // offered.
        QCOMPARE(offered, QStringLiteral("new - - | Links"));
        // Values go in by position: the fields are called Group, Name and Address here, not
        // Category, Title and URL, and the import still takes them.
        QCOMPARE(recordTexts(front), QStringList{"g|n|a"} + kSafari);
        QCOMPARE(datafiles().size(), 1);

        // Four fields: append and merge are not offered.
        openDatafile(pathFor(QStringLiteral("Four.nv3")), {"A", "B", "C", "D"}, {});
        import(QStringLiteral("importSafariBookmarks:"), bookmarksFixture(QStringLiteral("safari-xml.plist")),
               [&offered](QWidget *dialog) {
                   offered = sheetState(sheetOf(dialog));
                   QTest::mouseClick(sheetOf(dialog)->cancelButton(), Qt::LeftButton);
               });
        // A bookmark has three values, so a front datafile of four fields does not suit, and no
        // name is shown although two datafiles are open.
        QCOMPARE(offered, QStringLiteral("new x x | <No suitable datafile open>"));
    }

    // The rows tell apart how far an import gets: a file that cannot be read as a property list
    // stops before the sheet, one that can be read but holds no bookmarks stops after it, and HTML
    // goes on to make a datafile. The alert is the same in all three.
    void filesWithoutBookmarks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sheetShown");
        QTest::addColumn<bool>("datafileMade");
        QTest::newRow("a property list without bookmarks: no datafile")
            << "importSafariBookmarks:" << testsupport::readFixture(QStringLiteral("exchange/bookmarks/empty.plist"))
            << true << false;
        QTest::newRow("not a property list: no sheet") << "importCaminoBookmarks:" << QByteArray("<html></html>") << false
                                                       << false;
        QTest::newRow("HTML without bookmarks: one empty record")
            << "importHtmlBookmarks:" << QByteArray("<DL><p>\n</DL>\n") << true << true;
    }
    void filesWithoutBookmarks()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sheetShown);
        QFETCH(bool, datafileMade);
        // The file's ending follows the action, so that it matches the type the open panel asks
        // for.
        const QString path = writeFile(action.contains(QLatin1String("Html")) ? QStringLiteral("b.html")
                                                                               : QStringLiteral("b.plist"),
                                       bytes);
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        // import() works a sheet in its callback, so the case without a sheet queues the panel's
        // answer and runs the menu item itself.
        if (sheetShown) {
            import(action, path, [](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); });
        } else {
            m_driver->answerOpenPanel({path});
            QVERIFY(chooseImport(m_controller.get(), action));
            QVERIFY(m_driver->waitForIdle());
        }
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{QStringLiteral(
                                   "No records were imported. / Either the file was empty, or it had the wrong format.")});
        QCOMPARE(datafiles().size(), datafileMade ? 1 : 0);
        // The datafile made from HTML without bookmarks still has its three fields and one record,
        // all empty.
        if (datafileMade)
            QCOMPARE(recordTexts(editorOf(datafiles().first())), QStringList{"||"});
    }
};

// This test is a program of its own, with its own main function, apart from the other import
// tests.
NORVANE_TEST_MAIN(ImportBookmarksTest)
#include "test_import_bookmarks.moc"
