// The find box's text cut into search terms, in both entry styles.

#include "SearchTerms.h"
#include "TestSupport.h"

#include <QTest>

// Cuts one line of search text into terms and compares the list, row by row, for both styles of
// entry. The classic style splits at && and keeps spaces and quotes as typed; the internet style
// splits at spaces and treats a quoted phrase as one term. Most rows settle when an empty term is
// kept and when it is dropped.
class TestSearchTerms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void terms_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        // The style goes through the table as a number, which lets the last row pass one that is
        // neither of the two.
        const int classic = int(SearchTerms::ClassicEntryStyle);
        const int internet = int(SearchTerms::InternetEntryStyle);

        QTest::newRow("classic: an empty text is no term") << classic << "" << QStringList();
        QTest::newRow("classic: a text without && is one term") << classic << "new york" << QStringList{"new york"};
        QTest::newRow("classic: two terms") << classic << "cat&&paris" << QStringList{"cat", "paris"};
        // What follows the last && counts only if it is not empty, whereas an empty stretch before
        // an && is kept, as the next rows show.
        QTest::newRow("classic: nothing after the last && is no term") << classic << "abc&&" << QStringList{"abc"};
        QTest::newRow("classic: && first gives an empty term") << classic << "&&abc" << QStringList{"", "abc"};
        // The text is cut at the first && and again at the second, with nothing between them.
        QTest::newRow("classic: two && in a row give an empty term") << classic << "a&&&&b" << QStringList{"a", "", "b"};
        QTest::newRow("classic: && alone is one empty term") << classic << "&&" << QStringList{""};
        QTest::newRow("classic: terms keep their spaces") << classic << "a && b" << QStringList{"a ", " b"};
        // The search runs from the left and goes on after both characters, so the third & belongs
        // to the next term.
        QTest::newRow("classic: each && takes both characters") << classic << "a&&&b" << QStringList{"a", "&b"};
        QTest::newRow("classic: spaces only are one term") << classic << "   " << QStringList{"   "};
        QTest::newRow("classic: quotes are characters") << classic << "\"a b\"" << QStringList{"\"a b\""};

        QTest::newRow("internet: an empty text is no term") << internet << "" << QStringList();
        QTest::newRow("internet: spaces only are no term") << internet << "   " << QStringList();
        // A run of spaces separates once and gives no empty terms.
        QTest::newRow("internet: words") << internet << "john  smith" << QStringList{"john", "smith"};
        QTest::newRow("internet: a word between spaces") << internet << " abc " << QStringList{"abc"};
        QTest::newRow("internet: a quoted phrase and a word") << internet << "\"new york\" city"
                                                              << QStringList{"new york", "city"};
        QTest::newRow("internet: a word then a phrase") << internet << "city \"new york\""
                                                        << QStringList{"city", "new york"};
        // A space still follows, so the word runs up to it and takes the quote along as a
        // character.
        QTest::newRow("internet: a quote inside a word when a space follows") << internet << "ab\"cd ef"
                                                                              << QStringList{"ab\"cd", "ef"};
        // No space follows here, so the quote ends the word ab, and cd becomes a phrase without a
        // closing quote.
        QTest::newRow("internet: a quote inside the last word opens a phrase") << internet << "ab\"cd"
                                                                               << QStringList{"ab", "cd"};
        // The quote opens a phrase that ends at once with the text. Unlike a run of spaces, an
        // empty phrase is kept as a term.
        QTest::newRow("internet: a lone quote at the end is an empty term") << internet << "abc \""
                                                                            << QStringList{"abc", ""};
        QTest::newRow("internet: empty quotes are an empty term") << internet << "\"\"" << QStringList{""};
        QTest::newRow("internet: an unclosed phrase runs to the end") << internet << "\"abc d"
                                                                      << QStringList{"abc d"};
        QTest::newRow("internet: && is a word") << internet << "a&&b" << QStringList{"a&&b"};
        // 7 is neither constant used above, and the text is split at its space as in the internet
        // style.
        QTest::newRow("internet: any style but classic") << 7 << "a b" << QStringList{"a", "b"};
    }
    void terms()
    {
        QFETCH(int, style);
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QCOMPARE(SearchTerms::termsForText(text, style), terms);
    }
};

NORVANE_TEST_MAIN(TestSearchTerms)
#include "test_search_terms.moc"
