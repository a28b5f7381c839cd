// Opening a datafile that takes long, through File > Open as a person does it:
// the window of its own that says what opens, Stop (its button or Escape) that
// ends the open with nothing opened, no alert and the file as it was; an open
// that ends soon shows no such window. The parse is made long by the long
// job's start delay for tests.

#include "test_editorwindow_support.h"

#include "LongJobSheets.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace editortest;
using namespace std::chrono_literals;

class TestOpeningLong : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    LongJobSheets m_sheets;  // each progress window as it came up

    void openThroughFileOpen(TestDriver &driver)
    {
        driver.answerOpenPanel({m_path});
        DocumentController::sharedDocumentController().openDocument(nullptr);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
        registerEditor();
    }
    void init()
    {
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name")};
        spec.records = {RecordSpec({"Ann"}, "Ann's text"), RecordSpec({"Bob"}, "Bob's text")};
        m_path = writeDatafile(m_dir.filePath(QStringLiteral("Addresses.nv3")), spec);
        QVERIFY(QFileInfo::exists(m_path));
        // A file of any size goes to a worker, as a large one does.
        m_sheets.start();
    }
    void cleanup()
    {
        LongJobSheets::reset();
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void stopEndsTheOpenWithNothingOpened_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Stop button") << false;
        QTest::newRow("Escape") << true;
    }
    void stopEndsTheOpenWithNothingOpened()
    {
        QFETCH(bool, escape);
        TestDriver driver;
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const QDateTime modified = QFileInfo(m_path).lastModified();

        // Long unless stopped: an open that failed to stop would end after a minute, opened.
        m_sheets.stopEach(escape);
        openThroughFileOpen(driver);
        QVERIFY(driver.waitForIdle());

        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Opening “Addresses”… [Stop]")});
        QCOMPARE(DocumentController::sharedDocumentController().documents().size(), 0);
        QCOMPARE(driver.alertMessages(), QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(LongJob::sheetUp(), nullptr);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QFileInfo(m_path).lastModified(), modified);

        // The file opens again, as it was.
        LongJob::setStartDelayForTesting(0ms);
        m_sheets.shown.clear();
        EditorWindowController *wc = openEditor(m_path);
        QVERIFY(wc);
        QCOMPARE(wc->session().catalog()->count(), qint64(2));
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("Ann's text"));
    }

    // Read on a worker all the same, an open that ends soon shows its window
    // and nothing before it.
    void aQuickOpenShowsNoProgress()
    {
        TestDriver driver;
        openThroughFileOpen(driver);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(m_sheets.shown, QStringList());
        QCOMPARE(driver.unexpected(), QStringList());
        const QList<Document *> documents = DocumentController::sharedDocumentController().documents();
        QCOMPARE(documents.size(), 1);
        EditorWindowController *wc = editorOf(qobject_cast<DatafileDocument *>(documents.first()));
        QVERIFY(wc);
        QCOMPARE(wc->session().catalog()->count(), qint64(2));
        QVERIFY(wc->window()->isVisible());
    }
};

NORVANE_TEST_MAIN(TestOpeningLong)
#include "test_opening_long.moc"
