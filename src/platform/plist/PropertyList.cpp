#include "PropertyList.h"

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plist {

std::optional<Value> read(const QByteArray &data, QString *error)
{
    if (data.startsWith("bplist"))
        return readBinary(data, error);
    return readXml(data, error);
}

std::optional<Value> readFile(const QString &path, QString *error)
{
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
    qsizetype used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(used + 65536);
        const ssize_t n = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return failed(err);
        }
        if (n == 0)
            break;
        used += n;
    }
    ::close(fd);
    data.resize(used);
    QString reason;
    auto value = read(data, &reason);
    if (!value && error)
        *error = QStringLiteral("The file \u201C%1\u201D could not be opened. %2").arg(QFileInfo(path).fileName(), reason);
    return value;
}

bool writeXmlFile(const QString &path, const Value &root, QString *error)
{
    const QByteArray bytes = writeXml(root);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The file \u201C%1\u201D could not be saved because its contents are nested too deeply.")
                         .arg(QFileInfo(path).fileName());
        return false;
    }
    return AtomicFile::write(path, bytes, error);
}

}  // namespace plist
