// What the Save panel proposes when a datafile that has a file is saved to a
// new one: its own name, in its own folder, whether Save became Save As (the
// datafile was opened read-only) or Save As was chosen. The copy as the other
// type proposes the same name, in the Datafiles folder.

#include "EditingTestSupport.h"

#include <QDir>
#include <QFile>

using namespace editingtest;

namespace {

Datafile addresses(std::initializer_list<std::pair<const char *, plist::Value>> settings)
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    d.records = {{{QStringLiteral("Ann")}, QStringLiteral("notes"), {}}, {{QStringLiteral("Bob")}, QString(), {}}};
    for (const auto &[key, value] : settings)
        d.settings->insert(QString::fromLatin1(key), value);
    return d;
}

void pressKey(EditorWindowController *wc, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(wc->window()->focusWidget() ? wc->window()->focusWidget() : wc->window(), key, modifiers);
}

}  // namespace

class TestSavePanelProposal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    void theDatafilesOwnNameAndFolder_data()
    {
        QTest::addColumn<QString>("how");      // how the datafile opens
        QTest::addColumn<QString>("command");  // what the user does
        QTest::addColumn<QString>("title");    // of the panel
        QTest::addColumn<bool>("ownFolder");   // the panel starts beside the datafile, else in the Datafiles folder
        QTest::newRow("set to open read-only: Command-S") << "read-only" << "Ctrl+S" << "" << true;
        QTest::newRow("locked by another copy: Save As") << "locked" << "Ctrl+Shift+S" << "" << true;
        QTest::newRow("writable: Save As") << "writable" << "Ctrl+Shift+S" << "" << true;
        QTest::newRow("read-only: as the other type") << "read-only" << "saveAsOtherFormatDatafile:"
                                                      << "Save as Norvane Mobile Datafile..." << false;
    }
    void theDatafilesOwnNameAndFolder()
    {
        QFETCH(QString, how);
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(bool, ownFolder);
        Session session;
        // The datafile lies outside the Datafiles folder, so the two folders differ.
        const QString datafiles = session.path(QStringLiteral("Datafiles"));
        QVERIFY(QDir().mkpath(datafiles));
        UserDefaults::standardUserDefaults().setURLForKey(QUrl::fromLocalFile(datafiles).toString(),
                                                          QStringLiteral("DatafilesFolderURL"));
        const QString folder = session.path(QStringLiteral("Elsewhere"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Addresses.nv3");

        Datafile d;
        if (how == QLatin1String("read-only")) {
            d = addresses({{"ReadOnly", plist::Value(true)}, {"ReadOnlyWarning", plist::Value(false)}});
        } else if (how == QLatin1String("locked")) {
            d = addresses({{"NetworkShared", plist::Value(true)}});
            QFile lock(path + QStringLiteral(".lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            session.driver().answerAlertButton(QStringLiteral("OK"), QStringLiteral("This datafile is locked."));
        } else if (how == QLatin1String("writable")) {
            d = addresses({});
        } else {
            QFAIL("unknown way of opening");
        }
        write(path, d);
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        QCOMPARE(wc->document()->openedReadOnly(), how != QLatin1String("writable"));

        QVERIFY(session.driver().waitForIdle());
        session.driver().cancelPanel();
        if (command == QLatin1String("Ctrl+S"))
            pressKey(wc, Qt::Key_S, Qt::ControlModifier);
        else if (command == QLatin1String("Ctrl+Shift+S"))
            pressKey(wc, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QVERIFY2(choose(wc, command), qPrintable(command));
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(session.driver().panels().size(), 1);
        const TestDriver::ShownPanel panel = session.driver().panels().first();
        QCOMPARE(panel.name, QStringLiteral("Addresses"));
        QCOMPARE(panel.directory, ownFolder ? folder : datafiles);
        if (!title.isEmpty())
            QCOMPARE(panel.title, title);
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void aLockedDatafileSavesAsACopyUnderItsName()
    {
        Session session;
        const QString path = session.path(QStringLiteral("Addresses.nv3"));
        write(path, addresses({{"NetworkShared", plist::Value(true)}}));
        QFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        session.driver().answerAlertButton(QStringLiteral("OK"), QStringLiteral("This datafile is locked."));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        QVERIFY(wc->document()->openedReadOnly());
        const QByteArray held = testsupport::fileContents(path);

        QVERIFY(session.driver().waitForIdle());

        // Save As: the person keeps the proposed name and picks another folder for it.
        const QString copy = session.path(QStringLiteral("Mine/Addresses.nv3"));
        QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
        session.driver().answerSavePanel(copy);
        pressKey(wc, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(session.driver().waitForIdle());
        QVERIFY(WriteQueue::waitForAll(10000));
        QCOMPARE(session.driver().panels().size(), 1);
        QCOMPARE(session.driver().panels().first().name, QStringLiteral("Addresses"));
        QCOMPARE(wc->document()->fileURL(), copy);
        QVERIFY(!wc->document()->openedReadOnly());
        QCOMPARE(storedRecord(copy, 1)->value(QStringLiteral("TextString")).toString(), QStringLiteral("notes"));
        QCOMPARE(testsupport::fileContents(path), held);
        QCOMPARE(session.driver().unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestSavePanelProposal)
#include "test_save_panel_proposal.moc"
