/*
 * Turns property list values into sort terms and orders them. The kind chosen in fromValue decides
 * how compare works: two numbers by value, two strings directly, a mixed pair through text().
 */
#include "QKSortTerm.h"

#include <QLocale>

#include <cmath>

namespace {

int sign(int value)
{
    // QString::compare promises only the sign of its result, so it is cut down to -1, 0 or 1 here.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

QString qkSortNumberText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("nan");
    // The C locale keeps the text, and so the order, independent of the user's settings; 0.5 gives
    // "0.5".
    return QLocale::c().toString(number, 'g', QLocale::FloatingPointShortest);
}

QKSortTerm QKSortTerm::fromValue(const plist::Value &value)
{
    switch (value.kind()) {
    case plist::Kind::String:
        return QKSortTerm(value.toString());
    case plist::Kind::Bool:
    case plist::Kind::Integer:
    case plist::Kind::Real:
        // A value without a double reading counts as 0.
        return QKSortTerm(value.doubleReading().value_or(0.0));
    case plist::Kind::Date:
        return QKSortTerm(value.toDate().secondsSinceReference);
    default:
        return QKSortTerm();
    }
}

QString QKSortTerm::text() const
{
    switch (m_kind) {
    case Kind::String:
        return m_string;
    case Kind::Number:
        return qkSortNumberText(m_number);
    case Kind::None:
        break;
    }
    return QStringLiteral("");
}

int QKSortTerm::compare(const QKSortTerm &other, Qt::CaseSensitivity cs) const
{
    if (m_kind == Kind::None)
        return 0;
    if (m_kind == Kind::Number && other.m_kind == Kind::Number) {
        if (m_number < other.m_number)
            return -1;
        if (m_number > other.m_number)
            return 1;
        return 0;
    }
    if (m_kind == Kind::String && other.m_kind == Kind::String)
        return sign(QString::compare(m_string, other.m_string, cs));
    // Text order is not numeric order: the number 10 against the string "9" gives -1, as "1" comes
    // before "9".
    return sign(QString::compare(text(), other.text(), cs));
}

int QKSortTerm::caseInsensitiveCompare(const QKSortTerm &other) const
{
    return compare(other, m_kind == Kind::String ? Qt::CaseInsensitive : Qt::CaseSensitive);
}
