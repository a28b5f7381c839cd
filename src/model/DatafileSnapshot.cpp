#include "DatafileSnapshot.h"

#include "platform/ParallelPieces.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kRecords = QStringLiteral("Records");
const QString kCatalog = QStringLiteral("Catalog");

// Records copied by one piece of the work; pieces are shared out to threads.
constexpr size_t recordsPerPart = 2048;
constexpr size_t maximumParts = 64;

// Runs work(part, from, to) for each part of [0, count), the parts side by side.
template<class Work>
void inParts(size_t count, size_t parts, Work work)
{
    parallel::forPieces(parts, 1, [&](size_t first, size_t last) {
        for (size_t p = first; p < last; ++p)
            work(p, count * p / parts, count * (p + 1) / parts);
    });
}

// Copies values on one thread. A text that the record before held in the same
// place (the user names, the field identifiers, a repeated value) is given from
// a copy of this thread's own: the threads then neither count references of
// one shared text at once nor read it, which is most of what copying costs.
class Copier {
public:
    plist::Value copy(const plist::Value &value, size_t slot)
    {
        if (const QString *text = value.stringIf())
            return plist::Value(local(*text, at(m_values, slot)));
        if (const plist::Dictionary *d = value.dictionaryIf())
            return plist::Value(copyDictionary(*d));
        return value.deepCopy();
    }

private:
    struct Slot {
        const QChar *source = nullptr;
        qsizetype size = -1;
        bool made = false;
        QString copy;
    };

    static Slot &at(std::vector<Slot> &slots, size_t i)
    {
        if (i >= slots.size())
            slots.resize(i + 1);
        return slots[i];
    }

    static QString local(const QString &text, Slot &slot)
    {
        if (text.constData() == slot.source && text.size() == slot.size) {
            if (!slot.made) {
                slot.copy = QString(text.constData(), text.size());
                slot.made = true;
            }
            return slot.copy;
        }
        slot = {text.constData(), text.size(), false, QString()};
        return text;
    }

    // A record's fields: a key or text in the same position as the record before's comes from here.
    plist::DictionaryPtr copyDictionary(const plist::Dictionary &d)
    {
        std::vector<plist::Dictionary::Entry> entries;
        entries.reserve(d.entries().size());
        size_t i = 0;
        for (const auto &[key, value] : d) {
            const QString *text = value.stringIf();
            entries.emplace_back(local(key, at(m_keys, i)),
                                 text ? plist::Value(local(*text, at(m_texts, i))) : value.deepCopy());
            ++i;
        }
        return plist::Dictionary::fromEntries(std::move(entries));
    }

    std::vector<Slot> m_values;
    std::vector<Slot> m_keys;
    std::vector<Slot> m_texts;
};

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the writer writes the two alike: of one kind all the way down (equal
// numbers of two kinds are written differently) and equal in it.
bool sameStored(const plist::Value &a, const plist::Value &b)
{
    const plist::Kind kind = a.kind();
    if (kind != b.kind())
        return false;
    switch (kind) {
    case plist::Kind::Null:
        return true;
    case plist::Kind::Bool:
        return a.toBool() == b.toBool();
    case plist::Kind::Integer:
        return a.isUnsignedInteger() == b.isUnsignedInteger() &&
               (a.isUnsignedInteger() ? a.toUnsigned() == b.toUnsigned() : a.toInteger() == b.toInteger());
    case plist::Kind::Real:
        return sameBits(a.toReal(), b.toReal());
    case plist::Kind::Date:
        return sameBits(a.toDate().secondsSinceReference, b.toDate().secondsSinceReference);
    case plist::Kind::String: {
        const QString &x = *a.stringIf(), &y = *b.stringIf();
        return (x.constData() == y.constData() && x.size() == y.size()) || x == y;
    }
    case plist::Kind::Data: {
        const QByteArray &x = *a.dataIf(), &y = *b.dataIf();
        return (x.constData() == y.constData() && x.size() == y.size()) || x == y;
    }
    case plist::Kind::Array: {
        const plist::Array *x = a.arrayIf(), *y = b.arrayIf();
        if (x == y)
            return true;
        if (x->size() != y->size())
            return false;
        for (qsizetype i = 0; i < x->size(); ++i)
            if (!sameStored(x->at(i), y->at(i)))
                return false;
        return true;
    }
    case plist::Kind::Dictionary: {
        const plist::Dictionary *x = a.dictionaryIf(), *y = b.dictionaryIf();
        if (x == y)
            return true;
        if (x->size() != y->size())
            return false;
        // The writer sorts the keys: the order they were put in does not matter.
        const auto &xs = x->entries(), &ys = y->entries();
        for (size_t i = 0; i < xs.size(); ++i) {
            const plist::Value *other = xs[i].first == ys[i].first ? &ys[i].second : y->find_ptr(xs[i].first);
            if (!other || !sameStored(xs[i].second, *other))
                return false;
        }
        return true;
    }
    }
    return false;
}

}  // namespace

DatafileSnapshot::DatafileSnapshot(const plist::DictionaryPtr &settings, const plist::ArrayPtr &catalog,
                                   const DatafileRecordsData &records)
    : m_settings(settings ? settings->deepCopy() : plist::Dictionary::make())
{
    const auto &entries = records.entries();
    std::vector<const DatafileRecordsData::Entry *> order;
    order.reserve(entries.size());
    for (const auto &entry : entries)
        order.push_back(&entry);
    const size_t count = order.size();
    const size_t items = catalog ? size_t(catalog->size()) : 0;
    const size_t parts = std::clamp<size_t>(std::max(count, items) / recordsPerPart, 1, maximumParts);
    m_records.resize(count);
    m_parts.resize(parts);
    QList<plist::Value> catalogItems(static_cast<qsizetype>(items));
    plist::Value *catalogSlots = catalogItems.data();
    inParts(count, parts, [&](size_t p, size_t from, size_t to) {
        Part &part = m_parts[p];
        part.values.reserve((to - from) * 16);
        plist::BorrowedEntries borrowed;
        std::vector<const QString *> lastKeys;
        Copier copier;
        for (size_t i = from; i < to; ++i) {
            borrowed.clear();
            order[i]->second->borrowStoredEntries(borrowed);
            bool sameKeys = !part.keys.empty() && borrowed.size() == lastKeys.size();
            for (size_t k = 0; sameKeys && k < borrowed.size(); ++k)
                sameKeys = borrowed[k].first == lastKeys[k];
            if (!sameKeys) {
                lastKeys.clear();
                Keys &keys = part.keys.emplace_back();
                for (const auto &[key, value] : borrowed) {
                    lastKeys.push_back(key);
                    keys.push_back(*key);
                }
            }
            m_records[i] = {order[i]->first, &part.keys.back(), part.values.size(), p};
            for (size_t k = 0; k < borrowed.size(); ++k)
                part.values.push_back(copier.copy(*borrowed[k].second, k));
        }
        // The catalog's entries are shared out the same way.
        Copier catalogCopier;
        for (size_t i = items * p / parts, end = items * (p + 1) / parts; i < end; ++i)
            catalogSlots[i] = catalogCopier.copy(catalog->at(qsizetype(i)), 0);
    });
    m_catalog = plist::Array::make(std::move(catalogItems));
}

DatafileSnapshot::~DatafileSnapshot()
{
    const size_t parts = m_parts.size();
    const size_t items = size_t(m_catalog->size());
    plist::Value *catalogSlots = m_catalog->items().data();
    inParts(parts, parts, [&](size_t p, size_t, size_t) {
        m_parts[p] = Part();
        for (size_t i = items * p / parts, end = items * (p + 1) / parts; i < end; ++i)
            catalogSlots[i] = plist::Value();
    });
}

plist::Value DatafileSnapshot::root() const
{
    auto root = plist::Dictionary::make();
    root->insert(kSettings, plist::Value(m_settings));
    root->insert(kRecords, plist::Value(m_placeholder));
    root->insert(kCatalog, plist::Value(m_catalog));
    return plist::Value(root);
}

plist::DeferredDictionary DatafileSnapshot::deferred() const
{
    plist::DeferredDictionary deferred;
    deferred.placeholder = m_placeholder.get();
    deferred.count = m_records.size();
    deferred.keyAt = [this](size_t i) -> const QString & { return m_records[i].key; };
    deferred.entriesAt = [this](size_t i, plist::BorrowedEntries &into) {
        const Record &r = m_records[i];
        const plist::Value *values = m_parts[r.part].values.data() + r.first;
        for (size_t k = 0; k < r.keys->size(); ++k)
            into.emplace_back(&(*r.keys)[k], values + k);
    };
    return deferred;
}

QList<QByteArray> DatafileSnapshot::xmlPieces() const
{
    return plist::writeXmlPieces(root(), deferred());
}

bool DatafileSnapshot::holdsTheSameAs(const DatafileSnapshot &other) const
{
    const size_t count = m_records.size();
    const size_t items = size_t(m_catalog->size());
    if (count != other.m_records.size() || items != size_t(other.m_catalog->size()) ||
        !sameStored(plist::Value(m_settings), plist::Value(other.m_settings)))
        return false;
    std::atomic<bool> same = true;
    const size_t longer = std::max(count, items);
    parallel::forPieces(longer, recordsPerPart, [&](size_t from, size_t to) {
        // Runs of records share their keys in each picture: those are compared once a run.
        const Keys *lastKeys = nullptr, *lastOtherKeys = nullptr;
        for (size_t i = std::min(from, count), end = std::min(to, count); i < end; ++i) {
            if (!same.load(std::memory_order_relaxed))
                return;
            const Record &a = m_records[i], &b = other.m_records[i];
            if (a.key != b.key)
                return same.store(false);
            if (a.keys != lastKeys || b.keys != lastOtherKeys) {
                if (*a.keys != *b.keys)
                    return same.store(false);
                lastKeys = a.keys;
                lastOtherKeys = b.keys;
            }
            const plist::Value *x = m_parts[a.part].values.data() + a.first;
            const plist::Value *y = other.m_parts[b.part].values.data() + b.first;
            for (size_t k = 0; k < a.keys->size(); ++k)
                if (!sameStored(x[k], y[k]))
                    return same.store(false);
        }
        for (size_t i = std::min(from, items), end = std::min(to, items); i < end; ++i) {
            if (!same.load(std::memory_order_relaxed))
                return;
            if (!sameStored(m_catalog->at(qsizetype(i)), other.m_catalog->at(qsizetype(i))))
                return same.store(false);
        }
    });
    return same.load();
}

bool DatafileSnapshot::writeXmlFile(const QString &path, QString *error) const
{
    return plist::writeXmlFile(path, root(), deferred(), error);
}
