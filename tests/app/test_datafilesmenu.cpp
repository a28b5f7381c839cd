// The Datafiles folder and the Datafiles menu, built from real folder trees on
// disk: which entries show and how, links and link loops, the fixed items, the
// rebuild after a save, key equivalents, opening, and asking for the folder.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/DatafilesFolder.h"
#include "app/DatafilesMenu.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/WindowTracker.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Writes a single byte and makes the parent folders as needed. That is enough for tests of the
// listing, which goes by names; tests that open a datafile copy a real one with copyDatafile().
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The target comes first, as in QFile::link. The folders around the link are made, the target is
// not.
void link(const QString &target, const QString &at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    QVERIFY(QFile::link(target, at));
}

// The items below the fixed ones: "title" or "title[items]", with " ^3" for a key equivalent.
QString describe(QMenu *menu, int skip)
{
    // The skip counts raw actions, separators included, and applies to the outermost menu alone;
    // submenus are described from their first action. An item "a" with key 3 beside a folder "B"
    // holding "x" gives "a ^3; B[x]".
    QStringList parts;
    const auto actions = menu->actions();
    for (qsizetype i = skip; i < actions.size(); ++i) {
        QAction *a = actions.at(i);
        if (a->isSeparator())
            continue;
        QString part = a->text();
        if (QMenu *sub = a->menu<QMenu *>())
            part += QLatin1Char('[') + describe(sub, 0) + QLatin1Char(']');
        if (auto *item = qobject_cast<MenuItem *>(a); item && !item->keyEquivalent().isEmpty())
            part += QStringLiteral(" ^") + item->keyEquivalent();
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

// Looks at the top level only, takes the first item with exactly this title, and returns nullptr
// when there is none, which callers check before use.
MenuItem *itemTitled(QMenu *menu, const QString &title)
{
    for (QAction *a : menu->actions()) {
        if (auto *item = qobject_cast<MenuItem *>(a); item && item->text() == title)
            return item;
    }
    return nullptr;
}

// One entry of the HotKeySettings list. The digit goes in twice, as mode and as key equivalent;
// the path is stored just as given, so a test can pass a plain path, a tilde path or a file URL.
plist::DictionaryPtr hotKey(const QString &digit, const QString &path)
{
    auto entry = plist::Dictionary::make();
    entry->insert(QStringLiteral("Mode"), plist::Value(digit));
    entry->insert(QStringLiteral("Path"), plist::Value(path));
    entry->insert(QStringLiteral("KeyEquivalent"), plist::Value(digit));
    return entry;
}

}  // namespace

// Each test lays out files below root(), has the menu built by setupDatafilesMenu() or by an
// activation, and compares shown(), a one-line description of the result. init() leaves a launched
// controller pointing at an empty Datafiles folder. Changes on disk do not reach the menu until a
// rebuild, so the order of files first and build second matters throughout.
class DatafilesMenuTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;

    // The Datafiles folder is one level below the temporary folder, which leaves room beside it
    // for link targets and other folders that must not show by themselves.
    QString root() const { return m_dir->path() + QStringLiteral("/Datafiles"); }
    QString elsewhere() const { return m_dir->path() + QStringLiteral("/elsewhere"); }
    QMenu *menu() const { return m_controller->datafilesMenu(); }
    // Leaves out the three fixed items at the top; the separator after them is dropped by
    // describe().
    QString shown() const { return describe(menu(), 3); }

    // Changes the stored folder only. The menu stays as it was until it is rebuilt.
    void useFolder(const QString &path)
    {
        UserDefaults::standardUserDefaults().setURLForKey(DatafilesFolder::folderURLForPath(path),
                                                          QStringLiteral("DatafilesFolderURL"));
    }

    // The tree the menu tests share.
    void makeTree()
    {
        // What shows of this tree is alpha, Beta with x, gamma.nvm, Link, My.Notes, and Shortcut
        // with f. The other entries are each left out for a reason of their own, noted where it is
        // not plain.
        touch(root() + "/alpha.nv3");
        touch(root() + "/Beta/x.nv3");
        touch(root() + "/gamma.nvm");
        touch(root() + "/.hidden/y.nv3");
        // Holds no datafile at any level, so neither this folder nor the one inside it gets a
        // submenu.
        touch(root() + "/Empty/note.txt");
        touch(root() + "/Empty/Deeper/note.txt");
        // A folder with a package extension is not entered, although there is a datafile in it.
        touch(root() + "/Pkg.rtfd/z.nv3");
        // Left out because the extension has to match in case as well.
        touch(root() + "/UPPER.NV3");
        touch(root() + "/My.Notes.nv3");
        touch(root() + "/notes.txt");
        // Nothing but the extension: a hidden file without a name to show.
        touch(root() + "/.nv3");
        touch(elsewhere() + "/Real.nv3");
        touch(elsewhere() + "/Folder/f.nv3");
        // The targets lie outside the Datafiles folder, so these two can show only by way of their
        // links.
        link(elsewhere() + "/Real.nv3", root() + "/Link.nv3");
        link(elsewhere() + "/Folder", root() + "/Shortcut");
        // Links back up the tree: to the Datafiles folder itself and to the folder holding the link.
        link(root(), root() + "/Beta/Loop");
        link(root() + "/Beta", root() + "/Beta/Self");
    }

private Q_SLOTS:
    void init()
    {
        apptest::resetDefaults();
        apptest::useTestWindows();
        m_dir = std::make_unique<QTemporaryDir>();
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        // The launch step runs before the test's folder exists and is stored. The items of that
        // folder therefore appear only when a test builds the menu or activates the application.
        m_controller->applicationDidFinishLaunching();
        // Made empty, so an activation finds the folder and does not ask for one.
        QDir().mkpath(root());
        useFolder(root());
    }
    void cleanup()
    {
        apptest::closeAllDocuments();
        m_controller.reset();
        // Read after the controller is gone, so alerts or panels from its teardown count as well;
        // the driver has to live until then.
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        m_dir.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void showsTheFolderTree()
    {
        makeTree();
        m_controller->setupDatafilesMenu();
        // The two links in Beta lead back to folders already being listed, so Beta shows x and
        // nothing else.
        QCOMPARE(shown(), QStringLiteral("alpha; Beta[x]; gamma.nvm; Link; My.Notes; Shortcut[f]"));

        MenuItem *alpha = itemTitled(menu(), QStringLiteral("alpha"));
        QVERIFY(alpha);
        QCOMPARE(alpha->actionName(), QStringLiteral("openFromDatafileMenu:"));
        QCOMPARE(alpha->target(), m_controller.get());
        QCOMPARE(alpha->representedObject().toString(), root() + "/alpha.nv3");
        // Without an entry in the hot key settings an item has no shortcut.
        QCOMPARE(alpha->shortcut(), QKeySequence());
        // A link shows under its own name and stands for its target.
        MenuItem *linked = itemTitled(menu(), QStringLiteral("Link"));
        QVERIFY(linked);
        // The canonical path is compared because the temporary folder may itself be reached
        // through a link, which following this one resolves too.
        QCOMPARE(linked->representedObject().toString(), QFileInfo(elsewhere() + "/Real.nv3").canonicalFilePath());
    }

    void treeEntries()
    {
        touch(root() + "/a.nv3");
        touch(root() + "/Sub/b.nvm");
        QMenu scratch;
        auto entries = plist::Array::make();
        // Fills a menu and an array in one pass. The array carries the same tree as data, which
        // can be compared as text.
        QCOMPARE(m_controller->scanDirectoryIntoMenuAndArray(root(), &scratch, entries), 2);
        // A datafile has a name and a path; a folder has its items and the group mark but no path.
        // The name here drops the extension of b.nvm, while the menu title of such a file keeps
        // it. Both places marked %1 take the root.
        QCOMPARE(plist::Value(entries).debugString(),
                 QStringLiteral("({Name = \"a\"; Path = \"%1/a.nv3\"}, "
                                "{Name = \"Sub\"; Items = ({Name = \"b\"; Path = \"%1/Sub/b.nvm\"}); IsGroup = \"YES\"})")
                     .arg(root()));
    }

    void listingOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        // A comparison by character code would put Beta first, as capitals come before small
        // letters.
        QTest::newRow("case-insensitive") << QStringList{"gamma.nv3", "Beta.nv3", "alpha.nv3"} << "alpha; Beta; gamma";
        // Folders and files are sorted together by name, not in separate blocks.
        QTest::newRow("folders among files") << QStringList{"b.nv3", "A/x.nv3", "c/y.nv3"} << "A[x]; b; c[y]";
        QTest::newRow("only the last extension goes") << QStringList{"Tax.2024.nv3"} << "Tax.2024";
        // Three names fall out here: two for the case of their extension, and d.nv3x for the extra
        // letter. A datafile ending in .nvm keeps that in its title, unlike .nv3.
        QTest::newRow("extension is exact") << QStringList{"a.nv3", "b.NV3", "c.Nvm", "d.nv3x", "e.nvm"} << "a; e.nvm";
    }
    void listingOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        for (const QString &n : names)
            touch(root() + QLatin1Char('/') + n);
        m_controller->setupDatafilesMenu();
        QCOMPARE(shown(), expected);
    }

    void linkLoopsEndOnce()
    {
        // Two folders linked into each other, reached through links of the Datafiles folder.
        touch(elsewhere() + "/A/a.nv3");
        touch(elsewhere() + "/B/b.nv3");
        link(elsewhere() + "/B", elsewhere() + "/A/toB");
        link(elsewhere() + "/A", elsewhere() + "/B/toA");
        // The only way in from the Datafiles folder. Both folders lie outside it, so whatever
        // shows has come through this link.
        link(elsewhere() + "/A", root() + "/A");
        m_controller->setupDatafilesMenu();
        // A is entered once; inside it B once; B's link back to A is not followed again.
        QCOMPARE(shown(), QStringLiteral("A[a; toB[b]]"));
    }

    void linksThatAreNoLoopShow_data()
    {
        QTest::addColumn<QStringList>("files");  // under the Datafiles folder; "~/..." under elsewhere()
        QTest::addColumn<QStringList>("links");  // "link -> target", placed the same way
        QTest::addColumn<QString>("expected");
        // A folder is followed each time it is reached by a separate way. Remembering all folders
        // ever visited would leave the second link out; only those on the way down to the current
        // one may end the walk.
        QTest::newRow("two links to one folder")
            << QStringList{"~/Folder/f.nv3"} << QStringList{"One -> ~/Folder", "Two -> ~/Folder"} << "One[f]; Two[f]";
        QTest::newRow("a link to a folder listed before it")
            << QStringList{"Shared/s.nv3"} << QStringList{"Work/ToShared -> Shared"} << "Shared[s]; Work[ToShared[s]]";
        QTest::newRow("a link to a folder listed after it")
            << QStringList{"Zed/z.nv3"} << QStringList{"Alpha/ToZed -> Zed"} << "Alpha[ToZed[z]]; Zed[z]";
        // Up leads round to B, whose Inner is already in the chain: that one is the loop.
        QTest::newRow("a loop through a real folder ends at that folder")
            << QStringList{"A/a.nv3", "B/b.nv3", "B/Inner/i.nv3"} << QStringList{"A/ToInner -> B/Inner", "B/Inner/Up -> B"}
            << "A[a; ToInner[i; Up[b]]]; B[b; Inner[i]]";
    }
    void linksThatAreNoLoopShow()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, links);
        QFETCH(QString, expected);
        // Turns the short form of the rows into a path. From "~/Folder" only the tilde is cut, and
        // the slash that stays joins the rest to elsewhere(); other names go below root().
        const auto place = [this](const QString &path) {
            return path.startsWith(QLatin1String("~/")) ? elsewhere() + path.mid(1) : root() + QLatin1Char('/') + path;
        };
        // Files come before links, so the folders the links point to exist by then.
        for (const QString &file : files)
            touch(place(file));
        for (const QString &spec : links) {
            // A row reads link first and target second, the reverse of the arguments of link(),
            // which is why the parts are swapped below.
            const QStringList parts = spec.split(QStringLiteral(" -> "));
            QCOMPARE(parts.size(), 2);
            link(place(parts.at(1)), place(parts.at(0)));
        }
        m_controller->setupDatafilesMenu();
        QCOMPARE(shown(), expected);
    }

    void depthLimit()
    {
        QString deep = root();
        // Five levels deeper than the builder goes. The only datafile lies past the limit, so the
        // folders above it count as empty and the whole chain is left out, while the file at the
        // top still shows.
        for (int i = 0; i < DatafilesMenuBuilder::maximumDepth + 5; ++i)
            deep += QStringLiteral("/d");
        touch(deep + "/bottom.nv3");
        touch(root() + "/top.nv3");
        m_controller->setupDatafilesMenu();
        QCOMPARE(shown(), QStringLiteral("top"));
    }

    void fixedItemsSurviveRebuilds()
    {
        makeTree();
        // Keeps the action pointers, not just the titles: a rebuild has to leave these very
        // objects in place and not make equal ones.
        const QList<QAction *> fixed = menu()->actions().mid(0, 3);
        QStringList titles;
        for (QAction *a : fixed)
            titles << a->text();
        QCOMPARE(titles, (QStringList{"Datafile Hot Keys...", "Change Datafiles Folder...", "Show Datafiles Folder"}));
        m_controller->setupDatafilesMenu();
        // Measured after the first build. Another build and an activation must end at the same
        // count, which fails if old items stay or a separator is added each time.
        const qsizetype size = menu()->actions().size();
        m_controller->setupDatafilesMenu();
        m_controller->applicationDidBecomeActive();
        QCOMPARE(menu()->actions().mid(0, 3), fixed);
        QCOMPARE(menu()->actions().size(), size);
        QVERIFY(menu()->actions().at(3)->isSeparator());
    }

    void rebuiltAfterASave()
    {
        const QString path = root() + "/Saved.nv3";
        // A real datafile, since this one is opened and saved and not merely listed.
        QVERIFY(apptest::copyDatafile(path));
        m_controller->setupDatafilesMenu();
        QCOMPARE(shown(), QStringLiteral("Saved"));

        // Put there behind the application's back. Its title shows whether a rebuild has happened,
        // because the saved file is in the menu either way.
        touch(root() + "/Arrived.nv3");
        Document *document = nullptr;
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [&](Document *d, bool, const QString &) { document = d; });
        // Filled in by the callback, which has to have run before the call above returns.
        QVERIFY(document);
        // Marks the document as edited before it is saved.
        document->updateChangeCount(Document::ChangeType::Done);
        document->saveDocument(nullptr);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(shown(), QStringLiteral("Saved"));  // not before its timer
        // The save only starts a timer for the rebuild. Moving the driver's clock by 0.1 is enough
        // to bring it due.
        m_driver->advanceClock(0.1);
        QCOMPARE(shown(), QStringLiteral("Arrived; Saved"));
    }

    void hotKeyEquivalents_data()
    {
        QTest::addColumn<QString>("entryPath");  // "~" home, "$" the temporary folder
        QTest::addColumn<QString>("datafile");
        QTest::addColumn<QString>("expected");
        // The two datafiles named here are never created. The rows that match do so on paths whose
        // last part does not exist, so the comparison cannot depend on the file being there.
        QTest::newRow("same path") << "$/Datafiles/a.nv3" << "$/Datafiles/a.nv3" << "3";
        QTest::newRow("other path") << "$/Datafiles/b.nv3" << "$/Datafiles/a.nv3" << "";
        QTest::newRow("through a link") << "$/linked/a.nv3" << "$/Datafiles/a.nv3" << "3";
        QTest::newRow("file URL form") << "file://localhost$/Datafiles/My%20File.nv3" << "$/Datafiles/My File.nv3" << "3";
        QTest::newRow("file URL form with an accent")
            << "file://localhost$/Datafiles/Donn%C3%A9es.nv3" << "$/Datafiles/Donn\u00e9es.nv3" << "3";
        QTest::newRow("file URL form through a link") << "file://$/linked/a.nv3" << "$/Datafiles/a.nv3" << "3";
        // Only the datafile's path gets its tilde replaced below. The entry keeps it, so the code
        // under test has to expand it.
        QTest::newRow("tilde") << "~/HotKeyTest/a.nv3" << "~/HotKeyTest/a.nv3" << "3";
    }
    void hotKeyEquivalents()
    {
        QFETCH(QString, entryPath);
        QFETCH(QString, datafile);
        QFETCH(QString, expected);
        link(root(), m_dir->path() + "/linked");
        // The canonical form has no links in it, which leaves "linked" as the only one between the
        // two paths.
        const QString real = QFileInfo(m_dir->path()).canonicalFilePath();
        entryPath.replace(QLatin1Char('$'), real);
        datafile.replace(QLatin1Char('$'), real).replace(QLatin1Char('~'), QDir::homePath());
        auto settings = plist::Array::make();
        settings->append(plist::Value(hotKey(QStringLiteral("3"), entryPath)));
        QCOMPARE(DatafilesMenu::hotKeyEquivalentForPath(settings, datafile), expected);
    }

    void hotKeysInTheMenu()
    {
        touch(root() + "/alpha.nv3");
        touch(root() + "/gamma.nvm");
        touch(root() + "/My File.nv3");
        auto settings = plist::Array::make();
        settings->append(plist::Value(hotKey(QStringLiteral("3"), root() + "/alpha.nv3")));
        // An older list giving 3 to another datafile too: the first datafile in the menu keeps it.
        settings->append(plist::Value(hotKey(QStringLiteral("3"), root() + "/gamma.nvm")));
        settings->append(plist::Value(hotKey(QStringLiteral("0"), QStringLiteral("file://localhost") + root() +
                                                                       QStringLiteral("/My%20File.nv3"))));
        // Stored before the build, as the key equivalents are given out while the menu is made.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(settings), QStringLiteral("HotKeySettings"));
        m_controller->setupDatafilesMenu();
        QCOMPARE(shown(), QStringLiteral("alpha ^3; gamma.nvm; My File ^0"));
        // The digit alone is stored; the Control modifier is added when the item gets its
        // shortcut.
        QCOMPARE(itemTitled(menu(), QStringLiteral("alpha"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    }

    void hotKeyOpensTheDatafile()
    {
        const QString path = root() + "/alpha.nv3";
        QVERIFY(apptest::copyDatafile(path));
        auto settings = plist::Array::make();
        // Stored in the form abbreviateWithTilde() gives, while the document is later looked up by
        // its full path.
        settings->append(plist::Value(hotKey(QStringLiteral("3"), DatafilesFolder::abbreviateWithTilde(path))));
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(settings), QStringLiteral("HotKeySettings"));
        m_controller->setupDatafilesMenu();

        QMainWindow window;
        // A shortcut works only in an active window that has the menu, so the menu is installed
        // and the window brought to the front and waited for before the key is sent.
        m_controller->installMainMenu(&window);
        WindowTracker::shared().makeKeyAndOrderFront(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
        // Tried repeatedly, since the document may not be open yet when the key click returns.
        QTRY_VERIFY(DocumentController::sharedDocumentController().documentForURL(path));
    }

    void openingFailureOnlyLogs()
    {
        touch(root() + "/bad.nv3");  // one byte: no datafile
        m_controller->setupDatafilesMenu();
        MenuItem *bad = itemTitled(menu(), QStringLiteral("bad"));
        QVERIFY(bad);
        bad->trigger();
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(DocumentController::sharedDocumentController().documents(), QList<Document *>());
        bool logged = false;
        // Only the start of the line is compared, up to the word "Error"; what follows depends on
        // the failure.
        for (const QString &line : m_driver->logLines())
            logged = logged || line.startsWith(QStringLiteral("Unable to open %1/bad.nv3: Error ").arg(root()));
        QVERIFY2(logged, qPrintable(m_driver->logLines().join(QLatin1Char('\n'))));
    }

    void asksForAMissingFolder()
    {
        const QString missing = m_dir->path() + "/not there";
        // Never made, and not the default folder either, so the panel comes without a proposal
        // before it.
        useFolder(missing);
        const QString chosen = m_dir->path() + "/Chosen";
        touch(chosen + "/c.nv3");
        // Has to be queued before the activation, which opens the panel and uses the answer before
        // it returns.
        m_driver->answerOpenPanel({chosen});
        m_controller->applicationDidBecomeActive();
        QCOMPARE(m_driver->panels().size(), 1);
        const TestDriver::ShownPanel &panel = m_driver->panels().first();
        QCOMPARE(panel.kind, SavePanel::Kind::Open);
        QCOMPARE(panel.prompt, QStringLiteral("Select"));
        QCOMPARE(panel.message, QStringLiteral("Select Your Datafiles Folder (Shown in the Popup Menu)."));
        QCOMPARE(UserDefaults::standardUserDefaults().URLForKey(QStringLiteral("DatafilesFolderURL")),
                 DatafilesFolder::folderURLForPath(chosen));
        // No build is asked for here: choosing the folder has already rebuilt the menu.
        QCOMPARE(shown(), QStringLiteral("c"));
        m_controller->applicationDidBecomeActive();
        QCOMPARE(m_driver->panels().size(), 1);  // asked once
    }

    void cancelledChooserAsksAgainNextTime()
    {
        touch(root() + "/kept.nv3");
        m_controller->setupDatafilesMenu();
        // Takes the stored folder away after the menu was built, so there are items that could be
        // lost.
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("DatafilesFolderURL"));
        m_driver->cancelPanel();
        m_controller->applicationDidBecomeActive();
        QCOMPARE(m_driver->panels().size(), 1);
        // Both lines have to be in the log. QStringList::contains() compares whole lines, so other
        // text around them would not match.
        QVERIFY2(m_driver->logLines().contains(QStringLiteral("directoryURL is nil - 2")),
                 qPrintable(m_driver->logLines().join(QLatin1Char('\n'))));
        QVERIFY2(m_driver->logLines().contains(QStringLiteral("directoryURL is nil - 1")),
                 qPrintable(m_driver->logLines().join(QLatin1Char('\n'))));
        QCOMPARE(shown(), QStringLiteral("kept"));  // the menu keeps its items
        // A new answer for the second activation: cancelling stores nothing, so the question comes
        // again.
        m_driver->cancelPanel();
        m_controller->applicationDidBecomeActive();
        QCOMPARE(m_driver->panels().size(), 2);
    }

    void changingTheFolder_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("change it") << "Change It";
        QTest::newRow("cancel") << "Cancel";
    }
    void changingTheFolder()
    {
        QFETCH(QString, answer);
        touch(root() + "/old.nv3");
        const QString other = m_dir->path() + "/Other";
        touch(other + "/new.nv3");
        m_controller->setupDatafilesMenu();
        m_driver->answerAlertButton(answer, QStringLiteral("Are you sure you want to change your Datafiles folder?"));
        // Queued for the one row that gets as far as the panel. In the other, the alert's Cancel
        // has to end the matter with no panel shown.
        if (answer == QLatin1String("Change It"))
            m_driver->answerOpenPanel({other});
        MenuItem *change = m_controller->mainMenu()->itemWithAction(QStringLiteral("resetDatafilesFolder:"));
        QVERIFY(change);
        change->trigger();
        const TestDriver::ShownAlert &alert = m_driver->alerts().first();
        QCOMPARE(alert.informative,
                 QStringLiteral("If you change it, be sure to move or copy any datafiles into the new Datafiles folder."));
        QCOMPARE(alert.buttons, (QStringList{"Change It", "Cancel"}));
        const bool changed = answer == QLatin1String("Change It");
        QCOMPARE(m_driver->panels().size(), changed ? 1 : 0);
        // The menu follows at once, without a build from the test: "new" from the other folder, or
        // "old" when nothing was changed.
        QCOMPARE(shown(), changed ? QStringLiteral("new") : QStringLiteral("old"));
        QVERIFY(QFileInfo::exists(root() + "/old.nv3"));  // nothing is moved
    }

    void revealsTheFolder()
    {
        MenuItem *show = m_controller->mainMenu()->itemWithAction(QStringLiteral("revealDatafilesFolderInFinder:"));
        QVERIFY(show);
        show->trigger();
        // Exactly one entry, the folder itself and not the files in it.
        QCOMPARE(m_driver->revealedFiles(), QStringList{root()});
    }

    void activationRestoresTheFirstWindow_data()
    {
        QTest::addColumn<bool>("secondMinimized");
        QTest::addColumn<bool>("firstRestored");
        // The first window comes back only when no window is left on screen; one that is still
        // shown is enough to leave the others minimised.
        QTest::newRow("all minimised") << true << true;
        QTest::newRow("one still shown") << false << false;
    }
    void activationRestoresTheFirstWindow()
    {
        QFETCH(bool, secondMinimized);
        QFETCH(bool, firstRestored);
        QList<QWidget *> windows;
        for (const char *name : {"/one.nv3", "/two.nv3"}) {
            const QString path = root() + QLatin1String(name);
            QVERIFY(apptest::copyDatafile(path));
            DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
                path, true, [&](Document *d, bool, const QString &) {
                    // A failed check in here leaves the callback only, so the number of windows is
                    // checked again after the loop.
                    QVERIFY(d);
                    windows << d->windowControllers().first()->window();
                });
        }
        QCOMPARE(windows.size(), 2);
        windows.at(0)->showMinimized();
        if (secondMinimized)
            windows.at(1)->showMinimized();
        // Minimising may take effect later, and an activation before that would still find the
        // window on screen.
        QTRY_VERIFY(windows.at(0)->isMinimized());
        m_controller->applicationDidBecomeActive();
        QTRY_COMPARE(!windows.at(0)->isMinimized(), firstRestored);
        // In neither row may the activation touch the second window.
        QCOMPARE(windows.at(1)->isMinimized(), secondMinimized);
        // The test never builds the menu itself; both titles got there through the calls above.
        QCOMPARE(shown(), QStringLiteral("one; two"));
    }
};

NORVANE_TEST_MAIN(DatafilesMenuTest)
#include "test_datafilesmenu.moc"
