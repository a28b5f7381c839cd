#pragma once

// File names and paths in strings.

#include <QString>

class QUrl;

namespace QKFilePathStringCategories {

// The text without surrounding white space, each "/" and ":" replaced by "-"
// and NUL characters dropped. When nothing usable is left (nothing at all, or
// only dots, which would name a folder and not a file) the default.
QString stringByCleaningFilenameWithDefault(const QString &string, const QString &defaultName);
// The folder path with the cleaned file name appended.
QString stringByAppendingPathComponentCleanWithDefault(const QString &folder, const QString &name,
                                                       const QString &defaultName);
// The last path component without its extension ("/a/b.nv3" -> "b").
QString lastPathComponentWithoutExtension(const QString &path);
// "~" put between the name and the extension: "/a/b.nv3" -> "/a/b~.nv3".
QString backupFilePath(const QString &path);
// The standardized path ("~" expanded, "." and ".." resolved); every missing
// folder along it is created, one at a time; a folder that cannot be made is
// passed over. Callers find out about failures when they use the path.
QString validatedDirectoryPath(const QString &path);
// validatedDirectoryPath() of the folder part, with the last component appended again.
QString validatedFilePath(const QString &path);

// "~" and "~user" at the start expanded to the home folder; the path cleaned
// of ".", ".." and doubled "/".
QString stringByStandardizingPath(const QString &path);

// "~" or "~/..." at the start turned into the user's home folder; nothing else changes.
QString expandTilde(const QString &path);
// The path without its final "/" characters; "/" itself stays.
QString withoutTrailingSlash(QString path);
// The local path a URL names: the one reading of every file URL that comes
// from the defaults, a datafile or the platform. "file:///...",
// "file://localhost/..." (any case) and "file:/..." with percent escapes
// decoded as UTF-8, the query and fragment left out; a plain absolute path or
// a path in the home folder ("~" or "~/...") is taken as it stands, "~"
// expanded. No final "/" (but "/" itself). Empty for another machine's file,
// another scheme, a relative path, escapes that are not UTF-8 or a NUL.
QString pathForFileURL(const QString &url);
QString pathForFileURL(const QUrl &url);

}  // namespace QKFilePathStringCategories
