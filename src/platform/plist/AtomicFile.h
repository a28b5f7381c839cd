#pragma once

#include <QByteArray>
#include <QString>

// Writes a file so that a reader, or a crash at any moment, sees either the old
// file or the new one, never a torn one: a temporary file in the same folder,
// flushed to disk, renamed over the target, then the folder synced.
namespace AtomicFile {

// False (and a text for the user in *error) when the file could not be written; the old file is then intact.
bool write(const QString &path, const QByteArray &data, QString *error = nullptr);

}  // namespace AtomicFile
