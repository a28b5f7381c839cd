#pragma once

// Operations on ordered lists: plist::Array and QList<T> alike (any container
// with size(), at(), insert(), removeAt() and append()). Elements are compared
// as the platform compares objects: property-list values, arrays and
// dictionaries by content, other shared objects (records) by identity.

#include "QKNotFound.h"
#include "plist/Value.h"

#include <QList>
#include <QString>

#include <memory>
#include <type_traits>
#include <utility>


namespace QKArrayCategories {

namespace detail {

template<class C>
using Element = std::decay_t<decltype(std::declval<const C &>().at(0))>;

inline bool equal(const plist::Value &a, const plist::Value &b) { return a == b; }
inline bool equal(const plist::DictionaryPtr &a, const plist::DictionaryPtr &b)
{
    return a == b || (a && b && *a == *b);
}
inline bool equal(const plist::ArrayPtr &a, const plist::ArrayPtr &b)
{
    return a == b || (a && b && *a == *b);
}
template<class T>
bool equal(const T &a, const T &b)
{
    return a == b;
}

inline bool identical(const plist::Value &a, const plist::Value &b)
{
    if (a.isArray() && b.isArray())
        return a.toArray() == b.toArray();
    if (a.isDictionary() && b.isDictionary())
        return a.toDictionary() == b.toDictionary();
    return false;
}
template<class T>
bool identical(const std::shared_ptr<T> &a, const std::shared_ptr<T> &b)
{
    return a == b;
}

inline plist::DictionaryPtr dictionaryOf(const plist::Value &element) { return element.toDictionary(); }
inline plist::DictionaryPtr dictionaryOf(const plist::DictionaryPtr &element) { return element; }

template<class C, class E>
qsizetype indexOfEqual(const C &c, const E &element)
{
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (equal(c.at(i), element))
            return i;
    }
    return -1;
}

}  // namespace detail

// YES when 0 <= index < count.
template<class C>
bool isValidIndex(const C &c, qint64 index)
{
    return index >= 0 && index < qint64(c.size());
}

// The index of the first element (a dictionary) whose value for the key equals
// the value; QKNotFound when none.
template<class C>
qint64 indexOfObjectMatchingUsingKey(const C &c, const plist::Value &value, const QString &key)
{
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (plist::DictionaryPtr d = detail::dictionaryOf(c.at(i)); d && d->value(key) == value)
            return qint64(i);
    }
    return QKNotFound;
}

// That element; nothing (an empty element) when none.
template<class C>
detail::Element<C> objectMatchingUsingKey(const C &c, const plist::Value &value, const QString &key)
{
    const qint64 index = indexOfObjectMatchingUsingKey(c, value, key);
    return index == QKNotFound ? detail::Element<C>() : c.at(qsizetype(index));
}

// The first element whose answer to the selector equals the value; nothing when none.
template<class C, class V, class F>
detail::Element<C> objectMatchingUsingSelector(const C &c, const V &value, F selector)
{
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (selector(c.at(i)) == value)
            return c.at(i);
    }
    return detail::Element<C>();
}

// Every element's answer to the selector, in order.
template<class C, class F>
auto arrayUsingSelector(const C &c, F selector)
{
    QList<std::decay_t<decltype(selector(c.at(0)))>> answers;
    answers.reserve(c.size());
    for (qsizetype i = 0; i < c.size(); ++i)
        answers.append(selector(c.at(i)));
    return answers;
}

// A copy without every element equal to one of other's.
template<class C>
C arrayByRemovingObjectsInArray(const C &c, const C &other)
{
    C result;
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (detail::indexOfEqual(other, c.at(i)) < 0)
            result.append(c.at(i));
    }
    return result;
}

template<class C>
C reverseArray(const C &c)
{
    C result;
    for (qsizetype i = c.size() - 1; i >= 0; --i)
        result.append(c.at(i));
    return result;
}

// YES when this very object (a shared record, array or dictionary) is an element.
template<class C, class E>
bool containsObjectIdenticalTo(const C &c, const E &object)
{
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (detail::identical(c.at(i), object))
            return true;
    }
    return false;
}

// The first element; nothing when empty.
template<class C>
detail::Element<C> firstObject(const C &c)
{
    return c.size() > 0 ? c.at(0) : detail::Element<C>();
}

// The element before the last; nothing when there are fewer than two.
template<class C>
detail::Element<C> penultimateObject(const C &c)
{
    return c.size() > 1 ? c.at(c.size() - 2) : detail::Element<C>();
}

// A new array in which every array and dictionary is copied at every level.
plist::ArrayPtr deepCopy(const plist::Array &array);
QList<plist::DictionaryPtr> deepCopy(const QList<plist::DictionaryPtr> &dictionaries);

// Inserts at the index when 0 <= index <= count; otherwise at the end (orEnd) or
// at 0. Returns the index used.
template<class C, class E>
qint64 insertObjectAtIndexOrEnd(C &c, const E &object, qint64 index, bool orEnd)
{
    if (index < 0 || index > qint64(c.size()))
        index = orEnd ? qint64(c.size()) : 0;
    c.insert(qsizetype(index), object);
    return index;
}

// Inserts the elements in order at index, index + 1, ...; an index past the end
// (or below 0) appends them.
template<class C>
void insertObjectsFromArrayAtIndex(C &c, const C &objects, qint64 index)
{
    if (index < 0 || index > qint64(c.size()))
        index = qint64(c.size());
    for (qsizetype i = 0; i < objects.size(); ++i)
        c.insert(qsizetype(index) + i, objects.at(i));
}

// Moves the elements to the index: an equal element already there is taken out
// first (an index behind it moves down by one), then all are inserted at the
// index, or appended when the index is no longer inside the array.
template<class C>
void insertOrMoveObjectsFromArrayAtIndex(C &c, const C &objects, qint64 index)
{
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const qsizetype found = detail::indexOfEqual(c, objects.at(i));
        if (found < 0)
            continue;
        c.removeAt(found);
        if (qint64(found) < index)
            --index;
    }
    if (isValidIndex(c, index))
        insertObjectsFromArrayAtIndex(c, objects, index);
    else
        insertObjectsFromArrayAtIndex(c, objects, qint64(c.size()));
}

// The elements moved to the end.
template<class C>
void addOrMoveObjectsFromArray(C &c, const C &objects)
{
    insertOrMoveObjectsFromArrayAtIndex(c, objects, QKNotFound);
}

// The elements at the indexes (read as 32-bit integers), in that order; an index
// outside the array is passed over.
template<class C, class Indexes>
C arrayWithIndexEnumerator(const C &c, const Indexes &indexes)
{
    C result;
    for (const auto &index : indexes) {
        const qint64 i = qint32(quint32(quint64(qint64(index)) & 0xffffffffu));
        if (isValidIndex(c, i))
            result.append(c.at(qsizetype(i)));
    }
    return result;
}

// Removes every element equal to one found at the indexes.
template<class C, class Indexes>
void removeObjectsFromIndexEnumerator(C &c, const Indexes &indexes)
{
    const C doomed = arrayWithIndexEnumerator(c, indexes);
    for (qsizetype i = c.size() - 1; i >= 0; --i) {
        if (detail::indexOfEqual(doomed, c.at(i)) >= 0)
            c.removeAt(i);
    }
}

}  // namespace QKArrayCategories
