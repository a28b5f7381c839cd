// Exact totals of field values as typed: the reading rules (separators,
// grouping, currency signs, signs, fractions cut without rounding), what counts
// as not numeric, the written total, and sums far past 32 or 64 bits.

#include "DecimalTotal.h"

#include "TestSupport.h"

#include <QTest>

// Feeds typed values through DecimalTotal::read into add, then compares what text writes with the
// expected string. totals_data fills a table, and Qt Test runs totals once for each row of it. The
// digit count picked for a row goes both to the DecimalTotal and to read, so the parsed values and
// the sum share one scale. The last test keeps adding to a single object to show that no error
// builds up.
class TestDecimalTotal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void totals_data()
    {
        QTest::addColumn<bool>("money");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("notNumeric");  // the values reported, in order

        const QStringList none;
        QTest::newRow("money: an empty value adds nothing") << true << "." << QStringList{"1.5", "2.25", ""} << "3.75" << none;
        QTest::newRow("plain: trailing zeros go") << false << "." << QStringList{"1.5", "2.25"} << "3.75" << none;
        QTest::newRow("plain: no fraction left, no separator") << false << "." << QStringList{"1.5", "2.5"} << "4" << none;
        QTest::newRow("money: the fraction carries") << true << "." << QStringList{"0.60", "0.70"} << "1.30" << none;
        QTest::newRow("money: a negative value") << true << "." << QStringList{"-1.50", "2.25"} << "0.75" << none;
        QTest::newRow("plain: a negative total") << false << "." << QStringList{"-1.5", "1"} << "-0.5" << none;
        // The whole part is 0 and can hold no sign, so the minus has to survive apart from it.
        QTest::newRow("minus zero point five is negative") << true << "." << QStringList{"-0.50"} << "-0.50" << none;
        // The parts cancel to exactly zero, and a sign left over from the first value would show
        // as -0.00.
        QTest::newRow("a sum of zero is not negative") << true << "." << QStringList{"-0.50", "0.5"} << "0.00" << none;
        QTest::newRow("currency sign and grouping") << true << "." << QStringList{"$1,234.50"} << "1234.50" << none;
        QTest::newRow("a minus and one space") << false << "." << QStringList{"- 5", "10"} << "5" << none;
        QTest::newRow("letters after the number") << false << "." << QStringList{"12abc"} << "12" << QStringList{"12abc"};
        // Two fraction digits are kept, so the cut leaves 25 and the x is gone before the check.
        // In 1.5x below, the cut leaves 5x and the x is still seen.
        QTest::newRow("money cuts the fraction before checking it") << true << "." << QStringList{"1.25x"} << "1.25" << none;
        QTest::newRow("plain checks the whole fraction") << false << "." << QStringList{"1.25x"} << "1.25"
                                                         << QStringList{"1.25x"};
        QTest::newRow("a fraction is its leading digits") << true << "." << QStringList{"1.5x"} << "1.50" << QStringList{"1.5x"};
        // The cut comes before the addition: 0.999 gives 0.99 and 0.001 gives 0.00. Adding first
        // would give 1.00.
        QTest::newRow("extra fraction digits are dropped") << true << "." << QStringList{"0.999", "0.001"} << "0.99" << none;
        QTest::newRow("a minus in the fraction is no number") << true << "." << QStringList{"1.-5"} << "1.00"
                                                              << QStringList{"1.-5"};
        QTest::newRow("a minus inside the number is no number") << false << "." << QStringList{"5-3"} << "5"
                                                                << QStringList{"5-3"};
        QTest::newRow("text without digits reads 0") << false << "." << QStringList{"n/a", "2"} << "2" << QStringList{"n/a"};
        QTest::newRow("a separator first") << true << "." << QStringList{".5"} << "0.50" << none;
        QTest::newRow("a separator last") << false << "." << QStringList{"7."} << "7" << none;
        // The dot is skipped as grouping, so 1234,5 and 0,75 make 1235,25.
        QTest::newRow("comma as separator, dot as grouping") << true << "," << QStringList{"1.234,5", "0,75"} << "1235,25"
                                                             << none;
        QTest::newRow("beyond 32 bits") << false << "." << QStringList{"3000000000", "1"} << "3000000001" << none;
        // One hundredth carries through all 22 digits of the first value.
        QTest::newRow("beyond 64 bits") << true << "." << QStringList{"99999999999999999999.99", "0.01"}
                                        << "100000000000000000000.00" << none;
        // The seventh digit is cut, so the sum is 0.000001 twice; keeping it would give 0.0000029.
        QTest::newRow("many fraction digits") << false << "." << QStringList{"0.000001", "0.0000019"} << "0.000002" << none;
    }
    void totals()
    {
        QFETCH(bool, money);
        QFETCH(QString, separator);
        QFETCH(QStringList, values);
        QFETCH(QString, total);
        QFETCH(QStringList, notNumeric);
        const int digits = money ? DecimalTotal::moneyFractionDigits : DecimalTotal::plainFractionDigits;
        DecimalTotal sum(digits);
        QStringList reported;
        for (const QString &value : values) {
            // Starts false, so a read that never set the flag would show up as a reported value.
            bool numeric = false;
            // The value is added even when it is not numeric: 12abc is reported and still counts
            // as 12.
            sum.add(DecimalTotal::read(value, separator, digits, &numeric));
            if (!numeric)
                reported.append(value);
        }
        QCOMPARE(sum.text(separator, money), total);
        QCOMPARE(reported, notNumeric);
        // The written total reads back as the same number.
        DecimalTotal again(digits);
        // The numeric flag is left out here, so this checks the number alone and not whether the
        // total passes as numeric.
        again.add(DecimalTotal::read(total, separator, digits));
        QCOMPARE(again.text(separator, money), total);
    }

    // A long column: the total is exact whatever the count of values.
    void aLongColumnIsExact()
    {
        DecimalTotal sum(DecimalTotal::moneyFractionDigits);
        // 0.01 has no exact binary form, so a sum kept in floating point could drift over this
        // many additions.
        for (int i = 0; i < 100000; ++i)
            sum.add(DecimalTotal::read(QStringLiteral("0.01"), u".", DecimalTotal::moneyFractionDigits));
        QCOMPARE(sum.text(u".", true), QStringLiteral("1000.00"));
        // Goes on from 1000.00 in the same object: 100000 times -0.02 is -2000.00, so the sum
        // passes through zero halfway and ends at -1000.00.
        for (int i = 0; i < 100000; ++i)
            sum.add(DecimalTotal::read(QStringLiteral("-0.02"), u".", DecimalTotal::moneyFractionDigits));
        QCOMPARE(sum.text(u".", true), QStringLiteral("-1000.00"));
    }
};

NORVANE_TEST_MAIN(TestDecimalTotal)
#include "test_decimal_total.moc"
