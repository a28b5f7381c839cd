#include "QKSortTermsData.h"

#include "platform/ParallelPieces.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A text key: its first twelve UTF-16 units (case-folded when case is ignored)
// packed into three numbers that order like the units themselves, so most
// comparisons never look at the text; only ties compare the rest.
constexpr qsizetype kPrefixUnits = 12;

struct TextKey {
    quint64 prefix[3];
    const QChar *data;
    qsizetype size;
    qsizetype position;
};

char16_t foldedUnit(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + 32) : unit;
    return QChar::toCaseFolded(unit);
}

bool hasSurrogate(QStringView text, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (text[i].isSurrogate())
            return true;
    }
    return false;
}

void packPrefix(TextKey &key, QStringView text, bool fold)
{
    for (int word = 0; word < 3; ++word) {
        quint64 packed = 0;
        for (int unit = 0; unit < 4; ++unit) {
            const qsizetype at = word * 4 + unit;
            packed <<= 16;
            if (at < text.size()) {
                const char16_t c = text[at].unicode();
                packed |= fold ? foldedUnit(c) : c;
            }
        }
        key.prefix[word] = packed;
    }
}

// A shorter text is padded with zeros, so a tie of the prefixes means equal
// units as far as both go; a real zero unit there only ties, it never misorders.
template<Qt::CaseSensitivity cs>
bool textKeyLess(const TextKey &a, const TextKey &b)
{
    for (int word = 0; word < 3; ++word) {
        if (a.prefix[word] != b.prefix[word])
            return a.prefix[word] < b.prefix[word];
    }
    if (a.size > kPrefixUnits || b.size > kPrefixUnits) {
        const qsizetype skip = std::min<qsizetype>({kPrefixUnits, a.size, b.size});
        const int order = QStringView(a.data + skip, a.size - skip).compare(QStringView(b.data + skip, b.size - skip), cs);
        if (order != 0)
            return order < 0;
    } else if (a.size != b.size) {
        return a.size < b.size;
    }
    return a.position < b.position;
}

struct NumberKey {
    double number;
    qsizetype position;
};

}  // namespace

struct QKSortKeys::Keys {
    bool caseSensitive;
    // Numbers stay numbers while every term is one; the first text turns them into texts.
    bool texts = false;
    std::vector<NumberKey> numbers;
    std::vector<TextKey> keys;
    std::vector<QString> owned;  // the texts whose characters the keys point at
    qsizetype reserved = 0;
    size_t preparedStart = 0;  // where the run of prepared texts starts

    void addText(QString text, qsizetype position)
    {
        owned.push_back(std::move(text));
        keys.push_back(keyOf(owned.back(), position));
    }

    // Folds the text where its key needs that, then keys it.
    TextKey keyOf(QString &text, qsizetype position) const
    {
        if (!caseSensitive && hasSurrogate(text, std::min(text.size(), kPrefixUnits)))
            text = text.toCaseFolded();
        TextKey key{{0, 0, 0}, text.constData(), text.size(), position};
        packPrefix(key, text, !caseSensitive);
        return key;
    }

    void switchToTexts()
    {
        texts = true;
        owned.reserve(size_t(std::max<qsizetype>(reserved, qsizetype(numbers.size()))));
        keys.reserve(owned.capacity());
        for (const NumberKey &number : numbers)
            addText(qkSortNumberText(number.number), number.position);
        numbers.clear();
        numbers.shrink_to_fit();
    }

    qsizetype count() const { return qsizetype(texts ? keys.size() : numbers.size()); }
};

QKSortKeys::QKSortKeys(bool caseSensitive) : d(std::make_unique<Keys>())
{
    d->caseSensitive = caseSensitive;
}

QKSortKeys::~QKSortKeys()
{
    // A long sort's texts are let go of side by side.
    std::vector<QString> &owned = d->owned;
    parallel::forPieces(owned.size(), 8192, [&owned](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            owned[i] = QString();
    });
}

void QKSortKeys::reserve(qsizetype count)
{
    d->reserved = count;
    if (d->texts) {
        d->owned.reserve(size_t(count));
        d->keys.reserve(size_t(count));
    } else {
        d->numbers.reserve(size_t(count));
    }
}

void QKSortKeys::addString(QString text)
{
    if (!d->texts)
        d->switchToTexts();
    // The keys point at the texts' characters, which stay where they are when
    // the list of texts grows and moves the QString objects.
    d->addText(std::move(text), d->count());
}

void QKSortKeys::addStrings(std::vector<QString> &&texts)
{
    if (texts.empty())
        return;
    if (!d->texts)
        d->switchToTexts();
    // Each text is keyed where it will stay, side by side.
    const size_t start = d->owned.size();
    d->owned.resize(start + texts.size());
    d->keys.resize(start + texts.size());
    Keys &all = *d;
    parallel::forPieces(texts.size(), 8192, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            QString &text = all.owned[start + i];
            text = std::move(texts[i]);
            all.keys[start + i] = all.keyOf(text, qsizetype(start + i));
        }
    });
    texts.clear();
}

void QKSortKeys::prepareStrings(qsizetype count)
{
    if (!d->texts)
        d->switchToTexts();
    d->preparedStart = d->owned.size();
    d->owned.resize(d->preparedStart + size_t(count));
    d->keys.resize(d->preparedStart + size_t(count));
}

void QKSortKeys::setPreparedString(qsizetype place, QString text)
{
    const size_t at = d->preparedStart + size_t(place);
    QString &owned = d->owned[at];
    owned = std::move(text);
    d->keys[at] = d->keyOf(owned, qsizetype(at));
}

void QKSortKeys::addNumbers(const std::vector<double> &numbers)
{
    if (d->texts) {
        for (double number : numbers)
            addString(qkSortNumberText(number));
        return;
    }
    const size_t start = d->numbers.size();
    d->numbers.resize(start + numbers.size());
    NumberKey *keys = d->numbers.data() + start;
    parallel::forPieces(numbers.size(), 65536, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const double number = numbers[i];
            keys[i] = {std::isnan(number) ? -std::numeric_limits<double>::infinity() : number, qsizetype(start + i)};
        }
    });
}

void QKSortKeys::addNumber(double number)
{
    if (d->texts) {
        addString(qkSortNumberText(number));
        return;
    }
    // A NaN would break the ordering; it sorts first.
    d->numbers.push_back({std::isnan(number) ? -std::numeric_limits<double>::infinity() : number, d->count()});
}

void QKSortKeys::addTerm(const QKSortTerm &term)
{
    if (term.isNumber())
        addNumber(term.number());
    else
        addString(term.isString() ? term.string() : term.text());
}

qsizetype QKSortKeys::count() const
{
    return d->count();
}

std::vector<qsizetype> QKSortKeys::sortedOrder()
{
    std::vector<qsizetype> order;
    order.reserve(size_t(count()));
    if (!d->texts) {
        parallel::sort(d->numbers, [](const NumberKey &a, const NumberKey &b) {
            return a.number < b.number || (a.number == b.number && a.position < b.position);
        });
        for (const NumberKey &key : d->numbers)
            order.push_back(key.position);
        return order;
    }
    if (d->caseSensitive)
        parallel::sort(d->keys, textKeyLess<Qt::CaseSensitive>);
    else
        parallel::sort(d->keys, textKeyLess<Qt::CaseInsensitive>);
    for (const TextKey &key : d->keys)
        order.push_back(key.position);
    return order;
}

std::vector<qsizetype> qkSortedOrderOfTerms(const std::vector<QKSortTerm> &terms, bool caseSensitive)
{
    QKSortKeys keys(caseSensitive);
    keys.reserve(qsizetype(terms.size()));
    for (const QKSortTerm &term : terms)
        keys.addTerm(term);
    return keys.sortedOrder();
}
