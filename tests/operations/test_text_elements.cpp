// Telephone numbers, e-mail addresses and web links found in a text, and the
// Move Text Elements command worked through its sheet: the fields it makes,
// the values in them, the freeform text after a move or a copy, and its
// refusal in a clone window.

#include "records_test_support.h"
#include "sheet_controls_test_support.h"

#include "FreeformTextView.h"
#include "MoveTextElementsSheetController.h"
#include "formats/TelephoneNumbers.h"
#include "formats/TextElements.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>

using namespace recordstest;
using sheettest::click;

namespace {

using Sheet = MoveTextElementsSheetController;

// The name under which perform() starts the command, both in the window that accepts it and in the
// clone that refuses it.
const QString kAction = QStringLiteral("moveTextElements:");
// Two example numbers, one to a line, that stand for the layouts nnn-nnnn and (nnn) nnn-nnnn. The
// scanner rows use them directly; the command reads them from the user defaults, where
// initTestCase() puts them.
const QString kTemplates = QStringLiteral("555-1234\n(555) 123-4567");

// Every element of the kind, each search starting after the one before.
QStringList scanAll(const QString &kind, const QString &text)
{
    // Built from the constant and not from the defaults, so the scanner rows do not depend on
    // stored settings.
    const QStringList formats = telephone::formatsFromText(kTemplates);
    QStringList found;
    for (qsizetype from = 0;;) {
        textelements::Range r;
        if (kind == QLatin1String("email"))
            r = textelements::emailRange(text, from, text.size() - from);
        else if (kind == QLatin1String("web"))
            r = textelements::webLinkRange(text, from, text.size() - from);
        else if (kind == QLatin1String("phone"))
            r = textelements::phoneNumberRange(text, formats, from);
        else
            qFatal("unknown kind");
        if (!r.found())
            return found;
        found.append(text.mid(r.location, r.length));
        from = r.location + r.length;
    }
}

// The field list's names, "|" between them.
QString fieldNames(EditorWindowController *wc)
{
    // Keeps the order of the settings' list, so the comparison also shows where a new field was
    // put and not just that it exists.
    QStringList names;
    for (const plist::Value &v : wc->settings()->fields()->items())
        names.append(v.toDictionary()->value(QStringLiteral("Name")).toString());
    return names.join(QLatin1Char('|'));
}

// A record's values of the named fields, "|" between them.
QString valuesOf(EditorWindowController *wc, const RecordDataPtr &record, const QStringList &names)
{
    QStringList values;
    for (const QString &name : names) {
        QString identifier;
        for (const plist::Value &v : wc->settings()->fields()->items())
            if (v.toDictionary()->value(QStringLiteral("Name")).toString() == name)
                identifier = v.toDictionary()->value(QStringLiteral("Identifier")).toString();
        // "-" stands for a field that does not exist, an empty string for one that exists without
        // a value in this record. The expected "||" therefore demands three existing, empty
        // fields.
        values.append(identifier.isEmpty() ? QStringLiteral("-") : valueOf(record, identifier));
    }
    return values.join(QLatin1Char('|'));
}

}  // namespace

// Tests in two layers: the scanner rows call the search functions on plain strings, while the
// other slots open a datafile, start the command and read the fields, values and texts back from
// the window's session. A sheet's answer is queued on a TestDriver before perform() starts the
// command, and waitForIdle() has to return before results are read. The phone templates stay in
// the user defaults from the first slot to the last; documents are closed after every row.
class TestTextElements : public QObject {
    Q_OBJECT

    DatafileFolder m_files{QStringLiteral("elements")};

    // Ticks the kinds ("p", "e", "w"), chooses one each or all and copy or move, OK.
    static void answer(TestDriver &driver, const QString &kinds, bool oneEach, bool copy)
    {
        // Captures by value because the answer runs only when the sheet appears, after this
        // function has returned and its parameters are gone.
        driver.answerSheet([=](QWidget *dialog) {
            Sheet *sheet = sheettest::sheetOf<Sheet>(dialog);
            QVERIFY(sheet);
            // OK has to be off until a kind is ticked. The clicks below toggle, so they also count
            // on the boxes starting unticked.
            QVERIFY(!sheet->okayButton()->isEnabled());
            if (kinds.contains(u'p'))
                QVERIFY(click(sheet->phoneNumberCheckbox()));
            if (kinds.contains(u'e'))
                QVERIFY(click(sheet->emailCheckbox()));
            if (kinds.contains(u'w'))
                QVERIFY(click(sheet->linksCheckbox()));
            // The button ids carry the choice: 0 is one each and 1 is all here, 0 is copy and 1 is
            // move in the next group.
            QVERIFY(click(sheet->oneOrAllMatrix()->button(oneEach ? 0 : 1)));
            QVERIFY(click(sheet->copyOrMoveMatrix()->button(copy ? 0 : 1)));
            QVERIFY(sheet->okayButton()->isEnabled());
            sheet->okayButton()->click();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerEditor();
        // The command takes its phone templates from here; without them the rows that tick phone
        // numbers would find none.
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(kTemplates),
                                                             QStringLiteral("PhoneNumberTemplates"));
    }
    void cleanupTestCase()
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("PhoneNumberTemplates"));
    }
    void cleanup()
    {
        // The driver of the finished slot is already destroyed, so closing the documents gets one
        // of its own.
        TestDriver driver;
        closeAllDocuments(driver);
    }

    void scanner_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");

        QTest::newRow("two addresses") << "email" << "a@bb.cc x@yy.zz" << QStringList{"a@bb.cc", "x@yy.zz"};
        QTest::newRow("five characters are no address") << "email" << "a@b.c" << QStringList{};
        QTest::newRow("six characters are") << "email" << "a@bb.c" << QStringList{"a@bb.c"};
        QTest::newRow("a closing full stop is left out") << "email" << "mail x@yy.com." << QStringList{"x@yy.com"};
        QTest::newRow("angle brackets around an address") << "email" << "<x@yy.com>" << QStringList{"x@yy.com"};
        QTest::newRow("quotes around an address") << "email" << "\"x@yy.com\"?" << QStringList{"x@yy.com"};
        QTest::newRow("a comma without space joins two addresses")
            << "email" << "a@bb.cc,d@ee.ff" << QStringList{"a@bb.cc,d@ee.ff"};
        // The lone @ must be stepped over and not taken as the end of the search, or the two real
        // addresses behind it would be lost.
        QTest::newRow("a short @ span hides nothing after it")
            << "email" << "me @ home, x@example.com and y@example.org!" << QStringList{"x@example.com", "y@example.org"};
        QTest::newRow("upper-case scheme is no link") << "web" << "HTTP://x.org" << QStringList{};
        QTest::newRow("a closing question mark is left out") << "web" << "http://x.org?" << QStringList{"http://x.org"};
        QTest::newRow("www inside a link is one link") << "web" << "http://www.x.org" << QStringList{"http://www.x.org"};
        QTest::newRow("links in brackets and sentences")
            << "web" << "see <www.x.org>, then https://y.com/a?b=1." << QStringList{"www.x.org", "https://y.com/a?b=1"};
        QTest::newRow("no link") << "web" << "nothing here" << QStringList{};
        QTest::newRow("numbers of both templates")
            << "phone" << "call 555-1234 or (555) 123-4567." << QStringList{"555-1234", "(555) 123-4567"};
        QTest::newRow("numbers between words and before a full stop")
            << "phone" << "Tel: 555-1234 home, 555-9876." << QStringList{"555-1234", "555-9876"};
        QTest::newRow("digits of no template") << "phone" << "12 ab 1234567" << QStringList{};
    }
    void scanner()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(scanAll(kind, text), found);
    }

    void command_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<bool>("oneEach");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("fields");      // the field list afterwards
        QTest::addColumn<QStringList>("values");  // per record, the values of the new fields in list order
        QTest::addColumn<QStringList>("rests");   // the freeform texts afterwards

        // One record without elements, one with all three kinds and a second phone number, one
        // with an address only. Empty values, surplus hits and untouched texts thus show up in the
        // same run.
        const QStringList texts = {"none here", "555-1234 a@bb.cc 555-9876 www.x.org", "x@yy.zz"};
        // The new fields stand before Name in the reverse order of phone, e-mail, web. With one
        // each, 555-9876 is passed over although it fits a template.
        QTest::newRow("copy one each: fields made at the first hit")
            << "pew" << true << true << texts << "Web Link|Email|Phone|Name"
            << QStringList{"||", "www.x.org|a@bb.cc|555-1234", "|x@yy.zz|"} << texts;
        // Only the elements are cut, not the spaces around them: the second text keeps two spaces
        // before 555-9876 and one after it.
        QTest::newRow("move one each: every field made, the elements cut")
            << "pew" << true << false << texts << "Web Link|Email|Phone|Name"
            << QStringList{"||", "www.x.org|a@bb.cc|555-1234", "|x@yy.zz|"}
            << QStringList{"none here", "  555-9876 ", ""};
        QTest::newRow("copy all: numbered fields appended")
            << "pe" << false << true << texts << "Name|Phone 1|Phone 2|Email 1"
            << QStringList{"||", "555-1234|555-9876|a@bb.cc", "||x@yy.zz"} << texts;
        // Phone 1 goes before Name and Phone 2 behind it, so the numbered fields are not side by
        // side. The addresses and the link stay in the texts because only phone numbers were
        // ticked.
        QTest::newRow("move all: the first numbered fields first, further ones appended")
            << "p" << false << false << texts << "Phone 1|Name|Phone 2"
            << QStringList{"|", "555-1234|555-9876", "|"} << QStringList{"none here", " a@bb.cc  www.x.org", "x@yy.zz"};
    }
    void command()
    {
        QFETCH(QString, kinds);
        QFETCH(bool, oneEach);
        QFETCH(bool, copy);
        QFETCH(QStringList, texts);
        QFETCH(QString, fields);
        QFETCH(QStringList, values);
        QFETCH(QStringList, rests);
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name")};
        for (const QString &text : texts)
            spec.records.append(RecordSpec{{QString()}, text});
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        TestDriver driver;
        // Has to be queued before perform(), which brings up the sheet.
        answer(driver, kinds, oneEach, copy);
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        QCOMPARE(fieldNames(wc), fields);
        QStringList added = fields.split(QLatin1Char('|'));
        // Name was there before the command. Without it the list has the order of the expected
        // values, such as Web Link, Email, Phone.
        added.removeAll(QStringLiteral("Name"));
        for (int i = 0; i < texts.size(); ++i) {
            // Record identifiers count from 1, the rows' lists from 0.
            const RecordDataPtr record = wc->session().recordForIdentifier(recordId(i + 1));
            QVERIFY(record);
            QCOMPARE(valuesOf(wc, record, added), values.at(i));
            QCOMPARE(record->textString(), rests.at(i));
        }
    }

    void typedTextIsCopied()
    {
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name")};
        spec.records.append(RecordSpec{{QStringLiteral("one")}, QStringLiteral("old")});
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        FreeformTextView *view = wc->freeformTextView();
        QVERIFY(view);
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        // Typed into the view and not saved by the test, so the address can only be found if the
        // command takes in pending typing first. The full text is compared at the end to show that
        // the typing reached the record.
        QTest::keyClicks(view, QStringLiteral(" mail me at me@example.com"));
        TestDriver driver;
        answer(driver, QStringLiteral("e"), true, true);
        QVERIFY(perform(wc, kAction));
        QVERIFY(driver.waitForIdle());
        const RecordDataPtr record = wc->session().recordForIdentifier(recordId(1));
        QCOMPARE(valuesOf(wc, record, {QStringLiteral("Email")}), QStringLiteral("me@example.com"));
        QCOMPARE(record->textString(), QStringLiteral("old mail me at me@example.com"));
    }

    void refusedInACloneWindow()
    {
        DatafileSpec spec;
        spec.fieldNames = {QStringLiteral("Name")};
        spec.records.append(RecordSpec{{QStringLiteral("one")}, QStringLiteral("a@bb.cc")});
        EditorWindowController *wc = m_files.open(spec);
        QVERIFY(wc);
        EditorWindowController *clone = openClone(wc);
        // No answer is queued, since a refused command must not get as far as its sheet. The field
        // list is read from the first window to show that nothing was added there.
        QVERIFY(!perform(clone, kAction));
        QCOMPARE(fieldNames(wc), QStringLiteral("Name"));
    }
};

NORVANE_TEST_MAIN(TestTextElements)
#include "test_text_elements.moc"
