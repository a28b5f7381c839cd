// Multi-File Find as a person uses it over a real Datafiles folder: the text
// typed, a scope chosen, Find Next clicked again and again; what shows is the
// window of each datafile with a hit, the label naming the datafile searched or
// the end of the search, and which datafiles are open afterwards. Escape
// pressed while the search goes from one datafile to the next stops it.

#include "selection_test_support.h"

#include "DocumentController.h"
#include "MultiFileFindController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace selecttest;

namespace {

Datafile namedRecords(const QStringList &texts)
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    for (const QString &text : texts)
        d.records.append({{text.section(QLatin1Char(' '), 0, 0)}, text});
    return d;
}

QStringList openFileNames()
{
    QStringList names;
    for (Document *document : DocumentController::sharedDocumentController().documents())
        names.append(QFileInfo(document->fileURL()).fileName());
    names.sort();
    return names;
}

}  // namespace

class TestMultiFileFind : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<MenuHost> m_menus;
    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MultiFileFindController> m_panel;

    QString path(const QString &relative) const { return m_folder->filePath(relative); }

    // The Datafiles folder, depth first: a, b, Folder/c (a hit), Folder/d (not
    // a datafile), Folder/Sub/e (a hit and "zebra"), g.
    void makeFolder()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("Folder/Sub")));
        QVERIFY(!write(path(QStringLiteral("a.nv3")), namedRecords({"ann likes tea"})).isEmpty());
        QVERIFY(!write(path(QStringLiteral("b.nv3")), namedRecords({"bob", "ben"})).isEmpty());
        QVERIFY(!write(path(QStringLiteral("Folder/c.nv3")), namedRecords({"cy", "cat has a quokka"})).isEmpty());
        QFile garbage(path(QStringLiteral("Folder/d.nv3")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is no datafile");
        garbage.close();
        QVERIFY(!write(path(QStringLiteral("Folder/Sub/e.nv3")), namedRecords({"eve", "the quokka zebra"})).isEmpty());
        QVERIFY(!write(path(QStringLiteral("g.nv3")), namedRecords({"gus"})).isEmpty());
    }

    MultiFileFindController *panel(QRadioButton *(MultiFileFindController::*scope)() const, const QString &text)
    {
        if (!m_panel)
            m_panel = std::make_unique<MultiFileFindController>(m_folder->path());
        m_panel->openMultiFileFindDialog();
        clickOn((m_panel.get()->*scope)());
        QLineEdit *find = m_panel->findWhat();
        find->setFocus();
        QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(find, text);
        return m_panel.get();
    }

    void findNext()
    {
        QTest::mouseClick(m_panel->findNextButton(), Qt::LeftButton);
        QVERIFY(m_driver->waitForIdle());
    }

    // The window of the datafile of the last hit, and its shown record's text.
    QString hit() const
    {
        Document *document = m_panel->currentDocument();
        auto *wc = document && !document->windowControllers().isEmpty()
                       ? qobject_cast<EditorWindowController *>(document->windowControllers().first())
                       : nullptr;
        if (!wc || !wc->window()->isVisible())
            return QStringLiteral("-");
        return QFileInfo(document->fileURL()).fileName() + QStringLiteral(": ") +
               wc->freeformTextView()->textCursor().selectedText();
    }

private Q_SLOTS:
    void initTestCase() { registerAll(); }
    void init()
    {
        m_driver = std::make_unique<TestDriver>();
        m_menus = std::make_unique<MenuHost>();
        makeFolder();
    }
    void cleanup()
    {
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_panel.reset();
        datafilefixtures::closeAllDocuments(*m_driver);
        m_menus.reset();
        m_driver.reset();
        m_folder.reset();
    }

    void everyDatafileOneHitAtATime()
    {
        // b is open and edited before the search.
        EditorWindowController *b = datafilefixtures::openActiveEditor(path(QStringLiteral("b.nv3")));
        QVERIFY(b);
        b->freeformTextView()->setFocus();
        QTest::keyClicks(b->freeformTextView(), QStringLiteral(" quo"));
        QVERIFY(b->document()->isDocumentEdited());

        MultiFileFindController *p = panel(&MultiFileFindController::searchDatafilesInMenu, QStringLiteral("quokka"));
        findNext();
        QCOMPARE(hit(), QStringLiteral("c.nv3: quokka"));
        QCOMPARE(p->findWhere()->text(), WindowController::displayedTitle(m_panel->currentDocument()->windowControllers().first()->window()));
        QVERIFY(p->bringDatafileForwardButton()->isEnabled());
        // The datafile with the hit is open like any other; a was searched and closed again.
        QCOMPARE(openFileNames(), (QStringList{"b.nv3", "c.nv3"}));
        QVERIFY(b->document()->isDocumentEdited());

        // On after the hit: d cannot be read and is passed over, the next hit is in e.
        findNext();
        QCOMPARE(hit(), QStringLiteral("e.nv3: quokka"));
        QCOMPARE(openFileNames(), (QStringList{"b.nv3", "c.nv3", "e.nv3"}));
        QVERIFY2(m_driver->logLines().join(QLatin1Char('\n')).contains(QStringLiteral("d.nv3")),
                 qPrintable(m_driver->logLines().join(QLatin1Char('\n'))));
        findNext();
        QCOMPARE(p->findWhere()->text(), QStringLiteral("<<Search Completed>>"));
        QCOMPARE(openFileNames(), (QStringList{"b.nv3", "c.nv3", "e.nv3"}));
        // Then again from the first datafile, each from its first record.
        findNext();
        QCOMPARE(hit(), QStringLiteral("c.nv3: quokka"));
        QVERIFY(b->document()->isDocumentEdited());
    }

    void oneFolderOnlyItsOwnDatafiles()
    {
        MultiFileFindController *p = panel(&MultiFileFindController::searchDatafilesInFolder, QStringLiteral("quokka"));
        QCOMPARE(popUpItems(p->folderToSearchIn()), QStringLiteral("Folder=2"));
        findNext();
        QCOMPARE(hit(), QStringLiteral("c.nv3: quokka"));
        // e lies in a folder of the folder: not searched.
        findNext();
        QCOMPARE(p->findWhere()->text(), QStringLiteral("<<Search Completed>>"));
        QCOMPARE(openFileNames(), QStringList{QStringLiteral("c.nv3")});
    }

    void escapeStopsBetweenDatafiles_data()
    {
        QTest::addColumn<bool>("openScope");
        QTest::addColumn<QString>("end");
        QTest::newRow("every datafile") << false << "<<Search Completed>>";
        QTest::newRow("the open datafiles") << true << "<<Exited>>";
    }
    void escapeStopsBetweenDatafiles()
    {
        QFETCH(bool, openScope);
        QFETCH(QString, end);
        if (openScope) {
            for (const char *name : {"a.nv3", "b.nv3", "g.nv3", "Folder/Sub/e.nv3"})
                QVERIFY(datafilefixtures::openActiveEditor(path(QString::fromLatin1(name))));
        }
        MultiFileFindController *p = panel(openScope ? &MultiFileFindController::searchOpenDatafiles
                                                     : &MultiFileFindController::searchDatafilesInMenu,
                                           QStringLiteral("zebra"));
        const QStringList openBefore = openFileNames();
        // Escape pressed as the search starts: it stops after the first datafile, before e.
        QCoreApplication::postEvent(p->window(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(p->window(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        findNext();
        QCOMPARE(p->findWhere()->text(), end);
        QVERIFY2(!p->bringDatafileForwardButton()->isEnabled(), "no hit to bring forward");
        QCOMPARE(openFileNames(), openBefore);
        // Without it the search reaches e.
        findNext();
        QCOMPARE(hit(), QStringLiteral("e.nv3: zebra"));
    }
};

NORVANE_TEST_MAIN(TestMultiFileFind)
#include "test_multi_file_find.moc"
