#pragma once

// Parsing a file's bytes before the file is read, while they are still being
// written: a datafile just downloaded, the text a save is about to store. The
// read of that path takes the parse only when the file holds exactly the
// offered bytes (compared byte for byte, which is cheap next to a parse) and
// parses the file itself otherwise. An offer serves one read: it goes when a
// read of its path takes it, when a new offer for the path comes, when it is
// withdrawn, and when no read came within its keep time. Safe from any thread;
// a parse still running when the application ends is waited for.

#include "plist/PropertyList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace ParseAhead {

// Starts parsing bytes (pieces that follow one another) on a thread of its own
// for the next read of path, with the parser and limits plist::readFile uses.
// The bytes are shared, not copied (bytes held elsewhere, fromRawData, are
// copied first); the offer lets go of them once it is over.
void offer(const QString &path, const QByteArray &bytes);
void offer(const QString &path, const QList<QByteArray> &pieces);
// Lets go of the offer for path, if one waits.
void withdraw(const QString &path);

// plist::readFile(path, error, notes), the file's bytes read as ever, with the
// offered parse in place of its own when they are the offered bytes (the
// parse's error is then this read's error). Takes the offer for path either way.
// A parse of its own hands the records to recordsTaker, when given, as it reads
// them (an offered parse has them in its tree).
std::optional<plist::Value> readFile(const QString &path, QString *error = nullptr, plist::ReadNotes *notes = nullptr,
                                     plist::ChildTaker *recordsTaker = nullptr);

// How long an offer made from now on waits for its read (30 s unless set).
void setKeepTime(std::chrono::milliseconds keep);
// Whether an offer for path waits for its read.
bool isOffered(const QString &path);
// The paths whose offers wait for their reads, sorted.
QStringList offeredPaths();
// How many reads used an offered parse so far.
quint64 offersUsed();

}  // namespace ParseAhead
