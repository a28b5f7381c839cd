#pragma once

// Letting go of large data on a worker thread. Freeing the hundreds of
// thousands of small objects of a large datafile (the tree a file was read
// into, the records of a closed datafile) holds the main thread up for a
// moment a person notices. Only for data that nothing changes any more; what
// the main thread still holds shares of stays alive for it.

#include <memory>

namespace BackgroundRelease {

// Drops this reference on a worker (at once, here, while the application ends).
void release(std::shared_ptr<const void> data);

}  // namespace BackgroundRelease
