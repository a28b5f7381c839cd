// The Record Info palette as a person sees it: the shown record's dates,
// authors and size, following the record of the window in front, in two
// datafile windows, after moving to another record and after an edit; shown
// by Records > Record Info without taking the front window's place.

#include "AppTestSupport.h"
#include "DatafileFixtures.h"
#include "TestDriver.h"

#include "app/CommandFolders.h"
#include "app/MainController.h"
#include "app/MainMenu.h"
#include "app/RecordInfoPaletteController.h"
#include "editor/EditorTableController.h"
#include "editor/FieldEditor.h"
#include "editor/FreeformTextView.h"
#include "framework/QKKeyedRecordData.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/WindowTracker.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

using namespace datafilefixtures;

// Noon UTC on the day: the same calendar day in every time zone the tests run in.
double noonOf(int year, int month, int day)
{
    return double(QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
}

QString shortDate(int year, int month, int day)
{
    return QLocale::system().toString(QDate(year, month, day), QLocale::ShortFormat);
}

plist::DictionaryPtr record(int id, const QString &name, const QString &text, const QString &createdBy,
                            const QString &modifiedBy, const QDate &created, const QDate &modified)
{
    auto fields = plist::Dictionary::make();
    fields->insert(fieldId(1), plist::Value(name));
    plist::DictionaryPtr r = recordDictionary(recordId(id), fields, text);
    setRecordDates(r, noonOf(created.year(), created.month(), created.day()));
    r->insert(QStringLiteral("RecordModifiedDate"),
              plist::Value(plist::Date::fromUnixSeconds(noonOf(modified.year(), modified.month(), modified.day()))));
    r->insert(QStringLiteral("RecordCreatedBy"), plist::Value(createdBy));
    r->insert(QStringLiteral("RecordModifiedBy"), plist::Value(modifiedBy));
    return r;
}

// The palette as "modified on | modified by | created on | created by | size".
QString shown(RecordInfoPaletteController *palette)
{
    if (!palette)
        return QStringLiteral("no palette");
    return QStringList{palette->modifiedOnText()->text(), palette->modifiedByText()->text(),
                       palette->createdOnText()->text(), palette->createdByText()->text(),
                       palette->recordSizeText()->text()}
        .join(QStringLiteral(" | "));
}

}  // namespace

class RecordInfoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDriver> m_driver;
    std::unique_ptr<MainController> m_controller;
    QTemporaryDir m_dir;
    EditorWindowController *m_first = nullptr;
    EditorWindowController *m_second = nullptr;

    RecordInfoPaletteController *palette() const { return RecordInfoPaletteController::sharedRecordInfoPaletteController(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        registerCommandFolders();
    }
    void init()
    {
        apptest::resetDefaults();
        m_driver = std::make_unique<TestDriver>();
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value("Seen"), QStringLiteral("TransitionGuideSeen"));
        m_controller = std::make_unique<MainController>();
        m_controller->applicationDidFinishLaunching();

        const QList<plist::DictionaryPtr> fields{fieldDictionary(fieldId(1), QStringLiteral("Name"), 150)};
        const QString first = writeDatafile(
            m_dir.filePath(QStringLiteral("First.nv3")), nullptr, fields,
            {{record(1, "Ann", "Notes on Ann", "Alice", "Mona", QDate(2024, 3, 1), QDate(2024, 3, 5))},
             {record(2, "Bob", "", "Bea", "Bea", QDate(2023, 7, 14), QDate(2023, 8, 1))}});
        const QString second = writeDatafile(m_dir.filePath(QStringLiteral("Second.nv3")), nullptr, fields,
                                             {{record(1, "Cy", "hi", "Carl", QString(), QDate(2022, 12, 24),
                                                      QDate(2022, 12, 25))}});
        m_first = openEditor(first);
        QVERIFY(m_first);
        // Made with the first window, not shown until asked for.
        QVERIFY(palette());
        QVERIFY(!palette()->window()->isVisible());
        m_second = openEditor(second);
        QVERIFY(m_second);
    }
    void cleanup()
    {
        closeAllDocuments(*m_driver);
        m_controller.reset();
        QCOMPARE(m_driver->unexpected(), QStringList());
        m_driver.reset();
    }

    void followsTheWindowInFrontAndItsRecord()
    {
        // "Cy" and "hi": 4 text units. Ann's size grows by the styled text a write-back adds.
        const QString cy = shortDate(2022, 12, 25) + " |  | " + shortDate(2022, 12, 24) + " | Carl | 4 Bytes";
        const auto ann = [this] {
            return shortDate(2024, 3, 5) + " | Mona | " + shortDate(2024, 3, 1) + " | Alice | " +
                   DatafileSession::recordSizeText(DatafileSession::recordSize(m_first->session().shownRecord()));
        };
        QCOMPARE(WindowTracker::shared().mainWindow(), m_second->window());
        QCOMPARE(shown(palette()), cy);

        WindowTracker::shared().makeKeyAndOrderFront(m_first->window());
        QCOMPARE(shown(palette()), ann());
        m_first->session().goToNextRecord();
        QCOMPARE(shown(palette()),
                 shortDate(2023, 8, 1) + " | Bea | " + shortDate(2023, 7, 14) + " | Bea | 3 Bytes");

        WindowTracker::shared().makeKeyAndOrderFront(m_second->window());
        QCOMPARE(shown(palette()), cy);
        // A load in a window behind shows that window's record, as every load does.
        m_first->session().goToFirstRecord();
        QCOMPARE(shown(palette()), ann());
    }

    void recordInfoCommandShowsThePalette()
    {
        MenuItem *item = m_controller->mainMenu()->itemWithAction(QStringLiteral("showRecordInfo:"));
        QVERIFY(item);
        item->validate();
        QVERIFY(item->isEnabled());
        item->trigger();
        QWidget *w = palette()->window();
        QVERIFY(w->isVisible());
        QVERIFY(w->windowFlags() & Qt::Tool);
        // The datafile window stays the one commands go to.
        QCOMPARE(WindowTracker::shared().mainWindow(), m_second->window());
        QCOMPARE(palette()->createdByText()->text(), QStringLiteral("Carl"));
        // Asking again keeps the one palette.
        item->trigger();
        QCOMPARE(RecordInfoPaletteController::sharedRecordInfoPaletteController(), palette());
    }

    void followsAnEdit()
    {
        const QString user = QKKeyedRecordData::fullUserName();
        WindowTracker::shared().makeKeyAndOrderFront(m_first->window());
        QCOMPARE(palette()->modifiedByText()->text(), QStringLiteral("Mona"));

        // Typing into the Name field: when the cell's editing ends, the palette shows the edit.
        QAbstractItemView *table = m_first->editorTableController()->basicTableView();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        FieldEditor *editor = m_first->editorTableController()->fieldEditor();
        QVERIFY(editor && editor->isVisible());
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral("ette"));
        const quint64 before = DatafileSession::recordSize(m_first->session().shownRecord());
        m_first->endEditing();
        const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
        QCOMPARE(shown(palette()), today + " | " + user + " | " + shortDate(2024, 3, 1) + " | Alice | " +
                                       DatafileSession::recordSizeText(before + 4));

        // In the other window, the freeform text: its first keystroke, then its write-back.
        WindowTracker::shared().makeKeyAndOrderFront(m_second->window());
        QCOMPARE(palette()->modifiedByText()->text(), QString());
        FreeformTextView *text = m_second->freeformTextView();
        text->setFocus();
        QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral(" there"));
        QCOMPARE(palette()->modifiedByText()->text(), user);
        QCOMPARE(palette()->modifiedOnText()->text(), today);
        m_second->updateCurrentRecord();
        QVERIFY2(palette()->recordSizeText()->text() != QLatin1String("4 Bytes"),
                 qPrintable(palette()->recordSizeText()->text()));
    }

    void missingEntriesShowEmpty()
    {
        palette()->setRecordInfo({QStringLiteral("1/2/24"), QStringLiteral("viewed"), QStringLiteral("1/1/24")});
        QCOMPARE(shown(palette()), QStringLiteral("1/2/24 |  | 1/1/24 |  | "));
    }
};

NORVANE_TEST_MAIN(RecordInfoTest)
#include "test_recordinfo.moc"
