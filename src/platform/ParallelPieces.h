#pragma once

// Shares a long loop over independent items out to a few threads.

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace parallel {

// Calls work(from, to) over [0, count) in consecutive pieces: on up to eight
// threads, the calling one among them, when every thread gets at least
// minimumPerThread items; otherwise once, on this thread. Returns when every
// piece is done. A piece may read what the others read and write only what
// belongs to its own items; work must not throw.
template<typename Work>
void forPieces(size_t count, size_t minimumPerThread, Work &&work)
{
    const size_t wanted = std::min<size_t>(
        {size_t(std::max(1u, std::thread::hardware_concurrency())), 8, count / std::max<size_t>(minimumPerThread, 1)});
    if (wanted < 2) {
        if (count)
            work(size_t(0), count);
        return;
    }
    const auto from = [&](size_t piece) { return count * piece / wanted; };
    std::vector<std::thread> workers;
    workers.reserve(wanted - 1);
    try {
        for (size_t piece = 1; piece < wanted; ++piece)
            workers.emplace_back([&work, &from, piece] { work(from(piece), from(piece + 1)); });
    } catch (const std::system_error &) {
        // No more threads to be had: the pieces that did not start run here.
    }
    work(from(0), from(1));
    for (size_t piece = workers.size() + 1; piece < wanted; ++piece)
        work(from(piece), from(piece + 1));
    for (std::thread &worker : workers)
        worker.join();
}


// std::sort on several threads for long ranges: pieces sorted side by side, then
// merged pairwise. Stable only when less() is a total order, as std::sort.
template<typename T, typename Less>
void sort(std::vector<T> &items, Less less, size_t minimumPerThread = 16384)
{
    const size_t count = items.size();
    size_t pieces = 1;
    while (pieces < 8 && count / (pieces * 2) >= minimumPerThread && pieces * 2 <= std::thread::hardware_concurrency())
        pieces *= 2;
    if (pieces < 2) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<size_t> bounds(pieces + 1);
    for (size_t piece = 0; piece <= pieces; ++piece)
        bounds[piece] = count * piece / pieces;
    forPieces(pieces, 1, [&](size_t from, size_t to) {
        for (size_t piece = from; piece < to; ++piece)
            std::sort(items.begin() + ptrdiff_t(bounds[piece]), items.begin() + ptrdiff_t(bounds[piece + 1]), less);
    });
    std::vector<T> buffer(count);
    std::vector<T> *source = &items, *target = &buffer;
    for (size_t width = 1; width < pieces; width *= 2) {
        const size_t merges = pieces / (width * 2);
        forPieces(merges, 1, [&](size_t from, size_t to) {
            for (size_t merge = from; merge < to; ++merge) {
                const size_t first = bounds[merge * width * 2], middle = bounds[merge * width * 2 + width],
                             last = bounds[merge * width * 2 + width * 2];
                std::merge(std::make_move_iterator(source->begin() + ptrdiff_t(first)),
                           std::make_move_iterator(source->begin() + ptrdiff_t(middle)),
                           std::make_move_iterator(source->begin() + ptrdiff_t(middle)),
                           std::make_move_iterator(source->begin() + ptrdiff_t(last)),
                           target->begin() + ptrdiff_t(first), less);
            }
        });
        std::swap(source, target);
    }
    if (source != &items)
        items = std::move(*source);
}

// Empties a long Qt list whose items each hold a share of something (strings,
// say): letting go of the shares touches each item's data, so that is done side
// by side. A list that others share is only let go of.
template<typename List>
void release(List &list, size_t minimumPerThread = 8192)
{
    if (size_t(list.size()) >= 2 * minimumPerThread && list.isDetached()) {
        auto *items = list.data();
        forPieces(size_t(list.size()), minimumPerThread, [items](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                items[i] = {};
        });
    }
    list = List();
}

}  // namespace parallel
