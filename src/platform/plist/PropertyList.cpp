/*
 * Turns property list bytes into values and writes values back as XML files. The two readFile
 * overloads meet in the one that takes a parser: it loads the whole file into one buffer, in
 * parallel parts when it is large, and hands that buffer to the parser. By default the parser is
 * read, which picks the binary or XML codec from the first bytes. The write functions hold no
 * layout logic: they pass finished pieces, or a producer that streams them, to AtomicFile and turn
 * excessive nesting into a message naming the file.
 */
#include "PropertyList.h"

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plist {

// Everything without the binary prefix goes to the XML reader, empty data included, so the reason
// for refusing unknown data is worded there.
std::optional<Value> read(const QByteArray &data, QString *error, ReadNotes *notes, const ReadOptions &options)
{
    if (data.startsWith("bplist")) {
        // The binary reader takes no notes, so they are cleared here; otherwise the caller would
        // see those of an earlier read.
        if (notes)
            *notes = ReadNotes();
        return readBinary(data, error);
    }
    return readXml(data, error, notes, options);
}

namespace {

// A large file is read by a few threads at once, each its own part: the copying and
// the first touch of the memory go several times faster. Answers how many bytes from
// the start are in place (0 when it was not worth it or a part came up short).
qsizetype readInPieces(int fd, QByteArray &data)
{
    constexpr qsizetype minimumSize = qsizetype(8) << 20;
    constexpr size_t pieces = 4;
    if (data.size() < minimumSize)
        return 0;
    // Taken once before any thread starts, so the threads share one fixed address and never call
    // into the byte array themselves.
    char *base = data.data();
    const size_t size = size_t(data.size());
    // One char per part rather than a bit in vector<bool>: neighbouring elements are written by
    // different threads, which is only free of races when each is its own object.
    std::vector<char> complete(pieces, 0);
    auto readPart = [&](size_t i) {
        // Neighbouring parts use the same formula for their shared border, so no byte is skipped
        // or read twice. For 10485761 bytes the borders are 0, 2621440, 5242880, 7864320 and
        // 10485761; the last part takes the odd byte.
        size_t at = size * i / pieces;
        const size_t end = size * (i + 1) / pieces;
        while (at < end) {
            // pread takes its own offset and leaves the descriptor's position alone, so the parts
            // do not disturb each other and a caller told 0 can still read from the start.
            const ssize_t n = ::pread(fd, base + at, end - at, off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            at += size_t(n);
        }
        complete[i] = 1;
    };
    std::vector<std::thread> threads;
    try {
        for (size_t i = 1; i < pieces; ++i)
            threads.emplace_back(readPart, i);
    } catch (const std::system_error &) {
    }
    // The calling thread reads part 0 itself. If a thread could not be started, those already
    // running must still be joined before the buffer is given up.
    readPart(0);
    for (auto &t : threads)
        t.join();
    if (threads.size() + 1 != pieces)
        return 0;
    for (char c : complete)
        if (!c)
            return 0;
    // The position is still at the start after the preads; it is moved past the bytes in place so
    // that the caller's plain read goes on behind them.
    if (::lseek(fd, off_t(size), SEEK_SET) != off_t(size))
        return 0;
    return qsizetype(size);
}

}  // namespace

std::optional<Value> readFile(const QString &path, QString *error, ReadNotes *notes)
{
    return readFile(path, error, notes, [](const QByteArray &data, QString *reason, ReadNotes *n) {
        return read(data, reason, n);
    });
}

// Notes are reset before anything can fail, so a file that cannot be opened leaves none behind. On
// success *error is not touched.
std::optional<Value> readFile(const QString &path, QString *error, ReadNotes *notes, const ParseOfBytes &parse)
{
    if (notes)
        *notes = ReadNotes();
    auto failed = [&](int err) -> std::optional<Value> {
        if (error)
            *error = QStringLiteral("The file \u201C%1\u201D could not be opened because %2.")
                         .arg(QFileInfo(path).fileName(), AtomicFile::reasonText(err));
        return std::nullopt;
    };
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return failed(err);
    }
    // One allocation of the file's size; a file that grows meanwhile is read to its end.
    QByteArray data;
    data.resize(qsizetype(st.st_size));
    qsizetype used = readInPieces(fd, data);
    for (;;) {
        // There must be room for at least one byte: a read of length zero returns 0 and would pass
        // for the end of the file. A file of exactly the expected size therefore grows the buffer
        // once, and the next read finds the end.
        if (used == data.size())
            data.resize(used + 65536);
        const ssize_t n = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Kept before close, which may set errno itself.
            const int err = errno;
            ::close(fd);
            return failed(err);
        }
        if (n == 0)
            break;
        used += n;
    }
    ::close(fd);
    // Cuts off the spare room, so the parser sees only bytes that were read.
    data.resize(used);
    QString reason;
    auto value = parse(data, &reason, notes);
    if (!value && error)
        *error = QStringLiteral("The file \u201C%1\u201D could not be opened. %2").arg(QFileInfo(path).fileName(), reason);
    return value;
}

bool writeXmlFile(const QString &path, const Value &root, QString *error)
{
    return writeXmlPiecesToFile(path, writeXmlPieces(root), error);
}

namespace {

QString nestedTooDeeply(const QString &path)
{
    return QStringLiteral("The file \u201C%1\u201D could not be saved because its contents are nested too deeply.")
        .arg(QFileInfo(path).fileName());
}

}  // namespace

bool writeXmlPiecesToFile(const QString &path, const QList<QByteArray> &pieces, QString *error)
{
    // An empty list is how writeXmlPieces reports excessive nesting, so nothing is written and the
    // existing file is not replaced by an empty one.
    if (pieces.isEmpty()) {
        if (error)
            *error = nestedTooDeeply(path);
        return false;
    }
    return AtomicFile::write(path, pieces, error);
}

bool writeXmlFile(const QString &path, const Value &root, const DeferredDictionary &deferred, QString *error)
{
    return AtomicFile::writeProduced(
        path,
        [&](const AtomicFile::Put &put, QString *reason) {
            switch (writeXmlTo(root, deferred, put)) {
            case XmlStreamResult::Written:
                return true;
            case XmlStreamResult::TooDeep:
                *reason = nestedTooDeeply(path);
                return false;
            // No reason is set here, because it was the put function that stopped the writing, not
            // the value.
            case XmlStreamResult::SinkFailed:
                return false;
            }
            return false;
        },
        error);
}

}  // namespace plist
