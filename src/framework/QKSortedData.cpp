/*
 * Reorders a list by keys taken from its values and, when the criteria say descending, turns the
 * result round. Each value becomes a QKSortTerm, qkSortedOrderOfTerms() answers with positions,
 * and the list is rebuilt from those. Lookups read the list as it stands, so an index holds only
 * until the next sort, reversal or replacement.
 */
#include "QKSortedData.h"

#include "QKSortTermsData.h"


QKSortedData::QKSortedData() : QKSortedData(nullptr, nullptr) {}

QKSortedData::QKSortedData(const plist::ArrayPtr &array, const QKSortCriteriaDataPtr &criteria)
    : m_sortedArray(array ? array->mutableCopy() : plist::Array::make()), m_criteria(criteria)
{
}

QKSortedData::~QKSortedData() = default;

std::shared_ptr<QKSortedData> QKSortedData::sortedData()
{
    return std::make_shared<QKSortedData>();
}

std::shared_ptr<QKSortedData> QKSortedData::sortedDataWithArrayCriteria(const plist::ArrayPtr &array,
                                                                        const QKSortCriteriaDataPtr &criteria)
{
    auto sorted = std::make_shared<QKSortedData>(array, criteria);
    sorted->sort();
    return sorted;
}

QKSortCriteriaDataPtr QKSortedData::newSortCriteria() const
{
    return QKSortCriteriaData::criteria();
}

bool QKSortedData::sort()
{
    std::vector<QKSortTerm> terms;
    terms.reserve(size_t(m_sortedArray->size()));
    for (const plist::Value &object : *m_sortedArray)
        terms.push_back(QKSortTerm::fromValue(object));
    // Case counts here, unlike in QKSortTermsData::sort(). If order[0] is 2, the value now at
    // index 2 comes first.
    const std::vector<qsizetype> order = qkSortedOrderOfTerms(terms, true);
    QList<plist::Value> sorted;
    sorted.reserve(m_sortedArray->size());
    for (qsizetype position : order)
        sorted.append(m_sortedArray->at(position));
    // The container stays the same, so a pointer taken earlier from sortedArray() sees the new
    // order.
    m_sortedArray->items() = std::move(sorted);
    reverseIfNeeded();
    return true;
}

bool QKSortedData::reverseIfNeeded()
{
    const bool descending = criteria()->descending();
    // This flips whatever order it finds, so a second call on its own undoes the first. Equal
    // values are flipped too.
    if (descending) {
        const QList<plist::Value> &items = m_sortedArray->items();
        m_sortedArray->items() = QList<plist::Value>(items.crbegin(), items.crend());
    }
    return descending;
}

qsizetype QKSortedData::count() const
{
    return m_sortedArray->size();
}

bool QKSortedData::isValidIndex(qint64 index) const
{
    return index >= 0 && index < qint64(count());
}

plist::Value QKSortedData::objectAtIndex(qint64 index) const
{
    return isValidIndex(index) ? m_sortedArray->at(qsizetype(index)) : plist::Value();
}

qint64 QKSortedData::indexOfObject(const plist::Value &object) const
{
    if (object.isNull())
        return QKNotFound;
    const qsizetype index = m_sortedArray->indexOf(object);
    return index < 0 ? QKNotFound : qint64(index);
}

QList<plist::Value> QKSortedData::objectEnumerator() const
{
    return m_sortedArray->items();
}

void QKSortedData::setSortedArray(const plist::ArrayPtr &array)
{
    m_sortedArray = array ? array->mutableCopy() : plist::Array::make();
}

QKSortCriteriaDataPtr QKSortedData::criteria() const
{
    // Made on first need because a virtual call in the constructor would not reach a subclass's
    // newSortCriteria().
    if (!m_criteria)
        m_criteria = newSortCriteria();
    return m_criteria;
}

void QKSortedData::setCriteria(const QKSortCriteriaDataPtr &criteria)
{
    m_criteria = criteria;
}
