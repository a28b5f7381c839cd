#pragma once

// Reading an outside file for an import: its bytes, at most 1 GiB of them, and
// their text. A byte-order mark decides the encoding (UTF-8, UTF-16 or UTF-32,
// either byte order); without one the bytes are read as UTF-8 when they are
// valid UTF-8, else as Windows-1252, which reads every byte (so a file that is
// plain ASCII reads the same either way).
//
// A text file holds no NUL byte: one in the first 64 KB marks a program, a
// picture or another binary file, unless a UTF-16 or UTF-32 mark says the NULs
// are the upper bytes of the characters. (Without a mark the bytes are never
// read as UTF-16, so a file in it without one is taken for a binary file.)

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>

class QIODevice;

namespace ImportTextReading {

// Files larger than this are refused before anything is read.
constexpr qint64 kMaximumFileSize = qint64(1) << 30;

// How many of a file's first bytes are looked at for a NUL.
constexpr qsizetype kTextCheckLength = 64 * 1024;

enum class Status { Read, Unreadable, TooLarge, NotText };

// The file's bytes, at most limit of them; status says why there are none and,
// when it is Unreadable, reason what the system said ("Permission denied").
QByteArray readFileBytes(const QString &path, Status *status, qint64 limit = kMaximumFileSize,
                         QString *reason = nullptr);
// Whether the bytes are those of a binary file: a NUL among the first, without a UTF-16 or UTF-32 mark.
bool holdsBinaryData(QByteArrayView bytes);
// The text of the bytes (no byte-order mark in it).
QString decodeText(QByteArrayView bytes);
// The file's text; empty when it cannot be read or is no text file (status
// and reason say why), or holds none.
QString readTextFile(const QString &path, Status *status, QString *reason = nullptr);
// What a reader of a file's text a piece at a time makes of the pieces, so that
// the file's bytes and its text are never held whole: the pieces come in
// batches, a batch's pieces side by side on a few threads (takePiece is called
// once for each index of the batch, from any of them), then endBatch on the
// calling thread. Every piece ends where a line ends (or the text does), so no
// character and no line is cut. restart: what was taken was read as UTF-8 but
// the file is not, so it is to be forgotten; the pieces come again from the
// start, as Windows-1252.
class TextPieceTaker {
public:
    virtual ~TextPieceTaker() = default;
    virtual void beginBatch(size_t pieces) = 0;
    virtual void takePiece(size_t index, QStringView text) = 0;
    virtual void endBatch() = 0;
    virtual void restart() = 0;
};
// readTextFile a piece at a time: the status, reason and text (the pieces'
// text joined) are those readTextFile answers. What is held on the way is one
// batch's bytes (an eighth of the file, 2 to 16 MB) and the text of the pieces
// being taken.
Status readTextFileInPieces(const QString &path, TextPieceTaker &taker, QString *reason = nullptr);
// The same from a device open for reading, from its start.
Status readTextInPieces(QIODevice &device, TextPieceTaker &taker, QString *reason = nullptr);
// For tests: the bytes a piece and a batch (0: as shipped).
void setPieceSizesForTesting(qsizetype pieceBytes, qsizetype batchBytes);

// Whether the folder's entries can be listed; reason says why not.
bool canListFolder(const QString &path, QString *reason);

// The files of a folder import that were skipped for the user to hear of:
// binary files given as text, and files that could not be read (with the
// system's reasons, each once).
struct SkippedFiles {
    qint64 binary = 0;
    qint64 unreadable = 0;
    QStringList reasons;
    // Counts a file by what its reading answered; others are not told of.
    void count(Status status, const QString &reason);
    bool any() const { return binary > 0 || unreadable > 0; }
};

}  // namespace ImportTextReading
