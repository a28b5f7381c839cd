// Links to files and folders put into the freeform text or the field being
// edited, links removed, and the text focused at its end, through the
// window's commands with the focus where a person put it.

#include "records_test_support.h"

#include "EditorTableView.h"
#include "EditorWindowLinksController.h"
#include "FieldEditor.h"
#include "FreeformTextView.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QTextCursor>

using namespace recordstest;

namespace {

// Each link is written as its text, an arrow and its address, so one comparison checks both where
// a link lies and where it leads. A text without links gives an empty string.
QString linksOf(const text::TextStorage &text)
{
    QStringList links;
    for (const text::LinkRun &link : text.links())
        links.append(text.substring(link.range) + QStringLiteral("->") + link.address);
    return links.join(QLatin1Char(' '));
}

// The focus is set first because the commands choose their target by it. The cursor is a copy, so
// nothing changes in the view until it is handed back. With from equal to to, the result is a
// plain insertion point.
void selectInText(FreeformTextView *view, int from, int to)
{
    view->setFocus();
    QTextCursor cursor(view->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

}  // namespace

class TestFileLinks : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("filelinks")};
    // The linked items live in this temporary folder, made once in initTestCase and removed when
    // the test object goes away.
    QTemporaryDir m_items;

    // Focus counts only in an active window, so the window is activated and waited for. A failure
    // to activate is only a warning, while a failure to open gives null for the caller to check.
    EditorWindowController *openWithText(const QString &text)
    {
        DatafileSpec spec = namedRecords({"A"});
        spec.records[0].text = text;
        QString path;
        EditorWindowController *wc = m_files.open(spec, &path);
        if (wc) {
            wc->window()->activateWindow();
            if (!QTest::qWaitForWindowActive(wc->window()))
                qWarning("the window did not become active");
        }
        return wc;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerEditor();
        QVERIFY(QDir(m_items.path()).mkpath(QStringLiteral("My Documents")));
        QFile file(m_items.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void linkInTheText_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("from");  // the selection
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("links");
        // The space in the folder's name shows up as %20 in the fully encoded address. The local
        // path has no slash at its end, so the expected folder link adds one, while the file's
        // link has none.
        const QString folder = QUrl::fromLocalFile(m_items.filePath(QStringLiteral("My Documents"))).toString(QUrl::FullyEncoded);
        const QString file = QUrl::fromLocalFile(m_items.filePath(QStringLiteral("notes.txt"))).toString(QUrl::FullyEncoded);
        // Position 4 lies between the two spaces of "see  here", so the inserted name ends up with
        // one space on each side.
        QTest::newRow("a folder's name at the insertion point")
            << "My Documents" << "see  here" << 4 << 4 << "see My Documents here" << "My Documents->" + folder + "/";
        QTest::newRow("the selected word becomes the link") << "notes.txt" << "see here" << 4 << 8 << "see here" << "here->" + file;
    }
    void linkInTheText()
    {
        QFETCH(QString, item);
        QFETCH(QString, before);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, text);
        QFETCH(QString, links);
        TestDriver driver;
        EditorWindowController *wc = openWithText(before);
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        selectInText(view, from, to);
        QVERIFY(wc->freeformTextAreaActive());
        // The panel's answer has to be waiting before the command runs, as the results are read
        // straight after perform.
        driver.answerOpenPanel({m_items.filePath(item)});
        QVERIFY(perform(wc, QStringLiteral("insertFileLink:")));
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(driver.panels().size(), 1);
        QCOMPARE(view->rawString(), text);
        QCOMPARE(linksOf(text::TextStorage(view->document())), links);
        // The link is the record's, not only the window's.
        wc->updateCurrentRecord();
        // The view's text is written back first, and the link is then read from the record's
        // stored rich text. This shows that it survives the conversion.
        const auto stored = text::attributedStringFromRtfd(wc->session().shownRecord()->textRTFD());
        QVERIFY(stored);
        QCOMPARE(linksOf(*stored), links);
    }

    void aCancelledPanelChangesNothing()
    {
        TestDriver driver;
        EditorWindowController *wc = openWithText(QStringLiteral("see here"));
        QVERIFY(wc);
        selectInText(wc->freeformTextView(), 4, 4);
        driver.cancelPanel();
        QVERIFY(perform(wc, QStringLiteral("insertFileLink:")));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("see here"));
        QCOMPARE(linksOf(text::TextStorage(wc->freeformTextView()->document())), QString());
    }

    void aFileLinkIntoTheFieldBeingEdited()
    {
        TestDriver driver;
        EditorWindowController *wc = openWithText(QString());
        QVERIFY(wc);
        EditorTableController *table = wc->editorTableController();
        ZVTableView *cells = table->basicTableView();
        // Column 1 holds the value. A click selects the row and the double click opens the editor,
        // which is waited for because it may not appear at once.
        const QPoint at = cells->visualRect(cells->model()->index(0, 1)).center();
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(table->isEditing());
        FieldEditor *field = table->fieldEditor();
        QVERIFY(field);
        QTest::keyClick(field, Qt::Key_End);
        driver.answerOpenPanel({m_items.filePath(QStringLiteral("notes.txt"))});
        QVERIFY(perform(wc, QStringLiteral("insertFileLink:")));
        wc->endEditing();
        // A field takes the file's address as plain characters, not its name as a link. With the
        // insertion point at the end, the address follows the existing "A", and it reaches the
        // record once editing ends.
        QCOMPARE(valueOf(wc->session().shownRecord(), fieldId(1)),
                 QStringLiteral("A") + QUrl::fromLocalFile(m_items.filePath(QStringLiteral("notes.txt"))).toString());
    }

    void removingHalfALink()
    {
        TestDriver driver;
        EditorWindowController *wc = openWithText(QStringLiteral("see here"));
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        // The link covers all eight characters. The selection then takes the first four, "see ",
        // so removing the link there must shorten it to "here" and leave the characters themselves
        // alone.
        text::TextStorage(view->document()).addLink(QStringLiteral("file:///tmp/x"), {0, 8});
        selectInText(view, 0, 4);
        QVERIFY(perform(wc, QStringLiteral("removeLink:")));
        QCOMPARE(linksOf(text::TextStorage(view->document())), QStringLiteral("here->file:///tmp/x"));
        QCOMPARE(view->rawString(), QStringLiteral("see here"));
    }

    void theTextFocusedAtItsEnd()
    {
        TestDriver driver;
        EditorWindowController *wc = openWithText(QString());
        QVERIFY(wc);
        // With true passed, the empty text gains two line breaks and the insertion point goes
        // behind them, at position 2. The focus may arrive later through the event loop, so it is
        // polled for at the end.
        EditorWindowLinksController::activateFTA(wc, true);
        FreeformTextView *view = wc->freeformTextView();
        QCOMPARE(view->rawString(), QStringLiteral("\n\n"));
        QCOMPARE(view->textCursor().position(), 2);
        QTRY_VERIFY(wc->freeformTextAreaActive());
    }
};

NORVANE_TEST_MAIN(TestFileLinks)
#include "test_file_links.moc"
