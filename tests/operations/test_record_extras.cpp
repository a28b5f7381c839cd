// Duplicating the shown record, copying it to the clipboard, the table of
// contents, removing duplicate records and the record locks, through the
// window's commands as its menu items send them.

#include "records_test_support.h"

#include "EditorStatusBar.h"
#include "FreeformTextView.h"
#include "EditorTableView.h"
#include "WriteQueue.h"
#include "text/AttributedString.h"
#include "text/PasteboardText.h"
#include "text/Rtf.h"
#include "text/Rtfd.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>

using namespace recordstest;

namespace {

// The type under which the application's own styled form is looked up on the clipboard. It has to
// match the name the copy command uses, or the format checks fail.
const QString kRtfd = QStringLiteral("application/x-norvane-rtfd");

// Builds a plain run followed by a bold one and packs both as RTFD. A record that gets these bytes
// is also given the joined string as its plain text, so "plain and " and "bold" go with "plain and
// bold".
QByteArray styledRtfd(const QString &plain, const QString &bold)
{
    text::AttributedString s(plain);
    QTextCharFormat b;
    b.setFontWeight(QFont::Bold);
    s.appendString(bold, b);
    return text::writeRtfd(s);
}

// Writes each link as its text, an arrow and the first field of the record it leads to, as in
// "Alpha->A". Expected results stay readable that way, without identifiers in them.
QString linksOf(const text::TextStorage &text, EditorWindowController *wc)
{
    QStringList links;
    for (const text::LinkRun &link : text.links()) {
        // Everything after the first seven characters of the address is looked up as a record
        // identifier. When no record has it, the whole address is written out, so a broken link
        // shows up in the failed comparison.
        const RecordDataPtr record = wc->session().recordForIdentifier(link.address.mid(7));
        links.append(text.substring(link.range) + QStringLiteral("->") +
                     (record ? valueOf(record, fieldId(1)) : link.address));
    }
    // A link whose text is a single space starts with that space. Joined by another one, the
    // result has two in a row, as in "Alpha->A  ->B".
    return links.join(QLatin1Char(' '));
}

// Gives one letter per record in catalog order, L for locked and u for unlocked: "uLuu" is four
// records with the second one locked. It walks the whole catalog, so records outside the selection
// are seen too.
QString lockStates(EditorWindowController *wc)
{
    QString states;
    for (qint64 i = 0; i < wc->session().catalog()->count(); ++i)
        states += wc->session().recordAtCatalogIndex(i)->recordLocked() ? QLatin1Char('L') : QLatin1Char('u');
    return states;
}

}  // namespace

// Each test builds a datafile, opens it and sends a command by its action name, then compares the
// catalog, the shown record, the clipboard or the saved file. What a command must not do is
// checked through the driver's beeps and unexpected alerts.
class TestRecordExtras : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("extras")};

private Q_SLOTS:
    void initTestCase() { registerEditor(); }
    void cleanup()
    {
        TestDriver driver;
        closeAllDocuments(driver);
        // The clipboard outlives the windows. Left filled, it could make a later copy test pass on
        // the text of an earlier one.
        QGuiApplication::clipboard()->clear();
    }

    // ---- duplicating

    void duplicate_data()
    {
        QTest::addColumn<bool>("locationMatches");
        QTest::addColumn<QStringList>("after");  // the first field of each catalog entry
        QTest::newRow("right after its source") << false << QStringList{"A", "B", "B", "C"};
        QTest::newRow("at the end when the location matches") << true << QStringList{"A", "B", "C", "B"};
    }
    // The second record, B, is duplicated. The copy becomes the shown record, which is how the
    // test gets hold of it after the command.
    void duplicate()
    {
        QFETCH(bool, locationMatches);
        QFETCH(QStringList, after);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "B", "C"}, {"Name", "Number", "City"});
        spec.records[1].values = QStringList{"B", "7", "Oslo"};
        spec.records[1].text = QStringLiteral("plain and bold");
        // The styled form and the plain text set before it hold the same string, so the text can
        // be checked for its words and for its bold part separately.
        spec.records[1].rtfd = styledRtfd(QStringLiteral("plain and "), QStringLiteral("bold"));
        spec.settings->insert(QStringLiteral("AutoAddContentFieldID"), plist::Value(fieldId(2)));
        spec.settings->insert(QStringLiteral("AutoAddNumber"), plist::Value(true));
        // The last number handed out is 9, so the copy gets 10 in its Number field and not the 7
        // of its source. City is no auto-add field and is copied as it stands.
        spec.settings->insert(QStringLiteral("LastAutoAddInteger"), plist::Value(qint64(9)));
        spec.settings->insert(QStringLiteral("NewRecordLocation"), plist::Value(qint64(2)));
        // The new-record location is the same in both rows, and this switch decides whether a
        // duplicate follows it. Off, the copy of B comes right after B; on, it goes to the end
        // behind C.
        spec.settings->insert(QStringLiteral("DuplicateLocationMatches"), plist::Value(locationMatches));
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        wc->session().showRecordAtIndex(1);
        QVERIFY(perform(wc, QStringLiteral("duplicateCurrentRecord:")));
        QCOMPARE(catalogNames(wc), after);
        const RecordDataPtr copy = wc->session().shownRecord();
        // The copy is a record with an identifier of its own, not a second catalog entry for the
        // source.
        QCOMPARE_NE(copy->identifier(), recordId(2));
        QCOMPARE(valueOf(copy, fieldId(2)), QStringLiteral("10"));  // its own auto-add content
        QCOMPARE(valueOf(copy, fieldId(3)), QStringLiteral("Oslo"));
        QCOMPARE(wc->freeformTextView()->rawString(), QStringLiteral("plain and bold"));
        QCOMPARE(boldPart(text::TextStorage(wc->freeformTextView()->document())), QStringLiteral("bold"));
        QVERIFY(!copy->recordLocked());
        QVERIFY(wc->document()->isDocumentEdited());
        QCOMPARE(driver.beeps(), 0);
    }

    void duplicateOfNothing_data()
    {
        QTest::addColumn<bool>("anyRecord");
        QTest::addColumn<int>("beeps");
        QTest::newRow("an empty shown record is not duplicated") << true << 0;
        QTest::newRow("no shown record beeps") << false << 1;
    }
    // The two cases are refused differently. For an empty record the command is available and does
    // nothing, without a beep. With no record at all it is unavailable, and a direct call beeps
    // once. The catalog keeps its count in both.
    void duplicateOfNothing()
    {
        QFETCH(bool, anyRecord);
        QFETCH(int, beeps);
        TestDriver driver;
        // The second name is empty and no other value or text is given, so that record counts as
        // empty. Without names the datafile has no records.
        DatafileSpec spec = namedRecords(anyRecord ? QStringList{"A", ""} : QStringList{});
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        if (anyRecord)
            wc->session().showRecordAtIndex(1);
        const qint64 before = wc->session().catalog()->count();
        // Without a record the item is disabled; sent anyway, the command beeps.
        if (anyRecord)
            QVERIFY(perform(wc, QStringLiteral("duplicateCurrentRecord:")));
        else if (!perform(wc, QStringLiteral("duplicateCurrentRecord:")))
            EditorWindowRecordsController::duplicateCurrentRecord(wc);
        QCOMPARE(wc->session().catalog()->count(), before);
        QCOMPARE(driver.beeps(), beeps);
    }

    // ---- copying

    void copyRecord_data()
    {
        QTest::addColumn<bool>("styled");
        QTest::addColumn<QString>("bold");
        QTest::newRow("styled text keeps its styles") << true << "bold";
        QTest::newRow("a record without styled text copies its plain text") << false << "";
    }
    // The same record is read back from the plain text, the RTFD, the RTF and the HTML on the
    // clipboard. Each form must give the same string and the same bold part, so a style lost in
    // one conversion is noticed.
    void copyRecord()
    {
        QFETCH(bool, styled);
        QFETCH(QString, bold);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"Ann"}, {"Name", "City"});
        spec.records[0].values = QStringList{"Ann", "Oslo"};
        spec.records[0].text = QStringLiteral("plain and bold");
        if (styled)
            spec.records[0].rtfd = styledRtfd(QStringLiteral("plain and "), QStringLiteral("bold"));
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        QVERIFY(perform(wc, QStringLiteral("copyRecord:")));
        // The clipboard owns this object, and the pointer may become invalid once the event loop
        // runs. It is read straight away, with no waiting in between.
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        // The field values come first, one to a line in field order, and the record's text follows
        // on the next line.
        const QString expected = QStringLiteral("Ann\nOslo\nplain and bold");
        // Every form another application may ask for holds the record.
        QCOMPARE(copied->text(), expected);
        for (const QString &type : {kRtfd, QStringLiteral("text/rtf"), QStringLiteral("text/html")})
            QVERIFY2(copied->hasFormat(type), qPrintable(type));
        // The result is tested before use, because bytes that cannot be read as RTFD give no
        // string.
        const auto own = text::attributedStringFromRtfd(copied->data(kRtfd));
        QVERIFY(own);
        QCOMPARE(own->string(), expected);
        QCOMPARE(boldPart(*own), bold);
        const auto rtf = text::attributedStringFromRtf(copied->data(QStringLiteral("text/rtf")));
        QVERIFY(rtf);
        QCOMPARE(rtf->string(), expected);
        QCOMPARE(boldPart(*rtf), bold);
        const text::AttributedString html = text::AttributedString::fromHtml(copied->html());
        QCOMPARE(html.string(), expected);
        QCOMPARE(boldPart(html), bold);
        // The field lines are in the datafile's text font.
        QCOMPARE(own->attributesAtIndex(0).font().family(), wc->settings()->textFont().family());
        QCOMPARE(driver.beeps(), 0);
    }

    // Each field becomes its name, a colon, a tab and its value. A blank line and a heading of its
    // own then set the text apart. This form is plain text only, so no HTML is offered, unlike
    // with copyRecord:.
    void copyRecordWithFieldNames()
    {
        TestDriver driver;
        DatafileSpec spec = namedRecords({"Ann"}, {"Name", "City"});
        spec.records[0].values = QStringList{"Ann", "Oslo"};
        spec.records[0].text = QStringLiteral("Hi");
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        QVERIFY(perform(wc, QStringLiteral("copyRecordWithFieldNames:")));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Name:\tAnn\nCity:\tOslo\n\nFreeform Text Area:\nHi"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
    }

    // Without fields there are no names to write, so that command is unavailable. The ordinary
    // copy still works and gives the text alone, with no empty line in front of it.
    void copyWithFieldNamesNeedsFields()
    {
        TestDriver driver;
        DatafileSpec spec;
        spec.records.append(RecordSpec{{}, QStringLiteral("only text")});
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        QVERIFY(!perform(wc, QStringLiteral("copyRecordWithFieldNames:")));
        QVERIFY(perform(wc, QStringLiteral("copyRecord:")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("only text"));
    }

    // ---- table of contents

    void tableOfContents_data()
    {
        QTest::addColumn<QString>("selected");  // a flag per record
        QTest::addColumn<bool>("emptyShown");   // an empty last record is shown when the command starts
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QString>("links");
        // Only the text up to the first line break is used. "Alpha" stands for the first record. B
        // has no text and C starts with a line break, so both get a space, which leaves the link
        // something to sit on. "Beta" on the second line is not used instead.
        QTest::newRow("every record, the first lines or a space")
            << "111" << false << "TABLE of CONTENTS\n\nAlpha\n\n \n\n \n\n" << "Alpha->A  ->B  ->C";
        QTest::newRow("only the selected records") << "101" << false << "TABLE of CONTENTS\n\nAlpha\n\n \n\n"
                                                   << "Alpha->A  ->C";
        // The empty fourth record is turned into the table of contents, so it does not list
        // itself: four records are selected and three lines come out.
        QTest::newRow("a reused empty record lists every other record")
            << "1111" << true << "TABLE of CONTENTS\n\nAlpha\n\n \n\n \n\n" << "Alpha->A  ->B  ->C";
    }
    void tableOfContents()
    {
        QFETCH(QString, selected);
        QFETCH(bool, emptyShown);
        QFETCH(QString, contents);
        QFETCH(QString, links);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "B", "C"});
        spec.records[0].text = QStringLiteral("Alpha\nmore");
        spec.records[2].text = QStringLiteral("\nBeta");
        if (emptyShown)
            spec.records.append(RecordSpec{{}, QString()});
        QString path;
        EditorWindowController *wc = m_files.open(spec, &path);
        QVERIFY(wc);
        selectOnly(wc, selected);
        // Shows the last of the selected records. With "1111" that is index 3, the empty record
        // that the command then fills.
        wc->session().showRecordAtIndex(wc->session().selectedRecordCount() - 1);
        QVERIFY(perform(wc, QStringLiteral("addTOC:")));

        // The table of contents is expected first in the catalog. This holds for the reused record
        // as well, which was the last one before the command.
        const RecordDataPtr toc = wc->session().recordAtCatalogIndex(0);
        QCOMPARE(wc->session().shownRecord(), toc);
        QCOMPARE(toc->textString(), contents);
        FreeformTextView *view = wc->freeformTextView();
        QCOMPARE(view->rawString(), contents);
        QCOMPARE(linksOf(text::TextStorage(view->document()), wc), links);
        // The links must also be in the styled text stored with the record, not just in the view,
        // or they would be lost when the record is shown again.
        const auto stored = text::attributedStringFromRtfd(toc->textRTFD());
        QVERIFY(stored);
        QCOMPARE(linksOf(*stored, wc), links);
        // Three records and a new one make four. Four records with the last one reused stay four.
        QCOMPARE(wc->session().catalog()->count(), qint64(emptyShown ? 4 : 4));

        // A click on the line of the third record listed shows that record.
        const text::LinkRun last = text::TextStorage(view->document()).links().back();
        QTextCursor at(view->document());
        at.setPosition(int(last.range.location));
        // The cursor rectangle is only a thin line at the start of the link, so the point is moved
        // two pixels right to land on the character. The link of C is a single space, which leaves
        // little room for error.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(at).center() + QPoint(2, 0));
        // Keeps checking for a while, since the click may be acted on only when events are
        // handled.
        QTRY_COMPARE(shownName(wc), QStringLiteral("C"));
        QCOMPARE(driver.unexpected(), QStringList());
    }

    // ---- duplicate removal

    void removeDuplicates_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("left");
        // The third record repeats the first and the fifth repeats the second, so two go and four
        // stay. "Ann " with a trailing space and "ann" in lower case both count as different.
        QTest::newRow("exact duplicates go, near ones stay")
            << QStringList{"Ann", "Bob", "Ann", "Ann ", "Bob", "ann"} << QStringList{"x", "y", "x", "x", "y", "x"}
            << "2 duplicate record(s) removed." << 4;
        // The third record repeats the first with "ann" between them. A comparison of neighbours
        // in an order that ignores case could miss the pair.
        QTest::newRow("duplicates apart from a near one in between")
            << QStringList{"Ann", "ann", "Ann"} << QStringList{"x", "x", "x"} << "1 duplicate record(s) removed." << 2;
        // The names agree but "x" and "x." do not, so a record's text takes part in the comparison
        // along with its fields.
        QTest::newRow("a different text is no duplicate")
            << QStringList{"Ann", "Ann"} << QStringList{"x", "x."} << "No duplicate records were removed." << 2;
    }
    // The alert is expected in every row, also when nothing was removed. Without a removal the
    // document must stay unedited, so the saved file is checked only when records went.
    void removeDuplicates()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        QFETCH(int, left);
        TestDriver driver;
        DatafileSpec spec = namedRecords(names);
        for (int i = 0; i < texts.size(); ++i)
            spec.records[i].text = texts.at(i);
        QString path;
        EditorWindowController *wc = m_files.open(spec, &path);
        QVERIFY(wc);
        selectOnly(wc, QStringLiteral("11"));  // the command selects every record itself
        driver.answerAlertButton(QStringLiteral("OK"), message);
        QVERIFY(perform(wc, QStringLiteral("removeDuplicateRecords:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.alertMessages(), QStringList{message});
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(wc->session().catalog()->count(), qint64(left));
        // All the records that are left are selected afterwards, whatever the selection was before
        // the command.
        QCOMPARE(wc->session().selectedRecordCount(), qint64(left));
        QCOMPARE(wc->document()->isDocumentEdited(), left < names.size());
        if (left < names.size()) {
            QCOMPARE(wc->session().indexOfShownRecord(), qint64(0));
            driver.advanceClock(1.1);
            wc->document()->saveDocument(nullptr);
            QVERIFY(driver.waitForIdle());
            // The count is wrapped in a list because a QJsonDocument holds an array or an object
            // at its top level, not a bare number.
            QCOMPARE(readWithPython(path, QStringLiteral("[len(d['Records'])]")).array().at(0).toInt(), left);
        }
    }

    // A clone window showing a duplicate that goes shows a record that is left,
    // and no window's history leads back to the duplicate.
    void removedDuplicatesLeaveEveryWindow()
    {
        TestDriver driver;
        EditorWindowController *wc = m_files.open(namedRecords({"Ann", "Bob", "Ann"}));
        QVERIFY(wc);
        EditorWindowController *clone = openClone(wc);
        clone->session().showRecordAtIndex(2);
        // A weak pointer watches the record without keeping it alive. A shared one would hold it
        // itself, and expired() could never turn true.
        const std::weak_ptr<RecordData> shownInClone = clone->session().shownRecord();
        wc->session().showRecordAtIndex(2);
        wc->session().showRecordAtIndex(1);
        // Record 1 was shown on opening, then index 2 and index 1 were visited. This puts the
        // record about to be removed into the middle of the main window's history.
        QCOMPARE(wc->session().viewedRecordList(), (QStringList{recordId(1), recordId(3), recordId(2)}));

        driver.answerAlertButton(QStringLiteral("OK"), QStringLiteral("1 duplicate record(s) removed."));
        QVERIFY(perform(wc, QStringLiteral("removeDuplicateRecords:")));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(driver.unexpected(), QStringList());
        QCOMPARE(catalogNames(clone), (QStringList{"Ann", "Bob"}));
        // The pointer expires only when no owner of the record is left, so neither window may
        // still hold the removed duplicate.
        QVERIFY(shownInClone.expired());
        QCOMPARE(shownName(clone), QStringLiteral("Ann"));
        // Both windows work on the same record objects, so this compares the objects themselves
        // and not just their contents.
        QCOMPARE(clone->session().shownRecord(), wc->session().recordForIdentifier(recordId(1)));
        const QStringList history = wc->session().viewedRecordList();
        QVERIFY2(!history.contains(recordId(3)), qPrintable(history.join(QLatin1Char(' '))));
    }

    // ---- locks

    void lockCommands()
    {
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A", "B", "C", "D"});
        // One record is locked from the start, so that the commands meet a mixed selection and the
        // opening state differs from every state they set.
        spec.records[1].locked = true;
        QString path;
        EditorWindowController *wc = m_files.open(spec, &path);
        QVERIFY(wc);
        // Leaves out the fourth record. It has to stay unlocked through all three commands,
        // although their names speak of all records.
        selectOnly(wc, QStringLiteral("1110"));
        QCOMPARE(lockStates(wc), QStringLiteral("uLuu"));
        QVERIFY(perform(wc, QStringLiteral("lockAllRecords:")));
        QCOMPARE(lockStates(wc), QStringLiteral("LLLu"));  // the selected ones
        // The status bar follows the shown record, the first one, and not the selection as a
        // whole.
        QCOMPARE(wc->statusBar()->lockImage(), QStringLiteral("TB_C_recordlocked"));
        QVERIFY(perform(wc, QStringLiteral("unlockAllRecords:")));
        QCOMPARE(lockStates(wc), QStringLiteral("uuuu"));
        QCOMPARE(wc->statusBar()->lockImage(), QStringLiteral("TB_C_recordunlocked"));
        // What comes back is the state of the last Lock All, LLLu, and not the uLuu the datafile
        // was opened with.
        QVERIFY(perform(wc, QStringLiteral("revertAllRecordsLockedState:")));
        QCOMPARE(lockStates(wc), QStringLiteral("LLLu"));  // as the last Lock All left them
        QCOMPARE(wc->statusBar()->lockImage(), QStringLiteral("TB_C_recordlocked"));

        // The lock button flips the shown record alone.
        QTest::mouseClick(wc->recordLockedButton(), Qt::LeftButton);
        // The first record is the one shown, so LLLu becomes uLLu and the other selected records
        // keep their locks.
        QCOMPARE(lockStates(wc), QStringLiteral("uLLu"));
        QCOMPARE(wc->statusBar()->lockImage(), QStringLiteral("TB_C_recordunlocked"));

        // The locks are saved with the records.
        QVERIFY(wc->document()->isDocumentEdited());
        driver.advanceClock(1.1);  // the window may save from now on
        wc->document()->saveDocument(nullptr);
        QVERIFY(driver.waitForIdle());
        QVERIFY(!wc->document()->isDocumentEdited());
        QCOMPARE(driver.unexpected(), QStringList());
        // The locks are read in the order of the sorted identifiers. A record without a
        // RecordLocked entry counts as unlocked, so the test does not depend on whether false is
        // written out.
        const QJsonDocument locks = readWithPython(
            path, QStringLiteral("[d['Records'][k].get('RecordLocked', False) for k in sorted(d['Records'])]"));
        QCOMPARE(locks.toVariant().toList(), (QVariantList{false, true, true, false}));
    }

    // A locked record takes no edit, whichever way it comes.
    void lockedRecordRefusesEdits_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("typing in the text") << "type";
        QTest::newRow("pasting into the text") << "paste";
        QTest::newRow("cutting from the text") << "cut";
        QTest::newRow("typing in a field") << "field";
    }
    // Each row tries one way of changing a locked record and then runs the same checks. The record
    // is locked by the command, not in the specification, so the lock arrives while its text is
    // already on screen.
    void lockedRecordRefusesEdits()
    {
        QFETCH(QString, way);
        TestDriver driver;
        DatafileSpec spec = namedRecords({"A"});
        spec.records[0].text = QStringLiteral("kept");
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        QVERIFY(perform(wc, QStringLiteral("lockAllRecords:")));
        // Put there for the paste to bring in. In the cut row it also serves as a mark: a cut that
        // went through would replace it with "kept".
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        FreeformTextView *view = wc->freeformTextView();
        if (way == QLatin1String("type")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
            QTest::keyClicks(view, QStringLiteral("no"));
        } else if (way == QLatin1String("paste") || way == QLatin1String("cut")) {
            view->setFocus();
            // Cutting without a selection takes nothing even from an unlocked record, and that row
            // would then prove nothing.
            view->selectAll();
            ActionRouter::sendAction(way == QLatin1String("paste") ? QStringLiteral("paste:") : QStringLiteral("cut:"),
                                     nullptr, wc->window());
        } else if (way == QLatin1String("field")) {
            ZVTableView *table = wc->editorTableController()->basicTableView();
            const QPoint at = table->visualRect(table->model()->index(0, 1)).center();
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
            // If an editor did open, it has the focus inside the viewport and gets the keys.
            // Otherwise they go to the table, so the typing is tried in both cases.
            QTest::keyClicks(table->viewport()->focusWidget() ? table->viewport()->focusWidget() : table, "zz");
            QTest::keyClick(table, Qt::Key_Return);
        } else {
            // A row with a misspelt way would otherwise try nothing and pass.
            QFAIL("unknown operation");
        }
        wc->updateCurrentRecord();
        // The view and the record are both checked, because an edit could show up in one of them
        // without the other.
        QCOMPARE(view->rawString(), QStringLiteral("kept"));
        QCOMPARE(valueOf(wc->session().shownRecord(), fieldId(1)), QStringLiteral("A"));
        QCOMPARE(wc->session().shownRecord()->textString(), QStringLiteral("kept"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pasted"));  // a refused cut takes nothing
    }

    // The flag says whether a clone window allows the command. Copying and locking are allowed
    // there; commands that add or remove records are not.
    void validationInCloneAndSync_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("inClone");
        QTest::newRow("duplicate") << "duplicateCurrentRecord:" << false;
        QTest::newRow("table of contents") << "addTOC:" << false;
        QTest::newRow("duplicate removal") << "removeDuplicateRecords:" << false;
        QTest::newRow("new record with paste") << "addRecordWithPaste:" << false;
        QTest::newRow("copy") << "copyRecord:" << true;
        QTest::newRow("copy with field names") << "copyRecordWithFieldNames:" << true;
        QTest::newRow("lock all") << "lockAllRecords:" << true;
    }
    // Asks for the validation directly, without running anything. The main window allows every
    // listed command until a sync is under way, and then refuses them all, copying included.
    void validationInCloneAndSync()
    {
        QFETCH(QString, action);
        QFETCH(bool, inClone);
        TestDriver driver;
        EditorWindowController *wc = m_files.open(namedRecords({"A", "B"}));
        QVERIFY(wc);
        EditorWindowController *clone = openClone(wc);
        QCOMPARE(EditorWindowRecordsController::validateAction(clone, action), inClone);
        QVERIFY(EditorWindowRecordsController::validateAction(wc, action));
        wc->setNowSyncing(true);
        QVERIFY(!EditorWindowRecordsController::validateAction(wc, action));
        // Ends the pretended sync, so that cleanup closes a window in its normal state.
        wc->setNowSyncing(false);
    }
};

NORVANE_TEST_MAIN(TestRecordExtras)
#include "test_record_extras.moc"
