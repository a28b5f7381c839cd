#pragma once

// String tables and the platform's format placeholders.
//
// Tables are keyed by the English text; a table name is the context. A missing
// table or key answers the key itself, so English needs no table at all.
//
// Formatting understands the platform's conversions on QString arguments:
// %@ (any value as text), %d %i %u %U %D %O %o %x %X %c with the length
// modifiers h hh l ll q z t j (plain %d is 32-bit, %ld and %lld 64-bit),
// %f %F %e %E %g %G with flags, width and precision, %% and positional
// arguments (%1$@, %2$ld). User text never reaches printf: only numbers are
// handed to the C formatter, with a conversion spec built here.

#include <QHash>
#include <QString>

#include <initializer_list>
#include <variant>

namespace plist {
class Value;
}

// One argument of a format.
class FormatArgument {
public:
    FormatArgument() = default;
    FormatArgument(const QString &s) : m_v(s) {}
    FormatArgument(const char *s) : m_v(QString::fromUtf8(s)) {}
    FormatArgument(QChar c) : m_v(QString(c)) {}
    FormatArgument(bool b) : m_v(qint64(b)) {}
    FormatArgument(int i) : m_v(qint64(i)) {}
    FormatArgument(long i) : m_v(qint64(i)) {}
    FormatArgument(long long i) : m_v(qint64(i)) {}
    FormatArgument(unsigned u) : m_v(quint64(u)) {}
    FormatArgument(unsigned long u) : m_v(quint64(u)) {}
    FormatArgument(unsigned long long u) : m_v(quint64(u)) {}
    FormatArgument(double d) : m_v(d) {}
    FormatArgument(float f) : m_v(double(f)) {}
    FormatArgument(const plist::Value &v);

    bool isNull() const { return m_v.index() == 0; }
    QString text() const;          // %@
    qint64 integer() const;        // %d and friends
    quint64 unsignedInteger() const;
    double real() const;           // %f and friends

private:
    std::variant<std::monostate, QString, qint64, quint64, double> m_v;
};

class Strings {
public:
    // The text for key in table; the key itself when there is none.
    static QString localizedString(const QString &key, const QString &table = QStringLiteral("Localizable"));

    // Adds (or replaces) the entries of one table.
    static void addTable(const QString &table, const QHash<QString, QString> &entries);
    // Loads a table from a file of "key" = "value"; lines (the platform's strings format).
    // False when the file cannot be read; a bad line is skipped.
    static bool loadTableFromFile(const QString &table, const QString &path);
    static void removeAllTables();

    // Fills the placeholders of format. A missing argument reads as nothing
    // ("(null)" for %@, 0 for numbers); an unknown conversion is copied as it is.
    static QString format(const QString &format, std::initializer_list<FormatArgument> args);
    static QString formatList(const QString &format, const QList<FormatArgument> &args);

    template <typename... Args>
    static QString stringWithFormat(const QString &fmt, const Args &...args)
    {
        return format(fmt, {FormatArgument(args)...});
    }
    // localizedString then stringWithFormat.
    template <typename... Args>
    static QString localizedFormat(const QString &key, const QString &table, const Args &...args)
    {
        return format(localizedString(key, table), {FormatArgument(args)...});
    }
};

// Short form of Strings::localizedString.
inline QString localizedString(const QString &key, const QString &table = QStringLiteral("Localizable"))
{
    return Strings::localizedString(key, table);
}
