#pragma once

// Exact decimal totals of field values. A number is a sign and a count of
// 10^-d units of any size, d being 2 fraction digits for money and 6 otherwise;
// nothing is clamped or rounded, so a total of any number of values is exact.
//
// Reading takes a value as a user typed it: the first decimal separator splits
// it, grouping characters ("," beside ".", "." beside any other separator) and
// what stands before the first digit or "-" (a currency sign) are dropped from
// the integer part, a "-" (optionally followed by one space) makes it negative,
// and the fraction is its leading digits, cut to d digits without rounding.
// A value holding anything else is still read as far as it goes, and reported
// as not numeric.

#include <QString>
#include <QStringView>

#include <string>

class DecimalTotal {
public:
    static constexpr int moneyFractionDigits = 2;
    static constexpr int plainFractionDigits = 6;

    explicit DecimalTotal(int fractionDigits = plainFractionDigits);

    // numeric, when given, tells whether the text was a clean number (an empty
    // text reads as 0 and is numeric).
    static DecimalTotal read(QStringView text, QStringView decimalSeparator, int fractionDigits,
                             bool *numeric = nullptr);

    // The exact sum; both must count the same fraction digits.
    void add(const DecimalTotal &other);

    bool isZero() const { return m_units.empty(); }
    bool isNegative() const { return m_negative; }
    int fractionDigits() const { return m_fractionDigits; }

    // "-" when negative, the integer part without grouping, then the separator
    // and the fraction digits: all of them for money, otherwise without trailing
    // zeros (and no separator when none is left).
    QString text(QStringView decimalSeparator, bool money) const;

private:
    // The magnitude in units, least significant digit first, without trailing
    // zeros (empty for zero), each char a digit value 0 to 9.
    std::string m_units;
    bool m_negative = false;
    int m_fractionDigits;
};
