// Quitting and Close All: the confirmation, the closing order (read-only
// datafiles first, unchanged ones without a question, the rest with their save
// question), a cancelled question abandoning the quit, and the items' validation.

#include "AppTestSupport.h"
#include "TestDriver.h"

#include "app/MainController.h"
#include "app/MainMenu.h"
#include "platform/MenuItem.h"
#include "platform/NotificationCenter.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray digestOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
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

private Q_SLOTS:
    void init()
    {
        apptest::resetDefaults();
        apptest::useTestWindows();
        m_dir = std::make_unique<QTemporaryDir>();
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->applicationDidFinishLaunching();
        m_events.clear();
        NotificationCenter::defaultCenter().addObserver(&m_observerContext, QStringLiteral("AllDatafilesClosed"), nullptr,
                                                        [this](const Notification &) { m_events << "AllDatafilesClosed"; });
    }
    void cleanup()
    {
        NotificationCenter::defaultCenter().removeObserver(&m_observerContext);
        apptest::closeAllDocuments();
        m_controller.reset();
        QVERIFY2(m_driver->unexpected().isEmpty(), qPrintable(m_driver->unexpected().join(QLatin1Char('\n'))));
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
        QSignalSpy quitting(m_controller.get(), &MainController::shouldQuit);

        m_driver->answerAlertButton(answer, QStringLiteral("Do you want to save the changes"));
        item("quit:")->trigger();
        QTRY_VERIFY(!m_controller->isTerminating() || quitting.count() == 1);
        QVERIFY(m_driver->waitForIdle());

        // One question, for the edited datafile only, on its window.
        QCOMPARE(m_driver->alerts().size(), 1);
        QVERIFY(m_driver->alerts().first().message.contains(QStringLiteral("“E”")));
        QVERIFY(m_driver->alerts().first().sheet);
        if (quits) {
            QCOMPARE(m_events, (QStringList{"R", "U", "E", "AllDatafilesClosed"}));
            QCOMPARE(quitting.count(), 1);
            QVERIFY(DocumentController::sharedDocumentController().documents().isEmpty());
            QCOMPARE(digestOf(editedPath) != before, answer == QLatin1String("Save"));
        } else {
            QCOMPARE(m_events, (QStringList{"R", "U"}));
            QCOMPARE(quitting.count(), 0);
            QVERIFY(edited);
            QVERIFY(!edited->isClosed());
            QVERIFY(edited->isDocumentEdited());
            QCOMPARE(digestOf(editedPath), before);
            QVERIFY(!m_controller->lastDatafileClosing());
            QVERIFY(!m_controller->isTerminating());
        }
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
        QSignalSpy quitting(m_controller.get(), &MainController::shouldQuit);
        m_driver->answerAlertButton(answer, QStringLiteral("Are you sure you want to quit?"));
        if (answer == QLatin1String("Quit"))
            m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Do you want to save"));
        const QDateTime asked = QDateTime::currentDateTimeUtc().addSecs(-1);
        item("quit:")->trigger();

        const TestDriver::ShownAlert &confirm = m_driver->alerts().first();
        QCOMPARE(confirm.message, QStringLiteral("Are you sure you want to quit?"));
        QCOMPARE(confirm.buttons, (QStringList{"Quit", "Cancel"}));
        QVERIFY(!confirm.sheet);
        if (answer == QLatin1String("Quit")) {
            QTRY_COMPARE(quitting.count(), 1);
            QCOMPARE(m_events, (QStringList{"R", "U", "E", "AllDatafilesClosed"}));
            // Stored and written to disk.
            UserDefaults reread(UserDefaults::defaultPersistentDomainPath());
            const plist::Value date = reread.objectForKey(QStringLiteral("SharedQuitDate"));
            QVERIFY(date.isDate());
            QVERIFY(date.toDate().toDateTime() >= asked);
        } else {
            QTest::qWait(50);
            QCOMPARE(quitting.count(), 0);
            QVERIFY(m_events.isEmpty());
            QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 3);
            QVERIFY(!m_controller->lastDatafileClosing());
            QVERIFY(UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("SharedQuitDate")).isNull());
        }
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
        QVERIFY(DocumentController::sharedDocumentController().documents().isEmpty());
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
        QVERIFY(document->windowControllers().isEmpty());
        document->updateChangeCount(Document::ChangeType::Done);
        QSignalSpy quitting(m_controller.get(), &MainController::shouldQuit);
        m_driver->answerAlertButton(QStringLiteral("Don't Save"), QStringLiteral("Hidden"));
        m_controller->quit();
        QTRY_COMPARE(quitting.count(), 1);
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
        QSignalSpy quitting(m_controller.get(), &MainController::shouldQuit);
        m_controller->quit();
        QTRY_VERIFY(!m_controller->isTerminating());
        QCOMPARE(quitting.count(), 0);
        QVERIFY(!document->isClosed());
        QVERIFY(m_driver->alerts().isEmpty());
        // Closes normally once the window lets it.
        document->close();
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
        QSignalSpy quitting(m_controller.get(), &MainController::shouldQuit);
        m_controller->setLastDatafileClosing(lastClosing);
        only->windowControllers().first()->performClose();
        m_driver->fireDueTimers();
        QTRY_COMPARE(quitting.count(), quits ? 1 : 0);
        QTest::qWait(30);
        QCOMPARE(quitting.count(), quits ? 1 : 0);
    }
};

NORVANE_TEST_MAIN(QuitTest)
#include "test_quit.moc"
