#pragma once

// Reading and writing whole property lists, XML and binary, with codecs of our own
// (libplist 2.2 mangles dates outside 1932-2069, cannot read or write integers above
// INT64_MAX and crashes on deeply nested input). Readers refuse bad input whole:
// they never hand back half a property list.

#include "Value.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace plist {

// The deepest nesting of arrays and dictionaries the readers accept (a datafile
// needs fewer than ten); deeper input is refused before the parse goes deep, and
// the writers refuse deeper (or self-containing) values.
inline constexpr int maxNestingDepth = 64;

// What a reader had to make of input that it could not take as it stands.
struct ReadNotes {
    // Bytes that are no character in the data's encoding were read as a substitute
    // character (U+FFFD): writing the value back does not give those bytes again.
    bool replacedCharacters = false;
    // Two keys of one dictionary that differ in the data became equal that way,
    // and only the last of them was kept.
    bool collidingKeys = false;
    // The data holds a comment, a character data section or a processing
    // instruction beyond its prolog (which this system's writer never writes).
    bool markup = false;
};

// Takes the children of one of the root dictionary's dictionaries as each is
// read, while the parse goes on: what is made of a child right away, on the
// reading thread, reuses the memory the child's container leaves behind, where
// made from the whole tree afterwards it would lie between the tree's leftovers
// (a large share of the memory of a tree of many small dictionaries).
//
// A parse hands its children out in pieces that follow one another in the data;
// the pieces of one parse are parsed at once, on threads of their own, and each
// piece's children are handed out in order on its own thread.
class ChildTaker {
public:
    virtual ~ChildTaker() = default;
    // Whether this parse's container is the one taken: only the first container
    // under the key is (a repeated key leaves the later ones in the tree as read).
    bool claim() { return m_claims++ == 0; }
    // How many containers were met under the key: one when the children taken
    // are the tree's.
    int claims() const { return m_claims; }

    // A new piece, after all earlier ones in the data's order; on the parse's own thread.
    virtual int newPiece() = 0;
    // One child, on the piece's thread: the taker may replace it (what it leaves
    // stays in the tree).
    virtual void take(int piece, const QString &key, Value &child) = 0;
    // What a piece took is undone: its children are read again in a later piece.
    virtual void dropPiece(int piece) = 0;

private:
    int m_claims = 0;
};

// How a reader holds what it reads; the defaults hold every value plainly.
struct ReadOptions {
    ReadOptions() = default;
    explicit ReadOptions(QString heldAsUtf8) : utf8Key(std::move(heldAsUtf8)) {}

    // The strings under this key, in any dictionary, are held as UTF-8 where they
    // can be (Value::utf8String): for a key whose values are long texts, which take
    // half the memory so. Readers that cannot take them from the data as they
    // stand read them plainly.
    QString utf8Key;
    // The children of the root dictionary's entry under this key, when it is a
    // dictionary, go to the taker as they are read (XML only).
    QString takenKey;
    ChildTaker *taker = nullptr;
};

// Parses an XML property list in UTF-8, in UTF-16 or UTF-32 (by byte-order mark
// or shape) or in the encoding its XML declaration names. Nothing (and the reason
// in *error) when the data is not one or its encoding cannot be decoded.
std::optional<Value> readXml(const QByteArray &data, QString *error = nullptr, ReadNotes *notes = nullptr,
                             const ReadOptions &options = ReadOptions());
// The platform's XML layout: header, doctype, tab indentation, dictionary keys sorted.
// Empty when the value nests deeper than maxNestingDepth.
QByteArray writeXml(const Value &root);
// The same text in pieces that follow one another (large files are written by
// several threads); nothing when writeXml would be empty.
QList<QByteArray> writeXmlPieces(const Value &root);

// The lines of one entry (key and value) of a dictionary that lies depth levels
// below the root, byte for byte those writeXml writes for it there: for putting
// a changed entry among the unchanged text of a file. Nothing when too deep.
QList<QByteArray> writeXmlEntryPieces(const QString &key, const Value &value, int depth);

// Entries of a dictionary that the writer reads where they are stored.
using BorrowedEntries = std::vector<std::pair<const QString *, const Value *>>;

// A dictionary of dictionaries that the writer reads straight from where their
// entries are kept, without their being built first: for a container too
// large to build whole (a datafile's records). Where the tree holds the empty
// dictionary placeholder, the writer writes the count entries in the order of
// their keys; the value of entry i is the dictionary of the entries that
// entriesAt adds to the list (in any order; entries holding nothing are left
// out, as in a dictionary). The text is the one the built dictionary would
// give. keyAt and entriesAt are called from several threads at once: they may
// only read, and every key is different.
// An array may be read the same way (arrayPlaceholder in the tree, itemAt
// giving item i, valid until that thread's next call; nothing for an item
// that holds nothing, which is left out, as in an array).
struct DeferredDictionary {
    const Dictionary *placeholder = nullptr;
    size_t count = 0;
    std::function<const QString &(size_t)> keyAt;
    std::function<void(size_t, BorrowedEntries &)> entriesAt;
    const Array *arrayPlaceholder = nullptr;
    size_t arrayCount = 0;
    std::function<const Value *(size_t)> itemAt;
};
QList<QByteArray> writeXmlPieces(const Value &root, const DeferredDictionary &deferred);

// The same text handed to a sink piece by piece as it is made (the sink answers
// false to stop), so that the whole of it is never held at once. Main use: a
// file written as its text is made.
using XmlSink = std::function<bool(const QByteArray &piece)>;
enum class XmlStreamResult { Written, TooDeep, SinkFailed };
XmlStreamResult writeXmlTo(const Value &root, const DeferredDictionary &deferred, const XmlSink &sink);

// Parses a binary property list ("bplist00").
std::optional<Value> readBinary(const QByteArray &data, QString *error = nullptr);
// A dictionary whose only key is "CF$UID" (an integer) stands for a UID, both ways, as
// in the platform's XML form of keyed archives. Empty when the value cannot be written.
QByteArray writeBinary(const Value &root);

// Either form, told apart by the data's first bytes.
std::optional<Value> read(const QByteArray &data, QString *error = nullptr, ReadNotes *notes = nullptr,
                          const ReadOptions &options = ReadOptions());

// Reads a file in either form.
std::optional<Value> readFile(const QString &path, QString *error = nullptr, ReadNotes *notes = nullptr);
// The same with the parse of the file's bytes given (read's contract); its
// reason goes into *error as readFile words it.
using ParseOfBytes = std::function<std::optional<Value>(const QByteArray &data, QString *reason, ReadNotes *notes)>;
std::optional<Value> readFile(const QString &path, QString *error, ReadNotes *notes, const ParseOfBytes &parse);
// Writes a file as XML, atomically (see AtomicFile).
bool writeXmlFile(const QString &path, const Value &root, QString *error = nullptr);
// The same with the text already made (writeXmlPieces); no pieces stand for a
// value nested too deeply.
bool writeXmlPiecesToFile(const QString &path, const QList<QByteArray> &pieces, QString *error = nullptr);
// A file written atomically as writeXmlTo makes its text.
bool writeXmlFile(const QString &path, const Value &root, const DeferredDictionary &deferred, QString *error = nullptr);

}  // namespace plist
