// Whether a window may take and save changes: a datafile set to open read-only
// and a shared datafile whose lock another copy holds open read-only, with
// their alerts, the lock button and the status line; the lock file is made
// exclusively, beside the datafile, and removed only by its maker; and no
// command takes a change that the window could not save.

#include "test_fieldtable_support.h"

#include "ActionRouter.h"
#include "EditorStatusBar.h"
#include "FreeformTextView.h"
#include "ListViewSortMenu.h"
#include "LockFile.h"
#include "MenuItem.h"
#include "SubsetSortedData.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

using namespace tabletest;

namespace {

// The three texts are compared whole, after the "locked " that lockState puts in front, so new
// wording in the status line must be matched here letter for letter.
const QString kLockedReason = QStringLiteral("This datafile is locked: changes to it cannot be saved.");
const QString kReadOnlyReason = QStringLiteral("This datafile is read-only: changes to it cannot be saved.");
const QString kPasswordReason = QStringLiteral("This datafile has a password: changes to it cannot be saved.");

// The records as stored, in catalog order: "values / text" each (the write on
// close of a read-only datafile stores its settings and the records as they were).
QString storedRecords(const QString &path)
{
    // Each lookup hands on a null when the one before it failed, so an absent file, a root that is
    // no dictionary, or a missing Records or Catalog all end in the "(unreadable: ...)" text
    // instead of a null being followed.
    const std::optional<plist::Value> root = plist::readFile(path);
    const plist::DictionaryPtr top = root ? root->toDictionary() : nullptr;
    const plist::DictionaryPtr records = top ? top->dictionary(QStringLiteral("Records")) : nullptr;
    const plist::ArrayPtr catalog = top ? top->array(QStringLiteral("Catalog")) : nullptr;
    if (!records || !catalog)
        return QStringLiteral("(unreadable: ") + path + QLatin1Char(')');
    QStringList out;
    // The order comes from the catalog and the contents from Records, looked up by identifier, so
    // a re-sorted catalog changes the result even when no record changed.
    for (const plist::Value &entry : *catalog) {
        const plist::DictionaryPtr e = entry.toDictionary();
        const plist::DictionaryPtr r = e ? records->dictionary(e->value(QStringLiteral("Identifier")).toString()) : nullptr;
        const plist::DictionaryPtr fields = r ? r->dictionary(QStringLiteral("Fields")) : nullptr;
        QStringList values;
        // fieldId counts from 1 here, while fieldValue in the tests below counts from 0. A field
        // without a value adds an empty string, so there are two commas whatever is stored: a
        // record with no fields and the text "t" gives ",, / t".
        for (int f = 1; f <= 3; ++f)
            values.append(fields ? fields->value(fieldId(f)).toString() : QString());
        // A catalog entry whose record is gone reads "(no record)", which keeps it apart from a
        // record whose text is empty.
        out.append(values.join(QLatin1Char(',')) + QStringLiteral(" / ") +
                   (r ? r->value(QStringLiteral("TextString")).toString() : QStringLiteral("(no record)")));
    }
    return out.join(QStringLiteral(" | "));
}

// What a person sees of the window's state: "locked|unlocked <status line>".
QString lockState(EditorWindowController *wc)
{
    // The state is read from what the status bar displays and not from the session. isVisibleTo
    // asks whether the label would show if the window did, so a window that is itself not on
    // screen does not change the answer. A hidden label adds nothing, which makes the result plain
    // "unlocked" even if the label still holds an old text.
    const bool locked = wc->statusBar()->lockImage() == QLatin1String("TB_C_recordlocked");
    QLabel *info = wc->statusBar()->editingRefusedInfo();
    return QString::fromLatin1(locked ? "locked" : "unlocked") +
           (info->isVisibleTo(wc->window()) ? QStringLiteral(" ") + info->text() : QString());
}

}  // namespace

// Each test writes a datafile into the temporary folder, opens it and moves the TestDriver's clock
// instead of waiting. Two moments matter: the opening alert has come by 0.2 seconds, and saving
// becomes possible between 0.9 and 1.1 seconds. Tests of a refusal therefore go past 1.1 seconds
// first; before that a window that may save is still held back too. Results are read from the
// status line, from the session and document, and from the files on disk after the window has
// closed.
class TestProtection : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the unnamed files so that no test meets a datafile or a lock file left by an earlier
    // one.
    int m_files = 0;

    // Returns the full path of the written file. A name is given when the test needs to know it
    // beforehand, as for the lock file named in an alert; otherwise the files are protect1.nv3,
    // protect2.nv3 and so on.
    QString writeSpec(const Datafile &spec, const QString &name = QString())
    {
        const QString file =
            m_dir.filePath(name.isEmpty() ? QStringLiteral("protect%1.nv3").arg(++m_files) : name);
        return write(file, spec);
    }

    // Starts from a new people() on each call and adds the given settings, so the records are the
    // same three whichever protection is being tested.
    static Datafile withSettings(std::initializer_list<std::pair<const char *, plist::Value>> settings)
    {
        Datafile d = people();
        for (const auto &[key, value] : settings)
            d.settings->insert(QString::fromLatin1(key), value);
        return d;
    }

    // A second copy of the program opening the same file: a document of its own.
    static EditorWindowController *openAnotherCopy(const QString &path)
    {
        // The document is made straight from the path and added by hand, which yields a second
        // document with its own session for a file that is already open in this process. Both then
        // deal with the same lock file, as two running copies would.
        DocumentController &controller = DocumentController::sharedDocumentController();
        QString error;
        Document *doc = controller.makeDocumentWithContentsOfURLOfTypeError(path, DatafileDocument::desktopTypeName,
                                                                             &error);
        // The reason goes to the test log; the null returned makes the caller's QVERIFY fail.
        if (!doc) {
            qWarning("cannot read %s: %s", qPrintable(path), qPrintable(error));
            return nullptr;
        }
        controller.addDocument(doc);
        doc->makeWindowControllers();
        doc->showWindows();
        return datafilefixtures::editorOf(qobject_cast<DatafileDocument *>(doc));
    }

    // Closes the window and lets the work that follows finish, so that the datafile and lock file
    // can be examined straight afterwards. The controller may be deleted by then and must not be
    // used again. A QVERIFY that fails in here returns from this helper alone: the test counts as
    // failed, but its caller runs on.
    static void closeWindow(TestDriver &driver, EditorWindowController *wc)
    {
        wc->window()->close();
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        registerEditor();
    }
    // Runs after each test, also after one that failed halfway and left its windows open.
    void cleanup()
    {
        // Has to be undone before the windows close: the check set in whenADatafileCountsAsShared
        // holds a reference to a local list that no longer exists once that test has returned.
        LockFile::setNetworkFileSystemCheck({});
        TestDriver driver;
        closeAll(driver);
    }

    void aReadOnlyDatafile_data()
    {
        QTest::addColumn<bool>("warning");  // "ReadOnlyWarning"
        QTest::newRow("with its warning") << true;
        QTest::newRow("without a warning") << false;
    }
    // The setting alone makes the document read-only; the warning decides just whether the user is
    // told. Both rows must refuse typing and leave the stored records as they were.
    void aReadOnlyDatafile()
    {
        QFETCH(bool, warning);
        TestDriver driver;
        // NetworkShared is on in both rows to show that read-only comes first: a datafile that
        // will not be written needs no lock against other copies.
        const QString path = writeSpec(withSettings({{"ReadOnly", plist::Value(true)},
                                                     {"ReadOnlyWarning", plist::Value(warning)},
                                                     {"NetworkShared", plist::Value(true)}}));
        const QString before = storedRecords(path);
        // The answer is prepared before opening because the alert comes up while the clock runs,
        // with no chance to answer it from here. The row without a warning prepares none.
        if (warning)
            driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("This datafile is set to always open read-only."));
        EditorWindowController *wc = open(path);
        QVERIFY(wc);
        QVERIFY(wc->document()->openedReadOnly());
        QCOMPARE(driver.alerts().size(), 0);
        // The alert comes a moment after the window shows.
        driver.advanceClock(0.2);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), warning ? 1 : 0);
        if (warning) {
            QCOMPARE(driver.alerts().at(0).informative, QStringLiteral("You will not be able to save any changes."));
            QVERIFY(driver.alerts().at(0).sheet);
        }
        // With NetworkShared on as well, no lock file is made.
        QCOMPARE(QFile::exists(path + QStringLiteral(".lock")), false);
        // Together with the 0.2 above this is 1.3 seconds after opening, past the wait at the
        // start, so the lock seen now is due to the setting.
        driver.advanceClock(1.1);
        QCOMPARE(lockState(wc), QStringLiteral("locked ") + kReadOnlyReason);
        // The typed text must not even appear in the view: the check is on the first record's text
        // as stored, and the document must not count as edited either.
        typeIntoFreeformText(wc, QStringLiteral("Hello "));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("Ann met us.\nSecond line."));
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        closeWindow(driver, wc);
        // Records are compared and not the bytes of the file, since closing may still store
        // settings such as the window's.
        QCOMPARE(storedRecords(path), before);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The first window makes the lock and keeps the right to save; the second finds the lock and
    // opens read-only. Closing them in the order second, first shows who removes the lock: it must
    // outlast the second window and go with the first.
    void aSharedDatafileOpenedTwice()
    {
        TestDriver driver;
        const QString path = writeSpec(withSettings({{"NetworkShared", plist::Value(true)}}), QStringLiteral("Addresses.nv3"));
        const QString lock = m_dir.filePath(QStringLiteral("Addresses.nv3.lock"));
        EditorWindowController *first = open(path);
        QVERIFY(first);
        // The lock file holds the path of the program that made it, with no newline after it.
        QCOMPARE(testsupport::fileContents(lock), QCoreApplication::applicationFilePath().toUtf8());
        QVERIFY(first->session().lockedOnOpening());
        QCOMPARE(first->session().globalLockFileName(), lock);
        QCOMPARE(first->document()->openedReadOnly(), false);

        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("This datafile is locked."));
        EditorWindowController *second = openAnotherCopy(path);
        QVERIFY(second);
        QVERIFY(second->document()->openedReadOnly());
        // lockedOnOpening tells whether this session made the lock itself, not whether the
        // datafile is locked. It is false here although the lock exists, and true for the first
        // window.
        QCOMPARE(second->session().lockedOnOpening(), false);
        // One step covers both moments: the alert at the start, and the end of the wait after
        // which the first window must read "unlocked".
        driver.advanceClock(1.2);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        QCOMPARE(driver.alerts().at(0).informative,
                 QStringLiteral("It is already in use, so you will not be able to save any changes.\n\nIf you believe "
                                "that it is not actually in use, you can close this datafile, drag "
                                "\"Addresses.nv3.lock\" to the trash, and reopen this datafile"));
        QCOMPARE(lockState(second), QStringLiteral("locked ") + kLockedReason);
        QCOMPARE(lockState(first), QStringLiteral("unlocked"));
        // The copy that does not hold the lock writes nothing over the file, not even its settings.
        QCOMPARE(second->session().canSaveChanges(), false);
        // Taken after both windows have opened, so anything the first one wrote is already in it.
        // The whole file is compared this time, because settings must not be written either, and
        // the resize gives the second window a changed size that it might otherwise store.
        const QByteArray held = testsupport::fileContents(path);
        second->window()->resize(second->window()->size() + QSize(40, 40));
        closeWindow(driver, second);
        QCOMPARE(testsupport::fileContents(path), held);
        QCOMPARE(QFile::exists(lock), true);
        closeWindow(driver, first);
        QCOMPARE(QFile::exists(lock), false);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Either reason is enough for a lock; with neither there is none. The row with both is not
    // tried.
    void whenADatafileCountsAsShared_data()
    {
        QTest::addColumn<bool>("setting");  // "NetworkShared"
        QTest::addColumn<bool>("network");  // the file lies on a network file system
        QTest::addColumn<bool>("locked");
        QTest::newRow("set to be shared") << true << false << true;
        QTest::newRow("on a network file system") << false << true << true;
        QTest::newRow("neither") << false << false << false;
    }
    void whenADatafileCountsAsShared()
    {
        QFETCH(bool, setting);
        QFETCH(bool, network);
        QFETCH(bool, locked);
        TestDriver driver;
        const QString path = writeSpec(withSettings({{"NetworkShared", plist::Value(setting)}}));
        QStringList asked;
        // Stands in for the real look at the file system, so the test gives the same result
        // wherever the temporary folder lies. It notes each path it is asked about.
        LockFile::setNetworkFileSystemCheck([&asked, network](const QString &file) {
            asked.append(file);
            return network;
        });
        EditorWindowController *wc = open(path);
        QVERIFY(wc);
        QCOMPARE(QFile::exists(path + QStringLiteral(".lock")), locked);
        QCOMPARE(wc->session().lockedOnOpening(), locked);
        // With the setting off, the check must be asked exactly once, and about the datafile, not
        // the lock file. With the setting on the answer is settled already, and the test leaves
        // open whether the check is asked.
        if (!setting)
            QCOMPARE(asked, QStringList{path});
        closeWindow(driver, wc);
        QCOMPARE(QFile::exists(path + QStringLiteral(".lock")), false);
    }

    // A lock that this window did not make must survive it, contents included, even if the program
    // that made it is long gone. The user is told and has to remove it by hand.
    void aLockLeftBehindByAnotherCopyStays()
    {
        TestDriver driver;
        const QString path = writeSpec(withSettings({{"NetworkShared", plist::Value(true)}}));
        const QString lock = path + QStringLiteral(".lock");
        {
            // The inner block closes the file at its end, so the contents are on disk before the
            // datafile is opened.
            QFile other(lock);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("/usr/bin/elsewhere");
        }
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("This datafile is locked."));
        EditorWindowController *wc = open(path);
        QVERIFY(wc);
        driver.advanceClock(0.2);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        // A clone window of the locked datafile asks nothing and leaves the lock alone.
        auto *clone = new EditorWindowController(wc->document());
        wc->document()->addWindowController(clone);
        clone->setIsClone(true);
        clone->prepare();
        clone->showWindow();
        driver.advanceClock(1.2);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alerts().size(), 1);
        closeWindow(driver, clone);
        closeWindow(driver, wc);
        // The contents are compared, not just the file's existence, which would miss a lock that
        // was deleted and made anew with this program's own path.
        QCOMPARE(testsupport::fileContents(lock), QByteArray("/usr/bin/elsewhere"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Failing to make a lock differs from finding one: nobody else is known to hold the datafile,
    // so it opens for changes, without an alert and with just a line in the log.
    void aLockThatCannotBeMadeIsNoLock()
    {
        TestDriver driver;
        // The lock's name is too long for the file system: the datafile opens as usual.
        const QString written = writeSpec(withSettings({{"NetworkShared", plist::Value(true)}}));
        // 251 letters and ".nv3" make 255 characters, the longest name common file systems take.
        // With ".lock" it would be 260, so the datafile can exist but its lock cannot.
        const QString path = m_dir.filePath(QString(251, QLatin1Char('n')) + QStringLiteral(".nv3"));
        QVERIFY(QFile::rename(written, path));
        EditorWindowController *wc = open(path);
        QVERIFY(wc);
        QCOMPARE(wc->session().lockedOnOpening(), false);
        QCOMPARE(wc->document()->openedReadOnly(), false);
        driver.advanceClock(1.2);
        QCOMPARE(driver.alerts().size(), 0);
        QCOMPARE(lockState(wc), QStringLiteral("unlocked"));
        QVERIFY(driver.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Unable to create the lock file")));
    }

    // An untitled document has no path to put a lock beside. Appending ".lock" to the empty path
    // would give a file ".lock" in the current folder, or "/.lock" at the root, and the test looks
    // for both.
    void aDatafileWithoutAFileHasNoLock()
    {
        TestDriver driver;
        QString error;
        Document *untitled = DocumentController::sharedDocumentController().makeUntitledDocumentOfTypeError(
            DatafileDocument::desktopTypeName, &error);
        auto *doc = qobject_cast<DatafileDocument *>(untitled);
        QVERIFY2(doc, qPrintable(error));
        // Set before the window is made, since the lock is dealt with as the window opens; without
        // it there would be no reason to lock and the test would show nothing.
        doc->datafileSettings()->setNetworkShared(true);
        DocumentController::sharedDocumentController().addDocument(doc);
        // Hidden files are listed as well, because a name that starts with a dot would not show up
        // otherwise.
        const QStringList before = QDir::current().entryList(QDir::Files | QDir::Hidden);
        doc->makeWindowControllers();
        EditorWindowController *wc = datafilefixtures::editorOf(doc);
        QVERIFY(wc);
        QCOMPARE(wc->session().globalLockFileName(), QString());
        QCOMPARE(wc->session().lockedOnOpening(), false);
        QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), before);
        QCOMPARE(QFile::exists(QStringLiteral("/.lock")), false);
    }

    void noCommandTakesAChangeTheWindowCannotSave_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("action");
        // Two states by five actions give ten rows, named like "read-only, sortAlpha:".
        for (const char *state : {"password not given", "read-only"}) {
            // The record, field and sort commands of other folders are refused by the same
            // rule (tests/app); these are the window's own.
            for (const char *action : {"sortAlpha:", "sortAsEmailDatesReverse:", "makeThisTheLastRecord:",
                                       "moveAfterRecordNumber:", "sortTasksListHit:"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(state), QLatin1String(action))))
                    << QString::fromLatin1(state) << QString::fromLatin1(action);
        }
    }
    void noCommandTakesAChangeTheWindowCannotSave()
    {
        QFETCH(QString, state);
        QFETCH(QString, action);
        TestDriver driver;
        // Both states start from the same records and differ in one setting. The password is not
        // given at any point, so that datafile stays locked while it is open.
        Datafile spec = people();
        if (state == QLatin1String("password not given"))
            spec.settings->insert(QStringLiteral("Munge"), plist::Value(QStringLiteral("secret")));
        else if (state == QLatin1String("read-only"))
            spec.settings->insert(QStringLiteral("ReadOnly"), plist::Value(true));
        else
            QFAIL("unknown state");
        const QString path = writeSpec(spec);
        const QString before = storedRecords(path);
        EditorWindowController *wc = open(path);
        QVERIFY(wc);
        driver.advanceClock(1.2);
        // The first word is the lock and the rest is the reason: "locked This datafile is ..."
        // splits at the first space, and section from 1 on keeps the later spaces.
        QCOMPARE(lockState(wc).section(QLatin1Char(' '), 0, 0), QStringLiteral("locked"));
        QCOMPARE(lockState(wc).section(QLatin1Char(' '), 1),
                 state == QLatin1String("read-only") ? kReadOnlyReason : kPasswordReason);
        // The menu item is disabled; sent anyway, the command only beeps.
        MenuItem item(QStringLiteral("Command"), action);
        QCOMPARE(item.validate(), false);
        // True means that a target took the command, so the single beep is a refusal by that
        // target and not a command that reached nobody.
        QCOMPARE(ActionRouter::sendAction(action, nullptr, wc->window()), true);
        QCOMPARE(driver.beeps(), 1);
        // Count, first and last record together show a moved or re-sorted record. The records are
        // in alphabetical order already, so for "sortAlpha:" it is the beep and the unedited
        // document that tell.
        QCOMPARE(wc->session().catalog()->count(), qint64(3));
        QCOMPARE(fieldValue(wc->session().recordAtIndex(0), 0), QStringLiteral("Ann Archer"));
        QCOMPARE(fieldValue(wc->session().recordAtIndex(2), 0), QStringLiteral("Cy Cole"));
        QCOMPARE(wc->document()->isDocumentEdited(), false);
        closeWindow(driver, wc);
        QCOMPARE(storedRecords(path), before);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The counterpart to the refusals: the same kind of command on the same records without a
    // protecting setting. It uses the reverse sort because Ann, Bob, Cy is already ascending;
    // reversed, Cy comes first and the change can be seen.
    void commandsWorkWhereChangesCanBeSaved()
    {
        TestDriver driver;
        EditorWindowController *wc = open(writeSpec(people()));
        QVERIFY(wc);
        driver.advanceClock(1.2);
        QCOMPARE(lockState(wc), QStringLiteral("unlocked"));
        MenuItem item(QStringLiteral("Sort"), QStringLiteral("sortAlphaReverse:"));
        QCOMPARE(item.validate(), true);
        QVERIFY(ActionRouter::sendAction(QStringLiteral("sortAlphaReverse:"), nullptr, wc->window()));
        QCOMPARE(fieldValue(wc->session().recordAtIndex(0), 0), QStringLiteral("Cy Cole"));
        QCOMPARE(wc->document()->isDocumentEdited(), true);
        QCOMPARE(driver.beeps(), 0);
    }

    // Even an unprotected datafile cannot be saved right after opening. The steps add up to 0.9
    // and 1.1 seconds, which places the change between them without fixing the exact moment.
    void savingWaitsForTheGate()
    {
        TestDriver driver;
        EditorWindowController *wc = open(writeSpec(people()));
        QVERIFY(wc);
        QCOMPARE(wc->session().canSaveChanges(), false);
        driver.advanceClock(0.9);
        QCOMPARE(wc->session().canSaveChanges(), false);
        driver.advanceClock(0.2);
        QCOMPARE(wc->session().canSaveChanges(), true);
    }
};

NORVANE_TEST_MAIN(TestProtection)
#include "test_protection.moc"
