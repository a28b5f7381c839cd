// The keyboard in the application's sheets and panels, as a person uses it:
// each sheet a datafile window opens has the keyboard, has a title of its
// own, is confirmed with Return and cancelled with Escape or its close box
// (Ctrl+W); Find and Replace closes with Escape and with Ctrl+W. The menus' keys
// work from the windows that have no menus of their own.

#include "EditingTestSupport.h"

#include "platform/widgets/Sheets.h"
#include "platform/widgets/WindowTracker.h"

#include <QApplication>
#include <QLineEdit>

#include <source_location>

using namespace editingtest;

namespace {

Datafile addresses()
{
    Datafile d;
    d.fields = {QStringLiteral("Name"), QStringLiteral("Town"), QStringLiteral("Amount")};
    d.records = {Record{{QStringLiteral("Ann"), QStringLiteral("Oslo"), QStringLiteral("3")}, QStringLiteral("first"), {}},
                 Record{{QStringLiteral("Bob"), QString(), QStringLiteral("4")}, QStringLiteral("second"), {}},
                 Record{{QStringLiteral("Cy"), QStringLiteral("Rome"), QString()}, QStringLiteral("third"), {}}};
    return d;
}

enum class Then { Nothing, SavePanel, PrintPanel };

// Chooses the command that opens a panel or window of the title, and answers it
// once it is the key window with the keyboard in it; else fails and answers null.
QWidget *openedWithKeyboard(EditorWindowController *wc, const QString &action, const QString &title,
                            std::source_location where = std::source_location::current())
{
    if (!choose(wc, action)) {
        testsupport::fail(action + QStringLiteral(": the command is not in the menus or not enabled"), where);
        return nullptr;
    }
    QWidget *window = WindowTracker::shared().keyWindow();
    if (!window || window->windowTitle() != title) {
        testsupport::fail(QStringLiteral("the key window is not \"%1\"").arg(title), where);
        return nullptr;
    }
    QWidget *focus = QTest::qWaitForWindowActive(window) ? QApplication::focusWidget() : nullptr;
    if (!focus || focus->window() != window) {
        testsupport::fail(title + QStringLiteral(": the window does not have the keyboard"), where);
        return nullptr;
    }
    return window;
}

}  // namespace

Q_DECLARE_METATYPE(Then)

class TestSheetKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    void everySheetAnswersItsKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");  // into the control that has the keyboard first
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<bool>("confirms");
        QTest::addColumn<Then>("then");  // what follows a confirmed sheet
        const struct {
            const char *action;
            const char *typed;  // what OK needs ("\n" goes down a list, "\t" to the next control)
            Then then;
        } sheets[] = {
            {"goToRecordNumber:", "2", Then::Nothing},
            {"moveAfterRecordNumber:", "2", Then::Nothing},
            {"modifyFields:", "", Then::Nothing},
            {"addFieldWithContent:", "Notes\t 1", Then::Nothing},
            {"fillEmptyFields:", "", Then::Nothing},
            {"replaceFieldContents:", "", Then::Nothing},
            {"transferFieldContents:", "", Then::Nothing},
            {"moveTextElements:", " ", Then::Nothing},
            {"totalFieldContents:", "\n\n\n\t ", Then::Nothing},
            {"selectRecords:", "Ann", Then::Nothing},
            {"sortDatafile:", "", Then::Nothing},
            {"editDatafileSettings:", "", Then::Nothing},
            {"zoomToPrintingSize:", "", Then::Nothing},
            {"printCurrentRecord:", "", Then::PrintPanel},
            {"exportAsCSV:", "", Then::SavePanel},
            {"exportAsTabDelimited:", "", Then::SavePanel},
            {"exportAsFreeformDatafile:", "", Then::SavePanel},
        };
        for (const auto &sheet : sheets) {
            const QString action = QString::fromLatin1(sheet.action);
            const QString typed = QString::fromLatin1(sheet.typed);
            QTest::addRow("%s Return", sheet.action)
                << action << typed << QKeySequence(Qt::Key_Return) << true << sheet.then;
            QTest::addRow("%s Escape", sheet.action)
                << action << typed << QKeySequence(Qt::Key_Escape) << false << Then::Nothing;
            QTest::addRow("%s Ctrl+W", sheet.action)
                << action << typed << QKeySequence(Qt::CTRL | Qt::Key_W) << false << Then::Nothing;
        }
    }
    void everySheetAnswersItsKeys()
    {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QKeySequence, keys);
        QFETCH(bool, confirms);
        QFETCH(Then, then);
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Addresses.nv3"), addresses());
        QVERIFY(wc);
        QString title;
        bool hadKeyboard = false;
        session.driver().answerSheet([&](QWidget *dialog) {
            title = dialog->windowTitle();
            hadKeyboard = QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); });
            QWidget *focus = QApplication::focusWidget();
            hadKeyboard = hadKeyboard && focus && focus->window() == dialog;
            if (!hadKeyboard)
                return;
            for (const QChar c : typed) {
                QWidget *at = QApplication::focusWidget();
                if (c == QLatin1Char('\n'))
                    QTest::keyClick(at, Qt::Key_Down);
                else if (c == QLatin1Char('\t'))
                    QTest::keyClick(at, Qt::Key_Tab);
                else
                    QTest::keyClick(at, c.toLatin1());
            }
            QTest::keySequence(QApplication::focusWidget(), keys);
        });
        if (then == Then::SavePanel) {
            session.driver().cancelPanel();
        } else if (then == Then::PrintPanel) {
            session.driver().cancelPrintPanel();
            session.driver().answerAlertButton(QStringLiteral("OK"), QStringLiteral("Nothing was printed."));
        }
        QVERIFY2(choose(wc, action), "the command is in the menus and enabled");
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(session.driver().sheets().size(), 1);
        QVERIFY2(hadKeyboard, qPrintable(title + QStringLiteral(": the sheet has the keyboard when it shows")));
        if (Sheets::hasSheet(wc->window()))
            Sheets::endSheet(Sheets::attachedSheet(wc->window()), 0);
        QCOMPARE(session.driver().unexpected(), QStringList());
        QVERIFY2(!title.isEmpty() && title != QApplication::applicationName(),
                 qPrintable(QStringLiteral("the sheet's title: \"") + title + QLatin1Char('"')));
        QCOMPARE(session.driver().logLines().filter(QStringLiteral("NSModalResponse")),
                 QStringList{confirms ? QStringLiteral("NSModalResponseOK") : QStringLiteral("NSModalResponseCancel")});
    }

    void findAndReplaceClosesWithEscapeAndCtrlW_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    }
    void findAndReplaceClosesWithEscapeAndCtrlW()
    {
        QFETCH(QKeySequence, keys);
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Addresses.nv3"), addresses());
        QVERIFY(wc);
        QWidget *panel = openedWithKeyboard(wc, QStringLiteral("startFindAndReplace:"), QStringLiteral("Find and Replace"));
        QVERIFY(panel);
        QTest::keySequence(QApplication::focusWidget(), keys);
        QVERIFY(!panel->isVisible());
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    // Return in Multi-File Find's field searches once; from any other control it
    // presses Find Next, the panel's default button.
    void returnInMultiFileFindFindsTheNextHit()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Addresses.nv3"), addresses());
        QVERIFY(wc);
        QWidget *panel = openedWithKeyboard(wc, QStringLiteral("startMultiFileFind:"), QStringLiteral("Multi-File Find"));
        QVERIFY(panel);
        QWidget *field = QApplication::focusWidget();
        QVERIFY2(qobject_cast<QLineEdit *>(field), "the Find field has the keyboard");
        // In the freeform texts of records 2 and 3 only.
        QTest::keyClick(field, Qt::Key_D);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("second"));
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *box = QApplication::focusWidget();
        QVERIFY2(box && box != field && box->window() == panel, "Tab leaves the field for a box of the panel");
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("third"));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void theMenusKeysWorkFromAWindowWithoutMenus_data()
    {
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("title");
        // A panel leaves the datafile window main, so the record keys reach it;
        // a window of its own becomes the main window, where they do nothing.
        QTest::addColumn<QString>("shownAfterNextRecord");
        QTest::newRow("Find and Replace") << "startFindAndReplace:" << "Find and Replace" << "second";
        QTest::newRow("Datafile Hot Keys") << "startDatafileHotKeys:" << "Datafile Hot Keys" << "first";
    }
    void theMenusKeysWorkFromAWindowWithoutMenus()
    {
        QFETCH(QString, opens);
        QFETCH(QString, title);
        QFETCH(QString, shownAfterNextRecord);
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Addresses.nv3"), addresses());
        QVERIFY(wc);
        QWidget *window = openedWithKeyboard(wc, opens, title);
        QVERIFY(window);
        // Go to Next Record, in the Records menu.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Apostrophe, Qt::ControlModifier);
        QVERIFY(session.driver().waitForIdle());
        QCOMPARE(wc->session().shownRecord()->textString(), shownAfterNextRecord);
        QVERIFY2(window->isVisible(), "the window stays");
        // Quit, in the application's menu: nothing is edited, so it asks nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY2(!wc->window()->isVisible(), "the datafile window closed as the application quit");
        QCOMPARE(session.driver().unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestSheetKeys)
#include "test_sheet_keys.moc"
