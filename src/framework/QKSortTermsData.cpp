#include "QKSortTermsData.h"

#include "platform/ParallelPieces.h"

#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A text key: its first twelve UTF-16 units (case-folded when case is ignored)
// packed into three numbers that order like the units themselves, so most
// comparisons never look at the text; only ties compare the rest.
constexpr qsizetype kPrefixUnits = 12;

// A key whose text is still only its UTF-8 bytes has no characters yet (data
// null); its text is longer than the prefix.
struct TextKey {
    quint64 prefix[3];
    const QChar *data;
    qsizetype size;
    qsizetype position;
};

// Enough bytes for the first twelve units of any UTF-8 text: no character takes more than four.
constexpr qsizetype kPrefixBytes = 4 * kPrefixUnits;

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

// The next twelve units of a text still held as UTF-8 as its key's prefix,
// from the byte where the last ones ended (the key's size while it has no
// characters), which then moves past them. Not where fewer than thirteen
// characters are left or one of the twelve is outside the BMP: such a text is
// compared decoded, as a whole.
bool packUtf8Chunk(TextKey &key, const QByteArray &utf8, bool fold)
{
    const qsizetype at = key.size;
    if (utf8.size() - at <= kPrefixBytes)
        return false;
    // The bytes are a string's exact UTF-8 (so held), and there are more than a
    // chunk's worth of them: decoded here, with nothing allocated.
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.constData() + at);
    char16_t units[kPrefixUnits];
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < kPrefixUnits; ++i) {
        const unsigned char c = p[bytes];
        if (c < 0x80) {
            units[i] = c;
            bytes += 1;
        } else if (c < 0xE0) {
            units[i] = char16_t(((c & 0x1F) << 6) | (p[bytes + 1] & 0x3F));
            bytes += 2;
        } else if (c < 0xF0) {
            units[i] = char16_t(((c & 0x0F) << 12) | ((p[bytes + 1] & 0x3F) << 6) | (p[bytes + 2] & 0x3F));
            if (QChar::isSurrogate(units[i]))
                return false;
            bytes += 3;
        } else {
            return false;
        }
    }
    packPrefix(key, QStringView(units, kPrefixUnits), fold);
    key.size = at + bytes;
    return true;
}

bool samePrefix(const TextKey &a, const TextKey &b)
{
    return a.prefix[0] == b.prefix[0] && a.prefix[1] == b.prefix[1] && a.prefix[2] == b.prefix[2];
}

bool prefixLess(const TextKey &a, const TextKey &b)
{
    for (int word = 0; word < 3; ++word) {
        if (a.prefix[word] != b.prefix[word])
            return a.prefix[word] < b.prefix[word];
    }
    return a.position < b.position;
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
    // The bytes of the texts given as UTF-8 and not yet decoded, by the keys' positions.
    std::vector<QByteArray> utf8;
    std::atomic<bool> someUtf8 = false;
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
    std::vector<QByteArray> &utf8 = d->utf8;
    parallel::forPieces(owned.size(), 8192, [&owned, &utf8](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            owned[i] = QString();
            if (i < utf8.size())
                utf8[i] = QByteArray();
        }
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

void QKSortKeys::prepareStrings(qsizetype count, bool someAsUtf8)
{
    if (!d->texts)
        d->switchToTexts();
    d->preparedStart = d->owned.size();
    d->owned.resize(d->preparedStart + size_t(count));
    d->keys.resize(d->preparedStart + size_t(count));
    if (someAsUtf8)
        d->utf8.resize(d->owned.size());
}

void QKSortKeys::setPreparedString(qsizetype place, QString text)
{
    const size_t at = d->preparedStart + size_t(place);
    QString &owned = d->owned[at];
    owned = std::move(text);
    d->keys[at] = d->keyOf(owned, qsizetype(at));
}

void QKSortKeys::setPreparedUtf8(qsizetype place, const QByteArray &utf8)
{
    const size_t at = d->preparedStart + size_t(place);
    TextKey key{{0, 0, 0}, nullptr, 0, qsizetype(at)};
    if (packUtf8Chunk(key, utf8, !d->caseSensitive)) {
        d->keys[at] = key;
        d->utf8[at] = utf8;
        d->someUtf8.store(true, std::memory_order_relaxed);
        return;
    }
    setPreparedString(place, QString::fromUtf8(utf8));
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
    if (d->someUtf8.load())
        sortByPrefixThenTies();
    else if (d->caseSensitive)
        parallel::sort(d->keys, textKeyLess<Qt::CaseSensitive>);
    else
        parallel::sort(d->keys, textKeyLess<Qt::CaseInsensitive>);
    for (const TextKey &key : d->keys)
        order.push_back(key.position);
    return order;
}

// The order textKeyLess gives, without decoding the texts given as UTF-8 that
// it need not: the keys by their prefixes, then each run of keys that share
// theirs by the next twelve units of each, and so on, until every run is
// settled. A run that a chunk cannot go on (a text shorter than the next
// chunk, a character outside the BMP, a text given decoded) is sorted whole,
// its texts decoded: keys that agree on every unit before compare as textKeyLess
// compares them by their texts as a whole.
void QKSortKeys::sortByPrefixThenTies()
{
    std::vector<TextKey> &keys = d->keys;
    parallel::sort(keys, prefixLess);
    using Run = std::pair<size_t, size_t>;
    const auto tiesIn = [&keys](size_t from, size_t to, std::vector<Run> &ties) {
        while (from < to) {
            size_t end = from + 1;
            while (end < to && samePrefix(keys[from], keys[end]))
                ++end;
            if (end - from > 1)
                ties.emplace_back(from, end);
            from = end;
        }
    };
    std::vector<Run> ties;
    tiesIn(0, keys.size(), ties);
    Keys &all = *d;
    const bool fold = !all.caseSensitive;
    const Qt::CaseSensitivity cs = all.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto wholeLess = [cs](const TextKey &a, const TextKey &b) {
        const int order = QStringView(a.data, a.size).compare(QStringView(b.data, b.size), cs);
        return order != 0 ? order < 0 : a.position < b.position;
    };
    parallel::forPieces(ties.size(), 64, [&](size_t first, size_t last) {
        std::vector<Run> pending(ties.begin() + qsizetype(first), ties.begin() + qsizetype(last));
        std::vector<TextKey> next;
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            next.assign(keys.begin() + qsizetype(from), keys.begin() + qsizetype(to));
            bool chunked = true;
            for (TextKey &key : next) {
                if (key.data || !packUtf8Chunk(key, all.utf8[size_t(key.position)], fold)) {
                    chunked = false;
                    break;
                }
            }
            if (chunked) {
                std::sort(next.begin(), next.end(), prefixLess);
                std::copy(next.begin(), next.end(), keys.begin() + qsizetype(from));
                tiesIn(from, to, pending);
                continue;
            }
            for (size_t i = from; i < to; ++i) {
                TextKey &key = keys[i];
                if (key.data)
                    continue;
                const size_t at = size_t(key.position);
                all.owned[at] = QString::fromUtf8(std::exchange(all.utf8[at], QByteArray()));
                key.data = all.owned[at].constData();
                key.size = all.owned[at].size();
            }
            std::sort(keys.begin() + qsizetype(from), keys.begin() + qsizetype(to), wholeLess);
        }
    });
}

std::vector<qsizetype> qkSortedOrderOfTerms(const std::vector<QKSortTerm> &terms, bool caseSensitive)
{
    QKSortKeys keys(caseSensitive);
    keys.reserve(qsizetype(terms.size()));
    for (const QKSortTerm &term : terms)
        keys.addTerm(term);
    return keys.sortedOrder();
}
