#pragma once

// A sort term: a string, a number, or nothing. Strings compare by their UTF-16
// units (optionally ignoring case), numbers by value; a string and a number
// compare as text, so terms of mixed kinds never stop a sort.

#include "plist/Value.h"

#include <QString>

class QKSortTerm {
public:
    enum class Kind { None, String, Number };

    QKSortTerm() = default;
    QKSortTerm(const QString &string) : m_kind(Kind::String), m_string(string) {}
    QKSortTerm(QString &&string) : m_kind(Kind::String), m_string(std::move(string)) {}
    QKSortTerm(const char *string) : QKSortTerm(QString::fromUtf8(string)) {}
    QKSortTerm(double number) : m_kind(Kind::Number), m_number(number) {}
    QKSortTerm(int number) : QKSortTerm(double(number)) {}
    QKSortTerm(qint64 number) : QKSortTerm(double(number)) {}

    // A string as a string; a boolean, integer, real or date as a number (a date
    // by its seconds); anything else as nothing.
    static QKSortTerm fromValue(const plist::Value &value);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::None; }
    bool isString() const { return m_kind == Kind::String; }
    bool isNumber() const { return m_kind == Kind::Number; }

    const QString &string() const { return m_string; }
    double number() const { return m_number; }
    // The string, the number written out, or the empty string for nothing.
    QString text() const;

    // -1, 0 or 1. Nothing compares the same as anything (it does not understand
    // comparing); a string and a number compare as text.
    int compare(const QKSortTerm &other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // Ignores case when this term is a string, else compare().
    int caseInsensitiveCompare(const QKSortTerm &other) const;

    friend bool operator==(const QKSortTerm &a, const QKSortTerm &b)
    {
        return a.m_kind == b.m_kind && a.m_string == b.m_string && (a.m_kind != Kind::Number || a.m_number == b.m_number);
    }

private:
    Kind m_kind = Kind::None;
    QString m_string;
    double m_number = 0.0;
};

// The texts of numbers as the sort writes them when it compares them with strings.
QString qkSortNumberText(double number);
