/*
 * Cleans, splits and completes path strings, creates missing folders and turns file URLs into
 * local paths. The name functions strip trailing slashes first and then share two helpers that
 * find the last component and its extension. The validated functions standardize the path before
 * touching the disk, and the file variant leaves its folder to the directory variant. For URLs,
 * the QUrl overload passes its encoded text to the string overload, which does the decoding.
 */
#include "QKFilePathStringCategories.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace QKFilePathStringCategories {

namespace {

// An empty user means the current one; others are looked up in the user database. An unknown user
// gives a null string.
QString homeOf(const QString &user)
{
    if (user.isEmpty())
        return QDir::homePath();
    const QByteArray name = user.toLocal8Bit();
    // sysconf returns -1 when the system sets no limit, hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry {};
    passwd *result = nullptr;
    // ERANGE means the buffer was too small, so it doubles until the entry fits or 1 MiB is
    // reached: from 16384 bytes that is six doublings. The result's strings lie in the buffer, so
    // they must be copied before it goes.
    while (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &result) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!result || !result->pw_dir)
        return QString();
    return QString::fromLocal8Bit(result->pw_dir);
}

qsizetype lastComponentStart(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so the component starts at 0.
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

// The position of the extension's dot inside the path, or -1. A leading dot
// (".profile") names the file and starts no extension.
qsizetype extensionDot(const QString &path, qsizetype componentStart)
{
    // The last dot may belong to a folder: in "/a.b/c" it is at 2 and the component starts at 5,
    // so there is no extension. A dot at the very end starts none either.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= componentStart || dot == path.size() - 1)
        return -1;
    return dot;
}

}  // namespace

QString stringByStandardizingPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString expanded = path;
    if (expanded.startsWith(QLatin1Char('~'))) {
        const qsizetype slash = expanded.indexOf(QLatin1Char('/'));
        // In "~user/x" the slash is at 5, so four characters from 1 give "user". Without a slash
        // the length -1 takes the rest.
        const QString user = expanded.mid(1, slash < 0 ? -1 : slash - 1);
        const QString home = homeOf(user);
        // With no home found the "~" text stays and is treated as an ordinary relative path.
        if (!home.isEmpty())
            expanded = home + (slash < 0 ? QString() : expanded.mid(slash));
    }
    // cleanPath works on the text alone and follows no symbolic links. Any leading "/.." still
    // left is cut three characters at a time, so "/../a" becomes "/a".
    QString cleaned = QDir::cleanPath(expanded);
    // Above the root there is only the root.
    while (cleaned == QLatin1String("/..") || cleaned.startsWith(QLatin1String("/../")))
        cleaned = cleaned.size() == 3 ? QStringLiteral("/") : cleaned.mid(3);
    return cleaned;
}

QString stringByCleaningFilenameWithDefault(const QString &string, const QString &defaultName)
{
    QString cleaned = string.trimmed();
    cleaned.remove(QChar(0));
    cleaned.replace(QLatin1Char('/'), QLatin1Char('-'));
    cleaned.replace(QLatin1Char(':'), QLatin1Char('-'));
    // Starting from true makes an empty text count as only dots. The default is returned as
    // passed, without this cleaning.
    bool onlyDots = true;
    for (QChar c : cleaned) {
        if (c != u'.') {
            onlyDots = false;
            break;
        }
    }
    if (onlyDots)
        return defaultName;
    return cleaned;
}

QString stringByAppendingPathComponentCleanWithDefault(const QString &folder, const QString &name,
                                                       const QString &defaultName)
{
    // Cleaning comes before joining, so slashes in the name add no folder levels: "../x" becomes
    // "..-x".
    const QString component = stringByCleaningFilenameWithDefault(name, defaultName);
    if (folder.isEmpty())
        return component;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + component;
    return folder + QLatin1Char('/') + component;
}

QString lastPathComponentWithoutExtension(const QString &path)
{
    const QString trimmed = withoutTrailingSlash(path);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    const qsizetype start = lastComponentStart(trimmed);
    const qsizetype dot = extensionDot(trimmed, start);
    // For "/a/b.nv3" the start is 3 and the dot 4, so one character, "b", is taken.
    return trimmed.mid(start, dot < 0 ? -1 : dot - start);
}

QString backupFilePath(const QString &path)
{
    const QString trimmed = withoutTrailingSlash(path);
    const qsizetype dot = extensionDot(trimmed, lastComponentStart(trimmed));
    // Without an extension the mark goes last: "/a/.profile" becomes "/a/.profile~".
    if (dot < 0)
        return trimmed + QLatin1Char('~');
    return trimmed.left(dot) + QLatin1Char('~') + trimmed.mid(dot);
}

QString validatedDirectoryPath(const QString &path)
{
    const QString standardized = stringByStandardizingPath(path);
    if (standardized.isEmpty())
        return standardized;
    // Splitting drops the leading slash, so it has to be remembered here.
    const bool absolute = standardized.startsWith(QLatin1Char('/'));
    const QStringList components = standardized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString built = absolute ? QStringLiteral("/") : QString();
    QDir dir;
    for (const QString &component : components) {
        if (!built.isEmpty() && !built.endsWith(QLatin1Char('/')))
            built += QLatin1Char('/');
        built += component;
        // mkdir makes a single level, so parents must come before children. Relative paths are
        // resolved against the current directory.
        if (!QFileInfo::exists(built))
            dir.mkdir(built);
    }
    return built;
}

QString validatedFilePath(const QString &path)
{
    const QString standardized = stringByStandardizingPath(path);
    const qsizetype slash = standardized.lastIndexOf(QLatin1Char('/'));
    // A bare name has no folder part, so nothing is created.
    if (slash < 0)
        return standardized;
    // For "/x" the part left of the slash is empty, which would lose the root.
    const QString folder = slash == 0 ? QStringLiteral("/") : standardized.left(slash);
    const QString validated = validatedDirectoryPath(folder);
    const QString name = standardized.mid(slash + 1);
    return validated.endsWith(QLatin1Char('/')) ? validated + name : validated + QLatin1Char('/') + name;
}

// Unlike stringByStandardizingPath(), this leaves "~user" alone and cleans nothing.
QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString pathForFileURL(const QString &url)
{
    // Plain paths are not percent-decoded: "%20" stays three characters. "~user" is not expanded,
    // so it fails the absolute test and gives an empty result.
    if (url.startsWith(QLatin1Char('/')) || url.startsWith(QLatin1Char('~'))) {
        const QString path = expandTilde(url);
        const bool absolute = path.startsWith(QLatin1Char('/')) && !path.contains(QChar(u'\0'));
        return absolute ? withoutTrailingSlash(path) : QString();
    }
    if (!url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QString();
    QString rest = url.mid(5);
    // A query or a fragment is not part of the path; a "?" or "#" in a file's
    // name comes escaped.
    const auto end = std::find_if(rest.cbegin(), rest.cend(),
                                  [](QChar c) { return c == QLatin1Char('?') || c == QLatin1Char('#'); });
    // The cut must precede decoding, or an escaped "?" in a name would end the path.
    rest.truncate(end - rest.cbegin());
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        const QString host = slash < 0 ? rest : rest.left(slash);
        // "localhost" is this machine: a file on another names no local path.
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return QString();
        // A host without a path stands for the root.
        rest = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
    }
    if (!rest.startsWith(QLatin1Char('/')))
        return QString();
    // A "%" that starts no escape stays as it is; escapes that are not UTF-8
    // name no file this application can name.
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The stateless decoder also reports a UTF-8 sequence that breaks off at the end, so
    // hasError() catches truncated names.
    const QString path = toUtf16.decode(QByteArray::fromPercentEncoding(rest.toUtf8()));
    if (toUtf16.hasError() || path.contains(QChar(u'\0')))
        return QString();
    return withoutTrailingSlash(path);
}

QString pathForFileURL(const QUrl &url)
{
    return pathForFileURL(url.toString(QUrl::FullyEncoded));
}

}  // namespace QKFilePathStringCategories
