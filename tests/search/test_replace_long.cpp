// Replace All that takes long, from the Find and Replace panel as a person
// uses it: the progress sheet on the window, Stop (its button or Escape) that
// leaves every record as it was and the datafile unchanged, and a run that ends
// soon, done on a worker all the same, which shows no sheet. The run is made
// long by the long job's start delay for tests.

#include "selection_test_support.h"

#include "FindAndReplaceController.h"
#include "LongJobSheets.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace selecttest;

class TestReplaceLong : public SelectionTestBase {
    Q_OBJECT

    std::unique_ptr<FindAndReplaceController> m_panel;
    LongJobSheets m_sheets;

    EditorWindowController *openCats()
    {
        Datafile spec;
        spec.fields = {QStringLiteral("Name"), QStringLiteral("Note")};
        spec.records = {{{"cat one", "a cat"}, "the cat sat"}, {{"cat two", "no"}, "no cat"}, {{"dog", "dog"}, ""}};
        return openWritten(QStringLiteral("cats"), spec);
    }

    void fillPanel(const QString &find, const QString &replacement)
    {
        if (!m_panel)
            m_panel = std::make_unique<FindAndReplaceController>();
        m_panel->openFindAndReplaceDialog();
        for (const auto &[view, text] : {std::pair{m_panel->findWhatView(), find}, std::pair{m_panel->replaceWithView(), replacement}}) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(view, Qt::Key_Delete);
            QTest::keyClicks(view, text);
        }
    }

private Q_SLOTS:
    void initTestCase() { prepareTestCase(); }
    void init()
    {
        startTest();
        m_sheets.start();
    }
    void cleanup()
    {
        LongJobSheets::reset();
        m_panel.reset();
        finishTest();
    }

    void stopLeavesEveryRecordAsItWas_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Stop button") << false;
        QTest::newRow("Escape") << true;
    }
    void stopLeavesEveryRecordAsItWas()
    {
        QFETCH(bool, escape);
        EditorWindowController *wc = openCats();
        QVERIFY(wc);
        // Long unless stopped: a run that failed to stop would end after a minute, replaced.
        m_sheets.stopEach(escape);
        fillPanel(QStringLiteral("cat"), QStringLiteral("dog"));
        m_driver->leaveSheetOpen();  // the progress sheet, until Stop ends the run
        QTest::mouseClick(m_panel->replaceAllButton(), Qt::LeftButton);
        QVERIFY(m_driver->waitForIdle());

        QCOMPARE(m_sheets.shown, QStringList{QStringLiteral("Replacing… [Stop]")});
        QCOMPARE(m_sheets.stoppedOn, wc->window());
        QCOMPARE(m_driver->alertMessages(), QStringList());
        QCOMPARE(listColumn(wc), (QStringList{"cat one", "cat two", "dog"}));
        QCOMPARE(listColumn(wc, 1), (QStringList{"a cat", "no", "dog"}));
        QCOMPARE(wc->session().recordAtIndex(0)->textString(), QStringLiteral("the cat sat"));
        QCOMPARE(wc->session().recordAtIndex(1)->textString(), QStringLiteral("no cat"));
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(LongJob::sheetUp(), nullptr);
    }

    // On a worker all the same: the same changes as ever, the count told, no sheet.
    void aRunThatEndsSoonShowsNoSheet()
    {
        EditorWindowController *wc = openCats();
        QVERIFY(wc);
        fillPanel(QStringLiteral("cat"), QStringLiteral("dog"));
        m_driver->answerAlert(Alert::FirstButtonReturn, QStringLiteral("Number of changes made: 5"));
        QTest::mouseClick(m_panel->replaceAllButton(), Qt::LeftButton);
        QVERIFY(m_driver->waitForIdle());
        QCOMPARE(m_sheets.shown, QStringList());
        QCOMPARE(m_driver->alertMessages(), QStringList{QStringLiteral("Number of changes made: 5")});
        QCOMPARE(listColumn(wc), (QStringList{"dog one", "dog two", "dog"}));
        QCOMPARE(listColumn(wc, 1), (QStringList{"a dog", "no", "dog"}));
        QCOMPARE(wc->session().recordAtIndex(1)->textString(), QStringLiteral("no dog"));
        QVERIFY(wc->document()->isDocumentEdited());
    }
};

NORVANE_TEST_MAIN(TestReplaceLong)
#include "test_replace_long.moc"
