// What the Save panel proposes when a datafile that has a file is saved to a
// new one: its own name, in its own folder, whether Save became Save As (the
// datafile was opened read-only) or Save As was chosen. The copy as the other
// type proposes the same name, in the Datafiles folder. A datafile opened
// read-only is saved as a copy, never over its own file.

#include "EditingTestSupport.h"

#include <QDir>
#include <QFile>

using namespace editingtest;

namespace {

// Nothing reaches the disk here; the tests pass the result to write(). The given settings are
// inserted into the ones Datafile already carries, so an empty list leaves those as they are.
Datafile addresses(std::initializer_list<std::pair<const char *, plist::Value>> settings)
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    // Ann is record 1, and her text "notes" is what aLockedDatafileSavedAs looks for in the saved
    // copy.
    d.records = {{{QStringLiteral("Ann")}, QStringLiteral("notes"), {}}, {{QStringLiteral("Bob")}, QString(), {}}};
    for (const auto &[key, value] : settings)
        d.settings->insert(QString::fromLatin1(key), value);
    return d;
}

void pressKey(EditorWindowController *wc, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The key goes to the widget that has the focus, as a person's typing would, so the shortcut
    // has to work from there. The window itself takes it when nothing in it has the focus.
    QTest::keyClick(wc->window()->focusWidget() ? wc->window()->focusWidget() : wc->window(), key, modifiers);
}

}  // namespace

// The class keeps no state of its own: each data row makes a new Session, which supplies the
// folder, the driver and the queued answers for that row alone.
class TestSavePanelProposal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Done once for all rows, before the first datafile is opened.
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    void theDatafilesOwnNameAndFolder_data()
    {
        QTest::addColumn<QString>("how");      // how the datafile opens
        QTest::addColumn<QString>("command");  // what the user does
        QTest::addColumn<QString>("title");    // of the panel
        QTest::addColumn<bool>("ownFolder");   // the panel starts beside the datafile, else in the Datafiles folder
        // An empty title means the row does not check the panel's title.
        QTest::newRow("set to open read-only: Command-S") << "read-only" << "Ctrl+S" << "" << true;
        QTest::newRow("locked by another copy: Save As") << "locked" << "Ctrl+Shift+S" << "" << true;
        QTest::newRow("writable: Save As") << "writable" << "Ctrl+Shift+S" << "" << true;
        // A command that is not one of the two key sequences is taken as a menu action and handed
        // to choose().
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
            // ReadOnlyWarning is false and no alert answer is queued here, unlike in the locked
            // case, which expects an alert while opening.
            d = addresses({{"ReadOnly", plist::Value(true)}, {"ReadOnlyWarning", plist::Value(false)}});
        } else if (how == QLatin1String("locked")) {
            d = addresses({{"NetworkShared", plist::Value(true)}});
            // The lock file is named after the datafile, Addresses.nv3.lock, and has to exist
            // before the datafile is opened. Closing it at the end of this branch leaves the file
            // in place.
            QFile lock(path + QStringLiteral(".lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            session.driver().answerAlertButton(QStringLiteral("OK"), QStringLiteral("This datafile is locked."));
        } else if (how == QLatin1String("writable")) {
            d = addresses({});
        } else {
            // QFAIL leaves the test function, so a misspelt row fails instead of testing an empty
            // Datafile.
            QFAIL("unknown way of opening");
        }
        write(path, d);
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        // This checks the starting state, without which the read-only rows would prove nothing
        // about read-only datafiles.
        QCOMPARE(wc->document()->openedReadOnly(), how != QLatin1String("writable"));

        QVERIFY(session.driver().waitForIdle());
        // The cancel is queued before the command, because the panel takes its answer when it is
        // shown. Cancelling is enough, since only the proposal is looked at and nothing needs to
        // be written.
        session.driver().cancelPanel();
        if (command == QLatin1String("Ctrl+S"))
            pressKey(wc, Qt::Key_S, Qt::ControlModifier);
        else if (command == QLatin1String("Ctrl+Shift+S"))
            pressKey(wc, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        else
            QVERIFY2(choose(wc, command), qPrintable(command));
        QVERIFY(session.driver().waitForIdle());
        // A failed comparison returns from the test, so first() below is reached only with one
        // panel recorded.
        QCOMPARE(session.driver().panels().size(), 1);
        const TestDriver::ShownPanel panel = session.driver().panels().first();
        QCOMPARE(panel.name, QStringLiteral("Addresses"));
        QCOMPARE(panel.directory, ownFolder ? folder : datafiles);
        if (!title.isEmpty())
            QCOMPARE(panel.title, title);
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void aLockedDatafileSavedAs_data()
    {
        QTest::addColumn<QString>("target");  // the answer to the Save panel
        QTest::addColumn<bool>("written");
        // Targets are relative to the session's folder. This one keeps the proposed name and
        // changes only the folder.
        QTest::newRow("its name in another folder: a copy") << "Mine/Addresses.nv3" << true;
        // The other copy holds the lock of that file.
        QTest::newRow("its own file: refused") << "Addresses.nv3" << false;
    }
    void aLockedDatafileSavedAs()
    {
        QFETCH(QString, target);
        QFETCH(bool, written);
        Session session;
        const QString path = session.path(QStringLiteral("Addresses.nv3"));
        write(path, addresses({{"NetworkShared", plist::Value(true)}}));
        // This QFile stays open to the end of the test, so the lock file is held during both the
        // opening and the save.
        QFile lock(path + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        session.driver().answerAlertButton(QStringLiteral("OK"), QStringLiteral("This datafile is locked."));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        QVERIFY(wc->document()->openedReadOnly());
        QVERIFY(session.driver().waitForIdle());
        // Taken after opening and before the save, so the later comparison shows whether the save
        // touched the original.
        const QByteArray held = testsupport::fileContents(path);

        const QString chosen = session.path(target);
        // Creates the folder Mine for the first row. For the second row the folder is already
        // there, which mkpath also reports as success.
        QVERIFY(QDir().mkpath(QFileInfo(chosen).absolutePath()));
        session.driver().answerSavePanel(chosen);
        // Only the refused row queues an answer for the failure alert.
        if (!written)
            session.driver().answerAlert(Alert::FirstButtonReturn, QStringLiteral("could not be saved"));
        pressKey(wc, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(session.driver().waitForIdle());
        // Writing goes through a queue, so the files are compared only after it has drained, for
        // at most 10 seconds. Compared earlier, a late write over the original would go unnoticed.
        QVERIFY(WriteQueue::waitForAll(10000));
        QCOMPARE(session.driver().panels().size(), 1);
        QCOMPARE(session.driver().panels().first().name, QStringLiteral("Addresses"));
        QCOMPARE(testsupport::fileContents(path), held);
        // After a successful copy the window belongs to the new file and is no longer read-only;
        // after a refusal both stay as they were.
        QCOMPARE(wc->document()->fileURL(), written ? chosen : path);
        QCOMPARE(wc->document()->openedReadOnly(), !written);
        if (written) {
            QCOMPARE(storedRecord(chosen, 1)->value(QStringLiteral("TextString")).toString(), QStringLiteral("notes"));
        } else {
            // After the locked alert of the opening.
            QCOMPARE(session.driver().alertMessages(), (QStringList{QStringLiteral("This datafile is locked."),
                                                                    QStringLiteral("The document “Addresses” could not be saved.")}));
            QVERIFY2(session.driver().alerts().last().informative.contains(QLatin1String("opened read-only")),
                     qPrintable(session.driver().alerts().last().informative));
        }
        QCOMPARE(session.driver().unexpected(), QStringList());
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
NORVANE_TEST_MAIN(TestSavePanelProposal)
#include "test_save_panel_proposal.moc"
