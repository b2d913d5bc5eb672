#include "quillmere_core/large_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace quillmere::core {

void reserve_large_pages(void* data, std::size_t bytes, WorkerPool* pool) {
    constexpr std::uintptr_t large_page = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t end = (start + bytes) & ~(large_page - 1);
    if (end <= first) return;
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    // Brought in here in one pass rather than a fault at a time in the
    // middle of the writing.
    if (!pool) {
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
        return;
    }
    const std::size_t pages = (end - first) / large_page;
    parallel_for(pool, pages, 1, [&](std::size_t a, std::size_t b) {
        (void)madvise(reinterpret_cast<void*>(first + a * large_page), (b - a) * large_page, MADV_POPULATE_WRITE);
    });
}

}  // namespace quillmere::core
