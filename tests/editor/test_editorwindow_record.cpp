// The shown record: which record a datafile opens at, the write-back of field
// values and of the freeform text (plain and RTFD), the status line, empty and
// duplicate records, deleted fields, locked records and clone windows.

#include "test_editorwindow_support.h"

#include "ActionRouter.h"
#include "FreeformTextView.h"
#include "MenuItem.h"
#include "NotificationCenter.h"
#include "QKSharedController.h"
#include "WindowTracker.h"
#include "text/AttributedString.h"
#include "text/Rtfd.h"

#include <QAbstractButton>
#include <QHash>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>

using namespace editortest;

namespace {

// Joins both texts of the status line so that one comparison covers them, as in "#3|10 of 25
// selected".
QString status(EditorWindowController *wc)
{
    return wc->recordNumberButton()->text() + QLatin1Char('|') + wc->selectionButton()->text();
}

// Sends an action by its selector name with no sender, starting from the editor's window, the way
// a menu command reaches it. Callers verify the result, so an action that nothing takes fails the
// test at that point.
bool send(EditorWindowController *wc, const char *action)
{
    return ActionRouter::sendAction(QString::fromLatin1(action), nullptr, wc->window());
}

// Makes one record a name, with an empty Note and the text "text of " plus the name. Identifiers
// count from 1: the first name becomes recordId(1), and fieldId(1) and fieldId(2) are Name and
// Note. Equal names therefore give records equal in fields and in text, which the duplicate tests
// build on.
DatafileSpec records(const QStringList &names)
{
    DatafileSpec spec;
    spec.fieldNames = {QStringLiteral("Name"), QStringLiteral("Note")};
    for (const QString &name : names)
        spec.records.append(RecordSpec{{name, QString()}, QStringLiteral("text of ") + name});
    return spec;
}

// Styled RTFD: red bold text.
QByteArray redRtfd(const QString &string)
{
    // The colour and the 20 points differ from what the settings give plain text, so a test can
    // tell from the format alone which of the two is shown.
    QTextCharFormat format;
    format.setForeground(QColor(Qt::red));
    format.setFontWeight(QFont::Bold);
    format.setFontPointSize(20);
    text::AttributedString styled(string, format);
    return text::writeRtfd(styled);
}

// The application controller's part the window uses: the shared Sort Tasks menu.
class SortTasksApplication : public QKSharedController {
public:
    // The object is the application delegate for as long as it lives. It has to exist before a
    // window is opened that fills the menu.
    SortTasksApplication() { setApplicationDelegate(this); }
    // Clears the delegate before the menu member is destroyed, so no pointer to it is left behind.
    // In sortTasks() this happens before cleanup() closes the window.
    ~SortTasksApplication() override { setApplicationDelegate(nullptr); }
    // The overridden method is const but hands out a menu that the window changes, hence the cast.
    QMenu *sortTasksMenu() const override { return const_cast<QMenu *>(&menu); }
    QMenu menu;
};

// Describes a sort on the Name field, fieldId(1). The two tasks made from it differ only in
// direction, so the order of the records shows which one ran.
plist::DictionaryPtr sortTask(bool descending)
{
    auto task = plist::Dictionary::make();
    task->insert(QStringLiteral("SortPrimaryFieldIdentifier"), plist::Value(fieldId(1)));
    task->insert(QStringLiteral("SortCompareSelector"), plist::Value(qint64(1)));
    task->insert(QStringLiteral("QKSortDescending"), plist::Value(descending));
    task->insert(QStringLiteral("DataFormat"), plist::Value(qint64(1)));
    return task;
}

}  // namespace

class TestEditorWindowRecord : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files across tests and data rows, so each call of open() writes to a path of its
    // own.
    int m_files = 0;

    // Writes the spec and opens it; the extension decides whether it is a desktop or a mobile
    // datafile. A null result is left to the caller, since QVERIFY returns without a value and
    // cannot be used in a function that returns one.
    EditorWindowController *open(const DatafileSpec &spec, const QString &extension = QStringLiteral("nv3"))
    {
        const QString path = m_dir.filePath(QStringLiteral("rec%1.%2").arg(++m_files).arg(extension));
        return openEditor(writeDatafile(path, spec));
    }

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    // Closes what the test opened, also after a failed check. It needs its own driver because the
    // one in the test went with the test function.
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
    }

    // Each row lists stored settings, the record number expected on opening and the value
    // openToRecord() must report. Opening to the first or the last record comes before the most
    // recent one, and a most recent record that is no longer there falls back to the first.
    void recordShownFirst_data()
    {
        QTest::addColumn<QString>("settingsKeys");  // key=value pairs: b bool, i integer, s string
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("openToRecord");
        // With no OpenToRecord key the settings still report a value, 3 here and 4 in the next
        // row, where OpenToLastRecord is set. The older key thus decides what the newer one reads
        // as.
        QTest::newRow("no OpenToRecord") << "" << "#1" << 3;
        QTest::newRow("open to the last, no OpenToRecord") << "OpenToLastRecord=b1" << "#5" << 4;
        QTest::newRow("most recent record") << "OpenToRecord=i3;MostRecentRecord=s3" << "#3" << 3;
        // sX becomes an identifier that no record has. The setting still reports 3, but the first
        // record is shown.
        QTest::newRow("most recent record gone") << "OpenToRecord=i3;MostRecentRecord=sX" << "#1" << 3;
        QTest::newRow("open to the first wins") << "OpenToRecord=i3;OpenToFirstRecord=b1;MostRecentRecord=s3" << "#1"
                                               << 3;
        QTest::newRow("open to the last") << "OpenToRecord=i4;OpenToLastRecord=b1;MostRecentRecord=s1" << "#5" << 4;
    }
    void recordShownFirst()
    {
        QFETCH(QString, settingsKeys);
        QFETCH(QString, expected);
        QFETCH(int, openToRecord);
        TestDriver driver;
        DatafileSpec spec = records({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                     QStringLiteral("D"), QStringLiteral("E")});
        // Empty parts are skipped so that the row without settings inserts nothing. Otherwise
        // splitting its empty text would give one part and store a value under an empty key.
        for (const QString &pair : settingsKeys.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            // The first letter picks the property list type and the rest is the value: b1 is the
            // boolean true, i3 the integer 3, and s3 the identifier recordId(3).
            const QString value = pair.section(QLatin1Char('='), 1);
            if (value.startsWith(QLatin1Char('b')))
                spec.settings->insert(key, plist::Value(value.mid(1) == QLatin1String("1")));
            else if (value.startsWith(QLatin1Char('i')))
                spec.settings->insert(key, plist::Value(qint64(value.mid(1).toInt())));
            else
                spec.settings->insert(key, plist::Value(value.mid(1) == QLatin1String("X")
                                                            ? QStringLiteral("gone")
                                                            : recordId(value.mid(1).toInt())));
        }
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        QCOMPARE(wc->recordNumberButton()->text(), expected);
        QCOMPARE(wc->settings()->openToRecord(), openToRecord);
        // Choosing the record to show is not an edit, so a datafile that was only opened asks for
        // no saving.
        QVERIFY(!wc->document()->isDocumentEdited());
    }

    // A record whose own identifier disagrees with the key it is stored under is not shown. The
    // window still opens, with no shown record.
    void aFirstRecordThatCannotBeShownShowsNothing()
    {
        TestDriver driver;
        // The file is written whole and then altered on disk before it is opened, since the spec
        // has no way to describe such a mismatch.
        const QString path = writeDatafile(m_dir.filePath(QStringLiteral("invalid.nv3")), records({QStringLiteral("A")}));
        // The record stored under the catalog's identifier names another record.
        auto root = plist::readFile(path)->toDictionary();
        // Only the identifier inside the record changes. The key in Records stays recordId(1), so
        // the catalog still finds an entry there.
        root->dictionary(QStringLiteral("Records"))
            ->dictionary(recordId(1))
            ->insert(QStringLiteral("RecordIdentifier"), plist::Value(QStringLiteral("SOMETHING-ELSE")));
        QVERIFY(plist::writeXmlFile(path, plist::Value(root)));
        EditorWindowController *wc = openEditor(path);
        QVERIFY(wc);
        QVERIFY(!wc->session().shownRecord());
        // Index 3 is past the end of a catalog of one record and must be ignored.
        wc->session().showRecordAtIndex(3);
        QVERIFY(!wc->session().shownRecord());
    }

    // Each tab, line end or separator becomes one space, so the length stays the same: "\r\n" is
    // two characters and gives two spaces. The no-break space in the last row is not among them
    // and is kept.
    void writeBackCleansFieldValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("carriage return and line feed") << QStringLiteral("a\r\nb") << QStringLiteral("a  b");
        QTest::newRow("tab and separators") << QStringLiteral("a\tb\u2028c\u2029d\ne")
                                            << QStringLiteral("a b c d e");
        QTest::newRow("nothing to clean") << QStringLiteral("a b\u00a0c") << QStringLiteral("a b\u00a0c");
    }
    void writeBackCleansFieldValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, cleaned);
        TestDriver driver;
        DatafileSpec spec = records({QStringLiteral("A"), QStringLiteral("B")});
        spec.records[0].values[1] = value;
        // A third value in a datafile with two fields ends up under fieldId(3), which no field
        // has.
        spec.records[0].values.append(QStringLiteral("not\ta field"));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        const RecordDataPtr first = wc->session().shownRecord();
        // Kept so that the check at the end can tell whether the record was given another
        // dictionary.
        const plist::DictionaryPtr fieldsBefore = first->fields();
        // Leaving a record is what writes it back, so the values are cleaned here and not while
        // the record is being shown.
        QVERIFY(send(wc, "goToNextRecord:"));
        QCOMPARE(first->fields()->value(fieldId(2)).toString(), cleaned);
        // Values under keys that are no field identifier stay as they are.
        QCOMPARE(first->fields()->value(fieldId(3)).toString(), QStringLiteral("not\ta field"));
        const bool changed = value != cleaned;
        QCOMPARE(wc->document()->isDocumentEdited(), changed);
        // A value that needed cleaning must come in a new dictionary: one altered in place would
        // still equal fieldsBefore. When nothing needed cleaning the old dictionary stays, and so
        // does the unedited state of the document.
        QCOMPARE(first->fields() == fieldsBefore, !changed);
    }

    // The argument of saveIfDifferentRecord() is the record about to be shown. If it is the one
    // already shown there is nothing to leave, so typed text and uncleaned values stay as they
    // were; null asks for the write-back without a change of record.
    void writeBackWithTheShownRecordChangesNothing()
    {
        TestDriver driver;
        DatafileSpec spec = records({QStringLiteral("A"), QStringLiteral("B")});
        spec.records[0].values[1] = QStringLiteral("x\ty");
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        const RecordDataPtr shown = wc->session().shownRecord();
        // The date is read before the call because a write-back that did run would be free to
        // stamp it.
        const plist::Date viewed = shown->viewedDate();
        // A click near the top left corner gives the view the focus and puts the cursor before the
        // first letter, so "typed " lands in front of the text.
        QTest::mouseClick(wc->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClicks(wc->freeformTextView(), QStringLiteral("typed "));
        wc->saveIfDifferentRecord(shown);
        QCOMPARE(shown->textString(), QStringLiteral("text of A"));
        QCOMPARE(shown->fields()->value(fieldId(2)).toString(), QStringLiteral("x\ty"));
        QCOMPARE(shown->viewedDate(), viewed);
        // With nothing, the record is written back in place.
        wc->saveIfDifferentRecord(nullptr);
        // The typed words had stayed in the view through the first call, so the second still finds
        // them. The tab in the Note is cleaned in the same step.
        QCOMPARE(shown->textString(), QStringLiteral("typed text of A"));
        QCOMPARE(shown->fields()->value(fieldId(2)).toString(), QStringLiteral("x y"));
        QCOMPARE(wc->session().shownRecord(), shown);
    }

    // One edit must reach both stored forms of the text, and the two must hold the same string.
    void freeformTextIsWrittenAsPlainTextAndRtfd()
    {
        TestDriver driver;
        EditorWindowController *wc = open(records({QStringLiteral("A"), QStringLiteral("B")}));
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        // The click left the cursor at the start of the line, so End is needed to make the new
        // line follow the text and not split it.
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, QStringLiteral("line\u00a0two"));
        const RecordDataPtr first = wc->session().shownRecord();
        QVERIFY(send(wc, "goToNextRecord:"));
        // QTextDocument's toPlainText() would turn the no-break space into an ordinary one, so
        // this holds only if the text is taken from the document in a way that keeps it. The
        // paragraph break is stored as a line feed.
        QCOMPARE(first->textString(), QStringLiteral("text of A\nline\u00a0two"));
        const auto rich = text::attributedStringFromRtfd(first->textRTFD());
        QVERIFY(rich);
        QCOMPARE(rich->string(), first->textString());
    }

    // The same record is stored in both kinds of datafile. The desktop one shows the RTFD with its
    // styles, the mobile one shows the plain text in the font and colours of the settings.
    void storedRtfdShowsItsOwnStyles_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("styled");
        QTest::newRow("desktop datafile") << "nv3" << true;
        QTest::newRow("mobile datafile") << "nvm" << false;
    }
    void storedRtfdShowsItsOwnStyles()
    {
        QFETCH(QString, extension);
        QFETCH(bool, styled);
        TestDriver driver;
        DatafileSpec spec = records({QStringLiteral("A"), QStringLiteral("B")});
        // The plain text and the RTFD deliberately disagree, so the string in the view tells which
        // of them was used.
        spec.records[0].text = QStringLiteral("plain text");
        spec.records[0].rtfd = redRtfd(QStringLiteral("styled text"));
        spec.settings->insert(QStringLiteral("TextFontSize"), plist::Value(qint64(15)));
        EditorWindowController *wc = open(spec, extension);
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        QCOMPARE(view->rawString(), styled ? QStringLiteral("styled text") : QStringLiteral("plain text"));
        QTextCursor cursor(view->document());
        // A cursor without a selection reports the format of the character before it, so position
        // 1 describes the first letter.
        cursor.setPosition(1);
        const QTextCharFormat format = cursor.charFormat();
        if (styled) {
            QCOMPARE(format.foreground().color(), QColor(Qt::red));
            QCOMPARE(int(format.fontPointSize()), 20);
        } else {
            QCOMPARE(format.foreground().color(), QColor(Qt::black));
            // 15 is the TextFontSize stored above and not the 20 of the RTFD, so no part of the
            // stored style has come through.
            QCOMPARE(format.font().pointSize(), 15);
            QCOMPARE(view->palette().color(QPalette::Base), wc->settings()->backgroundFTAcolor());
        }
    }

    // RTFD that cannot be read is shown as the plain text but stays in the record byte for byte.
    // It is replaced only once the user has changed the text, so browsing loses nothing.
    void unreadableRtfdIsKeptUntilTheTextIsEdited()
    {
        TestDriver driver;
        DatafileSpec spec = records({QStringLiteral("A"), QStringLiteral("B")});
        // The length is passed because the data holds zero bytes, at the first of which QByteArray
        // would otherwise end.
        const QByteArray foreign("rtfd\0\0\0\0\x09\0\0\0garbage-from-elsewhere", 33);
        spec.records[0].rtfd = foreign;
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("text of A"));
        const RecordDataPtr first = wc->session().shownRecord();
        // Leaves the record without an edit. The write-back takes place, but it must pass over the
        // RTFD.
        QVERIFY(send(wc, "goToNextRecord:"));
        QCOMPARE(first->textRTFD(), foreign);
        QVERIFY(send(wc, "goToPreviousRecord:"));
        QTest::mouseClick(wc->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClicks(wc->freeformTextView(), QStringLiteral("new "));
        QVERIFY(send(wc, "goToNextRecord:"));
        // After an edit the old bytes no longer match the text, so they give way to RTFD written
        // from the view, which starts from the plain text shown in their place.
        QCOMPARE_NE(first->textRTFD(), foreign);
        const auto rich = text::attributedStringFromRtfd(first->textRTFD());
        QVERIFY(rich);
        QCOMPARE(rich->string(), QStringLiteral("new text of A"));
    }

    void statusLine()
    {
        TestDriver driver;
        QStringList names;
        for (int i = 0; i < 25; ++i)
            names.append(QString::number(i));
        DatafileSpec spec = records(names);
        // The first ten records are marked as selected. That gives the 10 in the status line,
        // while the 25 counts the whole catalog.
        for (int i = 0; i < 25; ++i)
            spec.records[i].selected = i < 10;
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        // The marks in the spec are carried over to the open window here, before a record is
        // chosen by its index.
        applySelection(wc, spec);
        // Indexes count from 0 and the button from 1, so index 2 is shown as #3.
        wc->session().showRecordAtIndex(2);
        QCOMPARE(status(wc), QStringLiteral("#3|10 of 25 selected"));
    }

    // A locked record refuses typing and deleting alike, and the refused keys must not mark the
    // document as edited.
    void lockedRecordsTakeNoTyping()
    {
        TestDriver driver;
        DatafileSpec spec = records({QStringLiteral("A"), QStringLiteral("B")});
        spec.records[0].locked = true;
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        // The button keeps the name of its image in a property, which lets the test tell the two
        // icons apart without comparing pixels.
        QCOMPARE(wc->recordLockedButton()->property("imageName").toString(), QStringLiteral("TB_C_recordlocked"));
        QTest::mouseClick(wc->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClicks(wc->freeformTextView(), QStringLiteral("no"));
        QTest::keyClick(wc->freeformTextView(), Qt::Key_Backspace);
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("text of A"));
        QVERIFY(!wc->document()->isDocumentEdited());
        // The second record is not locked, so the icon has to follow the record shown and cannot
        // be set once for the window.
        QVERIFY(send(wc, "goToNextRecord:"));
        QCOMPARE(wc->recordLockedButton()->property("imageName").toString(), QStringLiteral("TB_C_recordunlocked"));
    }

    // Removing duplicates leaves the catalog sorted by name, as B,A,B,C,B becomes A,B,C. When
    // nothing is removed the catalog keeps its order, so C,A,B is not turned into A,B,C.
    void stripDuplicateRecords_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("order");  // the catalog afterwards
        QTest::newRow("three equal") << "B,A,B,C,B" << 2 << "A,B,C";
        QTest::newRow("none equal") << "C,A,B" << 0 << "C,A,B";
    }
    void stripDuplicateRecords()
    {
        QFETCH(QString, names);
        QFETCH(int, removed);
        QFETCH(QString, order);
        TestDriver driver;
        EditorWindowController *wc = open(records(names.split(QLatin1Char(','))));
        QVERIFY(wc);
        QCOMPARE(wc->session().stripDuplicateRecords(false), qint64(removed));
        // The names are read through the catalog, so both the surviving records and their order
        // are compared.
        QStringList now;
        for (qint64 i = 0; i < wc->session().catalog()->count(); ++i)
            now.append(wc->session().recordAtCatalogIndex(i)->fields()->value(fieldId(1)).toString());
        QCOMPARE(now.join(QLatin1Char(',')), order);
        // The removed records must also leave the document's record store. Taken out of the
        // catalog alone, they would still be saved with the datafile.
        QCOMPARE(wc->document()->datafileRecords()->count(), qsizetype(now.size()));
        QCOMPARE(wc->session().selectedRecordCount(), qint64(now.size()));
    }

    // When RTFD is compared only its string counts, so red bold "same" equals unstyled "same".
    // When it is not compared the plain texts decide, and they are equal in the last row although
    // the RTFD says "other".
    void duplicatesByRtfd_data()
    {
        QTest::addColumn<bool>("compareRTFD");
        QTest::addColumn<bool>("sameText");
        QTest::addColumn<int>("removed");
        QTest::newRow("rtfd: same strings, other styles") << true << true << 1;
        QTest::newRow("rtfd: other strings") << true << false << 0;
        QTest::newRow("plain texts equal") << false << true << 1;
    }
    void duplicatesByRtfd()
    {
        QFETCH(bool, compareRTFD);
        QFETCH(bool, sameText);
        QFETCH(int, removed);
        TestDriver driver;
        // Names and plain texts are equal in both records, so the RTFD is the only thing that can
        // tell them apart.
        DatafileSpec spec = records({QStringLiteral("A"), QStringLiteral("A")});
        spec.records[0].text = spec.records[1].text = QStringLiteral("same");
        spec.records[0].rtfd = redRtfd(QStringLiteral("same"));
        spec.records[1].rtfd = text::writeRtfd(text::AttributedString(sameText ? QStringLiteral("same") : QStringLiteral("other")));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        QCOMPARE(wc->session().stripDuplicateRecords(compareRTFD), qint64(removed));
    }

    // Enough records for the work to be shared out to threads: groups of
    // duplicates lie across the pieces' bounds, and two pairs need their RTFD read.
    void duplicatesAmongManyRecords_data()
    {
        // RS is the pair with the same string in other styles, RO the pair with other strings.
        // Comparing RTFD merges RS and keeps both RO records; comparing plain texts merges both
        // pairs. RO sorts before RS and both sort after the N names.
        QTest::addColumn<bool>("compareRTFD");
        QTest::addColumn<QString>("tail");  // the catalog's last records afterwards
        QTest::newRow("rtfd compared") << true << "RO,RO,RS";
        QTest::newRow("plain texts") << false << "RO,RS";
    }
    void duplicatesAmongManyRecords()
    {
        QFETCH(bool, compareRTFD);
        QFETCH(QString, tail);
        constexpr int distinct = 3000;
        QStringList names;
        // 919 and 3000 have no common factor, so 3000 steps in a row meet each number once: 0,
        // 919, 1838, 2757, then 3676 - 3000 = 676. A name comes back exactly 3000 places later,
        // and five padded digits make the order of the strings that of the numbers.
        for (int i = 0; i < 3 * distinct; ++i)  // each name three times, far apart
            names.append(QStringLiteral("N%1").arg((i * 919) % distinct, 5, 10, QLatin1Char('0')));
        names << QStringLiteral("RS") << QStringLiteral("RS") << QStringLiteral("RO") << QStringLiteral("RO");
        DatafileSpec spec = records(names);
        const qsizetype n = spec.records.size();
        // The last four records are RS, RS, RO, RO, so n - 4 and n - 3 are the first pair. Within
        // a pair the plain text is the same, as it is made from the name.
        spec.records[n - 4].rtfd = redRtfd(QStringLiteral("same"));
        spec.records[n - 3].rtfd = text::writeRtfd(text::AttributedString(QStringLiteral("same")));
        spec.records[n - 2].rtfd = redRtfd(QStringLiteral("same"));
        spec.records[n - 1].rtfd = text::writeRtfd(text::AttributedString(QStringLiteral("other")));
        TestDriver driver;
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        const QStringList kept = tail.split(QLatin1Char(','));
        // There are 9004 records. With RTFD compared 3000 + 3 remain and 6001 are removed; with
        // plain texts 3000 + 2 remain and 6002 are removed.
        QCOMPARE(wc->session().stripDuplicateRecords(compareRTFD), qint64(n - distinct - kept.size()));

        // Each name once, in order, as the first record that held it.
        QHash<QString, int> first;
        // Runs from the last index down to 0. QHash::insert() replaces an earlier value, so the
        // lowest index of a name is the one that stays.
        for (int i = int(names.size()); i-- > 0;)
            first.insert(names.at(i), i);
        QStringList expected, now;
        for (int v = 0; v < distinct; ++v) {
            const QString name = QStringLiteral("N%1").arg(v, 5, 10, QLatin1Char('0'));
            // recordId() counts from 1 and the list from 0. N00919 first appears at index 1, so
            // its survivor must be recordId(2). Work shared out to threads could otherwise keep a
            // later copy without the names showing it.
            expected.append(name + QLatin1Char('=') + recordId(first.value(name) + 1));
        }
        for (const QString &name : kept)
            expected.append(name);
        for (qint64 i = 0; i < wc->session().catalog()->count(); ++i) {
            const RecordDataPtr record = wc->session().recordAtCatalogIndex(i);
            const QString name = record->fields()->value(fieldId(1)).toString();
            // The identifier is compared only for the N names. For RO and RS the expected list
            // holds bare names.
            now.append(name.startsWith(QLatin1Char('N')) ? name + QLatin1Char('=') + record->identifier() : name);
        }
        QCOMPARE(now, expected);
        QCOMPARE(wc->document()->datafileRecords()->count(), qsizetype(expected.size()));
        QCOMPARE(wc->session().selectedRecordCount(), qint64(expected.size()));
    }

    // Deleting a field clears its value from the selected and the unselected records, and from the
    // setting that refers to it.
    void deletedFieldsLeaveEveryRecord()
    {
        TestDriver driver;
        DatafileSpec spec = records({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        for (RecordSpec &r : spec.records)
            r.values[1] = QStringLiteral("note");
        // The third record is left out of the selection, so a removal that went through the
        // selected records only would be caught by the loop below.
        spec.records[2].selected = false;
        spec.settings->insert(QStringLiteral("AutoAddContentFieldID"), plist::Value(fieldId(2)));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        applySelection(wc, spec);
        QCOMPARE(wc->session().selectedRecordCount(), qint64(2));
        // The test relies on fields() handing out the settings' own array: removing entry 1, the
        // Note, changes the field list of the open datafile.
        plist::ArrayPtr fields = wc->settings()->fields();
        fields->removeAt(1);
        // Marks that fields were taken out before the records are cleaned. The cleaning then goes
        // by the field list, in which the Note no longer appears.
        wc->session().setFieldsDeleted(true);
        wc->removeDeletedFields();
        for (int i = 1; i <= 3; ++i) {
            const RecordDataPtr r = wc->session().recordForIdentifier(recordId(i));
            QVERIFY(!r->fields()->contains(fieldId(2)));
            QVERIFY(r->fields()->contains(fieldId(1)));
        }
        // The setting named the Note, so it is reset together with the field and does not keep an
        // identifier that no field has.
        QCOMPARE(wc->settings()->autoAddContentFieldID(), QStringLiteral(""));
    }

    // Lists the fields, by index from 0, that hold nothing in any selected record. Name is not
    // among them because of "A"; Note is empty throughout.
    void emptyFieldList()
    {
        TestDriver driver;
        DatafileSpec spec = records({QStringLiteral("A"), QString(), QStringLiteral("C")});
        spec.fieldNames.append(QStringLiteral("Third"));
        // "x" is the only value in the field Third, but its record is not selected, so index 2
        // still counts as empty. The first two records have no value for that field at all, which
        // counts as empty too.
        spec.records[2].values = {QString(), QString(), QStringLiteral("x")};
        spec.records[2].selected = false;
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        applySelection(wc, spec);
        QCOMPARE(wc->session().emptyFieldList(), (QList<qint64>{1, 2}));
        QVERIFY(!wc->session().isEmpty(wc->session().recordForIdentifier(recordId(2))));  // it has its text
    }

    // Posts each notification by hand, in place of the document, and checks what the window makes
    // of it. The steps build on one another, so their order matters.
    void recordListNotifications()
    {
        TestDriver driver;
        EditorWindowController *wc = open(records({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QVERIFY(wc);
        DatafileDocument *doc = wc->document();
        NotificationCenter &center = NotificationCenter::defaultCenter();
        const RecordDataPtr added = RecordData::record();
        // The notification carries identifiers only, so the record must be in the document's store
        // before the window is told about it.
        doc->datafileRecords()->setRecordForIdentifier(added, added->identifier());
        const auto info = [](std::initializer_list<std::pair<const char *, QString>> pairs) {
            auto d = plist::Dictionary::make();
            for (const auto &[key, value] : pairs)
                d->insert(QString::fromLatin1(key), plist::Value(value));
            return d;
        };

        // Another document's notification is none of this window's business.
        int other = 0;
        center.post(QStringLiteral("DidAddRecordNotification"), &other,
                    info({{"NewIdentifier", added->identifier()}, {"AfterIdentifier", recordId(1)}}));
        QCOMPARE(wc->session().catalog()->count(), 3);
        center.post(QStringLiteral("DidAddRecordNotification"), doc,
                    info({{"NewIdentifier", added->identifier()}, {"AfterIdentifier", recordId(1)}}));
        // The new record goes right behind the one named as AfterIdentifier: recordId(1) is at
        // index 0, so the new one is at 1. It also joins the selection, which grows from 3 to 4.
        QCOMPARE(wc->session().catalog()->selectedIdentifierAtIndex(1), added->identifier());
        QCOMPARE(wc->session().selectedRecordCount(), qint64(4));

        center.post(QStringLiteral("WillDeleteRecordNotification"), doc, info({{"Identifier", recordId(2)}}));
        QCOMPARE(wc->session().indexOfRecordWithIdentifier(recordId(2)), QKNotFound);
        QCOMPARE(wc->session().selectedRecordCount(), qint64(3));

        // Adding and deleting through notifications has not marked the document, so the mark
        // checked after the next post can come only from the changed field format.
        QVERIFY(!doc->isDocumentEdited());
        center.post(QStringLiteral("DatafileFieldFormatChangedNotification"), doc);
        QVERIFY(doc->isDocumentEdited());

        // After a revert the window takes the document's new catalog and shows its first record.
        wc->session().showRecordAtIndex(2);
        doc->setDatafileCatalog(SubsetSortedData::catalogWithSortedArrayOfRecordsCriteria(
            plist::Array::make(), doc->datafileRecords(), nullptr));
        center.post(QStringLiteral("RevertedDatafileWindow"), doc);
        // The window must hold the very catalog the document was given, not go on with the one it
        // had before.
        QCOMPARE(wc->session().catalog(), doc->datafileCatalog());
        QCOMPARE(wc->session().indexOfShownRecord(), qint64(0));
        QCOMPARE(wc->session().shownRecord()->identifier(), wc->session().catalog()->selectedIdentifierAtIndex(0));
    }

    // Both rows choose "Backwards" while the records stand as B,A,C. A plain choice sorts them to
    // C,B,A and keeps both tasks; with the option key down the order stays and the task is
    // removed.
    void sortTasks_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("tasksLeft");
        QTest::newRow("choosing runs the task") << false << "C,B,A" << "a task,Backwards";
        QTest::newRow("option-choosing removes it") << true << "B,A,C" << "a task";
    }
    void sortTasks()
    {
        QFETCH(bool, option);
        QFETCH(QString, order);
        QFETCH(QString, tasksLeft);
        TestDriver driver;
        // Made before the window is opened, because the window puts its tasks into the menu of the
        // application delegate.
        SortTasksApplication application;
        DatafileSpec spec = records({QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")});
        auto tasks = plist::Dictionary::make();
        // Without case folding "Backwards" would come first, as a capital B sorts before a small
        // a. The titles checked below therefore prove the folding.
        tasks->insert(QStringLiteral("Backwards"), plist::Value(sortTask(true)));
        tasks->insert(QStringLiteral("a task"), plist::Value(sortTask(false)));
        spec.settings->insert(QStringLiteral("SortTaskDict"), plist::Value(tasks));
        EditorWindowController *wc = open(spec);
        QVERIFY(wc);
        QStringList titles;
        for (QAction *action : application.menu.actions())
            titles.append(action->text());
        // Sorted by name, case folded.
        QCOMPARE(titles, (QStringList{QStringLiteral("a task"), QStringLiteral("Backwards")}));
        QCOMPARE(application.menu.actions().at(1)->toolTip(),
                 QStringLiteral("Hold down option key to remove this sort task."));

        // C is shown at index 2. After the descending sort it stands at index 0, and that is the
        // index checked at the end; in the other row nothing moves and it stays 2.
        wc->session().showRecordAtIndex(2);
        // The modifiers come from the shared tracker and not from the keyboard. They are put back
        // after the action, since the tracker outlives this test and would pass the option key on
        // to later ones.
        WindowTracker::shared().setCurrentEventModifiers(option ? Qt::AltModifier : Qt::NoModifier);
        static_cast<MenuItem *>(application.menu.actions().at(1))->perform();
        WindowTracker::shared().setCurrentEventModifiers(Qt::NoModifier);
        QStringList now;
        // recordAtIndex() goes through the selected records, in the order the user sees them.
        for (qint64 i = 0; i < wc->session().selectedRecordCount(); ++i)
            now.append(wc->session().recordAtIndex(i)->fields()->value(fieldId(1)).toString());
        QCOMPARE(now.join(QLatin1Char(',')), order);
        QStringList left = wc->settings()->sortTasksList()->keys();
        // The keys are sorted without regard to case, to match the order in which the rows write
        // the names.
        left.sort(Qt::CaseInsensitive);
        QCOMPARE(left.join(QLatin1Char(',')), tasksLeft);
        QCOMPARE(application.menu.actions().size(), int(left.size()));
        // Sorting marks the document as edited; removing a task does not.
        QCOMPARE(wc->document()->isDocumentEdited(), !option);
        QCOMPARE(wc->session().indexOfShownRecord(), option ? qint64(2) : qint64(0));
    }

    // A clone shows the same catalog as the main window but leaves records and settings alone. The
    // test types, changes the record, moves and resizes, and expects no trace of it in the
    // document.
    void aCloneWindowWritesNothing()
    {
        TestDriver driver;
        EditorWindowController *main = open(records({QStringLiteral("A"), QStringLiteral("B")}));
        QVERIFY(main);
        DatafileDocument *doc = main->document();
        auto *clone = new EditorWindowController(doc);
        doc->addWindowController(clone);
        // Set before prepare() and showWindow(), so that both already run for a clone and the
        // opening itself stores nothing.
        clone->setIsClone(true);
        clone->prepare();
        clone->showWindow();
        QCOMPARE(clone->session().catalog(), main->session().catalog());
        // Clears what opening the two windows may have left behind, so the flag checked at the end
        // speaks for the clone's actions only.
        doc->datafileSettings()->setDatafileSettingsDidChange(false);
        const RecordDataPtr first = clone->session().shownRecord();
        const RecordDataPtr second = clone->session().recordAtIndex(1);

        QTest::mouseClick(clone->freeformTextView()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClicks(clone->freeformTextView(), QStringLiteral("no"));
        QCOMPARE(clone->freeformTextView()->rawString(), QStringLiteral("text of A"));
        const plist::Date viewed = second->viewedDate();
        // In an ordinary window this call writes the shown record back before changing to the
        // other one.
        clone->saveIfDifferentRecord(second);
        // It only becomes the shown record: no stamp, no text copied into the record left.
        QCOMPARE(clone->session().shownRecord(), second);
        QCOMPARE(second->viewedDate(), viewed);
        QCOMPARE(first->textString(), QStringLiteral("text of A"));
        // Both the place and the size change, because an ordinary window stores its frame in the
        // settings on such occasions.
        clone->window()->move(clone->window()->pos() + QPoint(30, 30));
        clone->window()->resize(clone->window()->size() + QSize(10, 40));
        // Lets move and resize events that are still waiting arrive before the checks, which could
        // otherwise pass too early.
        QCoreApplication::processEvents();
        QVERIFY(!doc->isDocumentEdited());
        QVERIFY(!doc->datafileSettings()->datafileSettingsDidChange());
    }
};

NORVANE_TEST_MAIN(TestEditorWindowRecord)
#include "test_editorwindow_record.moc"
