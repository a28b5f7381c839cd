// Quitting and Close All: the confirmation, the closing order (read-only
// datafiles first, unchanged ones without a question, the rest with their save
// question), a cancelled question abandoning the quit, and the items' validation.
// A quit counts only when the application's event loop ends, as main() would
// see it; and every state a person can quit from ends the application.

#include "AppTestSupport.h"
#include "DatafileFixtures.h"
#include "TestDriver.h"

#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "editor/FreeformTextView.h"
#include "platform/BackgroundRelease.h"
#include "platform/widgets/MenuBuilder.h"
#include "platform/widgets/MenuItem.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Sheets.h"
#include "platform/WriteQueue.h"
#include "platform/plist/AtomicFile.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray digestOf(const QString &path)
{
    return QCryptographicHash::hash(testsupport::fileContents(path), QCryptographicHash::Sha1);
}

class ActionItem : public ValidatedItem {
public:
    explicit ActionItem(const QString &action) : m_action(action) {}
    QString action() const override { return m_action; }
    int tag() const override { return 0; }
    QString title() const override { return QString(); }
    void setTitle(const QString &) override {}
    QObject *itemObject() const override { return nullptr; }

private:
    QString m_action;
};

// A window that will not close (as one that first waits for another window of its own).
class StubbornWindow : public apptest::TestDatafileWindow {
public:
    using TestDatafileWindow::TestDatafileWindow;

protected:
    bool windowShouldClose() override { return false; }
};

}  // namespace

class QuitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;
    QStringList m_events;  // what closed, in order, and the notification
    QObject m_observerContext;

    Document *open(const QString &name)
    {
        const QString path = m_dir->path() + QLatin1Char('/') + name + QStringLiteral(".nv3");
        if (!apptest::copyDatafile(path))
            return nullptr;
        Document *document = nullptr;
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, true, [&](Document *d, bool, const QString &) { document = d; });
        if (document) {
            connect(document, &Document::documentWillClose, this, [this, name] { m_events << name; });
            m_controller->setOpenDatafileCount(m_controller->openDatafileCount() + 1);
        }
        return document;
    }

    // An edited datafile E, an unchanged one U and a read-only one R, opened in that order.
    QList<Document *> openThree()
    {
        Document *e = open(QStringLiteral("E"));
        Document *u = open(QStringLiteral("U"));
        Document *r = open(QStringLiteral("R"));
        if (!e || !u || !r)
            return {};
        e->updateChangeCount(Document::ChangeType::Done);
        static_cast<DatafileDocument *>(r)->setOpenedReadOnly(true);
        r->updateChangeCount(Document::ChangeType::Done);  // read-only: its changes are never asked about
        return {e, u, r};
    }

    MenuItem *item(const char *action) const
    {
        return m_controller->mainMenu()->itemWithAction(QLatin1String(action));
    }

    // The three-record datafile in a real editor window, shown, active and past
    // the password gate (so it may save).
    EditorWindowController *openInEditor(const QString &name)
    {
        EditorWindowController::registerWithDocuments();
        const QString path = m_dir->filePath(name + QStringLiteral(".nv3"));
        if (!apptest::copyDatafile(path, QStringLiteral("editor/three-records.nv3")))
            return nullptr;
        EditorWindowController *wc = datafilefixtures::openEditor(path);
        if (!wc)
            return nullptr;
        m_driver->advanceClock(1.1);
        wc->showWindow();
        if (!QTest::qWaitForWindowActive(wc->window()))
            qWarning("the window of %s never became active", qPrintable(path));
        return wc;
    }

    static void typeInto(EditorWindowController *wc, const QString &text)
    {
        FreeformTextView *view = wc->freeformTextView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, text);
    }

    static void pressQuit(QWidget *window)
    {
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    }

    static bool fileHolds(const QString &path, const QString &text)
    {
        return testsupport::fileContents(path).contains(text.toUtf8());
    }

    // A cancelled quit is over once the application no longer waits for an answer.
    bool quitAbandoned() const
    {
        return QTest::qWaitFor([this] { return !m_controller->isTerminating(); });
    }

    void quitBy(const QString &how, QWidget *window)
    {
        if (how == QLatin1String("Ctrl+Q")) {
            pressQuit(window);
        } else if (how == QLatin1String("menu item")) {
            auto *main = qobject_cast<QMainWindow *>(window);
            MenuItem *quit = main ? MenuBuilder::itemWithAction(main->menuBar(), QStringLiteral("quit:")) : nullptr;
            QVERIFY(quit);
            QVERIFY(quit->validate());
            quit->trigger();
        } else if (how == QLatin1String("close box")) {
            window->close();
        } else {
            QFAIL("unknown way of quitting");
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As main() does: the editor's and the command folders' menu items join
        // every application controller made after this.
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }
    void init()
    {
        apptest::resetDefaults();
        apptest::useTestWindows();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY2(m_dir->isValid(), qPrintable(m_dir->errorString()));
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->launch();
        m_driver->fireDueTimers();
        QVERIFY(m_controller->menuHostWindow());
        m_events.clear();
        NotificationCenter::defaultCenter().addObserver(&m_observerContext, QStringLiteral("AllDatafilesClosed"), nullptr,
                                                        [this](const Notification &) { m_events << "AllDatafilesClosed"; });
    }
    void cleanup()
    {
        // The test program goes on after a quit, unlike the application.
        BackgroundRelease::keepUntilExit(false);
        WriteQueue::holdWrites(false);
        AtomicFile::simulateDiskFullAfter(-1);
        QVERIFY(WriteQueue::waitForAll(10000));
        NotificationCenter::defaultCenter().removeObserver(&m_observerContext);
        apptest::closeAllDocuments();
        m_controller.reset();
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
        m_dir.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void closingOrderOnQuit_data()
    {
        QTest::addColumn<QString>("answer");  // to the edited datafile's save question
        QTest::addColumn<bool>("quits");
        QTest::newRow("don't save") << "Don't Save" << true;
        QTest::newRow("save") << "Save" << true;
        QTest::newRow("cancel abandons the quit") << "Cancel" << false;
    }
    void closingOrderOnQuit()
    {
        QFETCH(QString, answer);
        QFETCH(bool, quits);
        const QList<Document *> docs = openThree();
        QCOMPARE(docs.size(), 3);
        QPointer<Document> edited = docs.at(0);
        const QString editedPath = edited->fileURL();
        const QByteArray before = digestOf(editedPath);
        m_controller->setLastDatafileClosing(true);

        m_driver->answerAlertButton(answer, QStringLiteral("Do you want to save the changes"));
        if (quits) {
            QVERIFY(apptest::applicationEnds([this] { item("quit:")->trigger(); }));
        } else {
            item("quit:")->trigger();
            QVERIFY(m_driver->waitForIdle());
            QVERIFY(quitAbandoned());
        }

        // One question, for the edited datafile only, on its window.
        QCOMPARE(m_driver->alerts().size(), 1);
        QVERIFY2(m_driver->alerts().first().message.contains(QStringLiteral("“E”")),
                 qPrintable(m_driver->alerts().first().message));
        QVERIFY(m_driver->alerts().first().sheet);
        if (quits) {
            QCOMPARE(m_events, (QStringList{"R", "U", "E", "AllDatafilesClosed"}));
            QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 0);
            QCOMPARE(digestOf(editedPath) != before, answer == QLatin1String("Save"));
            // The closed datafiles' records are not freed one by one: the process ends with them.
            QVERIFY(BackgroundRelease::keptCount() > 0);
            return;
        }
        QCOMPARE(m_events, (QStringList{"R", "U"}));
        // The quit called off lets go of what the datafiles closed before it left.
        QCOMPARE(BackgroundRelease::keptCount(), 0);
        QVERIFY(edited);
        QVERIFY(!edited->isClosed());
        QVERIFY(edited->isDocumentEdited());
        QCOMPARE(digestOf(editedPath), before);
        QVERIFY(!m_controller->lastDatafileClosing());

        // Nothing is left of the cancelled quit: the next one asks again and ends.
        m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("“E”"));
        QVERIFY(apptest::applicationEnds([this] { item("quit:")->trigger(); }));
        QCOMPARE(m_driver->alerts().size(), 2);
        QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 0);
    }

    void confirmation_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("quit") << "Quit";
        QTest::newRow("cancel keeps everything open") << "Cancel";
    }
    void confirmation()
    {
        QFETCH(QString, answer);
        UserDefaults::standardUserDefaults().setIntegerForKey(1, QStringLiteral("SharedConfirmQuit"));
        const QList<Document *> docs = openThree();
        QCOMPARE(docs.size(), 3);
        m_controller->setLastDatafileClosing(true);
        m_driver->answerAlertButton(answer, QStringLiteral("Are you sure you want to quit?"));
        const bool quits = answer == QLatin1String("Quit");
        if (quits)
            m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Do you want to save"));
        const QDateTime asked = QDateTime::currentDateTimeUtc().addSecs(-1);
        if (quits) {
            QVERIFY(apptest::applicationEnds([this] { item("quit:")->trigger(); }));
        } else {
            item("quit:")->trigger();
            QVERIFY(m_driver->waitForIdle());
        }

        const TestDriver::ShownAlert &confirm = m_driver->alerts().first();
        QCOMPARE(confirm.message, QStringLiteral("Are you sure you want to quit?"));
        QCOMPARE(confirm.buttons, (QStringList{"Quit", "Cancel"}));
        QVERIFY(!confirm.sheet);
        if (quits) {
            QCOMPARE(m_events, (QStringList{"R", "U", "E", "AllDatafilesClosed"}));
            // Stored and written to disk.
            UserDefaults reread(UserDefaults::defaultPersistentDomainPath());
            const plist::Value date = reread.objectForKey(QStringLiteral("SharedQuitDate"));
            QVERIFY(date.isDate());
            QCOMPARE_GE(date.toDate().toDateTime(), asked);
            return;
        }
        QCOMPARE(m_events, QStringList());
        QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 3);
        QVERIFY(!m_controller->lastDatafileClosing());
        QVERIFY(UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("SharedQuitDate")).isNull());

        // And the next quit is asked again, and ends.
        m_driver->answerAlertButton(QStringLiteral("Quit"), QStringLiteral("Are you sure you want to quit?"));
        m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Do you want to save"));
        QVERIFY(apptest::applicationEnds([this] { item("quit:")->trigger(); }));
        QCOMPARE(m_events, (QStringList{"R", "U", "E", "AllDatafilesClosed"}));
    }

    void closeAllCommand()
    {
        QVERIFY(!item("closeAllOpenDatafiles:")->validate());  // nothing open yet
        const QList<Document *> docs = openThree();
        QCOMPARE(docs.size(), 3);
        QVERIFY(item("closeAllOpenDatafiles:")->validate());
        m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Do you want to save"));
        item("closeAllOpenDatafiles:")->trigger();
        // The question is still up on E's window when the notification goes out.
        QCOMPARE(m_events, (QStringList{"R", "U", "AllDatafilesClosed"}));
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_events, (QStringList{"R", "U", "AllDatafilesClosed", "E"}));
        QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 0);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("find and replace, none open") << "startFindAndReplace:" << 0 << false;
        QTest::newRow("find and replace, two open") << "startFindAndReplace:" << 2 << true;
        QTest::newRow("close all, none open") << "closeAllOpenDatafiles:" << 0 << false;
        QTest::newRow("close all, one open") << "closeAllOpenDatafiles:" << 1 << true;
        QTest::newRow("hot keys, none open") << "startDatafileHotKeys:" << 0 << true;
        QTest::newRow("quit, none open") << "quit:" << 0 << true;
    }
    void validation()
    {
        QFETCH(QString, action);
        QFETCH(int, count);
        QFETCH(bool, enabled);
        m_controller->setOpenDatafileCount(count);
        ActionItem probe(action);
        QCOMPARE(m_controller->validateUserInterfaceItem(probe), enabled);
    }

    void windowlessDatafileIsAskedToo()
    {
        const QString path = m_dir->path() + QStringLiteral("/Hidden.nv3");
        QVERIFY(apptest::copyDatafile(path));
        Document *document = nullptr;
        DocumentController::sharedDocumentController().openDocumentWithContentsOfURLDisplay(
            path, false, [&](Document *d, bool, const QString &) { document = d; });
        QVERIFY(document);
        QCOMPARE(document->windowControllers().size(), 0);
        document->updateChangeCount(Document::ChangeType::Done);
        m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Hidden"));
        QVERIFY(apptest::applicationEnds([this] { item("quit:")->trigger(); }));
        QCOMPARE(m_driver->alerts().size(), 1);
        QVERIFY(!m_driver->alerts().first().sheet);
    }

    void windowThatStaysOpenAbandonsTheQuit()
    {
        DatafileDocument::setWindowControllerFactory(
            [](DatafileDocument *document) -> WindowController * { return new StubbornWindow(document); });
        Document *document = open(QStringLiteral("Stubborn"));
        QVERIFY(document);
        document->updateChangeCount(Document::ChangeType::Done);
        item("quit:")->trigger();
        QVERIFY(quitAbandoned());
        QVERIFY(!document->isClosed());
        QCOMPARE(m_driver->alertMessages(), QStringList());
        // Once the window lets its datafile go, the next quit ends.
        document->close();
        QVERIFY(apptest::applicationEnds([this] { item("quit:")->trigger(); }));
    }

    // A datafile still being written when the quit comes: its window waits for
    // the write, and a failure is told before the window goes.
    void quitWhileAWriteRuns_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("written, then the application ends") << false;
        QTest::newRow("fails: told, and the quit stops at the question") << true;
    }
    void quitWhileAWriteRuns()
    {
        QFETCH(bool, fails);
        EditorWindowController *wc = openInEditor(QStringLiteral("Writing"));
        QVERIFY(wc);
        QPointer<DatafileDocument> document = wc->document();
        const QString path = document->fileURL();
        typeInto(wc, QStringLiteral(" typed before the quit"));
        if (fails) {
            AtomicFile::simulateDiskFullAfter(0);
            m_driver->answerAlert(1000, QStringLiteral("could not be saved"));
            m_driver->answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("Do you want to save"));
        }
        WriteQueue::holdWrites(true);
        document->saveDocument(nullptr);
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        // The hold is let go a moment after the quit was asked for.
        bool closedWhileHeld = true, toldWhileHeld = true;
        auto quitThenLetGo = [&] {
            item("quit:")->trigger();
            QTimer::singleShot(100, qApp, [&] {
                closedWhileHeld = !document || document->isClosed();
                toldWhileHeld = !m_driver->alerts().isEmpty();
                WriteQueue::holdWrites(false);
            });
        };
        if (fails) {
            quitThenLetGo();
            QVERIFY(m_driver->waitForIdle());
            QVERIFY(quitAbandoned());
        } else {
            QVERIFY(apptest::applicationEnds(quitThenLetGo));
        }
        QVERIFY(!closedWhileHeld);
        QVERIFY(!toldWhileHeld);
        QVERIFY(!WriteQueue::anyBusy());
        if (fails) {
            QCOMPARE(m_driver->alerts().size(), 2);
            QVERIFY(m_driver->alerts().at(0).message.contains(QLatin1String("could not be saved")));
            QVERIFY(m_driver->alerts().at(0).sheet);
            QVERIFY(document && !document->isClosed());
            QVERIFY(document->isDocumentEdited());
            QVERIFY(!fileHolds(path, QStringLiteral("typed before the quit")));
        } else {
            QVERIFY(m_driver->alerts().isEmpty());
            QVERIFY(DocumentController::sharedDocumentController().documents().isEmpty());
            QVERIFY(fileHolds(path, QStringLiteral("typed before the quit")));
        }
    }

    void countNeverBelowZero()
    {
        m_controller->setOpenDatafileCount(-3);
        QCOMPARE(m_controller->openDatafileCount(), 0);
    }

    void quitAfterLastDatafile_data()
    {
        QTest::addColumn<bool>("preference");
        QTest::addColumn<bool>("lastClosing");
        QTest::addColumn<bool>("quits");
        QTest::newRow("preference on") << true << true << true;
        QTest::newRow("preference off") << false << true << false;
        QTest::newRow("not the editor's last window") << true << false << false;
    }
    void quitAfterLastDatafile()
    {
        QFETCH(bool, preference);
        QFETCH(bool, lastClosing);
        QFETCH(bool, quits);
        UserDefaults::standardUserDefaults().setBoolForKey(preference, QStringLiteral("GeneralQuitAfterLastFile"));
        Document *only = open(QStringLiteral("Only"));
        QVERIFY(only);
        m_controller->setLastDatafileClosing(lastClosing);
        WindowController *window = only->windowControllers().first();
        if (quits) {
            QVERIFY(apptest::applicationEnds([window] { window->performClose(); }));
            return;
        }
        window->performClose();
        m_driver->fireDueTimers();
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(!m_controller->isTerminating());
        QVERIFY(apptest::applicationEnds([this] { item("quit:")->trigger(); }));
    }

    // ---- quitting as a person does, with the application's own windows

    void quitWithNoDatafileWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("afterADatafile");       // a datafile window was open and closed first
        QTest::addColumn<bool>("afterACancelledQuit");  // a first quit was cancelled at the confirmation
        for (const char *how : {"Ctrl+Q", "menu item", "close box"}) {
            QTest::addRow("%s on the menu window", how) << how << false << false;
            QTest::addRow("%s once the last datafile window closed", how) << how << true << false;
            QTest::addRow("%s after a cancelled quit", how) << how << false << true;
        }
    }
    void quitWithNoDatafileWindow()
    {
        QFETCH(QString, how);
        QFETCH(bool, afterADatafile);
        QFETCH(bool, afterACancelledQuit);
        MenuHostWindow *host = m_controller->menuHostWindow();
        if (afterADatafile) {
            EditorWindowController *wc = openInEditor(QStringLiteral("Once"));
            QVERIFY(wc);
            QVERIFY(!host->isVisible());
            QTest::keyClick(wc->window(), Qt::Key_W, Qt::ControlModifier);
            QVERIFY(m_driver->waitForIdle());
            m_driver->processDeferredDeletes();
            QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 0);
        }
        QVERIFY(host->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(host));
        if (afterACancelledQuit) {
            UserDefaults::standardUserDefaults().setIntegerForKey(1, QStringLiteral("SharedConfirmQuit"));
            m_driver->answerAlertButton(QStringLiteral("Cancel"), QStringLiteral("Are you sure you want to quit?"));
            quitBy(how, host);
            QVERIFY(m_driver->waitForIdle());
            QVERIFY(host->isVisible());
            m_driver->answerAlertButton(QStringLiteral("Quit"), QStringLiteral("Are you sure you want to quit?"));
        }
        QVERIFY(apptest::applicationEnds([&] { quitBy(how, host); }));
        QCOMPARE(m_driver->alerts().size(), afterACancelledQuit ? 2 : 0);
    }

    void quitWithAnEditedDatafile_data()
    {
        QTest::addColumn<QString>("answer");  // to the save question
        QTest::newRow("save: written, then the end") << "Save";
        QTest::newRow("don't save: the end") << "Don't Save";
        QTest::newRow("cancel: still working, and a later quit ends") << "Cancel";
    }
    void quitWithAnEditedDatafile()
    {
        QFETCH(QString, answer);
        EditorWindowController *wc = openInEditor(QStringLiteral("Edited"));
        QVERIFY(wc);
        QPointer<QWidget> window = wc->window();
        QPointer<Document> document = wc->document();
        const QString path = document->fileURL();
        typeInto(wc, QStringLiteral(" Typed before quitting."));
        QVERIFY(document->isDocumentEdited());

        const QString question = QStringLiteral("Do you want to save the changes made to the document “Edited”?");
        m_driver->answerAlertButton(answer, question);
        if (answer != QLatin1String("Cancel")) {
            QVERIFY(apptest::applicationEnds([window] { pressQuit(window); }));
            QCOMPARE(m_driver->alerts().size(), 1);
            QVERIFY(m_driver->alerts().first().sheet);
            QCOMPARE(fileHolds(path, QStringLiteral("Typed before quitting.")), answer == QLatin1String("Save"));
            return;
        }
        pressQuit(window);
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(quitAbandoned());
        QCOMPARE(m_driver->alerts().size(), 1);
        QVERIFY(window && window->isVisible());
        QVERIFY(document && document->isDocumentEdited());
        QVERIFY(!m_controller->menuHostWindow()->isVisible());
        QVERIFY(!fileHolds(path, QStringLiteral("Typed before quitting.")));

        // Still working: more typing, then a later quit asks again and ends.
        QVERIFY(QTest::qWaitForWindowActive(window));
        typeInto(wc, QStringLiteral(" And after."));
        m_driver->answerAlertButton(QStringLiteral("Save"), question);
        QVERIFY(apptest::applicationEnds([window] { pressQuit(window); }));
        QCOMPARE(m_driver->alerts().size(), 2);
        QVERIFY(fileHolds(path, QStringLiteral("Typed before quitting. And after.")));
    }

    void quitWaitsForASheetOnAnEditedDatafile_data()
    {
        QTest::addColumn<QString>("sheetButton");  // how the person ends the sheet
        QTest::addColumn<QString>("answer");       // then, to the save question
        QTest::newRow("sheet cancelled, then don't save: the end") << "cancelButton" << "Don't Save";
        QTest::newRow("sheet answered, then cancel: still working") << "okayButton" << "Cancel";
    }
    void quitWaitsForASheetOnAnEditedDatafile()
    {
        QFETCH(QString, sheetButton);
        QFETCH(QString, answer);
        EditorWindowController *sheeted = openInEditor(QStringLiteral("Sheeted"));
        QVERIFY(sheeted);
        QPointer<Document> document = sheeted->document();
        typeInto(sheeted, QStringLiteral(" Typed before the sheet."));
        m_driver->leaveSheetOpen();
        MenuItem *goTo = item("goToRecordNumber:");
        QVERIFY(goTo);
        QVERIFY(goTo->validate());
        goTo->trigger();
        QVERIFY(m_driver->waitForIdle());
        QPointer<QWidget> sheet = Sheets::attachedSheet(sheeted->window());
        QVERIFY(sheet);
        auto *button = sheet->findChild<QPushButton *>(sheetButton);
        QVERIFY(button);
        if (sheetButton == QLatin1String("okayButton"))
            QTest::keyClicks(sheet->findChild<QLineEdit *>(), QStringLiteral("2"));

        // Quit from the other datafile's window: the unchanged one closes, and the
        // quit waits on the window whose sheet is up, brought to the front.
        EditorWindowController *other = openInEditor(QStringLiteral("Other"));
        QVERIFY(other);
        QPointer<Document> otherDocument = other->document();
        pressQuit(other->window());
        QVERIFY(m_driver->waitForIdle());
        QTRY_VERIFY(!otherDocument);
        QTRY_COMPARE(QApplication::activeWindow(), sheet.data());
        QVERIFY(sheet->isVisible());
        QCOMPARE(m_driver->alerts().size(), 0);

        // The person ends the sheet; the save question follows.
        const QString question = QStringLiteral("Do you want to save the changes made to the document “Sheeted”?");
        m_driver->answerAlertButton(answer, question);
        if (answer == QLatin1String("Don't Save")) {
            QVERIFY(apptest::applicationEnds([button] { QTest::mouseClick(button, Qt::LeftButton); }));
            QCOMPARE(m_driver->alerts().size(), 1);
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(m_driver->waitForIdle());
        QVERIFY(quitAbandoned());
        QCOMPARE(m_driver->alerts().size(), 1);
        QVERIFY(document && document->isDocumentEdited());
        QCOMPARE(sheeted->session().indexOfShownRecord(), 1);  // the sheet's own work was done
        m_driver->answerAlertButton(QStringLiteral("Don't Save"), question);
        sheeted->showWindow();  // the person clicks the window
        QVERIFY(QTest::qWaitForWindowActive(sheeted->window()));
        QVERIFY(apptest::applicationEnds([sheeted] { pressQuit(sheeted->window()); }));
        QCOMPARE(m_driver->alerts().size(), 2);
    }

    void quitAfterTheLastDatafileCloses_data()
    {
        QTest::addColumn<bool>("preference");
        QTest::newRow("quit after the last datafile: the end") << true;
        QTest::newRow("otherwise the menu window, and Quit ends") << false;
    }
    void quitAfterTheLastDatafileCloses()
    {
        QFETCH(bool, preference);
        UserDefaults::standardUserDefaults().setBoolForKey(preference, QStringLiteral("GeneralQuitAfterLastFile"));
        EditorWindowController *wc = openInEditor(QStringLiteral("Only"));
        QVERIFY(wc);
        QPointer<QWidget> window = wc->window();
        const auto closeWindow = [window] { QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier); };
        if (preference) {
            QVERIFY(apptest::applicationEnds(closeWindow));
            return;
        }
        closeWindow();
        QVERIFY(m_driver->waitForIdle());
        m_driver->fireDueTimers();
        MenuHostWindow *host = m_controller->menuHostWindow();
        QVERIFY(host->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(host));
        QVERIFY(apptest::applicationEnds([host] { pressQuit(host); }));
    }
};

NORVANE_TEST_MAIN(QuitTest)
#include "test_quit.moc"
