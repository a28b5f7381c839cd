/*
 * Builds attributed strings from plain text, with and without a format, and checks their text,
 * their runs and how two of them compare. Qt Test calls ordering once for each row that
 * ordering_data adds, and each row is compared in both directions.
 */
#include "TestSupport.h"

#include "QKAttributedStringCategories.h"

#include <QFont>

using namespace QKAttributedStringCategories;

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}
}  // namespace

class TestAttributedCategories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void making()
    {
        QVERIFY(attributedString().isEmpty());
        const text::AttributedString plain = attributedStringWithString(q("two\nlines"));
        QCOMPARE(plain.string(), q("two\nlines"));

        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        const text::AttributedString styled = attributedStringWithStringAttributes(q("bold text"), bold);
        QCOMPARE(styled.string(), q("bold text"));
        const auto runs = styled.attributeRuns();
        // One format over the whole text must give a single run. QCOMPARE leaves the slot when it
        // fails, so front() is reached only with a run present.
        QCOMPARE(runs.size(), size_t(1));
        QCOMPARE(runs.front().format.fontWeight(), int(QFont::Bold));
    }

    void ordering_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("case is ignored") << q("ABC") << q("abc") << 0;
        QTest::newRow("alphabetical") << q("apple") << q("Banana") << -1;
        QTest::newRow("prefix first") << q("line") << q("Line two") << -1;
        QTest::newRow("empty first") << q("") << q("a") << -1;
    }
    void ordering()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        // Attributes play no part in the order.
        QCOMPARE(compare(attributedStringWithStringAttributes(a, italic), attributedStringWithString(b)), order);
        // Swapping the operands must flip the sign exactly: -1 for "apple" and "Banana" becomes 1,
        // and 0 stays 0.
        QCOMPARE(compare(attributedStringWithString(b), attributedStringWithString(a)), -order);
    }
};

NORVANE_TEST_MAIN(TestAttributedCategories)
#include "test_categories_attributed.moc"
