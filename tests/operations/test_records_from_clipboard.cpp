// New records made from what the clipboard holds: styled (our own form, RTF,
// HTML), plain text or nothing; pasted as it is or as plain text; and the New
// Record toolbar item, whose modifier keys decide, clicked as a person clicks it.

#include "records_test_support.h"

#include "EditorToolbarController.h"
#include "FreeformTextView.h"
#include "Toolbar.h"
#include "text/AttributedString.h"
#include "text/PasteboardText.h"
#include "text/Rtf.h"
#include "text/Rtfd.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QToolBar>
#include <QToolButton>

#include <new>

using namespace recordstest;

namespace {

// The action names as the menu commands and the toolbar item send them. sendHolding tells the
// toolbar item from the menu by comparing with kToggle, so that name must stay distinct from the
// other two.
const QString kWithPaste = QStringLiteral("addRecordWithPaste:");
const QString kPlainText = QStringLiteral("addRecordWithPasteAsPlainText:");
const QString kToggle = QStringLiteral("addRecordWithToggle:");

// "plain bold": "bold" in bold.
text::AttributedString styledSample()
{
    // The two runs differ only in weight, so the characters alone never tell whether the styles
    // came through; the tests read the bold run, "bold", for that.
    text::AttributedString s(QStringLiteral("plain "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    s.appendString(QStringLiteral("bold"), bold);
    return s;
}

// The clipboard as another application fills it.
QMimeData *clipboardHolding(const QString &kind)
{
    // The object has no parent. QClipboard::setMimeData takes ownership of it, so a caller must
    // hand it to the clipboard or delete it.
    auto *data = new QMimeData;
    if (kind == QLatin1String("own")) {
        text::writeStyledTextToMimeData(styledSample(), {}, data);
    } else if (kind == QLatin1String("rtf")) {
        // RTF and plain text are offered side by side with the same characters. Only a bold "bold"
        // in the record shows that the RTF was read.
        data->setData(QStringLiteral("text/rtf"), text::writeRtf(styledSample()));
        data->setText(QStringLiteral("plain bold"));
    } else if (kind == QLatin1String("html")) {
        data->setHtml(QStringLiteral("<p>plain <b>bold</b></p>"));
        data->setText(QStringLiteral("plain bold"));
    } else if (kind == QLatin1String("plain")) {
        data->setText(QStringLiteral("plain bold"));
    } else if (kind == QLatin1String("plain with controls")) {
        data->setText(QString::fromUtf16(u"pla\u0000in\u000bbold\u0000", 12));
    } else if (kind == QLatin1String("html with controls")) {
        // 26 units, tags included. The U+0001 after the bold run becomes a space too, which is why
        // the row using this expects "plain bold " with a space at the end.
        data->setHtml(QString::fromUtf16(u"<p>pla\u0000in\u000b<b>bold</b>\u0001</p>", 26));
    } else if (kind != QLatin1String("nothing")) {
        // A misspelled kind in a data row stops the run here instead of passing as an empty
        // clipboard. "nothing" falls through and gives data with no formats at all.
        qFatal("unknown clipboard %s", qPrintable(kind));
    }
    return data;
}

// The New Record item of the window's toolbar.
QToolButton *newRecordItem(EditorWindowController *wc)
{
    // Goes from the window's controller down to the button, which is found by object name inside
    // its group. A missing step gives null instead of a crash, and sendHolding turns that into a
    // failed send.
    EditorToolbarController *controller = wc->editorToolbarController();
    Toolbar *toolbar = controller ? controller->toolbar() : nullptr;
    QToolBar *bar = toolbar ? toolbar->toolBarWidget() : nullptr;
    QWidget *group = bar ? bar->findChild<QWidget *>(QStringLiteral("AddDeleteGroup")) : nullptr;
    return group ? group->findChild<QToolButton *>(QStringLiteral("AddRecord")) : nullptr;
}

// The toolbar item clicked with the keys held; a menu command chosen.
bool sendHolding(EditorWindowController *wc, const QString &action, Qt::KeyboardModifiers held)
{
    // Menu commands carry their choice in the action name, so the held keys count only for the
    // toolbar item.
    if (action != kToggle)
        return perform(wc, action);
    QToolButton *item = newRecordItem(wc);
    // A disabled Qt widget ignores mouse events. Without this check the click would do nothing and
    // the function would still report that it was sent.
    if (!item || !item->isEnabled()) {
        qWarning("no New Record item to click");
        return false;
    }
    // The modifiers travel in the mouse events themselves. True means only that the click was
    // sent; what it did is for the caller to compare.
    QTest::mouseClick(item, Qt::LeftButton, held);
    return true;
}

// Data whose reading fails in the text system.
class FailingMimeData : public QMimeData {
public:
    // The data claims to hold plain text, so a paste that asks for formats first finds a reason to
    // go on and read it.
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &) const override { return true; }

protected:
    // The text, html and data getters of QMimeData fetch their content through this method, so the
    // exception comes out in the middle of a paste, after the format has been accepted.
    QVariant retrieveData(const QString &, QMetaType) const override { throw std::bad_alloc(); }
};

}  // namespace

// Each test opens its own datafile from m_files, fills the clipboard, sends the action, then
// compares the catalog, the shown text and what the record stores. The clipboard is shared by the
// whole process, so cleanup has to empty it between rows.
class TestRecordsFromClipboard : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("clipboard")};

    // Two named records, so that the place of an added one can be read from the catalog. The text
    // font is set explicitly to give the plain text rows a chosen family to compare with.
    EditorWindowController *openTwoRecords()
    {
        DatafileSpec spec = namedRecords({"A", "B"});
        spec.settings->insert(QStringLiteral("TextFontName"), plist::Value(QStringLiteral("Courier")));
        return m_files.open(spec);
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Runs after every data row, not just after each test. The driver is made first so that it
    // exists while documents the tests left edited are closed.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
        QGuiApplication::clipboard()->clear();
    }

    void paste_data()
    {
        QTest::addColumn<QString>("action");
        // Held as an int because the column then needs no metatype of its own; paste() casts it
        // back to Qt::KeyboardModifiers.
        QTest::addColumn<int>("held");  // Qt::KeyboardModifiers
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        // The characters expected in bold. Empty means none, and paste() also uses it to choose
        // between its font check and its check of the stored styles.
        QTest::addColumn<QString>("bold");
        const int none = 0, alt = Qt::AltModifier, shift = Qt::ShiftModifier, both = alt | shift;
        QTest::newRow("with paste: our own form keeps its styles") << kWithPaste << none << "own" << "plain bold" << "bold";
        QTest::newRow("with paste: RTF keeps its styles") << kWithPaste << none << "rtf" << "plain bold" << "bold";
        QTest::newRow("with paste: HTML keeps its styles") << kWithPaste << none << "html" << "plain bold" << "bold";
        QTest::newRow("with paste: plain text") << kWithPaste << none << "plain" << "plain bold" << "";
        // What no datafile can hold stays out: NUL goes, other control characters become spaces.
        QTest::newRow("with paste: plain text with control characters")
            << kWithPaste << none << "plain with controls" << "plain bold" << "";
        QTest::newRow("with paste: HTML with control characters")
            << kWithPaste << none << "html with controls" << "plain bold " << "bold";
        QTest::newRow("as plain text: control characters")
            << kPlainText << none << "plain with controls" << "plain bold" << "";
        QTest::newRow("with paste: an empty clipboard leaves the record empty")
            << kWithPaste << none << "nothing" << "" << "";
        QTest::newRow("as plain text: the styles go") << kPlainText << none << "own" << "plain bold" << "";
        QTest::newRow("as plain text: HTML gives its characters") << kPlainText << none << "html" << "plain bold" << "";
        // The clipboard holds styled text in this row and the next, so an empty record shows that
        // the keys decided and not a lack of content.
        QTest::newRow("toolbar item: no key pastes nothing") << kToggle << none << "own" << "" << "";
        QTest::newRow("toolbar item: Shift alone pastes nothing") << kToggle << shift << "own" << "" << "";
        // Option is Qt::AltModifier. This row and the next use the same RTF clipboard, so the
        // added Shift alone accounts for the lost bold.
        QTest::newRow("toolbar item: Option pastes with styles") << kToggle << alt << "rtf" << "plain bold" << "bold";
        QTest::newRow("toolbar item: Option and Shift paste plain text")
            << kToggle << both << "rtf" << "plain bold" << "";
        QTest::newRow("toolbar item: Option with an empty clipboard") << kToggle << alt << "nothing" << "" << "";
    }
    void paste()
    {
        QFETCH(QString, action);
        QFETCH(int, held);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        QFETCH(QString, bold);
        TestDriver driver;
        EditorWindowController *wc = openTwoRecords();
        QVERIFY(wc);
        wc->window()->activateWindow();
        // Activation is asynchronous. Waiting for it keeps the clipboard change and the click from
        // reaching a window that is not yet active.
        QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        QGuiApplication::clipboard()->setMimeData(clipboardHolding(clipboard));
        QVERIFY(sendHolding(wc, action, Qt::KeyboardModifiers(held)));

        // The new record has no name and stands between A and B. This holds for an empty clipboard
        // as well: the record is added whether or not there is something to paste.
        QCOMPARE(catalogNames(wc), (QStringList{"A", "", "B"}));
        const RecordDataPtr added = wc->session().shownRecord();
        QCOMPARE(shownName(wc), QString());
        FreeformTextView *view = wc->freeformTextView();
        QCOMPARE(view->rawString(), text);
        QCOMPARE(added->textString(), text);  // written back at once
        // Wraps the document the view is showing, so the styles compared are those on screen; the
        // stored ones are read back separately below.
        const text::TextStorage shown(view->document());
        QCOMPARE(boldPart(shown), bold);
        // Empty text is left out because it has no character at index 0 whose font could be read.
        if (!text.isEmpty() && bold.isEmpty())  // plain text comes in the text's own font
            QCOMPARE(shown.attributesAtIndex(0).font().family(), wc->settings()->textFont().family());
        // The styles must also have reached the record's RTFD, not only the view. The result is
        // checked before it is dereferenced, since reading the RTFD can yield nothing.
        if (!bold.isEmpty()) {
            const auto stored = text::attributedStringFromRtfd(added->textRTFD());
            QVERIFY(stored);
            QCOMPARE(boldPart(*stored), bold);
        }
        QVERIFY(wc->document()->isDocumentEdited());
        // A normal paste runs without a beep and without an alert the test did not announce.
        QCOMPARE(driver.beeps(), 0);
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // A shown empty record takes the paste; the toolbar item then also moves it
    // where new records go.
    void anEmptyShownRecordIsUsed_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("after");
        // The menu command fills the record where it stands, second of three; the toolbar row
        // expects the same record last.
        QTest::newRow("with paste") << kWithPaste << QStringList{"A", "", "B"};
        QTest::newRow("toolbar item") << kToggle << QStringList{"A", "B", ""};
    }
    void anEmptyShownRecordIsUsed()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, after);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "", "B"});
        // Without a set location that differs from the middle, moving the record and leaving it in
        // place would give the same order.
        spec.settings->insert(QStringLiteral("NewRecordLocation"), plist::Value(qint64(2)));
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        wc->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(wc->window()));
        // Indexes count from 0, so 1 is the unnamed record between A and B.
        wc->session().showRecordAtIndex(1);
        const RecordDataPtr empty = wc->session().shownRecord();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        // The toolbar item needs Option here, since with no key held it pastes nothing.
        QVERIFY(sendHolding(wc, action, action == kToggle ? Qt::AltModifier : Qt::NoModifier));
        // The shown record must be the very one held from before the action. Together with the
        // unchanged count of three names this shows that none was added.
        QCOMPARE(wc->session().shownRecord(), empty);
        QCOMPARE(catalogNames(wc), after);
        QCOMPARE(empty->textString(), QStringLiteral("pasted"));
        QVERIFY(wc->document()->isDocumentEdited());
    }

    // HTML from another application brings only the images it carries itself.
    void htmlLoadsNothingFromOutside_data()
    {
        QTest::addColumn<bool>("dataAddress");
        QTest::addColumn<int>("images");
        QTest::newRow("an image on disk is not read") << false << 0;
        QTest::newRow("an image in a data: address is") << true << 1;
    }
    void htmlLoadsNothingFromOutside()
    {
        QFETCH(bool, dataAddress);
        QFETCH(int, images);
        TestDriver driver;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = m_files.filePath(QStringLiteral("red.png"));
        // The file is written in both rows and is a valid image, so a count of 0 means it was not
        // loaded and not that it was missing.
        QVERIFY(image.save(file));
        QByteArray png;
        QBuffer buffer(&png);
        // QImage::save writes only to an open device, and the bytes land in png, from which the
        // data: address is built.
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "PNG"));
        const QString source = dataAddress ? QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64())
                                           : QUrl::fromLocalFile(file).toString();
        EditorWindowController *wc = openTwoRecords();
        QVERIFY(wc);
        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<p>see <img src=\"%1\"> here</p>").arg(source));
        QGuiApplication::clipboard()->setMimeData(data);
        QVERIFY(perform(wc, kWithPaste));
        const QString shown = wc->freeformTextView()->rawString();
        // A text document holds each image as one U+FFFC character, so counting those counts the
        // images.
        QCOMPARE(shown.count(QChar::ObjectReplacementCharacter), images);
        // remove() changes the string in place, so it works on a copy. The spaces on both sides of
        // the image stay, which gives two between "see" and "here".
        QCOMPARE(QString(shown).remove(QChar::ObjectReplacementCharacter), QStringLiteral("see  here"));
    }

    void aFailingPasteIsReported()
    {
        TestDriver driver;
        EditorWindowController *wc = openTwoRecords();
        QVERIFY(wc);
        // The answer is set before the paste, so that it is ready when the alert comes up.
        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("Memory Error."));
        // This object lives on the stack and is passed straight to the controller. Put on the
        // clipboard, it would be owned and deleted by it.
        FailingMimeData data;
        // The call answers false although the record is added: the result speaks of the paste
        // alone.
        QVERIFY(!EditorWindowRecordsController::addRecordWithPasteboard(wc, &data));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(driver.alerts().size(), 1);
        QVERIFY(driver.alerts().at(0).informative.startsWith(
            QStringLiteral("It appears that the contents of the clipboard that were just pasted into Norvane Pro")));
        // The record stays added.
        QCOMPARE(catalogNames(wc), (QStringList{"A", "", "B"}));
    }

    void notInACloneWindow()
    {
        TestDriver driver;
        EditorWindowController *wc = openTwoRecords();
        QVERIFY(wc);
        EditorWindowController *clone = openClone(wc);
        // There is text to paste, so a refusal below cannot come from an empty clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        for (const QString &action : {kWithPaste, kPlainText, kToggle})
            QVERIFY2(!perform(clone, action), qPrintable(action));
        // The count is taken from the first window's catalog, still A and B after all three tries.
        QCOMPARE(wc->session().catalog()->count(), 2);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated moc code has to be included here,
// after the class.
NORVANE_TEST_MAIN(TestRecordsFromClipboard)
#include "test_records_from_clipboard.moc"
