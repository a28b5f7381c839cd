#pragma once

// A datafile's tree read for an open. A large file is parsed on a worker while
// a window of its own shows "Opening “Name”…" once half a second has gone, with
// Stop: a stopped open has read nothing into the application and changed
// nothing on disk (reading never writes), and its parse is let go of on the
// worker when it ends.

#include "Document.h"
#include "plist/PropertyList.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace DatafileTreeReading {

// ParseAhead::readFile(path, reason, notes). When the user stopped it:
// nothing, with Document::readStoppedReason() as the reason and as *stopped
// (Document::isReadStopped tells it). alsoOnWorker, when given, runs after a
// parse that gave a tree, on the same worker, with that tree: work of the open
// that needs no window and would otherwise hold the main thread up after the
// read (it must own what it fills, as the parse does, for a stopped read).
// recordsTaker, when given, goes to ParseAhead::readFile, and is kept as long as the parse runs.
std::optional<plist::Value> readTree(const QString &path, QString *reason, plist::ReadNotes *notes,
                                     QString *stopped = nullptr,
                                     std::function<void(const plist::Value &root)> alsoOnWorker = {},
                                     std::shared_ptr<plist::ChildTaker> recordsTaker = nullptr);

}  // namespace DatafileTreeReading
