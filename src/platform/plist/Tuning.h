#pragma once

// When the XML codec shares a container out to threads. Tests lower these to reach
// the threaded paths with small documents.

#include <atomic>
#include <cstddef>

namespace plist::tuning {

// The reader: a container at least this many bytes long (default 4 MB).
extern std::atomic<std::size_t> parallelReadBytes;
// The writer: a container with at least this many children (default 4096).
extern std::atomic<std::size_t> parallelWriteChildren;

}  // namespace plist::tuning
