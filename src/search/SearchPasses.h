#pragma once

// Where a pass of a search over the selected records finds its first record:
// the first few records are tried on this thread, so that a hit nearby costs
// nothing more; the rest in growing batches shared out to threads.

#include "platform/ParallelPieces.h"

#include <algorithm>

namespace searchpasses {

// The first index of from, from + step, ... up to and including to (step 1 or
// -1) for which holds(position, index) is true, position counting the indexes
// tried from 0; -1 when there is none. Every position before the answer is
// tried. holds must only read.
template<typename Holds>
qint64 firstHolding(qint64 from, qint64 to, int step, Holds &&holds)
{
    const qint64 count = step > 0 ? to - from + 1 : from - to + 1;
    const auto indexAt = [&](qint64 position) { return from + step * position; };
    constexpr qint64 kAlone = 512;
    qint64 position = 0;
    for (; position < count && position < kAlone; ++position)
        if (holds(position, indexAt(position)))
            return indexAt(position);
    for (qint64 batch = 16384; position < count; batch *= 2) {
        const qint64 begin = position;
        const qint64 end = std::min(count, begin + batch);
        const size_t found = parallel::findFirst(size_t(end - begin), 1024, [&](size_t k) {
            const qint64 p = begin + qint64(k);
            return holds(p, indexAt(p));
        });
        if (found < size_t(end - begin))
            return indexAt(begin + qint64(found));
        position = end;
    }
    return -1;
}

}  // namespace searchpasses
