// Long jobs as a person meets them: no sheet for work that ends soon, the
// progress sheet on the window for work that runs on, Stop (its button or
// Escape) that ends it, and no input reaching any other window meanwhile.
// Work is made long by the start delay for tests or by waiting for Stop, never
// by its speed.

#include "EditorProgressSheet.h"
#include "LongJobSheets.h"
#include "Sheets.h"
#include "TestDriver.h"
#include "TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// What a person saw of the sheet when it came up: "Working… [Stop]" or "Working… []" (no button).
// Work that goes on until Stop.
void untilStopped(LongJob::Control &control)
{
    while (!control.stopRequested())
        std::this_thread::sleep_for(1ms);
}

}  // namespace

class TestLongJob : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_field = nullptr;
    LongJobSheets m_sheets;  // what each sheet showed as it came up

private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_field = new QLineEdit(m_window.get());
        layout->addWidget(m_field);
        m_window->resize(400, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_sheets.shown.clear();
        LongJob::setItemsForWorkerForTesting(0);
    }
    void cleanup()
    {
        LongJobSheets::reset();
        m_window.reset();
    }

    void workThatEndsSoonShowsNoSheet_data()
    {
        QTest::addColumn<bool>("fewItems");
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("a few items run here") << true << false;
        QTest::newRow("many items go to a worker") << false << true;
    }
    void workThatEndsSoonShowsNoSheet()
    {
        QFETCH(bool, fewItems);
        QFETCH(bool, onWorker);
        if (fewItems)
            LongJob::setItemsForWorkerForTesting(-1);
        TestDriver driver;
        LongJob job(m_window.get(), QStringLiteral("Working…"));
        job.setStoppable(true);
        std::atomic<bool> ranElsewhere = false;
        QThread *main = QThread::currentThread();
        QCOMPARE(job.run(fewItems ? 5 : 1000000, [&](LongJob::Control &) { ranElsewhere = QThread::currentThread() != main; }),
                 LongJob::Outcome::Finished);
        QCOMPARE(bool(ranElsewhere), onWorker);
        QCOMPARE(m_sheets.shown, QStringList());
        QVERIFY(!Sheets::hasSheet(m_window.get()));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    void stopEndsTheJob_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Stop button") << false;
        QTest::newRow("Escape") << true;
    }
    void stopEndsTheJob()
    {
        QFETCH(bool, escape);
        TestDriver driver;
        driver.leaveSheetOpen();  // the progress sheet, until Stop ends the job
        // Long unless stopped: a job that failed to stop would run for a minute, then finish.
        LongJob::setStartDelayForTesting(60s);
        QWidget *attached = nullptr;
        m_sheets.note([&](EditorProgressSheet *sheet) {
            attached = Sheets::attachedSheet(m_window.get());
            if (escape)
                QTest::keyClick(sheet, Qt::Key_Escape);
            else
                QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        LongJob job(m_window.get(), QStringLiteral("Working…"));
        job.setStoppable(true);
        std::atomic<bool> sawStop = false;
        QCOMPARE(job.run(1000000, [&](LongJob::Control &control) { sawStop = control.stopRequested(); }),
                 LongJob::Outcome::Stopped);
        QVERIFY(sawStop);
        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Working… [Stop]")});
        QVERIFY(attached);
        QCOMPARE(LongJob::sheetUp(), nullptr);
        QVERIFY(!Sheets::hasSheet(m_window.get()));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // Keys and clicks meant for the window go nowhere while the sheet is up;
    // afterwards the window takes them again.
    void onlyTheSheetTakesInput()
    {
        QString typedDuringJob;
        m_sheets.note([&](EditorProgressSheet *sheet) {
            QTest::keyClicks(m_field, QStringLiteral("abc"));
            QTest::mouseClick(m_field, Qt::LeftButton);
            typedDuringJob = m_field->text();
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        LongJob job(m_window.get(), QStringLiteral("Working…"));
        job.setStoppable(true);
        QCOMPARE(job.run(1000000, untilStopped), LongJob::Outcome::Stopped);
        QCOMPARE(typedDuringJob, QString());
        m_field->setFocus();
        QTest::keyClicks(m_field, QStringLiteral("abc"));
        QCOMPARE(m_field->text(), QStringLiteral("abc"));
    }

    void workThatMayNotStopOffersNoStop()
    {
        LongJob::setStartDelayForTesting(800ms);
        bool stillUpAfterEscape = false;
        m_sheets.note([&](EditorProgressSheet *sheet) {
            QTest::keyClick(sheet, Qt::Key_Escape);
            stillUpAfterEscape = sheet->isVisible();
        });
        LongJob job(m_window.get(), QStringLiteral("Saving…"));
        std::atomic<bool> sawStop = true;
        QCOMPARE(job.run(1000000, [&](LongJob::Control &control) { sawStop = control.stopRequested(); }),
                 LongJob::Outcome::Finished);
        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Saving… []")});
        QVERIFY(stillUpAfterEscape);
        QVERIFY(!sawStop);
    }

    // Work that cannot look at Stop is left to end by itself: Stop ends the job
    // while the work still runs.
    void workLeftToFinishEndsTheJobAtStop()
    {
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto over = std::make_shared<std::atomic<bool>>(false);
        m_sheets.note([](EditorProgressSheet *sheet) { QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton); });
        LongJob job(m_window.get(), QStringLiteral("Opening…"));
        job.setStoppable(true);
        job.setLeftToFinishOnStop(true);
        QCOMPARE(job.run(1000000,
                         [release, over](LongJob::Control &) {
                             while (!*release)
                                 std::this_thread::sleep_for(1ms);
                             *over = true;
                         }),
                 LongJob::Outcome::Stopped);
        QVERIFY(!*over);
        *release = true;
        QTRY_VERIFY(*over);
    }

    void workWithoutAWindowShowsAWindowOfItsOwn()
    {
        QString seen;
        m_sheets.note([&](EditorProgressSheet *sheet) {
            seen = QStringLiteral("%1 %2 %3")
                       .arg(sheet->isWindow() ? "window" : "child", sheet->isVisible() ? "shown" : "hidden",
                            sheet->windowModality() == Qt::ApplicationModal ? "application-modal" : "not modal");
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        LongJob job(nullptr, QStringLiteral("Opening “Big”…"));
        job.setStoppable(true);
        QCOMPARE(job.run(1000000, untilStopped), LongJob::Outcome::Stopped);
        QCOMPARE(seen, QStringLiteral("window shown application-modal"));
        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Opening “Big”… [Stop]")});
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // Parts of the work that change what windows read run on the job's own
    // thread, one after another and in order, with the sheet coming up and
    // filling between them; input still reaches only the sheet.
    void partsRunOnTheJobsThreadBetweenTurnsOfItsLoop_data()
    {
        QTest::addColumn<bool>("fewItems");
        QTest::addColumn<QStringList>("sheetsShown");
        QTest::newRow("work on a worker, behind its sheet") << false << QStringList{QStringLiteral("Storing… []")};
        QTest::newRow("work here and now, without a sheet") << true << QStringList();
    }
    void partsRunOnTheJobsThreadBetweenTurnsOfItsLoop()
    {
        QFETCH(bool, fewItems);
        QFETCH(QStringList, sheetsShown);
        if (fewItems)
            LongJob::setItemsForWorkerForTesting(-1);
        QThread *main = QThread::currentThread();
        QStringList parts;        // each part as it ran: "<index> <thread>"
        int filledAtThirdPart = -1;  // the bar as the third part runs
        QString typedDuringJob;
        m_sheets.note([&](EditorProgressSheet *) {
            QTest::keyClicks(m_field, QStringLiteral("abc"));
            typedDuringJob = m_field->text();
        });
        LongJob job(m_window.get(), QStringLiteral("Storing…"));
        std::atomic<bool> workOnMain = true;
        QCOMPARE(job.run(fewItems ? 5 : 1000000,
                         [&](LongJob::Control &control) {
                             workOnMain = QThread::currentThread() == main;
                             for (int i = 0; i < 4; ++i) {
                                 control.runHere([&, i] {
                                     parts.append(QStringLiteral("%1 %2").arg(i).arg(
                                         QThread::currentThread() == main ? "main" : "elsewhere"));
                                     if (i == 2 && LongJob::sheetUp())
                                         filledAtThirdPart = LongJob::sheetUp()->progressBar()->value();
                                 });
                                 control.setProgress(i + 1, 4);
                                 // Long enough for the sheet to come up after the second part.
                                 if (!fewItems)
                                     std::this_thread::sleep_for(i == 1 ? 700ms : 50ms);
                             }
                         }),
                 LongJob::Outcome::Finished);
        QCOMPARE(bool(workOnMain), fewItems);
        QCOMPARE(parts, (QStringList{"0 main", "1 main", "2 main", "3 main"}));
        QCOMPARE(m_sheets.shown, sheetsShown);
        QCOMPARE(typedDuringJob, QString());
        if (!fewItems)
            QCOMPARE(filledAtThirdPart, 500);
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // Work that tells how far it got fills the bar.
    void progressFillsTheBar()
    {
        int filled = -1;
        m_sheets.note([&](EditorProgressSheet *sheet) {
            if (QTest::qWaitFor([sheet] { return sheet->progressBar()->maximum() > 0; }))
                filled = 100 * sheet->progressBar()->value() / std::max(1, sheet->progressBar()->maximum());
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        });
        LongJob job(m_window.get(), QStringLiteral("Working…"));
        job.setStoppable(true);
        QCOMPARE(job.run(1000000,
                         [](LongJob::Control &control) {
                             control.setProgress(1, 4);
                             untilStopped(control);
                         }),
                 LongJob::Outcome::Stopped);
        QCOMPARE(filled, 25);
    }
};

NORVANE_TEST_MAIN(TestLongJob)
#include "test_longjob.moc"
