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
        QVERIFY(wc->session().shownRecordDirty());

        QVERIFY(send(wc, "saveDocument:"));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(textOnDisk(path, 1), QStringLiteral("Ann's text one two"));
        QVERIFY(!doc->isDocumentEdited());
        QVERIFY(!wc->session().shownRecordDirty());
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
        QCOMPARE(wc->session().recordForIdentifier(recordId(1))->textString(), QStringLiteral("Ann's text edited"));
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

    // A record shown and left unedited before the window closes has its viewed
    // stamp in the file, however the close writes it.
    void closingKeepsTheViewedStampOfARecordShown()
    {
        TestDriver driver;
        QString path;
        DatafileSpec spec = threeRecords(false);
        spec.settings->insert(QStringLiteral("MostRecentRecord"), plist::Value(recordId(1)));
        EditorWindowController *wc = open(spec, QStringLiteral("Stamp.nv3"), &path);
        QVERIFY(wc);
        passGate(driver);
        QVERIFY(send(wc, "goToNextRecord:"));
        QVERIFY(send(wc, "goToNextRecord:"));
        QVERIFY(driver.waitForIdle());
        const plist::Value viewed =
            wc->session().recordForIdentifier(recordId(2))->dictionary()->value(QStringLiteral("RecordViewedDate"));
        QVERIFY(viewed.isDate());

        wc->window()->close();
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        const auto records = plist::readFile(path)->toDictionary()->dictionary(QStringLiteral("Records"));
        QVERIFY(records);
        const auto second = records->dictionary(recordId(2));
        QVERIFY(second);
        // Written to the second, as the file keeps dates.
        const plist::Value written = second->value(QStringLiteral("RecordViewedDate"));
        QVERIFY(written.isDate());
        QCOMPARE(qint64(written.toDate().secondsSinceReference), qint64(viewed.toDate().secondsSinceReference));
        QVERIFY(driver.unexpected().isEmpty());
    }

    // Closing writes the file again unless that would store just what the last
    // write stored: a record shown since (its viewed stamp), a setting changed
    // quietly or another shown record all reach the disk.
    void closingWritesWhatIsNew_data()
    {
        // "noted": the file already names the shown record as the one to open to.
        QTest::addColumn<bool>("noted");
        QTest::addColumn<bool>("saveFirst");
        QTest::addColumn<QString>("afterSave");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("opened and closed") << true << false << QString() << true;
        QTest::newRow("saved, then closed") << true << true << QString() << false;
        QTest::newRow("saved, the shown record not yet noted") << false << true << QString() << true;
        QTest::newRow("saved, another record shown and back") << true << true << QStringLiteral("there and back") << true;
        QTest::newRow("saved, the next record shown") << true << true << QStringLiteral("next") << true;
        QTest::newRow("saved, a setting changed quietly") << true << true << QStringLiteral("setting") << true;
    }
    void closingWritesWhatIsNew()
    {
        QFETCH(bool, noted);
        QFETCH(bool, saveFirst);
        QFETCH(QString, afterSave);
        QFETCH(bool, rewritten);
        TestDriver driver;
        QString path;
        DatafileSpec spec = threeRecords(false);
        if (noted)
            spec.settings->insert(QStringLiteral("MostRecentRecord"), plist::Value(recordId(1)));
        EditorWindowController *wc = open(spec, QStringLiteral("Again.nv3"), &path);
        QVERIFY(wc);
        passGate(driver);
        if (saveFirst) {
            typeAtTheEnd(wc, QStringLiteral(" saved"));
            QVERIFY(send(wc, "saveDocument:"));
            QVERIFY(driver.waitForIdle());
            QVERIFY(!wc->document()->isDocumentEdited());
        }
        if (afterSave == QLatin1String("there and back")) {
            QVERIFY(send(wc, "goToNextRecord:"));
            QVERIFY(send(wc, "goToPreviousRecord:"));
        } else if (afterSave == QLatin1String("next")) {
            QVERIFY(send(wc, "goToNextRecord:"));
        } else if (afterSave == QLatin1String("setting")) {
            wc->settings()->setAutoAddPrefix(QStringLiteral("quiet"));
        } else if (!afterSave.isEmpty()) {
            QFAIL("unknown step");
        }
        QVERIFY(driver.waitForIdle());
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytesBefore = before.readAll();
        before.close();

        wc->window()->close();
        QVERIFY(driver.waitForIdle());
        driver.processDeferredDeletes();
        QVERIFY(DocumentController::sharedDocumentController().documents().isEmpty());
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll() != bytesBefore, rewritten);
        const auto settings = plist::readFile(path)->toDictionary()->dictionary(QStringLiteral("Settings"));
        QCOMPARE(settings->string(QStringLiteral("MostRecentRecord")),
                 recordId(afterSave == QLatin1String("next") ? 2 : 1));
        if (afterSave == QLatin1String("setting"))
            QCOMPARE(settings->string(QStringLiteral("AutoAddPrefix")), QStringLiteral("quiet"));
        QVERIFY(driver.alerts().isEmpty());
        QVERIFY(driver.unexpected().isEmpty());
    }
};

NORVANE_TEST_MAIN(TestEditorWindowSaving)
#include "test_editorwindow_saving.moc"
