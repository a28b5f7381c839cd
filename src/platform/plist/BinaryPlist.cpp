// Binary property lists ("bplist00"). The reader checks the whole object table
// before it builds anything: every offset, length and reference in range, keys
// that are strings, no cycle, nesting within maxNestingDepth and a bounded
// expansion of shared objects, so a hostile file can neither crash it nor make
// it build a tree vastly larger than the file. Dates are kept as the doubles they
// are and 16-byte integers (above INT64_MAX) are read and written, both of which
// libplist 2.2 gets wrong.

#include "PropertyList.h"

#include <QHash>

#include <cstring>
#include <vector>

namespace plist {

namespace {

// A UID has no kind of its own in the Value tree: build() turns it into a dictionary with this
// single key and an unsigned integer, and isUid() recognises that shape so flatten() can write a
// UID object again. Both directions depend on the same key.
const QString uidKey = QStringLiteral("CF$UID");

// Each step shifts the earlier bytes up by eight bits and adds the next, so the bytes 01 2C give
// 0x01 and then 0x012C, which is 300. It checks no bounds; the caller must know that n bytes are
// there. With n above 8 the leading bytes are shifted out and the last eight remain.
std::uint64_t readBE(const uchar *p, unsigned n)
{
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The bits are assembled as an integer first, which makes the result independent of the host's
// byte order, and copied with memcpy because p need not be aligned for a double.
double readDouble(const uchar *p)
{
    const std::uint64_t bits = readBE(p, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Reads in three stages that must run in this order: readTrailer() finds the offset table, check()
// walks the object graph, and build() creates the values. build() has no cycle or expansion test
// of its own and uses the reference counts check() gathered. The reader keeps a bare pointer into
// the caller's bytes, so these must outlive it.
class BinaryReader {
public:
    BinaryReader(const QByteArray &data)
        : m_d(reinterpret_cast<const uchar *>(data.constData())), m_size(std::uint64_t(data.size()))
    {
    }

    std::optional<Value> run(QString *error)
    {
        std::optional<Value> result;
        if (readTrailer() && check()) {
            Value v;
            if (build(m_top, v))
                result = std::move(v);
        }
        // Each false result of the three stages comes through fail(), so m_error is set whenever
        // there is no result.
        if (!result && error)
            *error = QStringLiteral("The data is not a binary property list: %1.").arg(QString::fromLatin1(m_error));
        return result;
    }

private:
    // These are the high four bits of a marker byte; the low four, kept as info, hold a size, a
    // count or the value itself. For example 0x53 is an Ascii string of 3 bytes and 0x09 is the
    // Bool true.
    enum Type : uchar { Bool = 0x0, Int = 0x1, Real = 0x2, DateType = 0x3, DataType = 0x4, Ascii = 0x5,
                        Utf16 = 0x6, Uid = 0x8, ArrayType = 0xA, Dict = 0xD };

    struct Object {
        uchar type = 0;
        uchar info = 0;
        std::uint64_t count = 0;    // bytes, UTF-16 units or entries
        std::uint64_t payload = 0;  // offset of the bytes after the marker and count
    };

    // Keeps the first message, the one closest to the cause, and returns false so that a check can
    // fail in a single return statement. Only the pointer is stored, so the message must be a
    // string literal or live as long as the reader.
    bool fail(const char *message)
    {
        if (!m_error)
            m_error = message;
        return false;
    }

    bool readTrailer()
    {
        // The smallest size allowed is the 8-byte header, the 32-byte trailer and one byte between
        // them. Testing it first keeps the trailer pointer below inside the data.
        if (m_size < 8 + 32 + 1 || std::memcmp(m_d, "bplist00", 8) != 0)
            return fail("no binary property list header");
        const uchar *t = m_d + m_size - 32;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_count = readBE(t + 8, 8);
        m_top = readBE(t + 16, 8);
        m_tableOffset = readBE(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return fail("bad trailer");
        // An object needs at least one byte in the offset table, so a count above the file size
        // cannot be true. Refusing it here also bounds the per-object vectors that check()
        // allocates by the size of the file.
        if (m_count == 0 || m_count > m_size || m_top >= m_count)
            return fail("bad object count");
        // The order matters: once the table is known to start no later than the trailer, the
        // subtraction cannot wrap. Dividing the room by the entry size, instead of multiplying the
        // count by it, avoids an overflow with a huge count. After this, offsetOf() stays in the
        // data for any index below m_count.
        if (m_tableOffset < 8 || m_tableOffset > m_size - 32
            || (m_size - 32 - m_tableOffset) / m_offsetSize < m_count)
            return fail("bad offset table");
        return true;
    }

    // The index must be below m_count. The offset returned is whatever the file says; object()
    // tests it before using it.
    std::uint64_t offsetOf(std::uint64_t index) const
    {
        return readBE(m_d + m_tableOffset + index * m_offsetSize, m_offsetSize);
    }

    // Returns the i-th object index stored in a container. For a dictionary, i below o.count is a
    // key and i + o.count is the matching value. The caller keeps i within the references object()
    // found room for, and check() compares the result with m_count.
    std::uint64_t ref(const Object &o, std::uint64_t i) const
    {
        return readBE(m_d + o.payload + i * m_refSize, m_refSize);
    }

    // Decodes an object's marker and length, checking that its bytes lie before the offset table.
    bool object(std::uint64_t index, Object &o)
    {
        std::uint64_t at = offsetOf(index);
        const std::uint64_t limit = m_tableOffset;
        if (at < 8 || at >= limit)
            return fail("object outside the data");
        const uchar marker = m_d[at++];
        o.type = marker >> 4;
        o.info = marker & 0xF;
        std::uint64_t unit = 1;
        switch (o.type) {
        case Bool:
            if (o.info != 0x8 && o.info != 0x9)
                return fail("unsupported object");
            o.count = 0;
            break;
        case Int:
            if (o.info > 4)
                return fail("bad integer");
            o.count = std::uint64_t(1) << o.info;
            break;
        case Real:
            if (o.info != 2 && o.info != 3)
                return fail("bad real");
            o.count = std::uint64_t(1) << o.info;
            break;
        case DateType:
            if (o.info != 3)
                return fail("bad date");
            o.count = 8;
            break;
        case Uid:
            o.count = std::uint64_t(o.info) + 1;
            break;
        case DataType:
        case Ascii:
        case Utf16:
        case ArrayType:
        case Dict:
            o.count = o.info;
            // An info of 15 means the count did not fit in the marker and follows as an integer
            // object. For 5F 11 01 2C the length marker 11 announces 2 bytes, these read 300, and
            // the payload starts right after them.
            if (o.info == 0xF) {
                if (at >= limit)
                    return fail("truncated object");
                const uchar lengthMarker = m_d[at++];
                if ((lengthMarker >> 4) != Int || (lengthMarker & 0xF) > 3)
                    return fail("bad length");
                const unsigned n = 1u << (lengthMarker & 0xF);
                if (limit - at < n)
                    return fail("truncated object");
                o.count = readBE(m_d + at, n);
                at += n;
            }
            // The bytes one counted item takes: a UTF-16 unit has two, an array entry one
            // reference, a dictionary entry two references, and data or ASCII one byte.
            unit = o.type == Utf16 ? 2 : o.type == ArrayType ? m_refSize : o.type == Dict ? 2 * m_refSize : 1;
            break;
        default:
            return fail("unsupported object");
        }
        o.payload = at;
        const bool sized = o.type == DataType || o.type == Ascii || o.type == Utf16 || o.type == ArrayType || o.type == Dict;
        const std::uint64_t room = limit - at;
        // A count read from the file can be as large as 64 bits allow, so count times unit might
        // wrap to a small number and pass. Dividing the room cannot: with 100 bytes left and
        // 2-byte references, an array may hold at most 50 entries.
        if ((sized ? o.count > room / unit : o.count > room))
            return fail("truncated object");
        return true;
    }

    // Walks every object reachable from the top once (iteratively), before anything is built.
    bool check()
    {
        // White is not yet reached, Grey is a container still on the stack, Black is finished with
        // its total in nodes. Meeting a Grey object again therefore means that it contains itself.
        enum : uchar { White, Grey, Black };
        std::vector<uchar> state(size_t(m_count), White);
        std::vector<std::uint64_t> nodes(size_t(m_count), 0);  // expanded size below each object
        m_refCount.assign(size_t(m_count), 0);
        struct Step {
            std::uint64_t index;
            Object o;
            std::uint64_t next;  // next reference to visit
            // Starts at 1 for the container itself and grows by the total of each child. build()
            // makes a separate copy of a container for each reference to it, so this counts the
            // values that would be built, not the objects in the file.
            std::uint64_t nodes;
        };
        std::vector<Step> stack;
        // Every reference takes at least a byte, so a file that shares no container
        // expands to fewer nodes than it has bytes.
        const std::uint64_t maxNodes = m_size + 65536;

        // Decodes an object on its first visit. A container goes on the stack and stays Grey until
        // its references are done; a scalar has none, so it becomes Black at once with a size of
        // one node.
        auto enter = [&](std::uint64_t index) -> bool {
            Object o;
            if (!object(index, o))
                return false;
            state[size_t(index)] = Grey;
            if (o.type == ArrayType || o.type == Dict) {
                if (stack.size() >= size_t(maxNestingDepth))
                    return fail("nested too deeply");
                stack.push_back(Step{index, o, 0, 1});
            } else {
                state[size_t(index)] = Black;
                nodes[size_t(index)] = 1;
            }
            return true;
        };

        if (!enter(m_top))
            return false;
        while (!stack.empty()) {
            Step &s = stack.back();
            const std::uint64_t refs = s.o.type == Dict ? 2 * s.o.count : s.o.count;
            if (s.next == refs) {
                // Copied before the pop, because s refers to the stack entry that the pop
                // destroys.
                const std::uint64_t index = s.index, total = s.nodes;
                stack.pop_back();
                state[size_t(index)] = Black;
                nodes[size_t(index)] = total;
                if (!stack.empty()) {
                    stack.back().nodes += total;
                    // Stops arrays that each refer twice to the next one. Above an empty array the
                    // totals go 1, 3, 7, 15, and sixteen doublings give 131071 nodes, past the
                    // limit for a file of a few hundred bytes. Testing after each addition also
                    // keeps the sums far from overflow.
                    if (stack.back().nodes > maxNodes)
                        return fail("shared objects expand too far");
                }
                continue;
            }
            const std::uint64_t child = ref(s.o, s.next);
            const bool isKey = s.o.type == Dict && s.next < s.o.count;
            ++s.next;
            if (child >= m_count)
                return fail("reference out of range");
            // build() only asks whether an object is referenced more than once, so the count stops
            // at 2 and cannot wrap in its single byte.
            if (m_refCount[size_t(child)] < 2)
                ++m_refCount[size_t(child)];
            if (state[size_t(child)] == Grey)
                return fail("an object contains itself");
            // Tested for each reference and not once per object, since the same object may be a
            // valid value in one place and a wrong key in another.
            if (isKey) {
                Object k;
                if (!object(child, k))
                    return false;
                if (k.type != Ascii && k.type != Utf16)
                    return fail("dictionary key is not a string");
            }
            // A finished object is not walked again; its stored total is added instead. This keeps
            // the walk proportional to the references in the file even when the expanded tree
            // would be far larger.
            if (state[size_t(child)] == Black) {
                s.nodes += nodes[size_t(child)];
                if (s.nodes > maxNodes)
                    return fail("shared objects expand too far");
                continue;
            }
            // Entering a container can reallocate the stack and leave s dangling, so s is touched
            // afterwards only if the depth did not change. A container's total reaches its parent
            // when it is popped.
            const size_t depthBefore = stack.size();
            if (!enter(child))
                return false;
            if (stack.size() == depthBefore) {
                // A scalar: done at once (the reference to `s` is still valid, nothing was pushed).
                s.nodes += 1;
                if (s.nodes > maxNodes)
                    return fail("shared objects expand too far");
            }
        }
        return true;
    }

    // Builds the value of a checked object. Recursion is bounded by maxNestingDepth.
    bool build(std::uint64_t index, Value &out)
    {
        Object o;
        if (!object(index, o))
            return false;
        // Scalars referenced more than once are built once and then taken from m_shared.
        // Containers are left out, so each place that refers to one gets an Array or Dictionary of
        // its own.
        const bool shared = m_refCount[size_t(index)] > 1;
        if (shared && o.type != ArrayType && o.type != Dict) {
            auto it = m_shared.constFind(index);
            if (it != m_shared.constEnd()) {
                out = it.value();
                return true;
            }
        }
        const uchar *p = m_d + o.payload;
        switch (o.type) {
        case Bool:
            out = Value(o.info == 0x9);
            break;
        case Int:
            // Integers of 1, 2 and 4 bytes are unsigned and those of 8 bytes are signed: a single
            // byte FF is 255, while eight bytes FF are -1.
            if (o.count <= 4) {
                out = Value(qint64(readBE(p, unsigned(o.count))));
            } else if (o.count == 8) {
                out = Value(qint64(readBE(p, 8)));
            } else {
                // Sixteen bytes are accepted when the value fits 64 bits. A zero upper half gives
                // an unsigned integer up to 2^64 - 1. An upper half of all ones is a negative
                // number, which fits only if the top bit of the lower half is set too; anything
                // else is out of range.
                const std::uint64_t high = readBE(p, 8), low = readBE(p + 8, 8);
                if (high == 0)
                    out = Value::unsignedInteger(low);
                else if (high == ~std::uint64_t(0) && qint64(low) < 0)
                    out = Value(qint64(low));
                else
                    return fail("integer out of range");
            }
            break;
        case Real:
            if (o.count == 4) {
                const std::uint32_t bits = std::uint32_t(readBE(p, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                out = Value(double(f));
            } else {
                out = Value(readDouble(p));
            }
            break;
        case DateType:
            out = Value(Date{readDouble(p)});
            break;
        case DataType:
            out = Value(QByteArray(reinterpret_cast<const char *>(p), qsizetype(o.count)));
            break;
        case Ascii:
        case Utf16:
            out = Value(string(o));
            break;
        case Uid: {
            auto d = Dictionary::make();
            d->appendUnchecked(uidKey, Value::unsignedInteger(readBE(p, unsigned(o.count))));
            out = Value(d);
            break;
        }
        case ArrayType: {
            auto a = Array::make();
            a->reserve(qsizetype(o.count));
            for (std::uint64_t i = 0; i < o.count; ++i) {
                Value item;
                if (!build(ref(o, i), item))
                    return false;
                a->append(std::move(item));
            }
            out = Value(a);
            return true;
        }
        case Dict: {
            auto d = Dictionary::make();
            d->reserve(qsizetype(o.count));
            for (std::uint64_t i = 0; i < o.count; ++i) {
                Value key, item;
                // All keys come before all values. In a dictionary of 3 entries, references 0 to 2
                // are keys and 3 to 5 values, so entry 1 pairs references 1 and 4.
                if (!build(ref(o, i), key) || !build(ref(o, o.count + i), item))
                    return false;
                d->appendUnchecked(key.toString(), std::move(item));
            }
            // check() does not refuse a dictionary that repeats a key, so repeats are dealt with
            // here, once all entries are in.
            d->collapseDuplicateKeys();
            out = Value(d);
            return true;
        }
        default:
            return fail("unsupported object");
        }
        // Only scalars get this far, as both container cases return earlier.
        if (shared)
            m_shared.insert(index, out);
        return true;
    }

    QString string(const Object &o) const
    {
        const uchar *p = m_d + o.payload;
        if (o.type == Ascii)
            return QString::fromLatin1(reinterpret_cast<const char *>(p), qsizetype(o.count));
        QString s(qsizetype(o.count), Qt::Uninitialized);
        char16_t *u = reinterpret_cast<char16_t *>(s.data());
        // The file stores the high byte of each unit first. Combining the two bytes by value gives
        // the right unit on any host.
        for (std::uint64_t i = 0; i < o.count; ++i)
            u[i] = char16_t(p[2 * i] << 8 | p[2 * i + 1]);
        return s;
    }

    const uchar *m_d;
    std::uint64_t m_size;
    unsigned m_offsetSize = 0, m_refSize = 0;
    std::uint64_t m_count = 0, m_top = 0, m_tableOffset = 0;
    std::vector<uchar> m_refCount;
    QHash<std::uint64_t, Value> m_shared;
    const char *m_error = nullptr;
};

// The writer flattens the tree into an object table (equal scalars stored once,
// containers each their own), then writes objects, offsets and trailer.
class BinaryWriter {
public:
    // Flattening comes first because the width of a reference depends on the final number of
    // objects. The tables are not cleared afterwards, so a writer serves one call. On failure out
    // is left as it was.
    bool write(const Value &root, QByteArray &out)
    {
        if (root.isNull() || flatten(root, 0) == npos)
            return false;
        // The width has to hold the highest index, not the count: 256 objects still fit one-byte
        // references, 257 need two.
        m_refSize = bytesFor(m_objects.size() - 1);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(m_objects.size());
        m_out.append("bplist00", 8);
        for (const auto &o : m_objects) {
            offsets.push_back(std::uint64_t(m_out.size()));
            writeObject(o);
        }
        const std::uint64_t tableOffset = std::uint64_t(m_out.size());
        // The table starts after the last object, so a width that holds its own offset holds those
        // of all the objects.
        const unsigned offsetSize = bytesFor(tableOffset);
        for (std::uint64_t off : offsets)
            putBE(off, offsetSize);
        // From here on the fields must keep the order and widths readTrailer() expects: six unused
        // bytes, the two widths, then count, top object and table offset in 8 bytes each. The top
        // object is 0 because flatten() adds the root before anything below it.
        const char pad[6] = {};
        m_out.append(pad, 6);
        m_out.append(char(offsetSize));
        m_out.append(char(m_refSize));
        putBE(m_objects.size(), 8);
        putBE(0, 8);
        putBE(tableOffset, 8);
        out = std::move(m_out);
        return true;
    }

private:
    // Marks a failed flatten(). It can't be mistaken for an object, as no table grows to that many
    // entries.
    static constexpr std::uint64_t npos = ~std::uint64_t(0);
    enum class K { Bool, Signed, Unsigned, Real, Date, Data, String, Uid, Array, Dict };
    struct Obj {
        K kind = K::Bool;
        QString string;
        QByteArray data;
        // Holds a boolean, an integer, a UID or the raw bits of a real or date, depending on kind.
        std::uint64_t number = 0;
        size_t refsBegin = 0, refsCount = 0;  // into m_refs; a dictionary's keys, then its values
    };

    static Obj make(K kind)
    {
        Obj o;
        o.kind = kind;
        return o;
    }

    static unsigned bytesFor(std::uint64_t v)
    {
        return v < 0x100 ? 1 : v < 0x10000 ? 2 : v < 0x100000000ull ? 4 : 8;
    }

    std::uint64_t add(Obj o)
    {
        m_objects.push_back(o);
        return m_objects.size() - 1;
    }

    // Each kind passes its own table, since the key is just 64 bits and the same bits can mean an
    // integer, a real or a date.
    std::uint64_t unique(QHash<std::uint64_t, std::uint64_t> &table, std::uint64_t key, Obj o)
    {
        auto it = table.constFind(key);
        if (it != table.constEnd())
            return it.value();
        const std::uint64_t index = add(o);
        table.insert(key, index);
        return index;
    }

    // Dictionary keys and string values share this table, so a text used as both is stored once.
    std::uint64_t stringObject(const QString &s)
    {
        auto it = m_strings.constFind(s);
        if (it != m_strings.constEnd())
            return it.value();
        Obj o = make(K::String);
        o.string = s;
        const std::uint64_t index = add(o);
        m_strings.insert(s, index);
        return index;
    }

    // Only a lone, non-negative integer under the key counts as a UID. With a second entry, a
    // negative number or another kind of value, it is written as an ordinary dictionary.
    static bool isUid(const Dictionary &d)
    {
        if (d.size() != 1 || d.entries().front().first != uidKey)
            return false;
        const Value &v = d.entries().front().second;
        return v.isInteger() && (v.isUnsignedInteger() || v.toInteger() >= 0);
    }

    std::uint64_t flatten(const Value &v, int depth)
    {
        switch (v.kind()) {
        case Kind::Null:
            return npos;
        case Kind::Bool: {
            Obj o = make(K::Bool);
            o.number = v.toBool();
            return unique(m_bools, o.number, o);
        }
        case Kind::Integer: {
            // Signed and unsigned integers are kept apart even when equal, because writeObject()
            // gives them different forms: a signed 5 takes two bytes, an unsigned 5 seventeen.
            // That lets the reader return the same kind.
            Obj o = make(v.isUnsignedInteger() ? K::Unsigned : K::Signed);
            o.number = v.toUnsigned();
            return unique(o.kind == K::Unsigned ? m_unsigned : m_signed, o.number, o);
        }
        case Kind::Real: {
            Obj o = make(K::Real);
            const double d = v.toReal();
            // Comparing bits instead of numbers keeps 0.0 and -0.0 as separate objects and lets a
            // NaN match an identical one.
            std::memcpy(&o.number, &d, 8);
            return unique(m_reals, o.number, o);
        }
        case Kind::Date: {
            Obj o = make(K::Date);
            const double d = v.toDate().secondsSinceReference;
            std::memcpy(&o.number, &d, 8);
            return unique(m_dates, o.number, o);
        }
        case Kind::Data: {
            const QByteArray bytes = v.toData();
            auto it = m_data.constFind(bytes);
            if (it != m_data.constEnd())
                return it.value();
            Obj o = make(K::Data);
            o.data = bytes;
            const std::uint64_t index = add(o);
            m_data.insert(bytes, index);
            return index;
        }
        case Kind::String:
            return stringObject(v.toString());
        case Kind::Array:
        case Kind::Dictionary:
            break;
        }
        // The root has depth 0, so maxNestingDepth levels of containers pass, as many as check()
        // lets the reader enter.
        if (depth >= maxNestingDepth)
            return npos;
        if (v.isDictionary() && isUid(*v.toDictionary())) {
            Obj o = make(K::Uid);
            o.number = v.toDictionary()->entries().front().second.toUnsigned();
            return unique(m_uids, o.number, o);
        }
        // The container takes its index before its children are flattened, which puts the root at
        // 0. Its references are filled in at the end.
        const std::uint64_t index = add(make(v.isArray() ? K::Array : K::Dict));
        std::vector<std::uint64_t> refs;
        if (auto a = v.toArray()) {
            refs.reserve(size_t(a->size()));
            for (const auto &item : *a) {
                // A null has no object in the table, so it is left out and the later elements move
                // up. In a dictionary the entry is skipped before its key is added, which keeps
                // keys and values equal in number.
                if (item.isNull())
                    continue;
                const std::uint64_t r = flatten(item, depth + 1);
                if (r == npos)
                    return npos;
                refs.push_back(r);
            }
        } else {
            const auto &entries = v.toDictionary()->entries();
            std::vector<std::uint64_t> values;
            for (const auto &[key, item] : entries) {
                if (item.isNull())
                    continue;
                refs.push_back(stringObject(key));
                const std::uint64_t r = flatten(item, depth + 1);
                if (r == npos)
                    return npos;
                values.push_back(r);
            }
            refs.insert(refs.end(), values.begin(), values.end());
        }
        // Looked up only now, because the recursion may have reallocated m_objects. The references
        // were gathered in a local vector for a similar reason: children append their own to
        // m_refs meanwhile, and this container's must be one unbroken run.
        Obj &o = m_objects[size_t(index)];
        o.refsBegin = m_refs.size();
        o.refsCount = refs.size();
        m_refs.insert(m_refs.end(), refs.begin(), refs.end());
        return index;
    }

    void putBE(std::uint64_t v, unsigned n)
    {
        char b[8];
        for (unsigned i = 0; i < n; ++i)
            b[i] = char(v >> (8 * (n - 1 - i)));
        m_out.append(b, n);
    }

    void marker(uchar type, std::uint64_t count)
    {
        // Counts up to 14 fit in the marker, as 15 announces a separate length. A string of 20
        // ASCII characters starts 5F 10 14: the escape, a one-byte integer marker, and 20.
        if (count < 15) {
            m_out.append(char(type << 4 | count));
            return;
        }
        m_out.append(char(type << 4 | 0xF));
        const unsigned n = bytesFor(count);
        m_out.append(char(0x10 | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)));
        putBE(count, n);
    }

    void writeObject(const Obj &o)
    {
        switch (o.kind) {
        case K::Bool:
            m_out.append(char(o.number ? 0x09 : 0x08));
            break;
        case K::Signed:
            // Shorter integers are read as unsigned, so a negative one needs all 8 bytes. Others
            // take the smallest width: 300 becomes 11 01 2C.
            if (qint64(o.number) < 0) {
                m_out.append(char(0x13));
                putBE(o.number, 8);
            } else {
                const unsigned n = bytesFor(o.number);
                m_out.append(char(0x10 | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)));
                putBE(o.number, n);
            }
            break;
        case K::Unsigned:
            // Sixteen bytes with a zero upper half, because an 8-byte integer with its top bit set
            // would be read back as negative.
            m_out.append(char(0x14));
            putBE(0, 8);
            putBE(o.number, 8);
            break;
        case K::Real:
            m_out.append(char(0x23));
            putBE(o.number, 8);
            break;
        case K::Date:
            m_out.append(char(0x33));
            putBE(o.number, 8);
            break;
        case K::Data:
            marker(0x4, std::uint64_t(o.data.size()));
            m_out.append(o.data);
            break;
        case K::String: {
            const QString &s = o.string;
            bool ascii = true;
            for (QChar c : s)
                if (c.unicode() >= 0x80) {
                    ascii = false;
                    break;
                }
            if (ascii) {
                marker(0x5, std::uint64_t(s.size()));
                m_out.append(s.toLatin1());
            } else {
                // The count is in UTF-16 units, not characters or bytes, so a character outside
                // the basic plane counts as 2 and takes 4 bytes.
                marker(0x6, std::uint64_t(s.size()));
                const qsizetype at = m_out.size();
                m_out.resize(at + 2 * s.size());
                char *p = m_out.data() + at;
                for (QChar c : s) {
                    *p++ = char(c.unicode() >> 8);
                    *p++ = char(c.unicode() & 0xFF);
                }
            }
            break;
        }
        case K::Uid: {
            const unsigned n = bytesFor(o.number);
            // The low bits hold the number of bytes less one, which object() adds back: 300
            // becomes 81 01 2C.
            m_out.append(char(0x80 | (n - 1)));
            putBE(o.number, n);
            break;
        }
        case K::Array:
        case K::Dict:
            // refsCount covers keys and values together, while the marker of a dictionary counts
            // entries, hence the halving.
            marker(o.kind == K::Array ? 0xA : 0xD, o.kind == K::Array ? o.refsCount : o.refsCount / 2);
            for (size_t i = 0; i < o.refsCount; ++i)
                putBE(m_refs[o.refsBegin + i], m_refSize);
            break;
        }
    }

    std::vector<Obj> m_objects;
    std::vector<std::uint64_t> m_refs;
    QHash<QString, std::uint64_t> m_strings;
    QHash<QByteArray, std::uint64_t> m_data;
    QHash<std::uint64_t, std::uint64_t> m_bools, m_signed, m_unsigned, m_reals, m_dates, m_uids;
    unsigned m_refSize = 1;
    QByteArray m_out;
};

}  // namespace

std::optional<Value> readBinary(const QByteArray &data, QString *error)
{
    BinaryReader reader(data);
    return reader.run(error);
}

// An empty result means the tree could not be written: the root was null or containers were nested
// too deeply. It is unambiguous, since a successful write has at least a header and a trailer.
QByteArray writeBinary(const Value &root)
{
    BinaryWriter writer;
    QByteArray out;
    if (!writer.write(root, out))
        return QByteArray();
    return out;
}

}  // namespace plist
