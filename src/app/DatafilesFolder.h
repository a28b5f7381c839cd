#pragma once

// Paths and file URLs of the Datafiles folder, and the move of the old path
// default into a folder URL.

#include <QString>

class UserDefaults;

namespace DatafilesFolder {

// "~" or "~/..." at the start becomes the home folder.
QString expandTilde(const QString &path);
// The home folder at the start of path (at a "/" boundary) becomes "~".
QString abbreviateWithTilde(const QString &path);
// Every symbolic link along an absolute path resolved; the parts that do not
// exist are kept as they are. A relative path comes back unchanged.
QString resolvingSymlinks(const QString &path);

// The Datafiles folder of a first launch: "Norvane/Norvane Pro Datafiles" in
// the desktop's documents folder (xdg-user-dir DOCUMENTS, usually ~/Documents),
// with "~" for the home folder.
QString defaultFolderPath();

// A folder path as a file URL: "file://localhost", the path with every
// character outside a path's allowed set percent-encoded, and a final "/"
// (stored defaults have this form). QKFilePathStringCategories::pathForFileURL
// reads it back.
QString folderURLForPath(const QString &path);

// Moves the old "DatafilesFolderPath" default into "DatafilesFolderURL": a
// stored URL wins; otherwise the path (the registered one when none is stored)
// becomes the URL. The path key is removed either way.
void migrateDatafilesFolderPath(UserDefaults &defaults);

}  // namespace DatafilesFolder
