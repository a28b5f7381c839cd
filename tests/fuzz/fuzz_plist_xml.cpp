// The XML property-list reader on arbitrary bytes. Whatever it accepts must write
// out, read back and write out again to the very same text, in both forms; what
// we write reads back with nothing replaced and no keys merged. Read with the
// strings of a key held as UTF-8, it writes the same text. Read in pieces with
// the children of its "Records" handed to a taker as they are read, the taker
// has each child once, in order, and the tree is the plain read's but for them.

#include "plist/PropertyList.h"
#include "plist/Tuning.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

class KeepingTaker final : public plist::ChildTaker {
public:
    std::deque<std::vector<plist::Dictionary::Entry>> pieces;

    int newPiece() override
    {
        pieces.emplace_back();
        return int(pieces.size()) - 1;
    }
    void take(int piece, const QString &key, plist::Value &child) override
    {
        pieces[size_t(piece)].emplace_back(key, child);
        child = plist::Value();
    }
    void dropPiece(int piece) override { pieces[size_t(piece)].clear(); }

    plist::Dictionary handed() const
    {
        plist::Dictionary all;
        for (const auto &piece : pieces)
            for (const auto &[key, child] : piece)
                all.appendUnchecked(key, child);
        all.collapseDuplicateKeys();
        return all;
    }
};

void checkTaken(const QByteArray &bytes, const plist::Value &plain)
{
    KeepingTaker taker;
    plist::ReadOptions taking;
    taking.takenKey = QStringLiteral("Records");
    taking.taker = &taker;
    const std::size_t threshold = plist::tuning::parallelReadBytes.exchange(256);
    auto taken = plist::readXml(bytes, nullptr, nullptr, taking);
    plist::tuning::parallelReadBytes = threshold;
    if (!taken)
        std::abort();
    // Taken or not, a later "Records" that is no dictionary is the root's.
    const plist::DictionaryPtr records =
        taker.claims() == 1 ? plain.toDictionary()->dictionary(QStringLiteral("Records")) : nullptr;
    if (records) {
        if (taker.handed() != *records)
            std::abort();
        taken->toDictionary()->insert(QStringLiteral("Records"), plist::Value(records));
    }
    if (*taken != plain)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto value = plist::readXml(bytes);
    if (!value)
        return 0;
    const QByteArray once = plist::writeXml(*value);
    if (once.isEmpty())
        std::abort();
    plist::ReadNotes notes;
    const auto again = plist::readXml(once, nullptr, &notes);
    if (!again || plist::writeXml(*again) != once || notes.replacedCharacters || notes.collidingKeys)
        std::abort();
    const auto binary = plist::readBinary(plist::writeBinary(*value));
    if (!binary || plist::writeXml(*binary) != once)
        std::abort();
    for (const char *key : {"TextString", "a"}) {
        const auto held = plist::readXml(bytes, nullptr, nullptr, plist::ReadOptions{QString::fromLatin1(key)});
        if (!held || plist::writeXml(*held) != once)
            std::abort();
    }
    checkTaken(bytes, *value);
    return 0;
}
