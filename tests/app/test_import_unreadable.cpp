// Every import told of a file it cannot read says why, after the usual "No
// records were imported." text: a file that has gone, a folder given for a
// file, a file its user may not read; and each import of text refuses a
// binary file as no text file instead of importing what its bytes look like.

#include "ImportTestSupport.h"

#include "exchange/ImportEmailSheetController.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

using namespace importtest;

namespace {

// How the import goes up to its reading: the file read before the options
// sheet; read once the sheet has ended (a mailbox: the new datafile is saved
// after); a folder read once the sheet has ended, on this thread or on a worker
// under a progress sheet (mail messages).
enum class Flow { FileFirst, Mailbox, Folder, MailFolder };

const QString kNoRecords = QStringLiteral("No records were imported. / Either the file was empty, or it had the wrong "
                                          "format.\n\n");

struct Import {
    const char *action;
    const char *fileName;
    Flow flow;
    bool readsText;  // refuses a binary file
};

const Import kImports[] = {
    {"importCSV:", "given.csv", Flow::FileFirst, true},
    {"importSSV:", "given.ssv", Flow::FileFirst, true},
    {"importTabDelimited:", "given.tab", Flow::FileFirst, true},
    {"importEntourageContacts:", "given.txt", Flow::FileFirst, true},
    {"importCustomDelimited:", "given.txt", Flow::FileFirst, true},
    {"importHtmlBookmarks:", "given.html", Flow::FileFirst, true},
    {"importSafariBookmarks:", "given.plist", Flow::FileFirst, false},
    {"importMailsmithMail:", "given.mbox", Flow::Mailbox, false},
    {"importFolderOfTextFiles:", "Given", Flow::Folder, false},
    {"importFolderOfTextFilesWithFileNames:", "Given", Flow::Folder, false},
    {"importNewAppleMail:", "Given", Flow::MailFolder, false},
};

}  // namespace

Q_DECLARE_METATYPE(Flow)

class ImportUnreadableTest : public ImportTestBase {
    Q_OBJECT

private Q_SLOTS:
    void init() { startApplication(); }
    void cleanup()
    {
        // A locked file or folder is opened again, so that the temporary folder goes.
        for (const QString &locked : std::as_const(m_locked))
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_locked.clear();
        stopApplication();
    }

    void theAlertSaysWhy_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        for (const Import &i : kImports) {
            const QString name = QString::fromLatin1(i.fileName);
            const QString quoted = QStringLiteral("\u201c") + name + QStringLiteral("\u201d");
            const auto row = [&](const char *kind, const QString &why) {
                QTest::addRow("%s %s", i.action, kind) << QString::fromLatin1(i.action) << name << i.flow
                                                       << QString::fromLatin1(kind) << why;
            };
            row("that has gone", quoted + QStringLiteral(" could not be read: No such file or directory."));
            row("its user may not read", quoted + QStringLiteral(" could not be read: Permission denied."));
            // The mailbox import takes a folder as well (and reads it as a file).
            if (i.flow == Flow::FileFirst || i.flow == Flow::Mailbox)
                row("that is a folder", quoted + QStringLiteral(" could not be read: Is a directory."));
            if (i.readsText)
                row("that is a picture", quoted + QStringLiteral(" is not a text file: it holds binary data."));
        }
    }
    void theAlertSaysWhy()
    {
        QFETCH(QString, action);
        QFETCH(QString, fileName);
        QFETCH(Flow, flow);
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const bool folderImport = flow == Flow::Folder || flow == Flow::MailFolder;
        const QString path = pathFor(fileName);
        if (kind == QLatin1String("its user may not read")) {
            // Permissions do not hold back the superuser.
            if (::geteuid() == 0)
                QSKIP("run as root, who reads every file");
            if (folderImport)
                QVERIFY(QDir().mkpath(path));
            else
                writeFile(fileName, "a,b\n");
            QVERIFY(QFile::setPermissions(path, QFile::Permissions()));
            m_locked.append(path);
        } else if (kind == QLatin1String("that is a folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("that is a picture")) {
            QVERIFY(!testsupport::copyFixture(QStringLiteral("exchange/picture.png"), path).isEmpty());
        } else if (kind != QLatin1String("that has gone")) {
            QFAIL("unknown kind of file");
        }

        m_driver->answerOpenPanel({path});
        if (flow != Flow::FileFirst)
            m_driver->answerSheet([](QWidget *dialog) { workSheet(dialog, Mode::CreateNew); });
        if (flow == Flow::MailFolder)
            m_driver->leaveSheetOpen();
        if (flow == Flow::Mailbox)
            m_driver->answerSavePanel(pathFor(QStringLiteral("Mail.nv3")));
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("No records were imported."));
        QVERIFY(chooseImport(m_controller.get(), action));
        QVERIFY(m_driver->waitForIdle());
        if (flow == Flow::MailFolder) {
            QTRY_VERIFY_WITH_TIMEOUT(!ImportEmailSheetController::mailImportRunning(), 20000);
            QVERIFY(m_driver->waitForIdle());
        }
        QCOMPARE(unexpected(), QString());
        QCOMPARE(alertTexts(), QStringList{kNoRecords + why});
        // Nothing came in: no datafile, or the new one with its one empty record.
        if (flow == Flow::FileFirst) {
            QCOMPARE(datafiles().size(), 0);
        } else {
            QCOMPARE(datafiles().size(), 1);
            QCOMPARE(editorOf(datafiles().first())->session().catalog()->count(), 1);
        }
    }

private:
    QStringList m_locked;
};

NORVANE_TEST_MAIN(ImportUnreadableTest)
#include "test_import_unreadable.moc"
