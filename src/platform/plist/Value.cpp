/*
 * Implements the plain value tree: dates, the tagged Value with its conversions, and the Array and
 * Dictionary containers. A Value stores integers in two forms (signed and unsigned) and strings in
 * two (QString and UTF-8); kind, the conversions and equality fold these together so callers need
 * not tell them apart. The to... methods give back a stored type or a fallback, while the
 * ...Reading methods also interpret other scalars and parse strings. Dictionary keeps its entries
 * in a list in insertion order and, past a small size, finds keys through an index built on first
 * lookup; edits have to keep that index in step or drop it.
 */
#include "Value.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace plist {

static_assert(sizeof(Value) == 3 * sizeof(qint64), "a value is three words");

using Storage = detail::ValueStorage;

Date Date::now()
{
    return fromUnixSeconds(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

// An invalid date-time gives a default Date, not an error. Precision is milliseconds.
Date Date::fromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return Date();
    return fromUnixSeconds(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

Date Date::fromUnixSeconds(double unixSeconds)
{
    return Date{unixSeconds - double(referenceUnixSeconds)};
}

// Rounds to the nearest millisecond. NaN, infinity and anything beyond 8.0e15 ms (about 250,000
// years from 1970) give an invalid QDateTime; the check also keeps the cast to qint64 within
// range.
QDateTime Date::toDateTime() const
{
    const double ms = std::round(unixSeconds() * 1000.0);
    if (!std::isfinite(ms) || std::fabs(ms) > 8.0e15)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), QTimeZone::utc());
}

// Whatever fits is stored signed, so the unsigned form holds only numbers above the signed
// maximum: 5 is stored as qint64, 9223372036854775808 as quint64. Equality relies on a number
// having just one of the two forms.
Value Value::unsignedInteger(quint64 u)
{
    Value v;
    if (u <= quint64(std::numeric_limits<qint64>::max()))
        v.m_v = detail::ValueStorage(qint64(u));
    else
        v.m_v = detail::ValueStorage(u);
    return v;
}

// A null pointer leaves the value as default-constructed, so a stored array pointer is never null
// by this route and readers may dereference it after checking the kind.
Value::Value(ArrayPtr a)
{
    if (a)
        m_v = detail::ValueStorage(std::move(a));
}

Value::Value(DictionaryPtr d)
{
    if (d)
        m_v = detail::ValueStorage(std::move(d));
}

Kind Value::kind() const
{
    switch (m_v.index()) {
    case Storage::NullIndex: return Kind::Null;
    case Storage::BoolIndex: return Kind::Bool;
    case Storage::IntegerIndex: return Kind::Integer;
    case Storage::RealIndex: return Kind::Real;
    case Storage::StringIndex: return Kind::String;
    case Storage::DateIndex: return Kind::Date;
    case Storage::DataIndex: return Kind::Data;
    case Storage::ArrayIndex: return Kind::Array;
    case Storage::DictionaryIndex: return Kind::Dictionary;
    case Storage::UnsignedIndex: return Kind::Integer;
    case Storage::Utf8Index: return Kind::String;
    }
    return Kind::Null;
}

bool Value::toBool(bool fallback) const
{
    if (auto p = m_v.get<bool>())
        return *p;
    return fallback;
}

// Only the two integer forms count; a real or a bool gives the fallback. An unsigned value keeps
// its bits, so 9223372036854775808 comes back as the lowest qint64; check isUnsignedInteger first
// where that matters.
qint64 Value::toInteger(qint64 fallback) const
{
    if (auto p = m_v.get<qint64>())
        return *p;
    if (auto p = m_v.get<quint64>())
        return qint64(*p);
    return fallback;
}

// The mirror case: a negative integer wraps, so -1 gives 18446744073709551615.
quint64 Value::toUnsigned(quint64 fallback) const
{
    if (auto p = m_v.get<quint64>())
        return *p;
    if (auto p = m_v.get<qint64>())
        return quint64(*p);
    return fallback;
}

// Integers are widened, exactly up to 2^53 and rounded beyond. Bools and strings give the
// fallback; doubleReading is the one that accepts them.
double Value::toReal(double fallback) const
{
    if (auto p = m_v.get<double>())
        return *p;
    if (auto p = m_v.get<qint64>())
        return double(*p);
    if (auto p = m_v.get<quint64>())
        return double(*p);
    return fallback;
}

QString Value::toString(const QString &fallback) const
{
    if (auto p = m_v.get<QString>())
        return *p;
    // The UTF-8 form is decoded anew at each call; stringIn with a reused buffer avoids the
    // repeated allocation.
    if (isUtf8())
        return QString::fromUtf8(m_v.utf8());
    return fallback;
}

Date Value::toDate(Date fallback) const
{
    if (auto p = m_v.get<Date>())
        return *p;
    return fallback;
}

QByteArray Value::toData(const QByteArray &fallback) const
{
    if (auto p = m_v.get<QByteArray>())
        return *p;
    return fallback;
}

ArrayPtr Value::toArray() const
{
    if (auto p = m_v.get<ArrayPtr>())
        return *p;
    return nullptr;
}

DictionaryPtr Value::toDictionary() const
{
    if (auto p = m_v.get<DictionaryPtr>())
        return *p;
    return nullptr;
}

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined. In range, the fraction is cut towards zero: -2.9 gives -2.
static qint32 clampToInt32(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (d <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return qint32(d);
}

// No reading exists for null, dates, data and containers, which is different from reading as
// false. For numbers anything but zero is true.
std::optional<bool> Value::boolReading() const
{
    switch (m_v.index()) {
    case Storage::BoolIndex: return *m_v.get<bool>();
    case Storage::IntegerIndex: return *m_v.get<qint64>() != 0;
    case Storage::RealIndex: return *m_v.get<double>() != 0.0;
    case Storage::StringIndex: return stringBoolReading(*m_v.get<QString>());
    case Storage::Utf8Index: return stringBoolReading(QString::fromUtf8(m_v.utf8()));
    case Storage::UnsignedIndex: return *m_v.get<quint64>() != 0;
    default: return std::nullopt;
    }
}

std::optional<qint32> Value::int32Reading() const
{
    switch (m_v.index()) {
    case Storage::BoolIndex: return *m_v.get<bool>() ? 1 : 0;
    // Integers keep their low 32 bits instead of being clamped: 4294967297 gives 1 and 2147483648
    // gives -2147483648. Reals and strings are clamped to the limits.
    case Storage::IntegerIndex: return qint32(quint32(quint64(*m_v.get<qint64>()) & 0xffffffffu));
    case Storage::RealIndex: return clampToInt32(*m_v.get<double>());
    case Storage::StringIndex: return stringInt32Reading(*m_v.get<QString>());
    case Storage::Utf8Index: return stringInt32Reading(QString::fromUtf8(m_v.utf8()));
    case Storage::UnsignedIndex: return qint32(quint32(*m_v.get<quint64>() & 0xffffffffu));
    default: return std::nullopt;
    }
}

std::optional<double> Value::doubleReading() const
{
    switch (m_v.index()) {
    case Storage::BoolIndex: return *m_v.get<bool>() ? 1.0 : 0.0;
    case Storage::IntegerIndex: return double(*m_v.get<qint64>());
    case Storage::RealIndex: return *m_v.get<double>();
    case Storage::StringIndex: return stringDoubleReading(*m_v.get<QString>());
    case Storage::Utf8Index: return stringDoubleReading(QString::fromUtf8(m_v.utf8()));
    case Storage::UnsignedIndex: return double(*m_v.get<quint64>());
    default: return std::nullopt;
    }
}

// Goes through doubleReading, so it accepts the same kinds and parses strings the same way before
// narrowing.
std::optional<float> Value::floatReading() const
{
    auto d = doubleReading();
    if (!d)
        return std::nullopt;
    return float(*d);
}

// Only the outermost container is new; containers inside it stay shared with the original, so
// changing one of those shows in both. Scalars are returned as they are.
Value Value::shallowCopy() const
{
    if (auto a = toArray())
        return Value(a->mutableCopy());
    if (auto d = toDictionary())
        return Value(d->mutableCopy());
    return *this;
}

// Containers are copied at every level, so nothing that can be changed in place stays shared. The
// depth of the recursion is that of the value.
Value Value::deepCopy() const
{
    if (auto a = toArray())
        return Value(a->deepCopy());
    if (auto d = toDictionary())
        return Value(d->deepCopy());
    return *this;
}

// Numbers compare by value across their stored types, before kinds are compared, so the integer 2
// equals the real 2.0. All other kinds must match.
bool operator==(const Value &a, const Value &b)
{
    if (a.isNumber() && b.isNumber()) {
        // The unsigned form holds only numbers no signed integer can reach, so it equals nothing
        // but the same form with the same number. Without this test -1 and 18446744073709551615
        // would compare equal through toUnsigned.
        if (a.isUnsignedInteger() || b.isUnsignedInteger())
            return a.isUnsignedInteger() == b.isUnsignedInteger() && a.toUnsigned() == b.toUnsigned();
        if (a.isReal() || b.isReal())
            return *a.doubleReading() == *b.doubleReading();
        // Doubles alone would not tell 9007199254740992 from 9007199254740993. toInteger has no
        // branch for a bool, so its fallback supplies 0 or 1, and true equals the integer 1.
        return *a.doubleReading() == *b.doubleReading() && a.toInteger(a.toBool()) == b.toInteger(b.toBool());
    }
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Kind::Null: return true;
    case Kind::String: {
        if (a.isUtf8() && b.isUtf8())
            return a.utf8View() == b.utf8View();  // exact UTF-8: equal bytes are equal strings
        if (!a.isUtf8() && !b.isUtf8())
            return *a.stringIf() == *b.stringIf();
        // One side is UTF-8 and the other UTF-16, so both are brought to QString. Equal text is
        // equal whichever way it is held.
        return a.toString() == b.toString();
    }
    case Kind::Date: return *a.m_v.get<Date>() == *b.m_v.get<Date>();
    case Kind::Data: return *a.m_v.get<QByteArray>() == *b.m_v.get<QByteArray>();
    case Kind::Array: {
        auto x = a.toArray(), y = b.toArray();
        // The same container on both sides is settled by its pointer, without walking the
        // contents.
        return x == y || *x == *y;
    }
    case Kind::Dictionary: {
        auto x = a.toDictionary(), y = b.toDictionary();
        return x == y || *x == *y;
    }
    default: return false;
    }
}

QString Value::debugString() const
{
    switch (kind()) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer:
        return isUnsignedInteger() ? QString::number(toUnsigned()) : QString::number(toInteger());
    // Seventeen significant digits tell any two different doubles apart, at the price of output
    // such as 0.10000000000000001.
    case Kind::Real: return QString::number(toReal(), 'g', 17);
    case Kind::String: return QLatin1Char('"') + toString() + QLatin1Char('"');
    case Kind::Date: return toDate().toDateTime().toString(Qt::ISODate);
    case Kind::Data: return QStringLiteral("<%1>").arg(QString::fromLatin1(toData().toHex()));
    case Kind::Array: {
        QStringList parts;
        for (const auto &v : *toArray())
            parts << v.debugString();
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    case Kind::Dictionary: {
        QStringList parts;
        for (const auto &[k, v] : *toDictionary())
            parts << k + QStringLiteral(" = ") + v.debugString();
        return QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
    }
    }
    return QString();
}

ArrayPtr Array::fromStrings(const QStringList &strings)
{
    auto a = make();
    a->reserve(strings.size());
    for (const auto &s : strings)
        a->append(Value(s));
    return a;
}

// Uses Value's equality, so searching for the integer 1 also finds a real 1.0. Takes time in
// proportion to the array; -1 when absent.
qsizetype Array::indexOf(const Value &v) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items.at(i) == v)
            return i;
    return -1;
}

ArrayPtr Array::deepCopy() const
{
    auto a = make();
    a->reserve(m_items.size());
    for (const auto &v : m_items)
        a->append(v.deepCopy());
    return a;
}

// Items that are not strings are skipped, so positions in the result need not match those in the
// array.
QStringList Array::strings() const
{
    QStringList out;
    for (const auto &v : m_items)
        if (v.isString())
            out << v.toString();
    return out;
}

bool operator==(const Array &a, const Array &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

// Up to this many entries a lookup compares keys one by one and no index is made, which spares
// small dictionaries its memory. The thirteenth entry makes the next lookup build one.
static constexpr size_t kLinearSearchLimit = 12;

// Only its address matters: it marks an index under construction. It is never filled and must
// never be deleted.
Dictionary::Index Dictionary::s_indexBeingBuilt;

// Readers of one dictionary may meet here on several threads at once, with no
// writer (edits are never made beside reads). The first to swap "none" for the
// placeholder builds the index from entries nobody changes, outside any lock,
// and publishes it with a release store; the others wait on this dictionary's
// own pointer and read the index after an acquire load, so every read of the
// index happens after its building. Different dictionaries never wait for each other.
const Dictionary::Index *Dictionary::builtIndex() const
{
    for (;;) {
        Index *index = m_index.load(std::memory_order_acquire);
        if (index == &s_indexBeingBuilt) {
            // Sleeps until the pointer no longer holds the placeholder. The loop then looks again,
            // because the builder may have failed and left none.
            m_index.wait(index, std::memory_order_acquire);
            continue;
        }
        if (index)
            return index;
        // The weak exchange may fail for no reason as well as because another reader was first;
        // either way the loop starts over with a fresh load.
        if (!m_index.compare_exchange_weak(index, &s_indexBeingBuilt, std::memory_order_acquire))
            continue;
        Index *built = nullptr;
        try {
            built = new Index;
            built->reserve(m_entries.size());
            // Maps each key to its position in the list, so any edit that shifts positions makes
            // the index stale.
            for (qsizetype i = 0; i < m_entries.size(); ++i)
                built->insert(m_entries.at(i).first, i);
        } catch (...) {
            // Out of memory: the next reader tries again.
            delete built;
            // The placeholder has to be taken back and the waiters woken before rethrowing, or
            // they would sleep for good.
            m_index.store(nullptr, std::memory_order_release);
            m_index.notify_all();
            throw;
        }
        m_index.store(built, std::memory_order_release);
        m_index.notify_all();
        return built;
    }
}

// Called by edits, which have the dictionary to themselves, so relaxed order is enough. The next
// lookup in a dictionary over the limit builds the index again.
void Dictionary::dropIndex()
{
    Index *index = m_index.load(std::memory_order_relaxed);
    if (!index)
        return;
    m_index.store(nullptr, std::memory_order_relaxed);
    if (index != &s_indexBeingBuilt)
        delete index;
}

// The position of the key or -1. It holds only until the next edit that removes or replaces
// entries. Although const, the call may build the index.
qsizetype Dictionary::find(const QString &key) const
{
    if (size_t(m_entries.size()) <= kLinearSearchLimit) {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries.at(i).first == key)
                return i;
        return -1;
    }
    const Index *index = builtIndex();
    auto it = index->constFind(key);
    return it == index->constEnd() ? -1 : it.value();
}

Value Dictionary::value(const QString &key) const
{
    auto i = find(key);
    return i < 0 ? Value() : m_entries.at(i).second;
}

// Points into the entry list, so an insertion or removal may leave it dangling. Null when the key
// is absent.
const Value *Dictionary::find_ptr(const QString &key) const
{
    auto i = find(key);
    return i < 0 ? nullptr : &m_entries.at(i).second;
}

// The caller may change the value: a picture of the entries keeps its own.
Value *Dictionary::find_ptr(const QString &key)
{
    auto i = find(key);
    return i < 0 ? nullptr : &m_entries[i].second;
}

void Dictionary::insert(const QString &key, Value v)
{
    insert(QString(key), std::move(v));
}

// A null value means removal, so insert never stores one. An existing key keeps its place and only
// its value changes, which leaves the index valid; a new key goes to the end.
void Dictionary::insert(QString &&key, Value v)
{
    if (v.isNull()) {
        remove(key);
        return;
    }
    auto i = find(key);
    if (i >= 0) {
        m_entries[i].second = std::move(v);
        return;
    }
    appendUnchecked(std::move(key), std::move(v));
}

// The caller vouches that the key is not there yet; a repeat would be appended as a second entry.
// Null values are not filtered either.
void Dictionary::appendUnchecked(QString key, Value v)
{
    // Must come before the append: the size is still the position the entry is about to get (13
    // when there are 13 entries), and the key has not been moved away. Appending shifts nothing,
    // so the index can be extended instead of dropped.
    if (Index *index = m_index.load(std::memory_order_relaxed))
        index->insert(key, m_entries.size());
    m_entries.emplace_back(std::move(key), std::move(v));
}

DictionaryPtr Dictionary::fromEntries(std::vector<Entry> entries)
{
    Entries list;
    list.reserve(qsizetype(entries.size()));
    for (Entry &entry : entries)
        list.emplace_back(std::move(entry));
    return fromEntries(std::move(list));
}

// The entries are taken as they stand, without a check for repeated keys or null values;
// collapseDuplicateKeys is there to merge repeats.
DictionaryPtr Dictionary::fromEntries(Entries entries)
{
    auto d = make();
    d->m_entries = std::move(entries);
    return d;
}

void Dictionary::setEntries(Entries entries)
{
    m_entries = std::move(entries);
    // The old index holds positions in the list just replaced.
    dropIndex();
}

// A repeated key keeps its first place and takes its last value: a=1, b=2, a=3 becomes a=3, b=2.
// The dropped list stays empty until the first repeat, so input without repeats costs no
// allocation for it and moves no entries.
void Dictionary::collapseDuplicateKeys()
{
    const size_t n = size_t(m_entries.size());
    std::vector<bool> dropped;
    if (n <= kLinearSearchLimit) {
        for (size_t i = 1; i < n; ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (m_entries[qsizetype(j)].first == m_entries[qsizetype(i)].first && (dropped.empty() || !dropped[j])) {
                    if (dropped.empty())
                        dropped.assign(n, false);
                    m_entries[qsizetype(j)].second = std::move(m_entries[qsizetype(i)].second);
                    dropped[i] = true;
                    // The first match is the entry that is kept; later values for the key all go
                    // to that same one.
                    break;
                }
            }
        }
    } else {
        // Held apart from m_index until it is known to be usable: with repeats its positions go
        // stale once the list is closed up, and it is then freed on leaving this block.
        auto index = std::make_unique<Index>();
        index->reserve(qsizetype(n));
        for (size_t i = 0; i < n; ++i) {
            auto it = index->constFind(m_entries[qsizetype(i)].first);
            if (it != index->constEnd()) {
                if (dropped.empty())
                    dropped.assign(n, false);
                m_entries[it.value()].second = std::move(m_entries[qsizetype(i)].second);
                dropped[i] = true;
            } else {
                index->insert(m_entries[qsizetype(i)].first, qsizetype(i));
            }
        }
        // Without repeats the index is right as it stands.
        if (dropped.empty()) {
            // An index from earlier lookups is freed first, since the store would lose the only
            // pointer to it.
            dropIndex();
            m_index.store(index.release(), std::memory_order_release);
        }
    }
    if (dropped.empty())
        return;
    size_t out = 0;
    for (size_t i = 0; i < n; ++i)
        if (!dropped[i])
            m_entries[qsizetype(out++)] = std::move(m_entries[qsizetype(i)]);
    m_entries.resize(qsizetype(out));
    // Entries behind a dropped one have moved forward, so positions noted earlier are wrong now.
    dropIndex();
}

bool Dictionary::remove(const QString &key)
{
    auto i = find(key);
    if (i < 0)
        return false;
    // The order of the rest is kept, and later entries move up by one. That is why the whole index
    // goes: alternating removals and lookups on a large dictionary builds it anew each time.
    m_entries.removeAt(i);
    dropIndex();
    return true;
}

void Dictionary::clear()
{
    m_entries.clear();
    dropIndex();
}

QStringList Dictionary::keys() const
{
    QStringList out;
    out.reserve(size());
    for (const auto &e : m_entries)
        out << e.first;
    return out;
}

// The copy starts without an index and builds its own when needed. Values are copied one level
// deep, so nested containers are shared by both dictionaries.
DictionaryPtr Dictionary::mutableCopy() const
{
    auto d = make();
    d->m_entries = m_entries;
    return d;
}

DictionaryPtr Dictionary::deepCopy() const
{
    auto d = make();
    d->m_entries.reserve(m_entries.size());
    for (const auto &[k, v] : std::as_const(m_entries))
        d->m_entries.emplace_back(k, v.deepCopy());
    return d;
}

// Order does not count. With equal sizes and no repeated keys, finding each of a's entries in b is
// enough, and b need not be searched for extra ones. The lookups may build b's index.
bool operator==(const Dictionary &a, const Dictionary &b)
{
    if (a.size() != b.size())
        return false;
    for (const auto &[k, v] : a) {
        const Value *o = b.find_ptr(k);
        if (!o || *o != v)
            return false;
    }
    return true;
}

static qsizetype skipLeadingSpace(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// Only the first character after spaces and one sign decides: "Yes", "true" and " -5" read as
// true, "no" and an empty string as false. What follows it is ignored.
bool stringBoolReading(const QString &s)
{
    qsizetype i = skipLeadingSpace(s);
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        ++i;
    if (i >= s.size())
        return false;
    const QChar c = s.at(i);
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// Reads the leading digits and stops at the first other character: " 12abc" gives 12, and text
// without leading digits gives 0. Numbers outside the range are clamped.
qint32 stringInt32Reading(const QString &s)
{
    qsizetype i = skipLeadingSpace(s);
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9'; ++i) {
        value = value * 10 + (s.at(i).unicode() - u'0');
        // Stops before value can overflow, however long the digits run. The limit is one above the
        // maximum so that "-2147483648" is still read exactly, while the same digits without the
        // sign are clamped to 2147483647 below.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

double stringDoubleReading(const QString &s)
{
    // The leading decimal number, always with "." as the decimal point.
    qsizetype i = skipLeadingSpace(s);
    qsizetype start = i;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        ++i;
    bool digits = false;
    while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < s.size() && s.at(i) == u'.') {
        ++i;
        while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    // A sign or a point alone is no number. Digits on either side of the point suffice, so ".5"
    // and "5." both pass.
    if (!digits)
        return 0.0;
    // The number ends here unless a complete exponent follows. "3e" and "3e+" stay 3, while
    // "1.5e3x" moves the end past the 3 and gives 1500.
    qsizetype end = i;
    if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < s.size() && (s.at(j) == u'+' || s.at(j) == u'-'))
            ++j;
        if (j < s.size() && s.at(j).isDigit()) {
            while (j < s.size() && s.at(j).isDigit())
                ++j;
            end = j;
        }
    }
    bool ok = false;
    double d = s.mid(start, end - start).toDouble(&ok);
    return ok ? d : 0.0;
}

}  // namespace plist
