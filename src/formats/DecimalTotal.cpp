/*
 * Decimal arithmetic runs digit by digit on strings, so magnitudes can grow without a fixed limit.
 * Reading normalises typed text into a sign and a digit string scaled by the fraction digits,
 * adding combines two such values in place, and text() splits the digits again at the same scale.
 * Every step relies on magnitudes having no most significant zeros and on zero being an empty
 * string with no sign, so whatever changes the digits must restore both.
 */
#include "DecimalTotal.h"

#include <algorithm>

namespace {

// Only ASCII digits count, because the reader subtracts '0' to get a digit's value; QChar::isDigit
// would also accept other scripts and give values outside 0 to 9.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Magnitudes, least significant digit first, without most significant zeros.
int compareMagnitudes(const std::string &a, const std::string &b)
{
    // The longer magnitude is the larger only because both are trimmed; an untrimmed operand would
    // give a wrong order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

void trim(std::string &digits)
{
    while (!digits.empty() && digits.back() == 0)
        digits.pop_back();
}

void addMagnitude(std::string &into, const std::string &other)
{
    if (into.size() < other.size())
        into.resize(other.size(), 0);
    int carry = 0;
    for (size_t i = 0; i < into.size(); ++i) {
        const int sum = into[i] + (i < other.size() ? other[i] : 0) + carry;
        into[i] = char(sum % 10);
        carry = sum / 10;
        // Past the end of other with no carry, the remaining digits are already right. For 95 + 7
        // the carry runs on: 5,9 becomes 2,0 and the final carry adds 1, giving 102.
        if (!carry && i >= other.size())
            break;
    }
    if (carry)
        into.push_back(char(carry));
}

// larger -= smaller, where larger is not below smaller.
void subtractMagnitude(std::string &larger, const std::string &smaller)
{
    int borrow = 0;
    for (size_t i = 0; i < larger.size(); ++i) {
        int digit = larger[i] - (i < smaller.size() ? smaller[i] : 0) - borrow;
        borrow = digit < 0 ? 1 : 0;
        if (borrow)
            digit += 10;
        larger[i] = char(digit);
        if (!borrow && i >= smaller.size())
            break;
    }
    // Borrowing can empty the top digits: 100 - 1 leaves 9,9,0 here, which must become 9,9.
    trim(larger);
}

}  // namespace

DecimalTotal::DecimalTotal(int fractionDigits) : m_fractionDigits(std::max(0, fractionDigits)) {}

DecimalTotal DecimalTotal::read(QStringView text, QStringView decimalSeparator, int fractionDigits, bool *numeric)
{
    // Even an empty text gives a zero that carries the requested scale, so it can be added to
    // other totals of that scale.
    DecimalTotal value(fractionDigits);
    const qsizetype d = value.m_fractionDigits;
    if (numeric)
        *numeric = true;
    if (text.isEmpty())
        return value;

    // The first separator splits the text.
    const qsizetype at = decimalSeparator.isEmpty() ? -1 : text.indexOf(decimalSeparator);
    // A text that starts with the separator gets "0" as its integer part, so ".5" counts as a
    // clean number.
    QString integerText = at < 0 ? text.toString() : at == 0 ? QStringLiteral("0") : text.left(at).toString();
    const QStringView fraction =
        at >= 0 && at + decimalSeparator.size() < text.size() ? text.mid(at + decimalSeparator.size()) : QStringView();

    // Grouping characters, then whatever stands before the number (a currency sign).
    integerText.remove(decimalSeparator == u"." ? QChar(u',') : QChar(u'.'));
    const auto start = std::find_if(integerText.cbegin(), integerText.cend(),
                                    [](QChar c) { return isDigit(c) || c == u'-'; });
    // Without a digit or "-" the text stays as it is; "abc" then yields no digits, reads as zero
    // and is reported as not numeric.
    if (start != integerText.cend())
        integerText.remove(0, start - integerText.cbegin());
    const bool negative = integerText.startsWith(u'-');

    // A sign, one space after a minus, then the digits up to the first other character.
    qsizetype i = 0;
    while (i < integerText.size() && integerText.at(i).isSpace())
        ++i;
    if (i < integerText.size() && (integerText.at(i) == u'-' || integerText.at(i) == u'+')) {
        ++i;
        if (negative && i < integerText.size() && integerText.at(i) == u' ')
            ++i;
    }
    const qsizetype digitsFrom = i;
    while (i < integerText.size() && isDigit(integerText.at(i)))
        ++i;
    const QStringView integerDigits = QStringView(integerText).mid(digitsFrom, i - digitsFrom);

    // The fraction is its leading digits, filled up with zeros and cut to d digits.
    qsizetype leading = 0;
    while (leading < fraction.size() && leading < d && isDigit(fraction.at(leading)))
        ++leading;

    if (numeric) {
        // Digits, a minus in front and one space right after it; the fraction as far as it counts.
        bool clean = true;
        for (qsizetype k = 0; k < integerText.size() && clean; ++k) {
            const QChar c = integerText.at(k);
            clean = isDigit(c) || (c == u'-' && k == 0) || (c == u' ' && k == 1 && negative);
        }
        // Characters beyond the first d are not checked: with d = 2, "1.23x" is numeric, while
        // "1.2x" is not, though it reads as 1.20.
        for (qsizetype k = 0; k < std::min(d, fraction.size()) && clean; ++k)
            clean = isDigit(fraction.at(k));
        *numeric = clean;
    }

    std::string &units = value.m_units;
    units.reserve(size_t(integerDigits.size() + d));
    // The fraction goes in first, from its last place, since the least significant digit leads.
    // With d = 2, "12.5" is stored as 0,5,2,1, which is 1250 units.
    for (qsizetype k = d; k-- > 0;)
        units.push_back(k < leading ? char(fraction.at(k).unicode() - u'0') : char(0));
    for (qsizetype k = integerDigits.size(); k-- > 0;)
        units.push_back(char(integerDigits.at(k).unicode() - u'0'));
    trim(units);
    // Cutting can leave nothing: "-0.004" with d = 2 is zero and must not keep its minus.
    value.m_negative = negative && !units.empty();
    return value;
}

void DecimalTotal::add(const DecimalTotal &other)
{
    if (other.m_units.empty())
        return;
    if (m_units.empty()) {
        m_units = other.m_units;
        m_negative = other.m_negative;
        return;
    }
    if (m_negative == other.m_negative) {
        addMagnitude(m_units, other.m_units);
        return;
    }
    if (compareMagnitudes(m_units, other.m_units) >= 0) {
        subtractMagnitude(m_units, other.m_units);
    } else {
        // The subtraction works in place and needs the larger operand on the left, so other is
        // copied. For 3 + (-5) this gives 5 - 3 with other's sign, -2.
        std::string larger = other.m_units;
        subtractMagnitude(larger, m_units);
        m_units = std::move(larger);
        m_negative = other.m_negative;
    }
    if (m_units.empty())
        m_negative = false;
}

QString DecimalTotal::text(QStringView decimalSeparator, bool money) const
{
    const size_t d = size_t(m_fractionDigits);
    QString integerPart;
    // Digits from position d upwards form the integer part; with d or fewer digits the loop adds
    // nothing and "0" stands in.
    for (size_t k = m_units.size(); k-- > d;)
        integerPart.append(QChar(u'0' + m_units[k]));
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");
    QString fraction;
    // Positions above the stored digits count as zero, so 5 units with d = 2 give "05" and the
    // result 0.05.
    for (size_t k = d; k-- > 0;)
        fraction.append(QChar(u'0' + (k < m_units.size() ? m_units[k] : 0)));
    if (!money) {
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
    }
    QString result = m_negative ? QStringLiteral("-") : QString();
    result += integerPart;
    if (!fraction.isEmpty()) {
        result += decimalSeparator;
        result += fraction;
    }
    return result;
}
