#pragma once

// Property-list values. Arrays and dictionaries are shared mutable containers:
// copying a Value that holds one copies the pointer, not the contents, so a
// getter that hands out a stored container hands out the same object.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace plist {

class Array;
class Dictionary;
using ArrayPtr = std::shared_ptr<Array>;
using DictionaryPtr = std::shared_ptr<Dictionary>;

// A moment as the platform keeps it: seconds since 2001-01-01 00:00:00 UTC.
struct Date {
    double secondsSinceReference = 0.0;

    static constexpr qint64 referenceUnixSeconds = 978307200;
    static Date now();
    static Date fromDateTime(const QDateTime &dateTime);
    static Date fromUnixSeconds(double unixSeconds);
    QDateTime toDateTime() const;  // UTC, millisecond precision
    double unixSeconds() const { return secondsSinceReference + double(referenceUnixSeconds); }
    friend bool operator==(const Date &a, const Date &b) { return a.secondsSinceReference == b.secondsSinceReference; }
};

enum class Kind { Null, Bool, Integer, Real, String, Date, Data, Array, Dictionary };

// A string kept as its UTF-8 bytes, for a long text that is mostly ASCII: half
// the memory of UTF-16. Only made where asked for (Value::utf8String, a reader's
// ReadOptions), and only from bytes that decode to a string which encodes back
// to the same bytes.
struct Utf8String {
    QByteArray bytes;
};

namespace detail {

// A value's kind and contents in three words, a quarter less than a std::variant
// of the same kinds takes: records hold a dozen values each, and a datafile may
// hold a million records.
//
// A string fills the three words as QString lays itself out, its length last.
// Every other kind leaves that last word negative, which no length is, and says
// there which kind it is. A string held as UTF-8 keeps its bytes' block and
// start in the first two words and their length beside the kind, sharing the
// block as a QByteArray does. Data would not fit so, being handed out as a
// QByteArray, and is held in a shared block of its own (empty data needs none).
class ValueStorage {
public:
    // The kinds in the order Value numbers them.
    enum Index : int {
        NullIndex, BoolIndex, IntegerIndex, RealIndex, StringIndex, DateIndex,
        DataIndex, ArrayIndex, DictionaryIndex, UnsignedIndex, Utf8Index
    };

    ValueStorage() noexcept { setIndex(NullIndex); }
    explicit ValueStorage(bool b) noexcept { setScalar(BoolIndex, b); }
    explicit ValueStorage(qint64 i) noexcept { setScalar(IntegerIndex, i); }
    explicit ValueStorage(double d) noexcept { setScalar(RealIndex, d); }
    explicit ValueStorage(const Date &d) noexcept { setScalar(DateIndex, d); }
    explicit ValueStorage(quint64 u) noexcept { setScalar(UnsignedIndex, u); }
    explicit ValueStorage(QString s) noexcept { new (m_words) QString(std::move(s)); }
    explicit ValueStorage(QByteArray bytes)
    {
        if (bytes.isEmpty())
            setHolder(DataIndex, DataHolder());
        else
            setHolder(DataIndex, std::make_shared<const QByteArray>(std::move(bytes)));
    }
    explicit ValueStorage(Utf8String text) noexcept
    {
        QByteArray::DataPointer &bytes = text.bytes.data_ptr();
        Utf8Words words{bytes.d_ptr(), bytes.data()};
        if (words.block)
            words.block->ref();
        new (m_words) Utf8Words(words);
        setIndex(Utf8Index, quint64(bytes.size));
    }
    explicit ValueStorage(ArrayPtr a) noexcept { setHolder(ArrayIndex, std::move(a)); }
    explicit ValueStorage(DictionaryPtr d) noexcept { setHolder(DictionaryIndex, std::move(d)); }

    ValueStorage(const ValueStorage &other) { copyFrom(other); }
    ValueStorage(ValueStorage &&other) noexcept { takeFrom(other); }
    ~ValueStorage() { release(); }
    ValueStorage &operator=(const ValueStorage &other)
    {
        if (this != &other)
            *this = ValueStorage(other);
        return *this;
    }
    ValueStorage &operator=(ValueStorage &&other) noexcept
    {
        if (this != &other) {
            // The other may live inside what this one holds (an item of its
            // array): taken out first, it outlives the release.
            ValueStorage taken(std::move(other));
            release();
            takeFrom(taken);
        }
        return *this;
    }

    int index() const noexcept
    {
        const qint64 last = lastWord();
        return last >= 0 ? StringIndex : int(quint64(-1 - last) & kindMask);
    }

    // A string held as UTF-8: its bytes, and a QByteArray that shares them.
    QByteArrayView utf8() const noexcept
    {
        if (index() != Utf8Index)
            return {};
        return QByteArrayView(at<Utf8Words>()->start, qsizetype(quint64(-1 - lastWord()) >> kindBits));
    }
    QByteArray utf8Bytes() const noexcept
    {
        if (index() != Utf8Index)
            return {};
        const Utf8Words &words = *at<Utf8Words>();
        if (words.block)
            words.block->ref();
        return QByteArray(QByteArray::DataPointer(words.block, words.start, utf8().size()));
    }

    // The contents when of that kind, else null (as std::get_if).
    template<class T>
    const T *get() const noexcept
    {
        if constexpr (std::is_same_v<T, QByteArray>) {
            if (index() != DataIndex)
                return nullptr;
            const QByteArray *held = at<DataHolder>()->get();
            return held ? held : &noBytes();
        } else {
            return index() == indexOf<T>() ? at<T>() : nullptr;
        }
    }

private:
    using DataHolder = std::shared_ptr<const QByteArray>;
    // A UTF-8 string's block (null for bytes it does not own) and first byte.
    struct Utf8Words {
        QTypedArrayData<char> *block;
        char *start;
    };
    static constexpr int kindBits = 4;
    static constexpr quint64 kindMask = (1u << kindBits) - 1;

    static_assert(sizeof(QString) == 3 * sizeof(qint64) && std::is_standard_layout_v<QString> &&
                      std::is_standard_layout_v<QString::DataPointer> &&
                      offsetof(QString::DataPointer, size) == 2 * sizeof(qint64),
                  "a QString is a pointer, a pointer and its length");
    static_assert(sizeof(ArrayPtr) == 2 * sizeof(qint64) && sizeof(DataHolder) == 2 * sizeof(qint64),
                  "a shared pointer fills two words");

    qint64 lastWord() const noexcept
    {
        qint64 last;
        std::memcpy(&last, m_words + 2 * sizeof(qint64), sizeof last);
        return last;
    }
    // The kind, and beside it a length when the kind has one.
    void setIndex(Index index, quint64 length = 0) noexcept
    {
        const qint64 last = -1 - qint64((length << kindBits) | quint64(index));
        std::memcpy(m_words + 2 * sizeof(qint64), &last, sizeof last);
    }
    template<class T>
    void setScalar(Index index, T value) noexcept
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 2 * sizeof(qint64));
        new (m_words) T(value);
        setIndex(index);
    }
    template<class P>
    void setHolder(Index index, P holder) noexcept
    {
        new (m_words) P(std::move(holder));
        setIndex(index);
    }
    template<class T>
    static constexpr Index indexOf()
    {
        if constexpr (std::is_same_v<T, bool>)
            return BoolIndex;
        else if constexpr (std::is_same_v<T, qint64>)
            return IntegerIndex;
        else if constexpr (std::is_same_v<T, double>)
            return RealIndex;
        else if constexpr (std::is_same_v<T, QString>)
            return StringIndex;
        else if constexpr (std::is_same_v<T, Date>)
            return DateIndex;
        else if constexpr (std::is_same_v<T, ArrayPtr>)
            return ArrayIndex;
        else if constexpr (std::is_same_v<T, DictionaryPtr>)
            return DictionaryIndex;
        else {
            static_assert(std::is_same_v<T, quint64>, "a kind a value holds");
            return UnsignedIndex;
        }
    }
    template<class T>
    T *at() noexcept { return std::launder(reinterpret_cast<T *>(m_words)); }
    template<class T>
    const T *at() const noexcept { return std::launder(reinterpret_cast<const T *>(m_words)); }

    void copyFrom(const ValueStorage &other)
    {
        switch (other.index()) {
        case StringIndex: new (m_words) QString(*other.at<QString>()); break;
        case DataIndex: setHolder(DataIndex, *other.at<DataHolder>()); break;
        case ArrayIndex: setHolder(ArrayIndex, *other.at<ArrayPtr>()); break;
        case DictionaryIndex: setHolder(DictionaryIndex, *other.at<DictionaryPtr>()); break;
        default:
            // Scalars; a UTF-8 string's words take a share of its block besides.
            std::memcpy(m_words, other.m_words, sizeof m_words);
            if (index() == Utf8Index && at<Utf8Words>()->block)
                at<Utf8Words>()->block->ref();
        }
    }
    void takeFrom(ValueStorage &other) noexcept
    {
        switch (other.index()) {
        case StringIndex: new (m_words) QString(std::move(*other.at<QString>())); break;
        case DataIndex: setHolder(DataIndex, std::move(*other.at<DataHolder>())); break;
        case ArrayIndex: setHolder(ArrayIndex, std::move(*other.at<ArrayPtr>())); break;
        case DictionaryIndex: setHolder(DictionaryIndex, std::move(*other.at<DictionaryPtr>())); break;
        default:
            // The words are all there is (a UTF-8 block's share among them): they move as they are.
            std::memcpy(m_words, other.m_words, sizeof m_words);
            other.setIndex(NullIndex);
            return;
        }
        other.release();
        other.setIndex(NullIndex);
    }
    void release() noexcept
    {
        switch (index()) {
        case StringIndex: std::destroy_at(at<QString>()); break;
        case DataIndex: std::destroy_at(at<DataHolder>()); break;
        case ArrayIndex: std::destroy_at(at<ArrayPtr>()); break;
        case DictionaryIndex: std::destroy_at(at<DictionaryPtr>()); break;
        case Utf8Index: {
            // Handed back to a QByteArray's pointer, which lets the block go if it was the last.
            const Utf8Words &words = *at<Utf8Words>();
            const QByteArray::DataPointer owner(words.block, words.start, utf8().size());
            break;
        }
        default: break;
        }
    }

    // Empty data shares one (null) array: most records' styled text is none.
    static const QByteArray &noBytes()
    {
        static const QByteArray none;
        return none;
    }

    alignas(qint64) unsigned char m_words[3 * sizeof(qint64)];
};

}  // namespace detail

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(qint64(i)) {}
    Value(qint64 i) : m_v(i) {}
    Value(long i) : m_v(qint64(i)) {}
    // Integers above INT64_MAX, which the platform's reader accepts.
    static Value unsignedInteger(quint64 u);
    Value(double d) : m_v(d) {}
    Value(float f) : m_v(double(f)) {}
    Value(const QString &s) : m_v(s) {}
    Value(QString &&s) : m_v(std::move(s)) {}
    Value(const char *s) : m_v(QString::fromUtf8(s)) {}
    Value(const Date &d) : m_v(d) {}
    Value(const QByteArray &d) : m_v(d) {}
    Value(QByteArray &&d) : m_v(std::move(d)) {}
    Value(ArrayPtr a);
    Value(DictionaryPtr d);
    // A string held as UTF-8 when it can be held so exactly (no lone surrogate,
    // nothing isExactUtf8 refuses), else as a QString: either way a value of kind
    // String whose toString() is the text.
    static Value utf8String(const QString &text);
    // The same from UTF-8 bytes: held as they are when they are well-formed UTF-8
    // that comes back byte for byte from the string they decode to; otherwise the
    // string they decode to (QString::fromUtf8).
    static Value utf8String(QByteArray utf8);
    // Whether the bytes are UTF-8 that a string holds exactly: well-formed, no
    // byte-order mark or noncharacter, which a decoder might drop or change.
    static bool isExactUtf8(const char *bytes, qsizetype size);

    Kind kind() const;
    bool isNull() const { return m_v.index() == detail::ValueStorage::NullIndex; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isNumber() const { auto k = kind(); return k == Kind::Bool || k == Kind::Integer || k == Kind::Real; }
    bool isString() const { return kind() == Kind::String; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isData() const { return kind() == Kind::Data; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isUnsignedInteger() const { return m_v.index() == detail::ValueStorage::UnsignedIndex; }
    explicit operator bool() const { return !isNull(); }

    // Strict access: the stored value when it is of that kind, otherwise the fallback.
    bool toBool(bool fallback = false) const;
    qint64 toInteger(qint64 fallback = 0) const;  // Integer only (a big unsigned wraps)
    quint64 toUnsigned(quint64 fallback = 0) const;
    double toReal(double fallback = 0.0) const;   // Real or Integer
    QString toString(const QString &fallback = QString()) const;
    Date toDate(Date fallback = Date()) const;
    QByteArray toData(const QByteArray &fallback = QByteArray()) const;
    ArrayPtr toArray() const;            // null when not an array
    DictionaryPtr toDictionary() const;  // null when not a dictionary
    // Borrowed, for hot loops that only read: null when not of that kind; valid
    // while this value is neither changed nor destroyed. A string held as UTF-8
    // has no QString to borrow: stringIf is null for it, and utf8View gives its
    // bytes (utf8Bytes a QByteArray that shares them; both empty for other
    // kinds). stringIn gives either as UTF-16, decoding into a buffer of the caller's.
    const QString *stringIf() const { return m_v.get<QString>(); }
    bool isUtf8() const { return m_v.index() == detail::ValueStorage::Utf8Index; }
    QByteArrayView utf8View() const { return m_v.utf8(); }
    QByteArray utf8Bytes() const { return m_v.utf8Bytes(); }
    // The string as UTF-16 without a copy: the stored QString itself, or the UTF-8
    // decoded into buffer (whose memory is reused from call to call, so a loop
    // allocates once). Null for other kinds.
    const QString *stringIn(QString &buffer) const;
    const QByteArray *dataIf() const { return m_v.get<QByteArray>(); }
    const Array *arrayIf() const
    {
        auto p = m_v.get<ArrayPtr>();
        return p ? p->get() : nullptr;
    }
    const Dictionary *dictionaryIf() const
    {
        auto p = m_v.get<DictionaryPtr>();
        return p ? p->get() : nullptr;
    }

    // The platform's readings of numbers and strings (NSNumber/NSString boolValue,
    // intValue, floatValue). Nothing for other kinds.
    std::optional<bool> boolReading() const;
    std::optional<qint32> int32Reading() const;
    std::optional<float> floatReading() const;
    std::optional<double> doubleReading() const;

    // A plain copy shares containers; these copy one level, or all levels.
    Value shallowCopy() const;
    Value deepCopy() const;

    // Deep equality as the platform's isEqual: numbers compare by value.
    friend bool operator==(const Value &a, const Value &b);
    friend bool operator!=(const Value &a, const Value &b) { return !(a == b); }

    QString debugString() const;

private:
    detail::ValueStorage m_v;
};

class Array {
public:
    Array() = default;
    explicit Array(QList<Value> items) : m_items(std::move(items)) {}
    static ArrayPtr make() { return std::make_shared<Array>(); }
    static ArrayPtr make(QList<Value> items) { return std::make_shared<Array>(std::move(items)); }
    static ArrayPtr fromStrings(const QStringList &strings);

    qsizetype size() const { return m_items.size(); }
    qsizetype count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const Value &at(qsizetype i) const { return m_items.at(i); }
    Value value(qsizetype i) const { return (i >= 0 && i < m_items.size()) ? m_items.at(i) : Value(); }
    Value &operator[](qsizetype i) { return m_items[i]; }
    void append(Value v) { m_items.append(std::move(v)); }
    void insert(qsizetype i, Value v) { m_items.insert(i, std::move(v)); }
    void removeAt(qsizetype i) { m_items.removeAt(i); }
    void replace(qsizetype i, Value v) { m_items[i] = std::move(v); }
    void clear() { m_items.clear(); }
    void reserve(qsizetype n) { m_items.reserve(n); }
    qsizetype indexOf(const Value &v) const;  // deep equality; -1 when absent
    bool contains(const Value &v) const { return indexOf(v) >= 0; }

    QList<Value> &items() { return m_items; }
    const QList<Value> &items() const { return m_items; }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    ArrayPtr mutableCopy() const { return make(m_items); }  // one level
    ArrayPtr deepCopy() const;
    QStringList strings() const;  // the string elements, others skipped

private:
    QList<Value> m_items;
};

// Keys keep the order in which they were first inserted. The entries are kept
// in an implicitly shared list: a copy of them (entries()) costs a reference and
// is a picture of the dictionary as it was, as the dictionary's next edit
// copies them first. So a picture may be read on one thread while the
// dictionary is edited on another.
class Dictionary {
public:
    using Entry = std::pair<QString, Value>;
    using Entries = QList<Entry>;

    Dictionary() = default;
    Dictionary(const Dictionary &other) : m_entries(other.m_entries) {}
    Dictionary(Dictionary &&other) noexcept : m_entries(std::move(other.m_entries)) { other.dropIndex(); }
    ~Dictionary() { dropIndex(); }
    Dictionary &operator=(const Dictionary &other)
    {
        if (this != &other) {
            m_entries = other.m_entries;
            dropIndex();
        }
        return *this;
    }
    static DictionaryPtr make() { return std::make_shared<Dictionary>(); }
    // For readers: takes the entries as they stand (see collapseDuplicateKeys for repeated keys).
    static DictionaryPtr fromEntries(std::vector<Entry> entries);
    static DictionaryPtr fromEntries(Entries entries);

    qsizetype size() const { return qsizetype(m_entries.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QString &key) const { return find(key) >= 0; }
    Value value(const QString &key) const;  // null when missing
    const Value *find_ptr(const QString &key) const;
    Value *find_ptr(const QString &key);
    void insert(const QString &key, Value v);  // replaces in place, keeping the position
    void insert(QString &&key, Value v);
    // Appends without looking for an existing key; for readers that know keys are new.
    void appendUnchecked(QString key, Value v);
    // For readers that appended keys which may repeat: a repeated key keeps the
    // position where it first appeared and the value it was given last.
    void collapseDuplicateKeys();
    bool remove(const QString &key);
    void clear();
    void reserve(qsizetype n) { m_entries.reserve(n); }
    QStringList keys() const;
    const Entries &entries() const { return m_entries; }
    // Takes entries as its own (a picture another dictionary's entries() gave),
    // for reading them through this dictionary.
    void setEntries(Entries entries);
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // Typed shortcuts (strict kinds).
    QString string(const QString &key, const QString &fallback = QString()) const { return value(key).toString(fallback); }
    ArrayPtr array(const QString &key) const { return value(key).toArray(); }
    DictionaryPtr dictionary(const QString &key) const { return value(key).toDictionary(); }

    DictionaryPtr mutableCopy() const;  // one level
    DictionaryPtr deepCopy() const;

private:
    using Index = QHash<QString, qsizetype>;

    qsizetype find(const QString &key) const;
    const Index *builtIndex() const;
    void dropIndex();

    Entries m_entries;
    // Built once the dictionary grows past a few keys, on the first lookup (see
    // builtIndex for readers on several threads); owned, and dropped on edits.
    mutable std::atomic<Index *> m_index = nullptr;
    // Stands in the index's place while one reader builds it.
    static Index s_indexBeingBuilt;
};

bool operator==(const Array &a, const Array &b);
bool operator==(const Dictionary &a, const Dictionary &b);

// The platform's string readings, shared by Value and the keyed data.
bool stringBoolReading(const QString &s);
qint32 stringInt32Reading(const QString &s);
double stringDoubleReading(const QString &s);

}  // namespace plist
