#pragma once

// Numbers and dates read out of texts typed into fields and criteria.
//
// A number: the characters before the first of "-.0123456789" are dropped and
// the rest must read whole in the user's decimal format (decimal and grouping
// separators of the locale, no exponent); otherwise there is no number.
//
// A date: the medium en_US date form without time ("Jan 5, 2007"), the whole
// text; the instant that day begins in the local time zone.

#include "plist/Value.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

class FieldNumberReader {
public:
    // The user's format is QLocale()'s.
    FieldNumberReader();
    explicit FieldNumberReader(const QLocale &locale);

    std::optional<double> read(QStringView text) const;
    // What the number sort and the number criteria use: a text that holds no number counts as 0.
    double numberOrZero(QStringView text) const { return read(text).value_or(0.0); }

private:
    QLocale m_locale;
    QString m_decimalPoint;
    QString m_groupSeparator;
    QString m_negativeSign;
    bool m_plainFormat = false;  // "." decimal point and "-" minus: plain texts read without the locale
};

std::optional<plist::Date> criteriaDateFromText(const QString &text);
