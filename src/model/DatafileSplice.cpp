#include "DatafileSplice.h"

#include "DatafileInPlace.h"

#include "platform/ParallelPieces.h"
#include "plist/AtomicFile.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kCatalog = QStringLiteral("Catalog");

// The writer's opening and end of a datafile, and the lines that start its parts.
constexpr char header[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n"
                          "<dict>\n";
constexpr char footer[] = "</dict>\n</plist>\n";
constexpr char catalogKey[] = "\t<key>Catalog</key>\n";
constexpr char recordsKey[] = "\n\t<key>Records</key>\n";
constexpr char settingsKey[] = "\n\t<key>Settings</key>\n";
constexpr char rootKey[] = "\n\t<key>";
constexpr char recordKey[] = "\n\t\t<key>";
constexpr char recordsOpen[] = "\t<dict>\n";
constexpr char recordsEmpty[] = "\t<dict/>\n";
constexpr char recordsClose[] = "\t</dict>\n";

template <size_t N>
constexpr qint64 length(const char (&)[N])
{
    return qint64(N - 1);
}

template <size_t N>
bool holdsAt(const char *bytes, qint64 size, qint64 at, const char (&text)[N])
{
    return at >= 0 && at + length(text) <= size && std::memcmp(bytes + at, text, N - 1) == 0;
}

// Where text next starts in [from, to), or -1.
template <size_t N>
qint64 find(const char *bytes, qint64 from, qint64 to, const char (&text)[N])
{
    if (from >= to)
        return -1;
    const void *at = ::memmem(bytes + from, size_t(to - from), text, N - 1);
    return at ? qint64(static_cast<const char *>(at) - bytes) : -1;
}

// Where text last starts in [from, to), or -1; for the short end of a file.
template <size_t N>
qint64 findLast(const char *bytes, qint64 from, qint64 to, const char (&text)[N])
{
    qint64 end = to - length(text) + 1;  // where a match may start, below end
    while (end > from) {
        const void *first = ::memrchr(bytes + from, text[0], size_t(end - from));
        if (!first)
            return -1;
        const qint64 at = qint64(static_cast<const char *>(first) - bytes);
        if (holdsAt(bytes, to, at, text))
            return at;
        end = at;
    }
    return -1;
}

// Whether a comment, a character data section or a processing instruction
// starts in [from, to); looked for by their second character, which is rarer
// than "<" (the whole file is gone through).
bool markupIn(const char *bytes, qint64 from, qint64 to)
{
    for (const char second : {'!', '?'}) {
        for (qint64 at = from + 1; at < to;) {
            const void *found = std::memchr(bytes + at, second, size_t(to - at));
            if (!found)
                break;
            at = qint64(static_cast<const char *>(found) - bytes);
            if (bytes[at - 1] == '<')
                return true;
            ++at;
        }
    }
    return false;
}

// The key a record line holds, as the writer escapes it: nothing when it is
// escaped otherwise (a character reference), which the caller takes for a file
// of another writer.
std::optional<QString> keyText(const char *bytes, qint64 from, qint64 to)
{
    const qint64 end = find(bytes, from, to, "</key>\n");
    if (end < 0)
        return std::nullopt;
    QByteArray text(bytes + from, qsizetype(end - from));
    if (text.contains('&')) {
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
        text.replace("&amp;", "&");
        // Only the writer's own escapes: "&" must have stood for itself.
        const QByteArray again = QByteArray(text).replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
        if (again != QByteArray(bytes + from, qsizetype(end - from)))
            return std::nullopt;
    }
    QString key = QString::fromUtf8(text);
    if (key.toUtf8() != text)
        return std::nullopt;
    return key;
}

}  // namespace

std::optional<DiskIdentity> DiskIdentity::ofDescriptor(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return DiskIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

std::optional<DiskIdentity> DiskIdentity::ofFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    auto identity = ofDescriptor(fd);
    ::close(fd);
    return identity;
}

DatafileSplice::~DatafileSplice()
{
    if (m_bytes)
        ::munmap(const_cast<char *>(m_bytes), size_t(m_identity.size));
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<DatafileSplice> DatafileSplice::plan(const QString &path, const DiskIdentity &expected,
                                                     plist::ArrayPtr catalog, plist::DictionaryPtr settings,
                                                     std::vector<Record> records, Markup markup)
{
    std::unique_ptr<DatafileSplice> splice(new DatafileSplice);
    splice->m_catalog = std::move(catalog);
    splice->m_settings = std::move(settings);
    splice->m_records = std::move(records);
    return splice->openKnown(path, expected, true, markup) ? std::move(splice) : nullptr;
}

std::unique_ptr<DatafileSplice> DatafileSplice::planSettings(const QString &path, const DiskIdentity &expected,
                                                             plist::DictionaryPtr settings, Markup markup)
{
    std::unique_ptr<DatafileSplice> splice(new DatafileSplice);
    splice->m_settings = std::move(settings);
    return splice->openKnown(path, expected, false, markup) ? std::move(splice) : nullptr;
}

bool DatafileSplice::openKnown(const QString &path, const DiskIdentity &expected, bool freshCatalog, Markup markup)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    const auto identity = DiskIdentity::ofDescriptor(m_fd);
    if (!identity || *identity != expected)
        return false;
    m_identity = *identity;
    return scan(freshCatalog, markup);
}

bool DatafileSplice::scan(bool freshCatalog, Markup markup)
{
    const qint64 size = m_identity.size;
    if (size < length(header) + length(footer))
        return false;
    void *mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, m_fd, 0);
    if (mapped == MAP_FAILED)
        return false;
    m_bytes = static_cast<const char *>(mapped);
    const char *b = m_bytes;
    // The opening, the catalog first, the records next, the settings last, then the end.
    if (!holdsAt(b, size, 0, header) || !holdsAt(b, size, size - length(footer), footer))
        return false;
    if (markup == Markup::MayHold && markupIn(b, length(header), size))
        return false;
    m_catalogStart = length(header);
    if (holdsAt(b, size, m_catalogStart - 1, recordsKey)) {
        // No catalog: the records come first.
        m_recordsStart = m_catalogStart;
    } else {
        if (!holdsAt(b, size, m_catalogStart, catalogKey))
            return false;
        const qint64 records = find(b, m_catalogStart, size, rootKey);
        if (records < 0 || !holdsAt(b, size, records, recordsKey))
            return false;
        m_recordsStart = records + 1;
        // The catalog's array, its first and last lines at the level of the root's entries.
        const qint64 array = m_catalogStart + length(catalogKey);
        if (!(holdsAt(b, size, array, "\t<array/>\n") && array + length("\t<array/>\n") == m_recordsStart) &&
            !(holdsAt(b, size, array, "\t<array>\n") && holdsAt(b, size, m_recordsStart - length("\t</array>\n"), "\t</array>\n")))
            return false;
    }
    const qint64 settings = findLast(b, m_recordsStart, size, settingsKey);
    if (settings < 0 || find(b, settings + 1, size, rootKey) >= 0)
        return false;
    m_settingsStart = settings + 1;
    // The settings' dictionary alone up to the end.
    const qint64 settingsValue = m_settingsStart + length(settingsKey) - 1;
    const qint64 end = size - length(footer);
    if (!(holdsAt(b, size, settingsValue, recordsEmpty) && settingsValue + length(recordsEmpty) == end) &&
        !(holdsAt(b, size, settingsValue, recordsOpen) && holdsAt(b, size, end - length(recordsClose), recordsClose) &&
          find(b, settingsValue + length(recordsOpen) - 1, end - length(recordsClose) - 1, "\n\t<") < 0))
        return false;
    const qint64 value = m_recordsStart + length(recordsKey) - 1;
    if (holdsAt(b, size, value, recordsEmpty) && value + length(recordsEmpty) == m_settingsStart) {
        m_recordsFrom = m_recordsTo = value + length(recordsEmpty);
    } else if (holdsAt(b, size, value, recordsOpen) && holdsAt(b, size, m_settingsStart - length(recordsClose), recordsClose)) {
        m_recordsFrom = value + length(recordsOpen);
        m_recordsTo = m_settingsStart - length(recordsClose);
        if (m_recordsFrom < m_recordsTo && !holdsAt(b, size, m_recordsFrom, "\t\t<key>"))
            return false;
    } else {
        return false;
    }
    if (!freshCatalog)
        m_catalogStart = -1;
    for (const Record &record : m_records) {
        std::optional<Span> span = findRecord(record.key);
        if (!span || !wholeRecord(*span, record.key))
            return false;
        span->record = &record;
        m_spans.push_back(*span);
    }
    std::sort(m_spans.begin(), m_spans.end(), [](const Span &x, const Span &y) { return x.from < y.from; });
    for (size_t i = 1; i < m_spans.size(); ++i)
        if (m_spans[i].from < m_spans[i - 1].to)
            return false;
    return true;
}

std::optional<DatafileSplice::Span> DatafileSplice::findRecord(const QString &key) const
{
    const char *b = m_bytes;
    const qint64 from = m_recordsFrom, to = m_recordsTo;
    const qint64 keyLength = length("\t\t<key>");
    // The first record line that starts at or after at (to when none does).
    auto next = [&](qint64 at) {
        if (at <= from)
            return from;
        const qint64 nl = find(b, at - 1, to, recordKey);
        return nl < 0 ? to : nl + 1;
    };
    // The writer sorts keys by their UTF-16 code units: the file is halved until a
    // stretch short enough to go through is left. Records before lo sort before
    // key, records from hi on after it.
    qint64 lo = from, hi = to;
    while (hi - lo > (qint64(1) << 16)) {
        const qint64 mid = lo + (hi - lo) / 2;
        const qint64 at = next(mid);
        if (at >= hi) {
            hi = mid;
            continue;
        }
        const std::optional<QString> found = keyText(b, at + keyLength, to);
        if (!found)
            return std::nullopt;
        if (*found < key)
            lo = at + 1;
        else if (key < *found)
            hi = mid;
        else
            return Span{at, next(at + 1)};
    }
    for (qint64 at = next(lo); at < hi; at = next(at + 1)) {
        const std::optional<QString> found = keyText(b, at + keyLength, to);
        if (!found || key < *found)
            return std::nullopt;
        if (*found == key)
            return Span{at, next(at + 1)};
    }
    return std::nullopt;
}

// Whether span is one record's entry as the writer lays it out, its value a
// dictionary whose lines are all deeper, and the only entry of its key: a key
// line found in a value indented otherwise, or a key written twice (of which
// the reader keeps the last), is not replaced.
bool DatafileSplice::wholeRecord(const Span &span, const QString &key) const
{
    const char *b = m_bytes;
    const qint64 keyEnd = find(b, span.from, span.to, "</key>\n");
    if (keyEnd < 0)
        return false;
    const qint64 value = keyEnd + length("</key>\n");
    const bool empty = holdsAt(b, span.to, value, "\t\t<dict/>\n") && value + length("\t\t<dict/>\n") == span.to;
    if (!empty && !(holdsAt(b, span.to, value, "\t\t<dict>\n") &&
                    holdsAt(b, span.to, span.to - length("\t\t</dict>\n"), "\t\t</dict>\n") &&
                    find(b, value + length("\t\t<dict>\n") - 1, span.to - length("\t\t</dict>\n") - 1, "\n\t\t<") < 0))
        return false;
    // What comes before is the records' opening or the end of a record's value.
    if (span.from > m_recordsFrom && !holdsAt(b, span.from, span.from - length("\t\t</dict>\n"), "\t\t</dict>\n") &&
        !holdsAt(b, span.from, span.from - length("\t\t<dict/>\n"), "\t\t<dict/>\n"))
        return false;
    const qint64 keyLength = length("\t\t<key>");
    if (span.to < m_recordsTo && keyText(b, span.to + keyLength, m_recordsTo) == std::optional<QString>(key))
        return false;
    if (span.from > m_recordsFrom) {
        const qint64 before = findLast(b, m_recordsFrom - 1, span.from, recordKey);
        if (before < 0 || keyText(b, before + 1 + keyLength, m_recordsTo) == std::optional<QString>(key))
            return false;
    }
    return true;
}

bool DatafileSplice::fileHoldsRecord(const QString &key) const
{
    if (findRecord(key))
        return true;
    // Not found where the order puts it: a file of a writer that does not sort
    // its keys may still hold it elsewhere, so every key is gone through once.
    if (!m_allKeys) {
        m_allKeys = std::make_unique<QSet<QString>>();
        const qint64 keyLength = length("\t\t<key>");
        for (qint64 at = m_recordsFrom; at >= 0 && at < m_recordsTo;) {
            if (const std::optional<QString> found = keyText(m_bytes, at + keyLength, m_recordsTo))
                m_allKeys->insert(*found);
            else
                m_unreadableKeys = true;
            const qint64 nl = find(m_bytes, at, m_recordsTo, recordKey);
            at = nl < 0 ? -1 : nl + 1;
        }
    }
    // A key written otherwise than this writer writes them may be this one.
    return m_unreadableKeys || m_allKeys->contains(key);
}

plist::DictionaryPtr DatafileSplice::fileSettings() const
{
    // The settings entry alone, as the root of a property list of its own.
    QByteArray text(header);
    text.append(m_bytes + m_settingsStart, qsizetype(m_identity.size - m_settingsStart));
    const std::optional<plist::Value> root = plist::readXml(text);
    return root && root->isDictionary() ? root->toDictionary()->dictionary(kSettings) : nullptr;
}

namespace {

std::optional<QByteArray> entryBytes(const QString &key, const plist::Value &value, int depth)
{
    const QList<QByteArray> pieces = plist::writeXmlEntryPieces(key, value, depth);
    if (pieces.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    bytes.reserve(size);
    for (const QByteArray &piece : pieces)
        bytes.append(piece);
    return bytes;
}

// The catalog's entry made by several threads, a stretch of its items each:
// a stretch written as an array of its own has, between its first and last
// lines, the whole array's lines for those items (a million entries, 190 MB,
// took half a second on one thread at every close). When the text is the
// file's, from its bytes at, only that is answered (an empty run).
std::optional<QByteArray> catalogBytes(const plist::ArrayPtr &catalog, qsizetype stretch, const char *file,
                                       qint64 at, qint64 length)
{
    if (!catalog || stretch <= 0 || catalog->size() < 2 * stretch)
        return entryBytes(kCatalog, catalog ? plist::Value(catalog) : plist::Value(plist::Array::make()), 1);
    const QByteArray open = QByteArrayLiteral("\t<key>Catalog</key>\n\t<array>\n");
    const QByteArray close = QByteArrayLiteral("\t</array>\n");
    const qsizetype count = catalog->size();
    std::vector<std::optional<QByteArray>> made(size_t((count + stretch - 1) / stretch));
    parallel::forPieces(made.size(), 1, [&](size_t from, size_t to) {
        for (size_t part = from; part < to; ++part) {
            const qsizetype first = qsizetype(part) * stretch;
            const auto items = plist::Array::make(catalog->items().mid(first, std::min(stretch, count - first)));
            std::optional<QByteArray> bytes = entryBytes(kCatalog, plist::Value(items), 1);
            if (bytes && bytes->startsWith(open) && bytes->endsWith(close))
                made[part] = bytes->mid(open.size(), bytes->size() - open.size() - close.size());
        }
    });
    std::vector<qint64> starts(made.size());
    qint64 size = open.size() + close.size();
    for (size_t part = 0; part < made.size(); ++part) {
        if (!made[part])
            return std::nullopt;
        starts[part] = at + open.size() + (size - open.size() - close.size());
        size += made[part]->size();
    }
    if (size == length && std::memcmp(file + at, open.constData(), size_t(open.size())) == 0 &&
        std::memcmp(file + at + length - close.size(), close.constData(), size_t(close.size())) == 0) {
        std::atomic<bool> differs{false};
        parallel::forPieces(made.size(), 1, [&](size_t from, size_t to) {
            for (size_t part = from; part < to && !differs.load(std::memory_order_relaxed); ++part)
                if (std::memcmp(file + starts[part], made[part]->constData(), size_t(made[part]->size())) != 0)
                    differs.store(true, std::memory_order_relaxed);
        });
        if (!differs.load())
            return QByteArray();
    }
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append(open);
    for (const auto &part : made)
        bytes.append(*part);
    bytes.append(close);
    return bytes;
}

}  // namespace

std::optional<std::vector<DatafileInPlace::Run>> DatafileSplice::inPlaceRuns() const
{
    std::vector<DatafileInPlace::Run> runs;
    if (m_catalogStart >= 0) {
        const qint64 length = m_recordsStart - m_catalogStart;
        const auto bytes = catalogBytes(m_catalog, catalogStretch, m_bytes, m_catalogStart, length);
        if (!bytes)
            return std::nullopt;
        // Empty: the file holds it as it is.
        if (!bytes->isEmpty())
            runs.push_back({m_catalogStart, length, *bytes});
    }
    for (const Span &span : m_spans) {
        const auto bytes = entryBytes(span.record->key, plist::Value(span.record->entries), 2);
        if (!bytes)
            return std::nullopt;
        runs.push_back({span.from, span.to - span.from, *bytes});
    }
    auto settings = entryBytes(kSettings, plist::Value(m_settings), 1);
    if (!settings)
        return std::nullopt;
    settings->append(footer, qsizetype(length(footer)));
    runs.push_back({m_settingsStart, m_identity.size - m_settingsStart, *settings});
    return runs;
}

bool DatafileSplice::write(const QString &path, QString *error) const
{
    // Where nothing but the settings at the end changes length, the file is
    // written where it stands rather than copied.
    if (std::optional<std::vector<DatafileInPlace::Run>> runs = inPlaceRuns()) {
        switch (DatafileInPlace::write(path, m_identity, m_bytes, std::move(*runs), error)) {
        case DatafileInPlace::Outcome::Written: return true;
        case DatafileInPlace::Outcome::Failed: return false;
        case DatafileInPlace::Outcome::NotWritten: break;
        }
    }
    auto entry = [](const QString &key, const plist::Value &value, int depth, const AtomicFile::Put &put) {
        const QList<QByteArray> pieces = plist::writeXmlEntryPieces(key, value, depth);
        if (pieces.isEmpty())
            return false;
        for (const QByteArray &piece : pieces)
            if (!put(piece))
                return false;
        return true;
    };
    return AtomicFile::writeSpliced(
        path,
        [&](const AtomicFile::Put &put, const AtomicFile::Copy &copy, QString *reason) {
            qint64 at = 0;
            if (m_catalogStart >= 0) {
                if (!copy(m_fd, 0, m_catalogStart) ||
                    !entry(kCatalog, m_catalog ? plist::Value(m_catalog) : plist::Value(plist::Array::make()), 1, put))
                    return false;
                at = m_recordsStart;
            }
            for (const Span &span : m_spans) {
                if (!copy(m_fd, at, span.from - at) || !entry(span.record->key, plist::Value(span.record->entries), 2, put))
                    return false;
                at = span.to;
            }
            if (!copy(m_fd, at, m_settingsStart - at) || !entry(kSettings, plist::Value(m_settings), 1, put) ||
                !put(QByteArray::fromRawData(footer, int(length(footer)))))
                return false;
            // What was copied is what the plan found only while nobody wrote the file.
            if (DiskIdentity::ofDescriptor(m_fd) != std::optional<DiskIdentity>(m_identity)) {
                *reason = QStringLiteral("The file \u201C%1\u201D changed on disk while its settings were written.")
                              .arg(QFile::decodeName(QFile::encodeName(path)).section(QLatin1Char('/'), -1));
                return false;
            }
            return true;
        },
        error);
}
