#pragma once

// How a long job (platform/LongJob.h) is seen in a program with windows: the
// editor's progress sheet on the job's window, or a window of its own, and no
// input for any other window while the job runs.

namespace LongJobSheet {

// Gives the jobs their sheet; the window layer calls it as the program starts.
void registerWithLongJobs();

}  // namespace LongJobSheet
