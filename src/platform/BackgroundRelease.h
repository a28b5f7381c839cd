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

// While the application is quitting, what is released is kept instead: the
// process ends without freeing it piece by piece (seconds for a datafile of a
// million records, which the system takes back at once). A quit called off
// lets go of what was kept.
void keepUntilExit(bool keep);

// How many releases are being kept (for tests).
int keptCount();

}  // namespace BackgroundRelease
