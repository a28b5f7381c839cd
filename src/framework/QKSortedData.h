#pragma once

// An ordered array of objects kept together with the criteria that order it.
// The objects are property-list values; the array is a shared container, and
// setSortedArray() keeps a one-level copy (the objects themselves are shared).

#include "QKNotFound.h"
#include "QKSortCriteriaData.h"
#include "plist/Value.h"

#include <QList>

#include <memory>


class QKSortedData {
public:
    // An empty array and default criteria.
    QKSortedData();
    // The array (an empty one when none is given) and the criteria (when none
    // are given, new criteria of the class's own kind, see newSortCriteria()).
    QKSortedData(const plist::ArrayPtr &array, const QKSortCriteriaDataPtr &criteria);
    virtual ~QKSortedData();

    QKSortedData(const QKSortedData &) = delete;
    QKSortedData &operator=(const QKSortedData &) = delete;

    static std::shared_ptr<QKSortedData> sortedData();
    // A new object with the array and criteria, sorted.
    static std::shared_ptr<QKSortedData> sortedDataWithArrayCriteria(const plist::ArrayPtr &array,
                                                                     const QKSortCriteriaDataPtr &criteria);

    // New criteria of the class the default criteria are of (the class's
    // sortCriteriaClass): QKSortCriteriaData here; subclasses answer their own.
    virtual QKSortCriteriaDataPtr newSortCriteria() const;

    // Sorts the objects by their own comparison (strings, numbers, dates), then
    // reverseIfNeeded(). Answers YES.
    virtual bool sort();
    // Reverses the array when the criteria say descending; answers that flag.
    bool reverseIfNeeded();

    qsizetype count() const;
    bool isValidIndex(qint64 index) const;
    // The object, or nothing (a null value) when the index is not valid.
    plist::Value objectAtIndex(qint64 index) const;
    // The index of the first object equal to it (deep equality); QKNotFound when
    // none is or no object is given.
    qint64 indexOfObject(const plist::Value &object) const;
    // The objects in order (a copy of the list; the objects are shared).
    QList<plist::Value> objectEnumerator() const;

    // The array itself.
    plist::ArrayPtr sortedArray() const { return m_sortedArray; }
    // Replaces it by a one-level copy of the given one (nothing: an empty array).
    virtual void setSortedArray(const plist::ArrayPtr &array);

    // Never nothing: without criteria of its own the object makes default ones.
    QKSortCriteriaDataPtr criteria() const;
    // Replaces them (no copy); nothing brings back default criteria.
    void setCriteria(const QKSortCriteriaDataPtr &criteria);

protected:
    plist::ArrayPtr m_sortedArray;

private:
    mutable QKSortCriteriaDataPtr m_criteria;
};

using QKSortedDataPtr = std::shared_ptr<QKSortedData>;
