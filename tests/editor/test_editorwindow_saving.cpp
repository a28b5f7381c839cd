// Saving while the person goes on working: the file is written off the main
// thread, so the window is back at once; what is typed meanwhile goes into the
// next write, a failed write is told on the window after it moved on, and the
// window waits for a running write before it closes. Writes are held at the
// write queue's test hold to make "meanwhile" last.

#include "test_editorwindow_support.h"

#include "ActionRouter.h"
#include "FreeformTextView.h"
#include "WriteQueue.h"
#include "plist/AtomicFile.h"

#include <QPointer>

using namespace editortest;

namespace {

DatafileSpec threeRecords(bool autoSave)
{
    DatafileSpec spec;
    spec.fieldNames = {QStringLiteral("Name")};
    spec.records = {RecordSpec({"Ann"}, "Ann's text"), RecordSpec({"Bob"}, "Bob's text"), RecordSpec({"Cy"}, "Cy's text")};
    spec.settings->insert(QStringLiteral("AutoSaveChanges"), plist::Value(autoSave));
    return spec;
}

// The freeform text of a record as the file on disk holds it.
QString textOnDisk(const QString &path, int record)
{
    const auto root = plist::readFile(path);
    const auto records = root ? root->toDictionary()->dictionary(QStringLiteral("Records")) : nullptr;
    const auto r = records ? records->dictionary(recordId(record)) : nullptr;
    return r ? r->string(QStringLiteral("TextString")) : QStringLiteral("<none>");
}

// Types at the end of the freeform text, as a person does.
void typeAtTheEnd(EditorWindowController *wc, const QString &text)
{
    FreeformTextView *view = wc->freeformTextView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, text);
}

bool send(EditorWindowController *wc, const char *action)
{
    return ActionRouter::sendAction(QLatin1String(action), nullptr, wc->window());
}

}  // namespace

class TestEditorWindowSaving : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    EditorWindowController *open(const DatafileSpec &spec, const QString &name, QString *path)
    {
        *path = writeDatafile(m_dir.filePath(name), spec);
        return editorOf(openDatafile(*path));
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        WriteQueue::holdWrites(false);
        AtomicFile::simulateDiskFullAfter(-1);
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void whatIsTypedWhileTheFileIsWrittenGoesIntoTheNextWrite()
    {
        TestDriver driver;
        QString path;
        EditorWindowController *wc = open(threeRecords(false), QStringLiteral("Typing.nv3"), &path);
        QVERIFY(wc);
        passGate(driver);
        DatafileDocument *doc = wc->document();
        typeAtTheEnd(wc, QStringLiteral(" one"));
        WriteQueue::holdWrites(true);
        QVERIFY(send(wc, "saveDocument:"));
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        typeAtTheEnd(wc, QStringLiteral(" two"));
        WriteQueue::holdWrites(false);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(textOnDisk(path, 1), QStringLiteral("Ann's text one"));
        QVERIFY(doc->isDocumentEdited());
        QVERIFY(wc->currentRecordDirty());

        QVERIFY(send(wc, "saveDocument:"));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(textOnDisk(path, 1), QStringLiteral("Ann's text one two"));
        QVERIFY(!doc->isDocumentEdited());
        QVERIFY(!wc->currentRecordDirty());
        QVERIFY(driver.unexpected().isEmpty());
    }

    // With auto-save on, the move to the next record does not wait for the file;
    // a write that fails is told on the window afterwards, and nothing is lost.
    void autoSaveOnAMove_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("written") << false;
        QTest::newRow("the disk is full") << true;
    }
    void autoSaveOnAMove()
    {
        QFETCH(bool, diskFull);
        TestDriver driver;
        QString path;
        EditorWindowController *wc = open(threeRecords(true), QStringLiteral("Moving.nv3"), &path);
        QVERIFY(wc);
        passGate(driver);
        DatafileDocument *doc = wc->document();
        typeAtTheEnd(wc, QStringLiteral(" edited"));
        if (diskFull) {
            AtomicFile::simulateDiskFullAfter(0);
            driver.answerAlert(1000, QStringLiteral("could not be saved"));
        }
        WriteQueue::holdWrites(true);
        QVERIFY(send(wc, "goToNextRecord:"));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("Bob's text"));
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        QVERIFY(driver.alerts().isEmpty());
        WriteQueue::holdWrites(false);
        QVERIFY(driver.waitForIdle());
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("Bob's text"));
        QCOMPARE(wc->recordForIdentifier(recordId(1))->textString(), QStringLiteral("Ann's text edited"));
        if (diskFull) {
            QCOMPARE(driver.alerts().size(), 1);
            QCOMPARE(driver.alerts().first().message, QStringLiteral("The document “Moving” could not be saved."));
            QVERIFY2(driver.alerts().first().informative.contains(QLatin1String("enough space")),
                     qPrintable(driver.alerts().first().informative));
            QVERIFY(driver.alerts().first().sheet);
            QVERIFY(doc->isDocumentEdited());
            QCOMPARE(textOnDisk(path, 1), QStringLiteral("Ann's text"));
        } else {
            QVERIFY(driver.alerts().isEmpty());
            QVERIFY(!doc->isDocumentEdited());
            QCOMPARE(textOnDisk(path, 1), QStringLiteral("Ann's text edited"));
        }
        QVERIFY(driver.unexpected().isEmpty());
    }

    // The close button while the datafile is written: the window stays until the
    // write is over, then goes without a question, and its settings follow.
    void closingWhileTheFileIsWritten()
    {
        TestDriver driver;
        QString path;
        EditorWindowController *wc = open(threeRecords(false), QStringLiteral("Closing.nv3"), &path);
        QVERIFY(wc);
        passGate(driver);
        QPointer<QWidget> window = wc->window();
        typeAtTheEnd(wc, QStringLiteral(" kept"));
        WriteQueue::holdWrites(true);
        QVERIFY(send(wc, "saveDocument:"));
        QTRY_COMPARE(WriteQueue::heldWrites(), 1);
        window->close();
        QTest::qWait(50);
        QVERIFY(window && window->isVisible());
        WriteQueue::holdWrites(false);
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QVERIFY(!window || !window->isVisible());
        QVERIFY(DocumentController::sharedDocumentController().documents().isEmpty());
        QCOMPARE(textOnDisk(path, 1), QStringLiteral("Ann's text kept"));
        const auto root = plist::readFile(path);
        QCOMPARE(root->toDictionary()->dictionary(QStringLiteral("Settings"))->string(QStringLiteral("MostRecentRecord")),
                 recordId(1));
        QVERIFY(driver.alerts().isEmpty());
        QVERIFY(driver.unexpected().isEmpty());
    }
};

NORVANE_TEST_MAIN(TestEditorWindowSaving)
#include "test_editorwindow_saving.moc"
