#pragma once

// Terms paired with the objects they stand for, sorted by term; the objects are
// then handed back in the new order.
//
// The sort is stable (pairs whose terms compare the same keep their order) and
// looks at each term once to make its key: when every term is a number the keys
// are the numbers, otherwise every term compares as text (a number by its text,
// nothing as the empty string), ignoring case unless asked otherwise.

#include "Log.h"
#include "QKSortTerm.h"
#include "plist/Value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// The keys of one sort, made as the terms come (each term is looked at once,
// while it is at hand): numbers as they are, texts with their first units
// packed so that most comparisons never look at the text again.
class QKSortKeys {
public:
    explicit QKSortKeys(bool caseSensitive);
    ~QKSortKeys();
    QKSortKeys(const QKSortKeys &) = delete;
    QKSortKeys &operator=(const QKSortKeys &) = delete;

    void reserve(qsizetype count);
    void addString(QString text);
    // The same for each of a long run of texts, in order (the vector is emptied).
    void addStrings(std::vector<QString> &&texts);
    void addNumber(double number);
    // The same for each of a long run of numbers, in order.
    void addNumbers(const std::vector<double> &numbers);
    // Room for a run of count texts after the terms there are, then each text
    // of the run given by its place in it, from any thread, each place once:
    // a text is keyed while the work that made it still has it at hand.
    void prepareStrings(qsizetype count, bool someAsUtf8 = false);
    void setPreparedString(qsizetype place, QString text);
    // The same for a text given as its exact UTF-8 bytes, as plist::Value holds
    // a string so (when prepared someAsUtf8),
    // which are kept and decoded whole only if the text's first units tie with
    // another's: a sort of long texts held so needs no second copy of them all.
    void setPreparedUtf8(qsizetype place, const QByteArray &utf8);
    void addTerm(const QKSortTerm &term);
    qsizetype count() const;

    // The stable ascending order: result[i] is the position, in the order the
    // terms were added, of the i-th term in sorted order.
    std::vector<qsizetype> sortedOrder();

private:
    void sortByPrefixThenTies();

    struct Keys;
    std::unique_ptr<Keys> d;
};

// The same for a list of terms.
std::vector<qsizetype> qkSortedOrderOfTerms(const std::vector<QKSortTerm> &terms, bool caseSensitive);

namespace qksort {

template<class T>
bool isMissing(const T &object)
{
    if constexpr (std::is_same_v<T, plist::Value>)
        return object.isNull();
    else if constexpr (std::is_same_v<T, QString>)
        return object.isNull();
    else if constexpr (std::is_pointer_v<T> || std::is_constructible_v<bool, const T &>)
        return !object;
    else
        return false;
}

template<class T>
QString describe(const T &object)
{
    if constexpr (std::is_same_v<T, plist::Value>)
        return object.debugString();
    else if constexpr (std::is_same_v<T, QString>)
        return object;
    else
        return QStringLiteral("<object>");
}

}  // namespace qksort

// One term and its object.
template<class T>
class QKSortTermsBitData {
public:
    QKSortTermsBitData() = default;
    QKSortTermsBitData(QKSortTerm term, T object) : m_term(std::move(term)), m_object(std::move(object)) {}

    static QKSortTermsBitData sortTermWithTermObject(QKSortTerm term, T object)
    {
        return QKSortTermsBitData(std::move(term), std::move(object));
    }

    const QKSortTerm &term() const { return m_term; }
    void setTerm(QKSortTerm term) { m_term = std::move(term); }
    const T &object() const { return m_object; }
    void setObject(T object) { m_object = std::move(object); }
    // Move the term or the object out, leaving nothing behind.
    QKSortTerm takeTerm() { return std::exchange(m_term, QKSortTerm()); }
    T takeObject() { return std::exchange(m_object, T{}); }

    // The comparison of the two terms (-1, 0, 1); the same when this term is nothing.
    int compare(const QKSortTermsBitData &other) const { return m_term.compare(other.m_term); }
    // Ignoring case when this term is a string, else compare().
    int caseInsensitiveCompare(const QKSortTermsBitData &other) const
    {
        return m_term.caseInsensitiveCompare(other.m_term);
    }

    QString description() const
    {
        return QStringLiteral("QKSortTermsBitData: term = \"%1\", object = \"%2\"")
            .arg(m_term.text(), qksort::describe(m_object));
    }

private:
    QKSortTerm m_term;
    T m_object{};
};

template<class T>
class QKSortTermsData {
public:
    using Bit = QKSortTermsBitData<T>;

    QKSortTermsData() = default;
    static std::shared_ptr<QKSortTermsData> sortTerms() { return std::make_shared<QKSortTermsData>(); }

    // Appends a pair; a missing term or object is a programming error.
    void addTermForObject(QKSortTerm term, T object)
    {
        QK_ASSERT(!term.isNull(), QStringLiteral("-addTerm:forObject: -- The term is missing."),
                  QStringLiteral("QKSortTermsData"), 144);
        QK_ASSERT(!qksort::isMissing(object), QStringLiteral("-addTerm:forObject: -- The object is missing."),
                  QStringLiteral("QKSortTermsData"), 145);
        m_collection.push_back(Bit(std::move(term), std::move(object)));
    }

    // Appends the pairs (term i, object i); both lists must be of one length.
    void addTermsFromArrayForObjectsFromArray(const QList<QKSortTerm> &terms, const QList<T> &objects)
    {
        QK_ASSERT(terms.size() == objects.size(),
                  QStringLiteral("-addTermsFromArray:forObjectsFromArray: -- The number of terms and objects does not "
                                 "match."),
                  QStringLiteral("QKSortTermsData"), 163);
        m_collection.reserve(m_collection.size() + size_t(terms.size()));
        for (qsizetype i = 0; i < terms.size(); ++i)
            addTermForObject(terms.at(i), objects.at(i));
    }

    void reserve(qsizetype count) { m_collection.reserve(size_t(count)); }
    qsizetype count() const { return qsizetype(m_collection.size()); }

    bool sort() { return sortCaseSensitive(false); }

    // Sorts the pairs in place by term, with case or ignoring it. Answers YES.
    bool sortCaseSensitive(bool caseSensitive)
    {
        std::vector<QKSortTerm> terms;
        terms.reserve(m_collection.size());
        for (Bit &bit : m_collection)
            terms.push_back(bit.takeTerm());
        const std::vector<qsizetype> order = qkSortedOrderOfTerms(terms, caseSensitive);
        std::vector<Bit> sorted;
        sorted.reserve(m_collection.size());
        for (qsizetype position : order)
            sorted.push_back(Bit(std::move(terms[size_t(position)]), m_collection[size_t(position)].takeObject()));
        m_collection = std::move(sorted);
        return true;
    }

    QList<QKSortTerm> terms() const
    {
        QList<QKSortTerm> result;
        result.reserve(count());
        for (const Bit &bit : m_collection)
            result.append(bit.term());
        return result;
    }

    QList<T> objects() const
    {
        QList<T> result;
        result.reserve(count());
        for (const Bit &bit : m_collection)
            result.append(bit.object());
        return result;
    }

    // Each object's term is termSelector(object); the objects sorted by term, ignoring case.
    static QList<T> sortObjectsFromArrayUsingTermSelectorStatic(const QList<T> &objects,
                                                                const std::function<QKSortTerm(const T &)> &termSelector)
    {
        QKSortTermsData terms;
        return terms.sortObjectsFromArrayUsingTermSelector(objects, termSelector);
    }

    QList<T> sortObjectsFromArrayUsingTermSelector(const QList<T> &objects,
                                                   const std::function<QKSortTerm(const T &)> &termSelector)
    {
        reserve(count() + objects.size());
        for (const T &object : objects)
            addTermForObject(termSelector(object), object);
        sort();
        return this->objects();
    }

    QString description() const
    {
        QStringList lines;
        for (const Bit &bit : m_collection)
            lines.append(bit.description());
        return QStringLiteral("QKSortTermsData: collection contains %1 terms:\n%2")
            .arg(count())
            .arg(lines.join(QLatin1Char('\n')));
    }

private:
    std::vector<Bit> m_collection;
};
