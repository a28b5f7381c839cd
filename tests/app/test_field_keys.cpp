// The keys that move the editing position between the fields of the shown
// record and on to the next record, and the focus commands, in both views:
// which cell a person sees in editing, its text selected, and which record
// is shown.

#include "EditingTestSupport.h"

#include "editor/EditorTableController.h"
#include "editor/EditorTableView.h"
#include "editor/FieldEditor.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>

using namespace editingtest;

namespace {

// Fields A, B and C, left in Basic or List view.
Datafile abc(bool list)
{
    Datafile d;
    d.fields = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    d.records = {{{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")}, QStringLiteral("one"), {}},
                 {{QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("c2")}, QStringLiteral("two"), {}}};
    if (list)
        d.settings->insert(QStringLiteral("Mode"), plist::Value(QStringLiteral("List")));
    return d;
}

// What is in editing: "<record>:<value selected>" ("-" when nothing is).
QString editing(EditorWindowController *wc)
{
    EditorTableController *tc = wc->editorTableController();
    if (!tc->isEditing() || !tc->fieldEditor())
        return QStringLiteral("-");
    const QString selected = tc->fieldEditor()->textCursor().selectedText();
    return QString::number(wc->session().indexOfShownRecord() + 1) + QLatin1Char(':') + selected;
}

}  // namespace

class TestFieldKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        DatafileDocument::registerDocumentTypes();
        registerCommandFolders();
    }

    void theFieldKeysWrapInBasicView()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Basic.nv3"), abc(false));
        QVERIFY(wc);
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(wc->window()->focusWidget(), Qt::Key_BracketRight, Qt::ControlModifier);
            seen << editing(wc);
        }
        QCOMPARE(seen, (QStringList{"1:a1", "1:b1", "1:c1", "1:a1"}));
        QVERIFY(choose(wc, QStringLiteral("selectPreviousField:")));
        QCOMPARE(editing(wc), QStringLiteral("1:c1"));
        // The same field of the next record, and back.
        QTest::keyClick(wc->window()->focusWidget(), Qt::Key_BracketRight, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(editing(wc), QStringLiteral("2:c2"));
        QVERIFY(choose(wc, QStringLiteral("selectPreviousRecord:")));
        QCOMPARE(editing(wc), QStringLiteral("1:c1"));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void theFieldKeysPassTheTextColumnInListView()
    {
        Session session;
        Datafile d = abc(true);
        d.hiddenFields = {1};
        EditorWindowController *wc = session.open(QStringLiteral("List.nv3"), d);
        QVERIFY(wc);
        EditorTableController *tc = wc->editorTableController();
        QCOMPARE(tc->currentTableViewName(), EditorTableController::ListMode);
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(choose(wc, QStringLiteral("selectNextField:")));
            seen << editing(wc);
        }
        QCOMPARE(seen, (QStringList{"1:a1", "1:c1", "1:a1"}));
        QVERIFY(choose(wc, QStringLiteral("selectPreviousField:")));
        QCOMPARE(editing(wc), QStringLiteral("1:c1"));
        QVERIFY(choose(wc, QStringLiteral("selectNextRecord:")));
        QCOMPARE(editing(wc), QStringLiteral("2:c2"));
        QCOMPARE(tc->listTableView()->selectedRow(), 1);
    }

    void withEveryFieldHiddenTheFieldKeysDoNothing()
    {
        Session session;
        Datafile d = abc(true);
        d.hiddenFields = {0, 1, 2};
        EditorWindowController *wc = session.open(QStringLiteral("Hidden.nv3"), d);
        QVERIFY(wc);
        QVERIFY(choose(wc, QStringLiteral("selectNextField:")));
        QVERIFY(choose(wc, QStringLiteral("selectPreviousField:")));
        QCOMPARE(editing(wc), QStringLiteral("-"));
        QVERIFY(choose(wc, QStringLiteral("selectNextRecord:")));
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(1));
        QCOMPARE(editing(wc), QStringLiteral("-"));
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    // In a window just opened no field has been chosen: Tab from the find box and
    // Edit Field go into the first field of the shown record, and what is typed
    // next lands there and on disk.
    void typingIntoAWindowJustOpened_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("stored");  // field A of the first record, as saved
        QTest::newRow("Basic view, Tab from the find box") << false << "Tab" << "a1Zed";
        QTest::newRow("Basic view, Edit Field's key") << false << "Ctrl+Alt+E" << "a1Zed";
        // The List view selects the whole value of the cell it goes into.
        QTest::newRow("List view, Tab from the find box") << true << "Tab" << "Zed";
        QTest::newRow("List view, Edit Field's key") << true << "Ctrl+Alt+E" << "Zed";
    }
    void typingIntoAWindowJustOpened()
    {
        QFETCH(bool, list);
        QFETCH(QString, how);
        QFETCH(QString, stored);
        Session session;
        const QString path = write(session.path(QStringLiteral("Fresh.nv3")), abc(list));
        EditorWindowController *wc = session.open(path);
        QVERIFY(wc);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Keyboard only: Ctrl+F to the find box, then into the field.
        QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(wc->searchFieldAreaActive());
        if (how == QLatin1String("Tab"))
            QTest::keyClick(wc->searchField(), Qt::Key_Tab);
        else if (how == QLatin1String("Ctrl+Alt+E"))
            QTest::keyClick(wc->searchField(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
        else
            QFAIL("unknown way in");
        QVERIFY(wc->tableViewActive());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zed"));
        save(wc);
        const plist::DictionaryPtr record = storedRecord(path, 1);
        QVERIFY(record);
        QCOMPARE(record->dictionary(QStringLiteral("Fields"))->string(fieldId(1)), stored);
        QCOMPARE(wc->searchField()->text(), QString());
        QCOMPARE(session.driver().unexpected(), QStringList());
    }

    void theFocusCommands()
    {
        Session session;
        EditorWindowController *wc = session.open(QStringLiteral("Focus.nv3"), abc(false));
        QVERIFY(wc);
        selectInFreeform(wc, 1, 3);
        QVERIFY(choose(wc, QStringLiteral("selectNextField:")));
        QVERIFY(choose(wc, QStringLiteral("selectNextField:")));
        QCOMPARE(editing(wc), QStringLiteral("1:b1"));
        // Back to the freeform text, its selection as it was.
        QTest::keyClick(wc->window()->focusWidget(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(wc->freeformTextAreaActive());
        QCOMPARE(wc->freeformTextView()->textCursor().selectedText(), QStringLiteral("ne"));
        // Edit Field: the field last edited, in editing again.
        QVERIFY(choose(wc, QStringLiteral("activateField:")));
        QVERIFY(wc->editorTableController()->isEditing());
        QVERIFY(wc->tableViewActive());
        // The same field in the next record, the caret at its start.
        QVERIFY(choose(wc, QStringLiteral("activateFieldInNextRecord:")));
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(1));
        QVERIFY(wc->editorTableController()->isEditing());
        FieldEditor *editor = wc->editorTableController()->fieldEditor();
        QCOMPARE(editor->toPlainText(), QStringLiteral("b2"));
        QCOMPARE(editor->textCursor().position(), 0);
        QCOMPARE(session.driver().unexpected(), QStringList());
    }
};

NORVANE_TEST_MAIN(TestFieldKeys)
#include "test_field_keys.moc"
