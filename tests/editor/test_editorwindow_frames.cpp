// The splitter and the window frame kept per view mode, the progress sheet,
// the record information, and the window's timers dying with it.

#include "test_editorwindow_support.h"

#include "EditorProgressSheet.h"
#include "EditorSplitter.h"
#include "Sheets.h"
#include "Timer.h"
#include "WindowFrame.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSplitterHandle>

using namespace editortest;

namespace {

// Gives the tests one field and two records, and leaves the other parts of the spec as
// constructed. Tests that need stored settings insert them into the returned spec before the file
// is written, so the window meets them on opening.
DatafileSpec twoRecords()
{
    DatafileSpec spec;
    spec.fieldNames = {QStringLiteral("Name")};
    // A record takes its field values first and its freeform text second. The lengths matter to
    // recordInfo(), which expects 1 byte for "A" and 3 for "one".
    spec.records = {RecordSpec{{QStringLiteral("A")}, QStringLiteral("one")},
                    RecordSpec{{QStringLiteral("B")}, QStringLiteral("two")}};
    return spec;
}

// Drags the splitter's divider to y (in the splitter's coordinates), as a person does.
void dragDivider(EditorSplitter *splitter, int y)
{
    // QSplitter numbers a handle by the widget after it and keeps handle 0 hidden, so the divider
    // between the two panes is handle 1.
    QSplitterHandle *handle = splitter->handle(1);
    // The handle is gripped at its middle. The same offset is added to y below, so it is the
    // handle's top edge, and not the mouse, that is sent to y.
    const QPoint grab(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grab);
    const QPoint global = splitter->mapToGlobal(QPoint(grab.x(), y + grab.y()));
    const QPoint target = handle->mapFromGlobal(global);
    // A move is caused by no button, hence NoButton, but the set of held buttons must contain the
    // left one, or the handle takes the event for plain hovering and not for a drag.
    QMouseEvent move(QEvent::MouseMove, target, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the divider stands at its new place before the release
    // position is worked out.
    QCoreApplication::sendEvent(handle, &move);
    // The handle has moved: the mouse is at the same place on the screen.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(global));
}

}  // namespace

// The tests share one temporary directory and tell their datafiles apart by name. A test with data
// rows may write the same name again, since cleanup() has closed the documents of the row before.
class TestEditorWindowFrames : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Qt Test runs this after each test function and each data row, even when a check has ended
    // the test early, so no window is left open for the next one. The test's own driver is gone by
    // then, so a new one is made.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    // Follows the split height and the frame through a first opening, a drag, a resize and a
    // second opening of the same file.
    void splitHeightAndFrameComeBack()
    {
        TestDriver driver;
        const QString path = writeDatafile(m_dir.filePath(QStringLiteral("split.nv3")), twoRecords());
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        passGate(driver);
        auto settings = wc->settings();
        // Opened for the first time: the layout's own height and frame are stored.
        QCOMPARE_GT(settings->basicSplitHeight(), 0.0f);
        QCOMPARE(settings->basicSplitHeight(), float(wc->splitterView()->topHeight()));
        QVERIFY(!settings->basicViewFrame().isEmpty());

        dragDivider(wc->splitterView(), 150);
        QCOMPARE(wc->splitterView()->topHeight(), 150);
        // A drag stores one less than the height on screen: 150 is shown, 149 is stored. Opening
        // does not subtract again, so the second window below shows 149 and still stores 149.
        QCOMPARE(settings->basicSplitHeight(), 149.0f);
        // The frame is compared straight after the resize with no event loop in between, so the
        // settings must take the new frame as part of the resize itself.
        wc->window()->resize(640, 560);
        const QString frame = WindowFrame::frameStringOfWindow(wc->window());
        QCOMPARE(settings->basicViewFrame(), frame);

        wc->window()->close();
        // Deletion left for later is carried out here, so the first window is out of the way
        // before its path is opened again. wc must not be used from here on.
        driver.processDeferredDeletes();
        EditorWindowController *again = openEditor(path);
        QVERIFY(again);
        QCOMPARE(again->splitterView()->topHeight(), 149);
        QCOMPARE(again->settings()->basicSplitHeight(), 149.0f);
        // Only the part after the third opening brace is compared. In a string of the form {{x,
        // y}, {w, h}} that is the size, so the position may differ between the two windows.
        QCOMPARE(WindowFrame::frameStringOfWindow(again->window()).section(QLatin1Char('{'), 3),
                 frame.section(QLatin1Char('{'), 3));
    }

    // The rows cover both ends of the divider's travel. Dragged to 4 the top pane closes to 0,
    // while at 15 it springs open to its minimum of 21, so the switch lies somewhere between the
    // two.
    void theDividerKeepsItsLimits_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("top");  // -1: the splitter's height less 21
        QTest::newRow("collapsed") << 4 << 0;
        QTest::newRow("at the minimum") << 15 << 21;
        // 10000 lies far below the window, so the drag is stopped by the lower limit: 21 pixels
        // stay under the top pane, shared by the handle and the bottom pane.
        QTest::newRow("near the bottom") << 10000 << -1;
    }
    void theDividerKeepsItsLimits()
    {
        QFETCH(int, y);
        QFETCH(int, top);
        TestDriver driver;
        const QString path = writeDatafile(m_dir.filePath(QStringLiteral("limits.nv3")), twoRecords());
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        EditorSplitter *splitter = wc->splitterView();
        dragDivider(splitter, y);
        // The lower limit depends on the height of the opened splitter, which is unknown when the
        // rows are built, so -1 is turned into a number only here.
        QCOMPARE(splitter->topHeight(), top < 0 ? splitter->height() - 21 : top);
    }

    void aCollapsedPaneOpensCollapsed()
    {
        TestDriver driver;
        DatafileSpec spec = twoRecords();
        // 20 is one less than the smallest open height a drag can leave, 21. Such a stored height
        // opens as 0 and is not raised to the minimum.
        spec.settings->insert(QStringLiteral("BasicSplitHeight"), plist::Value(20.0));
        EditorWindowController *wc = openEditor(writeDatafile(m_dir.filePath(QStringLiteral("c.nv3")), spec));
        QVERIFY(wc);
        // The controller's height and the widget's are both checked, since they are read from
        // different places and have to agree.
        QCOMPARE(wc->currentSplitHeight(), 0.0f);
        QCOMPARE(wc->splitterView()->topHeight(), 0);
    }

    // A stored height beyond the window is cut while opening, and the cut value replaces the 5000
    // in the settings.
    void aSplitHeightTooLargeIsCut()
    {
        TestDriver driver;
        DatafileSpec spec = twoRecords();
        spec.settings->insert(QStringLiteral("BasicSplitHeight"), plist::Value(5000.0));
        EditorWindowController *wc = openEditor(writeDatafile(m_dir.filePath(QStringLiteral("t.nv3")), spec));
        QVERIFY(wc);
        EditorSplitter *splitter = wc->splitterView();
        // The bottom pane keeps 24 pixels besides the handle. With a splitter 500 high and a
        // handle of 9, the limit would be 500 - 9 - 24 = 467. This is not the limit of a drag,
        // which leaves 21 with the handle included.
        const float limit = float(splitter->height() - splitter->handleWidth()) - 24.0f;
        QCOMPARE(wc->settings()->basicSplitHeight(), limit);
        QCOMPARE(splitter->topHeight(), int(limit));
        QCOMPARE(splitter->bottomHeight(), 24);
    }

    // The bottom pane gives up its height first. The top pane keeps its 200 until the bottom one
    // has reached its minimum, and only then gets smaller.
    void shrinkingTheWindowShrinksTheFreeformTextFirst()
    {
        TestDriver driver;
        DatafileSpec spec = twoRecords();
        spec.settings->insert(QStringLiteral("BasicSplitHeight"), plist::Value(200.0));
        EditorWindowController *wc = openEditor(writeDatafile(m_dir.filePath(QStringLiteral("s.nv3")), spec));
        QVERIFY(wc);
        EditorSplitter *splitter = wc->splitterView();
        QCOMPARE(splitter->topHeight(), 200);
        const int bottom = splitter->bottomHeight();
        wc->window()->resize(wc->window()->width(), wc->window()->height() - 50);
        QCOMPARE(splitter->topHeight(), 200);
        QCOMPARE(splitter->bottomHeight(), bottom - 50);
        // Only bottom - 50 is left to the lower pane by now, so taking away bottom more cannot
        // come from it alone. It stops at kMinimumBottomHeight and the top pane has to give the
        // rest.
        wc->window()->resize(wc->window()->width(), wc->window()->height() - bottom);
        QCOMPARE(splitter->bottomHeight(), EditorSplitter::kMinimumBottomHeight);
        QCOMPARE_LT(splitter->topHeight(), 200);
    }

    // Runs the counted panel and then the indeterminate one in the same window, so the second
    // start must undo the state the first left in the shared progress bar.
    void progressSheet()
    {
        TestDriver driver;
        EditorWindowController *wc = openEditor(
            writeDatafile(m_dir.filePath(QStringLiteral("p.nv3")), twoRecords()));
        QVERIFY(wc);
        // Asked for again before the second panel below, since the driver has to know about a
        // sheet before it comes up.
        driver.leaveSheetOpen();
        wc->startMailProgressPanel(QStringLiteral("Importing..."));
        QVERIFY(driver.waitForIdle());
        QVERIFY(Sheets::hasSheet(wc->window()));
        // Each call moves the bar by its share of the count: 100 / 10 = 10 a message, so ten calls
        // fill it. i counts from 0, which makes "message 9" the last text.
        for (int i = 0; i < 10; ++i)
            wc->incrementMailProgressPanel(QStringLiteral("message %1").arg(i), 10);
        QCOMPARE(wc->progressBar()->value(), 100);
        QCOMPARE(wc->progressMessage()->text(), QStringLiteral("message 9"));
        // A file count of 0 moves nothing.
        wc->incrementMailProgressPanel(QStringLiteral("none"), 0);
        QCOMPARE(wc->progressBar()->value(), 100);
        // The same method ends both kinds of panel. The second call, with no sheet up, must do
        // nothing and must not hinder the next start.
        wc->endIndeterminateProgressPanel();
        QVERIFY(!Sheets::hasSheet(wc->window()));
        wc->endIndeterminateProgressPanel();

        driver.leaveSheetOpen();
        wc->startIndeterminateProgressPanel(QStringLiteral("Preparing..."));
        QVERIFY(driver.waitForIdle());
        // With a minimum and maximum of 0 QProgressBar shows a busy indicator, so the range used
        // by the counted panel has to be replaced.
        QCOMPARE(wc->progressBar()->maximum(), 0);
        wc->incrementProgressPanel(QStringLiteral("Still preparing..."));
        QCOMPARE(wc->progressMessage()->text(), QStringLiteral("Still preparing..."));
        wc->endIndeterminateProgressPanel();
        QVERIFY(!Sheets::hasSheet(wc->window()));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // The unit changes only above 1000 and above 1,000,000, not at them, and the divisor is a
    // power of 1000. The number is rounded to two decimals and loses its trailing zeros: 12346
    // gives 12.346 and so 12.35, while 1001 gives 1.001 and so plain 1.
    void recordSizeText_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << quint64(999) << QStringLiteral("999 Bytes");
        QTest::newRow("1000") << quint64(1000) << QStringLiteral("1000 Bytes");
        QTest::newRow("1001 rounds to whole kilobytes") << quint64(1001) << QStringLiteral("1 KB");
        QTest::newRow("1500") << quint64(1500) << QStringLiteral("1.5 KB");
        QTest::newRow("12,346: two decimals at most") << quint64(12346) << QStringLiteral("12.35 KB");
        QTest::newRow("1,000,000 is still kilobytes") << quint64(1000000) << QStringLiteral("1000 KB");
        QTest::newRow("1,000,001") << quint64(1000001) << QStringLiteral("1 MB");
        QTest::newRow("2,250,000") << quint64(2250000) << QStringLiteral("2.25 MB");
    }
    void recordSizeText()
    {
        QFETCH(quint64, size);
        QFETCH(QString, text);
        QCOMPARE(DatafileSession::recordSizeText(size), text);
    }

    void recordInfo()
    {
        TestDriver driver;
        EditorWindowController *wc = openEditor(
            writeDatafile(m_dir.filePath(QStringLiteral("i.nv3")), twoRecords()));
        QVERIFY(wc);
        const QStringList info = wc->session().shownRecordInfo();
        QCOMPARE(info.size(), 7);
        QVERIFY(!info.at(0).isEmpty());
        // Name "A", text "one", no RTFD.
        QCOMPARE(info.at(6), QStringLiteral("4 Bytes"));
    }

    void addFieldGoesFirst()
    {
        TestDriver driver;
        DatafileSpec spec = twoRecords();
        // The datafile starts without fields, so the order checked below comes from addField()
        // alone.
        spec.fieldNames.clear();
        EditorWindowController *wc = openEditor(
            writeDatafile(m_dir.filePath(QStringLiteral("f.nv3")), spec));
        QVERIFY(wc);
        wc->addField(QStringLiteral("Phone"));
        wc->addField(QStringLiteral("Email"));
        QCOMPARE(wc->session().fieldNames(), (QStringList{QStringLiteral("Email"), QStringLiteral("Phone")}));
        // Email was put in front of Phone, so index 1 is the field that was added first.
        const plist::DictionaryPtr d = wc->session().fieldInformationAtIndex(1);
        QCOMPARE(d->value(QStringLiteral("Width")).toReal(), 150.0);
        const QString identifier = d->value(QStringLiteral("Identifier")).toString();
        // The identifier has the form of an upper-case UUID without braces: 32 hexadecimal digits
        // and 4 hyphens make 36 characters.
        QCOMPARE(identifier, identifier.toUpper());
        QCOMPARE(identifier.size(), 36);
    }

    // The two bounds are treated differently. 1 GB is 2^30 = 1073741824 bytes and warns when
    // reached, but 1.5 GB, 1610612736 bytes, has to be passed by at least one byte before the
    // second message replaces the first.
    void sizeWarning_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");  // empty: no warning
        QTest::newRow("a byte under 1 GB") << qint64(1073741823) << QString();
        QTest::newRow("1 GB") << qint64(1073741824) << QStringLiteral("This datafile is over 1 GB in size.");
        QTest::newRow("1.5 GB") << qint64(1610612736) << QStringLiteral("This datafile is over 1 GB in size.");
        QTest::newRow("over 1.5 GB") << qint64(1610612737) << QStringLiteral("This datafile is over 1.5 GB in size.");
    }
    void sizeWarning()
    {
        QFETCH(qint64, size);
        QFETCH(QString, message);
        TestDriver driver;
        EditorWindowController *wc = openEditor(
            writeDatafile(m_dir.filePath(QStringLiteral("w.nv3")), twoRecords()));
        QVERIFY(wc);
        // A sparse file of that size stands for the datafile on disk.
        QFile big(m_dir.filePath(QStringLiteral("big.nv3")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(size));
        big.close();
        // The size is taken from the file the document names, so pointing the open document at the
        // big file is enough and its records stay small.
        wc->document()->setFileURL(big.fileName());
        // The answer has to be ready before the call, because the alert comes up during it. In the
        // row without a message none is prepared, and the count below must stay 0.
        if (!message.isEmpty())
            driver.answerAlertButton(QStringLiteral("OK"), message);
        wc->warnWhenTooLarge();
        QCOMPARE(driver.alerts().size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(driver.unexpected(), QStringList());
        QFile::remove(big.fileName());
    }

    void findBoxFontSize_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("20") << 20 << 20;
        QTest::newRow("48 is cut to 36") << 48 << 36;
    }
    void findBoxFontSize()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        TestDriver driver;
        DatafileSpec spec = twoRecords();
        spec.settings->insert(QStringLiteral("FindBoxFontSize"), plist::Value(qint64(stored)));
        EditorWindowController *wc = openEditor(
            writeDatafile(m_dir.filePath(QStringLiteral("fb%1.nv3").arg(stored)), spec));
        QVERIFY(wc);
        QCOMPARE(wc->searchField()->font().pointSize(), shown);
        // The box has to grow with its font, or large text would be clipped.
        QCOMPARE_GE(wc->searchField()->height(), QFontMetrics(wc->searchField()->font()).height());
    }

    void timersDieWithTheWindow()
    {
        TestDriver driver;
        DatafileDocument *doc = openDatafile(writeDatafile(m_dir.filePath(QStringLiteral("d.nv3")), twoRecords()));
        QVERIFY(editorOf(doc));
        // Proves that opening left timers waiting. Without this the 0 at the end would hold even
        // for a window that had started none.
        QVERIFY(!driver.pendingTimers().isEmpty());
        doc->close();
        driver.processDeferredDeletes();
        QCOMPARE(DocumentController::sharedDocumentController().documents(), QList<Document *>());
        // The password gate's timer finds no window: nothing runs.
        QCOMPARE(driver.advanceClock(2.0), 0);
    }

    // Running the gate again would take back the permission to save that the user has already
    // earned, so a window becoming main for the second time must leave it alone.
    void becomingMainAgainRunsNoSecondGate()
    {
        TestDriver driver;
        DatafileSpec spec = twoRecords();
        spec.settings->insert(QStringLiteral("Munge"), plist::Value(QStringLiteral("secret")));
        EditorWindowController *wc = openEditor(
            writeDatafile(m_dir.filePath(QStringLiteral("pw.nv3")), spec));
        QVERIFY(!wc->session().canSaveChanges());
        passGate(driver);
        // A datafile with a password cannot save before its password was given.
        QVERIFY(!wc->session().canSaveChanges());
        // Stands for the password having been given, so the test needs no password sheet.
        wc->remoteSetCanSaveChanges(true);
        wc->windowDidBecomeMain();
        // Gives a second gate, had one been started, the time to run before the permission is
        // checked.
        passGate(driver);
        QVERIFY(wc->session().canSaveChanges());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
NORVANE_TEST_MAIN(TestEditorWindowFrames)
#include "test_editorwindow_frames.moc"
