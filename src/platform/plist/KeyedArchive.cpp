/*
 * Turns Value trees into keyed archives and back, and builds on that pair to store a colour. An
 * archive is a flat table of objects that refer to one another by index: reading follows the
 * references from the root, and writing hands out indexes while it walks the tree. Objects of a
 * class with no plain counterpart travel as a dictionary that carries the class name under
 * classNameKey, and the writer recognises the same mark. Each call makes its own Decoder or
 * Encoder, so no state passes from one call to the next.
 */
#include "KeyedArchive.h"

#include "Encoding.h"
#include "PropertyList.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plist {

namespace {

// These spellings belong to the archive format and serve both reading and writing, so they must
// match it exactly.
const QString uidKey = QStringLiteral("CF$UID");
const QString archiverKey = QStringLiteral("$archiver");
const QString versionKey = QStringLiteral("$version");
const QString objectsKey = QStringLiteral("$objects");
const QString topKey = QStringLiteral("$top");
const QString classKey = QStringLiteral("$class");
const QString classesKey = QStringLiteral("$classes");
const QString archiverName = QStringLiteral("NSKeyedArchiver");
constexpr qint64 archiveVersion = 100000;

// Recognises a reference by its shape: a dictionary with CF$UID as its sole key and an integer
// under it. The size test keeps a larger dictionary that happens to hold this key from being taken
// for one.
std::optional<quint64> uidOf(const Value &v)
{
    auto d = v.toDictionary();
    if (!d || d->size() != 1)
        return std::nullopt;
    const Value *n = d->find_ptr(uidKey);
    if (!n || !n->isInteger())
        return std::nullopt;
    return n->toUnsigned();
}

// Builds the very shape that uidOf accepts.
Value uid(quint64 index)
{
    auto d = Dictionary::make();
    d->insert(uidKey, Value::unsignedInteger(index));
    return Value(d);
}

bool isOneOf(const QString &name, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *n : names)
        if (name == QStringView(n))
            return true;
    return false;
}

// Rebuilds plain values from the object table. resolve, object and build call one another: resolve
// looks at a value in place, object looks after a table entry and its memo, and build interprets
// the entry by its class. A false result travels straight up and ends the decoding. The table is
// held by reference and must outlive the decoder.
class Decoder {
public:
    explicit Decoder(const Array &objects) : m_objects(objects), m_memo(size_t(objects.size())),
                                             m_state(size_t(objects.size()), 0) {}

    // Follows a value found in an object: a UID is resolved, an array's items are followed.
    bool resolve(const Value &v, Value &out, int depth)
    {
        // References are tested first, since a UID is itself a dictionary and would otherwise be
        // handed out unresolved at the end.
        if (auto index = uidOf(v))
            return object(*index, out, depth);
        if (auto a = v.toArray()) {
            // The limit bounds the recursion, so that deeply nested data ends in an error instead
            // of exhausting the stack.
            if (depth >= maxNestingDepth)
                return fail("nested too deeply");
            auto result = Array::make();
            for (const auto &item : *a) {
                Value r;
                if (!resolve(item, r, depth + 1))
                    return false;
                // Null items are left out, so a reference to slot 0 or back into a cycle shortens
                // the array.
                if (!r.isNull())
                    result->append(std::move(r));
            }
            out = Value(result);
            return true;
        }
        out = v;
        return true;
    }

    QString error() const { return m_error; }

private:
    bool fail(const char *message)
    {
        // The first message is kept, as it is the one nearest to the cause.
        if (m_error.isEmpty())
            m_error = QString::fromLatin1(message);
        return false;
    }

    // Yields the table entry at index, building it at most once. Entries reached by several
    // references are served from the memo, which keeps heavily shared data from being decoded
    // again and again.
    bool object(quint64 index, Value &out, int depth)
    {
        // Tested on the 64-bit value, before it is narrowed to an index.
        if (index >= quint64(m_objects.size()))
            return fail("reference out of range");
        // Slot 0 stands for null in a keyed archive, whatever the table holds there.
        if (index == 0) {
            out = Value();
            return true;
        }
        const size_t i = size_t(index);
        if (m_state[i] == 2) {
            out = m_memo[i];
            return true;
        }
        if (m_state[i] == 1) {
            out = Value();  // a cycle: plain values cannot hold it
            return true;
        }
        if (depth >= maxNestingDepth)
            return fail("nested too deeply");
        // Marked before the contents are followed, so that a reference leading back here is
        // noticed as a cycle. After a failure the mark stays, which does no harm because decoding
        // stops.
        m_state[i] = 1;
        Value result;
        if (!build(m_objects.at(qsizetype(i)), result, depth + 1))
            return false;
        m_state[i] = 2;
        m_memo[i] = result;
        out = std::move(result);
        return true;
    }

    // Interprets one table entry. Entries without a dictionary are followed as they are, known
    // classes become plain values, and other classes keep their fields and their name.
    bool build(const Value &stored, Value &out, int depth)
    {
        auto dict = stored.toDictionary();
        if (!dict)
            return resolve(stored, out, depth);
        const Value *classRef = dict->find_ptr(classKey);
        if (!classRef) {
            // A bare dictionary: keep its keys, follow its values.
            auto result = Dictionary::make();
            for (const auto &[k, v] : *dict) {
                Value r;
                if (!resolve(v, r, depth))
                    return false;
                result->insert(k, std::move(r));
            }
            out = Value(result);
            return true;
        }
        const auto classIndex = uidOf(*classRef);
        // The class must be a reference into the table; a class description placed inline is
        // refused.
        if (!classIndex || *classIndex >= quint64(m_objects.size()))
            return fail("bad class reference");
        // The description is read straight from the table, without object and its memo, because
        // just the name is needed. An entry that is no dictionary, such as "$null" in slot 0,
        // gives an empty name and fails.
        auto classInfo = m_objects.at(qsizetype(*classIndex)).toDictionary();
        const QString className = classInfo ? classInfo->value(classNameKey).toString() : QString();
        if (className.isEmpty())
            return fail("bad class description");

        // Sets become arrays too, in stored order. The distinction is lost: encoding the result
        // again writes an NSMutableArray.
        if (isOneOf(className, {u"NSArray", u"NSMutableArray", u"NSSet", u"NSMutableSet", u"NSOrderedSet",
                                u"NSMutableOrderedSet"})) {
            auto items = dict->array(QStringLiteral("NS.objects"));
            if (!items)
                return fail("array without objects");
            return resolve(Value(items), out, depth);
        }
        if (isOneOf(className, {u"NSDictionary", u"NSMutableDictionary"})) {
            auto keys = dict->array(QStringLiteral("NS.keys"));
            auto values = dict->array(QStringLiteral("NS.objects"));
            // Keys and objects are parallel lists paired by position, so unequal lengths leave no
            // valid reading.
            if (!keys || !values || keys->size() != values->size())
                return fail("dictionary without matching keys and objects");
            auto result = Dictionary::make();
            for (qsizetype k = 0; k < keys->size(); ++k) {
                Value key, value;
                if (!resolve(keys->at(k), key, depth) || !resolve(values->at(k), value, depth))
                    return false;
                // Plain dictionaries have string keys, so an entry whose key decodes to something
                // else is left out.
                if (key.isString())
                    result->insert(key.toString(), std::move(value));
            }
            out = Value(result);
            return true;
        }
        // The wrapped form of a string. Without NS.string the entry falls through to the general
        // case below and keeps its class name; data and dates are treated in the same way.
        if (isOneOf(className, {u"NSString", u"NSMutableString"}) && dict->contains(QStringLiteral("NS.string")))
            return resolve(dict->value(QStringLiteral("NS.string")), out, depth);
        if (isOneOf(className, {u"NSData", u"NSMutableData"}) && dict->contains(QStringLiteral("NS.bytes")))
            return resolve(dict->value(QStringLiteral("NS.bytes")), out, depth);
        if (className == u"NSDate" && dict->value(QStringLiteral("NS.time")).isNumber()) {
            out = Value(Date{dict->value(QStringLiteral("NS.time")).toReal()});
            return true;
        }
        // The general case: the fields are followed and the class reference is replaced by the
        // name. Encoder turns a dictionary of this shape back into an object of that class.
        auto result = Dictionary::make();
        result->insert(classNameKey, Value(className));
        for (const auto &[k, v] : *dict) {
            if (k == classKey)
                continue;
            Value r;
            if (!resolve(v, r, depth))
                return false;
            result->insert(k, std::move(r));
        }
        out = Value(result);
        return true;
    }

    // A reference to the caller's table, not a copy. It is declared before the memo and the state,
    // which are sized to match it.
    const Array &m_objects;
    // Finished values by table index, valid where the state is 2.
    std::vector<Value> m_memo;
    std::vector<uchar> m_state;  // 0 unread, 1 being read, 2 read
    QString m_error;
};

// Builds the object table for one archive. reference walks the tree and appends to the table, and
// encodeRoot then wraps the table with its header. The table is never cleared, so an encoder
// serves for a single root.
class Encoder {
public:
    // Has to be the first entry, because null is written as a reference to index 0.
    Encoder() { m_objects->append(Value(QStringLiteral("$null"))); }

    bool encodeRoot(const Value &root, QByteArray &out)
    {
        Value ref;
        // Fills the object table, whose entries are complete once this returns.
        if (!reference(root, ref, 0))
            return false;
        auto top = Dictionary::make();
        top->insert(QStringLiteral("root"), ref);
        auto archive = Dictionary::make();
        archive->insert(archiverKey, Value(archiverName));
        archive->insert(versionKey, Value(archiveVersion));
        archive->insert(topKey, Value(top));
        archive->insert(objectsKey, Value(m_objects));
        out = writeBinary(Value(archive));
        return !out.isEmpty();
    }

private:
    // Appends an entry and answers a reference to it. The first one after "$null" gets index 1.
    Value add(Value v)
    {
        m_objects->append(std::move(v));
        return uid(quint64(m_objects->size() - 1));
    }

    // Scalars are stored once each, as the archiver does for equal strings.
    Value scalar(const Value &v)
    {
        // The kind is part of the key, so that an integer 1 and a string "1" with the same printed
        // form stay separate entries.
        const QString key = QString::number(int(v.kind())) + QLatin1Char(':') + v.debugString();
        auto it = m_scalars.constFind(key);
        if (it != m_scalars.constEnd())
            return it.value();
        Value ref = add(v);
        m_scalars.insert(key, ref);
        return ref;
    }

    // Answers the class description's reference, adding it on first use. The lookup goes by name
    // alone, so a name must always come with the same chain, which runs from the class itself up
    // to NSObject.
    Value classRef(const QString &name, const QStringList &chain)
    {
        auto it = m_classes.constFind(name);
        if (it != m_classes.constEnd())
            return it.value();
        auto info = Dictionary::make();
        info->insert(classNameKey, Value(name));
        info->insert(classesKey, Value(Array::fromStrings(chain)));
        Value ref = add(Value(info));
        m_classes.insert(name, ref);
        return ref;
    }

    // Reserves the object's slot first, so that it precedes what it refers to.
    bool reference(const Value &v, Value &ref, int depth)
    {
        if (v.isNull()) {
            ref = uid(0);
            return true;
        }
        // Dates are simple values here but objects in an archive, so they take the longer way with
        // the containers.
        if (!v.isArray() && !v.isDictionary() && !v.isDate()) {
            ref = scalar(v);
            return true;
        }
        // Bounds the recursion. The failure reaches the caller of encodeKeyedArchive as an empty
        // result.
        if (depth >= maxNestingDepth)
            return false;
        // A placeholder until the contents are known. For the array ["a"] the table becomes: 0
        // "$null", 1 the array, 2 "a", 3 its class, and the root refers to 1. Equal containers are
        // not merged; each one met gets its own slot.
        ref = add(Value());
        // Taken at once, because encoding the contents makes the table grow.
        const qsizetype slot = m_objects->size() - 1;
        auto object = Dictionary::make();
        if (v.isDate()) {
            object->insert(QStringLiteral("NS.time"), Value(v.toDate().secondsSinceReference));
            object->insert(classKey, classRef(QStringLiteral("NSDate"), {QStringLiteral("NSDate"), QStringLiteral("NSObject")}));
        } else if (auto a = v.toArray()) {
            auto items = Array::make();
            for (const auto &item : *a) {
                Value r;
                if (!reference(item, r, depth + 1))
                    return false;
                items->append(r);
            }
            object->insert(QStringLiteral("NS.objects"), Value(items));
            object->insert(classKey, classRef(QStringLiteral("NSMutableArray"),
                                              {QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"), QStringLiteral("NSObject")}));
        } else {
            auto d = v.toDictionary();
            const QString className = d->value(classNameKey).toString();
            // A class name marks an object with named fields, as the decoder leaves it for classes
            // it has no plain form for.
            if (!className.isEmpty()) {
                for (const auto &[k, item] : *d) {
                    if (k == classNameKey)
                        continue;
                    // Numbers and data stand directly in the object's own fields, other values go
                    // into the table. The decoder reads either form, since it resolves references
                    // and passes plain values through.
                    if (item.isNumber() || item.isData()) {
                        object->insert(k, item);
                    } else {
                        Value r;
                        if (!reference(item, r, depth + 1))
                            return false;
                        object->insert(k, r);
                    }
                }
                // The given name is followed directly by NSObject, as the value carries no
                // information about classes in between.
                object->insert(classKey, classRef(className, {className, QStringLiteral("NSObject")}));
            } else {
                auto keys = Array::make();
                auto values = Array::make();
                for (const auto &[k, item] : *d) {
                    Value kr, vr;
                    // Keys go through the table like any string, so dictionaries with the same
                    // keys share the entries. Both lists grow together, which keeps the positions
                    // paired for the reader.
                    if (!reference(Value(k), kr, depth + 1) || !reference(item, vr, depth + 1))
                        return false;
                    keys->append(kr);
                    values->append(vr);
                }
                object->insert(QStringLiteral("NS.keys"), Value(keys));
                object->insert(QStringLiteral("NS.objects"), Value(values));
                object->insert(classKey, classRef(QStringLiteral("NSMutableDictionary"),
                                                  {QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDictionary"),
                                                   QStringLiteral("NSObject")}));
            }
        }
        // The finished object takes the reserved place, so references already handed out stay
        // valid.
        m_objects->replace(slot, Value(object));
        return true;
    }

    // Initialized before the constructor's body runs, which relies on it to add the first entry.
    ArrayPtr m_objects = Array::make();
    // References already given out, by kind and text for scalars and by class name for
    // descriptions.
    QHash<QString, Value> m_scalars;
    QHash<QString, Value> m_classes;
};

// "r g b" or "r g b a": decimal numbers separated by spaces, often ended by a NUL.
std::optional<std::vector<double>> components(const QByteArray &text)
{
    std::vector<double> out;
    const char *p = text.constData();
    const char *end = p + text.size();
    // Whatever follows the first NUL is ignored; without one the whole text counts.
    if (const void *nul = std::memchr(p, '\0', size_t(text.size())))
        end = static_cast<const char *>(nul);
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n'))
            ++p;
        if (p >= end)
            break;
        const char *start = p;
        while (p < end && *p != ' ' && *p != '\t' && *p != '\n')
            ++p;
        auto d = encoding::parseReal(std::string_view(start, size_t(p - start)));
        // Infinity and NaN are readable as reals but mean nothing as a component, so they
        // invalidate the text instead of being clamped.
        if (!d || !std::isfinite(*d))
            return std::nullopt;
        out.push_back(std::clamp(*d, 0.0, 1.0));
        // Stops early on overlong input. Too few numbers, even none, pass here, so callers must
        // check the count.
        if (out.size() > 4)
            return std::nullopt;
    }
    return out;
}

// Counterpart of components: the values 1, 0.5 and 0 give "1 0.5 0" and a closing NUL, eight bytes
// in all. Values are limited to 0 to 1, and one that is not finite is written as 0.
QByteArray componentText(std::initializer_list<double> values)
{
    QByteArray out;
    for (double v : values) {
        // A number always adds at least one character, so an empty text means the first value and
        // needs no space.
        if (!out.isEmpty())
            out += ' ';
        char buf[encoding::maxRealTextLength];
        out.append(buf, qsizetype(encoding::formatReal(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0, buf)));
    }
    out += '\0';
    return out;
}

}  // namespace

// Checks the envelope from the outside in before any object is followed. The error pointer may be
// null. A root that refers to slot 0 gives a null Value, which is a success and differs from
// nullopt.
std::optional<Value> decodeKeyedArchive(const QByteArray &data, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<Value> {
        if (error)
            *error = QStringLiteral("The data is not a keyed archive: %1.").arg(why);
        return std::nullopt;
    };
    QString reason;
    auto root = read(data, &reason);
    if (!root)
        return fail(reason);
    auto archive = root->toDictionary();
    if (!archive || archive->value(archiverKey).toString() != archiverName)
        return fail(QStringLiteral("no archiver"));
    const Value version = archive->value(versionKey);
    // Just the one version that encodeKeyedArchive writes is accepted.
    if (!version.isInteger() || version.toInteger() != archiveVersion)
        return fail(QStringLiteral("unknown version"));
    auto objects = archive->array(objectsKey);
    auto top = archive->dictionary(topKey);
    if (!objects || !top)
        return fail(QStringLiteral("no objects"));

    // objects keeps the table alive for as long as the decoder refers to it.
    Decoder decoder(*objects);
    Value result;
    const Value *rootRef = top->find_ptr(QStringLiteral("root"));
    if (!decoder.resolve(rootRef ? *rootRef : Value(top), result, 0))
        return fail(decoder.error());
    return result;
}

// An empty array signals failure, either from nesting beyond the limit or from writing the
// property list.
QByteArray encodeKeyedArchive(const Value &root)
{
    Encoder encoder;
    QByteArray out;
    if (!encoder.encodeRoot(root, out))
        return QByteArray();
    return out;
}

// Describes the colour as a dictionary with a class name, which makes the encoder write an object.
// The space number and the component text are a number and data, so they stand in the object
// itself.
QByteArray archiveColor(const ArchivedColor &color)
{
    auto object = Dictionary::make();
    object->insert(classNameKey, Value(QStringLiteral("NSColor")));
    object->insert(QStringLiteral("NSColorSpace"), Value(1));
    // Full opacity is left out and unarchiveColor puts it back, so an opaque colour has three
    // numbers and any other has four.
    object->insert(QStringLiteral("NSRGB"), Value(color.a == 1.0 ? componentText({color.r, color.g, color.b})
                                                                 : componentText({color.r, color.g, color.b, color.a})));
    return encodeKeyedArchive(Value(object));
}

// Reads more than archiveColor writes: spaces 1 and 2 take their numbers from NSRGB, spaces 3 and
// 4 from NSWhite. Other spaces, other classes and wrong component counts give nullopt.
std::optional<ArchivedColor> unarchiveColor(const QByteArray &data)
{
    auto value = decodeKeyedArchive(data);
    if (!value)
        return std::nullopt;
    auto object = value->toDictionary();
    if (!object || object->value(classNameKey).toString() != u"NSColor")
        return std::nullopt;
    const QByteArray rgb = object->value(QStringLiteral("NSRGB")).toData();
    const QByteArray white = object->value(QStringLiteral("NSWhite")).toData();
    const Value spaceValue = object->value(QStringLiteral("NSColorSpace"));
    // Without a usable space number the components present decide, with NSRGB before NSWhite. If
    // both are empty, 0 matches no branch below and the colour is refused.
    const qint64 space = spaceValue.isInteger() ? spaceValue.toInteger() : (!rgb.isEmpty() ? 1 : !white.isEmpty() ? 3 : 0);
    if (space == 1 || space == 2) {
        auto c = components(rgb);
        // The count must be settled before the elements are read; empty text gives no components
        // at all.
        if (!c || (c->size() != 3 && c->size() != 4))
            return std::nullopt;
        return ArchivedColor{(*c)[0], (*c)[1], (*c)[2], c->size() == 4 ? (*c)[3] : 1.0};
    }
    if (space == 3 || space == 4) {
        auto c = components(white);
        if (!c || (c->size() != 1 && c->size() != 2))
            return std::nullopt;
        // The one brightness serves for red, green and blue: "0.5 0.8" becomes 0.5 in each of them
        // with an alpha of 0.8.
        return ArchivedColor{(*c)[0], (*c)[0], (*c)[0], c->size() == 2 ? (*c)[1] : 1.0};
    }
    return std::nullopt;
}

}  // namespace plist
