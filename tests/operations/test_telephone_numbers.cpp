// Telephone numbers: the candidate cut from a text, the templates it is
// matched with, the scan of a text for matching numbers, brackets and the
// pieces of a number with extensions.

#include "TelephoneNumbers.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QTest>

using namespace telephone;

// Runs table-driven checks over functions that work on plain strings, so no window or document is
// opened. Qt Test calls a slot once for each row of the table its _data partner fills, and the
// slot fetches the columns by name; a column renamed or retyped in one must be changed in the
// other too. The stored templates are the only state outside a slot: one slot sets and removes
// them, while the matching and scanning slots build their templates from text.
class TestTelephoneNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void candidate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("candidate");
        QTest::newRow("words after the number") << "555-1234 is home" << "555-1234";
        QTest::newRow("a line feed right after a digit ends it") << "(555) 123-4567\nmore" << "(555) 123-4567";
        QTest::newRow("a closing hyphen is dropped") << "555-" << "555";
        // The hyphen goes but the space before it stays, so a candidate can end in a space; the
        // match rows show that its template must then end in one too.
        QTest::newRow("one closing character only is dropped") << "555 -" << "555 ";
        QTest::newRow("three letters end it") << "12 ab" << "12";
        QTest::newRow("a text starting with words has none") << "Tel: 555" << "";
        QTest::newRow("a line feed at the start gives none") << "\n555" << "";
        // Unlike the line feed after a digit above, this one is kept, so a candidate can run over
        // two lines.
        QTest::newRow("a line feed after a space does not end it") << "555 \n1234" << "555 \n1234";
        QTest::newRow("%20 is a space") << "555%201234" << "555 1234";
        QTest::newRow("digits of another script are digits") << QString::fromUtf8("٥٥٥-١٢٣٤ is") << QString::fromUtf8("٥٥٥-١٢٣٤");
        QTest::newRow("an empty text") << "" << "";
    }
    void candidate()
    {
        QFETCH(QString, text);
        QFETCH(QString, candidate);
        QCOMPARE(possibleNumberInString(text), candidate);
    }

    void match_data()
    {
        QTest::addColumn<QString>("templates");  // as the user stores them
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("matches");
        // Digits in a template turn into n when it is read: this one becomes (nnn) nnn-nnnn and so
        // fits 212 as well as 555.
        QTest::newRow("an example number is a template") << "(555) 123-4567" << "(212) 555-0100" << true;
        QTest::newRow("the normalised form is the same template") << "(nnn) nnn-nnnn" << "(212) 555-0100" << true;
        QTest::newRow("another layout does not match") << "nnn-nnn-nnnn" << "(212) 555-0100" << false;
        QTest::newRow("a missing space does not match") << "(nnn)nnn-nnnn" << "(212) 555-0100" << false;
        QTest::newRow("the second line matches") << "nnn-nnnn\n(nnn) nnn-nnnn" << "(212) 555-0100" << true;
        // The closing line feed leaves an empty second template, which must not accept the empty
        // candidate.
        QTest::newRow("an empty line matches nothing") << "nnn-nnnn\n" << "" << false;
        QTest::newRow("a trailing space must be in the template") << "nnn " << "555 " << true;
        QTest::newRow("without it no match") << "nnn" << "555 " << false;
        // Only the line feed separates templates, so the carriage return stays as a fourth
        // character that the three digits cannot fill.
        QTest::newRow("a carriage return is a character of its template") << "nnn\r" << "555" << false;
        // These digits pass as part of a candidate, but n does not stand for them, so the number
        // is cut out and then refused.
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

    void templatesFromTheDefaults()
    {
        UserDefaults::standardUserDefaults().setObjectForKey(plist::Value(QStringLiteral("(555) 123-4567\n\nnnn-nnnn")),
                                                             QStringLiteral("PhoneNumberTemplates"));
        // The blank line stays in the list as an empty template, so entries keep the order and
        // number of the stored lines.
        QCOMPARE(telephoneNumberFormatsList(), (QStringList{"(nnn) nnn-nnnn", "", "nnn-nnnn"}));
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("PhoneNumberTemplates"));
        QCOMPARE(telephoneNumberFormatsList(), QStringList());
    }

    // The scan of a text: where each matching number is, as its characters stand in the text.
    void scan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hits");  // "position+length=number", " " between
        QTest::newRow("two numbers") << "home 555-1234, work 555 9876." << "5+8=555-1234 20+8=555 9876";
        QTest::newRow("words before a number do not hide it") << "Tel: 555-1234" << "5+8=555-1234";
        // "12 then " fills positions 0 to 7, hence 8; the 12 fits no template and must not stop
        // the scan.
        QTest::newRow("a number that matches no template is passed") << "12 then 555-1234" << "8+8=555-1234";
        // Length counts the text as it stands, so 555%201234 gives 10 although the number reported
        // has 8 characters.
        QTest::newRow("%20 in the text spans its three characters") << "call 555%201234 now" << "5+10=555 1234";
        QTest::newRow("in brackets") << "(555-1234)" << "";
        QTest::newRow("none") << "no numbers here" << "";
    }
    void scan()
    {
        QFETCH(QString, text);
        QFETCH(QString, hits);
        QStringList seen;
        for (const Hit &hit : matchingNumbers(text, formatsFromText(QStringLiteral("nnn-nnnn\nnnn nnnn"))))
            seen.append(QStringLiteral("%1+%2=%3").arg(hit.position).arg(hit.length).arg(hit.number));
        // Without hits the joined list is an empty string, so those rows need no special case.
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
        // The same marker opens and closes: the result runs from the first [[ to the next one, and
        // ]] counts as ordinary text.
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

    void extensions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("a number and its extension") << "555-1234x22" << QStringList{"555-1234", "22"};
        QTest::newRow("a closing x") << "555x" << QStringList{"555"};
        QTest::newRow("an x first gives nothing") << "x555" << QStringList{};
        // Cutting at each x gives 55, an empty piece and 66; the result stops before the first
        // empty piece, which is also why x555 gives nothing.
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

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
NORVANE_TEST_MAIN(TestTelephoneNumbers)
#include "test_telephone_numbers.moc"
