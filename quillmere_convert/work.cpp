/*
 * Charges work against a step's budget, and readies big buffers in whole large pages.
 */
#include "quillmere_convert/work.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <limits>

namespace quillmere::convert {

bool WorkBudget::charge(std::uint64_t cost) {
    // A zero cost leaves spent at 0, so the next piece still runs whatever its size.
    if (spent != 0 && cost > remaining) return false;
    remaining = cost > remaining ? 0 : remaining - cost;
    // Stops at the maximum: wrapping to 0 would let another oversized piece pass as the first.
    spent = cost > std::numeric_limits<std::uint64_t>::max() - spent ? std::numeric_limits<std::uint64_t>::max()
                                                                       : spent + cost;
    return true;
}

void reserve_large(void* data, std::size_t bytes, core::WorkerPool* pool) {
    constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds inward to pages wholly inside the buffer: 5 MiB starting at 1 MiB gives 2 to 6 MiB,
    // two pages.
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
    if (end <= first) return;
    // Only advice: where the system declines, pages come as they are written.
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    if (!pool) return;
    const std::size_t pages = (end - first) / kLargePage;
    core::parallel_for(pool, pages, 1, [&](std::size_t a, std::size_t b) {
        (void)madvise(reinterpret_cast<void*>(first + a * kLargePage), (b - a) * kLargePage, MADV_POPULATE_WRITE);
    });
}

}  // namespace quillmere::convert
