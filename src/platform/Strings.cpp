/*
 * Looks up translated texts and fills printf-like formats with typed arguments. Tables come from
 * strings files or from addTable() and live in one map shared by the process under a mutex.
 * formatList() reads a format from left to right, turns each conversion into a Spec, and passes it
 * with its argument to formatOne(), which picks the formatter for text, characters, integers or
 * reals. The conversion letter decides how an argument is read, so a mismatch converts the value
 * instead of misreading memory.
 */
#include "Strings.h"

#include "plist/Value.h"

#include <QFile>
#include <QMutex>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace {

// Guards g_tables, which maps a table name to its keys and their texts. Look-ups return copies, so
// nothing points into the map after the lock is released.
QMutex g_tablesMutex;
QHash<QString, QHash<QString, QString>> g_tables;

}  // namespace

// ---- arguments

FormatArgument::FormatArgument(const plist::Value &v)
{
    // Null leaves the variant at its first alternative, which text() shows as "(null)". A Bool
    // becomes 1 or 0, and the kinds without a case of their own become their debug text.
    switch (v.kind()) {
    case plist::Kind::Null:
        break;
    case plist::Kind::Bool:
        m_v = qint64(v.toBool());
        break;
    case plist::Kind::Integer:
        if (v.isUnsignedInteger())
            m_v = v.toUnsigned();
        else
            m_v = v.toInteger();
        break;
    case plist::Kind::Real:
        m_v = v.toReal();
        break;
    case plist::Kind::String:
        m_v = v.toString();
        break;
    default:
        m_v = v.debugString();
        break;
    }
}

QString FormatArgument::text() const
{
    // The numbers are positions in the variant: 1 text, 2 signed, 3 unsigned, 4 real. Reordering
    // its alternatives means changing each of these switches.
    switch (m_v.index()) {
    case 1:
        return std::get<QString>(m_v);
    case 2:
        return QString::number(std::get<qint64>(m_v));
    case 3:
        return QString::number(std::get<quint64>(m_v));
    case 4:
        // Seventeen significant digits are enough to read the same double back, at the price that
        // 0.1 shows as 0.10000000000000001.
        return QString::number(std::get<double>(m_v), 'g', 17);
    default:
        return QStringLiteral("(null)");
    }
}

qint64 FormatArgument::integer() const
{
    switch (m_v.index()) {
    case 1:
        // Text that isn't wholly a number gives 0: " 12 " is 12, but "12abc" is 0.
        return std::get<QString>(m_v).trimmed().toLongLong();
    case 2:
        return std::get<qint64>(m_v);
    case 3:
        return qint64(std::get<quint64>(m_v));
    case 4: {
        const double d = std::get<double>(m_v);
        if (std::isnan(d))
            return 0;
        // Converting a double outside the range of qint64 is undefined in C++, so values are
        // clamped a little before the limit of about 9.22e18. Inside it the fraction is cut off:
        // -2.7 gives -2.
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    default:
        return 0;
    }
}

quint64 FormatArgument::unsignedInteger() const
{
    // An unsigned value is returned whole, because integer() would turn its upper half negative.
    // Other kinds go through integer(), so -1 becomes 18446744073709551615.
    if (m_v.index() == 3)
        return std::get<quint64>(m_v);
    return quint64(integer());
}

double FormatArgument::real() const
{
    switch (m_v.index()) {
    case 1:
        return std::get<QString>(m_v).trimmed().toDouble();
    case 2:
        return double(std::get<qint64>(m_v));
    case 3:
        return double(std::get<quint64>(m_v));
    case 4:
        return std::get<double>(m_v);
    default:
        return 0.0;
    }
}

// ---- tables

QString Strings::localizedString(const QString &key, const QString &table)
{
    QMutexLocker lock(&g_tablesMutex);
    // Without a table name the "Localizable" table is asked. An unknown table or key gives back
    // the key itself, so a missing translation still shows some text.
    const auto t = g_tables.constFind(table.isEmpty() ? QStringLiteral("Localizable") : table);
    if (t == g_tables.constEnd())
        return key;
    const auto e = t->constFind(key);
    return e == t->constEnd() ? key : *e;
}

void Strings::addTable(const QString &table, const QHash<QString, QString> &entries)
{
    QMutexLocker lock(&g_tablesMutex);
    // Adds to a table that exists already: a key given again gets the new text and the other keys
    // stay.
    auto &t = g_tables[table];
    for (auto it = entries.begin(); it != entries.end(); ++it)
        t.insert(it.key(), it.value());
}

void Strings::removeAllTables()
{
    QMutexLocker lock(&g_tablesMutex);
    g_tables.clear();
}

namespace {

// A quoted string of a strings file starting at s[i] == '"'; i ends past the closing quote.
bool readQuoted(const QString &s, qsizetype &i, QString *out)
{
    // Without an opening quote i stays where it is, which lets the caller skip that line. A string
    // that never closes also fails, but leaves i at the end of the text; out is set only on
    // success.
    if (i >= s.size() || s[i] != QLatin1Char('"'))
        return false;
    ++i;
    QString r;
    while (i < s.size()) {
        const QChar c = s[i++];
        if (c == QLatin1Char('"')) {
            *out = r;
            return true;
        }
        if (c == QLatin1Char('\\') && i < s.size()) {
            const QChar e = s[i++];
            switch (e.unicode()) {
            case 'n': r += QLatin1Char('\n'); break;
            case 't': r += QLatin1Char('\t'); break;
            case 'r': r += QLatin1Char('\r'); break;
            case 'U':
            case 'u': {
                const QString hex = s.mid(i, 4);
                bool ok = false;
                const uint code = hex.toUInt(&ok, 16);
                if (ok && hex.size() == 4) {
                    r += QChar(char16_t(code));
                    i += 4;
                } else {
                    r += e;
                }
                break;
            }
            // Covers the escaped quote and backslash, which stand for themselves; an unknown
            // escape loses just its backslash.
            default: r += e; break;
            }
        } else {
            r += c;
        }
    }
    return false;
}

void skipSpaceAndComments(const QString &s, qsizetype &i)
{
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            // An unclosed comment swallows the rest of the text, which ends the caller's loop.
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? s.size() : end + 2;
        } else if (s.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? s.size() : end + 1;
        } else {
            return;
        }
    }
}

}  // namespace

bool Strings::loadTableFromFile(const QString &table, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray raw = f.readAll();
    QString s;
    // Either byte order mark means UTF-16, and the decoder takes the byte order from it. Anything
    // else is read as UTF-8.
    if (raw.startsWith("\xff\xfe") || raw.startsWith("\xfe\xff")) {
        QStringDecoder dec(QStringConverter::Utf16);
        s = dec(raw);
    } else {
        s = QString::fromUtf8(raw);
    }
    QHash<QString, QString> entries;
    qsizetype i = 0;
    while (true) {
        skipSpaceAndComments(s, i);
        if (i >= s.size())
            break;
        QString key, value;
        if (!readQuoted(s, i, &key)) {
            // Not an entry: skip to the end of the line.
            const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        skipSpaceAndComments(s, i);
        bool ok = false;
        // A key without "=" and a quoted value leaves ok false and is dropped. The semicolon is
        // optional, and when a key comes twice the later value wins.
        if (i < s.size() && s[i] == QLatin1Char('=')) {
            ++i;
            skipSpaceAndComments(s, i);
            ok = readQuoted(s, i, &value);
        }
        skipSpaceAndComments(s, i);
        if (i < s.size() && s[i] == QLatin1Char(';'))
            ++i;
        if (ok)
            entries.insert(key, value);
    }
    // Entries are gathered first and added in one go, so the lock isn't held while parsing. True
    // means that the file could be opened, even if it held no entries.
    addTable(table, entries);
    return true;
}

// ---- formatting

namespace {

// One conversion as parsed from the format, where -1 means that no width or precision was given.
// "%-8.3lx" sets left, width 8, precision 3, 64 bits and the conversion "x".
struct Spec {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = -1;
    int precision = -1;
    int lengthBits = 32;  // 8, 16, 32, 64
    QChar conversion;
};

QString pad(QString body, const Spec &spec, bool numeric)
{
    if (spec.width < 0 || body.size() >= spec.width)
        return body;
    const qsizetype n = spec.width - body.size();
    // Left alignment is tested before zeros, so it wins when both flags are given; zeros at the
    // end would change the number.
    if (spec.left)
        return body + QString(n, QLatin1Char(' '));
    // A precision switches zero filling off, as in C. "-42" in width 6 becomes "-00042", and
    // "0xff" in width 8 becomes "0x0000ff".
    if (spec.zero && numeric && spec.precision < 0) {
        // Zeros go after a sign or a 0x prefix.
        qsizetype at = 0;
        if (!body.isEmpty() && (body[0] == QLatin1Char('-') || body[0] == QLatin1Char('+') || body[0] == QLatin1Char(' ')))
            at = 1;
        if (body.mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0)
            at += 2;
        return body.left(at) + QString(n, QLatin1Char('0')) + body.mid(at);
    }
    return QString(n, QLatin1Char(' ')) + body;
}

QString formatInteger(const FormatArgument &arg, const Spec &spec)
{
    const char16_t c = spec.conversion.unicode();
    const bool isSigned = c == 'd' || c == 'i';
    QString digits;
    bool negative = false;
    if (isSigned) {
        qint64 v = arg.integer();
        // Cuts the value to the size the format asks for, as C would: 4294967295 with "%d" gives
        // -1, and 300 with "%hhu" gives 44.
        if (spec.lengthBits == 32) v = qint32(v);
        else if (spec.lengthBits == 16) v = qint16(v);
        else if (spec.lengthBits == 8) v = qint8(v);
        negative = v < 0;
        // Negates in unsigned arithmetic, because the smallest qint64 has no positive counterpart
        // and negating it as signed would overflow.
        const quint64 mag = negative ? quint64(0) - quint64(v) : quint64(v);
        digits = QString::number(mag);
    } else {
        quint64 v = arg.unsignedInteger();
        if (spec.lengthBits == 32) v = quint32(v);
        else if (spec.lengthBits == 16) v = quint16(v);
        else if (spec.lengthBits == 8) v = quint8(v);
        const int base = (c == 'x' || c == 'X') ? 16 : (c == 'o' || c == 'O') ? 8 : 10;
        digits = QString::number(v, base);
        if (c == 'X')
            digits = digits.toUpper();
        if (spec.alt && v != 0) {
            if (base == 16)
                digits.prepend(c == 'X' ? QStringLiteral("0X") : QStringLiteral("0x"));
            else if (base == 8)
                digits.prepend(QLatin1Char('0'));
        }
    }
    if (spec.precision >= 0) {
        // A zero with precision 0 prints no digits. The sign is added after this step so that it
        // isn't counted as a digit: -7 with "%.3d" gives "-007".
        if (spec.precision == 0 && digits == QLatin1String("0"))
            digits.clear();
        else if (digits.size() < spec.precision)
            digits.prepend(QString(spec.precision - digits.size(), QLatin1Char('0')));
    }
    if (negative)
        digits.prepend(QLatin1Char('-'));
    else if (isSigned && spec.plus)
        digits.prepend(QLatin1Char('+'));
    else if (isSigned && spec.space)
        digits.prepend(QLatin1Char(' '));
    return pad(digits, spec, true);
}

QString formatReal(const FormatArgument &arg, const Spec &spec)
{
    // Only a number and a spec of our own making reach the C formatter.
    QByteArray f("%");
    if (spec.left) f += '-';
    if (spec.plus) f += '+';
    if (spec.space) f += ' ';
    if (spec.zero) f += '0';
    if (spec.alt) f += '#';
    // The C formatter does the padding here, so pad() isn't used. Width and precision are held to
    // 512, which bounds the text it has to produce.
    if (spec.width >= 0) f += QByteArray::number(qMin(spec.width, 512));
    if (spec.precision >= 0) f += '.' + QByteArray::number(qMin(spec.precision, 512));
    f += char(spec.conversion.toLatin1());
    return QString::asprintf(f.constData(), arg.real());
}

QString formatOne(const FormatArgument &arg, const Spec &spec)
{
    switch (spec.conversion.unicode()) {
    case '@':
    case 's':
    case 'S': {
        QString t = arg.text();
        // Precision shortens text for "s" and "S" but not for "@": "%.3s" makes "spe" of
        // "spelling", while "%.3@" leaves it whole.
        if (spec.precision >= 0 && (spec.conversion != QLatin1Char('@')))
            t.truncate(spec.precision);
        return pad(t, spec, false);
    }
    case 'c':
    case 'C': {
        const qint64 code = arg.integer();
        QString t;
        // A code outside 1 to 0x10FFFF gives no character, but the width is still filled with
        // spaces.
        if (code > 0 && code <= 0x10FFFF) {
            const char32_t cp = char32_t(code);
            t = QString::fromUcs4(&cp, 1);
        }
        return pad(t, spec, false);
    }
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return formatInteger(arg, spec);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return formatReal(arg, spec);
    default:
        return QString();
    }
}

}  // namespace

QString Strings::format(const QString &format, std::initializer_list<FormatArgument> args)
{
    return formatList(format, QList<FormatArgument>(args));
}

QString Strings::formatList(const QString &fmt, const QList<FormatArgument> &args)
{
    QString out;
    out.reserve(fmt.size() + 16);
    qsizetype next = 0;  // the next sequential argument
    const qsizetype n = fmt.size();
    qsizetype i = 0;
    // A missing argument counts as an empty one, so a format that asks for too many prints
    // "(null)" or 0 rather than reading past the list.
    auto argAt = [&](qsizetype index) { return (index >= 0 && index < args.size()) ? args.at(index) : FormatArgument(); };
    auto readNumber = [&](qsizetype &j) {
        qint64 v = 0;
        while (j < n && fmt[j].isDigit() && fmt[j].unicode() < 128) {
            // Capped at each digit, so a long run of digits can't overflow; j still moves past all
            // of them.
            v = qMin<qint64>(v * 10 + (fmt[j].unicode() - '0'), 100000);
            ++j;
        }
        return int(v);
    };
    while (i < n) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype j = i + 1;
        if (j < n && fmt[j] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = j + 1;
            continue;
        }
        Spec spec;
        // Positional argument: digits followed by '$'.
        qsizetype position = -1;
        {
            // Reads ahead on a copy of j, because digits may turn out to be flags and width.
            // "%2$@" has its "$" and selects index 1; for "%08d" the copy is dropped and the "0"
            // is read again as a flag.
            qsizetype k = j;
            const int num = readNumber(k);
            if (k > j && k < n && fmt[k] == QLatin1Char('$') && num > 0) {
                position = num - 1;
                j = k + 1;
            }
        }
        // Flags may come in any order and repeat. The apostrophe is accepted but changes nothing.
        for (; j < n; ++j) {
            const char16_t f = fmt[j].unicode();
            if (f == '-') spec.left = true;
            else if (f == '+') spec.plus = true;
            else if (f == ' ') spec.space = true;
            else if (f == '0') spec.zero = true;
            else if (f == '#') spec.alt = true;
            else if (f == '\'') {}
            else break;
        }
        if (j < n && fmt[j] == QLatin1Char('*')) {
            // A star takes the next argument in sequence before the value does: "%*d" with 6 and
            // 42 prints 42 in six columns. A negative width means left alignment.
            spec.width = int(argAt(next++).integer());
            if (spec.width < 0) {
                spec.left = true;
                spec.width = -spec.width;
            }
            spec.width = qMin(spec.width, 100000);
            ++j;
        } else if (j < n && fmt[j].isDigit()) {
            spec.width = readNumber(j);
        }
        if (j < n && fmt[j] == QLatin1Char('.')) {
            ++j;
            if (j < n && fmt[j] == QLatin1Char('*')) {
                // A negative precision becomes -1, the same as none given. A dot without digits,
                // as in "%.f", means precision 0 through readNumber().
                spec.precision = qMax(-1, qMin(int(argAt(next++).integer()), 100000));
                ++j;
            } else {
                spec.precision = readNumber(j);
            }
        }
        // Length modifiers.
        while (j < n) {
            const char16_t m = fmt[j].unicode();
            // One "h" selects 16 bits and a second one 8, while the other letters here all select
            // 64.
            if (m == 'h') spec.lengthBits = spec.lengthBits == 16 ? 8 : 16;
            else if (m == 'l' || m == 'q' || m == 'z' || m == 't' || m == 'j' || m == 'L') spec.lengthBits = 64;
            else break;
            ++j;
        }
        // The format ended inside a conversion, so the unfinished piece is copied as it stands,
        // from its percent sign.
        if (j >= n) {
            out += fmt.mid(start);
            break;
        }
        QChar conv = fmt[j];
        switch (conv.unicode()) {
        case 'U': conv = QLatin1Char('u'); spec.lengthBits = 64; break;
        case 'D': conv = QLatin1Char('d'); spec.lengthBits = 64; break;
        case 'O': conv = QLatin1Char('o'); spec.lengthBits = 64; break;
        // A pointer prints as 64-bit hex with its prefix, so 255 shows as "0xff".
        case 'p': conv = QLatin1Char('x'); spec.lengthBits = 64; spec.alt = true; break;
        default: break;
        }
        spec.conversion = conv;
        static const QString known = QStringLiteral("@sScCdiuxXofFeEgGaA");
        if (!known.contains(conv)) {
            // Not a conversion of ours: copy it as it stands.
            out += fmt.mid(start, j + 1 - start);
            i = j + 1;
            continue;
        }
        // A numbered argument leaves the sequence alone: "%2$@ %@" with a and b gives "b a".
        const FormatArgument arg = argAt(position >= 0 ? position : next);
        if (position < 0)
            ++next;
        out += formatOne(arg, spec);
        // Goes on behind the conversion in the format, so a percent sign inside an inserted
        // argument stays plain text.
        i = j + 1;
    }
    return out;
}
