// An RTFD folder on disk, made from the input (see FuzzParts.h): each part is
// "file PATH", "folder PATH" or "link PATH" (its bytes the link's destination),
// PATH inside the folder with "/" between its names. Entries that would leave
// the folder, replace an entry or go through a link are not made.
//
// The folder reader reads exactly what is on disk or, only past its depth limit,
// nothing; an attachment from the folder is had exactly when the folder reads.
// An RTFD read from the folder writes out as a folder that reads back to the
// same characters and links.

#include "FuzzApplication.h"
#include "FuzzFiles.h"
#include "FuzzParts.h"

#include "text/FileWrapper.h"
#include "text/Rtfd.h"
#include "text/TextAttachment.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

using text::FileWrapper;

// The names of a path inside the folder, or nothing when one of them is no name.
std::optional<QStringList> namesOf(const QByteArray &path)
{
    const QStringList names = QString::fromUtf8(path).split(QLatin1Char('/'));
    for (const QString &name : names)
        if (!FileWrapper::isValidName(name))
            return std::nullopt;
    return names;
}

// Makes the entry below folder, and in tree what it made; false when it made nothing.
bool make(const QString &folder, const QStringList &names, const fuzz::Part &part, FileWrapper &tree)
{
    const QString path = folder + QLatin1Char('/') + names.first();
    const QFileInfo info(path);
    if (names.size() > 1) {
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return false;
        if (!info.exists()) {
            if (!QDir().mkdir(path))
                return false;
            tree.setChild(names.first(), FileWrapper::directory());
        }
        FileWrapper child = *tree.child(names.first());
        const bool made = make(path, names.mid(1), part, child);
        tree.setChild(names.first(), child);
        return made;
    }
    if (info.exists() || info.isSymLink())
        return false;
    if (part.header.startsWith("folder ")) {
        if (!QDir().mkdir(path))
            return false;
        tree.setChild(names.first(), FileWrapper::directory());
    } else if (part.header.startsWith("link ")) {
        if (part.bytes.isEmpty() || part.bytes.contains('\0') ||
            ::symlink(part.bytes.constData(), QFile::encodeName(path).constData()) != 0)
            return false;
        tree.setChild(names.first(), FileWrapper::symbolicLink(QFile::decodeName(part.bytes)));
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(part.bytes) != part.bytes.size())
            return false;
        tree.setChild(names.first(), FileWrapper::regularFile(part.bytes));
    }
    return true;
}

// Whether the two trees hold the same entries, names, kinds, bytes and link destinations.
bool sameEntries(const FileWrapper &a, const FileWrapper &b)
{
    if (a.kind() != b.kind() || a.regularFileContents() != b.regularFileContents() || a.childNames() != b.childNames())
        return false;
    for (const QString &name : a.childNames())
        if (!sameEntries(*a.child(name), *b.child(name)))
            return false;
    return true;
}

int depthOf(const FileWrapper &tree)
{
    int deepest = 0;
    for (const QString &name : tree.childNames())
        deepest = std::max(deepest, 1 + depthOf(*tree.child(name)));
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureGuiApplication();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString folder = fuzz::scratchFolder() + QStringLiteral("/Notes.rtfd");
    const QString copy = fuzz::scratchFolder() + QStringLiteral("/Copy.rtfd");
    QDir(folder).removeRecursively();
    QDir(copy).removeRecursively();
    check(QDir().mkdir(folder));

    FileWrapper made = FileWrapper::directory();
    for (const fuzz::Part &part : fuzz::partsOf(input)) {
        const qsizetype space = part.header.indexOf(' ');
        if (const std::optional<QStringList> names = namesOf(part.header.mid(space + 1)); space > 0 && names)
            make(folder, *names, part, made);
    }

    const std::optional<FileWrapper> read = FileWrapper::readFromFolder(folder);
    check(read ? sameEntries(*read, made) : depthOf(made) > FileWrapper::kMaximumDepth);
    check(bool(text::TextAttachment::fromFile(folder)) == bool(read));

    text::DocumentAttributes attributes;
    const std::optional<text::AttributedString> rtfd = text::readRtfdFolder(folder, &attributes);
    if (!rtfd)
        return 0;
    check(read.has_value());
    check(text::writeRtfdFolder(*rtfd, copy, attributes));
    const std::optional<text::AttributedString> again = text::readRtfdFolder(copy);
    check(again && again->string() == rtfd->string() && again->links() == rtfd->links());
    return 0;
}
