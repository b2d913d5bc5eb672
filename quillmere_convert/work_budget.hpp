#pragma once
// Work units: the budget of one engine step with its charge rule, and the
// two helpers that let a stage do many pieces in bulk, over a pool of
// threads, exactly as if it had paid for each piece just before doing it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "quillmere_core/large_pages.hpp"
#include "quillmere_core/worker_pool.hpp"

namespace quillmere::convert {

// The budget of one step; see charge.
struct WorkBudget {
    std::uint64_t remaining = 0;
    std::uint64_t spent = 0;

    // A piece of cost c runs when nothing was spent yet in the step or it
    // fits; it is paid before it is done. False leaves the budget as it was.
    // Inline: the stages pay their last pieces of a step one at a time.
    bool charge(std::uint64_t cost) {
        if (spent != 0 && cost > remaining) return false;
        remaining = cost > remaining ? 0 : remaining - cost;
        spent = cost > std::numeric_limits<std::uint64_t>::max() - spent ? std::numeric_limits<std::uint64_t>::max()
                                                                           : spent + cost;
        return true;
    }
};

inline constexpr std::uint64_t step_budget = 10'000'000;

__extension__ typedef unsigned __int128 WorkSum;

// Pays for the pieces first .. end - 1 in order under the charge rule while
// the budget lasts and gives the end of those paid for, so that a stage can
// then do them in bulk (over the pool) exactly as if each had been paid just
// before it ran. sum(a, b) is the exact total of pieces a .. b - 1 and
// cost(j) the charge of piece j; a block of pieces that fits whole is paid
// at once, which is the same as paying its pieces one by one.
template <class Sum, class Cost>
std::uint64_t pay_pieces(WorkBudget& budget, std::uint64_t first, std::uint64_t end, std::uint64_t block,
                         const Sum& sum, const Cost& cost) {
    std::uint64_t i = first;
    while (i < end) {
        if (budget.spent == 0) {
            budget.charge(cost(i));  // the first piece of a step always runs
            ++i;
            continue;
        }
        const std::uint64_t b = end - i < block ? end : i + block;
        const WorkSum total = sum(i, b);
        if (total <= budget.remaining) {
            budget.charge(static_cast<std::uint64_t>(total));
            i = b;
            continue;
        }
        // The pieces of the block that fit, found by halving rather than
        // paid one by one (a sampling step ended on two thousand charges):
        // charges are never negative, so what does not fit stays out
        // whatever follows it. Each sum covers a range at most half the
        // last, so a sum that reads its pieces reads about 2 x block in all.
        WorkSum left = budget.remaining;
        std::uint64_t length = b - i;
        const std::uint64_t from = i;
        while (length > 0) {
            const std::uint64_t half = (length + 1) / 2;
            const WorkSum part = sum(i, i + half);
            if (part <= left) {
                left -= part;
                i += half;
                length -= half;
            } else {
                length = half - 1;
            }
        }
        if (i > from) budget.charge(static_cast<std::uint64_t>(WorkSum{budget.remaining} - left));
        return i;
    }
    return i;
}

// Reserves room for n values and asks the system to back the room with
// large pages: a stage's lists of a few million values would otherwise take
// a fault for every 4 KiB the first time they are written. With a pool the
// pages are also made ready over its threads at once, rather than one by one
// on the thread that first writes them.
void reserve_large(void* data, std::size_t bytes, core::WorkerPool* pool = nullptr);
template <class T, class Allocator>
void reserve_large(std::vector<T, Allocator>& values, std::size_t n, core::WorkerPool* pool = nullptr) {
    values.reserve(n);
    reserve_large(static_cast<void*>(values.data()), values.capacity() * sizeof(T), pool);
}

// What one meeting of a pool's threads works out ahead, for each thread of
// the pool, in a stage's own pieces. A stop or a changed setting waits for
// the meeting under way, so it is kept near the photo preview's (240 x 135
// cells of 8 x 8 from 1920 x 1080 pixels): that preview's whole stage still
// fits in one meeting of seven threads (2,073,600 samples, 32,400 cells),
// so on eight cores or more it meets once a stage as before, while on the
// largest grids a thread's share stays some milliseconds: on one thread a
// sample takes 2 to 15 ns (sampling, adjusting, edges) and a cell of the
// finest ranking about 3 us.
inline constexpr std::uint64_t samples_ahead_per_thread = 300'000;
inline constexpr std::uint64_t cells_ahead_per_thread = 4'800;
static_assert(7 * samples_ahead_per_thread >= 1920 * 1080 && 7 * cells_ahead_per_thread >= 240 * 135);

// How many pieces a pool works out beyond those paid for: per_thread for
// each of its threads, so that they meet once for many steps. A busy system
// gives some of them their core only milliseconds after the meeting starts:
// in a short meeting they come when it is over, in a long one they take
// their share. None without a pool.
inline std::uint64_t pieces_ahead(const core::WorkerPool* pool, std::uint64_t total, std::uint64_t per_thread) {
    if (!pool) return 0;
    const std::uint64_t threads = pool->size();
    return per_thread > total / threads ? total : per_thread * threads;
}

// For values worked out straight into their final list: has compute(from,
// to) work out pieces computed .. to - 1 when those paid for, up to end, are
// not all there yet, with as many as `more` beyond end (up to total) in the
// same go. `computed` is the number already there.
template <class Compute>
void fill_ahead(std::uint64_t computed, std::uint64_t end, std::uint64_t total, std::uint64_t more,
                const Compute& compute) {
    if (end <= computed) return;
    compute(computed, std::min(total, std::max(end, computed + more)));
}

}  // namespace quillmere::convert
