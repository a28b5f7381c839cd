// The user guide: every help button and help item opens the right page and
// topic of the guide installed beside the program (the build folder's copy),
// F1 opens the help of the window in front, the pages and topics they name
// exist and the guide's own links lead somewhere; without the guide an alert
// says so.

#include "EditingTestSupport.h"

#include "app/EnterPasswordSheetController.h"
#include "app/MainMenu.h"
#include "app/NewDatafileSheetController.h"
#include "app/SettingsSheetController.h"
#include "editor/EditorToolbarController.h"
#include "editor/RecordNumberSheets.h"
#include "exchange/ExportAsFreeformSheetController.h"
#include "exchange/ExportDelimitedSheetController.h"
#include "exchange/ImportBookmarksController.h"
#include "exchange/ImportCSVSheetController.h"
#include "exchange/ImportCustomDelimitedController.h"
#include "exchange/ImportEmailSheetController.h"
#include "exchange/ImportEntourageContactsController.h"
#include "exchange/ImportTabDelimitedSheetController.h"
#include "exchange/ImportTextFilesController.h"
#include "exchange/PrintMarginsSheetController.h"
#include "framework/widgets/HelpGuide.h"
#include "operations/AddFieldWithContentSheetController.h"
#include "operations/FieldContentsSheets.h"
#include "operations/ModifyFieldsSheetController.h"
#include "operations/MoveTextElementsSheetController.h"
#include "operations/TotalFieldContentsSheetController.h"
#include "platform/widgets/QtModalPresenter.h"
#include "platform/widgets/Sheets.h"
#include "platform/widgets/Toolbar.h"
#include "platform/widgets/WindowTracker.h"
#include "search/MultiFileFindController.h"
#include "search/SelectRecordsSheetController.h"
#include "search/SortFieldBasedRecordsSheetController.h"
#include "search/SortFreeformRecordsSheetController.h"
#include "sync/PortNumberSheetController.h"
#include "sync/SyncChoiceNewSheetController.h"

#include <QDirIterator>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

namespace {

using editingtest::Session;

// The build folder comes in as a compile-time text. The path below it matches the layout in which
// share lies beside the program, the second row of guideFolderBesideTheProgram_data().
QString guideFolder()
{
    return QStringLiteral(NORVANE_BUILD_DIR) + QStringLiteral("/share/doc/norvane-pro/help");
}

// Each sheet with its help page: the guide's topic a person expects behind its "?".
struct SheetRow {
    // Names the data row, and so appears in the test's output when the row fails.
    const char *name;
    // A function and not a ready controller: the table is filled before main() has made the
    // application, and widgets must not be created until then.
    QKSheetController *(*make)();
    // The page's file name, with "#topic" after it when the help should open further down than the
    // top.
    const char *page;
};

// Gives every controller class a function of one and the same type, which a table of plain
// pointers needs; the pointer to the class is converted to its base on return.
template <class C>
QKSheetController *make()
{
    return QKSheetController::controller<C>();
}

// The expected pages are written out here and not taken from HelpGuide::table(), so a wrong entry
// there is noticed. A page moved or a topic renamed has to be changed in both places, and a new
// sheet is covered by everySheetsHelpButtonOpensItsTopic() only once it has a row.
const SheetRow kSheets[] = {
    {"go to record number", make<GotoRecordSheetController>, "DatafileWindow.html#record-number"},
    {"move after record number", make<MoveRecordSheetController>, "DatafileWindow.html#moving-records"},
    {"merge another datafile", make<CombineFilesSheetController>, "DatafileWindow.html#merging"},
    {"new datafile", make<NewDatafileSheetController>, "NewDatafile.html"},
    {"modify fields", make<ModifyFieldsSheetController>, "NewDatafile.html#modify-fields"},
    {"datafile settings", make<SettingsSheetController>, "FileSettings.html"},
    {"password", make<EnterPasswordSheetController>, "FileSettings.html#password"},
    {"select records", make<SelectRecordsSheetController>, "SelectRecords.html"},
    {"sort records", make<SortFreeformRecordsSheetController>, "EditSort.html"},
    {"sort by fields", make<SortFieldBasedRecordsSheetController>, "EditSort.html#fieldbased"},
    {"add field with content", make<AddFieldWithContentSheetController>, "EditFields.html#add-field"},
    {"fill empty fields", make<FillEmptyFieldsSheetController>, "EditFields.html#fill-empty"},
    {"replace field contents", make<ReplaceFieldContentSheetController>, "EditFields.html#replace"},
    {"transfer field contents", make<TransferFieldContentsSheetController>, "EditFields.html#transfer"},
    {"total field contents", make<TotalFieldContentsSheetController>, "EditFields.html#total"},
    {"move text elements", make<MoveTextElementsSheetController>, "EditFields.html#move-text-elements"},
    {"import CSV", make<ImportCSVSheetController>, "Import.html#csv"},
    {"import SSV", make<ImportSSVSheetController>, "Import.html#csv"},
    {"import tab-delimited", make<ImportTabDelimitedSheetController>, "Import.html#tab-delimited"},
    {"import custom-delimited", make<ImportCustomDelimitedController>, "Import.html#custom-delimited"},
    {"import text files", make<ImportTextFilesController>, "Import.html#text-files"},
    {"import mail", make<ImportEmailSheetController>, "Import.html#mail"},
    {"import contacts", make<ImportEntourageContactsController>, "Import.html#contacts"},
    {"import bookmarks", make<ImportBookmarksController>, "Import.html#bookmarks"},
    {"export CSV", make<ExportAsCSVSheetController>, "FileExportTab.html"},
    {"export tab-delimited", make<ExportAsTabDelimitedSheetController>, "FileExportTab.html"},
    {"export freeform text datafile", make<ExportAsFreeformSheetController>, "FileExportFreeform.html"},
    {"print margins", make<PrintMarginsSheetController>, "Printing.html#margins"},
    {"zoom margins", make<ZoomMarginsSheetController>, "Printing.html#zoom"},
    {"sync method", make<SyncChoiceNewSheetController>, "FileSync.html"},
    {"choose a phone", make<PortNumberSheetController>, "FileSync.html#choosing-a-phone"},
};

// What a page holds, read once.
QString pageText(const QString &file)
{
    return QString::fromUtf8(testsupport::fileContents(guideFolder() + QLatin1Char('/') + file));
}

// Whether the page (with its #topic) is a file of the guide with an element of that id.
QString missingFromGuide(const QString &page)
{
    // For "EditSort.html#fieldbased" the hash is at 13, the file is "EditSort.html" and the topic
    // "fieldbased". Without a hash indexOf() gives -1, and left(-1) returns the whole text, so the
    // same line serves both forms.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    const QString file = page.left(hash);
    if (!QFileInfo(guideFolder() + QLatin1Char('/') + file).isFile())
        return QStringLiteral("no page ") + file;
    // The topic is sought as the literal text id="fieldbased", so the guide has to write its ids
    // in double quotes with no space around the equals sign.
    if (hash >= 0 && !pageText(file).contains(QStringLiteral("id=\"%1\"").arg(page.mid(hash + 1))))
        return QStringLiteral("no topic ") + page;
    // An empty answer means found. The other answers give the reason, so a caller that compares
    // with QString() prints it on failure.
    return QString();
}

// Finds the button by its object name at any depth below the window. A null window gives null, as
// does a name that is not there.
QPushButton *button(QWidget *window, const char *name)
{
    return window ? window->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

}  // namespace

// Most tests press a help button or key and compare the addresses the driver has recorded; others
// check those addresses against the files of the guide. A slot ending in _data supplies the rows
// for the slot of the same name, which is run once for each row.
class HelpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerCommandFolders(); }
    // QtTest runs this after every test and every data row, even when a check has failed and left
    // the test early. The folder set by aMissingGuideIsSaid() would otherwise hide the guide from
    // the tests after it, and the shared sheet controllers would carry their state over.
    void cleanup()
    {
        HelpGuide::setApplicationDirForTesting(QString());
        QKSheetController::resetSharedSheetControllers();
    }

    void everySheetsHelpButtonOpensItsTopic_data()
    {
        // The row travels as an index into kSheets, since a SheetRow of its own would first have
        // to be made known to the meta-type system.
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kSheets)); ++i)
            QTest::newRow(kSheets[i].name) << i;
    }
    void everySheetsHelpButtonOpensItsTopic()
    {
        QFETCH(int, row);
        const SheetRow &sheet = kSheets[row];
        TestDriver driver;
        QKSheetController *controller = sheet.make();
        QVERIFY(controller->helpButton());
        QTest::mouseClick(controller->helpButton(), Qt::LeftButton);
        // The whole list is compared, so a click that opens the page twice fails too. This line
        // proves where the button leads, the next one that the place exists in the guide.
        QCOMPARE(driver.openedURLs(), QStringList{testsupport::guidePageURL(QString::fromLatin1(sheet.page))});
        QCOMPARE(missingFromGuide(QString::fromLatin1(sheet.page)), QString());
        // F1 is the help button's key in every sheet.
        QCOMPARE(controller->helpButton()->shortcut(), QKeySequence(Qt::Key_F1));
    }

    // The test above only reads the shortcut of the help button; here F1 is really pressed, in a
    // sheet brought up by its menu key over a datafile window.
    void helpKeyInASheetOpensItsTopic()
    {
        Session s;
        EditorWindowController *wc =
            s.open(QStringLiteral("People.nv3"), {{"Name", "City"}, {}, {{{"Ada", "Oslo"}, {}, {}}, {{"Bo", "Rome"}, {}, {}}}});
        QVERIFY(wc);
        QStringList opened;
        // The answer is handed over before the key that opens the sheet is sent, and it runs once
        // the sheet is up. It writes to opened by reference, so the result may be read only after
        // waitForIdle() below.
        s.driver().answerSheet([&](QWidget *dialog) {
            // As the desktop does for a sheet that comes up.
            dialog->activateWindow();
            // Qt delivers a shortcut only in the active window, and activation is not immediate;
            // an F1 sent too early would be lost.
            QTRY_COMPARE(QApplication::activeWindow(), dialog);
            QTest::keyClick(dialog, Qt::Key_F1);
            QTRY_COMPARE(s.driver().openedURLs().size(), 1);
            opened = s.driver().openedURLs();
            // The sheet has to be ended here, as nobody else closes it and the wait after the key
            // needs it gone.
            Sheets::endSheet(dialog, 0);
        });
        // Select > Select Records... by its key.
        QTest::keyClick(wc->window(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(s.driver().waitForIdle());
        QCOMPARE(opened, QStringList{testsupport::guidePageURL(QStringLiteral("SelectRecords.html"))});
        QCOMPARE(s.driver().unexpected(), QStringList());
    }

    // Four ways to the guide are used in turn, two before a datafile is open and two after. The
    // order matters, since the addresses are compared as one list at the end.
    void helpItemsOpenTheirPages()
    {
        Session s;
        MenuHostWindow *host = s.controller().menuHostWindow();
        QVERIFY(host && host->isVisible());
        // The menu's own window has to be in front for F1 to reach its Help item. This is done
        // before a datafile is opened, whose window would take the key instead.
        WindowTracker::shared().makeKeyAndOrderFront(host);
        QVERIFY(QTest::qWaitForWindowActive(host));
        // Help > Norvane Pro Help by its key, then the notice's Transition Guide from the menu.
        QTest::keyClick(host, Qt::Key_F1);
        MenuItem *transition = s.controller().mainMenu()->itemWithAction(QStringLiteral("helpTransitionGuide:"));
        QVERIFY(transition);
        transition->trigger();

        // The datafile window's F1 and its toolbar's User Guide item.
        EditorWindowController *wc = s.open(QStringLiteral("People.nv3"), {{"Name"}, {}, {{{"Ada"}, {}, {}}}});
        QVERIFY(wc);
        QTest::keyClick(wc->window(), Qt::Key_F1);
        Toolbar *toolbar = Toolbar::toolbarForWindow(wc->window());
        QVERIFY(toolbar);
        // The tool button is looked up by the identifier of the toolbar item, which serves as its
        // object name.
        auto *guide = toolbar->toolBarWidget()->findChild<QToolButton *>(EditorToolbarController::helpItemIdentifier());
        QVERIFY2(guide, "no User Guide item in the toolbar");
        QTest::mouseClick(guide, Qt::LeftButton);
        const QString start = testsupport::guidePageURL(QStringLiteral("index.html"));
        // In order: F1 in the menu's window, the Transition Guide item, F1 in the datafile window,
        // the toolbar's item. All but the second lead to the start page.
        QCOMPARE(s.driver().openedURLs(),
                 (QStringList{start, testsupport::guidePageURL(QStringLiteral("transitionGuide.html")), start, start}));
    }

    void multiFileFindHelpOpensItsTopic()
    {
        Session s;
        MenuItem *item = s.controller().mainMenu()->itemWithAction(QStringLiteral("startMultiFileFind:"));
        QVERIFY(item);
        item->trigger();
        // Asked for after the item is triggered, as the panel is expected only from then on.
        MultiFileFindController *panel = s.controller().multiFileFindController();
        QVERIFY(panel && panel->window()->isVisible());
        QTest::mouseClick(button(panel->window(), "helpButton"), Qt::LeftButton);
        // The mouse click before this goes straight to the button, but F1 needs an active window.
        // Both must lead to the same topic, and so give two equal addresses.
        WindowTracker::shared().makeKeyAndOrderFront(panel->window());
        QVERIFY(QTest::qWaitForWindowActive(panel->window()));
        QTest::keyClick(panel->window(), Qt::Key_F1);
        QTRY_COMPARE(s.driver().openedURLs().size(), 2);
        const QString topic = testsupport::guidePageURL(QStringLiteral("EditFind.html#multi-file-find"));
        QCOMPARE(s.driver().openedURLs(), (QStringList{topic, topic}));
    }

    // Goes through the program's own table, which may name more than the sheets of kSheets. All
    // misses are collected before the comparison, so one run shows every one of them with its
    // reason.
    void theGuideHoldsEveryPageAndTopicTheTableNames()
    {
        QStringList missing;
        for (const auto &[identity, page] : HelpGuide::table()) {
            const QString why = missingFromGuide(page);
            if (!why.isEmpty())
                missing << identity + QStringLiteral(": ") + why;
        }
        QCOMPARE(missing, QStringList());
        // An identity the table does not know falls back to the start page and not to an empty
        // address.
        QCOMPARE(HelpGuide::pageFor(QStringLiteral("NoSuchSheet")), QStringLiteral("index.html"));
    }

    void theGuidesLinksAndPicturesLeadSomewhere()
    {
        // Every href and src of every page: a page or picture of the guide (with
        // its topic), a topic of the page itself, or an address outside it.
        static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
        QStringList broken;
        int pages = 0;
        // No flag for subfolders is given, so the pages are expected side by side in the one
        // folder. That also lets a link's target be used as a file name below.
        QDirIterator it(guideFolder(), {QStringLiteral("*.html")});
        while (it.hasNext()) {
            const QString file = QFileInfo(it.next()).fileName();
            ++pages;
            const QString text = pageText(file);
            QVERIFY2(text.contains(QStringLiteral("<title>")), qPrintable(file + ": no title"));
            for (auto m = reference.globalMatch(text); m.hasNext();) {
                const QString target = m.next().captured(1);
                // Addresses outside the guide are passed over, so the test needs no network.
                if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
                    continue;
                // A link within the page is completed with the page's name: "#csv" in Import.html
                // becomes "Import.html#csv". A picture has no hash, and so only its file is looked
                // for.
                const QString page = target.startsWith(QLatin1Char('#')) ? file + target : target;
                const QString why = missingFromGuide(page);
                if (!why.isEmpty())
                    broken << file + QStringLiteral(" -> ") + target + QStringLiteral(": ") + why;
            }
        }
        // An empty or missing folder would run the loop not once and leave broken empty, which
        // would pass; the count prevents that, and the message names the folder searched.
        QVERIFY2(pages > 1, qPrintable(guideFolder()));
        QCOMPARE(broken, QStringList());
    }

    // An address in the defaults takes the place of the installed guide. The page name with its
    // topic is put after the address's closing slash, and an empty identity gives the start page.
    void guideAddressFromTheDefaults()
    {
        TestDriver driver;
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("https://guide.example/np/"),
                                                             QStringLiteral("UserGuideURL"));
        QTest::mouseClick(make<SortFieldBasedRecordsSheetController>()->helpButton(), Qt::LeftButton);
        HelpGuide::open(QString());
        // Removed before the comparison, because a failing QCOMPARE leaves the function at once
        // and the address would stay in force for the tests that follow.
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("UserGuideURL"));
        QCOMPARE(driver.openedURLs(),
                 (QStringList{"https://guide.example/np/EditSort.html#fieldbased", "https://guide.example/np/index.html"}));
    }

    void aMissingGuideIsSaid()
    {
        QTemporaryDir nowhere;
        // The folder is new and empty, so neither a share folder beside bin nor one inside it can
        // hold a guide.
        HelpGuide::setApplicationDirForTesting(nowhere.path() + QStringLiteral("/bin"));
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        // The desktop's data folders are searched as well, and a guide installed on the machine
        // would be found there; both variables point to the empty folder for the length of the
        // click.
        qputenv("XDG_DATA_DIRS", nowhere.path().toUtf8());
        qputenv("XDG_DATA_HOME", nowhere.path().toUtf8());
        TestDriver driver;
        // Has to be in place before the click, which brings the alert up. Part of the message is
        // enough to recognise it; the full wording is compared further down.
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("user guide is not installed"));
        QTest::mouseClick(make<SelectRecordsSheetController>()->helpButton(), Qt::LeftButton);
        // Put back ahead of the checks, for a failed check would skip it.
        qputenv("XDG_DATA_DIRS", dataDirs);
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(driver.openedURLs(), QStringList());
        QCOMPARE(driver.alertMessages(), QStringList{"The Norvane Pro user guide is not installed."});
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The first two rows differ in where share lies: one level above the program's folder, or
    // directly in it. The third has the folder but no start page in it.
    void guideFolderBesideTheProgram_data()
    {
        QTest::addColumn<QString>("guideAt");  // under the temporary folder; "" for none
        QTest::addColumn<QString>("program");  // the program's folder, likewise
        QTest::newRow("installed: bin and share side by side") << "usr/share/doc/norvane-pro/help" << "usr/bin";
        QTest::newRow("a build folder: share beside the program") << "build/share/doc/norvane-pro/help" << "build";
        QTest::newRow("a folder without the start page") << "" << "usr/bin";
    }
    void guideFolderBesideTheProgram()
    {
        QFETCH(QString, guideAt);
        QFETCH(QString, program);
        QTemporaryDir dir;
        // The program's folder must really exist, so that a path leading up from it can be
        // resolved.
        QVERIFY(QDir().mkpath(dir.filePath(program)));
        // A guide folder without its start page does not count.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("usr/share/doc/norvane-pro/help"))));
        // An index.html is written only for the rows that expect a guide; the rest of the folder
        // stays empty, so this page alone decides.
        if (!guideAt.isEmpty() && QDir().mkpath(dir.filePath(guideAt)))
            QVERIFY(testsupport::writeFileContents(dir.filePath(guideAt + QStringLiteral("/index.html")), "<title>"));
        // A folder found outside the temporary one is counted as none, so in the third row both
        // sides are empty even on a machine with an installed guide. Canonical paths are compared,
        // since the temporary folder may itself be reached through a symbolic link.
        const QString found = HelpGuide::findFolder(dir.filePath(program));
        // The desktop's data folders may hold an installed guide; only ours counts here.
        QCOMPARE(found.startsWith(QFileInfo(dir.path()).canonicalFilePath()) ? found : QString(),
                 guideAt.isEmpty() ? QString() : QFileInfo(dir.filePath(guideAt)).canonicalFilePath());
    }

    // The page is written by forwardingPage() into a folder that does not exist beforehand, so the
    // function has to create it. Asking again for the same topic must give the same path and not a
    // further file.
    void aTopicReachesTheBrowserThroughAForwardingPage()
    {
        // xdg-open drops a file URL's #topic on desktops it does not know, so the
        // browser is given a page that goes on to the topic.
        QTemporaryDir dir;
        // The spaces and the "&" are there on purpose: the first need encoding for the address,
        // the second escaping for the HTML.
        QUrl topic = QUrl::fromLocalFile(QStringLiteral("/opt/My Apps & Co/help/EditSort.html"));
        // Set apart from the path, because fromLocalFile() would take a "#" as part of the file
        // name and encode it as %23.
        topic.setFragment(QStringLiteral("fieldbased"));
        const QString page = QtModalPresenter::forwardingPage(topic, dir.filePath(QStringLiteral("pages")));
        QVERIFY(!page.isEmpty());
        const QString text = QString::fromUtf8(testsupport::fileContents(page));
        // Encoded in two stages: "My Apps & Co" becomes "My%20Apps%20&%20Co" as an address, where
        // "&" may stand as it is, and then "My%20Apps%20&amp;%20Co" inside an attribute.
        const QString target = QStringLiteral("file:///opt/My%20Apps%20&amp;%20Co/help/EditSort.html#fieldbased");
        // One arg() only: a second call on the result would take the "%20" of the address for a
        // placeholder.
        QVERIFY2(text.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"0; url=%1\">").arg(target)),
                 qPrintable(text));
        // The plain link serves a browser that does not follow the refresh, and must name the same
        // target.
        QVERIFY2(text.contains(QStringLiteral("<a href=\"%1\">").arg(target)), qPrintable(text));
        // The same topic again: the same page.
        QCOMPARE(QtModalPresenter::forwardingPage(topic, dir.filePath(QStringLiteral("pages"))), page);
    }
};

// As the class is declared in a .cpp file, its moc output is included right after this line; the
// slots could not be found or linked without it.
NORVANE_TEST_MAIN(HelpTest)
#include "test_help.moc"
