#pragma once

// A datafile's tree read for an open. A large file is parsed on a worker while
// a window of its own shows "Opening “Name”…" once half a second has gone, with
// Stop: a stopped open has read nothing into the application and changed
// nothing on disk (reading never writes), and its parse is let go of on the
// worker when it ends.

#include "Document.h"
#include "plist/PropertyList.h"

#include <QString>

#include <optional>

namespace DatafileTreeReading {

// ParseAhead::readFile(path, reason, notes). When the user stopped it:
// nothing, with Document::readStoppedReason() as the reason and as *stopped
// (Document::isReadStopped tells it).
std::optional<plist::Value> readTree(const QString &path, QString *reason, plist::ReadNotes *notes,
                                     QString *stopped = nullptr);

}  // namespace DatafileTreeReading
