#include "QKSortTermsData.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A text key with its first four UTF-16 units packed so that comparing the
// packed numbers orders like comparing those units; only ties look further.
struct TextKey {
    quint64 prefix;
    const QChar *data;
    qsizetype size;
    qsizetype position;
};

quint64 packedPrefix(QStringView text)
{
    quint64 prefix = 0;
    for (int i = 0; i < 4; ++i) {
        prefix <<= 16;
        if (i < text.size())
            prefix |= text[i].unicode();
    }
    return prefix;
}

bool textKeyLess(const TextKey &a, const TextKey &b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    if (a.size > 4 || b.size > 4) {
        // The first four units are equal (a shorter text is padded with zeros,
        // and a real zero unit there only ties, it never misorders).
        const qsizetype skip = std::min<qsizetype>({4, a.size, b.size});
        const int order = QStringView(a.data + skip, a.size - skip).compare(QStringView(b.data + skip, b.size - skip));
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

std::vector<qsizetype> qkSortedOrderOfTerms(const std::vector<QKSortTerm> &terms, bool caseSensitive)
{
    std::vector<qsizetype> order;
    order.reserve(terms.size());

    const bool allNumbers =
        std::all_of(terms.begin(), terms.end(), [](const QKSortTerm &term) { return term.isNumber(); });
    if (allNumbers) {
        std::vector<NumberKey> keys;
        keys.reserve(terms.size());
        for (size_t i = 0; i < terms.size(); ++i) {
            const double number = terms[i].number();
            // A NaN would break the ordering; it sorts first.
            keys.push_back({std::isnan(number) ? -std::numeric_limits<double>::infinity() : number, qsizetype(i)});
        }
        std::sort(keys.begin(), keys.end(), [](const NumberKey &a, const NumberKey &b) {
            return a.number < b.number || (a.number == b.number && a.position < b.position);
        });
        for (const NumberKey &key : keys)
            order.push_back(key.position);
        return order;
    }

    // Texts made here (folded case, numbers written out) live in this list; the
    // terms that are already the text to compare are used in place.
    std::vector<QString> made;
    made.reserve(terms.size());
    std::vector<TextKey> keys;
    keys.reserve(terms.size());
    for (size_t i = 0; i < terms.size(); ++i) {
        const QKSortTerm &term = terms[i];
        QStringView text;
        if (term.isString() && caseSensitive) {
            text = term.string();
        } else {
            QString owned = term.isString() ? term.string() : term.text();
            made.push_back(caseSensitive ? std::move(owned) : owned.toCaseFolded());
            text = made.back();
        }
        keys.push_back({packedPrefix(text), text.data(), text.size(), qsizetype(i)});
    }
    std::sort(keys.begin(), keys.end(), textKeyLess);
    for (const TextKey &key : keys)
        order.push_back(key.position);
    return order;
}
