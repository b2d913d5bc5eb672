#include "quillmere_core/large_pages.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>

namespace quillmere::core {
namespace {

struct WholePages {
    std::uintptr_t first = 0;
    std::size_t count = 0;
};

WholePages whole_pages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t large_page = large_page_bytes;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t end = (start + bytes) & ~(large_page - 1);
    if (end <= first) return {};
    return {first, (end - first) / large_page};
}

WholePages advise_whole_pages(void* data, std::size_t bytes) {
    const WholePages pages = whole_pages(data, bytes);
    if (pages.count != 0) {
        (void)madvise(reinterpret_cast<void*>(pages.first), pages.count * large_page_bytes, MADV_HUGEPAGE);
    }
    return pages;
}

// Each large page is first written to, unchanged: that fault holds the lock
// of its own mapping only, where MADV_POPULATE_WRITE holds the address
// space's, and a page slow to come (fresh from the host) then held up every
// allocation of the process meanwhile. The madvise after it finds the page
// there, or brings in small pages where no large one was given.
void populate(std::uintptr_t from, std::size_t bytes) {
    for (std::uintptr_t page = from; page < from + bytes; page += large_page_bytes) {
        std::atomic_ref<unsigned char>(*reinterpret_cast<unsigned char*>(page)).fetch_or(0, std::memory_order_relaxed);
    }
    (void)madvise(reinterpret_cast<void*>(from), bytes, MADV_POPULATE_WRITE);
}

constexpr std::uintptr_t small_page_bytes = 4096;

// How far past its own page a waiting thread brings pages in.
constexpr std::size_t pages_ahead = 4;

constexpr std::uint8_t untouched = 0;
constexpr std::uint8_t coming = 1;
constexpr std::uint8_t ready_state = 2;

// The whole small pages of a buffer before its whole large pages and after
// them: all of its small pages when it holds no large one.
struct SmallEnds {
    std::uintptr_t head = 0;
    std::uintptr_t large_first = 0;
    std::uintptr_t large_end = 0;
    std::uintptr_t tail = 0;
};

SmallEnds small_ends(const void* data, std::size_t bytes, const WholePages& pages) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    SmallEnds e;
    e.head = (start + small_page_bytes - 1) & ~(small_page_bytes - 1);
    e.tail = (start + bytes) & ~(small_page_bytes - 1);
    e.large_first = pages.count != 0 ? pages.first : e.tail;
    e.large_end = pages.count != 0 ? pages.first + pages.count * large_page_bytes : e.tail;
    return e;
}

void populate_end(const SmallEnds& e, bool after) {
    if (e.tail <= e.head) return;
    if (!after && e.large_first > e.head) populate(e.head, e.large_first - e.head);
    if (after && e.tail > e.large_end) populate(e.large_end, e.tail - e.large_end);
}

}  // namespace

void reserve_large_pages(void* data, std::size_t bytes, WorkerPool* pool) {
    const WholePages pages = advise_whole_pages(data, bytes);
    // The small pages before and after the large ones, which a buffer from
    // the heap nearly always has (up to 2 MiB each side): brought in with
    // them, in one call each, rather than a fault every 4 KiB as they are
    // first written.
    const SmallEnds ends = small_ends(data, bytes, pages);
    auto piece = [&](std::size_t i) {
        if (i < pages.count) {
            populate(pages.first + i * large_page_bytes, large_page_bytes);
        } else {
            populate_end(ends, i > pages.count);
        }
    };
    if (ends.tail <= ends.head) return;
    // Brought in here in one pass rather than a fault at a time in the
    // middle of the writing.
    if (!pool) {
        for (std::size_t i = 0; i < pages.count + 2; ++i) piece(i);
        return;
    }
    parallel_for(pool, pages.count + 2, 1, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) piece(i);
    });
}

void bring_in_small_end(void* data, std::size_t bytes, bool after) {
    populate_end(small_ends(data, bytes, whole_pages(data, bytes)), after);
}

void give_back_free_memory() { malloc_trim(0); }

LargePagesOnDemand::LargePagesOnDemand(void* data, std::size_t bytes) {
    const WholePages pages = advise_whole_pages(data, bytes);
    if (pages.count == 0) return;
    first_ = pages.first;
    count_ = pages.count;
    states_ = std::make_unique<std::atomic<std::uint8_t>[]>(count_);
}

bool LargePagesOnDemand::claim(std::size_t page) {
    std::uint8_t expected = untouched;
    return states_[page].load(std::memory_order_relaxed) == untouched &&
           states_[page].compare_exchange_strong(expected, coming, std::memory_order_acquire);
}

void LargePagesOnDemand::bring_in(std::size_t page) {
    populate(first_ + page * large_page_bytes, large_page_bytes);
    states_[page].store(ready_state, std::memory_order_release);
    states_[page].notify_all();
}

bool LargePagesOnDemand::bring_in_unclaimed() {
    for (std::size_t page = 0; page < count_; ++page) {
        if (claim(page)) {
            bring_in(page);
            return true;
        }
    }
    return false;
}

void LargePagesOnDemand::ready(const void* from, const void* to) {
    if (count_ == 0) return;
    const auto a = reinterpret_cast<std::uintptr_t>(from);
    const auto b = reinterpret_cast<std::uintptr_t>(to);
    if (b <= a || b <= first_ || a >= first_ + count_ * large_page_bytes) return;
    const std::size_t begin = a < first_ ? 0 : (a - first_) / large_page_bytes;
    const std::size_t end = std::min(count_, (b - first_ - 1) / large_page_bytes + 1);
    for (std::size_t page = begin; page < end; ++page) {
        if (states_[page].load(std::memory_order_acquire) == ready_state) continue;
        if (claim(page)) {
            bring_in(page);
            continue;
        }
        // Another thread is bringing it in: the pages the threads reach
        // next are brought in meanwhile, one at a time, while it lasts.
        for (std::size_t ahead = page + 1; ahead < std::min(count_, page + 1 + pages_ahead); ++ahead) {
            if (states_[page].load(std::memory_order_acquire) == ready_state) break;
            if (claim(ahead)) bring_in(ahead);
        }
        std::uint8_t state = states_[page].load(std::memory_order_acquire);
        while (state != ready_state) {
            states_[page].wait(state, std::memory_order_acquire);
            state = states_[page].load(std::memory_order_acquire);
        }
    }
}

void advise_large_pages(void* data, std::size_t bytes) { (void)advise_whole_pages(data, bytes); }

void release_pages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t page = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace quillmere::core
