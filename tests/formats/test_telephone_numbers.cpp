// Telephone numbers: the candidate cut from a text, the templates it is
// matched with, the factory templates against real numbers, the template a
// typed example stands for, the scan of a text for matching numbers, brackets
// and the pieces of a number with extensions. (The templates and brackets as
// the user defaults set them: operations/test_telephone_defaults.cpp.)

#include "formats/TelephoneNumbers.h"

#include "TestSupport.h"

#include <QTest>

using namespace telephone;

namespace {

// One row of the table below, which serves two tests: factoryTemplates() scans the text and
// expects the number, and everyFactoryTemplateIsOfUse() takes the layout of the number as proof
// that a template is met. The strings are UTF-8 and are converted where they are read.
struct RealNumber {
    const char *name;
    const char *text;
    const char *number;  // as the scan reads it; "" for none
};

// A leading plus is missing from the expected numbers because a candidate begins at a digit or
// "(", so "+44 20 7946 0958" is read as "44 20 7946 0958". The rows with "" look like numbers but
// must not fit a factory template. A new factory template needs a row of its layout here, or
// everyFactoryTemplateIsOfUse() fails.
const RealNumber kRealNumbers[] = {
    {"parentheses and a space", "Call (555) 123-4567 today.", "(555) 123-4567"},
    {"parentheses without a space", "(555)123-4567", "(555)123-4567"},
    {"hyphens", "cell: 555-123-4567, evenings", "555-123-4567"},
    {"full stops", "fax 555.123.4567", "555.123.4567"},
    {"spaces", "Office 555 123 4567", "555 123 4567"},
    {"a toll-free number", "Orders 1-800-555-0199.", "1-800-555-0199"},
    {"+1 and hyphens", "+1-555-123-4567", "1-555-123-4567"},
    {"+1 and parentheses", "from abroad +1 (555) 123-4567", "1 (555) 123-4567"},
    {"+1 and spaces", "+1 555 123 4567", "1 555 123 4567"},
    {"a local number", "the desk, 555-0199 from inside", "555-0199"},
    {"London", "London +44 20 7946 0958", "44 20 7946 0958"},
    {"Rome", "Rome +39 06 6982 1234\n", "39 06 6982 1234"},
    {"a mobile in the United Kingdom", "mobile +44 7700 900123", "44 7700 900123"},
    {"Sydney", "Sydney +61 2 5550 1234", "61 2 5550 1234"},
    {"Tokyo", "Tokyo +81 3 1234 5678", "81 3 1234 5678"},
    {"Paris", "Paris +33 1 99 00 12 34", "33 1 99 00 12 34"},
    {"Berlin", "Berlin +49 30 12345678", "49 30 12345678"},
    {"Madrid", "Madrid +34 912 345 678", "34 912 345 678"},
    {"Zurich", "Zurich +41 44 668 18 00", "41 44 668 18 00"},
    {"a mobile in India", "Delhi +91 98765 43210", "91 98765 43210"},
    {"a date and a time", "on 2024-01-15 at 10:30", ""},
    {"an invoice number", "Invoice 20240115", ""},
    {"an address on the network", "server 192.168.1.10", ""},
    {"a price", "costs $1,299.99", ""},
    {"a book number", "ISBN 978-3-16-148410-0", ""},
};

}  // namespace

// Qt Test runs a slot once for every row that the slot of the same name with _data adds, and
// QFETCH finds a column by its name and type, so the two must be changed together. The tests
// follow a number from the cut out of a text, through the comparison with templates, to the scan
// that joins both, and then take the bracket and extension helpers by themselves.
class TestTelephoneNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The cut knows nothing of templates: it decides where a number may end and drops one closing
    // separator. "555-" becomes "555", but "555 -" becomes "555 ", since the trim is not repeated
    // for the space.
    void candidate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("candidate");
        QTest::newRow("words after the number") << "555-1234 is home" << "555-1234";
        QTest::newRow("a line feed right after a digit ends it") << "(555) 123-4567\nmore" << "(555) 123-4567";
        QTest::newRow("a closing hyphen is dropped") << "555-" << "555";
        QTest::newRow("one closing character only is dropped") << "555 -" << "555 ";
        QTest::newRow("three letters end it") << "12 ab" << "12";
        QTest::newRow("a text starting with words has none") << "Tel: 555" << "";
        QTest::newRow("a line feed at the start gives none") << "\n555" << "";
        // Paired with the row where a line feed follows a digit: here a space comes before it, so
        // the candidate runs on over the line break and keeps both characters.
        QTest::newRow("a line feed after a space does not end it") << "555 \n1234" << "555 \n1234";
        QTest::newRow("%20 is a space") << "555%201234" << "555 1234";
        // Such digits pass the cut but not the comparison: match_data() shows that "nnn" does not
        // accept them.
        QTest::newRow("digits of another script are digits") << QString::fromUtf8("٥٥٥-١٢٣٤ is") << QString::fromUtf8("٥٥٥-١٢٣٤");
        QTest::newRow("an empty text") << "" << "";
    }
    void candidate()
    {
        QFETCH(QString, text);
        QFETCH(QString, candidate);
        QCOMPARE(possibleNumberInString(text), candidate);
    }

    // The stored text holds one template to a line, and an n stands for one digit from 0 to 9. The
    // comparison covers the whole candidate, so a space too many or too few on either side is
    // enough to fail.
    void match_data()
    {
        QTest::addColumn<QString>("templates");  // as the user stores them
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("matches");
        QTest::newRow("an example number is a template") << "(555) 123-4567" << "(212) 555-0100" << true;
        QTest::newRow("the normalised form is the same template") << "(nnn) nnn-nnnn" << "(212) 555-0100" << true;
        QTest::newRow("another layout does not match") << "nnn-nnn-nnnn" << "(212) 555-0100" << false;
        QTest::newRow("a missing space does not match") << "(nnn)nnn-nnnn" << "(212) 555-0100" << false;
        QTest::newRow("the second line matches") << "nnn-nnnn\n(nnn) nnn-nnnn" << "(212) 555-0100" << true;
        // The closing line feed leaves an empty last line. It must not count as a template, or the
        // empty candidate of a text without a number would match.
        QTest::newRow("an empty line matches nothing") << "nnn-nnnn\n" << "" << false;
        QTest::newRow("a trailing space must be in the template") << "nnn " << "555 " << true;
        QTest::newRow("without it no match") << "nnn" << "555 " << false;
        // Lines are split at the line feed alone, so a text with carriage returns gives "nnn\r",
        // four characters that three digits cannot fill.
        QTest::newRow("a carriage return is a character of its template") << "nnn\r" << "555" << false;
        QTest::newRow("other digits match only themselves") << "nnn" << QString::fromUtf8("٥٥٥") << false;
        QTest::newRow("no templates") << "" << "555" << false;
    }
    void match()
    {
        QFETCH(QString, templates);
        QFETCH(QString, candidate);
        QFETCH(bool, matches);
        QCOMPARE(goodMatchForString(candidate, formatsFromText(templates)), matches);
    }

    // Real numbers in a sentence, as the factory templates recognise them ("" for none).
    void factoryTemplates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        for (const RealNumber &r : kRealNumbers)
            QTest::newRow(r.name) << QString::fromUtf8(r.text) << QString::fromUtf8(r.number);
    }
    void factoryTemplates()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        const Hit hit = firstMatchingNumber(text, formatsFromText(defaultTemplates()));
        // For the rows without a number the hit may hold a null or an empty string; QString
        // compares the two as equal.
        QCOMPARE(hit.number, number);
    }

    // Every factory template is one a scan can read (a number begins with a
    // digit or "(") and is met by a real number above.
    void everyFactoryTemplateIsOfUse()
    {
        // Starts as the whole factory list and shrinks as the real numbers are met; what is left
        // at the end is a template without an example.
        QStringList unused = formatsFromText(defaultTemplates());
        QVERIFY(!unused.isEmpty());
        // A template typed in must come back unchanged. One stored with a plus would fail here,
        // because templateForExample() drops the plus.
        for (const QString &t : std::as_const(unused))
            QCOMPARE(telephone::templateForExample(t), t);
        // For instance "(555) 123-4567" is normalised to "(nnn) nnn-nnnn", and that entry is taken
        // off the list.
        for (const RealNumber &r : kRealNumbers)
            unused.removeAll(normalised(QString::fromUtf8(r.number)));
        QCOMPARE(unused, QStringList());
    }

    // What the user types to add a template, and the template it stands for ("" for none).
    void typedTemplates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("an example number") << "(555) 123-4567" << "(nnn) nnn-nnnn";
        QTest::newRow("the template itself") << "(nnn) nnn-nnnn" << "(nnn) nnn-nnnn";
        QTest::newRow("an international number without its plus") << "+44 20 7946 0958" << "nn nn nnnn nnnn";
        QTest::newRow("a template with a plus") << "+nn nn nnnn nnnn" << "nn nn nnnn nnnn";
        QTest::newRow("digits and n mixed") << "555-nnnn" << "nnn-nnnn";
        // Unlike possibleNumberInString(), which gives nothing for "Tel: 555", the typed text may
        // start with a word. The n in "Phone" must not be taken for a digit's place, or the
        // template would begin inside the word.
        QTest::newRow("the n of a word is a letter") << "Phone: 555-1234" << "nnn-nnnn";
        QTest::newRow("words after it") << "555-1234 is home" << "nnn-nnnn";
        QTest::newRow("%20 is a space") << "555%201234" << "nnn nnnn";
        QTest::newRow("words only") << "call me" << "";
        QTest::newRow("a parenthesis only") << "(" << "";
        // Refused as a whole instead of using the first line, as a line feed separates templates
        // in the stored text.
        QTest::newRow("two lines") << "555-1234\n555-123-4567" << "";
        QTest::newRow("nothing") << "" << "";
    }
    void typedTemplates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QCOMPARE(telephone::templateForExample(typed), result);
    }

    // The scan of a text: where each matching number is, as its characters stand in the text.
    void scan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hits");  // "position+length=number", " " between
        // Positions count from 0: "home " fills 0 to 4, so the first number starts at 5 and ends
        // before 13; ", work " takes 13 to 19 and the second starts at 20.
        QTest::newRow("two numbers") << "home 555-1234, work 555 9876." << "5+8=555-1234 20+8=555 9876";
        QTest::newRow("words before a number do not hide it") << "Tel: 555-1234" << "5+8=555-1234";
        QTest::newRow("a number that matches no template is passed") << "12 then 555-1234" << "8+8=555-1234";
        // The length is 3 + 3 + 4 = 10 in the text, while the number has 8 characters. Code that
        // marks a hit in the text has to use the length of the hit, not the size of its number.
        QTest::newRow("%20 in the text spans its three characters") << "call 555%201234 now" << "5+10=555 1234";
        // The opening parenthesis belongs to the candidate, which then fits neither template, and
        // the scan does not try again from the first digit inside.
        QTest::newRow("in brackets") << "(555-1234)" << "";
        QTest::newRow("none") << "no numbers here" << "";
    }
    void scan()
    {
        QFETCH(QString, text);
        QFETCH(QString, hits);
        QStringList seen;
        // Two fixed templates keep the expected hits independent of the factory list.
        for (const Hit &hit : matchingNumbers(text, formatsFromText(QStringLiteral("nnn-nnnn\nnnn nnnn"))))
            seen.append(QStringLiteral("%1+%2=%3").arg(hit.position).arg(hit.length).arg(hit.number));
        QCOMPARE(seen.join(QLatin1Char(' ')), hits);
    }

    void brackets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bracket");
        QTest::addColumn<QString>("number");
        QTest::newRow("between two markers") << "call #555 1234# now" << "#" << "555 1234";
        QTest::newRow("two markers in a row") << "##" << "#" << "";
        QTest::newRow("one marker") << "call #555" << "#" << "";
        // The same marker opens and closes, so "]]" is ordinary text. The result is what stands
        // between the first "[[" and the next, "1]]b", and it is not checked against a template.
        QTest::newRow("a longer marker") << "a[[1]]b[[" << "[[" << "1]]b";
        QTest::newRow("no marker") << "#555#" << "" << "";
    }
    void brackets()
    {
        QFETCH(QString, text);
        QFETCH(QString, bracket);
        QFETCH(QString, number);
        QCOMPARE(bracketedPhoneNumberInString(text, bracket), number);
    }

    // The bracket as the user defaults set it; "-" for a key not set.
    void extensions_data()
    {
        // One rule explains the rows: the pieces between small x are collected from the left up to
        // the first empty one. "55xx66" has an empty piece after "55" and stops there, "x555"
        // starts with an empty piece and gives nothing, and "555x" ends without adding one.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("a number and its extension") << "555-1234x22" << QStringList{"555-1234", "22"};
        QTest::newRow("a closing x") << "555x" << QStringList{"555"};
        QTest::newRow("an x first gives nothing") << "x555" << QStringList{};
        QTest::newRow("two x in a row end it") << "55xx66" << QStringList{"55"};
        QTest::newRow("a capital X is no separator") << "55X66" << QStringList{"55X66"};
    }
    void extensions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(phoneNumberArrayFromString(text), pieces);
    }
};

NORVANE_TEST_MAIN(TestTelephoneNumbers)
#include "test_telephone_numbers.moc"
