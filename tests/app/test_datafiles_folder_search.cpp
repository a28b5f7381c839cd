// Multi-File Find over the Datafiles folder as the first start's chooser
// stored it ("file://localhost/..." with escapes): the folder chosen in the
// chooser, the panel opened from its menu item, a scope clicked, the text typed
// and Find Next clicked; what shows is the window of each datafile with a hit.
// A Datafiles folder that cannot be read says so, on the panel, with the
// folder and the reason.

#include "EditingTestSupport.h"

#include "app/DatafilesFolder.h"
#include "app/MainMenu.h"
#include "search/MultiFileFindController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

using namespace editingtest;

namespace {

const QString kFolderKey = QStringLiteral("DatafilesFolderURL");
// The same message for each cause; the folder and the reason are in the informative text, which
// the rows of the data function tell apart.
const QString kUnreadable = QStringLiteral("The Datafiles folder could not be read.");

// Builds a datafile with the single field "Name". A record takes its first word as the name and
// the whole string as its text: "cat has a quokka" becomes Name "cat" with the text "cat has a
// quokka".
Datafile texts(const QStringList &records)
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    for (const QString &text : records)
        d.records.append({{text.section(QLatin1Char(' '), 0, 0)}, text, {}});
    return d;
}

// Clicks 8 pixels from the left edge at half height. A radio button stretched by its layout reacts
// only over its indicator and label, so a click in the middle could miss it.
void clickOn(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

}  // namespace

// Drives the search through the user's own steps: launchChoosing() stores the folder, openPanel()
// prepares the search, findNext() runs it to the end, and hit() reports what is on screen. The
// datafiles are written in init(), before the launch. Alerts and the open panel are answered by
// the driver, so their answers are queued ahead of the step that raises them.
class TestDatafilesFolderSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;

    // A space and an accent: both are escaped in the stored URL.
    QString folder() const { return m_dir->filePath(QStringLiteral("My Donn\u00e9es")); }

    // The first start: no Datafiles folder yet, so the chooser asks, and the
    // folder is chosen in it.
    void launchChoosing(const QString &chosen)
    {
        // A stored folder that does not exist and is not the default brings up the open panel at
        // once, without the proposal alert, so one queued panel answer is enough.
        UserDefaults::standardUserDefaults().setURLForKey(
            DatafilesFolder::folderURLForPath(m_dir->filePath(QStringLiteral("not yet"))), kFolderKey);
        m_driver->answerOpenPanel({chosen});
        m_controller = std::make_unique<MainController>();
        m_controller->launch();
        m_driver->fireDueTimers();
        QCOMPARE(m_driver->panels().size(), 1);
    }

    // Multi-File Find from its menu item, the scope clicked and the text typed.
    MultiFileFindController *openPanel(QRadioButton *(MultiFileFindController::*scope)() const, const QString &text)
    {
        // Returns nullptr when the item is missing or disabled or the panel does not show, so
        // callers check the result before using it. validate() is asked first because trigger() is
        // called here directly and not through an open menu.
        MenuItem *item = m_controller->mainMenu()->itemWithAction(QStringLiteral("startMultiFileFind:"));
        if (!item || !item->validate())
            return nullptr;
        item->trigger();
        MultiFileFindController *panel = m_controller->multiFileFindController();
        if (!panel || !panel->window()->isVisible())
            return nullptr;
        // The scope is a pointer to the accessor of a radio button, so one helper serves whichever
        // scope a test names.
        clickOn((panel->*scope)());
        QLineEdit *find = panel->findWhat();
        find->setFocus();
        // Select all first, so the typed text replaces whatever the field holds.
        QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(find, text);
        return panel;
    }

    void findNext(MultiFileFindController *panel)
    {
        QTest::mouseClick(panel->findNextButton(), Qt::LeftButton);
        // The click may only start the search. Results are read after the driver reports idle;
        // before that the panel could still show the previous hit.
        QVERIFY(m_driver->waitForIdle());
    }

    // The datafile of the last hit as its window shows it: the file and the text selected.
    static QString hit(MultiFileFindController *panel)
    {
        Document *document = panel->currentDocument();
        EditorWindowController *wc = datafilefixtures::editorOf(qobject_cast<DatafileDocument *>(document));
        // A "-" stands for no visible editor, so a failed search shows up as a plain mismatch in
        // QCOMPARE and no null pointer is followed.
        if (!wc || !wc->window()->isVisible())
            return QStringLiteral("-");
        return QFileInfo(document->fileURL()).fileName() + QStringLiteral(": ") +
               wc->freeformTextView()->textCursor().selectedText();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Done once for the whole class, before the first init() writes a datafile.
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }
    void init()
    {
        apptest::resetDefaults();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY2(m_dir->isValid(), qPrintable(m_dir->errorString()));
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        QVERIFY(QDir().mkpath(folder() + QStringLiteral("/Sub Folder")));
        // The word searched for is missing from a.nv3, is in the second record of c.nv3, and is in
        // b.nv3 one folder down. A search thus has to pass over a file, look beyond a first record
        // and enter a subfolder.
        QVERIFY(!write(folder() + QStringLiteral("/a.nv3"), texts({"ann likes tea"})).isEmpty());
        QVERIFY(!write(folder() + QStringLiteral("/c.nv3"), texts({"cy", "cat has a quokka"})).isEmpty());
        QVERIFY(!write(folder() + QStringLiteral("/Sub Folder/b.nv3"), texts({"the quokka zebra"})).isEmpty());
    }
    void cleanup()
    {
        QCOMPARE(m_driver->unexpected(), QStringList());
        for (Document *document : DocumentController::sharedDocumentController().documents())
            document->close();
        // Writes still queued have to finish before the temporary folder is removed further down.
        QVERIFY(WriteQueue::waitForAll(10000));
        // Deferred deletes run here while the controller and the driver still exist; the call at
        // the end catches those posted by their own teardown.
        m_driver->processDeferredDeletes();
        m_controller.reset();
        m_driver.reset();
        m_dir.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void searchesTheFolderTheChooserStored()
    {
        launchChoosing(folder());
        const QString stored = UserDefaults::standardUserDefaults().URLForKey(kFolderKey);
        // The space is stored as %20 and the accented letter as its two UTF-8 bytes, %C3%A9. The
        // search below therefore works only if the URL is decoded back to the path.
        QVERIFY2(stored.startsWith(QStringLiteral("file://localhost/")) && stored.contains(QStringLiteral("My%20Donn%C3%A9es")),
                 qPrintable(stored));

        MultiFileFindController *panel = openPanel(&MultiFileFindController::searchDatafilesInMenu, QStringLiteral("quokka"));
        QVERIFY(panel);
        // Three clicks walk the whole folder: a.nv3 has no hit, c.nv3 gives the first, b.nv3 in
        // the subfolder the second, and the third click finds nothing further and reports the end.
        findNext(panel);
        QCOMPARE(hit(panel), QStringLiteral("c.nv3: quokka"));
        findNext(panel);
        QCOMPARE(hit(panel), QStringLiteral("b.nv3: quokka"));
        findNext(panel);
        QCOMPARE(panel->findWhere()->text(), QStringLiteral("<<Search Completed>>"));

        // The folder scope offers the folder and searches the datafiles in it.
        clickOn(panel->searchDatafilesInFolder());
        QVERIFY(panel->searchDatafilesInFolder()->isEnabled());
        QVERIFY(panel->searchDatafilesInFolder()->isChecked());
        QCOMPARE(panel->folderToSearchIn()->currentText(), QStringLiteral("Sub Folder"));
        panel->findWhat()->setFocus();
        QTest::keyClick(panel->findWhat(), Qt::Key_A, Qt::ControlModifier);
        // Two words that stand together only in b.nv3, so c.nv3, which has the first of them, must
        // not come up.
        QTest::keyClicks(panel->findWhat(), QStringLiteral("quokka zebra"));
        findNext(panel);
        QCOMPARE(hit(panel), QStringLiteral("b.nv3: quokka zebra"));
        QCOMPARE(m_driver->alertMessages(), QStringList());
    }

    void aFolderThatCannotBeReadSaysSo_data()
    {
        QTest::addColumn<QString>("stored");     // "{folder}" the chosen folder; empty: none stored
        QTest::addColumn<QString>("change");     // what happens to the folder before the search
        QTest::addColumn<QString>("informative");
        // "{folder}" is filled in twice in different forms: as a URL in the stored value, as a
        // plain path in the expected text.
        QTest::newRow("gone") << "{folder}" << "remove" << "{folder}\n\nThe folder does not exist.";
        QTest::newRow("a file in its place") << "{folder}" << "file" << "{folder}\n\nIt is not a folder.";
        QTest::newRow("not to be read") << "{folder}" << "no permission"
                                        << "{folder}\n\nYou do not have permission to read it.";
        // The URL names another host, so there is no local path to show and the message gives the
        // URL itself.
        QTest::newRow("on another machine") << "file://server/Datafiles/" << ""
                                            << "file://server/Datafiles/\n\nIt is not a folder on this computer.";
        QTest::newRow("none chosen") << "" << "" << "No Datafiles folder has been chosen.";
    }
    void aFolderThatCannotBeReadSaysSo()
    {
        QFETCH(QString, stored);
        QFETCH(QString, change);
        QFETCH(QString, informative);
        // Permission bits do not stop the superuser, so this row could not produce the error.
        // QSKIP leaves out this row alone.
        if (change == QLatin1String("no permission") && ::geteuid() == 0)
            QSKIP("the superuser reads every folder");
        // The launch gets a good folder, so the chooser is satisfied and the panel can open. Only
        // afterwards is the stored value or the folder changed, which leaves the search as the
        // first to notice.
        launchChoosing(folder());
        stored.replace(QStringLiteral("{folder}"), DatafilesFolder::folderURLForPath(folder()));
        informative.replace(QStringLiteral("{folder}"), folder());
        UserDefaults::standardUserDefaults().setURLForKey(stored, kFolderKey);
        if (change == QLatin1String("remove")) {
            QVERIFY(QDir(folder()).removeRecursively());
        } else if (change == QLatin1String("file")) {
            // The folder has to go first, as a file cannot take its name while it is there. The
            // new file closes when it leaves this block.
            QVERIFY(QDir(folder()).removeRecursively());
            QFile file(folder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (change == QLatin1String("no permission")) {
            // Write permission alone: the folder can be neither listed nor entered.
            QVERIFY(QFile::setPermissions(folder(), QFile::WriteOwner));
        } else if (!change.isEmpty()) {
            // Catches a misspelt row, which would otherwise run with the folder intact.
            QFAIL("unknown change");
        }

        MultiFileFindController *panel = openPanel(&MultiFileFindController::searchDatafilesInMenu, QStringLiteral("quokka"));
        QVERIFY(panel);
        // One answer for each search; the second is queued before the search with the folder
        // scope.
        m_driver->answerAlertButton(QStringLiteral("OK"), kUnreadable);
        findNext(panel);
        // The folder scope stays on offer, and says the same.
        clickOn(panel->searchDatafilesInFolder());
        QVERIFY(panel->searchDatafilesInFolder()->isChecked());
        m_driver->answerAlertButton(QStringLiteral("OK"), kUnreadable);
        findNext(panel);
        // Given back so the temporary folder can be removed. The result is not checked, because in
        // the row "gone" there is nothing left to change.
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(m_driver->alertMessages(), (QStringList{kUnreadable, kUnreadable}));
        for (const TestDriver::ShownAlert &alert : m_driver->alerts()) {
            QCOMPARE(alert.informative, informative);
            // The alert has to hang on the panel as a sheet and not stand as a window of its own.
            QVERIFY2(alert.sheet, "shown on the panel");
        }
        // After the failure the panel can be used again, and no datafile was opened.
        QVERIFY(panel->findNextButton()->isEnabled());
        QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 0);
    }
};

NORVANE_TEST_MAIN(TestDatafilesFolderSearch)
#include "test_datafiles_folder_search.moc"
