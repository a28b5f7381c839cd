#include "FileWrapper.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

// The flattened form of a folder, as we read it.
//
// The layout is the platform's own and undocumented; what follows is what the
// data it writes shows, and what this reader insists on. Every number is a
// little-endian unsigned 32-bit word.
//
//   data       := "rtfd" 0 3 dictionary
//   dictionary := n, n x (name length, name bytes in UTF-8), n x (value size), the n values
//   value      := 1 length bytes          a file's contents (a link's destination)
//              |  3 dictionary            a folder
//
// A folder's dictionary holds one entry per child under its file name, and,
// when it has children, an entry "." whose bytes list them again with their
// file-system details:
//
//   listing    := n, n x (name length, name), n x 16 (the size of a record),
//                 n x (modification time, permissions, kind, 0)
//
// where the kind is 0 for a file, 1 for a folder and 4 for a symbolic link, and
// the time is in Unix seconds (0 when unknown). The outermost folder may carry
// its own name in the entries "__@PreferredName@__" and "__@UTF8PreferredName@__".
// A dictionary holding ".." stands for a single file rather than a folder; ".."
// holds its contents.
//
// An empty folder named "Test1" is thus, in hex:
//   72 74 66 64 00 00 00 00 03 00 00 00 02 00 00 00 13 00 00 00 "__@PreferredName@__"
//   17 00 00 00 "__@UTF8PreferredName@__" 0D 00 00 00 0D 00 00 00
//   01 00 00 00 05 00 00 00 "Test1" 01 00 00 00 05 00 00 00 "Test1"
//
// Anything else (another version word, another value kind, sizes that do not
// add up, a listing that does not parse, names that are not valid UTF-8 or
// that could escape a folder, nesting deeper than kMaximumDepth) makes the data
// unreadable: the caller then keeps it as it is instead of rewriting it wrongly.

namespace text {

namespace {

const QString kListingName = QStringLiteral(".");
const QString kContentsName = QStringLiteral("..");
const QString kPreferredName = QStringLiteral("__@PreferredName@__");
const QString kUtf8PreferredName = QStringLiteral("__@UTF8PreferredName@__");

constexpr quint32 kValueBytes = 1;
constexpr quint32 kValueDictionary = 3;
constexpr quint32 kRecordSize = 16;
constexpr quint32 kListedFile = 0;
constexpr quint32 kListedFolder = 1;
constexpr quint32 kListedLink = 4;

void appendWord(QByteArray &out, quint32 w)
{
    const char b[4] = {char(w & 0xff), char((w >> 8) & 0xff), char((w >> 16) & 0xff), char((w >> 24) & 0xff)};
    out.append(b, 4);
}

QByteArray bytesValue(const QByteArray &contents)
{
    QByteArray v;
    v.reserve(contents.size() + 8);
    appendWord(v, kValueBytes);
    appendWord(v, quint32(contents.size()));
    v.append(contents);
    return v;
}

class Cursor {
public:
    Cursor(const QByteArray &data, qsizetype begin, qsizetype end) : m_data(data.constData()), m_pos(begin), m_end(end) {}
    bool failed() const { return m_failed; }
    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_end - m_pos; }
    quint32 word()
    {
        if (m_failed || remaining() < 4) {
            m_failed = true;
            return 0;
        }
        const auto *p = reinterpret_cast<const unsigned char *>(m_data + m_pos);
        m_pos += 4;
        return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }
    const char *bytes(quint32 n)
    {
        if (m_failed || qsizetype(n) > remaining()) {
            m_failed = true;
            return nullptr;
        }
        const char *p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    void fail() { m_failed = true; }

private:
    const char *m_data;
    qsizetype m_pos;
    qsizetype m_end;
    bool m_failed = false;
};

std::optional<QString> strictUtf8(const char *bytes, qsizetype n)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString s = decoder(QByteArrayView(bytes, n));
    if (decoder.hasError())
        return std::nullopt;
    return s;
}

struct ListingRecord {
    quint32 modificationTime = 0;
    quint32 permissions = 0;
    quint32 kind = kListedFile;
};

std::optional<QHash<QString, ListingRecord>> parseListing(const QByteArray &listing)
{
    Cursor c(listing, 0, listing.size());
    const quint32 n = c.word();
    // Each entry takes at least a name length word and its 20 bytes of record.
    if (c.failed() || n > quint32(listing.size() / 24))
        return std::nullopt;
    QStringList names;
    for (quint32 i = 0; i < n; ++i) {
        const quint32 len = c.word();
        const char *b = c.bytes(len);
        if (c.failed())
            return std::nullopt;
        auto name = strictUtf8(b, len);
        if (!name)
            return std::nullopt;
        names.append(*name);
    }
    for (quint32 i = 0; i < n; ++i) {
        if (c.word() != kRecordSize)
            return std::nullopt;
    }
    QHash<QString, ListingRecord> records;
    for (quint32 i = 0; i < n; ++i) {
        ListingRecord r;
        r.modificationTime = c.word();
        r.permissions = c.word();
        r.kind = c.word();
        c.word();
        if (c.failed())
            return std::nullopt;
        records.insert(names.at(int(i)), r);
    }
    if (c.remaining() != 0)
        return std::nullopt;
    return records;
}

}  // namespace

FileWrapper::FileWrapper() = default;

FileWrapper FileWrapper::regularFile(const QByteArray &contents)
{
    FileWrapper w;
    w.m_kind = Kind::RegularFile;
    w.m_contents = contents;
    w.m_permissions = 0644;
    return w;
}

FileWrapper FileWrapper::directory()
{
    FileWrapper w;
    w.m_permissions = 0755;
    return w;
}

FileWrapper FileWrapper::symbolicLink(const QString &destination)
{
    FileWrapper w;
    w.m_kind = Kind::SymbolicLink;
    w.m_contents = destination.toUtf8();
    w.m_permissions = 0755;
    return w;
}

QString FileWrapper::symbolicLinkDestination() const
{
    return isSymbolicLink() ? QString::fromUtf8(m_contents) : QString();
}

QStringList FileWrapper::childNames() const
{
    QStringList names;
    names.reserve(qsizetype(m_children.size()));
    for (const Child &c : m_children)
        names.append(c.name);
    return names;
}

qsizetype FileWrapper::childCount() const
{
    return qsizetype(m_children.size());
}

const FileWrapper *FileWrapper::child(const QString &name) const
{
    auto it = std::lower_bound(m_children.begin(), m_children.end(), name,
                               [](const Child &c, const QString &n) { return c.name < n; });
    if (it == m_children.end() || it->name != name)
        return nullptr;
    return &it->wrapper;
}

void FileWrapper::setChild(const QString &name, const FileWrapper &wrapper)
{
    if (!isDirectory())
        return;
    auto it = std::lower_bound(m_children.begin(), m_children.end(), name,
                               [](const Child &c, const QString &n) { return c.name < n; });
    if (it != m_children.end() && it->name == name)
        it->wrapper = wrapper;
    else
        m_children.insert(it, Child{name, wrapper});
}

bool FileWrapper::removeChild(const QString &name)
{
    auto it = std::lower_bound(m_children.begin(), m_children.end(), name,
                               [](const Child &c, const QString &n) { return c.name < n; });
    if (it == m_children.end() || it->name != name)
        return false;
    m_children.erase(it);
    return true;
}

qint64 FileWrapper::totalSize() const
{
    qint64 total = isDirectory() ? 0 : m_contents.size();
    for (const Child &c : m_children)
        total += c.wrapper.totalSize();
    return total;
}

bool FileWrapper::isValidName(const QString &name)
{
    return !name.isEmpty() && name != kListingName && name != kContentsName && !name.contains(QLatin1Char('/'))
           && !name.contains(QChar(0));
}

bool operator==(const FileWrapper &a, const FileWrapper &b)
{
    if (a.m_kind != b.m_kind || a.m_contents != b.m_contents || a.m_children.size() != b.m_children.size())
        return false;
    for (size_t i = 0; i < a.m_children.size(); ++i) {
        if (a.m_children[i].name != b.m_children[i].name || !(a.m_children[i].wrapper == b.m_children[i].wrapper))
            return false;
    }
    return true;
}

namespace {

QByteArray dictionaryBytes(const QStringList &names, const QList<QByteArray> &values)
{
    QByteArray out;
    qsizetype total = 4;
    for (int i = 0; i < names.size(); ++i)
        total += 8 + names.at(i).toUtf8().size() + values.at(i).size();
    out.reserve(total);
    appendWord(out, quint32(names.size()));
    for (const QString &n : names) {
        const QByteArray u = n.toUtf8();
        appendWord(out, quint32(u.size()));
        out.append(u);
    }
    for (const QByteArray &v : values)
        appendWord(out, quint32(v.size()));
    for (const QByteArray &v : values)
        out.append(v);
    return out;
}

}  // namespace

namespace {

QByteArray folderDictionary(const FileWrapper &folder, bool outermost);

QByteArray folderValue(const FileWrapper &folder)
{
    QByteArray v;
    appendWord(v, kValueDictionary);
    v.append(folderDictionary(folder, false));
    return v;
}

QByteArray folderDictionary(const FileWrapper &folder, bool outermost)
{
    QStringList names;
    QList<QByteArray> values;
    QByteArray listing;
    const QStringList childNames = folder.childNames();
    for (const QString &name : childNames) {
        const FileWrapper *c = folder.child(name);
        names.append(name);
        values.append(c->isDirectory() ? folderValue(*c) : bytesValue(c->regularFileContents()));
    }
    if (outermost && !folder.preferredFilename().isEmpty()) {
        const QByteArray u = folder.preferredFilename().toUtf8();
        names.append(kPreferredName);
        values.append(bytesValue(u));
        names.append(kUtf8PreferredName);
        values.append(bytesValue(u));
    }
    if (!childNames.isEmpty()) {
        appendWord(listing, quint32(childNames.size()));
        for (const QString &name : childNames) {
            const QByteArray u = name.toUtf8();
            appendWord(listing, quint32(u.size()));
            listing.append(u);
        }
        for (int i = 0; i < childNames.size(); ++i)
            appendWord(listing, kRecordSize);
        for (const QString &name : childNames) {
            const FileWrapper *c = folder.child(name);
            const quint32 kind = c->isDirectory() ? kListedFolder : c->isSymbolicLink() ? kListedLink : kListedFile;
            const quint32 mode = c->permissions() ? c->permissions() : (c->isDirectory() ? 0755 : 0644);
            appendWord(listing, c->isDirectory() ? 0 : c->modificationTime());
            appendWord(listing, mode);
            appendWord(listing, kind);
            appendWord(listing, 0);
        }
        names.append(kListingName);
        values.append(bytesValue(listing));
    }
    return dictionaryBytes(names, values);
}

// Reads one dictionary between the cursor and its end; fills a folder. The
// outermost folder's file named borrowed keeps its bytes where they are in data.
bool readDictionary(const QByteArray &data, Cursor &c, int depth, bool outermost, FileWrapper &out, qsizetype &entries,
                    const QString &borrowed = QString())
{
    if (depth > FileWrapper::kMaximumDepth)
        return false;
    const quint32 n = c.word();
    // Every entry takes at least a name length and a size word.
    if (c.failed() || qsizetype(n) > c.remaining() / 8)
        return false;
    entries += n;
    if (entries > FileWrapper::kMaximumEntries)
        return false;
    QStringList names;
    names.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        const quint32 len = c.word();
        const char *b = c.bytes(len);
        if (c.failed())
            return false;
        auto name = strictUtf8(b, len);
        if (!name || names.contains(*name))
            return false;
        names.append(*name);
    }
    std::vector<quint32> sizes(n);
    for (quint32 i = 0; i < n; ++i)
        sizes[i] = c.word();
    if (c.failed())
        return false;

    struct Read {
        QString name;
        bool isFolder = false;
        QByteArray bytes;
        FileWrapper folder;
    };
    std::vector<Read> read;
    read.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        if (qsizetype(sizes[i]) > c.remaining())
            return false;
        const qsizetype end = c.pos() + sizes[i];
        Read r;
        r.name = names.at(int(i));
        const quint32 kind = c.word();
        if (kind == kValueBytes) {
            const quint32 len = c.word();
            const char *b = c.bytes(len);
            if (c.failed() || c.pos() != end)
                return false;
            r.bytes = outermost && !borrowed.isEmpty() && r.name == borrowed ? QByteArray::fromRawData(b, len)
                                                                              : QByteArray(b, len);
        } else if (kind == kValueDictionary) {
            Cursor inner(data, c.pos(), end);
            r.isFolder = true;
            r.folder = FileWrapper::directory();
            if (!readDictionary(data, inner, depth + 1, false, r.folder, entries) || inner.remaining() != 0)
                return false;
            c.bytes(quint32(end - c.pos()));
        } else {
            return false;
        }
        if (c.failed())
            return false;
        read.push_back(std::move(r));
    }

    std::optional<QHash<QString, ListingRecord>> listing;
    QString preferred, preferredUtf8;
    bool hasPreferred = false, hasPreferredUtf8 = false;
    for (const Read &r : read) {
        if (r.isFolder)
            continue;
        if (r.name == kListingName) {
            listing = parseListing(r.bytes);
            if (!listing)
                return false;
        } else if (r.name == kPreferredName) {
            hasPreferred = true;
            preferred = QString::fromLatin1(r.bytes);
        } else if (r.name == kUtf8PreferredName) {
            auto s = strictUtf8(r.bytes.constData(), r.bytes.size());
            if (!s)
                return false;
            hasPreferredUtf8 = true;
            preferredUtf8 = *s;
        } else if (r.name == kContentsName) {
            // A single file is no folder: not something an RTFD holds.
            return false;
        }
    }
    if (outermost)
        out.setPreferredFilename(hasPreferredUtf8 ? preferredUtf8 : hasPreferred ? preferred : QString());

    for (Read &r : read) {
        if (r.name == kListingName || r.name == kPreferredName || r.name == kUtf8PreferredName)
            continue;
        if (!FileWrapper::isValidName(r.name))
            return false;
        ListingRecord rec;
        if (listing && listing->contains(r.name))
            rec = listing->value(r.name);
        FileWrapper w;
        if (r.isFolder) {
            w = std::move(r.folder);
        } else if (rec.kind & kListedLink) {
            w = FileWrapper::symbolicLink(QString::fromUtf8(r.bytes));
        } else {
            w = FileWrapper::regularFile(r.bytes);
            w.setModificationTime(rec.modificationTime);
        }
        if (rec.permissions)
            w.setPermissions(rec.permissions);
        out.setChild(r.name, w);
    }
    return true;
}

}  // namespace

QByteArray FileWrapper::serializedRepresentation() const
{
    if (!isDirectory())
        return {};
    QByteArray out("rtfd");
    appendWord(out, 0);
    appendWord(out, kValueDictionary);
    out.append(folderDictionary(*this, true));
    return out;
}

std::optional<FileWrapper> FileWrapper::fromSerializedRepresentation(const QByteArray &data)
{
    return fromSerializedRepresentation(data, QString());
}

std::optional<FileWrapper> FileWrapper::fromSerializedRepresentation(const QByteArray &data, const QString &borrowed)
{
    if (data.size() < 12 || !data.startsWith("rtfd"))
        return std::nullopt;
    Cursor c(data, 4, data.size());
    if (c.word() != 0 || c.word() != kValueDictionary)
        return std::nullopt;
    FileWrapper folder = directory();
    qsizetype entries = 0;
    if (!readDictionary(data, c, 0, true, folder, entries, borrowed) || c.remaining() != 0)
        return std::nullopt;
    return folder;
}

}  // namespace text
