#pragma once

// Reading an outside file for an import: its bytes, at most 1 GiB of them, and
// their text. A byte-order mark decides the encoding (UTF-8, UTF-16 or UTF-32,
// either byte order); without one the bytes are read as UTF-8 when they are
// valid UTF-8, else as Windows-1252, which reads every byte (so a file that is
// plain ASCII reads the same either way).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ImportTextReading {

// Files larger than this are refused before anything is read.
constexpr qint64 kMaximumFileSize = qint64(1) << 30;

enum class Status { Read, Unreadable, TooLarge };

// The file's bytes, at most limit of them; status says why there are none.
QByteArray readFileBytes(const QString &path, Status *status, qint64 limit = kMaximumFileSize);
// The text of the bytes (no byte-order mark in it).
QString decodeText(QByteArrayView bytes);
// The file's text; empty when it cannot be read (status says why) or holds none.
QString readTextFile(const QString &path, Status *status);

}  // namespace ImportTextReading
