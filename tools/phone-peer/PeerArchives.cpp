/*
 * Makes keyed archives in two ways. Lists that are sound as archives go through
 * plist::encodeKeyedArchive, even when their entries are wrong for a list. Those with broken
 * references, deep nesting or another root are put together by hand from uid, classInfo, object
 * and archive, which lets each reference be chosen freely. In these, index 0 is "$null", so the
 * objects passed to archive count from 1.
 */
#include "PeerArchives.h"

#include "KeyedArchive.h"
#include "PropertyList.h"

namespace peer {

using plist::Array;
using plist::Dictionary;
using plist::Value;

namespace {

// The number is an index into "$objects". It is not checked against the list, which the "cycle"
// and "range" archives depend on.
Value uid(quint64 n)
{
    auto d = Dictionary::make();
    d->insert(QStringLiteral("CF$UID"), Value::unsignedInteger(n));
    return Value(d);
}

Value classInfo(const QString &name)
{
    auto d = Dictionary::make();
    d->insert(QStringLiteral("$classname"), Value(name));
    d->insert(QStringLiteral("$classes"), Value(Array::fromStrings({name, QStringLiteral("NSObject")})));
    return Value(d);
}

// An archive of the given objects (index 0 "$null" is added) with root root.
QByteArray archive(QList<Value> objects, const Value &root)
{
    // The list is taken by value, so the caller's own stays as it was. Everything moves up by one:
    // the first object passed is reached by uid(1).
    objects.prepend(Value(QStringLiteral("$null")));
    auto top = Dictionary::make();
    top->insert(QStringLiteral("root"), root);
    auto a = Dictionary::make();
    a->insert(QStringLiteral("$archiver"), Value(QStringLiteral("NSKeyedArchiver")));
    a->insert(QStringLiteral("$version"), Value(qint64(100000)));
    a->insert(QStringLiteral("$top"), Value(top));
    a->insert(QStringLiteral("$objects"), Value(Array::make(objects)));
    return plist::writeBinary(Value(a));
}

Value object(const QString &key, Value items, quint64 classIndex)
{
    auto d = Dictionary::make();
    d->insert(key, std::move(items));
    d->insert(QStringLiteral("$class"), uid(classIndex));
    return Value(d);
}

}  // namespace

QByteArray listArchive(const QStringList &titles, bool xml)
{
    auto root = Array::make();
    for (const QString &title : titles) {
        auto entry = Dictionary::make();
        entry->insert(QStringLiteral("title"), Value(title));
        root->append(Value(entry));
    }
    const QByteArray binary = plist::encodeKeyedArchive(Value(root));
    if (!xml)
        return binary;
    // The XML form is made by reading the binary one back, so both describe the same archive. If
    // that reading fails the result is empty.
    const auto value = plist::readBinary(binary);
    return value ? plist::writeXml(*value) : QByteArray();
}

// Each name must match a branch of badListArchive, which returns empty data for a name it does not
// know.
QStringList badListArchiveKinds()
{
    return {QStringLiteral("cycle"), QStringLiteral("range"), QStringLiteral("deep"), QStringLiteral("wrongroot"),
            QStringLiteral("nontitle"), QStringLiteral("class")};
}

QByteArray badListArchive(const QString &kind)
{
    const Value arrayClass = classInfo(QStringLiteral("NSMutableArray"));
    if (kind == QLatin1String("cycle")) {
        // 1: the array, holding 1 and 3; 2: its class; 3: a string.
        return archive({object(QStringLiteral("NS.objects"), Value(Array::make({uid(1), uid(3)})), 2), arrayClass,
                        Value(QStringLiteral("Alpha"))},
                       uid(1));
    }
    // With "$null" the archive has three objects, 0 to 2, so the reference to 40 leads past the
    // end.
    if (kind == QLatin1String("range"))
        return archive({object(QStringLiteral("NS.objects"), Value(Array::make({uid(40)})), 2), arrayClass}, uid(1));
    if (kind == QLatin1String("deep")) {
        // 1: the class; 2...101: arrays, each holding the next.
        QList<Value> objects{arrayClass};
        const int depth = 100;
        for (int i = 0; i < depth; ++i) {
            QList<Value> inner;
            // Array i stands at index i + 2, after "$null" and the class, so the next one is at i
            // + 3. Array 0 at index 2 holds 3, array 98 at 100 holds 101, and array 99 at 101
            // stays empty and ends the chain.
            if (i + 1 < depth)
                inner.append(uid(quint64(i + 3)));
            objects.append(object(QStringLiteral("NS.objects"), Value(Array::make(inner)), 1));
        }
        return archive(objects, uid(2));
    }
    // All references are good here: 1 is the dictionary, 2 its class, 3 the key and 4 the value.
    // Only the type of the root differs from a list.
    if (kind == QLatin1String("wrongroot")) {
        auto d = Dictionary::make();
        d->insert(QStringLiteral("NS.keys"), Value(Array::make({uid(3)})));
        d->insert(QStringLiteral("NS.objects"), Value(Array::make({uid(4)})));
        d->insert(QStringLiteral("$class"), uid(2));
        return archive({Value(d), classInfo(QStringLiteral("NSMutableDictionary")), Value(QStringLiteral("title")),
                        Value(QStringLiteral("Alpha"))},
                       uid(1));
    }
    // A sound archive with an array as its root; the fault lies only in the key, "name" in place
    // of "title".
    if (kind == QLatin1String("nontitle")) {
        auto root = Array::make();
        auto entry = Dictionary::make();
        entry->insert(QStringLiteral("name"), Value(QStringLiteral("Alpha")));
        root->append(Value(entry));
        return plist::encodeKeyedArchive(Value(root));
    }
    // An ordinary entry comes before the foreign one, so the list also holds something a reader
    // would accept.
    if (kind == QLatin1String("class")) {
        auto root = Array::make();
        auto entry = Dictionary::make();
        entry->insert(QStringLiteral("title"), Value(QStringLiteral("Alpha")));
        root->append(Value(entry));
        auto foreign = Dictionary::make();
        foreign->insert(QStringLiteral("$classname"), Value(QStringLiteral("NSURL")));
        foreign->insert(QStringLiteral("NS.relative"), Value(QStringLiteral("file:///etc/passwd")));
        root->append(Value(foreign));
        return plist::encodeKeyedArchive(Value(root));
    }
    return QByteArray();
}

}  // namespace peer
