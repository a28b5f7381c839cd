// Records > Move After Record Number..., chosen as a person chooses it: the
// number typed into the sheet and Return pressed; the order of the records
// afterwards and the record shown.

#include "EditingTestSupport.h"

#include "framework/widgets/QKSheetController.h"
#include "platform/widgets/WindowController.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

using namespace editingtest;

namespace {

// Record n starts out named kNames.at(n - 1), so an order of records reads as a row of letters.
// The fixture, the unchanged order and the check before each move are all taken from this list.
const QStringList kNames = {"A", "B", "C", "D", "E", "F", "G", "H"};

// One field and eight records with empty text, built anew on each call, so no data row starts from
// the order another row left behind.
Datafile eightRecords()
{
    Datafile d;
    d.fields = {QStringLiteral("Name")};
    for (const QString &name : kNames)
        d.records.append({{name}, QString(), {}});
    return d;
}

// A null record gives "-", so a window that shows no record fails its comparison with a readable
// text such as "#3 -".
QString nameOf(const RecordDataPtr &record)
{
    return record ? record->fields()->value(fieldId(1)).toString() : QStringLiteral("-");
}

// The records in their order, "A B C ...".
QString order(EditorWindowController *wc)
{
    QStringList names;
    for (qint64 i = 0; i < wc->session().catalog()->count(); ++i)
        names.append(nameOf(wc->session().recordAtCatalogIndex(i)));
    return names.join(QLatin1Char(' '));
}

// The record number and the record shown, "#3 H".
QString shown(EditorWindowController *wc)
{
    return wc->recordNumberButton()->text() + QLatin1Char(' ') + nameOf(wc->session().shownRecord());
}

}  // namespace

class TestMovingRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    // The typed number counts places in the order before the move. A record going up therefore
    // lands one past it (8 after 2 becomes #3), while one going down lands on it (2 after 4
    // becomes #4), because the place it leaves closes up behind it.
    void moveAfterRecordNumber_data()
    {
        QTest::addColumn<int>("start");       // the number of the record shown
        QTest::addColumn<QString>("typed");   // into the sheet
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("shown");
        const QString unchanged = kNames.join(QLatin1Char(' '));
        QTest::newRow("up: the last after record 2") << 8 << "2" << "A B H C D E F G" << "#3 H";
        QTest::newRow("up: after record 1") << 5 << "1" << "A E B C D F G H" << "#2 E";
        QTest::newRow("up by one") << 4 << "2" << "A B D C E F G H" << "#3 D";
        QTest::newRow("down: after record 4") << 2 << "4" << "A C D B E F G H" << "#4 B";
        QTest::newRow("down: the first after record 2") << 1 << "2" << "B A C D E F G H" << "#2 A";
        QTest::newRow("down: after the last") << 3 << "8" << "A B D E F G H C" << "#8 C";
        QTest::newRow("the record's own number changes nothing") << 4 << "4" << unchanged << "#4 D";
        QTest::newRow("the number before its own changes nothing") << 4 << "3" << unchanged << "#4 D";
        QTest::newRow("the last after the last changes nothing") << 8 << "8" << unchanged << "#8 H";
        QTest::newRow("0 changes nothing") << 5 << "0" << unchanged << "#5 E";
        // 9 is taken as 8: E leaves place 5, then F, G and H each move up one, and E ends as #8.
        QTest::newRow("a number past the last is the last") << 5 << "9" << "A B C D F G H E" << "#8 E";
    }
    void moveAfterRecordNumber()
    {
        QFETCH(int, start);
        QFETCH(QString, typed);
        QFETCH(QString, order);
        QFETCH(QString, shown);
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Eight.nv3"), eightRecords());
        QVERIFY(wc);
        // Record numbers start at 1, indexes at 0. The "::" in the checks below reaches the helper
        // functions, which the fetched variables of the same names hide.
        wc->session().showRecordAtIndex(start - 1);
        QCOMPARE(::shown(wc), QStringLiteral("#%1 %2").arg(start).arg(kNames.at(start - 1)));

        // Queued before the command is chosen, since the sheet comes up in answer to it. OK must
        // be enabled even for 0 and 9: such numbers are accepted and then do nothing or count as
        // the last.
        session.driver().answerSheet([typed](QWidget *dialog) {
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("recordNumber"));
            QVERIFY(field);
            QTest::keyClicks(field, typed);
            auto *sheet = qobject_cast<QKSheetController *>(WindowController::controllerForWidget(dialog));
            QVERIFY(sheet);
            QVERIFY(sheet->okayButton()->isEnabled());
            QTest::keyClick(field, Qt::Key_Return);
        });
        QVERIFY(choose(wc, QStringLiteral("moveAfterRecordNumber:")));
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(session.driver().sheets().size(), 1);
        QCOMPARE(::order(wc), order);
        QCOMPARE(::shown(wc), shown);
        // A move that leaves the order as it was must not mark the datafile as changed.
        QCOMPARE(wc->document()->isDocumentEdited(), order != kNames.join(QLatin1Char(' ')));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void offeredOnlyWhileEveryRecordIsSelected()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Eight.nv3"), eightRecords());
        QVERIFY(wc);
        QVERIFY(enabled(wc, QStringLiteral("moveAfterRecordNumber:")));
        // Records > Omit This Record leaves a subset, whose numbers are not the records' places.
        QVERIFY(choose(wc, QStringLiteral("deselectCurrentRecord:")));
        // One of the eight is out, and that alone must disable the command, although seven records
        // remain.
        QCOMPARE(wc->session().catalog()->countSelected(), 7);
        QVERIFY(!enabled(wc, QStringLiteral("moveAfterRecordNumber:")));
    }
};

NORVANE_TEST_MAIN(TestMovingRecords)
#include "test_moving_records.moc"
