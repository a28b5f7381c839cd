// The previous session and the auto-open list: quitting stores the open
// datafiles and their shown records, the next launch (a new application
// controller reading the defaults from disk) reopens them there, and the
// auto-open list opens unless datafiles are open and the session is not restored.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "editor/EditorStatusBar.h"
#include "editor/EditorTableController.h"
#include "editor/EditorWindowController.h"
#include "platform/widgets/MenuItem.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// These identify the records One, Two and Three in that order. They are fixed so that the stored
// session list can be compared word for word. Second Datafile.nv3 is a copy of First.nv3, so the
// same three identifiers occur in both.
const QString kR1 = QStringLiteral("5E551010-0000-4000-9000-000000000001");
const QString kR2 = QStringLiteral("5E551010-0000-4000-9000-000000000002");
const QString kR3 = QStringLiteral("5E551010-0000-4000-9000-000000000003");
const QString kSessionKey = QStringLiteral("PreviousSessionList");

// A datafile of three records named One, Two and Three, written by Python's
// plistlib. It opens at its first record by its own settings, so any other
// record shown after a launch was put there by the session.
bool writeDatafile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The script gets the path as argv[1] and the three identifiers as argv[2] to argv[4]. The
    // record at index i is dated day i + 1 of January 2024, so One has the 1st and Three the 3rd.
    const QString script = QStringLiteral(
        "import plistlib, sys, datetime\n"
        "F = '5E551010-0000-4000-8000-00000000F001'\n"
        "ids = sys.argv[2:5]\n"
        "def rec(i, name):\n"
        "    when = datetime.datetime(2024, 1, i + 1, 8, 0, 0)\n"
        "    return {'RecordIdentifier': ids[i], 'Fields': {F: name}, 'TextString': name + ' text',\n"
        "            'RecordCreatedDate': when, 'RecordModifiedDate': when, 'RecordViewedDate': when}\n"
        "d = {'Settings': {'DataFormat': 1, 'DataVersion': 1, 'Mode': 'Basic',\n"
        "                  'OpenToRecord': 1, 'OpenToFirstRecord': True,\n"
        "                  'Fields': [{'Identifier': F, 'Name': 'Name', 'Width': 150.0}]},\n"
        "     'Records': {ids[i]: rec(i, n) for i, n in enumerate(['One', 'Two', 'Three'])},\n"
        "     'Catalog': [{'Identifier': r, 'CurrentlySelected': True, 'PreviouslySelected': True} for r in ids]}\n"
        "plistlib.dump(d, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_XML)\n");
    QByteArray err;
    const int rc = testsupport::runPython(script, {path, kR1, kR2, kR3}, nullptr, &err);
    if (rc != 0)
        qWarning("python: %s", err.constData());
    // Both must hold: the script ended with 0 and the file is there. On a failure the script's
    // error output has already gone to the test log.
    return rc == 0 && QFile::exists(path);
}

// Gives null for a null document, for one without windows and for one whose first window
// controller is of another class, so callers can test a single result.
EditorWindowController *editorOf(Document *document)
{
    if (!document || document->windowControllers().isEmpty())
        return nullptr;
    return qobject_cast<EditorWindowController *>(document->windowControllers().first());
}

// What the window shows: its status line's record number and the Name the Basic table shows.
QString shownIn(Document *document)
{
    EditorWindowController *editor = editorOf(document);
    if (!editor)
        return QStringLiteral("no window");
    // The number comes from the status line and the name from the table, so the two disagree in
    // the result if only one of them followed a move. At the second record it reads "#2 Two".
    QAbstractItemView *basic = editor->editorTableController()->basicTableView();
    return editor->recordNumberButton()->text() + QLatin1Char(' ') +
           basic->model()->index(0, 1).data(Qt::DisplayRole).toString();
}

// Every open datafile as "file name: what it shows", sorted.
QStringList openDatafiles()
{
    QStringList shown;
    // Sorting the lines afterwards makes the comparison independent of the order in which the
    // datafiles were opened.
    for (Document *document : DocumentController::sharedDocumentController().documents())
        shown << QFileInfo(document->fileURL()).fileName() + QStringLiteral(": ") + shownIn(document);
    shown.sort();
    return shown;
}

MenuItem *menuItem(MainController &controller, const QString &action)
{
    // Validating brings the item's enabled state up to date before a caller reads it or triggers
    // the item. The result is null when no item has the action.
    MenuItem *item = controller.mainMenu()->itemWithAction(action);
    if (item)
        item->validate();
    return item;
}

QString fileURLOf(const QString &path)
{
    // Fully encoded, so the space in "Second Datafile.nv3" becomes %20, which is the form the
    // session list stores.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

}  // namespace

// Each MainController stands for one run of the application. Defaults and open documents are
// shared by the whole process, so the tests end one controller and call endProcess() before they
// make the next, and init() and cleanup() clear both between tests.
class SessionTest : public QObject {
    Q_OBJECT

    QString m_folder;  // under the temporary home, so "~" paths reach it
    // Made in init() and dropped in cleanup(). The controllers are locals of the test functions,
    // so they are gone before the driver is.
    std::unique_ptr<TestDriver> m_driver;

    QString pathOf(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    // "{First}" and the like become the datafile's path, "{url:First}" its file URL,
    // "{~First}" its path under "~".
    QString expand(QString text) const
    {
        // Each name a placeholder may use has to be listed here; any other stays in the text as
        // written. The three forms differ right after the brace, so no replacement can hit another
        // form.
        for (const char *name : {"First", "Second Datafile", "Gone", "Link"}) {
            const QString n = QString::fromLatin1(name);
            const QString path = pathOf(n + QStringLiteral(".nv3"));
            text.replace(QStringLiteral("{url:%1}").arg(n), fileURLOf(path));
            // Cuts the home directory off the front and puts "~" there: with the home /home/x,
            // /home/x/session test/First.nv3 becomes ~/session test/First.nv3. This relies on
            // m_folder lying under the home directory.
            text.replace(QStringLiteral("{~%1}").arg(n), QStringLiteral("~") + path.mid(QDir::homePath().size()));
            text.replace(QStringLiteral("{%1}").arg(n), path);
        }
        return text;
    }

    static void setRestore(bool restore)
    {
        // This changes only the defaults in use; tests that need a launch to read it from disk
        // call endProcess() afterwards.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(restore), QStringLiteral("RestorePreviousSession"));
    }

    // The defaults as the next process finds them: written out, then read again from disk.
    static void endProcess()
    {
        // The order matters: resetting first would drop values not yet written. Code after this
        // call asks for the standard defaults again instead of keeping an earlier reference.
        UserDefaults::standardUserDefaults().synchronize();
        UserDefaults::resetStandardUserDefaults();
    }

    // Answers to any alert about unsaved datafiles must be queued before this is called. A failed
    // check here returns from this helper only; the calling test is marked as failed but goes on.
    void quitThroughTheMenu(MainController &controller)
    {
        MenuItem *quit = menuItem(controller, QStringLiteral("quit:"));
        QVERIFY(quit && quit->isEnabled());
        QVERIFY(apptest::applicationEnds([quit] { quit->trigger(); }));
        QCOMPARE(DocumentController::sharedDocumentController().documents(), QList<Document *>());
        // Closed windows and documents may still wait for deleteLater, so they are deleted now,
        // before the caller's controller goes away.
        m_driver->processDeferredDeletes();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The space in the folder's name puts an encoded character into every file URL the tests
        // build.
        m_folder = QDir::homePath() + QStringLiteral("/session test");
        QDir().mkpath(m_folder);
        // Gone.nv3, which expand() also knows, is not created here, so its placeholders name a
        // missing file.
        QVERIFY(writeDatafile(pathOf(QStringLiteral("First.nv3"))));
        // A byte copy, so both datafiles hold the same records and only the file name tells them
        // apart.
        QVERIFY(QFile::copy(pathOf(QStringLiteral("First.nv3")), pathOf(QStringLiteral("Second Datafile.nv3"))));
        QVERIFY(QFile::link(pathOf(QStringLiteral("First.nv3")), pathOf(QStringLiteral("Link.nv3"))));
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }
    void init()
    {
        apptest::resetDefaults();
        m_driver = std::make_unique<TestDriver>();
        // Set after the reset, for every test, and before any controller launches.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
    }
    void cleanup()
    {
        // Documents are closed and their deferred deletes run while the driver still exists to
        // answer or record what closing brings up.
        apptest::closeAllDocuments();
        m_driver->processDeferredDeletes();
        m_driver.reset();
    }

    void quitAndLaunchAgainReopensTheSessionAtItsShownRecords()
    {
        setRestore(true);
        {
            // The block ends this controller before endProcess() and the next launch, as a real
            // quit would.
            MainController controller;
            controller.applicationDidFinishLaunching();
            // With no session stored yet, turning restore on opens nothing by itself.
            QCOMPARE(DocumentController::sharedDocumentController().documents(), QList<Document *>());

            // File > Open of both datafiles; each window moves to another record.
            m_driver->answerOpenPanel({pathOf(QStringLiteral("First.nv3")), pathOf(QStringLiteral("Second Datafile.nv3"))});
            menuItem(controller, QStringLiteral("openDocument:"))->trigger();
            const QList<Document *> documents = DocumentController::sharedDocumentController().documents();
            // Checked before at(0) and at(1) are used.
            QCOMPARE(documents.size(), 2);
            // The two windows go to different records, 2 and 3, neither of them the first. A
            // session that mixed up the datafiles or lost the records would show.
            editorOf(documents.at(0))->session().goToNextRecord();
            editorOf(documents.at(1))->session().goToLastRecord();
            QCOMPARE(openDatafiles(), (QStringList{"First.nv3: #2 Two", "Second Datafile.nv3: #3 Three"}));
            // An untitled datafile has no place in the session.
            controller.createNewImportedDatafile({QStringLiteral("Subject")}, QString(), QStringLiteral("Scratch"));
            // Quitting asks about the unsaved Scratch datafile, so its answer has to be waiting by
            // then.
            m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Scratch"));

            quitThroughTheMenu(controller);
            QCOMPARE(m_driver->unexpected(), QStringList());
        }
        endProcess();

        const plist::ArrayPtr stored = UserDefaults::standardUserDefaults().arrayForKey(kSessionKey);
        QVERIFY(stored);
        QStringList strings;
        for (const plist::Value &v : stored->items())
            strings << v.toString();
        // The list is flat: the file URL of a datafile, then the identifier of its shown record,
        // then the next pair. Two datafiles give four strings, and the untitled one adds none.
        QCOMPARE(strings, (QStringList{expand("{url:First}"), kR2, expand("{url:Second Datafile}"), kR3}));
        // The expected strings above come from the test's own URL helper, so the scheme and the
        // %20 are also checked literally.
        QVERIFY2(strings.at(2).startsWith(QStringLiteral("file:///")), qPrintable(strings.at(2)));
        QVERIFY(strings.at(2).endsWith(QStringLiteral("/Second%20Datafile.nv3")));

        MainController next;
        next.applicationDidFinishLaunching();
        // The datafiles' own settings would open both at record 1, so #2 and #3 can only come from
        // the stored list.
        QCOMPARE(openDatafiles(), (QStringList{"First.nv3: #2 Two", "Second Datafile.nv3: #3 Three"}));
        QCOMPARE(m_driver->unexpected(), QStringList());
    }

    void quittingStoresOnlyDatafilesWithFiles_data()
    {
        QTest::addColumn<bool>("untitledOpen");
        QTest::addColumn<bool>("listExpected");

        // Without open datafiles the key itself goes away; with only an untitled one it stays and
        // holds an array of no items.
        QTest::newRow("nothing open removes the list") << false << false;
        QTest::newRow("only an untitled datafile stores an empty list") << true << true;
    }
    void quittingStoresOnlyDatafilesWithFiles()
    {
        QFETCH(bool, untitledOpen);
        QFETCH(bool, listExpected);
        // An older list is stored first. Otherwise a quit that did not touch the key could pass
        // for one that removed it.
        auto old = plist::Array::make();
        old->append(plist::Value(expand("{url:First}")));
        old->append(plist::Value(kR1));
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(old), kSessionKey);
        setRestore(true);
        {
            MainController controller;
            controller.applicationDidFinishLaunching();
            // The launch has just restored First.nv3 from the older list, so it is closed again to
            // reach the state the row describes.
            apptest::closeAllDocuments();
            m_driver->processDeferredDeletes();
            if (untitledOpen) {
                controller.createNewImportedDatafile({}, QString(), QStringLiteral("Scratch"));
                m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Scratch"));
            }
            quitThroughTheMenu(controller);
        }
        endProcess();
        // Read as a plain value, because a missing key gives null here while an empty list does
        // not, and the rows differ in just that.
        const plist::Value stored = UserDefaults::standardUserDefaults().objectForKey(kSessionKey);
        QCOMPARE(!stored.isNull(), listExpected);
        if (listExpected)
            QCOMPARE(stored.toArray()->size(), 0);

        // The next launch restores nothing.
        MainController next;
        // Neither a missing list nor an empty one may bring First.nv3 back.
        next.applicationDidFinishLaunching();
        QCOMPARE(openDatafiles(), QStringList());
        QCOMPARE(m_driver->unexpected(), QStringList());
    }

    void restoringSkipsWhatCannotBeShown_data()
    {
        QTest::addColumn<QStringList>("session");  // "#5" stands for the integer 5
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("log");

        // The session entry is a URL, but the log names the plain path, so the placeholder is
        // {Gone} and not {url:Gone}.
        const QString gone = QStringLiteral(
            "Unable to open {Gone}: Error The document “Gone.nv3” could not be opened. The file does not exist.");
        QTest::newRow("a moved datafile is logged, the others open")
            << QStringList{"{url:Gone}", kR2, "{url:Second Datafile}", kR3}
            << QStringList{"Second Datafile.nv3: #3 Three"} << QStringList{gone};
        // Entries are read in pairs. The third string has no partner, so Second Datafile.nv3 stays
        // closed although its URL is valid.
        QTest::newRow("a last string without identifier is ignored")
            << QStringList{"{url:First}", kR2, "{url:Second Datafile}"} << QStringList{"First.nv3: #2 Two"}
            << QStringList{};
        // No record in the datafile has this identifier; the datafile still opens, at its first
        // record.
        QTest::newRow("a record that no longer exists shows the first one")
            << QStringList{"{url:First}", "5E551010-0000-4000-9000-000000000099"} << QStringList{"First.nv3: #1 One"}
            << QStringList{};
        QTest::newRow("a window that showed nothing") << QStringList{"{url:First}", ""}
                                                     << QStringList{"First.nv3: #1 One"} << QStringList{};
        QTest::newRow("a localhost file URL") << QStringList{"file://localhost{First}", kR3}
                                             << QStringList{"First.nv3: #3 Three"} << QStringList{};
        // The path part is that of a datafile that exists, so it stays closed because of the URL's
        // kind. The message accordingly lacks the sentence about a missing file.
        QTest::newRow("a URL that names no local file is never opened")
            << QStringList{"https://example.com{First}", kR2} << QStringList{}
            << QStringList{"Unable to open {First}: Error The document “First.nv3” could not be opened."};
        // As pairs: the integer 5 with kR2 has no URL and opens nothing; First.nv3 with the
        // integer 7 has no identifier and shows record 1; Second Datafile.nv3 with kR2 shows
        // record 2. A bad entry keeps its place, so later pairs do not shift.
        QTest::newRow("entries of the wrong type read as missing")
            << QStringList{"#5", kR2, "{url:First}", "#7", "{url:Second Datafile}", kR2}
            << QStringList{"First.nv3: #1 One", "Second Datafile.nv3: #2 Two"} << QStringList{};
    }
    void restoringSkipsWhatCannotBeShown()
    {
        QFETCH(QStringList, session);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, log);
        auto list = plist::Array::make();
        for (const QString &entry : std::as_const(session)) {
            // "#5" is stored as the integer 5; everything else is expanded and stored as a string.
            if (entry.startsWith(QLatin1Char('#')))
                list->append(plist::Value(qint64(entry.mid(1).toLongLong())));
            else
                list->append(plist::Value(expand(entry)));
        }
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(list), kSessionKey);
        setRestore(true);
        endProcess();

        MainController controller;
        controller.applicationDidFinishLaunching();
        QCOMPARE(openDatafiles(), expected);
        QStringList logged;
        // Other log lines are left out, so a row lists only the failures to open, in the order
        // they were logged.
        for (const QString &line : m_driver->logLines())
            if (line.startsWith(QStringLiteral("Unable to open")))
                logged << line;
        QStringList expectedLog;
        for (const QString &line : std::as_const(log))
            expectedLog << expand(line);
        QCOMPARE(logged, expectedLog);
        // Only the log: no alert for a datafile that is gone.
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(m_driver->unexpected(), QStringList());
    }

    void autoOpenList_data()
    {
        // An empty launchedWith means the application starts without a file, and an empty session
        // means no list is stored at all.
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("launchedWith");
        QTest::addColumn<QStringList>("session");
        QTest::addColumn<QStringList>("autoOpen");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("log");

        const QStringList first{"{First}"};
        QTest::newRow("restore off, plain launch opens the list")
            << false << "" << QStringList{} << first << QStringList{"First.nv3: #1 One"} << QStringList{};
        // Compare with the row "restore on, launched with a file opens the list too": the same
        // file and the same list, where only the restore setting decides whether First.nv3 opens
        // as well.
        QTest::newRow("restore off, launched with a file skips the list")
            << false << "{Second Datafile}" << QStringList{} << first << QStringList{"Second Datafile.nv3: #1 One"}
            << QStringList{};
        QTest::newRow("restore off, a stored session is not restored")
            << false << "" << QStringList{"{url:Second Datafile}", kR2} << first << QStringList{"First.nv3: #1 One"}
            << QStringList{};
        QTest::newRow("restore on, launched with a file opens the list too")
            << true << "{Second Datafile}" << QStringList{} << first
            << QStringList{"First.nv3: #1 One", "Second Datafile.nv3: #1 One"} << QStringList{};
        QTest::newRow("restore on, the session and then the list")
            << true << "" << QStringList{"{url:Second Datafile}", kR3} << first
            << QStringList{"First.nv3: #1 One", "Second Datafile.nv3: #3 Three"} << QStringList{};
        // The session has already opened First.nv3 at record 2. The list names it again, which
        // neither opens a second window nor moves it back to record 1.
        QTest::newRow("restore on, a datafile of both keeps the session's record")
            << true << "" << QStringList{"{url:First}", kR2} << first << QStringList{"First.nv3: #2 Two"}
            << QStringList{};
        QTest::newRow("a path under ~") << false << "" << QStringList{} << QStringList{"{~First}"}
                                        << QStringList{"First.nv3: #1 One"} << QStringList{};
        // The link is listed first, yet the datafile appears under its target's name, and the
        // direct path after it adds no second document.
        QTest::newRow("a symbolic link opens its target, once")
            << false << "" << QStringList{} << QStringList{"{Link}", "{First}"} << QStringList{"First.nv3: #1 One"}
            << QStringList{};
        // The message keeps the "~" spelling of the list instead of the full path, and the entry
        // after the missing one still opens.
        QTest::newRow("a missing datafile is logged with its listed path")
            << false << "" << QStringList{} << QStringList{"{~Gone}", "{First}"} << QStringList{"First.nv3: #1 One"}
            << QStringList{"Unable to open {~Gone}: Error The document “Gone.nv3” could not be opened. "
                           "The file does not exist."};
    }
    void autoOpenList()
    {
        QFETCH(bool, restore);
        QFETCH(QString, launchedWith);
        QFETCH(QStringList, session);
        QFETCH(QStringList, autoOpen);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, log);
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        setRestore(restore);
        if (!session.isEmpty()) {
            auto list = plist::Array::make();
            for (const QString &entry : std::as_const(session))
                list->append(plist::Value(expand(entry)));
            defaults.setObjectForKey(plist::Value(list), kSessionKey);
        }
        auto paths = plist::Array::make();
        for (const QString &entry : std::as_const(autoOpen))
            paths->append(plist::Value(expand(entry)));
        // Unlike the session list, this one holds paths and not URLs, one entry for each datafile.
        defaults.setObjectForKey(plist::Value(paths), QStringLiteral("AutoOpenDatafilePaths"));
        endProcess();

        MainController controller;
        // The paths have to be set before launching finishes, since that is when the choice
        // between session, launch files and list is made.
        if (!launchedWith.isEmpty())
            controller.setLaunchPaths({expand(launchedWith)});
        controller.applicationDidFinishLaunching();
        QCOMPARE(openDatafiles(), expected);
        QStringList logged;
        for (const QString &line : m_driver->logLines())
            if (line.startsWith(QStringLiteral("Unable to open")))
                logged << line;
        QStringList expectedLog;
        for (const QString &line : std::as_const(log))
            expectedLog << expand(line);
        QCOMPARE(logged, expectedLog);
        // A listed datafile that is missing is reported in the log alone, so no row may bring up
        // an alert.
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(m_driver->unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(SessionTest)
#include "test_session.moc"
